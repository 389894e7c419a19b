// IDXACT, 52-byte entries: the IDXSTD fields with the channel in 6 bits, two
// more flag bits, the utc offset and the activity mask. Read only.
#include "store/index_act_fields.h"
#include "store/index_common.h"
#include "store/index_layout.h"

using namespace index_common;

namespace {

constexpr int ENTRY_SIZE = 52;

void add_entry(const uint8_t* record, int length, uint8_t* e, uint32_t offset) {
    index_act_fields::add_entry(record, length, e, offset, "IDXACT", nullptr);
}

// This layout keeps no frame number: copy mode 1 yields four zero bytes.
int info(const uint8_t* e, int copy_mode, int* channel, uint32_t* size, uint32_t* time, int* ms, uint32_t* flags,
         uint8_t* text_out) {
    if (text_out && copy_mode == 1) put_u32(text_out, 0);
    return index_act_fields::info(e, copy_mode, channel, size, time, ms, flags, text_out);
}

int entry_size() { return ENTRY_SIZE; }

}  // namespace

extern const IndexOps index_act_ops = {
    add_entry, info, legacy_compare, no_load_fixup, entry_size, nullptr, legacy_sort_key, true, "IDXACT",
};
