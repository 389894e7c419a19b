// What the window is told while the worker opens and scans a recording of
// several files: the file list, one file index per file, the progress range
// and at most one progress event per 32 packets, and the streams described
// by camera title and codec.
#include <gtest/gtest.h>

#include "engine_harness.h"
#include "made_recording.h"

using namespace CtrlEvent;
using namespace engine_test;

TEST(RecordingEvents, ScanTellsFilesProgressAndStreams) {
    const MadeRecording& rec = ConversionRecording();
    ASSERT_EQ(rec.cameras.size(), 3u);
    Engine engine;
    ASSERT_TRUE(engine.Open(rec.input)) << engine.log.errors();

    std::vector<Event> lists = engine.log.of(EVT_FILE_LIST);
    ASSERT_FALSE(lists.empty());
    EXPECT_EQ(lists[0].value, static_cast<int>(rec.files.size()));
    EXPECT_EQ(lists[0].list, rec.files) << "the run of files from the chosen one on";

    // One index per file as the scan enters it, then the count at the end.
    std::vector<int> indexes;
    for (const Event& e : engine.log.of(EVT_FILE_INDEX)) indexes.push_back(e.value);
    std::vector<int> expected;
    for (int k = 0; k <= static_cast<int>(rec.files.size()); ++k) expected.push_back(k);
    EXPECT_EQ(indexes, expected);

    std::vector<Event> ranges = engine.log.of(EVT_PROGRESS_RANGE);
    ASSERT_FALSE(ranges.empty());
    const int range = ranges.back().value;
    EXPECT_GT(range, 4000) << "the last camera's duration in ms";
    int positions = 0;
    for (const Event& e : engine.log.of(EVT_PROGRESS)) {
        if (e.value == -1) continue;
        ++positions;
        EXPECT_GE(e.value, 0);
        EXPECT_LE(e.value, range);
    }
    // The packet counter starts again in each file, so each file may give
    // one event early.
    EXPECT_LE(positions, rec.packets / 32 + static_cast<int>(rec.files.size()));
    EXPECT_GE(positions, rec.packets / 32 - static_cast<int>(rec.files.size()));
    EXPECT_EQ(engine.log.of(EVT_PROGRESS).back().value, -1);

    std::vector<Event> codecs = engine.log.of(EVT_STREAM_CODEC);
    ASSERT_EQ(codecs.size(), 4u);
    const Event streams = engine.log.of(EVT_STREAM_LIST).back();
    ASSERT_EQ(streams.list.size(), 4u);
    for (size_t s = 0; s < 4; ++s) {
        const bool audio = s == 3;
        std::string title = audio ? "Audio 1" : rec.cameras[s].title;
        std::string head = title + ": ";
        head.resize(20, ' ');
        EXPECT_EQ(codecs[s].value, static_cast<int>(s));
        EXPECT_EQ(codecs[s].text, audio ? "adpcm_ima_wav" : rec.cameras[s].codec);
        EXPECT_EQ(streams.list[s].substr(0, 20), head) << "the title padded to 20 characters";
        EXPECT_EQ(streams.list[s].substr(20, 7 + codecs[s].text.size()),
                  (audio ? "Audio: " : "Video: ") + codecs[s].text)
            << streams.list[s];
    }
    EXPECT_EQ(engine.log.errors(), "");
}
