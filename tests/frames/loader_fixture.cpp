/*
 * Builds the recordings the loader tests read and steps the reader through them. Records made in
 * memory go to disk either through the support writer or byte by byte in write_hand_made, and the
 * returned or given path is then passed to open. From there load advances one frame at a time,
 * with info, settings and buffer as the state shared between calls. Results therefore depend on
 * the order of loads, and a test that needs an earlier payload must copy it with delivered first.
 */
#include "frames/loader_fixture.h"

#include <cstdio>
#include <cstring>

#include "store/format.h"

namespace loader_test {

// The seed also varies the length argument between 40 and 46: seed 1 gives 41, seed 7 gives 40.
Bytes picture(int cam, uint32_t seconds, uint32_t ms, uint8_t seed) {
    zef_test::VideoSpec recipe;
    recipe.cam = cam;
    recipe.session_time = T0 + seconds;
    recipe.milliseconds = ms;
    recipe.payload = zef_test::make_jpeg_payload({}, 40 + seed % 7, seed);
    return zef_test::make_video_record(recipe);
}

Bytes payload_of(const Bytes& record) {
    PicHeader pic;
    // Copied out because a byte vector gives no alignment guarantee for PicHeader. The record must
    // hold at least a full header.
    std::memcpy(&pic, record.data(), sizeof pic);
    auto begin = record.begin() + static_cast<long>(sizeof pic + pic.start_offset);
    return Bytes(begin, begin + pic.size);
}

std::string write_recording(const std::string& folder, const std::vector<Bytes>& records, int max_entries) {
    std::string dir = zef_test::make_temp_subdir(folder);
    // The writer takes the path without its extension, while the returned path carries ".zef".
    if (zef_test::write_recording(dir + "/rec_1", records, max_entries) <= 0) return "";
    return dir + "/rec_1.zef";
}

namespace {

// Stores the low byte first on any host and drops the bits above 16: 0x12345 becomes 45 23.
void put16(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
void put32(uint8_t* p, uint32_t v) {
    put16(p, v);
    put16(p + 2, v >> 16);
}

int entry_size_of(int index_type) {
    switch (index_type) {
        case 1: return 16;
        case 2: return 52;
        case 3: return 20;
        case 4: return 56;
        default: return 64;
    }
}

}  // namespace

bool write_hand_made(const std::string& path, const std::vector<HandEntry>& entries, int index_type) {
    const int entry_size = entry_size_of(index_type);
    Bytes data;
    std::vector<uint8_t> index(entries.size() * static_cast<size_t>(entry_size), 0);
    for (size_t i = 0; i < entries.size(); ++i) {
        const HandEntry& e = entries[i];
        uint8_t* p = index.data() + i * static_cast<size_t>(entry_size);
        // Offsets count from the start of the data header, so the first record sits at
        // sizeof(DataHeader). This must run before the record is appended below, while data.size()
        // is still its start.
        put32(p, static_cast<uint32_t>(sizeof(DataHeader) + data.size()));
        put32(p + 4, static_cast<uint32_t>(e.record.size()));
        put32(p + 8, e.time);
        if (index_type == 5) {
            put32(p + 12, static_cast<uint32_t>(e.channel));
            put32(p + 16, e.flags);
            put16(p + 60, e.ms);
        } else {
            put16(p + 12, e.ms);
            if (index_type == 3) {
                put16(p + 14, static_cast<uint32_t>(e.channel));
                put16(p + 18, e.flags);
            } else if (index_type == 1) {
                p[14] = static_cast<uint8_t>(e.channel);
                p[15] = static_cast<uint8_t>(e.flags);
            } else {
                // Layouts 2 and 4 pack six channel bits with flag bits 8 and 9. Channel 1 with
                // flags 0x201 gives 0x81 here and 0x01 in the next byte.
                p[14] = static_cast<uint8_t>((e.channel & 0x3F) | ((e.flags >> 8) & 3) << 6);
                p[15] = static_cast<uint8_t>(e.flags);
            }
        }
        data.insert(data.end(), e.record.begin(), e.record.end());
    }
    // Taken from the ends of the list, not searched for, so entries should be passed in time
    // order.
    uint32_t first = entries.empty() ? 0 : entries.front().time;
    uint32_t last = entries.empty() ? 0 : entries.back().time;

    FileHeader fh{};
    fh.magic_no = PARTITION_MAGIC_NO;
    fh.first_data_time = static_cast<int32_t>(first);
    fh.last_data_time = static_cast<int32_t>(last);
    fh.n_sections = 2;
    SectionEntry sections[2]{};
    const int32_t data_at = sizeof fh + sizeof sections;
    sections[0] = {SECTION_DATA, data_at, static_cast<int32_t>(sizeof(DataHeader) + data.size())};
    sections[1] = {SECTION_INDEX, data_at + sections[0].size,
                   static_cast<int32_t>(sizeof(IndexHeader) + index.size())};
    DataHeader dh{};
    dh.magic_no = DATA_MAGIC_NO;
    dh.n_entries = static_cast<int32_t>(entries.size());
    dh.first_data_time = first;
    dh.last_data_time = last;
    dh.n_data_types = 16;
    IndexHeader ih{};
    ih.magic_no = INDEX_MAGIC_NO;
    ih.n_entries = static_cast<int32_t>(entries.size());
    ih.entry_size = entry_size;
    ih.index_type = index_type;

    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    // Empty blocks are skipped because fwrite returns 0 for a zero size, which would count as a
    // failure.
    bool ok = std::fwrite(&fh, sizeof fh, 1, f) == 1 && std::fwrite(sections, sizeof sections, 1, f) == 1 &&
              std::fwrite(&dh, sizeof dh, 1, f) == 1 &&
              (data.empty() || std::fwrite(data.data(), data.size(), 1, f) == 1) &&
              std::fwrite(&ih, sizeof ih, 1, f) == 1 &&
              (index.empty() || std::fwrite(index.data(), index.size(), 1, f) == 1);
    // fclose comes first so that the file is closed even after a failed write, and an error while
    // flushing also yields false.
    return std::fclose(f) == 0 && ok;
}

void LoaderTest::SetUp() {
    zefReader_initFrameInfo(&info, static_cast<int>(buffer.size()), buffer.data());
    zefReader_setDisplaySettingsDefaults(&settings);
}

// Runs after a failed assertion too, so tests need no closing code of their own for info.
void LoaderTest::TearDown() { zefReader_closeZefFile(&info); }

bool LoaderTest::open(const std::string& path, int index) {
    return zefReader_loadZefFile(nullptr, path.c_str(), index, &info, 0) == 1;
}

Bytes LoaderTest::delivered(int length) const {
    if (!info.data || length <= 0) return {};
    return Bytes(info.data, info.data + length);
}

// A result of 0 adds no time but still uses up one of the limit's rounds, so the loop ends even if
// the reader never reports the end.
std::vector<int> LoaderTest::load_all_times(int limit) {
    std::vector<int> times;
    for (int i = 0; i < limit; ++i) {
        int r = load();
        if (r < 0) break;
        if (r > 0) times.push_back(static_cast<int>(info.image_time - T0));
    }
    return times;
}

}  // namespace loader_test
