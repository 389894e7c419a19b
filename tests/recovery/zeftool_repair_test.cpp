// zeftool as a user runs it on a recording whose recorder was killed: info
// points at the unfinished file, repair gets its pictures back, and frames
// and extract read the repaired file like any other.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>
#include <vector>

#include "recovery_support.h"
#include "support/jpeg_codec.h"
#include "support/store_builders.h"
#include "support/test_env.h"
#include "zefreader.h"

namespace zef_test {
namespace {

// Runs the zeftool binary through a shell on files left by killed writers, then checks its exit
// status, its printed text and the files it leaves. A test first has a child process write records
// and be killed, then passes the file to zeftool() and searches the returned text. For repair, the
// tests expect status 0 when all bytes were placed or nothing needed doing, 1 when bytes were left
// out or the file could not be repaired, and 2 when the call was refused. Labels are matched with
// their padding, so a change in the column layout fails the tests too.
struct Ran {
    int status = -1;
    std::string output;  // standard output and error together
};

// The output is read to its end before pclose waits, so the tool cannot block on a full pipe or
// lose text. The status stays -1 when popen fails or the shell does not exit normally, which no
// test accepts. The arguments go to the shell unquoted, so paths must hold no spaces or shell
// characters.
Ran zeftool(const std::string& arguments) {
    Ran r;
    const std::string command = std::string(ZEFTOOL_BINARY) + " " + arguments + " 2>&1";
    FILE* p = popen(command.c_str(), "r");
    if (!p) return r;
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, p)) > 0;) r.output.append(buffer, n);
    const int status = pclose(p);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Counts occurrences rather than lines: the two agree only while the part appears at most once in
// a line, as " jpeg " and " audio " are expected to. The part must not be empty, because the
// search moves on by its length.
int count_lines(const std::string& text, const std::string& part) {
    int n = 0;
    for (size_t at = 0; (at = text.find(part, at)) != std::string::npos; at += part.size()) ++n;
    return n;
}

// With 26 records at 10 to a file, records 0 to 9 go to cam.zef, 10 to 19 to cam_001.zef and 20 to
// 25 to cam_002.zef. The counts expected below follow from this split.
constexpr int PER_FILE = 10;
constexpr int WRITTEN = 26;  // the third file holds 6 when the recorder is killed

// Two cameras of real JPEG pictures, a sound block after every fourth.
std::vector<Bytes> camera_records(std::vector<Bytes>* jpegs) {
    std::vector<Bytes> records;
    for (int k = 0; k < WRITTEN; ++k) {
        // Two records share each second, the odd one half a second later: record 20 is at
        // 1710000010 s and 0 ms, record 21 at the same second and 500 ms.
        const uint32_t time = 1710000000 + static_cast<uint32_t>(k / 2);
        const uint32_t ms = static_cast<uint32_t>(k % 2) * 500;
        if (k % 4 == 3) {
            AudioSpec a;
            a.channel = 1;
            a.session_time = time;
            a.milliseconds = ms;
            a.payload.assign(800, static_cast<uint8_t>(k));
            records.push_back(make_audio_record(a));
            // An empty entry keeps jpegs in step with records, so that jpegs[k] is the picture of
            // record k.
            jpegs->push_back({});
            continue;
        }
        VideoSpec v;
        // Sound takes k = 3, 7, 11 and so on, so camera 1 has the even records and camera 2 only
        // those with k % 4 == 1, half as many.
        v.cam = 1 + k % 2;
        v.session_time = time;
        v.milliseconds = ms;
        v.title = v.cam == 1 ? "Gate" : "Yard";
        v.text_block = "FrameNum: " + std::to_string(k) + '\0';
        v.payload = encode_test_jpeg(64, 48, 50, 0, static_cast<unsigned>(k));
        Bytes r = make_video_record(v);
        // Fixes the length at header, text and picture exactly, so that no byte of the record
        // follows the picture.
        r.resize(sizeof(PicHeader) + v.text_block.size() + v.payload.size());
        records.push_back(r);
        jpegs->push_back(v.payload);
    }
    return records;
}

TEST(ZeftoolRepair, GetsBackTheUnfinishedFileOfAKilledRecorder) {
    std::vector<Bytes> jpegs;
    const std::vector<Bytes> records = camera_records(&jpegs);
    const std::string dir = make_temp_subdir("zeftool-repair");
    const ChildRun run = write_in_child(dir + "/cam", records, PER_FILE, -1, WRITTEN);
    ASSERT_TRUE(run.killed);
    const std::string last = dir + "/cam_002.zef";
    // Kept to show after the repair that writing a copy did not touch the source.
    const Bytes original = read_bytes(last);

    Ran info = zeftool("info " + last);
    EXPECT_EQ(info.status, 0) << info.output;
    // The whole records are in the file, but frames are counted from the index, which the killed
    // recorder left claiming none.
    EXPECT_TRUE(contains(info.output, "frames in this file: 0")) << info.output;
    EXPECT_TRUE(contains(info.output, "unfinished: " + last + " holds 6 whole records but its index claims none"))
        << info.output;
    EXPECT_TRUE(contains(info.output, "zeftool repair " + last)) << info.output;

    Ran repair = zeftool("repair " + last);
    ASSERT_EQ(repair.status, 0) << repair.output;
    const std::string repaired = dir + "/repaired-cam_002.zef";
    // Records 20 to 25 are pictures except 23, which is sound, hence 5 and 1.
    EXPECT_TRUE(contains(repair.output, "records recovered: 6 (5 pictures, 0 texts, 1 audio, 0 layouts)"))
        << repair.output;
    EXPECT_TRUE(contains(repair.output, "index:             claims 0 entries")) << repair.output;
    EXPECT_TRUE(contains(repair.output, "bytes not placed:  0")) << repair.output;
    EXPECT_TRUE(contains(repair.output, "first damage:      none")) << repair.output;
    EXPECT_TRUE(contains(repair.output, "written:           " + repaired)) << repair.output;
    EXPECT_EQ(read_bytes(last), original) << "the original is left as it was";
    // Asks about the neighbouring file because the copy lies in the same directory and its name
    // ends like a file of the run; the prefix must keep it out of the listing.
    Ran listing = zeftool("info " + dir + "/cam_001.zef");
    EXPECT_TRUE(contains(listing.output, "files in the run:")) << listing.output;
    EXPECT_FALSE(contains(listing.output, "repaired-")) << "the copy is no file of the run: " << listing.output;

    Ran frames = zeftool("frames " + repaired);
    EXPECT_EQ(frames.status, 0) << frames.output;
    EXPECT_EQ(count_lines(frames.output, " jpeg "), 5) << frames.output;
    EXPECT_EQ(count_lines(frames.output, " audio "), 1) << frames.output;
    EXPECT_TRUE(contains(frames.output, "2024-03-09 16:00:10.000Z")) << frames.output;  // record 20
    EXPECT_TRUE(contains(frames.output, "FrameNum: 25")) << frames.output;

    Ran extract = zeftool("extract " + repaired + " " + dir + "/pictures");
    ASSERT_EQ(extract.status, 0) << extract.output;
    EXPECT_TRUE(contains(extract.output, "5 pictures written")) << extract.output;
    // Each extracted picture is one of the recorded ones, byte for byte, and
    // decodes.
    for (int i = 0; i < 5; ++i) {
        // Pictures are numbered in one sequence over both cameras, so each number must exist under
        // exactly one camera. Finding none or two would mean a lost picture or a separate count
        // for each camera.
        std::vector<std::string> found;
        for (int cam = 1; cam <= 2; ++cam) {
            char name[64];
            std::snprintf(name, sizeof name, "/pictures/cam%02d_%06d.jpg", cam, i);
            if (file_exists(dir + name)) found.push_back(dir + name);
        }
        ASSERT_EQ(found.size(), 1u) << "picture " << i;
        const Bytes got = read_bytes(found[0]);
        // Turns the picture number back into a record number: 0, 1 and 2 are records 20, 21 and
        // 22, while 3 and 4 are 24 and 25, stepping over the sound record.
        const int k = 2 * PER_FILE + i + (i >= 3 ? 1 : 0);  // record 23 is audio
        EXPECT_EQ(got, jpegs[k]) << "picture " << i;
        std::vector<uint8_t> pixels;
        int w = 0, h = 0;
        EXPECT_TRUE(decode_jpeg(got.data(), got.size(), pixels, w, h)) << "picture " << i;
    }

    // The first repair already made repaired-cam_002.zef, so the same command must now refuse,
    // with status 2 rather than the 1 used for losses.
    Ran again = zeftool("repair " + last);
    EXPECT_EQ(again.status, 2) << "the repaired copy is never overwritten: " << again.output;
    EXPECT_TRUE(contains(again.output, "exists")) << again.output;
}

TEST(ZeftoolRepair, InPlaceReplacesTheFileAndTheRecordingPlaysThrough) {
    std::vector<Bytes> jpegs;
    const std::vector<Bytes> records = camera_records(&jpegs);
    const std::string dir = make_temp_subdir("zeftool-in-place");
    ASSERT_TRUE(write_in_child(dir + "/cam", records, PER_FILE, -1, WRITTEN).killed);
    // Reading starts at cam_001.zef, whose records 10 to 19 hold 7 pictures and the sound records
    // 11, 15 and 19. Those of cam_002.zef do not show until its index is repaired.
    EXPECT_EQ(count_lines(zeftool("frames " + dir + "/cam_001.zef").output, " jpeg "), 7)
        << "before: the run ends with the first numbered file";

    Ran repair = zeftool("repair " + dir + "/cam_002.zef --in-place");
    ASSERT_EQ(repair.status, 0) << repair.output;
    EXPECT_TRUE(contains(repair.output, "written:           " + dir + "/cam_002.zef (replaced)")) << repair.output;
    // The repaired file keeps its name, so reading from cam_001.zef now runs on into it and adds
    // its 5 pictures and 1 sound record.
    Ran frames = zeftool("frames " + dir + "/cam_001.zef");
    EXPECT_EQ(count_lines(frames.output, " jpeg "), 7 + 5) << frames.output;
    EXPECT_EQ(count_lines(frames.output, " audio "), 3 + 1) << frames.output;
    // A second repair finds a complete index and must count as success without writing, so the
    // command can be repeated.
    Ran nothing = zeftool("repair " + dir + "/cam_002.zef --in-place");
    EXPECT_EQ(nothing.status, 0) << nothing.output;
    EXPECT_TRUE(contains(nothing.output, "written:           nothing (its index already describes every record)"))
        << nothing.output;
}

// A recorder killed twice in the same file: the second recording wrote over
// the first one's from the start, and the first one's later records are
// still there after the second one's.
TEST(ZeftoolRepair, AnEarlierRecordingsRecordsInAReusedFileAreLeftOutWithANote) {
    const std::string dir = make_temp_subdir("zeftool-reused");
    ASSERT_TRUE(write_in_child(dir + "/rec", varied_records(30, 3), 100, -1, 30).killed);
    // The order matters: this shorter recording has to go over the longer one. The first one's
    // records end 8 s after 1700000000 and these begin 40 s after it, so all the leftovers are
    // earlier than the file's new first record. At 100 records to a file, both recordings stay in
    // rec.zef.
    ASSERT_TRUE(write_in_child(dir + "/rec", varied_records(30, 40), 100, -1, 4).killed);
    Ran repair = zeftool("repair " + dir + "/rec.zef");
    EXPECT_EQ(repair.status, 1) << "bytes of the file are not in the copy: " << repair.output;
    // The space after the 4 keeps a count such as 40 from matching.
    EXPECT_TRUE(contains(repair.output, "records recovered: 4 ")) << repair.output;
    EXPECT_TRUE(contains(repair.output, "note:              " + dir + "/rec.zef: ")) << repair.output;
    EXPECT_TRUE(contains(repair.output, " are of an earlier recording")) << repair.output;
    EXPECT_TRUE(contains(repair.output, "written:           " + dir + "/repaired-rec.zef")) << repair.output;
}

TEST(ZeftoolRepair, LossesFailuresAndWrongUses) {
    const std::string dir = make_temp_subdir("zeftool-refusals");
    std::vector<Bytes> records = varied_records(6, 3);
    ASSERT_TRUE(write_in_child(dir + "/rec", records, 100, -1, 6).killed);
    Bytes file = read_bytes(dir + "/rec.zef");
    const std::vector<uint64_t> at = record_positions(records);
    // Overwrites exactly record 2, from its start to the start of record 3. That leaves 5 of 6
    // records, with the loss equal to that record's size and the first damage at its offset.
    std::fill(file.begin() + static_cast<long>(at[2]), file.begin() + static_cast<long>(at[3]), 0x5A);
    write_bytes(dir + "/damaged.zef", file);
    Ran lossy = zeftool("repair " + dir + "/damaged.zef --output " + dir + "/fixed.zef");
    EXPECT_EQ(lossy.status, 1) << lossy.output;
    EXPECT_TRUE(contains(lossy.output, "records recovered: 5")) << lossy.output;
    EXPECT_TRUE(contains(lossy.output, "bytes not placed:  " + std::to_string(records[2].size()))) << lossy.output;
    EXPECT_TRUE(contains(lossy.output, "first damage:      at offset " + std::to_string(at[2]))) << lossy.output;
    // Status 1 reports the loss, yet the copy with the other records must still be written.
    EXPECT_TRUE(file_exists(dir + "/fixed.zef"));

    // Not a recording at all: repair also ends with 1 here, so the message is what tells this case
    // from a repair with losses.
    write_bytes(dir + "/text.zef", Bytes(100, 'a'));
    Ran failed = zeftool("repair " + dir + "/text.zef");
    EXPECT_EQ(failed.status, 1) << failed.output;
    EXPECT_TRUE(contains(failed.output, "cannot repair " + dir + "/text.zef")) << failed.output;
    EXPECT_TRUE(contains(failed.output, "is not a ZEF file")) << failed.output;

    Ran info = zeftool("info " + dir + "/text.zef");
    EXPECT_EQ(info.status, 1) << info.output;
    EXPECT_FALSE(contains(info.output, "zeftool repair")) << "nothing to recover there: " << info.output;

    // No file, two files, two contradictory destinations and an unknown option. Each must be
    // turned down with the usage text and status 2, not reported as a failed repair of a.zef.
    for (const char* wrong : {"repair", "repair a.zef b.zef", "repair a.zef --in-place --output b.zef",
                              "repair a.zef --force"}) {
        Ran r = zeftool(wrong);
        EXPECT_EQ(r.status, 2) << wrong << ": " << r.output;
        EXPECT_TRUE(contains(r.output, "usage:")) << wrong << ": " << r.output;
    }
}

}  // namespace
}  // namespace zef_test
