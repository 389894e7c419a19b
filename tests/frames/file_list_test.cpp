// The file list: which siblings of an opened partition continue it.
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "session_helpers.h"

namespace session_test {
namespace {

// Builds folders of small recordings, opens one of them and compares the list the session then
// holds with the expected run. A run goes forward in time from the opened file through siblings
// with its name prefix, while the gap between one end and the next start stays below 120 seconds.
// Table cases cover gaps, order and siblings without usable times. The single tests cover which
// folder entries count, names without digits, and when a list is kept or rebuilt.
constexpr uint32_t T = 1600000000;

// Good has entries with known times, Broken is a written file whose index magic is overwritten
// afterwards, and Empty is a valid file without a single record.
enum class Kind { Good, Broken, Empty };

struct Sibling {
    const char* name;
    uint32_t first;  // seconds after T
    // Also counted from T. Both times are ignored for an Empty file, and for a Broken one they are
    // written but must not be used by the list.
    uint32_t last;
    Kind kind = Kind::Good;
};

struct ListCase {
    const char* title;
    std::vector<Sibling> files;
    const char* open;
    // Handed to open together with the path. In these cases -1 opens the path itself, 1 opens the
    // second file of the list, and 2 in a list of two falls back to the path.
    int index;
    std::vector<const char*> expected;  // the list
    const char* opened;                 // the file opened
};

void PrintTo(const ListCase& c, std::ostream* os) { *os << c.title; }

// Returns void because the ASSERT macros need it. A failed one ends this helper, not the test that
// called it.
void make_sibling(const std::string& folder, const Sibling& s) {
    std::string path = folder + "/" + s.name;
    switch (s.kind) {
        case Kind::Good:
            // The middle record lies halfway: 0 and 100 give T, T + 50 and T + 100. The sum of two
            // times near T is about 3.2 billion and still fits in 32 unsigned bits.
            ASSERT_TRUE(write_partition(path, {T + s.first, (T + s.first + T + s.last) / 2, T + s.last}));
            break;
        case Kind::Empty:
            ASSERT_TRUE(write_records(path, {}));
            break;
        case Kind::Broken: {
            ASSERT_TRUE(write_partition(path, {T + s.first, T + s.last}));
            Bytes b = read_file(path);
            // Written soundly first, then spoiled at the first four bytes of the index, so the
            // file keeps its name, size and times but no longer opens.
            put_u32(b, layout_of(b).index_offset, 0x12345678);  // index magic
            write_file(path, b);
            break;
        }
    }
}

// SessionTest already is a GoogleTest fixture, so the parameter comes from WithParamInterface;
// TestWithParam would bring in the Test base a second time.
class FileListCases : public SessionTest, public ::testing::WithParamInterface<ListCase> {};

TEST_P(FileListCases, ListsTheRunFromTheOpenedFile) {
    const ListCase& c = GetParam();
    std::string folder = fresh_folder("list");
    // All siblings have to be on disk before open, which is where the list is made.
    for (const Sibling& s : c.files) make_sibling(folder, s);

    ASSERT_TRUE(open(folder + "/" + c.open, c.index));
    std::vector<std::string> expected;
    for (const char* name : c.expected) expected.push_back(folder + "/" + name);
    EXPECT_EQ(file_list(), expected);
    EXPECT_EQ(open_name(), folder + "/" + c.opened);
    char** files = nullptr;
    EXPECT_EQ(zefReader_getFilelist(&info, &files), static_cast<int>(expected.size()));
    // The getter hands out the session's own array, not a copy.
    EXPECT_EQ(files, info.files);
}

// In the first case cam_006.zef starts 460 - 400 = 60 s after cam_005.zef ends and joins;
// cam_007.zef starts 700 - 500 = 200 s later and does not. Files before the opened one stay out
// even when close to it. A broken file adds no times: with cam_007.zef at 210 the gap is measured
// from cam_005.zef, 210 - 100 = 110 s, and the run goes on; at 300 it is 200 s and the run ends,
// although the times written into the broken file would have bridged it.
INSTANTIATE_TEST_SUITE_P(
    Runs, FileListCases,
    ::testing::Values(
        ListCase{"gaps of 60 s and 200 s",
                 {{"cam_003.zef", 0, 100},
                  {"cam_004.zef", 150, 250},
                  {"cam_005.zef", 300, 400},
                  {"cam_006.zef", 460, 500},
                  {"cam_007.zef", 700, 800}},
                 "cam_005.zef",
                 -1,
                 {"cam_005.zef", "cam_006.zef"},
                 "cam_005.zef"},
        ListCase{"a gap of exactly 119 s continues the run, 120 s ends it",
                 {{"cam_001.zef", 0, 100}, {"cam_002.zef", 219, 300}, {"cam_003.zef", 420, 500}},
                 "cam_001.zef",
                 -1,
                 {"cam_001.zef", "cam_002.zef"},
                 "cam_001.zef"},
        ListCase{"files are ordered by time, not by name",
                 {{"cam_001.zef", 1000, 1100}, {"cam_002.zef", 0, 100}, {"cam_003.zef", 150, 250}},
                 "cam_002.zef",
                 -1,
                 {"cam_002.zef", "cam_003.zef"},
                 "cam_002.zef"},
        ListCase{"an unusable sibling inside a run stays in it",
                 {{"cam_005.zef", 0, 100}, {"cam_006.zef", 150, 200, Kind::Broken}, {"cam_007.zef", 210, 300}},
                 "cam_005.zef",
                 -1,
                 {"cam_005.zef", "cam_006.zef", "cam_007.zef"},
                 "cam_005.zef"},
        ListCase{"a sibling without entries inside a run stays in it",
                 {{"cam_005.zef", 0, 100}, {"cam_006.zef", 0, 0, Kind::Empty}, {"cam_007.zef", 210, 300}},
                 "cam_005.zef",
                 -1,
                 {"cam_005.zef", "cam_006.zef", "cam_007.zef"},
                 "cam_005.zef"},
        ListCase{"an unusable sibling does not bridge a gap",
                 {{"cam_005.zef", 0, 100}, {"cam_006.zef", 150, 200, Kind::Broken}, {"cam_007.zef", 300, 400}},
                 "cam_005.zef",
                 -1,
                 {"cam_005.zef"},
                 "cam_005.zef"},
        ListCase{"an unusable file after the run is left out",
                 {{"cam_005.zef", 0, 100}, {"cam_006.zef", 150, 250}, {"cam_007.zef", 0, 0, Kind::Broken}},
                 "cam_005.zef",
                 -1,
                 {"cam_005.zef", "cam_006.zef"},
                 "cam_005.zef"},
        ListCase{"opening with index 1 opens the second file",
                 {{"cam_005.zef", 0, 100}, {"cam_006.zef", 150, 250}},
                 "cam_005.zef",
                 1,
                 {"cam_005.zef", "cam_006.zef"},
                 "cam_006.zef"},
        ListCase{"an index beyond the list opens the path",
                 {{"cam_005.zef", 0, 100}, {"cam_006.zef", 150, 250}},
                 "cam_005.zef",
                 2,
                 {"cam_005.zef", "cam_006.zef"},
                 "cam_005.zef"},
        ListCase{"only the opened file matches the prefix",
                 {{"cam_005.zef", 0, 100}, {"door_006.zef", 150, 250}},
                 "cam_005.zef",
                 -1,
                 {"cam_005.zef"},
                 "cam_005.zef"},
        ListCase{"numbers wider than three digits",
                 {{"cam_999.zef", 0, 100}, {"cam_1000.zef", 150, 250}},
                 "cam_999.zef",
                 -1,
                 {"cam_999.zef", "cam_1000.zef"},
                 "cam_999.zef"}),
    [](const ::testing::TestParamInfo<ListCase>& i) { return "case" + std::to_string(i.index); });

// A run of rec_001..rec_003 (ends and starts 10 s apart, so rec_003 also
// starts within 119 s of rec_001's end) in which one file has an empty
// index: opened, it lists the rest of the run after it, measured from the
// last file before it with known times; a run never ends at it.
struct UnusableCase {
    // Takes that many files from the start of the table in the test, so 2 leaves out rec_003.
    int files;     // files in the run
    int unusable;  // which one has an empty index (0-based)
    int opened;
    // Positions in the same table, in the order the list must have.
    std::vector<int> expected;
};

void PrintTo(const UnusableCase& c, std::ostream* os) {
    *os << c.files << " files, #" << c.unusable << " unusable, #" << c.opened << " opened";
}

class UnusableFileInARun : public SessionTest, public ::testing::WithParamInterface<UnusableCase> {};

TEST_P(UnusableFileInARun, ListsTheRestOfTheRun) {
    const UnusableCase& c = GetParam();
    // Starts lie 10 s behind the previous end. With rec_002 empty, rec_003 is still 160 - 100 = 60
    // s behind rec_001, so the run holds.
    const Sibling usable[] = {{"rec_001.zef", 0, 100}, {"rec_002.zef", 110, 150}, {"rec_003.zef", 160, 250}};
    std::string folder = fresh_folder("unusable");
    for (int i = 0; i < c.files; ++i) {
        // A copy, so that marking one file as empty leaves the table of names and times unchanged.
        Sibling s = usable[i];
        if (i == c.unusable) s.kind = Kind::Empty;
        make_sibling(folder, s);
    }
    // Must succeed for the empty file too: having no entries does not keep a file from opening.
    ASSERT_TRUE(open(folder + "/" + usable[c.opened].name));
    std::vector<std::string> expected;
    for (int i : c.expected) expected.push_back(folder + "/" + usable[i].name);
    EXPECT_EQ(file_list(), expected);
}

// In {3, 1, 1} the opened rec_002 has no times, so rec_003 is measured from rec_001's end at 100
// and joins, while rec_001 itself, lying before the opened file, is not listed. In {3, 0, 0} no
// file with times comes before the opened one, and the whole run is still listed.
INSTANTIATE_TEST_SUITE_P(Runs, UnusableFileInARun,
                         ::testing::Values(UnusableCase{3, 0, 0, {0, 1, 2}}, UnusableCase{3, 0, 1, {1, 2}},
                                           UnusableCase{3, 0, 2, {2}}, UnusableCase{3, 1, 0, {0, 1, 2}},
                                           UnusableCase{3, 1, 1, {1, 2}}, UnusableCase{3, 1, 2, {2}},
                                           // An unusable file after the last usable one ends no run and
                                           // joins none.
                                           UnusableCase{3, 2, 0, {0, 1}}, UnusableCase{3, 2, 1, {1}},
                                           UnusableCase{3, 2, 2, {2}}, UnusableCase{2, 0, 0, {0, 1}},
                                           UnusableCase{2, 0, 1, {1}}),
                         [](const ::testing::TestParamInfo<UnusableCase>& i) {
                             // GoogleTest wants unique names of letters, digits and underscores.
                             // The three numbers identify a case, as in
                             // 3_files_unusable_0_opened_1.
                             const UnusableCase& c = i.param;
                             return std::to_string(c.files) + "_files_unusable_" + std::to_string(c.unusable) +
                                    "_opened_" + std::to_string(c.opened);
                         });

TEST_F(SessionTest, OnlyVisibleRegularFilesAreSiblings) {
    std::string folder = fresh_folder("hidden");
    ASSERT_TRUE(write_partition(folder + "/cam_001.zef", {T, T + 10}));
    // Starts 10 s after cam_001.zef ends, so the leading dot is what keeps it out, not its time.
    ASSERT_TRUE(write_partition(folder + "/.cam_002.zef", {T + 20, T + 30}));
    ASSERT_EQ(::mkdir((folder + "/cam_003.zef").c_str(), 0777), 0);
    // A pipe would block whoever opens it.
    ASSERT_EQ(::mkfifo((folder + "/cam_005.zef").c_str(), 0666), 0);
    // Starts T + 40, 30 s after cam_001.zef ends, so it belongs to the run without help from the
    // entries that are skipped.
    ASSERT_TRUE(write_partition(folder + "/cam_004.zef", {T + 40, T + 50}));

    ASSERT_TRUE(open(folder + "/cam_001.zef"));
    EXPECT_EQ(file_list(), (std::vector<std::string>{folder + "/cam_001.zef", folder + "/cam_004.zef"}));
}

// Without digits in the file name there is no prefix to compare, so back.zef stays out although it
// was recorded at about the same time.
TEST_F(SessionTest, AFileNameWithoutDigitsIsAListOfItself) {
    // Digits in the folder's name do not make a prefix: every file of the
    // folder would match it.
    std::string folder = fresh_folder("rec5");
    ASSERT_TRUE(write_partition(folder + "/front.zef", {T, T + 10}));
    ASSERT_TRUE(write_partition(folder + "/back.zef", {T + 5, T + 15}));
    ASSERT_TRUE(open(folder + "/front.zef"));
    EXPECT_EQ(file_list(), std::vector<std::string>{folder + "/front.zef"});
}

TEST_F(SessionTest, ARelativePathWithoutDigitsIsAListOfItself) {
    std::string folder = fresh_folder("relative");
    ASSERT_TRUE(write_partition(folder + "/cam.zef", {T, T + 10}));
    ASSERT_TRUE(write_partition(folder + "/cam_001.zef", {T + 20, T + 30}));
    char cwd[4096];
    ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(::chdir(folder.c_str()), 0);
    // The working folder belongs to the whole process, so results are just stored until it is set
    // back; a check that left the test in between would leave later tests in the wrong folder.
    bool opened = open("cam.zef");
    std::vector<std::string> list = file_list();
    // This name is not in the list of the first open, so a new list is made for it.
    bool reopened = open("cam_001.zef");
    std::vector<std::string> numbered = file_list();
    ASSERT_EQ(::chdir(cwd), 0);

    EXPECT_TRUE(opened);
    EXPECT_EQ(list, std::vector<std::string>{"cam.zef"});
    // A relative numbered name scans the current folder.
    EXPECT_TRUE(reopened);
    // Listed as it was given, with no folder put in front.
    EXPECT_EQ(numbered, std::vector<std::string>{"cam_001.zef"});
}

// The loader opens the files of a list by their names: the list must stay
// as it is, without a new folder scan.
TEST_F(SessionTest, OpeningAFileOfTheListKeepsTheList) {
    std::string folder = fresh_folder("keep");
    ASSERT_TRUE(write_partition(folder + "/cam_001.zef", {T, T + 10}));
    ASSERT_TRUE(write_partition(folder + "/cam_002.zef", {T + 20, T + 30}));
    ASSERT_TRUE(open(folder + "/cam_001.zef"));
    char** before = info.files;
    // A file added now would join a rebuilt list.
    ASSERT_TRUE(write_partition(folder + "/cam_003.zef", {T + 40, T + 50}));

    ASSERT_TRUE(open(folder + "/cam_002.zef"));
    // The address is what proves the list was kept. One rebuilt from cam_002.zef would hold
    // cam_002.zef and cam_003.zef, so its count would be 2 as well.
    EXPECT_EQ(info.files, before);
    EXPECT_EQ(info.n_files, 2);
    EXPECT_EQ(open_name(), folder + "/cam_002.zef");
    // The index counts within the kept list, so position 1 opens cam_002.zef although the path
    // names cam_001.zef.
    ASSERT_TRUE(open(folder + "/cam_001.zef", 1));
    EXPECT_EQ(info.files, before);
    EXPECT_EQ(open_name(), folder + "/cam_002.zef");
}

TEST_F(SessionTest, AFileOutsideTheListRebuildsIt) {
    std::string a = fresh_folder("first");
    std::string b = fresh_folder("second");
    ASSERT_TRUE(write_partition(a + "/cam_001.zef", {T, T + 10}));
    ASSERT_TRUE(write_partition(a + "/cam_002.zef", {T + 20, T + 30}));
    ASSERT_TRUE(write_partition(b + "/door_007.zef", {T, T + 10}));
    ASSERT_TRUE(open(a + "/cam_001.zef"));
    // Makes sure there is a list of two to replace before a file from the other folder is opened.
    ASSERT_EQ(info.n_files, 2);
    ASSERT_TRUE(open(b + "/door_007.zef"));
    EXPECT_EQ(file_list(), std::vector<std::string>{b + "/door_007.zef"});
}

}  // namespace
}  // namespace session_test
