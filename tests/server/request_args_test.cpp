// Request arguments: the argument list, the key=value pairs and the
// playback wishes parsed from them.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "server/request_args.h"
#include "services/resume_table.h"

namespace {

// Parses one query into a record first filled with 0x5A, so a field the parser forgets to set
// keeps that filler and differs from the baseline. The record is handed over through the request's
// output pointer. The default argument list holds only the program name, which leaves the query as
// the sole source of pairs.
DisplaySettings parsed(const char* query, std::vector<const char*> args = {"zef-display.cgi"}) {
    DisplaySettings s;
    std::memset(&s, 0x5A, sizeof s);
    CgiRequest req{query, &s, "", ""};
    zefReader_getDisplaySettings(static_cast<int>(args.size()), const_cast<char**>(args.data()), &req);
    return s;
}

// What an empty request gives: the defaults with play's rule applied.
DisplaySettings baseline() {
    DisplaySettings s;
    std::memset(&s, 0x5A, sizeof s);
    zefReader_setDisplaySettingsDefaults(&s);
    // Set after the defaults call so that it wins: a request for normal play ends with
    // iframes_only at 0, and the fast-motion and STOP cases of the table turn it to 1.
    s.iframes_only = 0;
    return s;
}

// Compares field by field, because padding bytes inside the structure may differ between two equal
// records. The query is passed as the message, so a failure names its table row. A new field of
// DisplaySettings needs a line here, or the table won't notice it.
void expect_same(const DisplaySettings& got, const DisplaySettings& want, const std::string& what) {
    EXPECT_EQ(got.seq, want.seq) << what;
    EXPECT_EQ(got.cam, want.cam) << what;
    EXPECT_EQ(got.fields, want.fields) << what;
    EXPECT_EQ(got.duration, want.duration) << what;
    EXPECT_EQ(got.time, want.time) << what;
    EXPECT_EQ(got.seek_position, want.seek_position) << what;
    EXPECT_EQ(got.file_index, want.file_index) << what;
    EXPECT_EQ(got.servername_hash, want.servername_hash) << what;
    EXPECT_EQ(got.id, want.id) << what;
    EXPECT_EQ(got.skip_count, want.skip_count) << what;
    EXPECT_EQ(got.time_ms, want.time_ms) << what;
    // Allows for rounding in quotients such as 1.0 / 7.
    EXPECT_DOUBLE_EQ(got.speed, want.speed) << what;
    EXPECT_EQ(got.control, want.control) << what;
    EXPECT_EQ(got.txmode, want.txmode) << what;
    EXPECT_EQ(got.format, want.format) << what;
    EXPECT_EQ(got.skip_pending, want.skip_pending) << what;
    EXPECT_EQ(got.iframes_only, want.iframes_only) << what;
    EXPECT_EQ(got.multipart, want.multipart) << what;
    EXPECT_EQ(got.single_file, want.single_file) << what;
}

// One row of the table: a query and the edits it makes to the baseline. An empty lambda states
// that the query changes nothing, as for control=PAUSE or ffmult=fast, whose values are not
// recognised.
struct ParseCase {
    const char* query;
    std::function<void(DisplaySettings&)> expect;  // changes from the baseline
};

// Rules the table fixes for control and pframes: words match in any case, FFWD and FFST give 3,
// RWND and RWST give 0xFE, and STOP also sets fields to 1 and multipart to 0. With FFWD,
// pframes=on clears iframes_only whichever comes first in the query, but an ffmult of 16 sets it
// again.
class ParseDisplaySettings : public ::testing::TestWithParam<ParseCase> {};

// Since the row edits a full baseline, each field it doesn't mention is checked to have kept its
// default.
TEST_P(ParseDisplaySettings, GivesTheExpectedRecord) {
    DisplaySettings want = baseline();
    GetParam().expect(want);
    expect_same(parsed(GetParam().query), want, GetParam().query);
}

// A positive ffmult n gives speed n and a negative one 1/|n|, so -8 gives 0.125. From magnitude 8
// on, the rows also expect skip_count = |n| / 2 - 1: 3 for 8, 7 for 16, 16383 for 32768. 7 sets
// the speed alone. 65544 is 65536 + 8 and acts as 8, because only the low 16 bits count. An
// unknown format leaves the earlier one in place, while an unknown txmode puts the default back.
// seq is read as hexadecimal, with or without 0x.
INSTANTIATE_TEST_SUITE_P(
    Table, ParseDisplaySettings,
    ::testing::Values(
        ParseCase{"", [](DisplaySettings&) {}},
        ParseCase{"ffmult=-8", [](DisplaySettings& s) { s.speed = 0.125, s.skip_count = 3, s.iframes_only = 1; }},
        ParseCase{"ffmult=8", [](DisplaySettings& s) { s.speed = 8, s.skip_count = 3, s.iframes_only = 1; }},
        ParseCase{"ffmult=7", [](DisplaySettings& s) { s.speed = 7; }},
        ParseCase{"ffmult=-7", [](DisplaySettings& s) { s.speed = 1.0 / 7; }},
        ParseCase{"ffmult=0", [](DisplaySettings& s) { s.speed = 0; }},
        ParseCase{"ffmult=-32768", [](DisplaySettings& s) { s.speed = 1.0 / 32768, s.skip_count = 16383, s.iframes_only = 1; }},
        ParseCase{"ffmult=65544", [](DisplaySettings& s) { s.speed = 8, s.skip_count = 3, s.iframes_only = 1; }},
        ParseCase{"ffmult=fast", [](DisplaySettings&) {}},
        ParseCase{"control=PLAY", [](DisplaySettings&) {}},
        ParseCase{"control=ffwd", [](DisplaySettings& s) { s.control = 3, s.iframes_only = 1; }},
        ParseCase{"control=FFST", [](DisplaySettings& s) { s.control = 3, s.iframes_only = 1; }},
        ParseCase{"control=RWND", [](DisplaySettings& s) { s.control = 0xFE, s.iframes_only = 1; }},
        ParseCase{"control=rwst", [](DisplaySettings& s) { s.control = 0xFE, s.iframes_only = 1; }},
        ParseCase{"control=STOP", [](DisplaySettings& s) { s.control = 0, s.fields = 1, s.multipart = 0, s.iframes_only = 1; }},
        ParseCase{"control=PAUSE", [](DisplaySettings&) {}},
        ParseCase{"control=FFWD&pframes=on", [](DisplaySettings& s) { s.control = 3, s.iframes_only = 0; }},
        ParseCase{"pframes=ON&control=FFWD", [](DisplaySettings& s) { s.control = 3, s.iframes_only = 0; }},
        ParseCase{"control=FFWD&pframes=off", [](DisplaySettings& s) { s.control = 3, s.iframes_only = 1; }},
        ParseCase{"control=FFWD&pframes=on&ffmult=16",
                  [](DisplaySettings& s) { s.control = 3, s.speed = 16, s.skip_count = 7, s.iframes_only = 1; }},
        ParseCase{"pframes=off", [](DisplaySettings&) {}},
        ParseCase{"cam=3&fields=5&duration=100&time=1600000000",
                  [](DisplaySettings& s) { s.cam = 3, s.fields = 5, s.duration = 100, s.time = 1600000000; }},
        ParseCase{"CAM=12abc&Fields=1", [](DisplaySettings& s) { s.cam = 12, s.fields = 1, s.multipart = 0; }},
        ParseCase{"cam=&cam=x&cam=-4", [](DisplaySettings& s) { s.cam = -4; }},
        ParseCase{"duration=-1", [](DisplaySettings& s) { s.duration = -1; }},
        ParseCase{"time=4294967295", [](DisplaySettings& s) { s.time = 4294967295u; }},
        ParseCase{"seq=ff", [](DisplaySettings& s) { s.seq = 0xFF; }},
        ParseCase{"seq=0x1F", [](DisplaySettings& s) { s.seq = 0x1F; }},
        ParseCase{"seq=FFFFFFFFFFFFFFFF", [](DisplaySettings& s) { s.seq = ~0ull; }},
        ParseCase{"format=MP4", [](DisplaySettings& s) { s.format = 4; }},
        ParseCase{"format=jpeg", [](DisplaySettings& s) { s.format = 2; }},
        ParseCase{"format=kx", [](DisplaySettings& s) { s.format = 1; }},
        ParseCase{"format=asf", [](DisplaySettings& s) { s.format = 3; }},
        ParseCase{"format=mp4&format=bmp", [](DisplaySettings& s) { s.format = 4; }},
        ParseCase{"txmode=minimal", [](DisplaySettings& s) { s.txmode = 3; }},
        ParseCase{"txmode=BINARY", [](DisplaySettings& s) { s.txmode = 2; }},
        ParseCase{"txmode=mimenv", [](DisplaySettings& s) { s.txmode = 1; }},
        ParseCase{"txmode=binary&txmode=other", [](DisplaySettings&) {}},
        ParseCase{"servername=ab", [](DisplaySettings& s) { s.servername_hash = 4388; }},
        ParseCase{"servername=x&servername=ab", [](DisplaySettings& s) { s.servername_hash = 4388; }},
        ParseCase{"id=77", [](DisplaySettings& s) { s.id = 77; }},
        // Values are cut to 31 characters before they are read: the 5 is lost.
        ParseCase{"cam=00000000000000000000000000000000005", [](DisplaySettings& s) { s.cam = 0; }},
        ParseCase{"camera=4&cam4&=5&cam=2", [](DisplaySettings& s) { s.cam = 2; }}));

TEST(ParseDisplaySettingsExtra, ArgumentsAndQueryTogetherEntryZeroSkipped) {
    // The question mark inside the query separates pairs just as & does, so fields=3 is not taken
    // as part of the format value. The cam=9 in entry zero must have no effect.
    DisplaySettings s = parsed("format=mp4?fields=3", {"cam=9", "cam=2"});
    EXPECT_EQ(s.cam, 2) << "argv[0] is the program, never a pair";
    EXPECT_EQ(s.format, 4);
    EXPECT_EQ(s.fields, 3);
}

// The position is stored under the server name hash and the id together. Both orders of the pairs
// must resume, so the lookup can't run as soon as id is read; it has to wait until the whole query
// has been parsed.
TEST(ParseDisplaySettingsExtra, IdResumesFromTheTableWhereverServernameStands) {
    const int32_t hash = request_servername_hash("cam.example:8080");
    // Stores position 42 in file 1 for client 31337. The two loop rounds must read these numbers
    // back.
    ASSERT_GT(resume_table_record(hash, 31337, 42, 1), 0);
    for (const char* q : {"servername=cam.example:8080&id=31337", "id=31337&servername=cam.example:8080"}) {
        DisplaySettings s = parsed(q);
        EXPECT_EQ(s.seek_position, 42) << q;
        EXPECT_EQ(s.file_index, 1) << q;
    }
    // Only the port differs, which is enough for another hash, so seek_position stays at -1.
    DisplaySettings other = parsed("servername=cam.example:8081&id=31337");
    EXPECT_EQ(other.seek_position, -1) << "another server's client does not resume";
}

TEST(GetParams, PairsFromArgumentsAndQueryPieces) {
    std::vector<const char*> args = {"x=y", "cam=2", "noeq"};
    // A non-null value that points nowhere. The call must overwrite it without reading or freeing
    // what was there.
    ZefParam* params = reinterpret_cast<ZefParam*>(1);
    // Of the arguments, x=y is skipped as entry zero and noeq has no equals sign, which leaves
    // cam=2. The query adds four pairs: the empty piece between the two & is dropped, c=3=4 splits
    // at its first equals sign, and =v keeps its empty key. The server name and port add no pair.
    CgiRequest req{"a=1&&b=2?c=3=4&=v", &params, "host", "80"};
    int n = zefReader_getParams(static_cast<int>(args.size()), const_cast<char**>(args.data()), &req);
    // Must be an ASSERT, since the loop indexes both arrays up to n.
    ASSERT_EQ(n, 5);
    const std::pair<std::string, std::string> want[] = {{"cam", "2"}, {"a", "1"}, {"b", "2"}, {"c", "3=4"}, {"", "v"}};
    for (int i = 0; i < n; ++i) {
        EXPECT_EQ(params[i].key, want[i].first) << i;
        EXPECT_EQ(params[i].value, want[i].second) << i;
    }
    // The array belongs to the caller, who gives it back with this call.
    zefReader_freeParams(params);
}

// A key of 40 and a value of 50 characters both come back with 31. Building a std::string from
// each also shows that the cut text is still terminated.
TEST(GetParams, KeysAndValuesAreCutTo31Characters) {
    const std::string key(40, 'k');
    const std::string value(50, 'v');
    const std::string query = key + "=" + value;
    ZefParam* params = nullptr;
    CgiRequest req{query.c_str(), &params, "", ""};
    char prog[] = "prog";
    char* argv[] = {prog};
    ASSERT_EQ(zefReader_getParams(1, argv, &req), 1);
    EXPECT_EQ(std::string(params[0].key), std::string(31, 'k'));
    EXPECT_EQ(std::string(params[0].value), std::string(31, 'v'));
    zefReader_freeParams(params);
}

TEST(GetParams, NothingToSplit) {
    ZefParam* params = reinterpret_cast<ZefParam*>(1);
    char prog[] = "prog";
    char* argv[] = {prog};
    CgiRequest req{"", &params, "", ""};
    EXPECT_EQ(zefReader_getParams(1, argv, &req), 0);
    // With no pairs the output pointer is set to null rather than left as it was, so a caller can
    // pass it to zefReader_freeParams either way; the last line shows that null is accepted.
    EXPECT_EQ(params, nullptr);
    // Three pieces, but none with an equals sign, so this also counts as no pairs.
    req.query = "noequals&&";
    EXPECT_EQ(zefReader_getParams(1, argv, &req), 0);
    EXPECT_EQ(params, nullptr);
    zefReader_freeParams(nullptr);
}

TEST(ArgumentList, QueryPiecesKeepEmptyOnesAndTheServerComesLast) {
    char prog[] = "prog";
    char* argv[] = {prog};
    // The output pointer may be null here because the list is returned by value. Unlike
    // zefReader_getParams, this function keeps empty pieces: the query splits into a=1, an empty
    // piece, b=2 and another empty piece after the final question mark.
    CgiRequest req{"a=1&&b=2?", nullptr, "10.0.0.7", "8080"};
    EXPECT_EQ(request_argument_list(1, argv, &req, true),
              (std::vector<std::string>{"prog", "a=1", "", "b=2", "", "servername=10.0.0.7:8080"}));
    EXPECT_EQ(request_argument_list(1, argv, &req, false), (std::vector<std::string>{"prog", "a=1", "", "b=2", ""}));
    // Without a server name no servername entry is added even when asked for, which leaves the
    // program and the four pieces.
    req.server_name = "";
    EXPECT_EQ(request_argument_list(1, argv, &req, true).size(), 5u);
}

}  // namespace
