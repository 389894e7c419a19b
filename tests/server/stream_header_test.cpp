// The text (and, for MPEG-4, the record) that opens a stream.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "loaded_frame.h"
#include "server/framing.h"
#include "support/test_env.h"

namespace {

using server_test::as_text;
using server_test::be32;
using server_test::defaults;
using server_test::LoadedFrame;
using server_test::payload_of;
using server_test::video;
// Tests that expect the multipart opening build it from this constant, so the text checked stays
// in step with the boundary the stream parts use.
const std::string& BOUNDARY = server_test::PUSH_BOUNDARY;

TEST(StreamHeader, JpegServerPushOpensWithTheMultipartType) {
    LoadedFrame f(video(1, 0, payload_of(10, 1)));
    DisplaySettings s = defaults();
    uint8_t out[1024];
    // The result is the number of bytes written to out, and as_text uses it as the length, so the
    // comparison covers the whole header including the blank line that ends it.
    int n = stream_header_build(&f.info, &s, out, sizeof out);
    EXPECT_EQ(as_text(out, n), "Content-type: multipart/x-mixed-replace;boundary=" + BOUNDARY + "\r\n\r\n");
    s.multipart = 0;
    EXPECT_EQ(stream_header_build(&f.info, &s, out, sizeof out), 0) << "a single picture needs none";
}

// The MPEG-4 opening is two things back to back: an HTTP-style text header, then a binary record
// of 6 bytes plus a facts text. The rate in the text is target_size divided by 1024 and cut: 40000
// / 1024 = 39.06, shown as 39, while the record carries the plain 40000.
TEST(StreamHeader, Mp4TextAndRecordFromTheFirstPicture) {
    zef_test::VideoSpec recipe = video(4, 3, payload_of(10, 1));
    recipe.width = 704;
    recipe.height = 576;
    recipe.utc_offset = -300;
    LoadedFrame f(recipe);
    // The picture header is edited in a local and copied back over the start of the buffer;
    // changing pic alone would leave the frame as it was.
    PicHeader pic = f.pic();
    std::memcpy(pic.res, "4cf ", 4);
    pic.target_size = 40000;
    std::memcpy(f.buffer.data(), &pic, sizeof pic);
    DisplaySettings s = defaults();
    s.format = 4;
    uint8_t out[1024];
    int n = stream_header_build(&f.info, &s, out, sizeof out);
    const std::string text =
        "Content-type: video/qmtbinary ; resolution=4CIF (704x576); compression=MPEG4;rate=39 kbps per camera; "
        "utc_offset=-300; locale=en_GB; site_id=Here\r\n\r\n";
    // The facts begin with a zero byte, so that byte is built with an explicit length; a plain
    // "\0" literal would give an empty string. Here the facts are 1 + 59 = 60 bytes, which is the
    // big-endian length expected at r + 2.
    const std::string facts = std::string("\0", 1) + "(JPEG)TARGSIZE 0:(MPEG)BITRATE 40000;IMAGESIZE 0,0:704,576;";
    // This has to be fatal, because the checks below read the record at offsets that only hold if
    // the length is right.
    ASSERT_EQ(n, static_cast<int>(text.size() + 6 + facts.size()));
    EXPECT_EQ(as_text(out, text.size()), text);
    const uint8_t* r = out + text.size();
    EXPECT_EQ(r[0], 9);
    EXPECT_EQ(r[1], 3);
    EXPECT_EQ(be32(r + 2), facts.size());
    EXPECT_EQ(as_text(r + 6, facts.size()), facts);
    EXPECT_EQ(0, std::memcmp(f.buffer.data() + offsetof(PicHeader, res), "4cf ", 4)) << "the frame is not changed";
}

// Names match without regard to case, and an ending may follow the known part: "hi2" gives HI and
// "QCFx" gives QCIF. Unknown and empty names fall back to CIF. The printed size stays 64x48
// throughout, so the name comes from res and not from the picture's dimensions.
TEST(StreamHeader, ResolutionNames) {
    const struct {
        const char* res;
        const char* name;
    } cases[] = {{"4CF", "4CIF"}, {"2cf", "2CIF"}, {"CIF", "CIF"}, {"QCFx", "QCIF"}, {"VGA", "VGA"},
                 {"SVGA", "SVGA"}, {"XGA", "UXGA"}, {"QVG", "QVGA"}, {"Q2V", "Q2VGA"}, {"REC", "REC"},
                 {"HI", "HI"},     {"hi2", "HI"},   {"MED", "MED"}, {"LO", "LO"},     {"ZZZZ", "CIF"},
                 {"", "CIF"}};
    for (const auto& c : cases) {
        LoadedFrame f(video(1, 0, payload_of(10, 1)));
        PicHeader pic = f.pic();
        // Clearing res first ends the shorter names with zeros, as strlen leaves the terminator
        // out of the copy.
        std::memset(pic.res, 0, sizeof pic.res);
        std::memcpy(pic.res, c.res, std::strlen(c.res));
        std::memcpy(f.buffer.data(), &pic, sizeof pic);
        DisplaySettings s = defaults();
        s.format = 4;
        uint8_t out[1024];
        int n = stream_header_build(&f.info, &s, out, sizeof out);
        std::string text = as_text(out, n);
        EXPECT_NE(text.find(std::string("resolution=") + c.name + " (64x48); compression=JPEG;"), std::string::npos)
            << c.res << ": " << text;
    }
}

TEST(StreamHeader, OtherFormatsAndUnknownCodings) {
    zef_test::LogCapture log;
    LoadedFrame f(video(1, 9, payload_of(10, 1)));
    DisplaySettings s = defaults();
    uint8_t out[1024];
    s.format = 2;
    EXPECT_EQ(stream_header_build(&f.info, &s, out, sizeof out), 0);
    EXPECT_TRUE(log.has("Don't handle format 2 yet", ZEF_LOG_ERROR));
    s.format = 4;
    // An unknown coding is only logged at debug level; the header is still built.
    EXPECT_GT(stream_header_build(&f.info, &s, out, sizeof out), 0);
    EXPECT_TRUE(log.has("COMMON_COMPRESS: Bad vid_format 9\n", ZEF_LOG_DEBUG));
    // The text up to "resolution=" already takes 43 bytes, so 40 cannot hold it, and the result is
    // 0 instead of a cut header.
    EXPECT_EQ(stream_header_build(&f.info, &s, out, 40), 0) << "a header that does not fit is not built";
}

}  // namespace
