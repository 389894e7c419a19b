// Open, scan and convert an MJPEG AVI with IMA ADPCM audio, as the window
// does it.
#include <gtest/gtest.h>

#include "engine_harness.h"
#include "media_tools.h"

using namespace CtrlEvent;
using namespace engine_test;

TEST(EngineSmoke, OpensScansAndConvertsToAvi) {
    Engine engine;
    ASSERT_TRUE(engine.Open(MjpegAdpcmAvi())) << engine.log.errors();
    std::string out = TempPath("smoke.avi");
    ASSERT_TRUE(engine.Convert({0, 1}, out, "avi")) << engine.log.errors();
    auto streams = ProbeStreams(out);
    ASSERT_EQ(streams.size(), 2u);
    EXPECT_EQ(streams[0]["codec_name"], "mjpeg");
    EXPECT_EQ(streams[1]["codec_name"], "pcm_s16le");
    EXPECT_EQ(DecodeErrors(out), "");
}
