// Which cameras a recording holds: read frames of the open file and list
// each camera (audio: each channel) once, by number.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "frames/session.h"
#include "store/partition.h"

namespace {

constexpr int CAMERA_FLAGS = 64;  // camera numbers 1..64 are listed
constexpr int FAILURES_ALLOWED = 3;

struct FoundCamera {
    int32_t cam;
    char title[sizeof(ZefCameraNode::title)];
};

// The camera of the frame in the buffer and its title. Pictures and audio
// blocks hold their camera (channel) at byte 8; layout records at byte 4.
// Only a picture header has a title.
bool camera_of_frame(const FrameInfo* info, FoundCamera* found) {
    if (!info->buffer || info->buffer_size < static_cast<int>(sizeof(PicHeader))) return false;
    uint32_t word = 0;
    std::memcpy(&word, info->buffer, 4);
    std::memset(found->title, 0, sizeof found->title);
    if (word == ZEF_LAYOUT_MAGIC) {
        std::memcpy(&found->cam, info->buffer + offsetof(LayoutHeader, cam), 4);
        return true;
    }
    std::memcpy(&found->cam, info->buffer + 8, 4);
    if (word == ZEF_PIC_VERSION || word == ZEF_PIC_VERSION_TEXT) {
        const PicHeader* pic = reinterpret_cast<const PicHeader*>(info->buffer);
        size_t n = strnlen(pic->title, sizeof pic->title);
        if (n > sizeof found->title - 1) n = sizeof found->title - 1;
        std::memcpy(found->title, pic->title, n);
    }
    return true;
}

}  // namespace

extern "C" {

int zefReader_getCamerasInfo(FrameInfo* info, int n, ZefCameraNode** first) {
    if (first) *first = nullptr;
    PartitionContext* ctx = session_open_file(info);
    if (!ctx) return 0;
    int entries = 0;
    partition_get_position(ctx, nullptr, &entries);
    // By default every frame of the open file is examined, and the reads
    // never run on into the next file of the list.
    if (n < 1 || n > entries) n = entries;
    DisplaySettings settings;
    zefReader_setDisplaySettingsDefaults(&settings);
    settings.single_file = 1;

    bool seen[CAMERA_FLAGS] = {};
    std::vector<FoundCamera> cameras;
    int frames = 0;
    int failures = 0;
    while (frames < n) {
        int r = zefReader_loadFrame(info, &settings, nullptr);
        if (r <= 0 || !info->data) {
            if (++failures > FAILURES_ALLOWED) break;
            continue;
        }
        ++frames;
        FoundCamera found;
        // Numbers outside 1..64 have no flag; they are left out rather than
        // listed once per frame.
        if (!camera_of_frame(info, &found) || found.cam < 1 || found.cam > CAMERA_FLAGS) continue;
        if (seen[found.cam - 1]) continue;
        seen[found.cam - 1] = true;
        cameras.push_back(found);
    }
    std::stable_sort(cameras.begin(), cameras.end(),
                     [](const FoundCamera& a, const FoundCamera& b) { return a.cam < b.cam; });

    ZefCameraNode* head = nullptr;
    ZefCameraNode** tail = &head;
    int made = 0;
    for (const FoundCamera& c : cameras) {
        ZefCameraNode* node = static_cast<ZefCameraNode*>(std::calloc(1, sizeof(ZefCameraNode)));
        if (!node) break;
        node->cam = c.cam;
        std::memcpy(node->title, c.title, sizeof node->title);
        *tail = node;
        tail = &node->next;
        ++made;
    }
    if (first)
        *first = head;
    else
        while (head) {
            ZefCameraNode* next = head->next;
            std::free(head);
            head = next;
        }
    return made;
}

}  // extern "C"
