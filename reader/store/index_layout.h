// Index layouts: one table of operations per entry layout, so that the reader
// and the writer never look inside an index entry themselves.
//
// The info operation (slot 1) decodes an entry into the values every layout
// carries and returns the record offset (from the data section header).
// Each out argument may be null. `text_out`, when given, receives per copy
// mode: 0 the 34 bytes of the entry's utc offset and activity mask (layouts 2,
// 4 and 5; nothing in 1 and 3), 1 the 4-byte frame number (layouts 4 and 5;
// four zero bytes in layout 2; nothing in 1 and 3). Other modes copy nothing.
#pragma once

#include <cstdint>

struct IndexOps {
    // 0: fills `entry` for the record of `record_length` bytes just appended
    // at `record_offset`. Reads nothing outside the record.
    void (*add_entry)(const uint8_t* record, int record_length, uint8_t* entry, uint32_t record_offset);
    // 1: see above.
    int (*info)(const uint8_t* entry, int copy_mode, int* channel, uint32_t* size, uint32_t* time, int* ms,
                uint32_t* flags, uint8_t* text_out);
    // 2: negative, 0 or positive: a before, equal to or after b.
    int (*compare)(const uint8_t* a, const uint8_t* b);
    // 3: run once per entry after loading; does nothing in every layout.
    void (*load_fixup)(uint8_t* entry);
    // 4: bytes per entry.
    int (*entry_size)();
    // 5: keeps a growing index in time order after the entry at count-1 was
    // added; null for the layouts this library does not write.
    void (*insert)(uint8_t* index_data, int count);

    // For sorting on load without the compare's quadratic bubble sort: the
    // key the compare orders by. When `key_wraps` is set the key is a 32-bit
    // value compared by wrapping difference, which orders consistently only
    // while all keys lie within half the 32-bit circle.
    uint64_t (*sort_key)(const uint8_t* entry);
    bool key_wraps;
    const char* name;  // the layout's log prefix, without ": "
};

// The operations of `index_type` 1..5, or null for any other type.
const IndexOps* index_ops_create(int index_type);
void index_ops_release(const IndexOps* ops);
