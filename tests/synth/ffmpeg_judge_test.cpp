// The ffmpeg program as a further judge of what the reader delivers from a
// made recording: the JPEG pictures of every kind of camera, the MPEG-4
// camera as an elementary stream, and the audio as a WAV file of its blocks.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>

#include "synth_support.h"

namespace synth_test {
namespace {

// Result of one shell command. The status is what pclose returns: 0 for a clean exit, otherwise an
// encoded wait status, or -1 when the command could not be started.
struct Ran {
    int status;
    std::string output;  // standard output
    std::string errors;  // standard error
};

// popen hands back only standard output, so standard error is redirected to a file and read
// afterwards. The redirection is appended to the text, so in a pipeline it would cover only the
// last program.
Ran run(const std::string& command) {
    Ran r{-1, "", ""};
    const std::string errors = make_folder("ffmpeg_errors") + "/stderr";
    FILE* p = ::popen((command + " 2>" + errors).c_str(), "r");
    if (!p) return r;
    char chunk[4096];
    // Appends by byte count, so zero bytes in the output are kept; the loop ends when fread
    // delivers nothing more.
    for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, p)) > 0;) r.output.append(chunk, n);
    // pclose waits for the command to end, so it must come before the error file is read, or the
    // last messages could be absent.
    r.status = ::pclose(p);
    const Bytes e = read_file(errors);
    r.errors.assign(e.begin(), e.end());
    return r;
}

// The shell itself exits with 127 when it cannot find a program, so a program that is not
// installed shows up as a nonzero status rather than a failed popen.
bool have_ffmpeg() { return run("ffmpeg -version").status == 0 && run("ffprobe -version").status == 0; }

// Counts lines that do not begin with '#', including a last line without a newline: "#a\nb\nc"
// gives 2. An empty line counts too.
int lines_not_comments(const std::string& text) {
    int n = 0;
    for (size_t at = 0; at < text.size();) {
        const size_t end = text.find('\n', at);
        if (text[at] != '#') ++n;
        at = end == std::string::npos ? text.size() : end + 1;
    }
    return n;
}

// Low byte first, as RIFF files need: 0x0102 is stored as 02 01. Bits above the lowest 16 are
// dropped.
void put16(Bytes& b, unsigned v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}
// Writing the low half before the high half keeps all four bytes in little-endian order.
void put32(Bytes& b, uint32_t v) {
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}
// Copies exactly four characters without the terminator, so a tag must have at least four; "fmt "
// needs its trailing space.
void put_tag(Bytes& b, const char* tag) { b.insert(b.end(), tag, tag + 4); }

// A WAV file of IMA ADPCM blocks: the format chunk of that coding (with its
// samples per block), a fact chunk, the blocks as they are.
Bytes wav_of(const std::vector<Bytes>& blocks, const zefsynth::AudioReport& a) {
    Bytes data;
    for (const Bytes& b : blocks) data.insert(data.end(), b.begin(), b.end());
    Bytes w;
    put_tag(w, "RIFF");
    // The RIFF size counts everything after this field: 4 for "WAVE", 28 for the format chunk, 12
    // for the fact chunk, 8 for the data chunk's head, then the data. That is 52 plus the blocks.
    put32(w, static_cast<uint32_t>(4 + 8 + 20 + 8 + 4 + 8 + data.size()));
    put_tag(w, "WAVE");
    put_tag(w, "fmt ");
    // 16 bytes of common fields, 2 for the length of the extension and 2 for the extension itself.
    put32(w, 20);
    put16(w, 0x11);  // IMA ADPCM
    put16(w, 1);
    put32(w, static_cast<uint32_t>(a.sample_rate));
    // Average bytes per second: 8000 * 256 / 505 gives 4055 after truncation. The product is taken
    // in 64 bits before the division.
    put32(w, static_cast<uint32_t>(static_cast<int64_t>(a.sample_rate) * a.block_align / a.samples_per_block));
    put16(w, static_cast<unsigned>(a.block_align));
    put16(w, 4);
    // Length of the extension that follows, which holds just the samples per block.
    put16(w, 2);
    put16(w, static_cast<unsigned>(a.samples_per_block));
    put_tag(w, "fact");
    put32(w, 4);
    put32(w, static_cast<uint32_t>(a.samples));
    put_tag(w, "data");
    put32(w, static_cast<uint32_t>(data.size()));
    w.insert(w.end(), data.begin(), data.end());
    return w;
}

// Each test makes its own recording, because SetUp runs per test. A skip or a fatal failure in
// SetUp keeps the test body from running, so the bodies can rely on a filled report and frames.
class FfmpegJudge : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!have_ffmpeg()) GTEST_SKIP() << "ffmpeg and ffprobe are not installed";
        folder_ = make_folder("ffmpeg");
        zefsynth::Options o = rich_options();
        o.seconds = 3;
        o.base = folder_ + "/rec_000";
        ASSERT_TRUE(zefsynth::write_recording(o, report_)) << report_.error;
        frames_ = read_back(report_.files.front().path);
    }
    std::string folder_;
    zefsynth::Report report_;
    std::vector<Loaded> frames_;
};

TEST_F(FfmpegJudge, DecodesAJpegPictureOfEveryCameraWithoutAComplaint) {
    std::set<int> done;
    for (const Loaded& f : frames_) {
        // The insert stands last so that only a JPEG picture marks its camera as done. Placed
        // first, it would also count the audio stream and the MPEG-4 camera.
        if (f.kind != Kind::video || (f.vid_format != 0 && f.vid_format != 1) || !done.insert(f.stream_id).second) continue;
        const std::string path = folder_ + "/cam" + std::to_string(f.stream_id) + ".jpg";
        write_file(path, f.payload);
        // With "-v error" the program prints errors only, so an empty error output means no
        // complaint; the null output discards the decoded picture.
        const Ran r = run("ffmpeg -nostdin -v error -i " + path + " -f null -");
        EXPECT_EQ(r.status, 0) << path << ": " << r.errors;
        // ffmpeg can report a damaged picture and still exit with 0, so the status alone is not
        // enough.
        EXPECT_EQ(r.errors, "") << path;
    }
    EXPECT_EQ(done.size(), 4u) << "one picture of each JPEG camera";
}

TEST_F(FfmpegJudge, DecodesTheMpeg4CameraAsAnElementaryStream) {
    Bytes stream;
    int pictures = 0;
    for (const Loaded& f : frames_) {
        if (f.kind != Kind::video || f.stream_id != 5) continue;
        // Stored key pictures lack the stream headers, so these are put in front of each one; the
        // other pictures go in unchanged.
        const Bytes picture = f.vid_format == 5 ? with_start_of_sequence(f) : f.payload;
        stream.insert(stream.end(), picture.begin(), picture.end());
        ++pictures;
    }
    ASSERT_EQ(pictures, report_.cameras[4].pictures);
    const std::string path = folder_ + "/cam5.m4v";
    write_file(path, stream);
    // One checksum line per decoded picture.
    const Ran decode = run("ffmpeg -nostdin -v error -f m4v -i " + path + " -f framemd5 -");
    EXPECT_EQ(decode.status, 0) << decode.errors;
    EXPECT_EQ(decode.errors, "");
    // framemd5 starts its own header lines with '#', so what is left is one line per decoded
    // picture.
    EXPECT_EQ(lines_not_comments(decode.output), pictures);
    // -count_frames makes ffprobe decode the whole stream, so the last number is of pictures
    // really read and not taken from a header.
    const Ran probe = run("ffprobe -v error -count_frames -select_streams v:0 -show_entries "
                          "stream=codec_name,width,height,nb_read_frames -of csv=p=0 " + path);
    EXPECT_EQ(probe.output, "mpeg4,352,288," + std::to_string(pictures) + "\n") << probe.errors;
}

TEST_F(FfmpegJudge, DecodesTheAudioBlocksAsAWavFile) {
    std::vector<Bytes> blocks;
    for (const Loaded& f : frames_)
        if (f.kind == Kind::audio) blocks.push_back(f.payload);
    ASSERT_EQ(static_cast<int64_t>(blocks.size()), report_.audio.blocks);
    const std::string path = folder_ + "/audio.wav";
    write_file(path, wav_of(blocks, report_.audio));
    const Ran decode = run("ffmpeg -nostdin -v error -i " + path + " -f null -");
    EXPECT_EQ(decode.status, 0) << decode.errors;
    EXPECT_EQ(decode.errors, "");
    const Ran probe = run("ffprobe -v error -show_entries stream=codec_name,sample_rate,channels -of csv=p=0 " + path);
    EXPECT_EQ(probe.output, "adpcm_ima_wav,8000,1\n") << probe.errors;
}

}  // namespace
}  // namespace synth_test
