// Display requests end to end, in process: a recording, a settings file that
// maps the addressed server to it, and the stream the client receives.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstring>
#include <string>
#include <vector>

#include "loaded_frame.h"
#include "server_fixture.h"
#include "support/test_env.h"

namespace {

using server_test::push_part;
using server_test::run_request;
using server_test::split_push_parts;
using zef_test::Bytes;

// Sends display queries to the CGI entry point inside the test process and compares its return
// value and the bytes it writes with the records that were served. A test calls serve() first,
// which stores a recording and points testhost:8080 at it, then request(), and takes the expected
// pictures from payload(i), numbered in recording order. JPEG streams are compared through the
// multipart header and its parts, while the MP4 stream is walked record by record. The return
// value is the number of pictures sent.
const std::string MULTIPART_HEADER =
    "Content-type: multipart/x-mixed-replace;boundary=0plm(Ketmo-Connected:Server-Push:Boundary-String)1qaz\r\n\r\n";
constexpr uint32_t T0 = 1600000000;

// The picture starts start_offset bytes after the header, past any text in front of it. The
// header's size is taken at its word, so a record that overstates its size must not be passed in.
Bytes payload_of_record(const Bytes& record) {
    PicHeader pic;
    std::memcpy(&pic, record.data(), sizeof pic);
    auto begin = record.begin() + sizeof(PicHeader) + pic.start_offset;
    return Bytes(begin, begin + pic.size);
}

class DisplayRequest : public ::testing::Test {
  protected:
    // Maps testhost:8080 to a recording of `records`.
    void serve(const std::vector<Bytes>& records) {
        // Kept in the order served, so payload(i) names the i-th record of the recording whatever
        // its camera.
        records_ = records;
        std::string path = server_test::write_test_recording(zef_test::make_temp_subdir("display"), records);
        // A fatal assertion leaves only this helper; the calling test goes on and then fails on
        // its replies.
        ASSERT_FALSE(path.empty());
        server_test::write_settings({{"testhost", 8080, path}});
    }
    server_test::Reply request(const std::string& query, bool use_pipe = false, size_t close_after = 0) {
        return run_request(zefReader_display_cgi, query, "testhost", "8080", use_pipe, close_after);
    }
    Bytes payload(size_t i) const { return payload_of_record(records_[i]); }

    std::vector<Bytes> records_;
};

// Frames of one camera, 40 ms apart.
std::vector<Bytes> one_camera(int n) {
    std::vector<Bytes> r;
    // The seed i + 1 differs for each frame, so a repeated, missing or misplaced picture shows up
    // in the comparison.
    for (int i = 0; i < n; ++i) r.push_back(server_test::jpeg_record(1, T0, 40u * i, static_cast<uint8_t>(i + 1)));
    return r;
}

TEST_F(DisplayRequest, MultipartStreamOfTheRequestedNumberOfFrames) {
    serve(one_camera(5));
    server_test::Reply reply = request("cam=1&fields=3");
    EXPECT_EQ(reply.result, 3);
    // Comparing the whole reply also proves that the header comes once and that nothing follows
    // the third part.
    EXPECT_EQ(reply.bytes, MULTIPART_HEADER + push_part(payload(0)) + push_part(payload(1)) + push_part(payload(2)));
}

TEST_F(DisplayRequest, WholeRecordingWhenNoNumberIsAsked) {
    serve(one_camera(4));
    server_test::Reply reply = request("");
    EXPECT_EQ(reply.result, 4);
    EXPECT_EQ(split_push_parts(reply.bytes), (std::vector<Bytes>{payload(0), payload(1), payload(2), payload(3)}));
}

TEST_F(DisplayRequest, StopSendsExactlyOneSinglePartFrame) {
    serve(one_camera(3));
    // Both queries must give a plain image/jpeg reply without a boundary. Neither carries an id,
    // so the second request starts again at the first picture.
    for (const char* query : {"control=STOP", "fields=1"}) {
        server_test::Reply reply = request(query);
        EXPECT_EQ(reply.result, 1) << query;
        const Bytes jpeg = payload(0);
        EXPECT_EQ(reply.bytes, "Content-type: image/jpeg\r\nContent-length: " + std::to_string(jpeg.size()) +
                                   "\r\n\r\n" + std::string(jpeg.begin(), jpeg.end()))
            << query;
    }
}

TEST_F(DisplayRequest, CameraMaskChoosesTheCameras) {
    std::vector<Bytes> records;
    // Cameras run 1, 2, 3, 4, 1, 2, 3, 4, so records 3 and 7 belong to camera 4 and records 1 and
    // 5 to camera 2.
    for (int i = 0; i < 8; ++i) records.push_back(server_test::jpeg_record(1 + i % 4, T0, 10u * i, static_cast<uint8_t>(i + 1)));
    serve(records);
    server_test::Reply reply = request("seq=3");
    // cam AND 3 is 0 only for camera 4 among 1..4.
    EXPECT_EQ(split_push_parts(reply.bytes),
              (std::vector<Bytes>{payload(0), payload(1), payload(2), payload(4), payload(5), payload(6)}));
    // Here cam is a camera number, not a mask: taken as a mask, 2 would also let camera 3 through,
    // since 3 AND 2 is 2.
    reply = request("cam=2");
    EXPECT_EQ(split_push_parts(reply.bytes), (std::vector<Bytes>{payload(1), payload(5)}));
}

Bytes mpeg4_record(int vid_format, uint32_t ms, uint8_t tag) {
    zef_test::VideoSpec recipe;
    recipe.cam = 1;
    recipe.vid_format = vid_format;
    recipe.session_time = T0;
    recipe.milliseconds = ms;
    recipe.width = 352;
    recipe.height = 288;
    // Four fixed bytes, then the tag six times: the byte at offset 4 of a served payload tells
    // which record it came from.
    recipe.payload = {0x00, 0x00, 0x01, 0xB6, tag, tag, tag, tag, tag, tag};
    return zef_test::make_video_record(recipe);
}

TEST_F(DisplayRequest, Mp4StreamStartsAtTheFirstKeyPictureWithASequenceStart) {
    // Only the records tagged 3 and 4 may be sent. The stream has to pass over the first two,
    // because it cannot begin before the key picture with vid_format 5.
    serve({mpeg4_record(2, 0, 1), mpeg4_record(4, 40, 2), mpeg4_record(5, 80, 3), mpeg4_record(2, 120, 4)});
    server_test::Reply reply = request("format=mp4");
    ASSERT_EQ(reply.result, 2);
    const std::string& b = reply.bytes;
    const std::string text_end = "site_id=Here\r\n\r\n";
    size_t at = b.find(text_end);
    ASSERT_EQ(b.rfind("Content-type: video/qmtbinary ; resolution=CIF (352x288); compression=MPEG4;", 0), 0u);
    ASSERT_NE(at, std::string::npos);
    at += text_end.size();
    const auto* p = reinterpret_cast<const uint8_t*>(b.data());
    ASSERT_EQ(p[at], 9) << "the stream header record";
    // A stream record is a code byte, one more byte, a four-byte length in network order at offset
    // 2, and then that many bytes. Adding 6 and the length leads to the next record.
    at += 6 + server_test::be32(p + at + 2);

    // The key picture: code 2, its header in network order, the sequence
    // start in front of its payload.
    ASSERT_LT(at + 6 + sizeof(PicHeader), b.size());
    EXPECT_EQ(p[at], 2);
    const uint8_t* h = p + at + 6;
    // The header's vid_format is at offset 12 and its size at offset 20. The format goes from 5 to
    // 3, and the size grows from 10 by the room of the inserted sequence start, so a client
    // reading by size still gets the whole payload.
    EXPECT_EQ(server_test::be32(h + 12), 3u) << "vid_format after the insertion";
    EXPECT_EQ(server_test::be32(h + 20), 10u + ZEF_START_OF_SEQUENCE_ROOM);
    const uint8_t start[] = {0x00, 0x00, 0x01, 0xB0};
    EXPECT_EQ(0, std::memcmp(h + sizeof(PicHeader), start, 4));
    EXPECT_EQ(h[sizeof(PicHeader) + ZEF_START_OF_SEQUENCE_ROOM + 4], 3) << "the original payload follows";
    at += 6 + server_test::be32(p + at + 2);

    // The predicted picture after it, unchanged.
    ASSERT_EQ(at + 6 + sizeof(PicHeader) + 10, b.size());
    EXPECT_EQ(p[at], 3);
    // The size is still 10, so no sequence start was put before this picture.
    EXPECT_EQ(server_test::be32(p + at + 6 + 20), 10u);
    EXPECT_EQ(p[at + 6 + sizeof(PicHeader) + 4], 4);
}

TEST_F(DisplayRequest, ClientGoingAwayEndsTheStreamNotTheProcess) {
    serve(one_camera(30));
    // The default action of SIGPIPE ends the process, so a write to the departed client would kill
    // the whole test run unless the stream deals with it. The pipe is tried as well because the
    // send flag that suppresses the signal works only on sockets. The earlier handler is put back
    // for later tests.
    void (*previous)(int) = signal(SIGPIPE, SIG_DFL);
    for (bool use_pipe : {false, true}) {
        server_test::Reply reply = request("", use_pipe, MULTIPART_HEADER.size() + 200);
        EXPECT_GE(reply.result, 0) << (use_pipe ? "pipe" : "socket");
        EXPECT_LT(reply.result, 30) << "the stream ended early";
    }
    signal(SIGPIPE, previous);
}

TEST_F(DisplayRequest, IdResumesAtTheLastFrameSentToThatClient) {
    serve(one_camera(6));
    server_test::Reply first = request("fields=3&id=900");
    ASSERT_EQ(first.result, 3);
    server_test::Reply again = request("fields=2&id=900");
    // The first request ended with payload 2, and the second begins with that picture again
    // instead of the one after it. The position belongs to the id, so the new id 901 starts at
    // payload 0.
    EXPECT_EQ(split_push_parts(again.bytes), (std::vector<Bytes>{payload(2), payload(3)}));
    server_test::Reply other = request("fields=1&id=901");
    EXPECT_EQ(split_push_parts(other.bytes), (std::vector<Bytes>{payload(0)}));
}

TEST_F(DisplayRequest, PicturesThatCannotBeReadAreSkippedAndTheStreamGoesOn) {
    zef_test::LogCapture log;
    std::vector<Bytes> records = one_camera(3);
    zef_test::VideoSpec lying;
    lying.session_time = T0;
    lying.milliseconds = 50;
    lying.payload.assign(300, 0x11);
    // The header claims 130944 bytes while the payload holds 300.
    lying.size_override = 0x20000 - 28 - 100;  // a picture far longer than its record
    // Goes in as record 1, which moves the two good pictures behind it to 2 and 3; payload(1) is
    // never asked for, as its size would lead past the end of the record.
    records.insert(records.begin() + 1, zef_test::make_video_record(lying));
    serve(records);
    server_test::Reply reply = request("");
    EXPECT_EQ(split_push_parts(reply.bytes), (std::vector<Bytes>{payload(0), payload(2), payload(3)}));
}

TEST_F(DisplayRequest, UnknownServerOrMissingRecordingSendsNothing) {
    // A playable recording is in place, so the first empty reply is due to the host name alone. In
    // both cases not even a content header may be sent.
    serve(one_camera(2));
    server_test::Reply reply = run_request(zefReader_display_cgi, "", "otherhost", "8080");
    EXPECT_EQ(reply.result, 0);
    EXPECT_EQ(reply.bytes, "");
    server_test::write_settings({{"testhost", 8080, zef_test::temp_dir() + "/missing.zef"}});
    reply = request("");
    EXPECT_EQ(reply.result, 0);
    EXPECT_EQ(reply.bytes, "");
}

}  // namespace
