// Shared fields of IDXACT and IDXACT2.
#include "store/index_act_fields.h"

#include "services/log.h"
#include "store/index_common.h"

using namespace index_common;

namespace index_act_fields {

namespace {

// Byte 14 holds the channel (modulo 64) in bits 0..5 and flag bits 8, 9 in
// bits 6, 7; byte 15 the flag bits 0..7.
void fill(uint8_t* e, uint32_t offset, uint32_t length, uint32_t time, uint32_t ms, int channel, uint32_t flags,
          uint16_t utc, const uint16_t mask[16]) {
    put_u32(e + 0, offset);
    put_u32(e + 4, length);
    put_u32(e + 8, time);
    // Whole seconds in ms are dropped, not carried into the time: 1250 is stored as 250.
    put_u16(e + 12, static_cast<uint16_t>(ms % 1000));
    // Channel 5 with flags 0x201 gives 0x85 here and 0x01 in byte 15; a channel of 64 would wrap
    // to 0.
    e[14] = static_cast<uint8_t>((static_cast<uint32_t>(channel) & 0x3F) | ((flags >> 8) & 0x3) << 6);
    e[15] = static_cast<uint8_t>(flags);
    put_u16(e + 16, utc);
    // The masks fill bytes 18 to 49, so they follow the utc offset directly and info can copy both
    // as one 34-byte block.
    for (int k = 0; k < 16; ++k) put_u16(e + 18 + 2 * k, mask[k]);
}

}  // namespace

bool add_entry(const uint8_t* record, int length, uint8_t* e, uint32_t offset, const char* prefix,
               uint32_t* frame_no) {
    uint32_t version;
    uint16_t mask[16] = {};
    // Cleared before the switch because only the picture case sets it; audio and unknown records
    // report 0.
    if (frame_no) *frame_no = 0;
    switch (record_kind(record, length, &version)) {
        case RECORD_VIDEO: {
            PicHeader pic;
            // record_kind has already checked that the whole header fits in the record; copying it
            // out avoids reading fields through a possibly unaligned pointer.
            std::memcpy(&pic, record, sizeof pic);
            const Text text = video_text(pic, record, length);
            actmask_scanned(text, mask);
            if (frame_no) *frame_no = framenum_scanned(text);
            fill(e, offset, video_record_length(pic, record, length), pic.session_time, pic.milliseconds,
                 channel_of_number(pic.cam), legacy_video_flags(pic, true), static_cast<uint16_t>(pic.utc_offset),
                 mask);
            return true;
        }
        case RECORD_AUDIO: {
            AudHeader aud;
            std::memcpy(&aud, record, sizeof aud);
            // Audio has no text block to scan, so the utc offset is 0 and the mask keeps its
            // initial zeros.
            fill(e, offset, sizeof(AudHeader) + aud.start_offset + static_cast<uint32_t>(aud.size), aud.session_time,
                 aud.milliseconds, channel_of_number(aud.channel), FLAG_AUDIO, 0, mask);
            return true;
        }
        // Layout records are recognised but get no entry here; they take the same path as unknown
        // ones, to the log line and false.
        case RECORD_LAYOUT:
        case RECORD_OTHER: break;
    }
    log_message(LOG_DEBUG, "%s: Unknown data type -> version = 0x%08X\n", prefix, version);
    return false;
}

int info(const uint8_t* e, int copy_mode, int* channel, uint32_t* size, uint32_t* time, int* ms, uint32_t* flags,
         uint8_t* text_out) {
    if (channel) *channel = e[14] & 0x3F;
    if (ms) *ms = get_u16(e + 12);
    // Reverses the packing in fill: byte 14 = 0x85 and byte 15 = 0x01 give 1 + (2 << 8) = 0x201.
    if (flags) *flags = e[15] + (static_cast<uint32_t>(e[14] >> 6) << 8);
    if (text_out && copy_mode == 0) std::memcpy(text_out, e + 16, 34);
    return common_info(e, size, time);
}

}  // namespace index_act_fields
