// The partition files of one recording, written through the library's
// writing exports. Each file gets a writer of its own, so that files end at
// the size asked for (the library's own files are always 50 MiB long
// before they are cut), and the files carry the names the library's writer
// gives a run: base.zef, base_001.zef, base_002.zef, ...
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "synth.h"
#include "zefreader.h"

namespace zefsynth {

class RunWriter {
  public:
    RunWriter(std::string base, int64_t partition_bytes);
    ~RunWriter();
    RunWriter(const RunWriter&) = delete;
    RunWriter& operator=(const RunWriter&) = delete;

    // Removes the files a former recording of this base left (base.zef and
    // the numbered files that follow it), so none of them joins the run.
    void remove_old_files();
    // Appends one record (audio when `audio`, else a picture or text
    // record), starting the next file first when it would not fit.
    bool write(const std::vector<uint8_t>& record, bool audio, int64_t time_ms, std::string& error);
    // Finishes the last file. The files' real sizes are checked against
    // what was written.
    bool finish(std::string& error);

    const std::vector<FileReport>& files() const { return files_; }
    // Index into files() of the file the last record went to.
    int current_file() const { return static_cast<int>(files_.size()) - 1; }

  private:
    bool start_file(std::string& error);
    bool close_file(std::string& error);
    std::string file_base(size_t n) const;

    std::string base_;
    int64_t limit_;
    FrameInfo info_{};
    bool open_ = false;
    int64_t used_ = 0;  // bytes the open file will have when finished
    std::vector<FileReport> files_;
};

}  // namespace zefsynth
