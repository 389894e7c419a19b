// The ZEF recordings as a media format of FFmpeg, named "libzef".
//
// libavformat has no public way to register a format of our own, so the
// conversion engine opens inputs and chooses muxers through these two calls
// instead of the bare libavformat ones. Everything that is not a ZEF
// recording goes to libavformat untouched; everything after opening (reading,
// seeking, writing, closing) is ordinary libavformat.
#pragma once

extern "C" {
#include <libavformat/avformat.h>
}

// Opens `url` as avformat_open_input(ctx, url, NULL, options) does, choosing
// the libzef input for a ZEF recording (by the file magic of its first bytes,
// else by a ".zef" extension). Returns 0 or a negative AVERROR code, as
// avformat_open_input does (*ctx is freed and null on failure).
int libzef_open_input(AVFormatContext** ctx, const char* url, AVDictionary** options);

// The muxer av_guess_format(short_name, filename, mime_type) would choose,
// with "libzef" by that name or by a ".zef" file name. Null when none fits.
const AVOutputFormat* libzef_guess_format(const char* short_name, const char* filename, const char* mime_type);
