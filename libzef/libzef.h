// The ZEF recordings as a media format of FFmpeg, named "libzef".
//
// libavformat has no public way to register a format of our own, so the
// conversion engine opens inputs and chooses muxers through these two calls
// instead of the bare libavformat ones. Everything that is not a ZEF
// recording goes to libavformat untouched; everything after opening (reading,
// seeking, writing, closing) is ordinary libavformat.
//
// Reading: one video stream per camera, one audio stream per audio channel,
// time base 1/1000 with pts = dts = the recorded time in milliseconds since
// 1970. The first packet carries side data of type LIBZEF_FILE_LIST_SIDE_DATA
// (see below), and so does the first packet after the run of files changes.
// The context's url is the path of the partition file being read. Opening
// sets AVFMT_FLAG_NOFILLIN: packets come complete (a picture's duration,
// not known when it is read, is 0), so libavformat fills nothing in.
//
// Writing: the muxer "libzef" writes through the library's writer and does
// its own file work (AVFMT_NOFILE): the caller does not open s->pb.
#pragma once

#include <stdint.h>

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

// The two format records, for callers that pass a format explicitly.
extern const AVInputFormat libzef_demuxer;
extern const AVOutputFormat libzef_muxer;

// The file list side data: exactly 64 bytes; a signed 32-bit count N at byte
// 0, from byte 4 a native pointer to an array of N pointers to NUL-terminated
// paths (the files of the run being read, in order). The array belongs to
// the input and stays valid until it is closed.
// The type is a plain number: it is no value of enum AVPacketSideDataType,
// and C++ code must not turn it into one or read sd->type as one (both are
// undefined there); libzef_file_list_of below finds the element.
#define LIBZEF_FILE_LIST_SIDE_DATA 0x4002
#define LIBZEF_FILE_LIST_SIDE_DATA_SIZE 64

// The file list of a side-data element of that type: 1 and the count and
// array, or 0 when the element is not one.
int libzef_file_list_of(const AVPacketSideData* sd, int* count, char*** files);

// Texts of a recording that are not packets, kept in reading order for a
// later subtitle track.
enum LibzefTextKind {
    LIBZEF_TEXT_ALARM = 0,   // a camera's alarm text changed to `text` ("" ends the alarm)
    LIBZEF_TEXT_RECORD = 1,  // a text record (an event or status text)
};
typedef struct LibzefText {
    int64_t time_ms;   // recorded time, ms since 1970
    int32_t camera;    // camera the text belongs to
    int32_t kind;      // LibzefTextKind
    const char* text;  // NUL-terminated; valid until the input is closed
} LibzefText;

// The number of texts an input opened with libzef has read so far (0 for
// any other input), and text i of them (1, or 0 when there is none).
int libzef_text_count(const AVFormatContext* s);
int libzef_text_at(const AVFormatContext* s, int i, LibzefText* out);
