#include "support/jpeg_codec.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

namespace zef_test {
namespace {

// ITU-T T.81 Annex K tables K.1 and K.2 in natural (row by row) order, kept
// here independently of the library's own copy so the tests compare two
// sources.
const unsigned int kLuminance[64] = {
    16, 11, 10, 16, 24,  40,  51,  61,   //
    12, 12, 14, 19, 26,  58,  60,  55,   //
    14, 13, 16, 24, 40,  57,  69,  56,   //
    14, 17, 22, 29, 51,  87,  80,  62,   //
    18, 22, 37, 56, 68,  109, 103, 77,   //
    24, 35, 55, 64, 81,  104, 113, 92,   //
    49, 64, 78, 87, 103, 121, 120, 101,  //
    72, 92, 95, 98, 112, 100, 103, 99,
};
const unsigned int kChrominance[64] = {
    17, 18, 24, 47, 99, 99, 99, 99,  //
    18, 21, 26, 66, 99, 99, 99, 99,  //
    24, 26, 56, 99, 99, 99, 99, 99,  //
    47, 66, 99, 99, 99, 99, 99, 99,  //
    99, 99, 99, 99, 99, 99, 99, 99,  //
    99, 99, 99, 99, 99, 99, 99, 99,  //
    99, 99, 99, 99, 99, 99, 99, 99,  //
    99, 99, 99, 99, 99, 99, 99, 99,
};

void scale_table(const unsigned int* reference, int factor, unsigned int* out) {
    for (int i = 0; i < 64; ++i) {
        long v = (static_cast<long>(reference[i]) * factor + 25) / 50;
        out[i] = static_cast<unsigned int>(v < 1 ? 1 : v > 255 ? 255 : v);
    }
}

// libjpeg reports fatal errors through error_exit, which must not return;
// we jump back to the caller instead of letting it end the process.
struct ErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
};

void on_error_exit(j_common_ptr cinfo) {
    std::longjmp(reinterpret_cast<ErrorManager*>(cinfo->err)->jump, 1);
}

void on_output_message(j_common_ptr) {}  // keep test output quiet

// Deterministic picture: gradients, a checker pattern and some noise, so
// every coefficient band carries data.
std::vector<uint8_t> test_picture(int width, int height, unsigned seed) {
    std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3);
    uint32_t noise = 2463534242u ^ (seed * 2654435761u);
    size_t i = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            noise ^= noise << 13;
            noise ^= noise >> 17;
            noise ^= noise << 5;
            int checker = (((x >> 3) ^ (y >> 3)) & 1) ? 40 : 0;
            rgb[i++] = static_cast<uint8_t>((x * 255) / (width > 1 ? width - 1 : 1) ^ (seed & 0x3F));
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
    scale_table(kLuminance, factor, luminance);
    scale_table(kChrominance, factor, chrominance);

    jpeg_compress_struct cinfo;
    ErrorManager err;
    unsigned char* out = nullptr;
    unsigned long out_size = 0;
    cinfo.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = on_error_exit;
    err.pub.output_message = on_output_message;
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&cinfo);
        std::free(out);
        return result;
    }
    jpeg_create_compress(&cinfo);
    jpeg_mem_dest(&cinfo, &out, &out_size);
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
    jpeg_add_quant_table(&cinfo, 1, chrominance, 100, TRUE);
    cinfo.comp_info[0].h_samp_factor = 2;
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
    result.assign(out, out + out_size);
    std::free(out);
    return result;
}

std::vector<uint8_t> strip_to_scan(const std::vector<uint8_t>& jpeg) {
    const size_t n = jpeg.size();
    if (n < 4 || jpeg[0] != 0xFF || jpeg[1] != 0xD8) return {};
    size_t k = 2;
    bool found_scan = false;
    // Marker segments up to and including the start-of-scan header.
    while (!found_scan && k + 4 <= n) {
        if (jpeg[k] != 0xFF) return {};
        uint8_t marker = jpeg[k + 1];
        if (marker == 0xFF) {  // fill byte
            ++k;
            continue;
        }
        size_t length = static_cast<size_t>(jpeg[k + 2]) << 8 | jpeg[k + 3];
        if (length < 2 || k + 2 + length > n) return {};
        k += 2 + length;
        found_scan = marker == 0xDA;
    }
    if (!found_scan) return {};
    // Entropy-coded data: FF is followed by 00 (stuffing) or a restart
    // marker inside the scan; anything else ends it.
    size_t start = k;
    for (size_t i = start; i + 1 < n; ++i) {
        if (jpeg[i] != 0xFF) continue;
        uint8_t next = jpeg[i + 1];
        if (next == 0x00 || (next >= 0xD0 && next <= 0xD7)) {
            ++i;
            continue;
        }
        return std::vector<uint8_t>(jpeg.begin() + static_cast<long>(start),
                                    jpeg.begin() + static_cast<long>(i));
    }
    return {};
}

bool decode_jpeg(const uint8_t* data, size_t size, std::vector<uint8_t>& pixels, int& width,
                 int& height) {
    pixels.clear();
    width = height = 0;
    if (!data || size == 0) return false;
    jpeg_decompress_struct cinfo;
    ErrorManager err;
    cinfo.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = on_error_exit;
    err.pub.output_message = on_output_message;
    if (setjmp(err.jump)) {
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
    const size_t stride = static_cast<size_t>(cinfo.output_width) * cinfo.output_components;
    pixels.resize(stride * cinfo.output_height);
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = &pixels[cinfo.output_scanline * stride];
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    bool clean = err.pub.num_warnings == 0;
    width = static_cast<int>(cinfo.output_width);
    height = static_cast<int>(cinfo.output_height);
    jpeg_destroy_decompress(&cinfo);
    if (!clean) pixels.clear();
    return clean;
}

}  // namespace zef_test
