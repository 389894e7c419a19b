// zefsynth: makes realistic ZEF recordings for tests, benchmarks and
// demonstrations, through the ZefReader library's writing exports.
//
// A recording holds, in time order over a run of partition files:
//  - JPEG cameras with moving content and the camera's name and the time
//    drawn in; some store complete JPEG files, some bare scans (the reader
//    rebuilds their header from the standard tables and the quality factor),
//    in both samplings (vid_format 0: 4:2:2, 1: 4:2:0);
//  - optionally one MPEG-4 camera (the last one), encoded with libavcodec's
//    mpeg4 encoder in GOPs without B-frames; key pictures are stored without
//    stream headers (vid_format 5, the reader's start of sequence opens
//    them), predicted pictures as vid_format 4;
//  - optionally one channel of IMA ADPCM audio (libavcodec's adpcm_ima_wav,
//    WAV blocks of `block_align` bytes), a rising and falling tone, each
//    block stamped with the exact time of its first sample;
//  - alarm and status text records, picture headers with text blocks and
//    alarm fields, and pictures that carry bitmap blocks.
// The same options (seed included) give byte-identical files.
//
// zefsynth links the shared library (libzefreader.so); do not link it into
// a program that also links the library's static archive.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zefsynth {

struct Options {
    // Path without extension: files base.zef, base_001.zef, base_002.zef...
    // A base whose file name has no digit gets "_000" added (rec ->
    // rec_000.zef, rec_000_001.zef, ...): the reader finds a run's later
    // files through the last number in the first file's name.
    std::string base;
    int cameras = 4;         // 1..32, numbered 1..N
    double seconds = 10.0;   // length of the recording
    double fps = 10.0;       // rate of the fastest cameras; the others record at 3/4, 1/2 and 1/4 of it
    bool audio = false;      // one channel of IMA ADPCM
    int audio_rate = 8000;   // samples per second (8000..48000)
    bool mpeg4 = false;      // camera N is MPEG-4
    // Longest partition file, bytes (64 KiB .. 50 MiB); a file is finished
    // before a record would take it past this size.
    int64_t partition_bytes = 1 << 20;
    uint64_t seed = 1;
    // Time of the recording's start, ms since 1970 UTC; 0: a date in 2013
    // derived from the seed.
    int64_t start_ms = 0;
    // > 0: every JPEG camera encodes this many distinct pictures and then
    // repeats them (their drawn-in time repeats too), the MPEG-4 camera its
    // first groups of pictures holding at least as many; for large
    // recordings made quickly. 0: every picture is drawn and encoded.
    int reuse_pictures = 0;
    int threads = 0;            // encoding threads; 0: one per processor. The files do not depend on it.
    bool keep_manifest = true;  // fill Report::manifest
};

enum class RecordKind : uint8_t { picture, audio, text };

// One record as written, in the order written (which is time order), with
// what the reader is expected to deliver for it.
struct ManifestEntry {
    RecordKind kind;
    int file;              // index into Report::files
    int stream_id;         // the loader's stream id: cam, channel * 256, cam * 65536 for texts
    int vid_format;        // pictures: as stored (0, 1, 4, 5); audio: the AudHeader mode; texts: 0
    bool bare_scan;        // JPEG stored without its header (the loader adds 623 + 2 bytes)
    bool key;              // JPEG pictures and MPEG-4 intra pictures
    int bitmaps;           // bitmaps in the block after the picture (the loader delivers them next)
    int64_t time_ms;       // ms since 1970 UTC
    int32_t payload_size;  // payload bytes as stored
    uint64_t payload_hash; // FNV-1a 64 of the stored payload
    std::string text;      // the text the loader delivers with the frame ("" for none)
};

struct FileReport {
    std::string path;
    int64_t bytes = 0;
    int64_t records = 0;
    int64_t first_ms = 0, last_ms = 0;
};

struct CameraReport {
    int cam = 0;
    std::string title;
    std::string codec;  // "mjpeg" or "mpeg4"
    int vid_format = 0; // JPEG: 0 (4:2:2) or 1 (4:2:0); MPEG-4: 5 (key pictures; predicted are 4)
    bool bare_scans = false;
    int width = 0, height = 0;
    double fps = 0;
    int gop = 0;        // MPEG-4: pictures from one key picture to the next
    int64_t pictures = 0, key_pictures = 0;
    int64_t pictures_with_bitmaps = 0, bitmaps = 0;
    int64_t first_ms = 0, last_ms = 0;
};

struct AudioReport {
    bool present = false;
    int channel = 1;            // AudHeader channel; stream id channel * 256
    int mode = 0;               // AudHeader mode
    int sample_rate = 0;
    int block_align = 0;        // payload bytes per block
    int samples_per_block = 0;
    int64_t blocks = 0, samples = 0;
    int64_t first_ms = 0, last_ms = 0;
};

struct Report {
    bool ok = false;
    std::string error;  // why it failed, when !ok
    std::vector<FileReport> files;
    std::vector<CameraReport> cameras;
    AudioReport audio;
    int64_t alarm_texts = 0, status_texts = 0;
    int64_t records = 0;
    int64_t bytes = 0;                 // all files together
    int64_t start_ms = 0, end_ms = 0;  // first and last record
    std::vector<ManifestEntry> manifest;
};

// The AudHeader mode the maker stores with IMA ADPCM blocks: the WAVE format
// tag of IMA ADPCM.
constexpr int AUDIO_MODE_IMA_ADPCM = 0x11;

// Writes the recording the options describe. Returns report.ok; on failure
// report.error says why (files already written are left as they are).
bool write_recording(const Options& options, Report& report);

}  // namespace zefsynth
