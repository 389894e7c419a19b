// The CGI hosts behind a real web server (lighttpd with mod_cgi on
// loopback), read by real clients: curl for the exact bytes, ffmpeg's JPEG
// decoder for every picture of the stream.
#include <dirent.h>
#include <sys/stat.h>
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "platform/appdata.h"
#include "real_server.h"
#include "server_fixture.h"
#include "support/test_env.h"

namespace {

using server_test::read_file;
using server_test::run_program;
using zef_test::Bytes;

// Session time shared by every test picture; the records differ by their millisecond offset and
// their seed.
constexpr uint32_t T0 = 1600000000;
// Number of pictures SetUp records. Tests that read the stream to its end compare against it.
constexpr int FRAMES = 5;

// Cuts the JPEG out of a stored record. The picture begins start_offset bytes after the PicHeader
// and is pic.size bytes long, so the record must hold at least that much. The header is copied out
// with memcpy because the byte buffer need not be aligned for PicHeader.
Bytes payload_of_record(const Bytes& record) {
    PicHeader pic;
    std::memcpy(&pic, record.data(), sizeof pic);
    auto begin = record.begin() + sizeof(PicHeader) + pic.start_offset;
    return Bytes(begin, begin + pic.size);
}

// Lowercases whole header blocks before a search, since header names have no fixed case. The cast
// to unsigned char is needed because tolower is undefined for negative char values.
std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Counts the entries of one folder, without going into subfolders. A folder that can't be opened
// counts as 0. A name must be longer than the suffix, so "part0.png" counts for ".png" and a file
// called just ".png" does not.
int count_files(const std::string& folder, const std::string& suffix) {
    int n = 0;
    if (DIR* d = opendir(folder.c_str())) {
        while (dirent* e = readdir(d)) {
            std::string name = e->d_name;
            if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) ++n;
        }
        closedir(d);
    }
    return n;
}

// Each test gets its own folder, recording and server process, so nothing a test writes there
// reaches the next one.
class RealServer : public ::testing::Test {
  protected:
    void SetUp() override {
        lighttpd_ = server_test::find_program("lighttpd");
        curl_ = server_test::find_program("curl");
        ffmpeg_ = server_test::find_program("ffmpeg");
        // GTEST_SKIP returns from SetUp and the test body is not run, but TearDown still is.
        // stop() is therefore also called on a server that was never started.
        if (lighttpd_.empty() || curl_.empty() || ffmpeg_.empty())
            GTEST_SKIP() << "needs lighttpd, curl and ffmpeg (missing:" << (lighttpd_.empty() ? " lighttpd" : "")
                         << (curl_.empty() ? " curl" : "") << (ffmpeg_.empty() ? " ffmpeg" : "") << ")";
        folder_ = zef_test::make_temp_subdir("realserver");
        // Five pictures of 96x64 at 0, 40, 80, 120 and 160 ms, with seeds 1 to 5.
        for (int i = 0; i < FRAMES; ++i)
            records_.push_back(server_test::real_jpeg_record(1, T0, 40u * i, static_cast<unsigned>(i + 1), 96, 64));
        std::string recording = server_test::write_test_recording(folder_, records_);
        ASSERT_FALSE(recording.empty());
        std::string why;
        // The server must be up before the settings are written, because the mapping needs the
        // port and that is known only after start() has chosen it.
        ASSERT_TRUE(server_.start(lighttpd_, folder_, shared_data_folder(), ZEF_DISPLAY_CGI_PATH,
                                  ZEF_VARIABLE_CGI_PATH, why))
            << why;
        // The CGI sees SERVER_NAME 127.0.0.1 and SERVER_PORT of the request.
        server_test::write_settings({{"127.0.0.1", server_.port(), recording}});
    }
    void TearDown() override { server_.stop(); }

    // GETs the path with curl; the body and the response headers.
    struct Got {
        // The exit status of curl, not the HTTP status. Without curl's -f option an HTTP error
        // page also ends with 0, so tests check the headers and the body as well.
        int status;
        std::string headers;
        std::string body;
    };
    // The -g option stops curl from treating [] in a URL as a range, which queries such as
    // c_title[] need. -s with -S hides the progress meter but keeps error messages, which land in
    // curl.err. Every call reuses the same file names, so check status before using the body.
    Got get(const std::string& path) {
        const std::string body = folder_ + "/body", headers = folder_ + "/headers";
        int rc = run_program({curl_, "-s", "-S", "-g", "--max-time", "30", "-D", headers, "-o", body, server_.url(path)},
                             "", folder_ + "/curl.err");
        return {rc, read_file(headers), read_file(body)};
    }

    std::string lighttpd_, curl_, ffmpeg_, folder_;
    // The records in the order they were written, so that records_[i] is the expected i-th picture
    // of the stream.
    std::vector<Bytes> records_;
    server_test::Lighttpd server_;
};

TEST_F(RealServer, CurlReceivesTheServerPushStreamByteForByte) {
    // The fields=3 argument ends the stream after three of the five pictures, which lets curl
    // finish with status 0 instead of waiting for more.
    Got got = get("/cgi-bin/zef-display.cgi?cam=1&fields=3");
    ASSERT_EQ(got.status, 0) << read_file(folder_ + "/curl.err");
    // The boundary is searched in lowercase because lower() changes header values too. Its exact
    // case is checked in the body through push_part.
    EXPECT_NE(lower(got.headers).find("content-type: multipart/x-mixed-replace;boundary=0plm(ketmo-connected:server-"
                                      "push:boundary-string)1qaz"),
              std::string::npos)
        << got.headers;
    std::string expected;
    // The body must be these three parts and nothing else, so a closing boundary after the last
    // picture would fail the comparison.
    for (int i = 0; i < 3; ++i) expected += server_test::push_part(payload_of_record(records_[i]));
    EXPECT_EQ(got.body, expected);
}

// STOP asks for one picture as a plain image/jpeg reply. The body is the bare payload of the first
// record, with no part framing, and Content-Length is its exact size.
TEST_F(RealServer, CurlReceivesASinglePictureForStop) {
    Got got = get("/cgi-bin/zef-display.cgi?control=STOP");
    ASSERT_EQ(got.status, 0) << read_file(folder_ + "/curl.err");
    const Bytes jpeg = payload_of_record(records_[0]);
    EXPECT_NE(lower(got.headers).find("content-type: image/jpeg"), std::string::npos) << got.headers;
    EXPECT_NE(lower(got.headers).find("content-length: " + std::to_string(jpeg.size())), std::string::npos)
        << got.headers;
    EXPECT_EQ(got.body, std::string(jpeg.begin(), jpeg.end()));
}

TEST_F(RealServer, CurlReceivesVariableReplies) {
    // The list query joins its answers with commas in one reply, and a name that isn't known gives
    // Undefined there just as it does alone. A query with neither variable nor varlist still gets
    // the HTML content type, with an empty body.
    const struct {
        const char* query;
        const char* body;
    } cases[] = {
        {"variable=c_title[]", "\"Camera\""},
        {"varlist=utc_offset,aud_chans,live_cam[],nothing", "60,0,255 ,0 ,Undefined"},
        {"variable=nothing", "Undefined"},
        {"cam=1", ""},
    };
    for (const auto& c : cases) {
        Got got = get(std::string("/cgi-bin/zef-variable.cgi?") + c.query);
        ASSERT_EQ(got.status, 0) << c.query << ": " << read_file(folder_ + "/curl.err");
        EXPECT_NE(lower(got.headers).find("content-type: text/html; charset=utf-8"), std::string::npos) << got.headers;
        EXPECT_EQ(got.body, c.body) << c.query;
    }
}

TEST_F(RealServer, FfmpegDecodesEveryPictureOfTheStream) {
    Got got = get("/cgi-bin/zef-display.cgi");
    ASSERT_EQ(got.status, 0) << read_file(folder_ + "/curl.err");
    std::vector<Bytes> parts = server_test::split_push_parts(got.body);
    // Must be an ASSERT: the loop below indexes parts up to FRAMES.
    ASSERT_EQ(parts.size(), static_cast<size_t>(FRAMES));
    for (int i = 0; i < FRAMES; ++i) {
        const std::string part = folder_ + "/part" + std::to_string(i) + ".jpg";
        // The temporary ofstream is destroyed at the end of this statement, which flushes and
        // closes the file before ffmpeg opens it.
        std::ofstream(part, std::ios::binary).write(reinterpret_cast<const char*>(parts[i].data()), parts[i].size());
        const std::string png = folder_ + "/part" + std::to_string(i) + ".png";
        // With -xerror ffmpeg exits with a failure on a decoding error, and -v error limits stderr
        // to real errors.
        int rc = run_program({ffmpeg_, "-nostdin", "-v", "error", "-xerror", "-f", "jpeg_pipe", "-i", part, "-frames:v",
                              "1", "-y", png},
                             "", folder_ + "/ffmpeg.err");
        EXPECT_EQ(rc, 0) << "part " << i << ": " << read_file(folder_ + "/ffmpeg.err");
        // The decoder can report damage and still exit with 0, so stderr has to be empty too.
        EXPECT_EQ(read_file(folder_ + "/ffmpeg.err"), "") << "part " << i;
    }
    EXPECT_EQ(count_files(folder_, ".png"), FRAMES);
}

// FFmpeg's server-push demuxer refuses a part header line without a colon,
// and every part of the recorder's stream carries its status line. With just
// those lines taken out the demuxer reads every part: the rest of the framing
// (boundary, part headers, lengths) is what a server-push client expects.
TEST_F(RealServer, FfmpegServerPushDemuxerReadsEveryPartOnceTheStatusLinesAreOut) {
    Got got = get("/cgi-bin/zef-display.cgi");
    ASSERT_EQ(got.status, 0) << read_file(folder_ + "/curl.err");
    const std::string status_line = "HTTP/1.0 200 Document follows\r\n";
    std::string body = got.body;
    int removed = 0;
    // Each pass erases one status line and counts it. The assertion below then proves that there
    // was exactly one for each picture, five in all.
    for (size_t at; (at = body.find(status_line)) != std::string::npos; ++removed) body.erase(at, status_line.size());
    ASSERT_EQ(removed, FRAMES);
    const std::string stream = folder_ + "/stream.mjpeg";
    std::ofstream(stream, std::ios::binary) << body;
    const std::string frames = folder_ + "/demuxed";
    // ffmpeg does not create output folders. A separate one also keeps these numbered PNGs out of
    // any other count.
    mkdir(frames.c_str(), 0755);
    int rc = run_program({ffmpeg_, "-nostdin", "-v", "error", "-xerror", "-f", "mpjpeg", "-i", stream, "-f", "image2",
                          "-y", frames + "/frame%03d.png"},
                         "", folder_ + "/ffmpeg.err");
    EXPECT_EQ(rc, 0) << read_file(folder_ + "/ffmpeg.err");
    EXPECT_EQ(count_files(frames, ".png"), FRAMES);
}

TEST_F(RealServer, FfmpegReadsASinglePictureStraightFromTheServer) {
    const std::string frames = folder_ + "/frames";
    mkdir(frames.c_str(), 0755);
    // Here ffmpeg is the HTTP client itself and no input format is forced, so it has to recognise
    // the picture from the reply alone.
    int rc = run_program({ffmpeg_, "-nostdin", "-v", "error", "-xerror", "-i",
                          server_.url("/cgi-bin/zef-display.cgi?control=STOP"), "-f", "image2", "-y",
                          frames + "/frame%03d.png"},
                         "", folder_ + "/ffmpeg.err");
    EXPECT_EQ(rc, 0) << read_file(folder_ + "/ffmpeg.err");
    EXPECT_EQ(count_files(frames, ".png"), 1);
}

}  // namespace

namespace {

// Pictures of over a megabyte, as a 4K camera makes them, go through the web
// server whole and decode.
TEST_F(RealServer, FfmpegDecodesPicturesOfAMegabyteFromTheStream) {
    std::vector<Bytes> large;
    for (unsigned i = 0; i < 3; ++i) large.push_back(server_test::real_jpeg_record(1, T0, 100u * i, i + 7, 1280, 960, 1));
    // 1u << 20 is 1048576 bytes. The check stops the test if the encoder ever makes smaller
    // pictures, which would leave the large case untested.
    for (const Bytes& r : large) ASSERT_GT(payload_of_record(r).size(), 1u << 20) << "the fixture is a large picture";
    std::string recording = server_test::write_test_recording(zef_test::make_temp_subdir("large"), large);
    ASSERT_FALSE(recording.empty());
    // Replaces the mapping SetUp wrote for the same host and port, so the running server now leads
    // to the large recording.
    server_test::write_settings({{"127.0.0.1", server_.port(), recording}});

    Got got = get("/cgi-bin/zef-display.cgi");
    ASSERT_EQ(got.status, 0) << read_file(folder_ + "/curl.err");
    std::vector<Bytes> parts = server_test::split_push_parts(got.body);
    ASSERT_EQ(parts.size(), large.size());
    for (size_t i = 0; i < parts.size(); ++i) {
        // Comparing inside EXPECT_TRUE keeps a mismatch from printing over a megabyte of bytes.
        EXPECT_TRUE(parts[i] == payload_of_record(large[i])) << "picture " << i;
        const std::string part = folder_ + "/large" + std::to_string(i) + ".jpg";
        std::ofstream(part, std::ios::binary).write(reinterpret_cast<const char*>(parts[i].data()), parts[i].size());
        int rc = run_program({ffmpeg_, "-nostdin", "-v", "error", "-xerror", "-f", "jpeg_pipe", "-i", part, "-frames:v",
                              "1", "-y", folder_ + "/large" + std::to_string(i) + ".png"},
                             "", folder_ + "/ffmpeg.err");
        EXPECT_EQ(rc, 0) << "picture " << i << ": " << read_file(folder_ + "/ffmpeg.err");
    }
}

}  // namespace
