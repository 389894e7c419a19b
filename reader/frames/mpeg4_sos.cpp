// Gives an MPEG-4 key picture the stream headers a decoder needs before its
// first picture (visual object sequence, visual object, video object layer),
// so that any stored key picture can start a stream.
#include <cstring>

#include "frames/bit_writer.h"
#include "zefreader.h"

namespace {

constexpr int OUTPUT_AREA_SIZE = 1024;
constexpr int HEADER_SIZE = 28;  // 218 bits, padded to whole words
static_assert(HEADER_SIZE == ZEF_START_OF_SEQUENCE_ROOM, "the header promises this much room");

// Where a field's value comes from: the table itself or the picture.
enum class Value { Fixed, Width, Height };

struct HeaderField {
    bool align_first;  // pad with zero bits to a byte boundary before the value
    uint32_t value;    // for Value::Fixed
    int bits;
    Value from = Value::Fixed;
};

// The header, field by field, as ISO/IEC 14496-2 orders them.
constexpr HeaderField kStartOfSequence[] = {
    {false, 0x000001B0, 32},  // visual object sequence start code
    {false, 3, 8},            // profile and level indication
    {true, 0x000001B5, 32},   // visual object start code
    {false, 0, 1},            // is visual object identifier
    {false, 1, 4},            // visual object type: video
    {true, 0x00000101, 32},   // video object start code
    {true, 0x00000120, 32},   // video object layer start code
    {false, 0, 1},            // random accessible VOL
    {false, 1, 8},            // video object type indication: simple object
    {false, 0, 1},            // is object layer identifier
    {false, 1, 4},            // aspect ratio information: square pixels
    {false, 0, 1},            // VOL control parameters
    {false, 0, 2},            // video object layer shape: rectangular
    {false, 1, 1},            // marker bit
    {false, 1000, 16},        // VOP time increment resolution: milliseconds
    {false, 1, 1},            // marker bit
    {false, 0, 1},            // fixed VOP rate
    {false, 1, 1},            // marker bit
    {false, 0, 13, Value::Width},     // video object layer width
    {false, 1, 1},            // marker bit
    {false, 0, 13, Value::Height},     // video object layer height
    {false, 1, 1},            // marker bit
    {false, 0, 1},            // interlaced
    {false, 1, 1},            // OBMC disable
    {false, 0, 1},            // sprite enable
    {false, 0, 1},            // not 8 bit
    {false, 0, 1},            // quant type
    {false, 1, 1},            // complexity estimation disable
    {false, 1, 1},            // resync marker disable
    {false, 0, 1},            // data partitioned
    {false, 0, 1},            // scalability
};

// Builds the header for a picture of width x height into out; its length.
int build_start_of_sequence(uint32_t width, uint32_t height, uint8_t* out, int capacity) {
    BitWriter w;
    bit_writer_init(&w, out, capacity);
    for (const HeaderField& f : kStartOfSequence) {
        if (f.align_first) bit_writer_align(&w);
        uint32_t v = f.from == Value::Width ? width : f.from == Value::Height ? height : f.value;
        bit_writer_put(&w, v, f.bits);
    }
    return bit_writer_flush(&w);
}

bool is_mpeg4_key_picture(int32_t vid_format) { return vid_format == 3 || vid_format == 5; }

}  // namespace

extern "C" int zefReader_add_start_of_sequence(PicHeader* pic) {
    if (!pic || !is_mpeg4_key_picture(pic->vid_format) || pic->size < 0) return 0;
    uint8_t* payload = reinterpret_cast<uint8_t*>(pic) + sizeof(PicHeader) + pic->start_offset;
    static const uint8_t kSequenceStartCode[4] = {0x00, 0x00, 0x01, 0xB0};
    if (pic->size >= 4 && std::memcmp(payload, kSequenceStartCode, 4) == 0) return 0;

    uint8_t header[OUTPUT_AREA_SIZE];
    int n = build_start_of_sequence(pic->format.target_pixels, pic->format.target_lines, header, sizeof header);
    if (n <= 0) return 0;
    // The caller guarantees n more bytes behind the payload.
    std::memmove(payload + n, payload, static_cast<size_t>(pic->size));
    std::memcpy(payload, header, static_cast<size_t>(n));
    pic->size += n;
    pic->vid_format = 3;
    return pic->size;
}
