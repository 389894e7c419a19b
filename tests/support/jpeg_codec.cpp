/*
 * Encodes a generated picture to JPEG in memory with libjpeg, and decodes JPEG bytes back to RGB,
 * so that tests can check pictures with a real codec. In both directions a libjpeg error jumps
 * back to the setjmp of the running call, which gives up the codec object and returns an empty or
 * false result. The encoder's quantisation tables and the cutting down to the bare scan come from
 * the zefjpeg helpers.
 */
#include "support/jpeg_codec.h"

#include <cstdlib>

#include "recorder_jpeg.h"

namespace zef_test {
namespace {

// Deterministic picture: gradients, a checker pattern and some noise, so
// every coefficient band carries data.
std::vector<uint8_t> test_picture(int width, int height, unsigned seed) {
    std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3);
    // The multiplication spreads nearby seeds over the whole word, so seeds 1 and 2 start very
    // different noise. The same seed gives the same picture on every run.
    uint32_t noise = 2463534242u ^ (seed * 2654435761u);
    size_t i = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            noise ^= noise << 13;
            noise ^= noise >> 17;
            noise ^= noise << 5;
            // The squares are 8 by 8 pixels, the size of a JPEG block.
            int checker = (((x >> 3) ^ (y >> 3)) & 1) ? 40 : 0;
            // Red ramps from 0 to 255 across the width, then the seed's low six bits are flipped
            // in: at the right edge seed 1 gives 254. The width test avoids dividing by zero for a
            // one-pixel picture.
            rgb[i++] = static_cast<uint8_t>((x * 255) / (width > 1 ? width - 1 : 1) ^ (seed & 0x3F));
            // The halved ramp ends at 127 and the checker adds at most 40, so green peaks at 167
            // and does not wrap.
            rgb[i++] = static_cast<uint8_t>((y * 255) / (height > 1 ? height - 1 : 1) / 2 + checker);
            rgb[i++] = static_cast<uint8_t>(((x + y + seed) * 3 + (noise & 0x1F)) & 0xFF);
        }
    }
    return rgb;
}

}  // namespace

std::vector<uint8_t> encode_test_jpeg(int width, int height, int factor, int vid_format,
                                      unsigned seed) {
    std::vector<uint8_t> result;
    if (width <= 0 || height <= 0 || width > 65535 || height > 65535) return result;
    if (factor < 1) factor = 1;
    if (factor > 255) factor = 255;
    std::vector<uint8_t> rgb = test_picture(width, height, seed);
    unsigned int luminance[64], chrominance[64];
    zefjpeg::recorder_quant_tables(factor, luminance, chrominance);

    jpeg_compress_struct cinfo;
    zefjpeg::ErrorTrap trap;
    unsigned char* out = nullptr;
    unsigned long out_size = 0;
    // The error manager has to be in place before jpeg_create_compress, which can already report
    // through it.
    cinfo.err = zefjpeg::quiet_errors(trap);
    if (setjmp(trap.jump)) {
        jpeg_destroy_compress(&cinfo);
        std::free(out);
        return result;
    }
    jpeg_create_compress(&cinfo);
    jpeg_mem_dest(&cinfo, &out, &out_size);
    // jpeg_set_defaults chooses its settings from the input colour space, so the input fields come
    // first and the overrides after it.
    cinfo.image_width = static_cast<JDIMENSION>(width);
    cinfo.image_height = static_cast<JDIMENSION>(height);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);  // YCbCr, standard Huffman tables, baseline
    cinfo.optimize_coding = FALSE;
    cinfo.restart_interval = 0;
    cinfo.restart_in_rows = 0;
    cinfo.dct_method = JDCT_ISLOW;
    // Scale 100 keeps the tables as given (libjpeg takes them in natural order).
    jpeg_add_quant_table(&cinfo, 0, luminance, 100, TRUE);
    // Slot 1 serves both chroma components. TRUE holds the entries to 255, the limit for baseline
    // files.
    jpeg_add_quant_table(&cinfo, 1, chrominance, 100, TRUE);
    cinfo.comp_info[0].h_samp_factor = 2;
    // Format 1 halves the chroma in both directions (16x16 pixel units); other formats halve it
    // only horizontally (16x8).
    cinfo.comp_info[0].v_samp_factor = vid_format == 1 ? 2 : 1;
    for (int c = 1; c < 3; ++c) {
        cinfo.comp_info[c].h_samp_factor = 1;
        cinfo.comp_info[c].v_samp_factor = 1;
    }
    jpeg_start_compress(&cinfo, TRUE);
    const size_t stride = static_cast<size_t>(width) * 3;
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = &rgb[cinfo.next_scanline * stride];
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    // libjpeg allocated this buffer because `out` was null. Destroying the codec object does not
    // release it, so it is copied and then freed here.
    result.assign(out, out + out_size);
    std::free(out);
    return result;
}

std::vector<uint8_t> strip_to_scan(const std::vector<uint8_t>& jpeg) { return zefjpeg::scan_of(jpeg); }

bool decode_jpeg(const uint8_t* data, size_t size, std::vector<uint8_t>& pixels, int& width,
                 int& height) {
    pixels.clear();
    width = height = 0;
    if (!data || size == 0) return false;
    jpeg_decompress_struct cinfo;
    zefjpeg::ErrorTrap trap;
    cinfo.err = zefjpeg::quiet_errors(trap);
    if (setjmp(trap.jump)) {
        jpeg_destroy_decompress(&cinfo);
        pixels.clear();
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
    if (jpeg_read_header(&cinfo, TRUE) != JPEG_HEADER_OK) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    cinfo.out_color_space = JCS_RGB;
    cinfo.dct_method = JDCT_ISLOW;
    jpeg_start_decompress(&cinfo);
    // The output size and component count are valid only after jpeg_start_decompress, so the
    // buffer cannot be sized earlier.
    const size_t stride = static_cast<size_t>(cinfo.output_width) * cinfo.output_components;
    pixels.resize(stride * cinfo.output_height);
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = &pixels[cinfo.output_scanline * stride];
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    // libjpeg only warns about damaged or cut-off scan data and fills in the rest, so the warning
    // count has to be read after the last row. On a warning the pixels are dropped, but width and
    // height are still reported.
    bool clean = trap.pub.num_warnings == 0;
    width = static_cast<int>(cinfo.output_width);
    height = static_cast<int>(cinfo.output_height);
    jpeg_destroy_decompress(&cinfo);
    if (!clean) pixels.clear();
    return clean;
}

}  // namespace zef_test
