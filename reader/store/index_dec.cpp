// IDXDEC, 20-byte entries: offset, length, time, ms (u16 at 12), camera
// number - 1 (u16 at 14), the picture's mode - 1 (u16 at 16) and 16 flag
// bits (u16 at 18). Written by older recorders; read only.
#include "services/log.h"
#include "store/index_common.h"
#include "store/index_layout.h"

using namespace index_common;

namespace {

// Encodes and decodes 20-byte index entries and offers both through an operations table. add_entry
// classifies the record, copies its header out and passes the values to fill, which writes all 20
// bytes; info reads them back. Key and compare come from index_common, and the insert slot is
// null.
constexpr int ENTRY_SIZE = 20;

void fill(uint8_t* e, uint32_t offset, uint32_t length, uint32_t time, uint32_t ms, int channel, uint32_t mode,
          uint32_t flags) {
    put_u32(e + 0, offset);
    put_u32(e + 4, length);
    put_u32(e + 8, time);
    put_u16(e + 12, static_cast<uint16_t>(ms % 1000));
    // Narrowed to 16 bits, but info reads back only the low byte of this field.
    put_u16(e + 14, static_cast<uint16_t>(channel));
    put_u16(e + 16, static_cast<uint16_t>(mode));
    put_u16(e + 18, static_cast<uint16_t>(flags));
}

void add_entry(const uint8_t* record, int length, uint8_t* e, uint32_t offset) {
    uint32_t version;
    switch (record_kind(record, length, &version)) {
        case RECORD_VIDEO: {
            PicHeader pic;
            std::memcpy(&pic, record, sizeof pic);
            // Mode 1 is stored as 0. The false argument leaves out the flags above bit 7, as well
            // as the alarm taken from the status byte.
            fill(e, offset, video_record_length(pic, record, length), pic.session_time, pic.milliseconds,
                 channel_of_number(pic.cam), pic.mode - 1, legacy_video_flags(pic, false));
            break;
        }
        case RECORD_AUDIO: {
            AudHeader aud;
            std::memcpy(&aud, record, sizeof aud);
            // The 0 for the mode matters on reading, where info adds that field to the channel.
            fill(e, offset, sizeof(AudHeader) + aud.start_offset + static_cast<uint32_t>(aud.size), aud.session_time,
                 aud.milliseconds, channel_of_number(aud.channel), 0, FLAG_AUDIO);
            break;
        }
        // Layout records get an entry of their own here, marked by FLAG_LAYOUT, whereas IDXACT and
        // IDXACT2 refuse them.
        case RECORD_LAYOUT: {
            LayoutHeader lay;
            std::memcpy(&lay, record, sizeof lay);
            const uint32_t size = sizeof(LayoutHeader) + static_cast<uint32_t>(lay.size);
            log_message(LOG_DEBUG, "IDXDEC: adding layout, size = %d\n", static_cast<int>(size));
            fill(e, offset, size, lay.session_time, lay.milliseconds, channel_of_number(lay.cam), 0, FLAG_LAYOUT);
            break;
        }
        // The function returns nothing, so the log line is the only sign that the entry was left
        // unchanged.
        case RECORD_OTHER:
            log_message(LOG_DEBUG, "IDXDEC: Unknown data type -> version = 0x%08X\n", version);
            break;
    }
}

// The channel takes byte 14 with the u16 at 16 above it, as recorders of
// this layout's generation read it back.
int info(const uint8_t* e, int, int* channel, uint32_t* size, uint32_t* time, int* ms, uint32_t* flags, uint8_t*) {
    // A picture stored with channel 3 and mode 2 has 1 at offset 16 and reads back as 3 + 256 =
    // 259; audio and layout entries add nothing.
    if (channel) *channel = e[14] + get_u16(e + 16) * 256;
    if (ms) *ms = get_u16(e + 12);
    if (flags) *flags = get_u16(e + 18);
    return common_info(e, size, time);
}

int entry_size() { return ENTRY_SIZE; }

}  // namespace

extern const IndexOps index_dec_ops = {
    add_entry, info, legacy_compare, no_load_fixup, entry_size, nullptr, legacy_sort_key, true, "IDXDEC",
};
