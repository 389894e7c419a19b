// zeftool streams and convert as a user runs them: exit codes, refusals
// with the desktop program's messages, and Ctrl-C as the Stop button.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "media_tools.h"

#ifdef ZEFTOOL_PATH

using namespace engine_test;

namespace {

// One command line with its expected end: status 0 for a finished conversion, 2 for one that is
// refused or cannot start.
struct CliCase {
    const char* name;
    std::string args;     // after "zeftool convert INPUT"
    int status;
    std::string message;  // a line standard error must hold ("" for none)
};

class ZeftoolConvert : public ::testing::TestWithParam<CliCase> {};

// The order of the redirections matters: standard error is first sent to the captured pipe, then
// standard output alone is dropped. The other way round both would vanish and err would be empty.
TEST_P(ZeftoolConvert, ExitsAndSays) {
    const CliCase& c = GetParam();
    // Starts at a value that no row expects, so a status that was never filled in cannot pass for
    // success.
    int status = -1;
    std::string err = engine_test::Run(std::string(ZEFTOOL_PATH) + " convert " + Quote(MjpegAdpcmAvi()) + " " + c.args +
                              " 2>&1 >/dev/null",
                          &status);
    EXPECT_EQ(status, c.status) << err;
    if (!c.message.empty()) {
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
    }
}

// Each row writes to a name of its own, so no case finds the output of another. The first MP4
// refusal gives no --audio and thereby shows that PCM is the default; --stream 0 leaves the sound
// out, and the same container is accepted. The WMA row expects the PCM wording too.
INSTANTIATE_TEST_SUITE_P(
    Cases, ZeftoolConvert,
    ::testing::Values(
        CliCase{"avi_done", Quote(TempPath("cli.avi")), 0, ""},
        CliCase{"mp3_in_mp4_allowed", Quote(TempPath("cli.mp4")) + " --audio mp3", 0, ""},
        CliCase{"pcm_in_mp4_refused", Quote(TempPath("cli2.mp4")), 2,
                "zeftool convert: PCM audio data is not supported in that container format"},
        CliCase{"wma_in_mp4_refused", Quote(TempPath("cli3.mp4")) + " --audio wma", 2,
                "PCM audio data is not supported in that container format"},
        CliCase{"video_only_mp4", Quote(TempPath("cli4.mp4")) + " --stream 0", 0, ""},
        CliCase{"jpg_with_audio_gives_jpeg_message", Quote(TempPath("cli.jpg")), 2,
                "JPEG output only supported for files containing JPEG frames"},
        CliCase{"no_such_stream", Quote(TempPath("cli5.avi")) + " --stream 7", 2, "the input has no stream 7"},
        CliCase{"unknown_extension", Quote(TempPath("cli.xyz")), 2, "give --format"},
        CliCase{"bad_fps", Quote(TempPath("cli6.avi")) + " --fps fast", 2, "--fps takes a frame rate"},
        CliCase{"bad_audio", Quote(TempPath("cli7.avi")) + " --audio ogg", 2, "--audio takes pcm, mp3 or wma"},
        CliCase{"output_folder_missing", Quote(TempPath("none/cli.avi")), 2,
                "error: Error during Remuxing Open file: No such file or directory"}),
    [](const ::testing::TestParamInfo<CliCase>& info) { return std::string(info.param.name); });

TEST(ZeftoolStreams, ListsStreamsOneALine) {
    int status = -1;
    std::string out = engine_test::Run(std::string(ZEFTOOL_PATH) + " streams " + Quote(MjpegAdpcmAvi()) + " 2>/dev/null", &status);
    EXPECT_EQ(status, 0);
    // rfind with position 0 only matches at the very start, so the first line must be stream 0:
    // index, codec and description, separated by tabs.
    EXPECT_EQ(out.rfind("0\tmjpeg\tVideo: mjpeg", 0), 0u) << out;
    // The leading newline ties the match to the start of a line.
    EXPECT_NE(out.find("\n1\tadpcm_ima_wav\tAudio: adpcm_ima_wav"), std::string::npos) << out;
    engine_test::Run(std::string(ZEFTOOL_PATH) + " streams no/such.zef 2>/dev/null", &status);
    EXPECT_EQ(status, 2);
}

// Goes through convert, not streams: the load error has to reach standard error with its prefix,
// and the status is the same 2.
TEST(ZeftoolStreams, UnreadableInputFailsWithTheEngineError) {
    int status = -1;
    std::string err = engine_test::Run(std::string(ZEFTOOL_PATH) + " convert no/such.zef " + Quote(TempPath("x.avi")) + " 2>&1",
                          &status);
    EXPECT_EQ(status, 2);
    EXPECT_NE(err.find("error: Error during Load File: No such file or directory"), std::string::npos) << err;
}

// Ctrl-C during a conversion: the trailer is written and the output is a
// valid, shorter file. Ten minutes of audio re-encoded to MP3 take long
// enough to be stopped halfway.
TEST(ZeftoolConvert, CtrlCStopsWithAValidShorterFile) {
    std::string input = TempPath("long.wav");
    int status = -1;
    engine_test::Run("ffmpeg -nostdin -v error -y -f lavfi -i sine=frequency=440:sample_rate=22050 -t 600 -c:a adpcm_ima_wav " +
            Quote(input),
        &status);
    ASSERT_EQ(status, 0);
    std::string out = TempPath("long.avi");
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Only the child's standard error is silenced; the parent's stays open for the test's own
        // messages.
        freopen("/dev/null", "w", stderr);
        // The end of a variadic argument list must be a null pointer, hence the cast.
        execl(ZEFTOOL_PATH, "zeftool", "convert", input.c_str(), out.c_str(), "--audio", "mp3", (char*)nullptr);
        // Reached only if execl fails. _exit leaves without running the exit handlers copied from
        // the test process, and 127 fails the status check below.
        _exit(127);
    }
    // Waits until 64 KiB are on disk, so that the signal arrives during the conversion and not
    // during start-up. The error_code overloads keep a file that is not there yet from throwing.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    std::error_code ec;
    while (std::chrono::steady_clock::now() < deadline &&
           (!std::filesystem::exists(out, ec) || std::filesystem::file_size(out, ec) < 64 * 1024))
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    kill(child, SIGINT);
    // A program that does not end would hold the test until the test runner
    // kills it: it gets a minute to write its trailer and exit.
    int wstatus = 0;
    bool ended = false;
    // waitpid with WNOHANG returns 0 while the child runs and its pid once it has ended. It is
    // asked before the clock, so an end noticed at the last moment still counts.
    for (auto stop = std::chrono::steady_clock::now() + std::chrono::seconds(60);
         !(ended = waitpid(child, &wstatus, WNOHANG) == child) && std::chrono::steady_clock::now() < stop;)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (!ended) {
        kill(child, SIGKILL);
        // Waits without a time limit, which is fine after SIGKILL, and collects the child so that
        // no zombie stays behind.
        waitpid(child, &wstatus, 0);
        FAIL() << "zeftool convert did not end within 60 s of Ctrl-C";
    }
    // A process that dies of SIGINT has no exit status, so this has to hold before the next line
    // may read one.
    ASSERT_TRUE(WIFEXITED(wstatus)) << "the program ends by itself, not by the signal";
    EXPECT_EQ(WEXITSTATUS(wstatus), 1) << "stopped by the user";
    EXPECT_EQ(DecodeErrors(out), "");
    auto streams = ProbeStreams(out);
    ASSERT_EQ(streams.size(), 1u);
    std::string seconds = engine_test::Run("ffprobe -v error -show_entries format=duration -of csv=p=0 " + Quote(out));
    // If ffprobe prints nothing, atof gives 0 and the lower bound fails.
    double d = std::atof(seconds.c_str());
    EXPECT_GT(d, 1.0);
    // The input lasts 600 s, so a result under 590 s shows that the signal cut the conversion
    // short and that it did not simply finish.
    EXPECT_LT(d, 590.0) << "shorter than the input";
}

}  // namespace

#endif
