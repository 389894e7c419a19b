// Codec parameters of the streams of a recording.
#include "stream_params.h"

#include <climits>
#include <cstring>
#include <string>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/mem.h>
}

namespace libzef {

namespace {

void set_extradata(AVCodecParameters* par, const std::vector<uint8_t>& bytes) {
    if (bytes.empty()) return;
    par->extradata = static_cast<uint8_t*>(av_mallocz(bytes.size() + AV_INPUT_BUFFER_PADDING_SIZE));
    if (!par->extradata) return;
    std::memcpy(par->extradata, bytes.data(), bytes.size());
    par->extradata_size = static_cast<int>(bytes.size());
}

}  // namespace

std::vector<uint8_t> mpeg4_start_of_sequence(int width, int height) {
    // A key picture with a four-byte payload that is no sequence start, and
    // the room the call needs behind it.
    std::vector<uint8_t> record(sizeof(PicHeader) + 4 + ZEF_START_OF_SEQUENCE_ROOM, 0);
    PicHeader* pic = zefReader_generatePicHeader(1, 5, 4, 0, "", width, height, 0);
    if (!pic) return {};
    std::memcpy(record.data(), pic, sizeof(PicHeader));
    zefReader_freePicHeader(pic);
    int size = zefReader_add_start_of_sequence(reinterpret_cast<PicHeader*>(record.data()));
    if (size != 4 + ZEF_START_OF_SEQUENCE_ROOM) return {};
    const uint8_t* sos = record.data() + sizeof(PicHeader);
    return std::vector<uint8_t>(sos, sos + ZEF_START_OF_SEQUENCE_ROOM);
}

int packet_duration_ms(const StreamPlan& plan) {
    if (plan.kind != StreamKind::AUDIO || plan.sample_rate <= 0) return 0;
    return static_cast<int>((int64_t{plan.samples_per_block} * 1000 + plan.sample_rate / 2) / plan.sample_rate);
}

AVStream* create_stream(AVFormatContext* s, const StreamPlan& plan, int64_t end_ms) {
    AVStream* st = avformat_new_stream(s, nullptr);
    if (!st) return nullptr;
    st->id = plan.stream_id;
    // Recorded times are absolute milliseconds; they never wrap.
    st->time_base = AVRational{1, 1000};
    st->pts_wrap_bits = 64;
    st->start_time = plan.first_ms;
    if (end_ms > plan.first_ms) st->duration = end_ms - plan.first_ms;
    av_dict_set(&st->metadata, "title", plan.title.c_str(), 0);

    AVCodecParameters* par = st->codecpar;
    par->codec_id = plan.codec_id;
    if (plan.kind == StreamKind::AUDIO) {
        par->codec_type = AVMEDIA_TYPE_AUDIO;
        par->sample_rate = plan.sample_rate;
        av_channel_layout_default(&par->ch_layout, 1);
        par->block_align = plan.block_align;
        par->bits_per_coded_sample = 4;
        par->frame_size = plan.samples_per_block;
        if (plan.samples_per_block > 0)
            par->bit_rate = int64_t{plan.block_align} * 8 * plan.sample_rate / plan.samples_per_block;
        av_dict_set_int(&st->metadata, "channel", plan.number, 0);
        av_dict_set_int(&st->metadata, "audio_mode", plan.audio_mode, 0);
        return st;
    }
    par->codec_type = AVMEDIA_TYPE_VIDEO;
    par->width = plan.width;
    par->height = plan.height;
    par->format = plan.pix_fmt;
    if (plan.kind == StreamKind::MPEG4) set_extradata(par, mpeg4_start_of_sequence(plan.width, plan.height));
    if (plan.frames >= 2 && plan.last_ms > plan.first_ms) {
        av_reduce(&st->avg_frame_rate.num, &st->avg_frame_rate.den, (plan.frames - 1) * 1000,
                  plan.last_ms - plan.first_ms, INT_MAX);
        // The stream analysis would otherwise take the time base (1000 a
        // second) for the rate, give every picture a duration of 1 ms, and
        // warn on every camera that it could not estimate the rate.
        st->r_frame_rate = st->avg_frame_rate;
    }
    av_dict_set_int(&st->metadata, "camera", plan.number, 0);
    av_dict_set_int(&st->metadata, "utc_offset", plan.utc_offset, 0);
    return st;
}

}  // namespace libzef
