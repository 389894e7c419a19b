// Which cameras a recording holds, found from the indexes: each index entry
// names its record's channel and kind, so only the first record of each
// channel and kind needs to be read, and only its header. A recording of
// many large files is listed in the time it takes to load their indexes.
#include "server/recording_cameras.h"

#include <algorithm>
#include <cstring>

#include "frames/frame_kind.h"
#include "store/index_layout.h"
#include "store/partition.h"

namespace {

constexpr int HIGHEST_CAMERA = 64;
constexpr int READS_PER_CHANNEL = 3;  // damaged records tried before a channel is given up
constexpr int COPY_NOTHING = 2;       // an index copy mode that copies no text
constexpr size_t TITLE_LENGTH = 15;
constexpr int CHANNELS = 256;            // index channels grouped one by one
constexpr int KINDS = 4;                 // FrameKind values
constexpr int OTHER_CHANNEL_READS = 256;  // headers read for entries of any other channel

// The camera of the record whose first n bytes are at `head`: pictures and
// audio blocks hold it at byte 8, layout records in their header; only a
// picture has a title. False for a record that is none of these.
bool camera_of_record(const uint8_t* head, int n, RecordingCamera& found) {
    if (n < 12) return false;
    uint32_t word = 0;
    std::memcpy(&word, head, 4);
    found.title.clear();
    if (word == ZEF_LAYOUT_MAGIC) {
        if (n < static_cast<int>(offsetof(LayoutHeader, cam) + 4)) return false;
        std::memcpy(&found.cam, head + offsetof(LayoutHeader, cam), 4);
        return true;
    }
    if (word == ZEF_AUD_VERSION) {
        std::memcpy(&found.cam, head + 8, 4);
        return true;
    }
    if (word != ZEF_PIC_VERSION && word != ZEF_PIC_VERSION_TEXT) return false;
    if (n < static_cast<int>(sizeof(PicHeader))) return false;
    PicHeader pic;
    std::memcpy(&pic, head, sizeof pic);
    found.cam = pic.cam;
    found.title.assign(pic.title, strnlen(pic.title, std::min(sizeof pic.title, TITLE_LENGTH)));
    return true;
}

class CameraScan {
  public:
    void scan_file(const char* path, int file_no) {
        PartitionContext* ctx = partition_open(path, file_no);
        if (!ctx) return;
        uint8_t* entries = nullptr;
        int count = 0;
        partition_get_position(ctx, &entries, &count);
        const size_t entry_size = ctx->index_ops ? static_cast<size_t>(ctx->index_ops->entry_size()) : 0;
        for (int i = 0; entries && entry_size > 0 && i < count; ++i) {
            int channel = 0;
            uint32_t flags = 0;
            if (ctx->index_ops->info(entries + static_cast<size_t>(i) * entry_size, COPY_NOTHING, &channel, nullptr,
                                     nullptr, nullptr, &flags, nullptr) < 0)
                continue;
            const bool grouped = channel >= 0 && channel < CHANNELS;
            const int kind = frame_kind_from_flags(flags) % KINDS;
            if (grouped ? settled_[channel][kind] : other_reads_ >= OTHER_CHANNEL_READS) continue;
            partition_set_position(ctx, i);
            uint8_t head[sizeof(PicHeader)];
            RecordingCamera found;
            const int n = partition_read_entry(ctx, head, sizeof head);
            const bool known = camera_of_record(head, n, found);
            if (known) add(found);
            if (!grouped)
                ++other_reads_;
            else if (known || ++failed_reads_[channel][kind] >= READS_PER_CHANNEL)
                settled_[channel][kind] = true;
        }
        partition_close(ctx);
    }

    std::vector<RecordingCamera> cameras() {
        std::stable_sort(cameras_.begin(), cameras_.end(),
                         [](const RecordingCamera& a, const RecordingCamera& b) { return a.cam < b.cam; });
        return cameras_;
    }

  private:
    void add(const RecordingCamera& found) {
        if (found.cam < 1 || found.cam > HIGHEST_CAMERA || seen_[found.cam]) return;
        seen_[found.cam] = true;
        cameras_.push_back(found);
    }

    bool settled_[CHANNELS][KINDS] = {};  // channel and kind whose camera is known or given up
    int failed_reads_[CHANNELS][KINDS] = {};
    int other_reads_ = 0;
    bool seen_[HIGHEST_CAMERA + 1] = {};
    std::vector<RecordingCamera> cameras_;
};

}  // namespace

std::vector<RecordingCamera> recording_cameras(const FrameInfo& info) {
    CameraScan scan;
    for (int f = 0; info.files && f < info.n_files; ++f)
        if (info.files[f]) scan.scan_file(info.files[f], f);
    return scan.cameras();
}
