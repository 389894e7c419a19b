// One reading session over a recording's run of files, through the
// library's frame loader: the frame buffer (grown when a record does not fit),
// the playback settings, and which file of the list is being read. It turns
// the loader's results into the four cases a media format tells apart.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

extern "C" {
#include <libavutil/buffer.h>
}

#include "zefreader.h"

namespace libzef {

class FrameSource {
public:
    enum Result {
        FRAME,       // a frame is in the buffer (info().data, length)
        SKIPPED,     // a record was read and not delivered (damaged or unknown)
        END,         // no frame follows in the play direction
        READ_ERROR,  // the record could not be read; the next call goes on after it
    };

    FrameSource();
    ~FrameSource();
    FrameSource(const FrameSource&) = delete;
    FrameSource& operator=(const FrameSource&) = delete;

    // Opens the recording at `path` and its run of files; false when the
    // library cannot open it.
    bool open(const char* path);

    // Loads the next frame the settings ask for. *file_changed becomes true
    // when the file being read is another one afterwards.
    Result next(int* length, bool* file_changed);

    // Asks the loader for the frame at time `ms` (milliseconds since 1970):
    // the first frame not before it when reading from before it, the last
    // one not after it when reading from after it. END when the time lies
    // outside the recording.
    Result seek_time(int64_t ms, int* length, bool* file_changed);

    // Makes entry `position` of file `file` of the list the next frame
    // delivered (also when it was delivered before). False when the file
    // cannot be opened.
    bool go_to(int file, int position);

    // Opens file `file` of the list to look at its headers; reading goes on
    // only after a go_to.
    bool look_at(int file);

    // The file list as the library holds it now; true (once) when it differs
    // from what files() returned before.
    bool refresh_file_list();
    const std::vector<std::string>& files() const { return files_; }

    // A reference to the buffer holding the frame just loaded, for a packet
    // to keep (the frame is not copied); null when none can be had. The
    // loader fills the buffer again only once every such reference is gone,
    // else it loads into a fresh one.
    AVBufferRef* share_buffer();

    int current_file() const { return current_; }
    const std::string& current_path() const { return current_path_; }
    FrameInfo& info() { return info_; }
    DisplaySettings& settings() { return play_; }
    int64_t frame_time_ms() const { return int64_t{info_.image_time} * 1000 + info_.image_ms; }

private:
    bool note_current_file();
    bool grow_for_current_record();
    bool use_buffer(AVBufferRef* buffer);
    // Makes the buffer the loader fills one that no packet holds.
    bool own_buffer();

    FrameInfo info_{};
    DisplaySettings play_{};
    // Frame buffers come from a pool: a packet holds the one its frame was
    // loaded into until it is freed; the loader goes on in the same buffer
    // when the packet is gone by the next load (the usual read, use, free),
    // else in another from the pool.
    AVBufferPool* pool_ = nullptr;
    size_t pool_size_ = 0;
    AVBufferRef* buffer_ = nullptr;
    std::vector<std::string> files_;
    char** seen_files_ = nullptr;
    int seen_count_ = 0;
    std::string current_path_;
    int current_ = -1;
    int skipped_up_to_ = -1;  // files of the list stepped over by hand
    bool loaded_ = false;     // a frame was asked for since the last go_to
};

}  // namespace libzef
