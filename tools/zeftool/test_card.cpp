/*
 * Draws a test picture one RGB row at a time and feeds each row straight to libjpeg, so the
 * uncompressed picture never exists as a whole. The compressed bytes gather in a buffer that
 * libjpeg allocates and are copied into the returned vector.
 */
#include "test_card.h"

// jpeglib.h needs size_t and FILE declared first.
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

std::vector<uint8_t> make_test_card_jpeg(int width, int height, int frame, int camera) {
    jpeg_compress_struct cinfo;
    jpeg_error_mgr jerr;
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    unsigned char* out = nullptr;
    unsigned long out_size = 0;
    jpeg_mem_dest(&cinfo, &out, &out_size);
    cinfo.image_width = width;
    cinfo.image_height = height;
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 75, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<unsigned char> row(static_cast<size_t>(width) * 3);
    // Colour bars with a bright band that moves down one step per frame.
    int band = (frame * 4) % height;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // With width 640 and camera 0, x = 80 gives bar 1, lit in red only; camera 1 puts that
            // bar at x = 0.
            int bar = (x * 8 / width + camera) % 8;
            bool lit = y >= band && y < band + 8;
            row[x * 3 + 0] = lit ? 255 : ((bar & 1) ? 200 : 30);
            row[x * 3 + 1] = lit ? 255 : ((bar & 2) ? 200 : 30);
            row[x * 3 + 2] = lit ? 255 : ((bar & 4) ? 200 : 30);
        }
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&cinfo, &r, 1);
    }
    jpeg_finish_compress(&cinfo);
    // The copy comes first because `out` is malloc memory that jpeg_destroy_compress leaves to the
    // caller to free.
    std::vector<uint8_t> jpeg(out, out + out_size);
    jpeg_destroy_compress(&cinfo);
    std::free(out);
    return jpeg;
}
