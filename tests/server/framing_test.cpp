// The wire forms of single frames: the server-push JPEG part (multipart and
// single part) and the binary MPEG-4 framing, and their bounds.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "loaded_frame.h"
#include "server/framing.h"
#include "support/test_env.h"

namespace {

using server_test::as_text;
using server_test::be16;
using server_test::be32;
using server_test::defaults;
using server_test::LoadedFrame;
using server_test::payload_of;
using server_test::video;
using zef_test::Bytes;
const std::string& BOUNDARY = server_test::PUSH_BOUNDARY;

// zefReader_createFrame is given no size for its output, so the area must always have the full
// ZEF_SEND_AREA_SIZE bytes that its bounds are measured against.
std::vector<uint8_t> area() { return std::vector<uint8_t>(ZEF_SEND_AREA_SIZE, 0); }

TEST(JpegFraming, MultipartPartIsSeparatorStatusServerTypeLengthAndPicture) {
    Bytes jpeg = zef_test::make_jpeg_payload({"note"}, 200, 9);
    zef_test::VideoSpec recipe = video(2, 0, jpeg);
    // The length is passed because the text holds a NUL: 11 characters and the NUL make 12. The
    // expected part below has no trace of this block, so it also shows that the picture is taken
    // from behind the text and not from right after the header.
    recipe.text_block = std::string("header text\0", 12);
    LoadedFrame f(recipe);
    DisplaySettings s = defaults();
    s.cam = 2;
    // Formats 0 and 2 must give the same bytes for a JPEG frame.
    for (uint8_t format : {uint8_t{0}, uint8_t{2}}) {
        s.format = format;
        std::vector<uint8_t> out = area();
        int n = zefReader_createFrame(&f.info, &s, 1, out.data());
        std::string expected = "\n--" + BOUNDARY +
                               "\nHTTP/1.0 200 Document follows\r\nServer: QMT-Sim\r\nContent-type: image/jpeg\r\n"
                               "Content-length: " +
                               std::to_string(jpeg.size()) + "\r\n\r\n" + as_text(jpeg.data(), jpeg.size());
        ASSERT_EQ(n, static_cast<int>(expected.size())) << "format " << int(format);
        EXPECT_EQ(as_text(out.data(), n), expected);
    }
}

TEST(JpegFraming, SinglePartHasNoSeparatorStatusOrServerLine) {
    Bytes jpeg = zef_test::make_jpeg_payload({}, 50, 4);
    LoadedFrame f(video(1, 1, jpeg));
    DisplaySettings s = defaults();
    s.multipart = 0;
    std::vector<uint8_t> out = area();
    int n = zefReader_createFrame(&f.info, &s, 0, out.data());
    std::string expected = "Content-type: image/jpeg\r\nContent-length: " + std::to_string(jpeg.size()) + "\r\n\r\n" +
                           as_text(jpeg.data(), jpeg.size());
    ASSERT_EQ(n, static_cast<int>(expected.size()));
    EXPECT_EQ(as_text(out.data(), n), expected);

    // With no payload the reply is the type line and the blank line only, and n counts just those
    // header bytes.
    LoadedFrame empty(video(1, 0, {}));
    n = zefReader_createFrame(&empty.info, &s, 0, out.data());
    EXPECT_EQ(as_text(out.data(), n), "Content-type: image/jpeg\r\n\r\n") << "no length line for an empty picture";
}

// The prefix is six bytes: the code, the camera less one, and a four-byte length. That length
// counts the record behind it and not the prefix itself, so the whole frame is 6 + record bytes.
TEST(Mp4Framing, BinaryPrefixThenRecordWithBigEndianHeader) {
    const struct {
        int vid_format;
        uint8_t code;
    } cases[] = {{3, 2}, {5, 2}, {2, 3}, {4, 3}, {7, 10}, {8, 11}};
    for (const auto& c : cases) {
        // These bytes already open with 00 00 01 B0, the start the sequence test below looks for.
        // So the key pictures here get nothing added although they are sent as the first frame,
        // and the length stays at 9 for every format.
        Bytes payload = {0x00, 0x00, 0x01, 0xB0, 0x11, 0x22, 0x33, 0x44, 0x55};
        zef_test::VideoSpec recipe = video(3, c.vid_format, payload);
        recipe.text_block = "abc";
        recipe.session_time = 0x11223344;
        recipe.milliseconds = 0x0155;
        recipe.width = 0x0160;
        recipe.height = 0x0120;
        recipe.utc_offset = -120;
        LoadedFrame f(recipe);
        // Kept to show that the header's byte order is changed in the output only. The loaded
        // frame must stay in host order, since the code goes on reading it.
        const std::vector<uint8_t> before = f.buffer;
        DisplaySettings s = defaults();
        s.format = 4;
        s.txmode = 2;
        std::vector<uint8_t> out = area();
        int n = zefReader_createFrame(&f.info, &s, 1, out.data());
        const size_t record = sizeof(PicHeader) + 3 + payload.size();
        ASSERT_EQ(n, static_cast<int>(6 + record)) << "vid_format " << c.vid_format;
        EXPECT_EQ(out[0], c.code);
        EXPECT_EQ(out[1], 2) << "camera 3 goes out as 2";
        EXPECT_EQ(be32(out.data() + 2), record);
        const uint8_t* h = out.data() + 6;
        EXPECT_EQ(be32(h + 0), ZEF_PIC_VERSION);
        EXPECT_EQ(be32(h + 8), 3u);
        EXPECT_EQ(be32(h + 12), static_cast<uint32_t>(c.vid_format));
        EXPECT_EQ(be32(h + 16), 3u);
        EXPECT_EQ(be32(h + 20), payload.size());
        EXPECT_EQ(be32(h + 44), 0x11223344u);
        EXPECT_EQ(be32(h + 48), 0x0155u);
        EXPECT_EQ(as_text(h + 56, 7), std::string("Camera\0", 7)) << "character fields stay as they are";
        EXPECT_EQ(be16(h + 122), 0x0160);
        EXPECT_EQ(be16(h + 124), 0x0120);
        EXPECT_EQ(as_text(h + 130, 5), "en_GB");
        // A negative value keeps its two's complement bits on the wire: -120 travels as FF FF FF
        // 88 and the cast brings it back.
        EXPECT_EQ(static_cast<int32_t>(be32(h + 160)), -120);
        EXPECT_EQ(0, std::memcmp(h + sizeof(PicHeader), before.data() + sizeof(PicHeader), 3 + payload.size()))
            << "text block and payload as stored";
        EXPECT_EQ(f.buffer, before) << "the frame in the buffer is left as loaded";
    }
}

// Only the code, the camera, the length, the seconds and two bytes of milliseconds precede the
// payload: 1 + 1 + 4 + 4 + 2 = 12. The length field counts what follows it, so 40 payload bytes
// and 6 bytes of time make 46. The code differs from the full mode too: format 2 goes out as 6
// here and as 3 there.
TEST(Mp4Framing, MinimalModeIsTwelveBytePrefixThenPayload) {
    Bytes payload = payload_of(40, 7);
    payload[0] = 0;  // not a sequence start: a predicted picture is never given one
    zef_test::VideoSpec recipe = video(5, 2, payload);
    recipe.text_block = "text";
    recipe.session_time = 0x01020304;
    recipe.milliseconds = 999;
    LoadedFrame f(recipe);
    DisplaySettings s = defaults();
    s.format = 4;
    s.txmode = 3;
    std::vector<uint8_t> out = area();
    int n = zefReader_createFrame(&f.info, &s, 1, out.data());
    ASSERT_EQ(n, 40 + 12);
    EXPECT_EQ(out[0], 6);
    EXPECT_EQ(out[1], 4);
    EXPECT_EQ(be32(out.data() + 2), 46u) << "payload length + 6";
    EXPECT_EQ(be32(out.data() + 6), 0x01020304u);
    EXPECT_EQ(be16(out.data() + 10), 999);
    EXPECT_EQ(0, std::memcmp(out.data() + 12, payload.data(), payload.size()));
}

TEST(Mp4Framing, FirstKeyPictureGetsAStartOfSequenceOnce) {
    // This payload opens with 00 00 01 B6, not with a start of sequence, so one has to be put
    // before it when the picture is the first one sent.
    Bytes payload = {0x00, 0x00, 0x01, 0xB6, 0x10, 0x20, 0x30, 0x40};
    zef_test::VideoSpec recipe = video(1, 5, payload);
    recipe.width = 352;
    recipe.height = 288;
    DisplaySettings s = defaults();
    s.format = 4;
    s.txmode = 3;
    std::vector<uint8_t> out = area();

    LoadedFrame later(recipe);
    int n = zefReader_createFrame(&later.info, &s, 0, out.data());
    ASSERT_EQ(n, 12 + 8) << "frames after the first are never changed";
    EXPECT_EQ(later.pic().size, 8);

    // A second frame is made from the same recipe because adding the start of sequence changes the
    // loaded frame itself.
    LoadedFrame first(recipe);
    n = zefReader_createFrame(&first.info, &s, 1, out.data());
    ASSERT_EQ(n, 12 + 8 + ZEF_START_OF_SEQUENCE_ROOM);
    const uint8_t start[] = {0x00, 0x00, 0x01, 0xB0};
    EXPECT_EQ(0, std::memcmp(out.data() + 12, start, 4));
    EXPECT_EQ(0, std::memcmp(out.data() + 12 + ZEF_START_OF_SEQUENCE_ROOM, payload.data(), payload.size()));
    // Unlike the byte order, this change is made in the frame's own buffer: the payload moves up,
    // the stored size grows by the room and the format turns from 5 to 3.
    EXPECT_EQ(first.pic().size, 8 + ZEF_START_OF_SEQUENCE_ROOM);
    EXPECT_EQ(first.pic().vid_format, 3);

    // The buffer now opens with a start of sequence, which is what keeps a repeated call from
    // growing it again.
    n = zefReader_createFrame(&first.info, &s, 1, out.data());
    EXPECT_EQ(n, 12 + 8 + ZEF_START_OF_SEQUENCE_ROOM) << "a picture that has one gets no second";
}

// Two results must be kept apart: -1 for a picture that has no MPEG-4 form, which is logged as an
// error, and 0 for settings or record versions for which nothing is built.
TEST(Mp4Framing, PicturesWithoutWireFormAndModesThatBuildNothing) {
    zef_test::LogCapture log;
    DisplaySettings s = defaults();
    s.format = 4;
    s.txmode = 2;
    std::vector<uint8_t> out = area();
    LoadedFrame jpeg(video(1, 0, payload_of(20, 1)));
    EXPECT_EQ(zefReader_createFrame(&jpeg.info, &s, 0, out.data()), -1);
    EXPECT_TRUE(log.has("Bad vid_format for MP4 (0)\n", ZEF_LOG_ERROR));
    EXPECT_EQ(zefReader_sendFrame(&jpeg.info, &s, 0, -1), 0) << "nothing written: the stream ends";

    LoadedFrame key(video(1, 3, payload_of(20, 1)));
    s.txmode = 0;
    EXPECT_EQ(zefReader_createFrame(&key.info, &s, 0, out.data()), 0);
    for (uint8_t format : {uint8_t{1}, uint8_t{3}}) {
        s.format = format;
        EXPECT_EQ(zefReader_createFrame(&key.info, &s, 0, out.data()), 0) << "format " << int(format);
    }
    zef_test::VideoSpec text = video(1, 0, payload_of(20, 1));
    text.version = ZEF_PIC_VERSION_TEXT;
    LoadedFrame old(text);
    s.format = 0;
    EXPECT_EQ(zefReader_createFrame(&old.info, &s, 0, out.data()), 0);
}

// Frames whose sizes do not fit their buffer, the room for a start of
// sequence or the work area are not built, whatever the header claims.
TEST(FramingBounds, FramesThatDoNotFitAreRefusedAndLogged) {
    zef_test::LogCapture log;
    DisplaySettings jpeg = defaults();
    DisplaySettings mp4 = defaults();
    mp4.format = 4;
    mp4.txmode = 2;
    std::vector<uint8_t> out = area();
    // One untouched copy serves all refusals below: they share the same area, so a single byte
    // written by any of them shows in the comparison at the end.
    const std::vector<uint8_t> clean = out;

    zef_test::VideoSpec lying = video(1, 0, payload_of(64, 2));
    // The record really carries 64 bytes; only its header claims 0x30000, against a buffer of
    // 0x20000. The size must be checked against the buffer before anything is copied.
    lying.size_override = 0x30000;  // more than the buffer holds
    LoadedFrame liar(lying, 0x20000);
    EXPECT_EQ(zefReader_createFrame(&liar.info, &jpeg, 0, out.data()), -1);
    zef_test::VideoSpec negative = lying;
    // This is 15 below the largest 32-bit signed value, so adding the header size in 32 bits would
    // wrap to a negative sum that passes a plain upper limit.
    negative.size_override = 0x7FFFFFF0;
    negative.vid_format = 3;
    LoadedFrame neg(negative, 0x20000);
    EXPECT_EQ(zefReader_createFrame(&neg.info, &mp4, 0, out.data()), -1);
    LoadedFrame below(negative, 0x20000);
    const int32_t minus_five = -5;
    // The negative size is written straight into the finished record, and both framings have to
    // refuse it.
    std::memcpy(below.buffer.data() + offsetof(PicHeader, size), &minus_five, sizeof minus_five);
    EXPECT_EQ(zefReader_createFrame(&below.info, &mp4, 0, out.data()), -1);
    EXPECT_EQ(zefReader_createFrame(&below.info, &jpeg, 0, out.data()), -1);

    // A key picture filling its buffer leaves no room for a start of sequence.
    zef_test::VideoSpec full = video(1, 5, payload_of(100, 3));
    // The buffer ends exactly with the payload, so there is not one spare byte. The picture is a
    // key picture sent first and does not open with a start of sequence, so it needs room that is
    // not there, and it must be refused before the payload is moved.
    LoadedFrame tight(full, sizeof(PicHeader) + 100);
    const std::vector<uint8_t> before = tight.buffer;
    EXPECT_EQ(zefReader_createFrame(&tight.info, &mp4, 1, out.data()), -1);
    EXPECT_EQ(tight.buffer, before);

    // A record larger than the work area with its framing.
    LoadedFrame huge(video(1, 0, payload_of(ZEF_SEND_AREA_SIZE - 40, 5)), ZEF_SEND_AREA_SIZE);
    // The payload alone would fit with 40 bytes to spare, but the separator and header lines need
    // more than that.
    EXPECT_EQ(zefReader_createFrame(&huge.info, &jpeg, 0, out.data()), -1);
    LoadedFrame huge_mp4(video(1, 2, payload_of(ZEF_SEND_AREA_SIZE - 170, 5)), ZEF_SEND_AREA_SIZE);
    EXPECT_EQ(zefReader_createFrame(&huge_mp4.info, &mp4, 0, out.data()), -1);

    EXPECT_EQ(out, clean) << "nothing is written for a refused frame";
    // One line for each refusal above: liar, neg, below twice, tight, huge and huge_mp4. A case
    // added there raises this number.
    EXPECT_EQ(log.count_containing("not sent"), 7);

    // Just fitting is fine.
    LoadedFrame fits(video(1, 0, payload_of(ZEF_SEND_AREA_SIZE - 512, 5)), ZEF_SEND_AREA_SIZE);
    // The 512 bytes left over are enough for the separator and header lines, and the result
    // exceeds the payload length because it counts them as well.
    EXPECT_GT(zefReader_createFrame(&fits.info, &jpeg, 0, out.data()), ZEF_SEND_AREA_SIZE - 512);
}

}  // namespace
