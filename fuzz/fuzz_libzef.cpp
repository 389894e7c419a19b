// The libzef input as the conversion engine opens it: libzef_open_input
// with the engine's options, the stream analysis (small probe), then
// av_read_frame to the end, a seek by time and a few more reads. The input
// is a recording of records the fuzzer shaped, over one or more files, or
// (inputs starting with 'Z') the file's bytes themselves. Packets must name
// a stream that exists, carry their bytes, and a file list side data must
// hold paths of the recording's files.
#include <cstring>
#include <string>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/log.h>
}

#include "libzef.h"
#include "store/partition.h"
#include "support/fuzz_env.h"
#include "support/record_maker.h"

namespace {

constexpr int MAX_PACKETS = 300;
constexpr int KEEP_SIDE_DATA = 0x40000;

void check_packet(AVFormatContext* s, const AVPacket* pkt) {
    fuzz::require(pkt->stream_index >= 0 && pkt->stream_index < static_cast<int>(s->nb_streams),
                  "a packet names a stream that exists");
    fuzz::require(pkt->size >= 0 && (pkt->size == 0 || pkt->data), "a packet carries its bytes");
    for (int i = 0; i < pkt->side_data_elems; ++i) {
        int count = 0;
        char** files = nullptr;
        if (!libzef_file_list_of(&pkt->side_data[i], &count, &files)) continue;
        fuzz::require(count >= 1 && count <= 64 && files, "a file list names files");
        for (int k = 0; k < count; ++k)
            fuzz::require(files[k] && std::strncmp(files[k], fuzz::env_dir().c_str(), fuzz::env_dir().size()) == 0,
                          "every listed file is one of the recording's");
    }
    for (int k = 0; k < libzef_text_count(s); ++k) {
        LibzefText t;
        fuzz::require(libzef_text_at(s, k, &t) == 1 && t.text, "every text counted is there");
    }
}

int read_some(AVFormatContext* s, AVPacket* pkt, int limit) {
    int read = 0, errors = 0;
    while (read < limit && errors < 8) {
        const int r = av_read_frame(s, pkt);
        if (r == AVERROR_EOF) break;
        if (r < 0) {
            ++errors;
            continue;
        }
        check_packet(s, pkt);
        av_packet_unref(pkt);
        ++read;
    }
    return read;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::env_init("libzef");
    partition_set_size_mb(PARTITION_SIZE_MIN_MB);
    av_log_set_level(AV_LOG_QUIET);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& dir = fuzz::env_dir();
    fuzz::remove_files(dir, ".zef");
    const std::string path = dir + "/rec_000.zef";
    if (size > 0 && data[0] == 'Z') {
        if (!fuzz::write_file(path, data + 1, size - 1)) return 0;
    } else {
        FuzzedDataProvider in(data, size);
        const int per_file = in.ConsumeBool() ? 0 : in.ConsumeIntegralInRange<int>(2, 8);
        std::vector<fuzz::MadeRecord> records = fuzz::make_records(in, 24);
        fuzz::write_recording(dir + "/rec_000", records, per_file ? per_file : 64, nullptr);
    }

    AVDictionary* options = nullptr;
    av_dict_set(&options, "max_delay", "0", 0);
    av_dict_set(&options, "correct_ts_overflow", "0", 0);
    AVFormatContext* s = nullptr;
    const int opened = libzef_open_input(&s, path.c_str(), &options);
    av_dict_free(&options);
    if (opened < 0) return 0;
    s->flags |= KEEP_SIDE_DATA;
    s->max_analyze_duration = 500000;
    s->probesize = 32768;
    if (avformat_find_stream_info(s, nullptr) >= 0) {
        AVPacket* pkt = av_packet_alloc();
        read_some(s, pkt, MAX_PACKETS);
        if (s->nb_streams > 0) {
            const AVStream* st = s->streams[0];
            const int64_t at = st->start_time == AV_NOPTS_VALUE ? 0 : st->start_time;
            if (av_seek_frame(s, 0, at + 1500, AVSEEK_FLAG_BACKWARD) >= 0) read_some(s, pkt, 8);
            if (avformat_seek_file(s, -1, INT64_MIN, at * 1000, INT64_MAX, 0) >= 0) read_some(s, pkt, 8);
        }
        av_packet_free(&pkt);
    }
    avformat_close_input(&s);
    return 0;
}
