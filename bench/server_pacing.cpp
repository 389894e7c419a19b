// Pacing of a display stream: 200 pictures are served at speed 1 and at
// speed 4 to a socket read by a client thread, which notes when each part
// has arrived. Reported: how far the gaps between arrivals are from the
// recorded distances divided by the speed (p50, p99, max, in ms).
//
//   build/bench/bench_server_pacing --benchmark_counters_tabular=true
#include <benchmark/benchmark.h>
#include <ftw.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "zefreader.h"

namespace {

// Measures how evenly a recording is streamed. The recording and a server configuration naming it
// are written once, on first use; each run then serves it into one end of a socket pair while a
// thread parses the other end and stamps every completed part. The arrival gaps are compared with
// the recorded times kept in memory, and the absolute differences go into percentiles.
constexpr int FRAMES = 200;
constexpr uint32_t T0 = 1600000000;
// Recorded distances between pictures, in turn (ms).
constexpr uint32_t DISTANCES[] = {20, 40, 60, 80, 100, 33, 67};
// One round of the seven distances is 400 ms. The 199 gaps between 200 pictures are 28 rounds and
// three more (20 + 40 + 60), so the last picture lies at 11,320 ms: about 11.3 s of streaming at
// speed 1 and 2.8 s at speed 4.
constexpr int DISTANCE_COUNT = sizeof DISTANCES / sizeof DISTANCES[0];

using Clock = std::chrono::steady_clock;

std::vector<uint8_t> picture_record(uint32_t at_ms, int seed) {
    PicHeader pic{};
    pic.version = ZEF_PIC_VERSION;
    pic.cam = 1;
    pic.vid_format = 0;
    pic.size = 2000;
    // The time is split into whole seconds and a rest: picture 20, at 1133 ms, gets T0 + 1 and 133
    // ms.
    pic.session_time = T0 + at_ms / 1000;
    pic.milliseconds = at_ms % 1000;
    std::memcpy(pic.res, "CIF ", 4);
    std::snprintf(pic.title, sizeof pic.title, "Bench");
    pic.format.target_pixels = 352;
    pic.format.target_lines = 288;
    std::vector<uint8_t> r(sizeof pic + pic.size);
    std::memcpy(r.data(), &pic, sizeof pic);
    for (int i = 0; i < pic.size; ++i) r[sizeof pic + i] = static_cast<uint8_t>(seed + i);
    // The JPEG start marker goes in after the fill loop, which would otherwise overwrite it.
    r[sizeof pic] = 0xFF;
    r[sizeof pic + 1] = 0xD8;
    return r;
}

// A result other than 0 ends the nftw walk, so the first entry that cannot be removed leaves the
// rest in place.
int remove_entry(const char* path, const struct stat*, int, struct FTW*) { return ::remove(path); }

// A recording of FRAMES pictures in a private folder, served as "bench":1.
struct BenchRecording {
    std::string folder;
    std::vector<uint32_t> times_ms;  // recorded time of each picture, from the first
    bool written = false;            // every picture is in the finished file

    BenchRecording() {
        char tmpl[] = "/tmp/zefbench.XXXXXX";
        folder = mkdtemp(tmpl) ? tmpl : "/tmp";
        // The configuration file written further down lies below this folder, so the variable has
        // to be set before anything is served.
        setenv("APPDATA", (folder + "/appdata").c_str(), 1);
        std::string base = folder + "/pacing";
        FrameInfo info{};
        written = zefReader_initWritePartition(&info, base.c_str(), 0) == 1;
        uint32_t t = 0;
        for (int i = 0; i < FRAMES; ++i) {
            times_ms.push_back(t);
            std::vector<uint8_t> r = picture_record(t, i);
            // info only borrows the record: r lives for one turn of the loop, so the pointer is
            // set anew before each write.
            info.buffer = r.data();
            info.buffer_size = static_cast<int32_t>(r.size());
            info.frame_flags = 0x20;
            if (zefReader_writePartition(&info) != static_cast<int>(r.size())) written = false;
            t += DISTANCES[i % DISTANCE_COUNT];
        }
        if (zefReader_closeWritePartition(&info) != 1) written = false;
        std::string qmt = folder + "/appdata/QMT";
        ::mkdir((folder + "/appdata").c_str(), 0755);
        ::mkdir(qmt.c_str(), 0755);
        FILE* f = std::fopen((qmt + "/zefreader.json").c_str(), "w");
        if (f) {
            // The host name and port must match those in the CgiRequest of BM_StreamPacing, which
            // is how the request is tied to this file.
            std::fprintf(f, "{\"version\": 4, \"servers\": [{\"hostname\": \"bench\", \"port\": 1, \"zeffile\": \"%s.zef\"}]}\n",
                         base.c_str());
            std::fclose(f);
        }
    }
    ~BenchRecording() {
        // When mkdtemp failed, folder is the shared /tmp and must not be deleted. FTW_DEPTH visits
        // a folder's contents before the folder, as remove needs it empty, and FTW_PHYS keeps the
        // walk from following symbolic links.
        if (folder != "/tmp") nftw(folder.c_str(), remove_entry, 16, FTW_DEPTH | FTW_PHYS);
    }
};

const BenchRecording& recording() {
    static BenchRecording r;
    return r;
}

// Reads the stream and notes when each part is complete.
std::vector<Clock::time_point> read_parts(int fd) {
    std::vector<Clock::time_point> arrivals;
    std::string got;
    // Offset just past the last complete part. It moves only when a part is complete, so a part
    // cut off by the end of a read is searched for again from the same place after the next one.
    size_t at = 0;
    char buf[65536];
    ssize_t n;
    const std::string key = "Content-length: ";
    while ((n = read(fd, buf, sizeof buf)) > 0) {
        got.append(buf, static_cast<size_t>(n));
        // One read can bring several parts, or the end of one and the start of another, so parsing
        // goes on until something is incomplete.
        while (true) {
            size_t k = got.find(key, at);
            if (k == std::string::npos) break;
            size_t end = got.find("\r\n\r\n", k);
            if (end == std::string::npos) break;
            // stoul stops at the first character that is not a digit, so further header lines
            // after the length do no harm.
            size_t length = std::stoul(got.substr(k + key.size(), end - k - key.size()));
            // The 4 is the blank line's "\r\n\r\n". With end at 100 and a length of 2000, the part
            // counts as arrived once 2104 bytes are there.
            if (end + 4 + length > got.size()) break;
            arrivals.push_back(Clock::now());
            at = end + 4 + length;
        }
    }
    return arrivals;
}

// Nearest rank on a sorted copy, so the caller's order is kept; p must be above 0. For 199 values,
// 0.50 gives rank 100 (index 99), 0.99 gives rank 198 and 1.0 the largest.
double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    size_t i = static_cast<size_t>(std::ceil(p * static_cast<double>(v.size()))) - 1;
    return v[std::min(i, v.size() - 1)];
}

void BM_StreamPacing(benchmark::State& state) {
    const BenchRecording& rec = recording();
    if (!rec.written) {
        state.SkipWithError("the recording to serve could not be written");
        return;
    }
    const int speed = static_cast<int>(state.range(0));
    std::vector<double> deviation;
    int sent = 0;
    for (auto _ : state) {
        int sv[2];
        if (socketpair(AF_UNIX, SOCK_STREAM, 0, sv) != 0) {
            state.SkipWithError("socketpair failed");
            return;
        }
        std::vector<Clock::time_point> arrivals;
        // The thread fills arrivals by reference, so the vector may be read only after join.
        std::thread client([&] { arrivals = read_parts(sv[1]); });
        std::string query = "ffmult=" + std::to_string(speed);
        char prog[] = "bench";
        char* argv[] = {prog, nullptr};
        CgiRequest req{query.c_str(), nullptr, "bench", "1"};
        sent = zefReader_display_cgi(sv[0], 1, argv, &req);
        // Closing the serving end gives the client its end of file; without it read_parts would
        // keep waiting and join would not return.
        close(sv[0]);
        client.join();
        close(sv[1]);
        for (size_t i = 1; i < arrivals.size() && i < rec.times_ms.size(); ++i) {
            double gap = std::chrono::duration<double, std::milli>(arrivals[i] - arrivals[i - 1]).count();
            // Dividing as double keeps fractions: 33 ms at speed 4 is 8.25 ms. The longest
            // recorded distance is 100 ms, so the 2500 ms cap does not come into play here.
            double expected = std::min(2500.0, (rec.times_ms[i] - rec.times_ms[i - 1]) / static_cast<double>(speed));
            deviation.push_back(std::fabs(gap - expected));
        }
    }
    state.counters["frames"] = sent;
    state.counters["p50_ms"] = percentile(deviation, 0.50);
    state.counters["p99_ms"] = percentile(deviation, 0.99);
    state.counters["max_ms"] = percentile(deviation, 1.0);
}

}  // namespace

// One iteration already yields a gap for each pair of pictures. Real time is reported because a
// paced stream mostly waits, which CPU time would not show.
BENCHMARK(BM_StreamPacing)->Arg(1)->Arg(4)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
