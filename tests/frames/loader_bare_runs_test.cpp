// Bare scans in a row from one camera are read with room already left for
// the header the loader puts in front of them. Whatever follows (a complete
// picture of the same camera, another camera, text blocks, bitmaps, a
// damaged header), every frame must come out exactly as the first picture of
// a camera does, which is read plainly.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>

#include "frames/loader_fixture.h"
#include "frames/reader_state.h"
#include "support/jpeg_codec.h"

namespace loader_test {
namespace {

struct Frame {
    int result = 0;
    Bytes bytes;  // the buffer up to the end of the payload
    long data_at = -1;
    std::optional<std::string> text;
    int32_t stream_id = 0;
    uint32_t image_time = 0;
    int32_t image_ms = 0;

    bool operator==(const Frame& o) const {
        return result == o.result && bytes == o.bytes && data_at == o.data_at && text == o.text &&
               stream_id == o.stream_id && image_time == o.image_time && image_ms == o.image_ms;
    }
};

void PrintTo(const Frame& f, std::ostream* os) {
    *os << "{result " << f.result << ", " << f.bytes.size() << " bytes, data at " << f.data_at << ", stream "
        << f.stream_id << ", time " << f.image_time << "." << f.image_ms << "}";
}

Frame frame_of(const FrameInfo& info, int r) {
    Frame f;
    f.result = r;
    if (r > 0 && info.data) {
        f.data_at = info.data - info.buffer;
        f.bytes.assign(info.buffer, info.data + r);
        if (info.text) f.text = std::string(info.text);
        f.stream_id = info.stream_id;
        f.image_time = info.image_time;
        f.image_ms = info.image_ms;
    }
    return f;
}

Bytes scan_of(int cam, unsigned seed) {
    return zef_test::strip_to_scan(zef_test::encode_test_jpeg(48, 32, 40, cam % 2, seed));
}

Bytes bare(int cam, uint32_t second, const std::string& text, const Bytes& bitmap_block = {}) {
    zef_test::VideoSpec v;
    v.cam = cam;
    v.vid_format = cam % 2;
    v.mode = zef_test::PIC_MODE_BARE_SCAN;
    v.factor = 40;
    v.width = 48;
    v.height = 32;
    v.session_time = T0 + second;
    v.milliseconds = 1250;  // delivered as 250
    if (!text.empty()) v.text_block = text + '\0';
    v.payload = scan_of(cam, second);
    v.bitmap_block = bitmap_block;
    return zef_test::make_video_record(v);
}

Bytes complete(int cam, uint32_t second) {
    zef_test::VideoSpec v;
    v.cam = cam;
    v.session_time = T0 + second;
    v.text_block = std::string("complete") + '\0';
    v.payload = zef_test::encode_test_jpeg(48, 32, 40, 0, second);
    return zef_test::make_video_record(v);
}

class BareScanRuns : public LoaderTest {
  protected:
    // Every frame of the recording, loaded one after another.
    std::vector<Frame> in_a_row(const std::string& path) {
        EXPECT_TRUE(open(path));
        std::vector<Frame> frames;
        for (int r; frames.size() < 100 && (r = load()) >= 0;) frames.push_back(frame_of(info, r));
        return frames;
    }
    // Each entry read first, from a fresh record, with the bitmaps it brings.
    std::vector<Frame> one_by_one(const std::string& path, int entries) {
        std::vector<Frame> frames;
        for (int k = 0; k < entries; ++k) {
            FrameInfo fresh{};
            std::vector<uint8_t> buf(buffer.size());
            zefReader_initFrameInfo(&fresh, static_cast<int>(buf.size()), buf.data());
            EXPECT_EQ(zefReader_loadZefFile(nullptr, path.c_str(), -1, &fresh, 0), 1);
            DisplaySettings s;
            zefReader_setDisplaySettingsDefaults(&s);
            s.seek_position = k;
            do {
                const int r = zefReader_loadFrame(&fresh, &s, nullptr);
                Frame f = frame_of(fresh, r);
                // Compared by offsets: the two records use different buffers.
                frames.push_back(f);
            } while (!fresh.state->pending.empty());
            zefReader_closeZefFile(&fresh);
        }
        return frames;
    }
};

TEST_F(BareScanRuns, FramesMatchTheFirstPictureOfACamera) {
    const Bytes block = zef_test::make_bitmap_block({zef_test::make_pbm("mask-gate", 16, 2)});
    Bytes broken = bare(1, 8, "");
    broken[12] = 13;  // vid_format 13: a corrupt header, reported and passed over
    const std::vector<Bytes> records = {
        bare(1, 0, "a"),
        complete(2, 1),
        bare(1, 2, "a longer text block of the entrance camera, fifty"),
        bare(1, 3, "gate", block),
        complete(2, 4),
        complete(1, 5),  // camera 1 sends a complete picture now
        bare(1, 6, ""),
        bare(1, 7, ""),
        broken,
        bare(1, 9, "after the broken one"),
        bare(3, 10, "third camera"),
        bare(3, 11, "third camera again"),
    };
    const std::string path = write_recording("bare_runs", records);
    ASSERT_FALSE(path.empty());
    const std::vector<Frame> row = in_a_row(path);
    const std::vector<Frame> single = one_by_one(path, static_cast<int>(records.size()));
    ASSERT_EQ(row.size(), records.size() + 1);  // the bitmap of picture 3
    EXPECT_EQ(row, single);

    // And the bare scans decode as the pictures they were cut from.
    int decoded = 0;
    for (const Frame& f : row) {
        if (f.result <= 0 || f.bytes[12] > 1) continue;  // bitmaps have vid_format 101
        std::vector<uint8_t> pixels;
        int w = 0, h = 0;
        EXPECT_TRUE(zef_test::decode_jpeg(f.bytes.data() + f.data_at, static_cast<size_t>(f.result), pixels, w, h));
        ++decoded;
    }
    EXPECT_EQ(decoded, static_cast<int>(records.size()) - 1);
}

}  // namespace
}  // namespace loader_test
