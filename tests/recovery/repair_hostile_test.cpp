// Record headers whose lengths contradict themselves: the scan takes none of
// them for a record, always ends, and what it writes needs no repair again.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "recovery_support.h"
#include "support/store_builders.h"
#include "support/test_env.h"
#include "zefreader.h"

namespace zef_test {
namespace {

constexpr size_t PIC_STATUS_AT = 40;

Bytes picture_with_status(uint32_t status, const Bytes& after_payload) {
    VideoSpec v;
    v.payload = make_jpeg_payload({}, 200, 3);
    Bytes r = make_video_record(v);
    std::memcpy(r.data() + PIC_STATUS_AT, &status, 4);
    r.insert(r.end(), after_payload.begin(), after_payload.end());
    return r;
}

struct Hostile {
    const char* name;
    std::vector<Bytes> records;  // the data section, as it stands
    bool cut_file;               // the file ends inside the last record
    int recovered;
    int cut_short;
};

class HostileHeaders : public testing::TestWithParam<Hostile> {};

TEST_P(HostileHeaders, NoneIsTakenForARecordAndTheScanEnds) {
    ZefFileRecipe recipe;
    recipe.records = GetParam().records;
    recipe.index_section = false;
    Bytes file = build_zef(recipe);
    if (GetParam().cut_file) file.resize(file.size() - 8);
    const std::string dir = make_temp_subdir(std::string("hostile-") + GetParam().name);
    write_bytes(dir + "/in.zef", file);
    ZefRepairReport report;
    const std::string out = dir + "/out.zef";
    ASSERT_EQ(zefReader_repairPartition((dir + "/in.zef").c_str(), out.c_str(), &report), GetParam().recovered);
    EXPECT_EQ(report.cut_short, GetParam().cut_short);
    EXPECT_GT(report.bytes_not_placed, 0);
    if (GetParam().recovered > 0) {
        EXPECT_EQ(zefReader_repairPartition(out.c_str(), nullptr, &report), 0) << "the repaired file is whole";
        EXPECT_EQ(report.bytes_not_placed, 0);
    }
}

const Bytes kAudio = audio_record(1, 1000000000, 0, 64);
// A bitmap block whose length, 0, would not even hold its own length field.
const Bytes kZeroBlock = picture_with_status(0x10800, Bytes(8, 0));
// A trailer whose length word lies beyond the end of the file.
const Bytes kTrailerPastTheEnd = picture_with_status(0x10, {});

INSTANTIATE_TEST_SUITE_P(Repair, HostileHeaders,
                         testing::Values(Hostile{"bitmap_block_of_length_0", {kAudio, kZeroBlock, kAudio}, false, 2, 0},
                                         Hostile{"trailer_word_past_the_end", {kAudio, kTrailerPastTheEnd}, true, 1, 1}),
                         [](const testing::TestParamInfo<Hostile>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zef_test
