// Recordings made by the recording maker, converted by the real zeftool into
// every output format and judged by the real ffprobe and ffmpeg (and, for a
// ZEF output, by the library's frame loader): every picture from the first
// key one on, byte for byte and at its recorded time, key pictures marked,
// everything decoding, the sound as long as the recording's.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "libzef/engine_reader.h"
#include "made_recording.h"
#include "media_tools.h"

#ifdef ZEFTOOL_PATH

using namespace engine_test;

namespace {

// Returns the exit status and puts standard output and standard error together into said. The
// paths are quoted but args is not, so that it can carry several options.
int Convert(const std::string& input, const std::string& output, const std::string& args, std::string* said) {
    int status = 0;
    *said = Run(std::string(ZEFTOOL_PATH) + " convert " + Quote(input) + " " + Quote(output) + " " + args + " 2>&1",
                &status);
    return status;
}

// Turns ffprobe's "1/100" into 0.01; text without a slash is read as a plain number.
double Fraction(const std::string& text) {
    size_t slash = text.find('/');
    if (slash == std::string::npos) return std::atof(text.c_str());
    return std::atof(text.substr(0, slash).c_str()) / std::atof(text.substr(slash + 1).c_str());
}

// Seconds of sound in the first audio stream, counted in decoded samples.
double DecodedAudioSeconds(const std::string& path, int rate) {
    // Mixing down to one channel of 16-bit samples makes each sample two bytes, however many
    // channels the file has.
    std::string raw = Run("ffmpeg -nostdin -v error -i " + Quote(path) + " -map 0:a:0 -f s16le -ac 1 -ar " +
                          std::to_string(rate) + " - 2>/dev/null");
    // At 8000 Hz, 16000 bytes are one second. If nothing decodes, the result is 0 and the caller's
    // lower bound fails.
    return static_cast<double>(raw.size()) / 2 / rate;
}

// One line per stream with its "title" tag (empty for none), then the
// file's own title.
std::vector<std::string> Titles(const std::string& path) {
    std::vector<std::string> out;
    std::string streams = Run("ffprobe -v error -show_entries stream_tags=title -of csv=p=0 " + Quote(path));
    std::string format = Run("ffprobe -v error -show_entries format_tags=title -of csv=p=0 " + Quote(path));
    size_t from = 0;
    // Empty lines are kept, so a stream without a title still holds its place and the index in the
    // result stays the stream's index.
    for (size_t nl; (nl = streams.find('\n', from)) != std::string::npos; from = nl + 1)
        out.push_back(streams.substr(from, nl - from));
    out.push_back(format.substr(0, format.find('\n')));
    return out;
}

// A file that cannot be opened gives an empty vector rather than an error, so a comparison with
// recorded bytes fails on it.
std::vector<uint8_t> FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// What one output format is asked for and what it can keep; the flags at the end loosen or add
// checks in the test below.
struct ContainerCase {
    const char* name;
    std::string extension;
    std::string args;
    std::string audioCodec;
    std::string videoTimeBase;  // "" where the muxer chooses
    double audioSlack;          // seconds the encoder may add (MP3's delay and padding)
    bool fileDuration;          // the container keeps one duration, the longest stream's (ASF)
    bool streamTitles;          // the container keeps a title per stream (AVI)
};

class ContainerConversion : public ::testing::TestWithParam<ContainerCase> {};

// Relies on the order of the output streams: 0 to 2 are the cameras in the order of rec.cameras, 3
// is the sound.
TEST_P(ContainerConversion, KeepsEveryPictureTimedAndTheSound) {
    const ContainerCase& c = GetParam();
    const MadeRecording& rec = ConversionRecording();
    ASSERT_EQ(rec.cameras.size(), 3u);
    // The longest span from first to last picture of any camera, needed where the container
    // reports one duration for all streams.
    double longest = 0;
    for (const RecordedCamera& cam : rec.cameras)
        longest = std::max(longest, (cam.written.back().timeMs - cam.written.front().timeMs) / 1000.0);
    const std::string out = TempPath(std::string("made.") + c.extension);
    std::string said;
    ASSERT_EQ(Convert(rec.input, out, c.args, &said), 0) << said;

    std::vector<Fields> streams = ProbeStreams(out);
    ASSERT_EQ(streams.size(), 4u);
    for (size_t s = 0; s < 3; ++s) {
        const RecordedCamera& cam = rec.cameras[s];
        SCOPED_TRACE("camera " + std::to_string(cam.camera) + " (" + cam.codec + ")");
        EXPECT_EQ(streams[s]["codec_name"], cam.codec);
        if (!c.videoTimeBase.empty()) {
            EXPECT_EQ(streams[s]["time_base"], c.videoTimeBase);
        }
        const double tb = Fraction(streams[s]["time_base"]);
        std::vector<Fields> packets = ProbePackets(out, static_cast<int>(s));
        // Must stop the test on a mismatch, because the loop below uses k as an index into
        // cam.written too.
        ASSERT_EQ(packets.size(), cam.written.size()) << "the pictures from the first key picture on";
        const int64_t first = cam.written.front().timeMs;
        // Starting at -1 lets a first packet at time 0 pass. The worst deviation is collected and
        // judged once after the loop, so a shifted stream gives one failure instead of one per
        // packet.
        double previous = -1, worst = 0;
        for (size_t k = 0; k < packets.size(); ++k) {
            double t = std::atof(packets[k]["pts"].c_str()) * tb;
            EXPECT_GE(t, previous) << "packet " << k << ": pts went back";
            previous = t;
            // Output times count from the camera's own first written picture, so the recorded time
            // is rebased on it before the comparison.
            worst = std::max(worst, std::fabs(t - (cam.written[k].timeMs - first) / 1000.0));
            EXPECT_EQ(packets[k]["flags"][0] == 'K', cam.written[k].key) << "packet " << k << "'s key flag";
        }
        // Rounding to ticks of 10 ms moves a time by at most 5 ms: a picture at 1234 ms lands on
        // tick 123, 4 ms early. The other half millisecond is margin.
        EXPECT_LE(worst, 0.0055) << "the pictures keep their recorded times (5 ms at AVI's 1/100 s)";
        const double span = (cam.written.back().timeMs - first) / 1000.0;
        const double duration = std::atof(streams[s]["duration"].c_str());
        EXPECT_GE(duration, span - 0.0055);
        // The 0.2 s leaves room for the time the last picture stays on screen, which the span from
        // first to last picture does not contain.
        EXPECT_LE(duration, (c.fileDuration ? longest : span) + 0.2);
        // Only JPEG pictures are compared by hash here; for other codecs the key flags, the times
        // and the decoding check at the end have to do.
        if (cam.codec == "mjpeg") {
            std::vector<std::string> md5s = PacketMd5s(out, std::to_string(s));
            ASSERT_EQ(md5s.size(), cam.written.size());
            for (size_t k = 0; k < md5s.size(); ++k)
                EXPECT_EQ(md5s[k], Md5(cam.written[k].bytes)) << "picture " << k << " is not the recorded one";
        }
    }
    // The recording's titles: each stream's where the container has them,
    // the first stream's as the file's.
    std::vector<std::string> titles = Titles(out);
    // Four streams and the file itself. The checks below index up to 4, so a wrong count has to
    // stop the test.
    ASSERT_EQ(titles.size(), 5u);
    if (c.streamTitles) {
        EXPECT_EQ(std::vector<std::string>(titles.begin(), titles.begin() + 4),
                  (std::vector<std::string>{rec.cameras[0].title, rec.cameras[1].title, rec.cameras[2].title, "Audio 1"}));
    }
    EXPECT_EQ(titles[4], rec.cameras[0].title);
    EXPECT_EQ(streams[3]["codec_name"], c.audioCodec);
    const double sound = DecodedAudioSeconds(out, rec.audioRate);
    // The lower bound is the same for every format; only the upper one grows by the encoder's
    // slack.
    EXPECT_GE(sound, rec.audioSeconds - 0.07) << "the sound is as long as the recording's";
    EXPECT_LE(sound, rec.audioSeconds + c.audioSlack);
    const RecordedCamera& gate = rec.cameras[0];
    // The extra 0.1 s stands for the last picture's own length, since the timestamps only reach to
    // its start.
    const double video = (gate.written.back().timeMs - gate.written.front().timeMs) / 1000.0 + 0.1;
    EXPECT_NEAR(sound, video, 0.2) << "the sound covers the pictures";
    EXPECT_EQ(DecodeErrors(out), "") << "every picture and every block decodes";
}

// The AVI row passes no options, so it also checks that PCM is the sound a conversion makes by
// default. MP4 leaves its time base open.
INSTANTIATE_TEST_SUITE_P(Formats, ContainerConversion,
                         ::testing::Values(ContainerCase{"avi", "avi", "", "pcm_s16le", "1/100", 0.07, false, true},
                                           ContainerCase{"mp4", "mp4", "--audio mp3", "mp3", "", 0.2, false, false},
                                           ContainerCase{"asf", "asf", "--format asf --audio wma", "wmav2", "1/1000",
                                                         0.07, true, false}),
                         [](const ::testing::TestParamInfo<ContainerCase>& info) {
                             return std::string(info.param.name);
                         });

// The parameter is both the value for --stream and the index into rec.cameras.
class JpegConversion : public ::testing::TestWithParam<int> {};

TEST_P(JpegConversion, WritesEveryPictureAsItsOwnFile) {
    const MadeRecording& rec = ConversionRecording();
    ASSERT_EQ(rec.cameras.size(), 3u);
    const int stream = GetParam();
    const RecordedCamera& cam = rec.cameras[stream];
    // Each stream gets its own folder because the test counts everything in it: a picture of the
    // other run would spoil the count.
    const std::string folder = TempPath("pictures_" + std::to_string(stream));
    std::filesystem::create_directories(folder);
    std::string said;
    ASSERT_EQ(Convert(rec.input, folder + "/cam.jpg", "--stream " + std::to_string(stream), &said), 0) << said;
    // Counts all directory entries, so a surplus file fails the test just as a missing one does.
    size_t files = std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator());
    ASSERT_EQ(files, cam.written.size());
    for (size_t k = 0; k < cam.written.size(); ++k) {
        char name[32];
        // The number goes between the given name and its extension and starts at 1: with cam.jpg
        // as output, picture 0 is cam_000001.jpg.
        std::snprintf(name, sizeof name, "/cam_%06zu.jpg", k + 1);
        // Comparing inside EXPECT_TRUE keeps a failure from printing the bytes of whole pictures.
        EXPECT_TRUE(FileBytes(folder + name) == cam.written[k].bytes) << name << " is not picture " << k;
    }
    // The pattern makes ffmpeg read the numbered files as one sequence, so a single call decodes
    // them all.
    EXPECT_EQ(DecodeErrors(folder + "/cam_%06d.jpg"), "");
}

// Camera 1 stores JPEG files, camera 2 bare scans.
INSTANTIATE_TEST_SUITE_P(Cameras, JpegConversion, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return info.param == 0 ? std::string("jpeg_files") : std::string("bare_scans");
                         });

TEST(ZefConversion, KeepsEveryPictureItsTimeCameraAndTitle) {
    const MadeRecording& rec = ConversionRecording();
    ASSERT_EQ(rec.cameras.size(), 3u);
    const std::string out = TempPath("made_copy.zef");
    std::string said;
    // Audio is re-encoded, which a recording cannot hold: the pictures only.
    ASSERT_EQ(Convert(rec.input, out, "--stream 0 --stream 1 --stream 2", &said), 0) << said;
    std::vector<libzef_test::LoaderFrame> back = libzef_test::loader_frames(out);
    for (const RecordedCamera& cam : rec.cameras) {
        SCOPED_TRACE("camera " + std::to_string(cam.camera));
        std::vector<libzef_test::LoaderFrame> got;
        // The loader returns the pictures of all cameras in one list. They are picked by the
        // recorded camera number, not by the stream index used on the command line.
        for (const libzef_test::LoaderFrame& f : back)
            if (f.stream_id == cam.camera) got.push_back(f);
        ASSERT_EQ(got.size(), cam.written.size());
        for (size_t k = 0; k < got.size(); ++k) {
            // No rebasing and no tolerance here: a ZEF output must hold the recorded time itself,
            // to the millisecond.
            EXPECT_EQ(got[k].time_ms, cam.written[k].timeMs) << "picture " << k;
            EXPECT_TRUE(got[k].data == cam.written[k].bytes) << "picture " << k << " changed";
            EXPECT_EQ(got[k].title, cam.title);
        }
    }
}

// The desktop program's "Match Input" with ZEF chosen names the output
// after the input with the extension "ZEF"; the recording must survive it.
TEST(ZefConversion, RefusesToWriteOverTheRecordingItReads) {
    // Works on copies in a folder of its own, because the made recording also serves the other
    // tests and a failed refusal would destroy it.
    const MadeRecording& rec = ConversionRecording();
    ASSERT_FALSE(rec.files.empty());
    const std::string dir = TempPath("own_name");
    std::filesystem::create_directories(dir);
    std::vector<std::string> copies, before;
    for (const std::string& f : rec.files) {
        copies.push_back(dir + "/" + std::filesystem::path(f).filename().string());
        std::filesystem::copy_file(f, copies.back(), std::filesystem::copy_options::overwrite_existing);
        // Hashed from the copy before the conversion runs, so that the check at the end compares
        // the same file with itself.
        before.push_back(Md5(FileBytes(copies.back())));
    }
    std::string input = copies.front();
    // Cuts the last four characters, the dot and a three-letter extension, and puts the upper-case
    // one in their place.
    std::string output = input.substr(0, input.size() - 4) + ".ZEF";
    std::string said;
    EXPECT_EQ(Convert(input, output, "--stream 0", &said), 2) << said;
    EXPECT_NE(said.find("Error during Remuxing Open file: the output would overwrite the input file"),
              std::string::npos)
        << said;
    // Every file of the recording is checked, not just the one named as input, since a conversion
    // reads on through the files that follow.
    for (size_t k = 0; k < copies.size(); ++k) EXPECT_EQ(Md5(FileBytes(copies[k])), before[k]) << copies[k];
}

}  // namespace

#endif
