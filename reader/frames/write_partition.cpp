// Writing a recording through a FrameInfo: the record in the caller's buffer
// goes to the store's writer, which keeps the files, their index and their
// sizes.
#include <cstring>

#include "frames/session.h"
#include "services/log.h"
#include "store/partition.h"

namespace {

constexpr int DEFAULT_MAX_ENTRIES = 100000;
constexpr uint32_t AUDIO_RECORD_TYPE = 4;
// PicHeader::status bits that put a block after the payload, which belongs
// to the record: a trailer (0x10), or a bitmap block (0x800; its length is
// stored only when 0x10000 is set as well).
constexpr uint32_t STATUS_TRAILER = 0x10;
constexpr uint32_t STATUS_BITMAP_BLOCK = 0x800;
constexpr uint32_t STATUS_BITMAP_LENGTH = 0x10000;

PartitionContext* write_context(const FrameInfo* info) {
    PartitionContext* ctx = session_partition(info);
    return ctx && ctx->mode == 0 ? ctx : nullptr;
}

uint32_t u32_at(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// Length of the whole video record: header, text, payload and the block
// that follows it, measured as the index measures it, so the bytes written
// are the bytes the index entry describes. `limit` is what the buffer holds
// (0: not known); -1 when the record does not lie inside it.
int64_t video_record_length(const uint8_t* record, int64_t limit) {
    if (limit && limit < static_cast<int64_t>(sizeof(PicHeader))) return -1;
    PicHeader pic;
    std::memcpy(&pic, record, sizeof pic);
    if (pic.size < 0) return -1;
    const int64_t head = static_cast<int64_t>(sizeof pic) + pic.start_offset;
    const uint32_t size = static_cast<uint32_t>(pic.size);
    int64_t length = head + pic.size;
    if (pic.status & STATUS_TRAILER) {
        const int64_t block = head + ((size + 64) & ~31u);
        if (limit && block + 4 > limit) return -1;
        length = block + 4 + u32_at(record + block);
    } else if (pic.status & STATUS_BITMAP_BLOCK) {
        const int64_t block = head + ((size + 3) & ~3u);
        length = block;
        if (pic.status & STATUS_BITMAP_LENGTH) {
            if (limit && block + 4 > limit) return -1;
            length = block + u32_at(record + block);
        }
    }
    if (limit && length > limit) return -1;
    return length;
}

int64_t audio_record_length(const uint8_t* record, int64_t limit) {
    if (limit && limit < static_cast<int64_t>(sizeof(AudHeader))) return -1;
    AudHeader aud;
    std::memcpy(&aud, record, sizeof aud);
    if (aud.size < 0) return -1;
    int64_t length = static_cast<int64_t>(sizeof aud) + aud.start_offset + aud.size;
    if (limit && length > limit) return -1;
    return length;
}

}  // namespace

extern "C" {

int zefReader_initWritePartition(FrameInfo* info, const char* base, int max_entries) {
    if (!info || !base) return 0;
    if (std::strlen(base) > static_cast<size_t>(SESSION_PATH_MAX)) {
        log_message(LOG_DEBUG, "PARTITION: base name too long (%zu characters)\n", std::strlen(base));
        return 0;
    }
    // Whatever the record held before is finished first: a recording being
    // written keeps its last records, an open file and its list are freed.
    if (info->state && info->state->marker == READER_STATE_MARKER) {
        session_close_partition(info->state);
        info->state->pending.clear();
        session_free_file_list(info);
    }
    zefReader_initFrameInfo(info, 0, nullptr);
    if (!info->state) return 0;
    PartitionContext* ctx = partition_write_initialise(base, PARTITION_WANT_DATA | PARTITION_WANT_INDEX,
                                                       max_entries > 0 ? max_entries : DEFAULT_MAX_ENTRIES, IDX_64);
    if (!ctx) return 0;
    info->state->partition = ctx;
    return 1;
}

int zefReader_writePartition(FrameInfo* info) {
    PartitionContext* ctx = write_context(info);
    if (!ctx || !info->buffer) return -1;
    const uint8_t* record = info->buffer;
    const int64_t limit = info->buffer_size > 0 ? info->buffer_size : 0;
    int64_t length;
    uint32_t time;
    int channel;
    int type;
    if (zefReader_frameIsAudio(info)) {
        length = audio_record_length(record, limit);
        AudHeader aud;
        std::memcpy(&aud, record, sizeof aud);
        time = aud.session_time;
        channel = aud.channel - 1;
        type = AUDIO_RECORD_TYPE;
    } else if (zefReader_frameIsVideo(info)) {
        length = video_record_length(record, limit);
        PicHeader pic;
        std::memcpy(&pic, record, sizeof pic);
        time = pic.session_time;
        channel = pic.cam - 1;
        type = pic.vid_format;
    } else {
        return 0;
    }
    if (length < 0 || length > INT32_MAX) {
        log_message(LOG_DEBUG, "PARTITION: record does not fit its buffer of %d bytes\n", info->buffer_size);
        return -1;
    }
    return partition_write_data(ctx, record, static_cast<int>(length), time, channel, type);
}

void zefReader_closeWritePartition(FrameInfo* info) {
    PartitionContext* ctx = write_context(info);
    if (!ctx) return;
    info->state->partition = nullptr;
    partition_close_write(ctx);
}

}  // extern "C"
