// Moving the time of a picture header, as a writer does when it stamps the
// frames it makes.
#include "zefreader.h"

extern "C" {

uint32_t zefReader_incrementPicTime(PicHeader* pic, uint32_t ms) {
    if (!pic) return 0;
    // Summed in 64 bits: a large step must carry into the seconds, not wrap.
    uint64_t total = static_cast<uint64_t>(pic->milliseconds) + ms;
    pic->session_time += static_cast<uint32_t>(total / 1000);
    pic->milliseconds = static_cast<uint32_t>(total % 1000);
    return pic->milliseconds;
}

void zefReader_setPicTime(PicHeader* pic, uint32_t seconds, uint32_t ms) {
    if (!pic) return;
    pic->session_time = seconds;
    pic->milliseconds = ms & 0xFFFFu;
}

}  // extern "C"
