// Writing a recording through a FrameInfo: the record in the caller's buffer
// goes to the store's writer, which keeps the files, their index and their
// sizes.
#include <cstring>

#include "frames/session.h"
#include "services/log.h"
#include "store/partition.h"
#include "store/record_length.h"

namespace {

constexpr int DEFAULT_MAX_ENTRIES = 100000;
constexpr uint32_t AUDIO_RECORD_TYPE = 4;

PartitionContext* write_context(const FrameInfo* info) {
    PartitionContext* ctx = session_partition(info);
    return ctx && ctx->mode == 0 ? ctx : nullptr;
}

// The record's length, kind facts taken from its header. The header is
// copied only once the buffer is known to hold it: a caller's buffer may be
// shorter than any header.
constexpr int64_t OUTSIDE_BUFFER = -1;  // the record does not lie inside the buffer
constexpr int64_t UNLISTABLE = -2;      // no index entry can describe the record

struct RecordFacts {
    int64_t length;  // or OUTSIDE_BUFFER, UNLISTABLE
    uint32_t time;
    int32_t channel;
    int32_t type;
    uint32_t version;  // the header's first word, when it was read
};

bool holds(int64_t limit, size_t bytes) {
    return limit < 0 || limit >= static_cast<int64_t>(bytes);
}

// The index describes pictures and text records by their header's version
// and audio blocks by theirs; a record of any other first word would be
// written but listed by no entry, so no reader could find it again.
bool index_describes(uint32_t version, bool audio) {
    return audio ? version == ZEF_AUD_VERSION : version == ZEF_PIC_VERSION || version == ZEF_PIC_VERSION_TEXT;
}

RecordFacts video_facts(const uint8_t* record, int64_t limit) {
    if (!holds(limit, sizeof(PicHeader))) return {OUTSIDE_BUFFER, 0, 0, 0, 0};
    PicHeader pic;
    std::memcpy(&pic, record, sizeof pic);
    if (!index_describes(pic.version, false)) return {UNLISTABLE, 0, 0, 0, pic.version};
    // Measured as the index measures it, so the bytes written are the bytes
    // the index entry describes.
    int64_t length = video_record_extent(pic, record, limit);
    if (limit >= 0 && length > limit) length = OUTSIDE_BUFFER;
    return {length, pic.session_time, channel_of_number(pic.cam), pic.vid_format, pic.version};
}

RecordFacts audio_facts(const uint8_t* record, int64_t limit) {
    if (!holds(limit, sizeof(AudHeader))) return {OUTSIDE_BUFFER, 0, 0, 0, 0};
    AudHeader aud;
    std::memcpy(&aud, record, sizeof aud);
    if (!index_describes(aud.version, true)) return {UNLISTABLE, 0, 0, 0, aud.version};
    int64_t length = audio_record_extent(aud);
    if (limit >= 0 && length > limit) length = OUTSIDE_BUFFER;
    return {length, aud.session_time, channel_of_number(aud.channel), static_cast<int32_t>(AUDIO_RECORD_TYPE),
            aud.version};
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
    // Without a buffer size the caller vouches for the record's length.
    const int64_t limit = info->buffer_size > 0 ? info->buffer_size : -1;
    RecordFacts facts;
    if (zefReader_frameIsAudio(info))
        facts = audio_facts(record, limit);
    else if (zefReader_frameIsVideo(info))
        facts = video_facts(record, limit);
    else
        return 0;
    if (facts.length == UNLISTABLE) {
        log_message(LOG_DEBUG, "PARTITION: record of version 0x%08X not written, no index entry describes it\n",
                    facts.version);
        return -1;
    }
    if (facts.length < 0 || facts.length > INT32_MAX) {
        log_message(LOG_DEBUG, "PARTITION: record does not fit its buffer of %d bytes\n", info->buffer_size);
        return -1;
    }
    return partition_write_data(ctx, record, static_cast<int>(facts.length), facts.time, facts.channel, facts.type);
}

int zefReader_closeWritePartition(FrameInfo* info) {
    PartitionContext* ctx = write_context(info);
    if (!ctx) return 0;
    info->state->partition = nullptr;
    return partition_close_write(ctx) == 0 ? 1 : -1;
}

}  // extern "C"
