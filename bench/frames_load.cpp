// Loading every frame of a large recording, compared with `cat` of the same
// files in the same run: once with complete JPEG pictures, once with bare
// scans whose header the loader rebuilds. The page cache is warmed first, so
// both sides read from memory and the difference is the loader's own work.
//
//   build/bench/bench_frames_load --benchmark_counters_tabular=true
//   ZEF_BENCH_MB=256 build/bench/bench_frames_load     (a smaller recording)
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "store/format.h"
#include "store/partition.h"
#include "zefreader.h"

// Writes two synthetic recordings to temporary folders when a benchmark first asks for one, then
// times a spawned `cat` and the reader's load loop over the same files. Both rows report the size
// of the files on disk against wall time, so their byte rates compare directly. One static object
// holds the recordings for all rows and removes them at normal exit. The load row also checks that
// as many frames come back as were written.
extern char** environ;

namespace {

constexpr uint32_t T0 = 1600000000;
constexpr int PAYLOAD_BYTES = 96 * 1024;

struct Recording {
    std::string dir;
    std::string first;
    std::vector<std::string> files;
    uint64_t file_bytes = 0;
    int frames = 0;
};

// Applies to each recording. Unset, zero, negative or non-numeric values give 1024 MiB; "256"
// gives 256 << 20 = 268435456 bytes.
uint64_t wanted_bytes() {
    const char* mb = std::getenv("ZEF_BENCH_MB");
    long v = mb ? std::atol(mb) : 1024;
    return static_cast<uint64_t>(v > 0 ? v : 1024) << 20;
}

// A picture record: header, then either a JPEG file (SOI, APP0, SOS, scan
// bytes, EOI) or the scan bytes alone.
std::vector<uint8_t> make_picture(int i, bool bare_scan) {
    std::vector<uint8_t> payload;
    if (!bare_scan) {
        // Segment lengths count their own two bytes: SOI 2 + APP0 2 + 16 + SOS 2 + 12 = 34 bytes.
        const uint8_t head[] = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F', 0, 1, 2, 0, 0, 1, 0, 1, 0, 0,
                                0xFF, 0xDA, 0x00, 0x0C, 3, 1, 0, 2, 0x11, 3, 0x11, 0, 0x3F, 0};
        payload.assign(head, head + sizeof head);
    }
    int scan = PAYLOAD_BYTES + (i % 13) * 100;
    // Seeding from the picture number makes every run write the same bytes. The modulo below keeps
    // values in 0 to 254, so no JPEG marker can appear inside the scan and end the picture early.
    uint32_t x = 2463534242u + static_cast<uint32_t>(i);
    for (int k = 0; k < scan; ++k) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        payload.push_back(static_cast<uint8_t>(x % 255));  // never 0xFF
    }
    if (!bare_scan) {
        payload.push_back(0xFF);
        payload.push_back(0xD9);
    }
    PicHeader pic{};
    pic.version = ZEF_PIC_VERSION;
    pic.mode = bare_scan ? 1 : 0;
    pic.cam = 1 + i % 4;
    pic.vid_format = i % 2;
    // The payload length without the zero bytes that pad the record to a multiple of four.
    pic.size = static_cast<int32_t>(payload.size());
    pic.factor = 50;
    // 25 pictures a second, 40 ms apart: picture 30 gets T0 + 1 and 200 ms.
    pic.session_time = T0 + static_cast<uint32_t>(i / 25);
    pic.milliseconds = static_cast<uint32_t>(i % 25) * 40;
    pic.format.target_pixels = 704;
    pic.format.target_lines = 576;
    std::vector<uint8_t> record(sizeof pic);
    std::memcpy(record.data(), &pic, sizeof pic);
    record.insert(record.end(), payload.begin(), payload.end());
    while (record.size() % 4) record.push_back(0);
    return record;
}

Recording make_recording(const char* name, bool bare_scan) {
    Recording rec;
    char tmpl[] = "/tmp/zefbench.XXXXXX";
    if (!mkdtemp(tmpl)) return rec;
    rec.dir = tmpl;
    std::string base = rec.dir + "/" + name + "_1";
    PartitionContext* ctx = partition_write_initialise(base.c_str(), PARTITION_WANT_DATA | PARTITION_WANT_INDEX,
                                                       100000, IDX_64);
    if (!ctx) return rec;
    uint64_t target = wanted_bytes();
    uint64_t written = 0;
    // Stops at the first failed write or once the target is reached, overshooting by less than one
    // record. Only accepted records count in `frames`, which the load is later checked against.
    for (int i = 0; written < target; ++i) {
        std::vector<uint8_t> r = make_picture(i, bare_scan);
        PicHeader pic;
        std::memcpy(&pic, r.data(), sizeof pic);
        if (partition_write_data(ctx, r.data(), static_cast<int>(r.size()), pic.session_time, pic.cam - 1,
                                 pic.vid_format) < 0)
            break;
        written += r.size();
        ++rec.frames;
    }
    // Read before the close, after which ctx is not touched. Files count from 0, so a file_no of 2
    // means three files.
    int n_files = ctx->file_no + 1;
    partition_close_write(ctx);
    // Sizes are taken after the close, from the finished files, so they cover everything `cat`
    // will read and not just the records.
    for (int k = 0; k < n_files; ++k) {
        rec.files.push_back(partition_file_name(base, k));
        FILE* f = std::fopen(rec.files.back().c_str(), "rb");
        if (f) {
            std::fseek(f, 0, SEEK_END);
            rec.file_bytes += static_cast<uint64_t>(std::ftell(f));
            std::fclose(f);
        }
    }
    rec.first = rec.files.front();
    return rec;
}

// The files go first, since rmdir removes only an empty folder.
void remove_recording(const Recording& rec) {
    for (const std::string& f : rec.files) std::remove(f.c_str());
    if (!rec.dir.empty()) ::rmdir(rec.dir.c_str());
}

bool run_cat(const Recording& rec) {
    // The pointers borrow from rec.files, and the list must end with a null pointer.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>("cat"));
    for (const std::string& f : rec.files) argv.push_back(const_cast<char*>(f.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, "cat", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return false;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Loads every frame once; the number of frames delivered.
int load_all(const Recording& rec, std::vector<uint8_t>& buffer, uint64_t& payload_bytes) {
    FrameInfo info{};
    zefReader_initFrameInfo(&info, static_cast<int>(buffer.size()), buffer.data());
    DisplaySettings settings;
    zefReader_setDisplaySettingsDefaults(&settings);
    int frames = 0;
    payload_bytes = 0;
    if (zefReader_loadZefFile(nullptr, rec.first.c_str(), -1, &info, 0) == 1) {
        for (;;) {
            // Negative ends the loop, zero is passed over uncounted, and a positive result is
            // added up as payload bytes.
            int r = zefReader_loadFrame(&info, &settings, nullptr);
            if (r < 0) break;
            if (r > 0) {
                ++frames;
                payload_bytes += static_cast<uint64_t>(r);
            }
        }
    }
    zefReader_closeZefFile(&info);
    return frames;
}

// The member initialisers write both recordings before the constructor body runs, so the warming
// reads find finished files.
struct Recordings {
    Recording jpeg = make_recording("jpeg", false);
    Recording bare = make_recording("bare", true);
    Recordings() {
        zefReader_setLogLevel(ZEF_LOG_ERROR);
        run_cat(jpeg);  // warm the page cache
        run_cat(bare);
    }
    ~Recordings() {
        remove_recording(jpeg);
        remove_recording(bare);
    }
};

Recordings& recordings() {
    static Recordings r;
    return r;
}

const Recording& pick(int which) { return which == 0 ? recordings().jpeg : recordings().bare; }

void BM_Cat(benchmark::State& state) {
    // Fetched before the timed loop, so making the recordings is not measured.
    const Recording& rec = pick(static_cast<int>(state.range(0)));
    for (auto _ : state)
        if (!run_cat(rec)) state.SkipWithError("cat failed");
    state.SetBytesProcessed(static_cast<int64_t>(rec.file_bytes) * state.iterations());
    state.counters["files"] = static_cast<double>(rec.files.size());
    state.SetLabel(state.range(0) == 0 ? "jpeg" : "bare scans");
}

void BM_LoadEveryFrame(benchmark::State& state) {
    const Recording& rec = pick(static_cast<int>(state.range(0)));
    // Allocated once, outside the timing. The largest stored payload is 98304 + 1200 + 36 = 99540
    // bytes, well under this 1 MiB.
    std::vector<uint8_t> buffer(1 << 20);
    uint64_t payload = 0;
    int frames = 0;
    for (auto _ : state) {
        frames = load_all(rec, buffer, payload);
        // A load that stops early would look fast, so a wrong count turns the row into an error.
        if (frames != rec.frames) state.SkipWithError("not every frame was delivered");
    }
    state.SetBytesProcessed(static_cast<int64_t>(rec.file_bytes) * state.iterations());
    state.counters["frames"] = frames;
    state.counters["files"] = static_cast<double>(rec.files.size());
    state.SetLabel(state.range(0) == 0 ? "jpeg" : "bare scans");
}

// 0: complete JPEG pictures, 1: bare scans.
BENCHMARK(BM_Cat)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
// Wall time is used for both rows because `cat` works in a child process, which this process's own
// CPU time would miss.
BENCHMARK(BM_LoadEveryFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
