// Variable requests: the values a recorder reports, from the recording.
#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <string>
#include <vector>

#include "server_fixture.h"
#include "support/test_env.h"

namespace {

using zef_test::Bytes;

// Every reply in these tests must start with exactly this text; body() checks it and strips it
// off.
const std::string REPLY_HEADER = "Content-type: text/html; charset=utf-8\r\n\r\n";

// All pictures share one second and differ by milliseconds, so the caller's ms values set their
// order in time. The payload seed is the camera number, so two pictures of one camera carry the
// same payload.
Bytes picture(int cam, const std::string& title, uint32_t ms, int32_t utc_offset) {
    zef_test::VideoSpec recipe;
    recipe.cam = cam;
    recipe.title = title;
    recipe.session_time = 1600000000;
    recipe.milliseconds = ms;
    recipe.utc_offset = utc_offset;
    recipe.payload = zef_test::make_jpeg_payload({}, 50, static_cast<uint8_t>(cam));
    return zef_test::make_video_record(recipe);
}

// Each test gets its own recording and a settings file that maps only "recorder" on port 80 to it.
class VariableRequest : public ::testing::Test {
  protected:
    void SetUp() override {
        zef_test::AudioSpec audio;
        audio.payload = {1, 2, 3, 4};
        // 500 ms puts the audio after the last picture at 120 ms, so the records stay in time
        // order.
        audio.milliseconds = 500;
        // The audio block comes after the pictures: the camera list counts an
        // audio channel as the camera of the same number.
        std::vector<Bytes> records = {picture(3, "Yard", 0, -240), picture(1, "Door", 40, -240),
                                      picture(3, "Yard", 80, -240), picture(2, "Gate", 120, -240),
                                      zef_test::make_audio_record(audio)};
        std::string path = server_test::write_test_recording(zef_test::make_temp_subdir("variables"), records);
        // A fatal failure in SetUp keeps the test body from running against a recording that was
        // not written.
        ASSERT_FALSE(path.empty());
        server_test::write_settings({{"recorder", 80, path}});
    }
    // Returns the reply without its header. The request's result must equal the bytes the client
    // received, header included. An empty port still reaches the entry for port 80.
    std::string body(const std::string& query, const std::string& port = "") {
        server_test::Reply reply = server_test::run_request(zefReader_variable_cgi, query, "recorder", port);
        EXPECT_EQ(reply.bytes.compare(0, REPLY_HEADER.size(), REPLY_HEADER), 0) << reply.bytes;
        EXPECT_EQ(reply.result, static_cast<int>(reply.bytes.size()));
        // The size check keeps substr from throwing when the reply is shorter than the header.
        return reply.bytes.size() >= REPLY_HEADER.size() ? reply.bytes.substr(REPLY_HEADER.size()) : "";
    }
};

// Titles come in camera order, not in order of appearance: cameras 3, 1, 3, 2 give Door, Gate,
// Yard. When a query has several variable or varlist fields, the first one alone is answered. An
// unknown or empty name gives Undefined, while a query with neither field gives an empty body.
// aud_chans is 0 even though the recording holds an audio block.
TEST_F(VariableRequest, ValuesOfTheTable) {
    const struct {
        const char* query;
        const char* expected;
    } cases[] = {
        {"variable=c_title[]", "\"Door\",\"Gate\",\"Yard\""},
        {"variable=utc_offset", "-240"},
        {"variable=live_cam[]", "255 ,0 "},
        {"variable=rs485_telm_enable_mask[]", "0 ,0 "},
        {"variable=coax_telm_enable_mask[]", "0 ,0 "},
        {"variable=aud_chans", "0"},
        {"variable=no_such_thing", "Undefined"},
        {"variable=", "Undefined"},
        {"cam=1&variable=aud_chans&variable=utc_offset", "0"},
        {"varlist=aud_chans,utc_offset,bogus,live_cam[]", "0,-240,Undefined,255 ,0 "},
        {"varlist=utc_offset&variable=aud_chans", "-240"},
        // Each value is taken from the whole recording, whatever was read
        // for the names before it.
        {"varlist=c_title[],c_title[]", "\"Door\",\"Gate\",\"Yard\",\"Door\",\"Gate\",\"Yard\""},
        {"", ""},
        {"cam=1&fields=2", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(body(c.query), c.expected) << c.query;
}

// Despite its name the value is the Unix time in seconds, so it must lie between clock readings
// taken before and after the request.
TEST_F(VariableRequest, CurrentJulianIsNow) {
    const unsigned long before = static_cast<unsigned long>(std::time(nullptr));
    const std::string v = body("variable=current_julian");
    const unsigned long after = static_cast<unsigned long>(std::time(nullptr));
    // std::stoul throws on an empty string, so an empty value has to end the test here.
    ASSERT_FALSE(v.empty());
    const unsigned long t = std::stoul(v);
    EXPECT_GE(t, before);
    EXPECT_LE(t, after);
}

// No entry has port 8081. The reply is still well formed: an empty title list, the comma between
// the two values, then 0.
TEST_F(VariableRequest, ServerWithoutRecordingAnswersEmptyTitlesAndZeroOffset) {
    EXPECT_EQ(body("varlist=c_title[],utc_offset", "8081"), ",0");
}

}  // namespace

namespace {

// A run of three files (60 records each): camera 1 throughout, camera 2
// first seen in the second file, camera 4 late in the third.
TEST(VariableCameras, EveryCameraOfTheRecordingIsListed) {
    std::vector<Bytes> records;
    for (uint32_t i = 0; i < 150; ++i) {
        // With 60 records to a file, index 70 falls in the second file and 130 in the third, each
        // the only record of its camera. Camera 3 never appears, and the expected list has no gap
        // for it.
        int cam = i == 70 ? 2 : i == 130 ? 4 : 1;
        zef_test::VideoSpec recipe;
        recipe.cam = cam;
        recipe.title = cam == 1 ? "Door" : cam == 2 ? "Side" : "Late";
        // 25 pictures a second, 40 ms apart: record 70 is at 2 s + 800 ms.
        recipe.session_time = 1600000000 + i / 25;
        recipe.milliseconds = (i % 25) * 40;
        recipe.payload = zef_test::make_jpeg_payload({}, 50, static_cast<uint8_t>(i));
        records.push_back(zef_test::make_video_record(recipe));
    }
    const std::string folder = zef_test::make_temp_subdir("cameras");
    for (int f = 0; f < 3; ++f) {
        // The last file is short: its end would be 180, but min stops it at 150, leaving 30
        // records.
        std::vector<Bytes> part(records.begin() + 60 * f, records.begin() + std::min<size_t>(60 * (f + 1), 150));
        ASSERT_EQ(zef_test::write_recording(folder + "/run_00" + std::to_string(f + 1), part), 1);
    }
    // Only the first file is named here, so "Side" and "Late" can be listed only if the reader
    // goes on to the files that follow it.
    server_test::write_settings({{"recorder", 80, folder + "/run_001.zef"}});
    server_test::Reply reply = server_test::run_request(zefReader_variable_cgi, "variable=c_title[]", "recorder", "");
    EXPECT_EQ(reply.bytes, REPLY_HEADER + "\"Door\",\"Side\",\"Late\"");
}

}  // namespace
