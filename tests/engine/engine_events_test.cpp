// The worker's answers, event by event, as the window receives them.
#include <gtest/gtest.h>

#include <filesystem>

extern "C" {
#include <libavformat/avformat.h>
}

#include "engine_harness.h"
#include "media_tools.h"

using namespace CtrlEvent;
using namespace engine_test;

namespace {

// Events without the FFmpeg log lines, which depend on FFmpeg's version.
std::vector<Event> Protocol(const EventLog& log) {
    // Order is kept, so tests can index the result and compare it as a sequence.
    std::vector<Event> out;
    for (const Event& e : log.events)
        if (e.id != EVT_LOG_DEBUG && e.id != EVT_LOG_INFO && e.id != EVT_LOG_WARNING && e.id != EVT_LOG_ERROR)
            out.push_back(e);
    return out;
}

// Reduces events to their ids, so a whole exchange can be compared with an expected list in one
// check.
std::vector<int> Ids(const std::vector<Event>& events) {
    std::vector<int> ids;
    for (const Event& e : events) ids.push_back(e.id);
    return ids;
}

}  // namespace

// Opens the sample once and checks the values first, then the order of the whole exchange.
TEST(EngineEvents, OpenScanAndReportInOrder) {
    Engine engine;
    ASSERT_TRUE(engine.Open(MjpegAdpcmAvi())) << engine.log.errors();
    std::vector<Event> p = Protocol(engine.log);
    // Started; opened; the first packet's file change (range, index 0); the
    // scan's end (index 1, progress reset); each stream's codec; the list.
    // Started; opened; the first packet's file change (range, index 0); the
    // scan's end (index 1, progress reset); each stream's codec; the list.
    // The 40 pictures with 16 audio blocks may give one progress event in
    // between, at the 32nd packet.
    std::vector<int> got = Ids(p);
    // Nine is the exchange without the optional progress event. This is an ASSERT because p[1] and
    // p[2] are read next and a short list would be overrun.
    ASSERT_GE(got.size(), 9u);
    EXPECT_EQ(p[1].text, MjpegAdpcmAvi());
    // 40 units of 1/10 s are 4 seconds, one unit for each of the 40 pictures.
    EXPECT_EQ(p[2].value, 40) << "the video stream's duration in its time base (1/10 s)";
    std::vector<Event> index = engine.log.of(EVT_FILE_INDEX);
    ASSERT_EQ(index.size(), 2u);
    EXPECT_EQ(index[0].value, 0);
    EXPECT_EQ(index[1].value, 1);
    // The last progress event is taken, not the first, because the optional one may precede the
    // reset.
    EXPECT_EQ(engine.log.of(EVT_PROGRESS).back().value, -1);
    std::vector<Event> codecs = engine.log.of(EVT_STREAM_CODEC);
    ASSERT_EQ(codecs.size(), 2u);
    EXPECT_EQ(codecs[0].value, 0);
    EXPECT_EQ(codecs[0].text, "mjpeg");
    EXPECT_EQ(codecs[1].value, 1);
    EXPECT_EQ(codecs[1].text, "adpcm_ima_wav");
    const Event& list = p.back();
    ASSERT_EQ(list.id, EVT_STREAM_LIST);
    ASSERT_EQ(list.value, 2);
    ASSERT_EQ(list.list.size(), 2u);
    // Searching backwards from position 0 can match only at position 0, so this is a test for a
    // prefix.
    EXPECT_EQ(list.list[0].rfind("Video: mjpeg", 0), 0u) << list.list[0];
    EXPECT_NE(list.list[0].find("160x120"), std::string::npos) << list.list[0];
    EXPECT_EQ(list.list[1].rfind("Audio: adpcm_ima_wav", 0), 0u) << list.list[1];
    EXPECT_NE(list.list[1].find("8000 Hz"), std::string::npos) << list.list[1];
    // The order, less the optional progress event in the middle.
    std::vector<int> withoutMiddle;
    // A progress event is dropped unless a codec event follows it directly. In "index, progress,
    // index, progress, codec" the first progress goes and the second, the reset, stays. The bound
    // check keeps got[k + 1] inside the vector.
    for (size_t k = 0; k < got.size(); ++k)
        if (!(got[k] == EVT_PROGRESS && k + 1 < got.size() && got[k + 1] != EVT_STREAM_CODEC)) withoutMiddle.push_back(got[k]);
    EXPECT_EQ(withoutMiddle, (std::vector<int>{EVT_THREAD_STARTED, EVT_FILE_OPENED, EVT_PROGRESS_RANGE, EVT_FILE_INDEX,
                                               EVT_FILE_INDEX, EVT_PROGRESS, EVT_STREAM_CODEC, EVT_STREAM_CODEC,
                                               EVT_STREAM_LIST}));
}

// Selections are answered by index, with or without an input. The cases run in order on one
// engine, so stream 1 is already selected when it is deselected.
TEST(EngineEvents, SelectAndDeselectReplies) {
    Engine engine;
    // No input yet: every selection is answered as deselected.
    engine.Push(CMD_SELECT_STREAM, wxString(), 0);
    ASSERT_GE(engine.WaitFor(EVT_STREAM_DESELECTED), 0);
    ASSERT_TRUE(engine.Open(MjpegAdpcmAvi()));
    // The input has streams 0 and 1, so 2 is the first index past the end. Selecting 2 or 99 is
    // refused with the deselected reply, and deselecting 7 is answered the same way, not ignored.
    struct Case {
        int command, index, reply;
    } cases[] = {
        {CMD_SELECT_STREAM, 0, EVT_STREAM_SELECTED},     {CMD_SELECT_STREAM, 1, EVT_STREAM_SELECTED},
        {CMD_DESELECT_STREAM, 1, EVT_STREAM_DESELECTED}, {CMD_SELECT_STREAM, 2, EVT_STREAM_DESELECTED},
        {CMD_SELECT_STREAM, 99, EVT_STREAM_DESELECTED},  {CMD_DESELECT_STREAM, 7, EVT_STREAM_DESELECTED},
    };
    for (const Case& c : cases) {
        // The log keeps earlier replies, so its size is noted before the push. Without it, the
        // wait could find the answer to a previous case.
        size_t before = engine.log.events.size();
        engine.Push(c.command, wxString(), c.index);
        int k = engine.WaitForAny({EVT_STREAM_SELECTED, EVT_STREAM_DESELECTED}, before);
        ASSERT_GE(k, 0);
        EXPECT_EQ(engine.log.events[k].id, c.reply) << c.command << " " << c.index;
        // The reply carries the index that was asked for, even when no such stream exists.
        EXPECT_EQ(engine.log.events[k].value, c.index);
    }
    engine.Quit();
    EXPECT_TRUE(engine.thread == nullptr);
    EXPECT_TRUE(engine.log.ids().back() == CMD_QUIT) << "the worker's last event answers the quit";
    EXPECT_EQ(engine.log.events.back().text, "");
}

// Commands are carried out by calling ProcessCommand directly, so the getters can be read at once
// without waiting for an event.
TEST(EngineEvents, SettingsCommands) {
    EventLog log;
    CommandQueue queue(&log);
    RemuxThread engine(&log, &queue);
    EXPECT_EQ(engine.GetOutputFormat(), "avi");
    EXPECT_EQ(engine.GetAudioEncoder(), "pcm_s16le");
    EXPECT_TRUE(engine.GetStartFromZero());
    struct Audio {
        const char* text;
        // Names match in any case, as "MP3" shows. An unknown or empty name selects pcm_s16le; it
        // does not keep the previous encoder: "ogg" comes after "wma", yet the result is not
        // wmav2.
        const char* encoder;
    } audio[] = {{"pcm", "pcm_s16le"}, {"MP3", "libmp3lame"}, {"wma", "wmav2"}, {"ogg", "pcm_s16le"}, {"", "pcm_s16le"}};
    for (const Audio& a : audio) {
        queue.Push(Command(CMD_SET_AUDIO_CODEC, a.text));
        engine.ProcessCommand();
        EXPECT_EQ(engine.GetAudioEncoder(), a.encoder) << a.text;
    }
    // The whole text must be a rate; anything else keeps the old value.
    struct Fps {
        const char* text;
        // The rows share one engine, so their order matters: 12.5 is set by the second row and
        // must survive the rejected texts after it. "1e999" is beyond the range of a double, and a
        // negative rate or "nan" is refused too, while 0 is accepted.
        double rate;
    } fps[] = {{"25", 25}, {"12.5", 12.5}, {"abc", 12.5}, {"25x", 12.5}, {"", 12.5}, {"1e999", 12.5},
               {"-5", 12.5}, {"nan", 12.5}, {"0", 0}, {"29.97", 29.97}};
    for (const Fps& f : fps) {
        queue.Push(Command(CMD_SET_FPS_OVERRIDE, f.text));
        engine.ProcessCommand();
        EXPECT_DOUBLE_EQ(engine.GetFpsOverride(), f.rate) << f.text;
    }
    // The format is stored in lower case, but the path below keeps its case, since file names may
    // depend on it.
    queue.Push(Command(CMD_SET_OUTPUT_FORMAT, "MP4"));
    queue.Push(Command(CMD_SET_OUTPUT_FILE, "out/Name.MP4"));
    queue.Push(Command(CMD_SET_START_FROM_ZERO, "", 0));
    queue.Push(Command(CMD_NONE));
    // One call for each of the four pushed commands; CMD_NONE is taken off the queue as well,
    // which the final size check confirms.
    for (int k = 0; k < 4; ++k) engine.ProcessCommand();
    EXPECT_EQ(engine.GetOutputFormat(), "mp4");
    EXPECT_EQ(engine.GetOutputPath(), "out/Name.MP4");
    EXPECT_FALSE(engine.GetStartFromZero());
    EXPECT_EQ(queue.Size(), 0u);
}

// Looks only at what the conversion adds to the log, leaving out the events of the opening scan.
TEST(EngineEvents, ConversionEventsAndEnd) {
    Engine engine;
    ASSERT_TRUE(engine.Open(MjpegAdpcmAvi()));
    size_t before = engine.log.events.size();
    std::string out = TempPath("events.avi");
    ASSERT_TRUE(engine.Convert({0, 1}, out, "avi")) << engine.log.errors();
    std::vector<Event> after(engine.log.events.begin() + before, engine.log.events.end());
    // Protocol takes an EventLog, so the slice is wrapped in a temporary one.
    EventLog tail;
    tail.events = after;
    std::vector<Event> p = Protocol(tail);
    std::vector<int> ids = Ids(p);
    // The two confirmed selections, the reopened input, the file change,
    // then the end: file index, progress reset, done.
    ASSERT_GE(ids.size(), 7u);
    EXPECT_EQ(ids[0], EVT_STREAM_SELECTED);
    EXPECT_EQ(ids[1], EVT_STREAM_SELECTED);
    EXPECT_EQ(ids[2], EVT_FILE_OPENED) << "the input is read again from its start";
    // Compared from the end, because progress events may come in between and shift the positions.
    EXPECT_EQ(std::vector<int>(ids.end() - 3, ids.end()), (std::vector<int>{EVT_FILE_INDEX, EVT_PROGRESS, EVT_REMUX_DONE}));
    // The conversion closes with the same values as a scan: file index 1, then progress -1.
    EXPECT_EQ(p[p.size() - 3].value, 1);
    EXPECT_EQ(p[p.size() - 2].value, -1);
    EXPECT_EQ(engine.log.errors(), "");
    EXPECT_TRUE(std::filesystem::exists(out));
}

// One failing run. The input "avi" stands for the generated sample and other text is used as a
// path; the output is a name below the temporary folder.
struct FailureCase {
    const char* name;
    std::string input;
    std::string output;
    std::string format;
    std::string error;  // the EVT_ERROR text, exactly
};

class EngineFailures : public ::testing::TestWithParam<FailureCase> {};

// A case fails either at opening or at conversion, and the branch taken depends on where the
// engine stops. Both ways demand exactly one error with the exact text.
TEST_P(EngineFailures, ReportsAndLeavesNoFile) {
    const FailureCase& c = GetParam();
    Engine engine;
    if (!engine.Open(c.input == "avi" ? MjpegAdpcmAvi() : c.input)) {
        // A failed open: exactly one error, no stream list.
        std::vector<Event> errors = engine.log.of(EVT_ERROR);
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0].text, c.error);
        EXPECT_FALSE(engine.log.has(EVT_STREAM_LIST));
        return;
    }
    // An empty output stays empty instead of becoming a path in the temporary folder, and the
    // check for a leftover file is then skipped.
    std::string out = c.output.empty() ? "" : TempPath(c.output);
    EXPECT_FALSE(engine.Convert({0, 1}, out, c.format));
    std::vector<Event> errors = engine.log.of(EVT_ERROR);
    ASSERT_EQ(errors.size(), 1u) << engine.log.errors();
    EXPECT_EQ(errors[0].text, c.error);
    EXPECT_FALSE(engine.log.has(EVT_REMUX_DONE));
    if (!out.empty()) {
        EXPECT_FALSE(std::filesystem::exists(out)) << "no file may look like a finished conversion";
    }
}

// The name of a case becomes part of the test's name, so it must be unique and hold only letters,
// digits and underscores. The no_muxer text quotes the full output path, hence the call to
// TempPath inside the expected error.
INSTANTIATE_TEST_SUITE_P(
    Cases, EngineFailures,
    ::testing::Values(
        FailureCase{"missing_input", "no/such/file.zef", "", "", "Error during Load File: No such file or directory"},
        FailureCase{"no_muxer", "avi", "out.nothing", "nothing",
                    "Error during Remuxing Open file: no output format for \"nothing\" or the file name \"" +
                        engine_test::TempPath("out.nothing") + "\""},
        FailureCase{"output_folder_missing", "avi", "missing/out.avi", "avi",
                    "Error during Remuxing Open file: No such file or directory"},
        // Pictures are files of their own, opened one by one: the folder is
        // looked for before the first.
        FailureCase{"picture_folder_missing", "avi", "missing/pic.jpg", "jpg",
                    "Error during Remuxing Open file: No such file or directory"},
        // MP4 takes no IMA ADPCM re-encoded as PCM: the header is refused.
        FailureCase{"header_refused", "avi", "pcm.mp4", "mp4", "Error during Remuxing header: Invalid argument"}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

// The conversion opens its input again, so a file that vanishes after a good scan must fail there,
// before an output is created.
TEST(EngineEvents, InputGoneBeforeConversionIsAnErrorWithoutOutput) {
    std::string input = TempPath("gone.avi");
    // A copy is used because the test deletes its input and the sample is needed by other tests.
    // Overwriting lets a copy left by an earlier run be replaced.
    std::filesystem::copy_file(MjpegAdpcmAvi(), input, std::filesystem::copy_options::overwrite_existing);
    Engine engine;
    ASSERT_TRUE(engine.Open(input));
    std::filesystem::remove(input);
    std::string out = TempPath("from_gone.avi");
    EXPECT_FALSE(engine.Convert({0, 1}, out, "avi"));
    std::vector<Event> errors = engine.log.of(EVT_ERROR);
    ASSERT_EQ(errors.size(), 1u);
    // The same text as for an input missing from the start, as the error again comes from loading
    // the file.
    EXPECT_EQ(errors[0].text, "Error during Load File: No such file or directory");
    EXPECT_FALSE(engine.log.has(EVT_REMUX_DONE));
    EXPECT_FALSE(std::filesystem::exists(out));
}
