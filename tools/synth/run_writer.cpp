/*
 * Writes records into a run of files and starts a new file when the next record would pass the
 * size limit or the entry count. The first write opens a file, later ones close and open files as
 * needed, and finish closes the last. used_ predicts the size of the open file throughout, and
 * close_file compares it with the size on disk. Real sizes therefore stand in files() only once a
 * file has been closed.
 */
#include "run_writer.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

namespace zefsynth {
namespace {

// The library's writer: a data and an index section, 64-byte index entries
// of which a file holds at most this many.
constexpr int64_t FILE_HEADER = 28 + 2 * 12;
// With FILE_HEADER these make 52 + 160 + 24 = 236 bytes before the first record; each record then
// adds its length and one index entry.
constexpr int64_t DATA_HEADER = 160, INDEX_HEADER = 24, INDEX_ENTRY = 64;
constexpr int MAX_ENTRIES = 100000;

bool exists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

}  // namespace

RunWriter::RunWriter(std::string base, int64_t partition_bytes) : base_(std::move(base)), limit_(partition_bytes) {}

// Covers a run that stopped on an error before finish. Results are dropped here, as a destructor
// has no way to report them.
RunWriter::~RunWriter() {
    if (open_) zefReader_closeWritePartition(&info_);
    if (info_.state) zefReader_closeZefFile(&info_);
}

std::string RunWriter::file_base(size_t n) const {
    if (n == 0) return base_;
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, "_%03zu", n);
    return base_ + suffix;
}

// Stops at the first missing number, so files after a gap stay. It must run before the first
// write, or it would delete the new run's own files.
void RunWriter::remove_old_files() {
    for (size_t n = 0;; ++n) {
        const std::string path = file_base(n) + ".zef";
        if (!exists(path)) break;
        ::unlink(path.c_str());
    }
}

bool RunWriter::start_file(std::string& error) {
    const std::string base = file_base(files_.size());
    if (zefReader_initWritePartition(&info_, base.c_str(), MAX_ENTRIES) != 1) {
        const size_t slash = base.rfind('/');
        // Keeps the slash only when it is the whole folder: "/rec" gives "/", "a/rec" gives "a".
        const std::string folder = slash == std::string::npos ? "." : base.substr(0, slash + (slash == 0));
        struct stat st;
        if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
            error = "there is no folder " + folder + " for " + base + ".zef";
        else
            error = "cannot write " + base + ".zef: the folder is not writable, the disk is full or a file size "
                    "limit stops it";
        return false;
    }
    open_ = true;
    used_ = FILE_HEADER + DATA_HEADER + INDEX_HEADER;
    FileReport f;
    f.path = base + ".zef";
    files_.push_back(f);
    return true;
}

bool RunWriter::close_file(std::string& error) {
    const int closed = zefReader_closeWritePartition(&info_);
    // Cleared even when closing failed, so the destructor does not close the same partition again.
    open_ = false;
    FileReport& f = files_.back();
    if (closed != 1) {
        error = "cannot finish " + f.path + ": its index could not be written whole (a full disk, a file size limit "
                "or a failing disk); the file lists only the records it holds";
        return false;
    }
    struct stat st;
    if (::stat(f.path.c_str(), &st) != 0) {
        error = "cannot measure " + f.path;
        return false;
    }
    f.bytes = st.st_size;
    // One record of 1000 bytes should give 236 + 1000 + 64 = 1300.
    if (f.bytes != used_) {
        error = f.path + " is " + std::to_string(f.bytes) + " bytes long, not the " + std::to_string(used_) + " written";
        return false;
    }
    return true;
}

bool RunWriter::write(const std::vector<uint8_t>& record, bool audio, int64_t time_ms, std::string& error) {
    const int64_t grow = static_cast<int64_t>(record.size()) + INDEX_ENTRY;
    // The limit is tested only against a file that already holds records, so a record larger than
    // the limit is still written, in a file of its own.
    if (open_ && files_.back().records > 0 && (used_ + grow > limit_ || files_.back().records >= MAX_ENTRIES)) {
        if (!close_file(error)) return false;
    }
    if (!open_ && !start_file(error)) return false;
    info_.buffer = const_cast<uint8_t*>(record.data());
    info_.buffer_size = static_cast<int32_t>(record.size());
    info_.frame_flags = audio ? 0x2 : 0;
    const int n = zefReader_writePartition(&info_);
    // The buffer belongs to the caller, so the pointer is not kept beyond the call.
    info_.buffer = nullptr;
    info_.buffer_size = 0;
    if (n != static_cast<int>(record.size())) {
        error = "the library wrote " + std::to_string(n) + " of a record's " + std::to_string(record.size()) +
                " bytes to " + files_.back().path;
        return false;
    }
    used_ += grow;
    FileReport& f = files_.back();
    if (f.records++ == 0) f.first_ms = time_ms;
    f.last_ms = time_ms;
    return true;
}

bool RunWriter::finish(std::string& error) {
    if (open_ && !close_file(error)) return false;
    if (info_.state) zefReader_closeZefFile(&info_);
    return true;
}

}  // namespace zefsynth
