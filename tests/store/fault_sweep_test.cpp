// Every file call failing in turn. A small recording of three files is
// written through the writing exports, and then played through the frame
// loader, once for each n with the n-th open, read, seek, write, resize or
// create failing (and each write cut short in turn): the writer never leaves
// a file that describes a record it does not hold, a record it lost is
// reported by a write or by the close, the loader never delivers other bytes
// than the record it names, and every failure reaches the caller or the log.
#include <gtest/gtest.h>

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "store/file_faults.h"
#include "store/partition.h"
#include "support/fault_sweep.h"
#include "support/frame_records.h"
#include "support/store_builders.h"
#include "support/test_env.h"
#include "zefreader.h"

using namespace zef_test;

namespace {

constexpr int RECORDS = 10;
constexpr int PER_FILE = 4;  // three files: 4, 4 and 2 records

// Pictures of two cameras with an audio block now and then, of different
// sizes, each with bytes of its own.
std::vector<Bytes> recording_records() {
    std::vector<Bytes> records;
    for (int i = 0; i < RECORDS; ++i) {
        if (i % 4 == 3) {
            AudioSpec a;
            a.session_time = 1600000000u + static_cast<uint32_t>(i);
            a.payload = Bytes(64 + 8 * i, static_cast<uint8_t>(i + 1));
            records.push_back(make_audio_record(a));
        } else {
            VideoSpec v;
            v.cam = 1 + i % 2;
            v.session_time = 1600000000u + static_cast<uint32_t>(i);
            v.payload = make_jpeg_payload({}, 200 + 150 * i, static_cast<uint8_t>(i));
            records.push_back(make_video_record(v));
        }
    }
    return records;
}

uint32_t flags_of(const Bytes& record) {
    uint32_t version;
    std::memcpy(&version, record.data(), 4);
    return version == ZEF_AUD_VERSION ? 0x2 : 0x20;
}

std::vector<std::string> files_in(const std::string& dir) {
    std::vector<std::string> out;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d))
            if (std::strstr(e->d_name, ".zef")) out.push_back(dir + "/" + e->d_name);
        closedir(d);
    }
    std::sort(out.begin(), out.end());
    return out;
}

// The records every file of the folder describes (files that do not open
// describe none).
std::vector<Bytes> described_in(const std::string& dir) {
    std::vector<Bytes> out;
    for (const std::string& path : files_in(dir)) {
        std::vector<Bytes> records = records_described_by(path);
        out.insert(out.end(), records.begin(), records.end());
    }
    return out;
}

void remove_folder(const std::string& dir) {
    for (const std::string& path : files_in(dir)) std::remove(path.c_str());
    rmdir(dir.c_str());
}

struct WriteRun {
    std::vector<int> results;  // of each write
    int closed = 0;
};

WriteRun write_through_exports(const std::string& base, const std::vector<Bytes>& records) {
    WriteRun run;
    FrameInfo info{};
    if (zefReader_initWritePartition(&info, base.c_str(), PER_FILE) != 1) {
        run.closed = -2;  // not even started
        zefReader_closeZefFile(&info);
        return run;
    }
    for (const Bytes& r : records) {
        info.buffer = const_cast<uint8_t*>(r.data());
        info.buffer_size = static_cast<int32_t>(r.size());
        info.frame_flags = flags_of(r);
        run.results.push_back(zefReader_writePartition(&info));
    }
    run.closed = zefReader_closeWritePartition(&info);
    zefReader_closeZefFile(&info);
    return run;
}

class FaultSweep : public ::testing::Test {
  protected:
    void SetUp() override {
        partition_set_size_mb(PARTITION_SIZE_MIN_MB);
        zefReader_setLogLevel(ZEF_LOG_DEBUG);
    }
    void TearDown() override {
        zf_faults_reset();
        partition_set_size_mb(PARTITION_SIZE_DEFAULT_MB);
    }
    std::vector<Bytes> records = recording_records();
};

TEST_F(FaultSweep, TheWriterDescribesOnlyWhatItHoldsAndReportsWhatItLost) {
    int folder = 0;
    auto fresh_base = [&] { return make_temp_subdir("write_sweep_" + std::to_string(folder++)) + "/rec"; };
    std::vector<std::string> clean_log;
    const std::vector<Fault> faults =
        faults_met_by([&] { write_through_exports(fresh_base(), records); },
                      {ZfOp::open, ZfOp::read, ZfOp::seek, ZfOp::write, ZfOp::resize, ZfOp::create}, true, &clean_log);
    ASSERT_GT(faults.size(), 20u);
    for (const Fault& f : faults) {
        SCOPED_TRACE(fault_name(f));
        const std::string base = fresh_base();
        const std::string dir = base.substr(0, base.rfind('/'));
        LogCapture log;
        WriteRun run;
        bool met;
        {
            ZfFaultScope faults_on;
            arm_fault(f);
            run = write_through_exports(base, records);
            met = fault_struck(f);
        }
        const std::vector<Bytes> described = described_in(dir);
        // Nothing is described that was not written, and nothing twice.
        std::vector<Bytes> written;
        bool reported = run.closed != 1;
        for (size_t i = 0; i < run.results.size(); ++i) {
            // A record is written as far as its header measures it (the
            // padding after its payload is not part of it).
            if (run.results[i] > 0 && run.results[i] <= static_cast<int>(records[i].size()))
                written.emplace_back(records[i].begin(), records[i].begin() + run.results[i]);
            else
                reported = true;
        }
        for (const Bytes& d : described) {
            const auto count = std::count(described.begin(), described.end(), d);
            EXPECT_EQ(count, 1) << "a record is described " << count << " times";
            EXPECT_NE(std::find(written.begin(), written.end(), d), written.end())
                << "a file describes a record whose write failed or that it does not hold (" << d.size() << " bytes)";
        }
        // A record whose write succeeded and that no file describes was lost:
        // a later write or the close must have said so.
        if (described.size() < written.size()) {
            EXPECT_TRUE(reported) << "records were lost without a failure";
        }
        // A fault that struck and changed the outcome is in the log.
        if (met && (reported || described.size() < written.size())) {
            EXPECT_TRUE(logged_more(log, clean_log)) << "a failure the log does not tell of";
        }
        if (!met) {
            EXPECT_EQ(run.closed, 1);
            EXPECT_EQ(described.size(), records.size());
        }
        remove_folder(dir);
    }
}

// The frame loader's result for one load, and the record it names.
struct Load {
    int result;
    std::string file;
    int position;
    Bytes payload;
};

std::vector<Load> play(const std::string& first_file) {
    std::vector<Load> loads;
    std::vector<uint8_t> buffer(1 << 16);
    FrameInfo info{};
    zefReader_initFrameInfo(&info, static_cast<int>(buffer.size()), buffer.data());
    if (zefReader_loadZefFile(nullptr, first_file.c_str(), -1, &info, 0) == 1) {
        DisplaySettings s;
        zefReader_setDisplaySettingsDefaults(&s);
        auto load = [&] {
            const int r = zefReader_loadFrame(&info, &s, nullptr);
            char name[512] = "";
            zefReader_getFilename(&info, name, sizeof name);
            Load l{r, name, info.position, {}};
            if (r > 0) l.payload.assign(info.data, info.data + r);
            loads.push_back(l);
            return r;
        };
        int failures = 0;
        for (int i = 0; i < 3 * RECORDS && failures < 2; ++i) failures = load() < 0 ? failures + 1 : 0;
        s.control = ZEF_CONTROL_RWND;
        failures = 0;
        for (int i = 0; i < 3 * RECORDS && failures < 2; ++i) failures = load() < 0 ? failures + 1 : 0;
        zefReader_setDisplaySettingsDefaults(&s);
        s.file_index = 1;
        s.seek_position = 1;
        load();
        zefReader_setDisplaySettingsDefaults(&s);
        s.time = 1600000000u + RECORDS - 2;
        load();
    } else {
        loads.push_back({-100, "", -1, {}});
    }
    zefReader_closeZefFile(&info);
    return loads;
}

TEST_F(FaultSweep, TheLoaderDeliversOnlyTheRecordItNamesAndReportsEveryFailure) {
    const std::string base = make_temp_subdir("read_sweep") + "/rec_000";
    ASSERT_EQ(write_recording(base, records, PER_FILE), 3);
    const std::string first = base + ".zef";
    const std::vector<Load> clean = play(first);
    std::map<std::pair<std::string, int>, Bytes> payload_at;
    for (const Load& l : clean)
        if (l.result > 0) payload_at[{l.file, l.position}] = l.payload;
    ASSERT_GE(payload_at.size(), static_cast<size_t>(RECORDS));

    std::vector<Fault> faults;
    std::vector<std::string> clean_log;
    for (const Fault& f : faults_met_by([&] { play(first); }, {ZfOp::open, ZfOp::read, ZfOp::seek}, false, &clean_log))
        faults.push_back(f);
    ASSERT_GT(faults.size(), 20u);
    for (const Fault& f : faults) {
        SCOPED_TRACE(fault_name(f));
        LogCapture log;
        std::vector<Load> loads;
        bool met;
        {
            ZfFaultScope faults_on;
            arm_fault(f);
            loads = play(first);
            met = fault_struck(f);
        }
        for (const Load& l : loads) {
            if (l.result <= 0) continue;
            auto it = payload_at.find({l.file, l.position});
            ASSERT_NE(it, payload_at.end()) << "a frame of " << l.file << " at " << l.position << " no clean run loads";
            EXPECT_EQ(l.payload, it->second) << "other bytes than the record at " << l.file << " " << l.position;
        }
        bool differs = loads.size() != clean.size();
        for (size_t i = 0; !differs && i < loads.size(); ++i)
            differs = loads[i].result != clean[i].result || loads[i].position != clean[i].position;
        // A failure that changed what the caller got is in the log.
        if (met && differs) {
            auto seq = [](const std::vector<Load>& v) {
                std::string t;
                for (const Load& l : v)
                    t += " " + std::to_string(l.result) + "@" + l.file.substr(l.file.rfind('/') + 1) + ":" + std::to_string(l.position);
                return t;
            };
            EXPECT_TRUE(logged_more(log, clean_log)) << "a failure the log does not tell of\nclean:" << seq(clean)
                                                     << "\nfault:" << seq(loads);
        }
        if (!met) {
            EXPECT_FALSE(differs);
        }
    }
}

}  // namespace
