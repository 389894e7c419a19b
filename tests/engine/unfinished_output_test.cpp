// A ZEF output whose last file cannot be finished: the conversion counts it
// as an error and tells the user that the file may be incomplete. The
// failure comes from a real file size limit, set once every picture is
// written, below the end of the index that is still to come.
#include <gtest/gtest.h>

extern "C" {
#include <libavformat/avformat.h>
}

#include "engine_harness.h"
#include "libzef/recording_builder.h"
#include "media_tools.h"
#include "support/file_size_limit.h"

using namespace CtrlEvent;
using namespace engine_test;

namespace {

// The library's writer: file header, a table of two sections and the data
// header before the first record; a picture header before each picture.
constexpr int64_t kFirstRecordAt = 28 + 2 * 12 + 160;
constexpr int64_t kPictureHeader = 168;

// Sums the records its conversion writes and, when the input is read to
// its end, limits file sizes to just past them: the index header is cut.
class LimitedAtTheEnd : public RemuxThread {
  public:
    LimitedAtTheEnd(wxEvtHandler* owner, CommandQueue* queue, zef_test::FileSizeLimit* limit)
        : RemuxThread(owner, queue), m_limit(limit) {}

    void BuildOutputPacket(AVPacket* input, std::vector<AVPacket*>& output, int outIndex, int64_t lastDts) override {
        const size_t before = output.size();
        RemuxThread::BuildOutputPacket(input, output, outIndex, lastDts);
        for (size_t k = before; k < output.size(); ++k) m_records += kPictureHeader + output[k]->size;
    }
    int ReadPacket(AVPacket* packet) override {
        const int code = RemuxThread::ReadPacket(packet);
        if (code == AVERROR_EOF && m_converting && !m_limit->set())
            m_limit->limit_to(static_cast<rlim_t>(kFirstRecordAt + m_records + 8));
        return code;
    }

  private:
    zef_test::FileSizeLimit* m_limit;
    int64_t m_records = 0;
};

}  // namespace

TEST(UnfinishedOutput, ALastFileThatCannotBeFinishedIsCountedAsAnError) {
    libzef_test::RecordingBuilder b(libzef_test::fresh_dir("unfinished") + "/rec_000");
    b.jpeg_camera(1, "Gate", 1, false, 12, libzef_test::kStartMs, 100);
    const std::string input = b.write();

    zef_test::FileSizeLimit limit;  // set by the worker, and outliving it
    bool done = false;
    {
        Engine engine([&](wxEvtHandler* owner, CommandQueue* queue) { return new LimitedAtTheEnd(owner, queue, &limit); });
        if (engine.Open(input)) done = engine.Convert({0}, TempPath("unfinished_copy.zef"), "libzef");
        limit.lift();
        ASSERT_TRUE(done) << engine.log.errors();
        ASSERT_TRUE(limit.set());
        // Told right after the conversion is done.
        auto told = [&] {
            int n = 0;
            for (const Event& e : engine.log.of(EVT_LOG_WARNING))
                n += e.text == "There were 1 errors detected during conversion, file may be incomplete or corrupt\n";
            return n;
        };
        PumpUntil([&] { return told() > 0; }, std::chrono::seconds(10));
        EXPECT_EQ(told(), 1) << engine.log.errors();
        EXPECT_NE(engine.log.errors().find("could not be finished"), std::string::npos) << engine.log.errors();
    }
}
