// Real decoders judge what the maker wrote, as the reader delivers it:
// libjpeg every JPEG picture (bare scans rebuilt by the library), libavcodec
// the MPEG-4 pictures after the library's start of sequence, and the IMA
// ADPCM blocks, whose times must agree exactly with their sample counts.
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "synth_support.h"

namespace synth_test {
namespace {

class Decode : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        report_ = new zefsynth::Report(make_recording("decode", rich_options()));
        frames_ = new std::vector<Loaded>(read_back(report_->files.front().path));
    }
    static void TearDownTestSuite() {
        delete report_;
        delete frames_;
    }
    static const zefsynth::CameraReport& camera(int cam) { return report_->cameras[static_cast<size_t>(cam - 1)]; }
    static zefsynth::Report* report_;
    static std::vector<Loaded>* frames_;
};
zefsynth::Report* Decode::report_ = nullptr;
std::vector<Loaded>* Decode::frames_ = nullptr;

// Pixels of the band the recorder's text is drawn on (the top left
// corner): dark behind bright glyphs.
void expect_text_band(const Bytes& luma, int width, int cam) {
    const int scale = std::max(1, (width + 200) / 352);
    int dark = 0, bright = 0;
    for (int y = 4 * scale; y < 11 * scale; ++y)
        for (int x = 4 * scale; x < 4 * scale + 60 * scale; ++x) {
            const uint8_t v = luma[static_cast<size_t>(y) * width + x];
            dark += v < 110;
            bright += v > 215;
        }
    EXPECT_GT(dark, 40 * scale * scale) << "camera " << cam << ": no dark text band";
    EXPECT_GT(bright, 30 * scale * scale) << "camera " << cam << ": no bright glyphs";
}

TEST_F(Decode, EveryJpegPictureDecodesAtItsCamerasSizeAndSampling) {
    std::map<int, Bytes> last_luma;
    std::map<int, int> decoded, changed;
    for (const Loaded& f : *frames_) {
        if (f.kind != Kind::video || (f.vid_format != 0 && f.vid_format != 1)) continue;
        const zefsynth::CameraReport& c = camera(f.stream_id);
        int width = 0, height = 0, v_sampling = 0;
        Bytes luma;
        ASSERT_TRUE(decode_jpeg(f.payload, width, height, v_sampling, &luma))
            << "camera " << f.stream_id << " at " << f.time_ms;
        EXPECT_EQ(width, c.width);
        EXPECT_EQ(height, c.height);
        EXPECT_EQ(v_sampling, f.vid_format == 1 ? 2 : 1) << "camera " << f.stream_id;
        if (decoded[f.stream_id]++ == 0) expect_text_band(luma, width, f.stream_id);
        Bytes& before = last_luma[f.stream_id];
        changed[f.stream_id] += !before.empty() && before != luma;
        before = std::move(luma);
    }
    for (const zefsynth::CameraReport& c : report_->cameras) {
        if (c.codec != "mjpeg") continue;
        EXPECT_EQ(decoded[c.cam], c.pictures) << "camera " << c.cam;
        // The scene moves and the drawn time changes: no two pictures alike.
        EXPECT_EQ(changed[c.cam], c.pictures - 1) << "camera " << c.cam;
    }
}

TEST_F(Decode, Mpeg4PicturesDecodeAfterTheLibrarysStartOfSequence) {
    const zefsynth::CameraReport& c = camera(5);
    ASSERT_EQ(c.codec, "mpeg4");
    std::vector<Bytes> stored, opened;
    int keys = 0;
    for (const Loaded& f : *frames_) {
        if (f.kind != Kind::video || f.stream_id != 5) continue;
        if (stored.empty()) {
            EXPECT_EQ(f.vid_format, 5) << "the stream starts with a key picture";
        }
        const bool key = f.vid_format == 5;
        keys += key;
        if (!key) {
            EXPECT_EQ(f.vid_format, 4);
        }
        // Stored as the recorder stores it: every picture starts with its VOP.
        ASSERT_GE(f.payload.size(), 4u);
        EXPECT_EQ(f.payload[0] | f.payload[1], 0);
        EXPECT_EQ(f.payload[2], 1);
        EXPECT_EQ(f.payload[3], 0xB6);
        stored.push_back(f.payload);
        opened.push_back(key ? with_start_of_sequence(f) : f.payload);
        if (key) {
            EXPECT_EQ(opened.back().size(), f.payload.size() + 28);
        }
    }
    ASSERT_EQ(static_cast<int64_t>(stored.size()), c.pictures);
    EXPECT_EQ(keys, c.key_pictures);
    EXPECT_GE(keys, 2) << "groups of pictures, not all key pictures";
    EXPECT_LT(keys, c.pictures);

    Mpeg4Result result = decode_mpeg4(opened);
    EXPECT_EQ(result.errors, 0);
    ASSERT_EQ(static_cast<int64_t>(result.sizes.size()), c.pictures);
    for (const auto& size : result.sizes) {
        EXPECT_EQ(size.first, c.width);
        EXPECT_EQ(size.second, c.height);
    }
    // The stream headers really are left out: without ours nothing decodes.
    EXPECT_TRUE(decode_mpeg4(stored).sizes.empty());
}

TEST_F(Decode, AudioBlocksDecodeToTheirSamplesAtTheirExactTimes) {
    const zefsynth::AudioReport& a = report_->audio;
    ASSERT_TRUE(a.present);
    EXPECT_EQ(a.sample_rate, 8000);
    EXPECT_EQ(a.block_align, 256);
    EXPECT_EQ(a.samples_per_block, 505);
    EXPECT_EQ(a.mode, zefsynth::AUDIO_MODE_IMA_ADPCM);
    std::vector<Bytes> blocks;
    std::vector<int64_t> times;
    for (const Loaded& f : *frames_) {
        if (f.kind != Kind::audio) continue;
        EXPECT_EQ(f.stream_id, 256);
        EXPECT_EQ(f.vid_format, a.mode);
        EXPECT_EQ(f.payload.size(), static_cast<size_t>(a.block_align));
        blocks.push_back(f.payload);
        times.push_back(f.time_ms);
    }
    ASSERT_EQ(static_cast<int64_t>(blocks.size()), a.blocks);
    ASSERT_GE(blocks.size(), 40u);
    EXPECT_EQ(a.samples, a.blocks * a.samples_per_block);

    // Each block's time is that of its first sample, to the millisecond.
    for (size_t k = 0; k < times.size(); ++k)
        EXPECT_EQ(times[k], times[0] + (static_cast<int64_t>(k) * a.samples_per_block * 1000 + a.sample_rate / 2) / a.sample_rate)
            << "block " << k;
    // So a reader measuring the rate from the times finds it.
    const double measured = static_cast<double>((blocks.size() - 1) * a.samples_per_block) * 1000.0 /
                            static_cast<double>(times.back() - times.front());
    EXPECT_NEAR(measured, a.sample_rate, a.sample_rate * 0.001);

    const auto decoded = decode_adpcm(blocks, a.sample_rate, a.block_align);
    ASSERT_EQ(decoded.size(), blocks.size());
    double energy = 0;
    int64_t crossings = 0, samples = 0;
    for (size_t k = 0; k < decoded.size(); ++k) {
        ASSERT_EQ(decoded[k].size(), static_cast<size_t>(a.samples_per_block)) << "block " << k;
        for (size_t i = 0; i < decoded[k].size(); ++i) {
            energy += static_cast<double>(decoded[k][i]) * decoded[k][i];
            if (i > 0 && (decoded[k][i - 1] < 0) != (decoded[k][i] < 0)) ++crossings;
        }
        samples += static_cast<int64_t>(decoded[k].size());
    }
    // A tone a person hears: loud enough, and between 400 and 1600 Hz.
    const double rms = std::sqrt(energy / static_cast<double>(samples));
    EXPECT_GT(rms, 0.2 * 32767);
    EXPECT_LT(rms, 0.3 * 32767);
    const double hz = static_cast<double>(crossings) / 2 / (static_cast<double>(samples) / a.sample_rate);
    EXPECT_GT(hz, 400);
    EXPECT_LT(hz, 1600);
}

}  // namespace
}  // namespace synth_test
