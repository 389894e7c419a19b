/*
 * Compresses a picture to JPEG in memory through libjpeg's raw data interface, which bypasses the
 * library's own colour conversion and downsampling. The calls follow the order libjpeg needs:
 * defaults, then overrides, start, the optional comment, the rows and the finish. A factor outside
 * 1..255 gives an empty vector.
 */
#include "jpeg_encode.h"

#include <cstdlib>

#include "recorder_jpeg.h"

namespace zefsynth {

std::vector<uint8_t> encode_recorder_jpeg(const Picture& picture, int factor, const std::string& comment) {
    std::vector<uint8_t> result;
    if (factor < 1 || factor > 255) return result;
    unsigned int luminance[64], chrominance[64];
    zefjpeg::recorder_quant_tables(factor, luminance, chrominance);

    jpeg_compress_struct cinfo;
    zefjpeg::ErrorTrap trap;
    unsigned char* out = nullptr;
    unsigned long out_size = 0;
    cinfo.err = zefjpeg::quiet_errors(trap);
    if (setjmp(trap.jump)) {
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
    // Depends on in_color_space, so that has to be set before. It also resets the fields changed
    // below, so those assignments must stay after it.
    jpeg_set_defaults(&cinfo);  // YCbCr, standard Huffman tables, baseline, components 1, 2, 3
    cinfo.raw_data_in = TRUE;   // the planes are already subsampled
    cinfo.optimize_coding = FALSE;
    cinfo.restart_interval = 0;
    cinfo.restart_in_rows = 0;
    cinfo.dct_method = JDCT_ISLOW;
    // Scale 100 keeps the tables as given.
    jpeg_add_quant_table(&cinfo, 0, luminance, 100, TRUE);
    jpeg_add_quant_table(&cinfo, 1, chrominance, 100, TRUE);
    // Against chroma factors of 1 x 1, luma factors of 2 x sub_y make an MCU 16 x 8 or 16 x 16
    // pixels, the layout Picture holds.
    const int sub_y = picture.sub_y();
    cinfo.comp_info[0].h_samp_factor = 2;
    cinfo.comp_info[0].v_samp_factor = sub_y;
    for (int c = 1; c < 3; ++c) {
        cinfo.comp_info[c].h_samp_factor = 1;
        cinfo.comp_info[c].v_samp_factor = 1;
    }
    jpeg_start_compress(&cinfo, TRUE);
    // libjpeg takes extra markers only between jpeg_start_compress and the first rows.
    if (!comment.empty())
        jpeg_write_marker(&cinfo, JPEG_COM, reinterpret_cast<const JOCTET*>(comment.data()),
                          static_cast<unsigned int>(comment.size()));

    // One MCU row per call: 8 x sub_y luma rows, 8 rows of each colour plane.
    JSAMPROW y_rows[16], cb_rows[8], cr_rows[8];
    JSAMPARRAY planes[3] = {y_rows, cb_rows, cr_rows};
    const int luma_rows = 8 * sub_y;
    // Each write moves next_scanline on by luma_rows. With height 100 and sub_y 2 the last call
    // starts at 96 and reads rows 96 to 111, which exist because Picture pads to 112.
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
    // Flushes the remaining data and sets the final out and out_size, so the copy has to come
    // after it.
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    result.assign(out, out + out_size);
    std::free(out);
    return result;
}

}  // namespace zefsynth
