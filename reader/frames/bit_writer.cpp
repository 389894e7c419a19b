#include "frames/bit_writer.h"

#include <cstring>

#include "services/log.h"

namespace {

// Appends bytes to the output area, or drops them all when they do not fit.
void hand_to_output(BitWriter* w, const uint8_t* bytes, int count) {
    if (w->output_fill + count > w->output_capacity) {
        log_message(LOG_DEBUG, "CW_MPEG4: ERROR! videoTask appWriteData mpeg4 buffer overflow %d, %ld\r\n",
                    w->output_fill, static_cast<long>(count));
        return;
    }
    std::memcpy(w->output + w->output_fill, bytes, static_cast<size_t>(count));
    w->output_fill += count;
}

void append_word(BitWriter* w, uint32_t word) {
    // Full 64 bytes are handed on right away, so there is always room for
    // one more word here.
    w->staging[w->staged++] = static_cast<uint8_t>(word >> 24);
    w->staging[w->staged++] = static_cast<uint8_t>(word >> 16);
    w->staging[w->staged++] = static_cast<uint8_t>(word >> 8);
    w->staging[w->staged++] = static_cast<uint8_t>(word);
    if (w->staged >= BIT_WRITER_STAGING_SIZE) {
        hand_to_output(w, w->staging, BIT_WRITER_STAGING_SIZE);
        w->staged = 0;
    }
}

}  // namespace

void bit_writer_init(BitWriter* w, uint8_t* output, int capacity) {
    *w = BitWriter{};
    w->output = output;
    w->output_capacity = capacity;
}

void bit_writer_put(BitWriter* w, uint32_t value, int n) {
    if (n < 1 || n > 32) return;
    if (n < 32) value &= (1u << n) - 1;
    int remaining = 0;  // low bits of value that did not fit into this word
    if (w->free_bits == 32 && n == 32) {
        w->accumulator = value;
        w->free_bits = 0;
    } else {
        // free_bits is at least 1 here: a full accumulator is written out at once.
        int placed = n < w->free_bits ? n : w->free_bits;
        remaining = n - placed;
        w->accumulator |= (value >> remaining) << (w->free_bits - placed);
        w->free_bits -= placed;
    }
    if (w->free_bits > 0) return;
    append_word(w, w->accumulator);
    if (remaining > 0) {
        w->accumulator = (value & ((1u << remaining) - 1)) << (32 - remaining);
        w->free_bits = 32 - remaining;
    } else {
        w->accumulator = 0;
        w->free_bits = 32;
    }
}

void bit_writer_align(BitWriter* w) {
    int pad = w->free_bits % 8;
    if (pad != 0) bit_writer_put(w, 0, pad);
}

int bit_writer_flush(BitWriter* w) {
    if (w->free_bits < 32) {
        append_word(w, w->accumulator);
        w->accumulator = 0;
        w->free_bits = 32;
    }
    if (w->staged > BIT_WRITER_STAGING_SIZE)
        log_message(LOG_DEBUG, "mp4OutputBuffer: Overran output buffer (%d/%ld)\r\n", w->staged,
                    static_cast<long>(BIT_WRITER_STAGING_SIZE));
    if (w->staged > 0) {
        hand_to_output(w, w->staging, w->staged);
        w->staged = 0;
    }
    return w->output_fill;
}
