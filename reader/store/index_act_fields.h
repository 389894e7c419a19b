// The fields IDXACT (52 bytes) and IDXACT2 (56 bytes) share: up to offset 52
// they are one layout; IDXACT2 adds the frame number at 52.
#pragma once

#include <cstdint>

namespace index_act_fields {

// Fills the shared fields of an entry for `record`; logs unknown records with
// `prefix` ("IDXACT" or "IDXACT2"). When `frame_no` is given it receives the
// "FrameNum:" value of a picture (0 otherwise). False for unknown records,
// which leave the entry unchanged.
bool add_entry(const uint8_t* record, int length, uint8_t* e, uint32_t offset, const char* prefix,
               uint32_t* frame_no);
// Channel, size, time, ms and flags, as both layouts decode them; copy mode
// 0 copies the 34 bytes from offset 16. Returns the record offset.
int info(const uint8_t* e, int copy_mode, int* channel, uint32_t* size, uint32_t* time, int* ms, uint32_t* flags,
         uint8_t* text_out);

}  // namespace index_act_fields
