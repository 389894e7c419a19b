#include "jpeg_encode.h"

// jpeglib.h needs size_t and FILE declared first.
#include <csetjmp>
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

namespace zefsynth {
namespace {

// ITU-T T.81 Annex K, tables K.1 and K.2, in natural (row by row) order,
// which is the order libjpeg takes them in.
const unsigned int LUMINANCE[64] = {
    16, 11, 10, 16, 24,  40,  51,  61,   //
    12, 12, 14, 19, 26,  58,  60,  55,   //
    14, 13, 16, 24, 40,  57,  69,  56,   //
    14, 17, 22, 29, 51,  87,  80,  62,   //
    18, 22, 37, 56, 68,  109, 103, 77,   //
    24, 35, 55, 64, 81,  104, 113, 92,   //
    49, 64, 78, 87, 103, 121, 120, 101,  //
    72, 92, 95, 98, 112, 100, 103, 99,
};
const unsigned int CHROMINANCE[64] = {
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

// libjpeg's fatal errors must not end the process: jump back instead.
struct ErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
};

void on_error_exit(j_common_ptr cinfo) { std::longjmp(reinterpret_cast<ErrorManager*>(cinfo->err)->jump, 1); }
void on_output_message(j_common_ptr) {}

}  // namespace

std::vector<uint8_t> encode_recorder_jpeg(const Picture& picture, int factor, const std::string& comment) {
    std::vector<uint8_t> result;
    if (factor < 1 || factor > 255) return result;
    unsigned int luminance[64], chrominance[64];
    scale_table(LUMINANCE, factor, luminance);
    scale_table(CHROMINANCE, factor, chrominance);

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
        return {};
    }
    jpeg_create_compress(&cinfo);
    jpeg_mem_dest(&cinfo, &out, &out_size);
    cinfo.image_width = static_cast<JDIMENSION>(picture.width());
    cinfo.image_height = static_cast<JDIMENSION>(picture.height());
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_YCbCr;
    jpeg_set_defaults(&cinfo);  // YCbCr, standard Huffman tables, baseline, components 1, 2, 3
    cinfo.raw_data_in = TRUE;   // the planes are already subsampled
    cinfo.optimize_coding = FALSE;
    cinfo.restart_interval = 0;
    cinfo.restart_in_rows = 0;
    cinfo.dct_method = JDCT_ISLOW;
    // Scale 100 keeps the tables as given.
    jpeg_add_quant_table(&cinfo, 0, luminance, 100, TRUE);
    jpeg_add_quant_table(&cinfo, 1, chrominance, 100, TRUE);
    const int sub_y = picture.sub_y();
    cinfo.comp_info[0].h_samp_factor = 2;
    cinfo.comp_info[0].v_samp_factor = sub_y;
    for (int c = 1; c < 3; ++c) {
        cinfo.comp_info[c].h_samp_factor = 1;
        cinfo.comp_info[c].v_samp_factor = 1;
    }
    jpeg_start_compress(&cinfo, TRUE);
    if (!comment.empty())
        jpeg_write_marker(&cinfo, JPEG_COM, reinterpret_cast<const JOCTET*>(comment.data()),
                          static_cast<unsigned int>(comment.size()));

    // One MCU row per call: 8 x sub_y luma rows, 8 rows of each colour plane.
    JSAMPROW y_rows[16], cb_rows[8], cr_rows[8];
    JSAMPARRAY planes[3] = {y_rows, cb_rows, cr_rows};
    const int luma_rows = 8 * sub_y;
    while (cinfo.next_scanline < cinfo.image_height) {
        const int top = static_cast<int>(cinfo.next_scanline);
        for (int r = 0; r < luma_rows; ++r)
            y_rows[r] = const_cast<JSAMPROW>(picture.y_plane() + static_cast<size_t>(top + r) * picture.stride());
        const int chroma_top = top / sub_y;
        for (int r = 0; r < 8; ++r) {
            const size_t at = static_cast<size_t>(chroma_top + r) * picture.chroma_stride();
            cb_rows[r] = const_cast<JSAMPROW>(picture.cb_plane() + at);
            cr_rows[r] = const_cast<JSAMPROW>(picture.cr_plane() + at);
        }
        jpeg_write_raw_data(&cinfo, planes, static_cast<JDIMENSION>(luma_rows));
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    result.assign(out, out + out_size);
    std::free(out);
    return result;
}

std::vector<uint8_t> jpeg_scan_of(const std::vector<uint8_t>& jpeg) {
    const size_t n = jpeg.size();
    if (n < 4 || jpeg[0] != 0xFF || jpeg[1] != 0xD8) return {};
    size_t k = 2;
    bool found_scan = false;
    // Marker segments up to and including the start-of-scan header.
    while (!found_scan && k + 4 <= n) {
        if (jpeg[k] != 0xFF) return {};
        const uint8_t marker = jpeg[k + 1];
        if (marker == 0xFF) {  // fill byte
            ++k;
            continue;
        }
        const size_t length = static_cast<size_t>(jpeg[k + 2]) << 8 | jpeg[k + 3];
        if (length < 2 || k + 2 + length > n) return {};
        k += 2 + length;
        found_scan = marker == 0xDA;
    }
    if (!found_scan) return {};
    // In the entropy-coded data FF is followed by 00 (stuffing) or a restart
    // marker; anything else ends the scan.
    for (size_t i = k; i + 1 < n; ++i) {
        if (jpeg[i] != 0xFF) continue;
        const uint8_t next = jpeg[i + 1];
        if (next == 0x00 || (next >= 0xD0 && next <= 0xD7)) {
            ++i;
            continue;
        }
        return std::vector<uint8_t>(jpeg.begin() + static_cast<long>(k), jpeg.begin() + static_cast<long>(i));
    }
    return {};
}

}  // namespace zefsynth
