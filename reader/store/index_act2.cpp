// IDXACT2, 56-byte entries: IDXACT with the frame number at offset 52.
#include "store/index_act_fields.h"
#include "store/index_common.h"
#include "store/index_layout.h"

using namespace index_common;

namespace {

// Adapts the field code shared with IDXACT to 56-byte entries: encoding and decoding are passed on
// to index_act_fields, and the functions here handle only the four frame-number bytes at the end.
constexpr int ENTRY_SIZE = 56;

void add_entry(const uint8_t* record, int length, uint8_t* e, uint32_t offset) {
    uint32_t frame_no;
    // A false result skips this write too, so an unknown record leaves all 56 bytes as they were;
    // an audio record stores 0.
    if (index_act_fields::add_entry(record, length, e, offset, "IDXACT2", &frame_no)) put_u32(e + 52, frame_no);
}

int info(const uint8_t* e, int copy_mode, int* channel, uint32_t* size, uint32_t* time, int* ms, uint32_t* flags,
         uint8_t* text_out) {
    if (text_out && copy_mode == 1) std::memcpy(text_out, e + 52, 4);
    return index_act_fields::info(e, copy_mode, channel, size, time, ms, flags, text_out);
}

int entry_size() { return ENTRY_SIZE; }

}  // namespace

extern const IndexOps index_act2_ops = {
    add_entry, info, legacy_compare, no_load_fixup, entry_size, nullptr, legacy_sort_key, true, "IDXACT2",
};
