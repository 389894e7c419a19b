// Finding the comment text of a JPEG picture: which segment is reported, and
// that no input, however cut, makes it read or write outside the picture.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "frames/jpeg_header.h"
#include "support/jpeg_codec.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A marker segment: FF code, length (contents + 2), contents.
Bytes segment(uint8_t code, const std::string& contents) {
    Bytes s = {0xFF, code, static_cast<uint8_t>((contents.size() + 2) >> 8),
               static_cast<uint8_t>(contents.size() + 2)};
    for (char ch : contents) s.push_back(static_cast<uint8_t>(ch));
    return s;
}

Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

const Bytes SOI = {0xFF, 0xD8};
const Bytes APP0 = segment(0xE0, std::string("JFIF\0\1\2\2\0\x32\0\x19\0\0", 14));
// Start of scan and some entropy bytes, which could look like anything.
const Bytes SCAN = concat({segment(0xDA, std::string("\3\1\0\2\x11\3\x11\0\x3F\0", 10)),
                           Bytes{0x12, 0xFF, 0x00, 0xFF, 0xFE, 0x00, 0x06, 'h', 'i', 'd', 'e', 0xFF, 0xD9}});

// What find comment should give: null, the empty text, or a text.
enum class Result { Null, Empty, Text };

struct Case {
    const char* name;
    Bytes picture;
    Result result;
    std::string text;  // for Result::Text
    int terminated;    // comment bytes overwritten with NUL on the way
};

std::vector<Case> cases() {
    return {
        {"recorder example", concat({SOI, APP0, segment(0xFE, "recorder"), SCAN}), Result::Text, "recorde", 1},
        {"last of several comments", concat({SOI, segment(0xFE, "first"), APP0, segment(0xFE, "second"), SCAN}),
         Result::Text, "secon", 2},
        {"no comment", concat({SOI, APP0, SCAN}), Result::Null, "", 0},
        {"comment after the scan begins is not looked at", concat({SOI, SCAN, segment(0xFE, "late")}), Result::Null,
         "", 0},
        {"no FF D8 anywhere", Bytes{'p', 'l', 'a', 'i', 'n', ' ', 't', 'e', 'x', 't'}, Result::Empty, "", 0},
        {"first FF not followed by D8", Bytes{0x00, 0x01, 0xFF, 0x00, 0xFF, 0xD8}, Result::Empty, "", 0},
        {"FF D8 after leading bytes", concat({Bytes{0x00, 0x00}, SOI, segment(0xFE, "moved"), SCAN}), Result::Text,
         "move", 1},
        {"empty input", Bytes{}, Result::Empty, "", 0},
        {"just FF D8", SOI, Result::Null, "", 0},
        {"lone FF", Bytes{0xFF}, Result::Null, "", 0},
        {"comment segment running past the end keeps the earlier one",
         concat({SOI, segment(0xFE, "kept"), Bytes{0xFF, 0xFE, 0x00, 0x40, 'c', 'u', 't'}}), Result::Text, "kep", 1},
        {"comment ending exactly at the end of the bytes", concat({SOI, segment(0xFE, "edge")}), Result::Null, "", 0},
        // An empty comment has no byte to terminate; its text is empty, and
        // the segment's length stays as it was.
        {"empty comment", concat({SOI, segment(0xFE, "older"), segment(0xFE, ""), SCAN}), Result::Empty, "", 1},
        {"bytes that are no marker end the walk", concat({SOI, Bytes{0x12, 0x34}, segment(0xFE, "never"), SCAN}),
         Result::Null, "", 0},
        {"length below 2 wraps past the end", concat({SOI, Bytes{0xFF, 0xFE, 0x00, 0x01, 'x', 'y'}, SCAN}),
         Result::Null, "", 0},
    };
}

TEST(JpegComment, ReportsTheLastCommentBeforeTheScan) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        // An exactly-sized heap copy, so a stray read is a real overrun.
        std::unique_ptr<uint8_t[]> p(new uint8_t[c.picture.size() + (c.picture.empty() ? 1 : 0)]);
        if (!c.picture.empty()) std::memcpy(p.get(), c.picture.data(), c.picture.size());
        const int n = static_cast<int>(c.picture.size());
        char* text = jpeg_find_comment(p.get(), n);
        switch (c.result) {
            case Result::Null:
                EXPECT_EQ(text, nullptr);
                break;
            case Result::Empty:
                ASSERT_NE(text, nullptr);
                EXPECT_STREQ(text, "");
                // The empty text is the library's own, never part of the picture.
                EXPECT_FALSE(text >= reinterpret_cast<char*>(p.get()) && text < reinterpret_cast<char*>(p.get() + n));
                break;
            case Result::Text:
                ASSERT_NE(text, nullptr);
                ASSERT_GE(text, reinterpret_cast<char*>(p.get()));
                ASSERT_LT(text, reinterpret_cast<char*>(p.get() + n));
                EXPECT_EQ(std::string(text), c.text);
                break;
        }
        // Only the last byte of each comment passed may change, to NUL.
        int changed = 0;
        for (int i = 0; i < n; ++i) {
            if (p[i] == c.picture[static_cast<size_t>(i)]) continue;
            ++changed;
            EXPECT_EQ(p[i], 0) << "byte " << i;
        }
        EXPECT_EQ(changed, c.terminated);
    }
}

TEST(JpegComment, NullPictureIsTheEmptyText) {
    char* text = jpeg_find_comment(nullptr, 10);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "");
}

// Every prefix of a picture with several comments, each in a buffer of exactly
// that size: the result is null, the empty text, or a text that ends inside
// the buffer. Run under the address sanitizer this also proves no byte past
// the end is read.
TEST(JpegComment, EveryTruncationStaysInsideTheBytes) {
    const Bytes picture =
        concat({SOI, APP0, segment(0xFE, "one"), segment(0xFE, ""), segment(0xFE, "three"), SCAN});
    for (size_t len = 0; len <= picture.size(); ++len) {
        SCOPED_TRACE("length " + std::to_string(len));
        std::unique_ptr<uint8_t[]> p(new uint8_t[len ? len : 1]);
        if (len) std::memcpy(p.get(), picture.data(), len);
        char* text = jpeg_find_comment(p.get(), static_cast<int>(len));
        if (!text || *text == '\0') continue;
        const char* begin = reinterpret_cast<char*>(p.get());
        ASSERT_GE(text, begin);
        ASSERT_LT(text, begin + len);
        EXPECT_NE(std::memchr(text, 0, static_cast<size_t>(begin + len - text)), nullptr) << "text not terminated";
    }
}

// A picture from the real encoder, with a comment segment put in after its
// JFIF segment: the walk gets through real header segments (tables, frame).
TEST(JpegComment, FindsTheCommentOfAnEncodedPicture) {
    Bytes jpeg = zef_test::encode_test_jpeg(32, 16, 50, 0);
    ASSERT_GT(jpeg.size(), 20u);
    Bytes with_comment = concat({Bytes(jpeg.begin(), jpeg.begin() + 20), segment(0xFE, "Camera 3 door"),
                                 Bytes(jpeg.begin() + 20, jpeg.end())});
    char* text = jpeg_find_comment(with_comment.data(), static_cast<int>(with_comment.size()));
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "Camera 3 doo");
    EXPECT_EQ(jpeg_find_comment(jpeg.data(), static_cast<int>(jpeg.size())), nullptr);
}

}  // namespace
