// Reading a 1 GiB recording (four cameras, one of them MPEG-4, IMA ADPCM
// audio, 50 MiB partition files) through libzef, packet by packet as the
// conversion engine reads it, against the library's frame loader loop
// alone; and opening (every stream found) a recording of one file against
// the 1 GiB one. The recordings are made once by the recording maker under
// the build folder and kept.
//
// Two reference rows tell where the difference goes: the recording's own
// packets (streams, times, flags) replayed through av_read_frame by an input
// that does nothing else, which is what libavformat costs per packet, and
// libzef and the replay with libavformat's filling in of packet fields left
// on (libzef turns it off: its packets come complete).
#include <benchmark/benchmark.h>
#include <sys/stat.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>
}

#include "libav/replay_input.h"
#include "libzef.h"
#include "synth.h"
#include "zefreader.h"

namespace {

struct Recording {
    const char* name;
    double seconds;
};
// About 1 MiB of records per second of this scene.
const Recording kOneFile = {"one_file", 40};
const Recording kOneGiB = {"one_gib", 1010};

// The first file of the recording, made when it is not there yet.
std::string recording(const Recording& r) {
    const std::string dir = std::string(ZEF_BENCH_DATA_DIR) + "/libzef";
    const std::string base = dir + "/" + r.name + "_000";
    const std::string done = base + ".made";
    struct stat st;
    if (::stat(done.c_str(), &st) == 0) return base + ".zef";
    ::mkdir(ZEF_BENCH_DATA_DIR, 0777);
    ::mkdir(dir.c_str(), 0777);
    zefsynth::Options o;
    o.base = base;
    o.cameras = 4;
    o.seconds = r.seconds;
    o.fps = 25;
    o.audio = true;
    o.mpeg4 = true;
    o.partition_bytes = 50 << 20;
    o.reuse_pictures = 50;
    o.keep_manifest = false;
    zefsynth::Report report;
    if (!zefsynth::write_recording(o, report)) return "";
    std::ofstream(done) << report.files.size() << " files, " << report.bytes << " bytes\n";
    return base + ".zef";
}

AVFormatContext* open_like_engine(const std::string& path, bool fill_in = false) {
    AVDictionary* options = nullptr;
    av_dict_set(&options, "max_delay", "0", 0);
    av_dict_set(&options, "correct_ts_overflow", "0", 0);
    AVFormatContext* s = nullptr;
    int r = libzef_open_input(&s, path.c_str(), &options);
    av_dict_free(&options);
    if (r < 0) return nullptr;
    s->flags |= 0x40000;
    if (fill_in) s->flags &= ~AVFMT_FLAG_NOFILLIN;
    s->max_analyze_duration = 500000;
    s->probesize = 32768;
    if (avformat_find_stream_info(s, nullptr) < 0) avformat_close_input(&s);
    return s;
}

// A pass's time shared out over the `n` frames or packets it read.
benchmark::Counter ns_each(benchmark::State& state, int64_t n) {
    return benchmark::Counter(static_cast<double>(n) * static_cast<double>(state.iterations()),
                              benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void count_packets(benchmark::State& state, int64_t packets) {
    state.counters["packets"] = static_cast<double>(packets);
    state.counters["per_packet"] = ns_each(state, packets);
}

// Reads every packet of `s` and closes it.
int64_t read_all(AVFormatContext*& s, AVPacket* pkt, int64_t* bytes) {
    int64_t packets = 0;
    *bytes = 0;
    while (av_read_frame(s, pkt) == 0) {
        *bytes += pkt->size;
        ++packets;
        av_packet_unref(pkt);
    }
    avformat_close_input(&s);
    return packets;
}

void BM_LoaderLoop(benchmark::State& state) {
    const std::string path = recording(kOneGiB);
    std::vector<uint8_t> buffer(8 << 20);
    int64_t bytes = 0, frames = 0;
    for (auto _ : state) {
        FrameInfo info;
        std::memset(&info, 0, sizeof info);
        zefReader_initFrameInfo(&info, static_cast<int>(buffer.size()), buffer.data());
        if (zefReader_loadZefFile(nullptr, path.c_str(), -1, &info, 0) != 1) {
            state.SkipWithError("cannot open the recording");
            break;
        }
        DisplaySettings play;
        zefReader_setDisplaySettingsDefaults(&play);
        bytes = frames = 0;
        for (int n; (n = zefReader_loadFrame(&info, &play, nullptr)) >= 0;) {
            if (n == 0) continue;
            benchmark::DoNotOptimize(info.data[0]);
            bytes += n;
            ++frames;
        }
        zefReader_closeZefFile(&info);
    }
    state.SetBytesProcessed(bytes * state.iterations());
    state.counters["frames"] = static_cast<double>(frames);
    state.counters["per_frame"] = ns_each(state, frames);
}

// Arg 1: libavformat fills in packet fields as for any other input.
void BM_LibzefRead(benchmark::State& state) {
    const std::string path = recording(kOneGiB);
    const bool fill_in = state.range(0) != 0;
    AVPacket* pkt = av_packet_alloc();
    int64_t bytes = 0, packets = 0;
    for (auto _ : state) {
        AVFormatContext* s = open_like_engine(path, fill_in);
        if (!s) {
            state.SkipWithError("cannot open the recording");
            break;
        }
        packets = read_all(s, pkt, &bytes);
    }
    av_packet_free(&pkt);
    state.SetBytesProcessed(bytes * state.iterations());
    count_packets(state, packets);
    state.SetLabel(fill_in ? "libavformat fills in" : "as the engine reads");
}

// libzef's read_packet called directly, past av_read_frame: the demuxer's
// own work over the loader's, with nothing of libavformat's per packet.
void BM_LibzefReadPacketOnly(benchmark::State& state) {
    const std::string path = recording(kOneGiB);
    AVPacket* pkt = av_packet_alloc();
    int64_t bytes = 0, packets = 0;
    for (auto _ : state) {
        AVFormatContext* s = open_like_engine(path);
        if (!s) {
            state.SkipWithError("cannot open the recording");
            break;
        }
        // What stream analysis read ahead is left aside: it is the same for
        // every row.
        bytes = packets = 0;
        while (libzef_demuxer.read_packet(s, pkt) == 0) {
            bytes += pkt->size;
            ++packets;
            av_packet_unref(pkt);
        }
        avformat_close_input(&s);
    }
    av_packet_free(&pkt);
    state.SetBytesProcessed(bytes * state.iterations());
    count_packets(state, packets);
}

// The packets of the 1 GiB recording as libzef delivers them, without their
// payloads, read once.
const ReplayScript* recording_script() {
    static ReplayScript script;
    static bool made = false;
    if (made) return script.packets.empty() ? nullptr : &script;
    made = true;
    AVFormatContext* s = open_like_engine(recording(kOneGiB));
    if (!s) return nullptr;
    for (unsigned i = 0; i < s->nb_streams; ++i) {
        AVCodecParameters* par = avcodec_parameters_alloc();
        if (par) avcodec_parameters_copy(par, s->streams[i]->codecpar);
        script.streams.push_back(par);
        script.frame_rates.push_back(s->streams[i]->avg_frame_rate);
    }
    AVPacket* pkt = av_packet_alloc();
    int64_t bytes = 0;
    while (av_read_frame(s, pkt) == 0) {
        script.packets.push_back({pkt->pts, pkt->duration, pkt->stream_index, pkt->flags & AV_PKT_FLAG_KEY});
        bytes += pkt->size;
        av_packet_unref(pkt);
    }
    av_packet_free(&pkt);
    avformat_close_input(&s);
    if (!script.packets.empty()) script.payload_size = static_cast<int>(bytes / static_cast<int64_t>(script.packets.size()));
    return script.packets.empty() ? nullptr : &script;
}

// Arg 1: libavformat fills in packet fields.
void BM_LibavformatAlone(benchmark::State& state) {
    const ReplayScript* script = recording_script();
    const bool fill_in = state.range(0) != 0;
    AVPacket* pkt = av_packet_alloc();
    int64_t bytes = 0, packets = 0;
    for (auto _ : state) {
        AVFormatContext* s = script ? open_replay_input(*script, fill_in) : nullptr;
        if (!s) {
            state.SkipWithError("cannot replay the recording's packets");
            break;
        }
        packets = read_all(s, pkt, &bytes);
    }
    av_packet_free(&pkt);
    count_packets(state, packets);
    state.SetLabel(fill_in ? "the same packets replayed, libavformat fills in" : "the same packets replayed");
}

// Opening: the run's files are listed, every file's headers looked at, and
// the first frames of the first file read; the time should not grow with
// the recording's length.
void BM_LibzefOpen(benchmark::State& state) {
    const Recording& r = state.range(0) == 0 ? kOneFile : kOneGiB;
    const std::string path = recording(r);
    unsigned streams = 0;
    int files = 0;
    for (auto _ : state) {
        AVFormatContext* s = open_like_engine(path);
        if (!s) {
            state.SkipWithError("cannot open the recording");
            break;
        }
        streams = s->nb_streams;
        AVPacket* pkt = av_packet_alloc();
        if (av_read_frame(s, pkt) == 0)
            for (int i = 0; i < pkt->side_data_elems; ++i) {
                char** list;
                libzef_file_list_of(&pkt->side_data[i], &files, &list);
            }
        av_packet_free(&pkt);
        avformat_close_input(&s);
    }
    state.SetLabel(r.name);
    state.counters["streams"] = streams;
    state.counters["files"] = files;
}

}  // namespace

BENCHMARK(BM_LoaderLoop)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LibzefRead)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LibzefReadPacketOnly)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LibavformatAlone)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LibzefOpen)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(20);

BENCHMARK_MAIN();
