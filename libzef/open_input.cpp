// The seam through which the engine opens inputs and chooses muxers.
#include "libzef.h"

int libzef_open_input(AVFormatContext** ctx, const char* url, AVDictionary** options) {
    return avformat_open_input(ctx, url, nullptr, options);
}

const AVOutputFormat* libzef_guess_format(const char* short_name, const char* filename, const char* mime_type) {
    return av_guess_format(short_name, filename, mime_type);
}
