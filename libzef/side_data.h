// Side data of types libavcodec's enumeration does not name, made and read
// in C. The file list's type, 0x4002, is no value of that enumeration: C
// keeps any int in an enumeration, while in C++ converting such a value to
// the enumeration, or reading a field that holds one, is undefined. C++ code
// of libzef goes through these two calls and sees types only as ints.
#pragma once

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif
#include <libavcodec/packet.h>

// Adds side data of `type` and `size` bytes to `pkt`; its bytes, or NULL
// when they cannot be had.
uint8_t* zef_packet_new_side_data(AVPacket* pkt, int type, size_t size);

// The type of a side-data element, as a number.
int zef_side_data_type(const AVPacketSideData* sd);

#ifdef __cplusplus
}
#endif
