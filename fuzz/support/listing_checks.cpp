/*
 * Calls the reader's listings and getters on one frame record and stops the process through
 * require when a result breaks a rule. Lists that the library allocates are checked first and then
 * given back to the matching free function, while camera nodes are freed one by one. Text buffers
 * are filled with a marker byte before a call, so a missing NUL can't be hidden by old zeros.
 * Several getters are called without a check of their values, just to run their code.
 */
#include "support/listing_checks.h"

#include <cstdlib>
#include <cstring>

#include "support/fuzz_env.h"

namespace fuzz {

namespace {

// The capacity is tested before the loop, so a count that is too large stops the run before an
// entry past the array is read.
void check_entries(const ZefInfoEntry* list, int n, int capacity) {
    require(n <= capacity, "a listing holds no more entries than its array");
    for (int i = 0; i < n; ++i) {
        require(terminated_within(list[i].name, sizeof list[i].name), "listing names are terminated");
        require(terminated_within(list[i].value, sizeof list[i].value), "listing values are terminated");
    }
}

}  // namespace

void check_listings(FrameInfo& info) {
    ZefInfoEntry* list = nullptr;
    int n = zefReader_getFileInfo(&info, &list);
    if (n > 0) {
        require(list != nullptr, "a file listing of entries has its array");
        check_entries(list, n, n);
        require(n < 2 || std::strcmp(list[1].name, "current_entry") == 0, "entry 1 is the current entry");
    }
    // Runs for an empty or failed listing too, where list may still be null. It is then reset, so
    // the next call can't leave the old pointer behind.
    zefReader_freeFileInfo(list);
    list = nullptr;
    n = zefReader_getIndexInfo(&info, &list);
    if (n > 0) check_entries(list, n, n);
    zefReader_freeIndexInfo(list);

    // The image listing reads a whole header: only from a buffer that holds one.
    if (info.buffer && info.buffer_size >= static_cast<int>(sizeof(PicHeader))) {
        list = nullptr;
        n = zefReader_getImageInfo(info.buffer, &list);
        require(list != nullptr, "the image listing is always handed out");
        // The bound is the fixed 25 entries of this listing, not the returned count as in the two
        // calls above.
        check_entries(list, n, 25);
        zefReader_freeImageInfo(list);
    }

    char text[64];
    std::memset(text, 0x55, sizeof text);
    const int cam = zefReader_getCamera(&info, text, 16);
    // An untouched first byte, still 0x55, means that no title was written, so there is no text to
    // test.
    if (cam >= 0 && text[0] != 0x55) require(terminated_within(text, 16), "a camera title is terminated");
    int w = -1, h = -1;
    zefReader_getFrameSize(&info, &w, &h);
    zefReader_getUTCOffset(&info);
    std::memset(text, 0x55, sizeof text);
    const int date = zefReader_getStreamDate(&info, text, 20);
    // The result must stay below the 20 bytes offered, which leaves one for the NUL: 19 is the
    // longest date accepted.
    require(date >= 0 && date < 20, "a date fits its place");
    if (date > 0) require(terminated_within(text, 20), "a date is terminated");
    if (info.buffer && info.buffer_size > 0) {
        std::memset(text, 0x55, sizeof text);
        const int name = zefReader_getStreamName(info.buffer, info.buffer_size, text, 12);
        require(name >= 0 && name < 12, "a stream name fits its place");
    }
    int same = 0;
    zefReader_getStartTime(&info, &same);
    zefReader_getEndTime(&info, &same);
    int position = 0, count = 0;
    uint32_t first = 0, last = 0;
    zefReader_getIndexData(&info, &position, &count, &first, &last);
    zefReader_getFrameSubType(&info);
    zefReader_isIFrame(&info);
    char name[512];
    zefReader_getFilename(&info, name, sizeof name);
}

void check_camera_listing(FrameInfo& info, int n) {
    ZefCameraNode* first = nullptr;
    const int found = zefReader_getCamerasInfo(&info, n, &first);
    int counted = 0, previous = 0;
    for (ZefCameraNode* c = first; c;) {
        require(c->cam >= 1 && c->cam <= 64, "listed cameras are 1 to 64");
        // previous starts at 0 and takes each number in turn, so 2, 2 or 3, 1 both fail. This also
        // ends the walk if the list loops back on itself.
        require(c->cam > previous, "cameras are listed once, in order");
        require(terminated_within(c->title, sizeof c->title), "camera titles are terminated");
        previous = c->cam;
        ++counted;
        // The link is read before its node is freed.
        ZefCameraNode* next = c->next;
        std::free(c);
        c = next;
    }
    require(counted == found, "the count is the nodes handed out");
}

}  // namespace fuzz
