// What the loader tests share: recordings written from records made in the
// test, a FrameInfo with a buffer, default playback settings, and a hand-made
// ZEF file for index layouts the writer does not produce.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/frame_records.h"
#include "support/test_env.h"
#include "zefreader.h"

namespace loader_test {

using zef_test::Bytes;

constexpr uint32_t T0 = 1600000000;

// A picture of camera `cam` at T0 + seconds, with a JPEG payload that differs
// per `seed`.
Bytes picture(int cam, uint32_t seconds, uint32_t ms = 0, uint8_t seed = 1);

// The payload bytes of a record made by make_video_record (header and text
// block skipped, `size` bytes).
Bytes payload_of(const Bytes& video_record);

// Writes the records into a new folder as "<folder>/rec_1.zef", ... and returns
// the first file's path ("" on failure).
std::string write_recording(const std::string& folder, const std::vector<Bytes>& records, int max_entries = 100000);

// One index entry of a hand-made file: the record and the flags its entry
// carries.
struct HandEntry {
    Bytes record;
    uint32_t flags;
    uint32_t time;
    uint16_t ms;
    int channel;
};
// Writes a ZEF file with an index of layout `index_type` (1..5) by hand.
bool write_hand_made(const std::string& path, const std::vector<HandEntry>& entries, int index_type);

class LoaderTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    bool open(const std::string& path, int index = -1);
    int load(int* file_changed = nullptr) { return zefReader_loadFrame(&info, &settings, file_changed); }
    // The payload just delivered.
    Bytes delivered(int length) const;
    // Loads until the recording ends; the image times (seconds after T0) in
    // the order delivered.
    std::vector<int> load_all_times(int limit = 1000);

    std::vector<uint8_t> buffer = std::vector<uint8_t>(1 << 20);
    FrameInfo info{};
    DisplaySettings settings{};
};

}  // namespace loader_test
