// The settings file: loading, saving, version rules and the server lookup.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/appdata.h"
#include "services/settings.h"
#include "support/test_env.h"
#include "zefreader.h"

namespace {

void write_settings(const std::string& text) {
    ASSERT_TRUE(ensure_folder(shared_data_folder() + "/QMT"));
    std::ofstream(settings_file_path(), std::ios::binary) << text;
}

std::string read_settings() {
    std::ifstream in(settings_file_path());
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

int list_length(const ServerEntry* e) {
    int n = 0;
    for (; e; e = e->next) ++n;
    return n;
}

class SettingsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        settings_reset_for_tests();
        std::remove(settings_file_path().c_str());
    }
    void TearDown() override { settings_reset_for_tests(); }
    zef_test::LogCapture log;
};

TEST_F(SettingsTest, LoadsServersInFileOrderWithDefaultsForMissingValues) {
    write_settings(R"({"version": 4, "servers": [
        {"hostname": "cam-a", "port": 8080, "zeffile": "/rec/a.zef"},
        {"hostname": null, "zeffile": "/rec/b.zef"},
        {"hostname": "cam-c", "port": -3, "zeffile": null}
    ]})");
    ServerEntry* head = nullptr;
    zefReader_getSettings(&head);
    ASSERT_EQ(list_length(head), 3);
    EXPECT_STREQ(head->hostname, "cam-a");
    EXPECT_EQ(head->port, 8080);
    EXPECT_STREQ(head->zeffile, "/rec/a.zef");
    EXPECT_STREQ(head->next->hostname, "localhost");
    EXPECT_EQ(head->next->port, 80);
    EXPECT_STREQ(head->next->zeffile, "/rec/b.zef");
    EXPECT_EQ(head->next->next->port, 80);
    EXPECT_STREQ(head->next->next->zeffile, "");
    EXPECT_TRUE(settings_loaded());
    EXPECT_TRUE(log.has("Loading settings from " + settings_file_path(), ZEF_LOG_INFO));
}

struct RefusedFile {
    const char* name;
    std::string text;
    std::string message;
};

class SettingsRefused : public SettingsTest, public ::testing::WithParamInterface<RefusedFile> {};

TEST_P(SettingsRefused, LogsTheReasonAndLoadsNoServer) {
    write_settings(GetParam().text);
    zefReader_loadSettings();
    ServerEntry* head = reinterpret_cast<ServerEntry*>(1);
    zefReader_getSettings(&head);  // may load again: still nothing
    EXPECT_EQ(head, nullptr);
    EXPECT_TRUE(log.has(GetParam().message, ZEF_LOG_ERROR)) << GetParam().name;
}

const std::string kUnknown = "Settings file unknown formatFile format version = ";

INSTANTIATE_TEST_SUITE_P(
    Files, SettingsRefused,
    ::testing::Values(
        RefusedFile{"version3", R"({"version":3,"servers":[{"hostname":"x","port":1,"zeffile":"y"}]})",
                    "Obsolete settings file found"},
        RefusedFile{"version0", R"({"version":0})", "Obsolete settings file found"},
        RefusedFile{"version5", R"({"version":5,"servers":[]})", kUnknown + "5.  Supported versions = 4"},
        RefusedFile{"negative", R"({"version":-2})", kUnknown + "-2.  Supported versions = 4"},
        RefusedFile{"noversion", R"({"servers":[]})", kUnknown + "-1.  Supported versions = 4"},
        RefusedFile{"notjson", "this is not json", kUnknown + "-1.  Supported versions = 4"},
        RefusedFile{"stringversion", R"({"version":"4"})", kUnknown + "-1.  Supported versions = 4"},
        // Only the first 10240 bytes are read: this one is cut inside its
        // padding and no longer parses.
        RefusedFile{"cutbythelimit", R"({"version":4,"servers":[],"pad":")" + std::string(10240, ' ') + R"("})",
                    kUnknown + "-1.  Supported versions = 4"}),
    [](const ::testing::TestParamInfo<RefusedFile>& info) { return std::string(info.param.name); });

// Each server is taken member by member: a value of the wrong type or too
// long costs that value (its default, with a warning), never the file.
struct LenientFile {
    const char* name;
    std::string servers;  // the "servers" value
    std::vector<std::string> expected;  // "hostname:port:zeffile" per entry
    int warnings;
};

class SettingsTakenByRules : public SettingsTest, public ::testing::WithParamInterface<LenientFile> {};

TEST_P(SettingsTakenByRules, EveryServerLoadsWithDefaultsForWhatCannotBeUsed) {
    const LenientFile& c = GetParam();
    write_settings(R"({"version":4,"servers":)" + c.servers + "}");
    ServerEntry* head = nullptr;
    zefReader_getSettings(&head);
    std::vector<std::string> got;
    for (ServerEntry* e = head; e; e = e->next)
        got.push_back(std::string(e->hostname) + ":" + std::to_string(e->port) + ":" + e->zeffile);
    EXPECT_EQ(got, c.expected);
    EXPECT_TRUE(settings_loaded());
    int warnings = 0;
    for (const zef_test::LogLine& line : log.lines()) warnings += line.level == ZEF_LOG_WARNING;
    EXPECT_EQ(warnings, c.warnings);
}

const std::string kLongPath(260, 'p');
const std::string kLongHost(300, 'h');

INSTANTIATE_TEST_SUITE_P(
    Files, SettingsTakenByRules,
    ::testing::Values(
        LenientFile{"portastext", R"([{"hostname":"a","port":"8080","zeffile":"/a.zef"},{"hostname":"b","port":81}])",
                    {"a:80:/a.zef", "b:81:"}, 1},
        LenientFile{"hostnottext", R"([{"hostname":"a"},{"hostname":12,"zeffile":"/b.zef"}])",
                    {"a:80:", "localhost:80:/b.zef"}, 1},
        LenientFile{"pathnottext", R"([{"hostname":"a","port":82,"zeffile":["x"]}])", {"a:82:"}, 1},
        LenientFile{"servernotobject", R"([{"hostname":"a"}, 7, {"hostname":"c"}])",
                    {"a:80:", "localhost:80:", "c:80:"}, 1},
        LenientFile{"pathtoolong", R"([{"hostname":"a","zeffile":")" + kLongPath + R"("},{"hostname":"b"}])",
                    {"a:80:", "b:80:"}, 1},
        LenientFile{"hosttoolong", R"([{"hostname":")" + kLongHost + R"(","port":83}])",
                    {std::string(259, 'h') + ":83:"}, 1},
        LenientFile{"serversnotlist", R"({"hostname":"x"})", {}, 1},
        LenientFile{"noservers", "null", {}, 0}),
    [](const ::testing::TestParamInfo<LenientFile>& info) { return std::string(info.param.name); });

TEST_F(SettingsTest, AFileLongerThanTheLimitLoadsWhatItsFirst10240BytesHold) {
    write_settings(R"({"version":4,"servers":[{"hostname":"far","port":8081,"zeffile":"/far.zef"}]})" +
                   std::string(20000, '\n'));
    ServerEntry* head = nullptr;
    zefReader_getSettings(&head);
    ASSERT_EQ(list_length(head), 1);
    EXPECT_STREQ(head->hostname, "far");
    EXPECT_EQ(head->port, 8081);
    EXPECT_STREQ(head->zeffile, "/far.zef");
}

TEST_F(SettingsTest, LongestFittingStringsLoad) {
    std::string path(259, 'p');
    write_settings(R"({"version":4,"servers":[{"hostname":"a","zeffile":")" + path + R"("}]})");
    ServerEntry* head = nullptr;
    zefReader_getSettings(&head);
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(std::string(head->zeffile), path);
}

TEST_F(SettingsTest, MissingFileLogsAndKeepsTheLoadedFlag) {
    zefReader_loadSettings();
    EXPECT_TRUE(log.has("Settings loading failed", ZEF_LOG_ERROR));
    EXPECT_FALSE(settings_loaded());
}

TEST_F(SettingsTest, EmptyFileLeavesTheListUnloadedSoItIsReadAgain) {
    write_settings("");
    ServerEntry* head = nullptr;
    zefReader_getSettings(&head);
    EXPECT_EQ(head, nullptr);
    EXPECT_FALSE(settings_loaded());
    write_settings(R"({"version":4,"servers":[{"hostname":"late","port":81,"zeffile":"/r.zef"}]})");
    zefReader_getSettings(&head);
    ASSERT_NE(head, nullptr);
    EXPECT_STREQ(head->hostname, "late");
}

TEST_F(SettingsTest, SaveWritesFormattedJsonInTheFixedOrderAndLoadsBack) {
    ZefServerSelector sel{"cam-a", 8080};
    ServerEntry* e = settings_lookup_server(&sel);
    std::snprintf(e->zeffile, sizeof e->zeffile, "/rec/a.zef");
    zefReader_saveSettings();
    EXPECT_EQ(read_settings(),
              "{\n\t\"version\":\t4,\n\t\"servers\":\t[{\n\t\t\t\"hostname\":\t\"cam-a\",\n"
              "\t\t\t\"port\":\t8080,\n\t\t\t\"zeffile\":\t\"/rec/a.zef\"\n\t\t}]\n}");
    EXPECT_TRUE(log.has("Saving settings to " + settings_file_path(), ZEF_LOG_INFO));
    EXPECT_EQ(log.count_containing("Settings saved, "), 1);

    zefReader_clearSettings();
    zefReader_loadSettings();
    ServerEntry* head = nullptr;
    zefReader_getSettings(&head);
    ASSERT_EQ(list_length(head), 1);
    EXPECT_STREQ(head->hostname, "cam-a");
    EXPECT_EQ(head->port, 8080);
    EXPECT_STREQ(head->zeffile, "/rec/a.zef");
}

TEST_F(SettingsTest, SavingAnEmptyListWritesVersionAndEmptyServersAndKeepsLoaded) {
    ASSERT_FALSE(settings_loaded());
    zefReader_saveSettings();
    EXPECT_EQ(read_settings(), "{\n\t\"version\":\t4,\n\t\"servers\":\t[]\n}");
    EXPECT_FALSE(settings_loaded());
}

// A loaded list may print longer than the 10240 bytes a load reads (300
// servers of "{}" print as some 18 KB): saving such a list must not leave a
// file that no longer loads. It is written without the layout's blanks when
// that fits, and otherwise not at all, the old file kept.
struct LongList {
    const char* name;
    int servers;
    const char* host;  // every server's host name
    enum { formatted, unformatted, refused } saved;
};

void PrintTo(const LongList& c, std::ostream* os) { *os << c.name; }

class SettingsSavedLong : public SettingsTest, public ::testing::WithParamInterface<LongList> {};

TEST_P(SettingsSavedLong, LeavesAFileThatLoadsTheSameList) {
    const LongList& c = GetParam();
    std::string text = R"({"version":4,"servers":[)";
    for (int i = 0; i < c.servers; ++i) text += std::string(i ? "," : "") + R"({"hostname":")" + c.host + R"("})";
    text += "]}";
    ASSERT_LE(text.size(), 10240u);
    write_settings(text);
    zefReader_loadSettings();
    ASSERT_TRUE(settings_loaded());
    zefReader_saveSettings();
    const std::string saved = read_settings();
    switch (c.saved) {
        case LongList::formatted: EXPECT_NE(saved.find("\n\t"), std::string::npos); break;
        case LongList::unformatted: EXPECT_EQ(saved.find('\n'), std::string::npos); break;
        case LongList::refused:
            EXPECT_EQ(saved, text);
            EXPECT_EQ(log.count_containing("Settings saving failed, the servers take "), 1);
            break;
    }
    EXPECT_LE(saved.size(), 10240u);
    zefReader_clearSettings();
    zefReader_loadSettings();
    ServerEntry* head = nullptr;
    zefReader_getSettings(&head);
    ASSERT_EQ(list_length(head), c.servers);
    for (ServerEntry* e = head; e; e = e->next) {
        EXPECT_STREQ(e->hostname, c.host);
        EXPECT_EQ(e->port, 80);
    }
}

INSTANTIATE_TEST_SUITE_P(Lists, SettingsSavedLong,
                         ::testing::Values(LongList{"few_servers_formatted", 20, "h", LongList::formatted},
                                           LongList{"many_servers_unformatted", 200, "h", LongList::unformatted},
                                           LongList{"too_many_servers_refused", 300, "h", LongList::refused}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(SettingsTest, SaveReportsAFolderThatCannotBeMade) {
    std::string blocker = zef_test::make_temp_subdir("blocked") + "/file";
    std::ofstream(blocker) << "not a folder";
    std::string old = std::getenv("APPDATA");
    setenv("APPDATA", blocker.c_str(), 1);
    zefReader_saveSettings();
    setenv("APPDATA", old.c_str(), 1);
    EXPECT_TRUE(log.has("Settings saving failed, couldn't create file", ZEF_LOG_ERROR));
}

TEST_F(SettingsTest, LookupWithoutRequestGivesTheHeadMakingLocalhostWhenEmpty) {
    ServerEntry* e = settings_lookup_server(nullptr);
    ASSERT_NE(e, nullptr);
    EXPECT_STREQ(e->hostname, "localhost");
    EXPECT_EQ(e->port, 80);
    EXPECT_STREQ(e->zeffile, "");
    EXPECT_EQ(settings_lookup_server(nullptr), e);
}

TEST_F(SettingsTest, LookupInALoadedListFindsOrAppends) {
    write_settings(R"({"version":4,"servers":[{"hostname":"a","port":81,"zeffile":"/a.zef"},
                                              {"hostname":"b","port":82,"zeffile":"/b.zef"}]})");
    ServerEntry* head = nullptr;
    zefReader_getSettings(&head);
    ZefServerSelector b{"b", 82};
    EXPECT_STREQ(settings_lookup_server(&b)->zeffile, "/b.zef");
    ZefServerSelector other_port{"b", 83};
    ServerEntry* added = settings_lookup_server(&other_port);
    EXPECT_STREQ(added->hostname, "b");
    EXPECT_EQ(added->port, 83);
    EXPECT_STREQ(added->zeffile, "");
    ZefServerSelector upper{"B", 82};  // host names compare case-sensitively
    settings_lookup_server(&upper);
    ZefServerSelector no_port{"c", 0};
    EXPECT_EQ(settings_lookup_server(&no_port)->port, 80);
    zefReader_getSettings(&head);
    EXPECT_EQ(list_length(head), 5);
}

TEST_F(SettingsTest, LookupWithoutLoadedListStartsAFreshOne) {
    ZefServerSelector sel{"127.0.0.1", 8081};
    ServerEntry* e = settings_lookup_server(&sel);
    EXPECT_STREQ(e->hostname, "127.0.0.1");
    EXPECT_EQ(e->port, 8081);
    EXPECT_TRUE(settings_loaded());
    ServerEntry* head = nullptr;
    zefReader_getSettings(&head);  // loaded: the file is not read
    EXPECT_EQ(head, e);
    EXPECT_EQ(list_length(head), 1);
}

TEST_F(SettingsTest, ClearForgetsTheCurrentEntry) {
    ServerEntry* e = settings_lookup_server(nullptr);
    settings_set_current_entry(e);
    zefReader_clearSettings();
    EXPECT_EQ(settings_current_entry(), nullptr);
    ServerEntry* head = reinterpret_cast<ServerEntry*>(1);
    zefReader_getSettings(&head);
    EXPECT_EQ(head, nullptr);
}

}  // namespace
