// The loader's results sorted into frame, skipped record, end and read error.
#include "frame_source.h"

#include <algorithm>

namespace libzef {

namespace {

// Big enough for the pictures of common recorders; larger records grow it.
constexpr size_t kInitialBuffer = 4u << 20;
// The loader needs room behind a record for a rebuilt JPEG header (up to
// 2048 + 2 bytes) and an MPEG-4 start of sequence (28).
constexpr size_t kRoom = 4096;
// A partition file holds at most 50 MiB; a larger length is a damaged index.
constexpr size_t kLargestRecord = 64u << 20;

}  // namespace

FrameSource::FrameSource() {
    zefReader_initFrameInfo(&info_, 0, nullptr);
    zefReader_setDisplaySettingsDefaults(&play_);
}

FrameSource::~FrameSource() {
    zefReader_closeZefFile(&info_);
    av_buffer_unref(&buffer_);
    av_buffer_pool_uninit(&pool_);  // the buffers packets still hold go when they do
}

bool FrameSource::use_buffer(AVBufferRef* buffer) {
    if (!buffer) return false;
    av_buffer_unref(&buffer_);
    buffer_ = buffer;
    info_.buffer = buffer_->data;
    info_.buffer_size = static_cast<int32_t>(buffer_->size);
    info_.data = nullptr;
    return true;
}

AVBufferRef* FrameSource::share_buffer() { return buffer_ ? av_buffer_ref(buffer_) : nullptr; }

bool FrameSource::own_buffer() {
    if (buffer_ && av_buffer_is_writable(buffer_)) return true;
    return use_buffer(av_buffer_pool_get(pool_));
}

bool FrameSource::open(const char* path) {
    pool_size_ = kInitialBuffer;
    pool_ = av_buffer_pool_init(pool_size_, av_buffer_alloc);
    if (!pool_ || !use_buffer(av_buffer_pool_get(pool_))) return false;
    if (zefReader_loadZefFile(nullptr, path, -1, &info_, 0) != 1) return false;
    refresh_file_list();
    if (files_.empty()) return false;
    note_current_file();
    return true;
}

bool FrameSource::refresh_file_list() {
    if (info_.files == seen_files_ && info_.n_files == seen_count_) return false;
    seen_files_ = info_.files;
    seen_count_ = info_.n_files;
    std::vector<std::string> now;
    for (int i = 0; i < info_.n_files && info_.files; ++i) now.emplace_back(info_.files[i] ? info_.files[i] : "");
    if (now == files_) return false;
    files_ = std::move(now);
    return true;
}

bool FrameSource::note_current_file() {
    char path[1024];
    int n = zefReader_getFilename(&info_, path, sizeof path);
    if (n < 0 || current_path_ == path) return false;
    current_path_ = path;
    auto it = std::find(files_.begin(), files_.end(), current_path_);
    current_ = it == files_.end() ? -1 : static_cast<int>(it - files_.begin());
    return true;
}

bool FrameSource::grow_for_current_record() {
    size_t wanted = static_cast<size_t>(std::max(info_.record_size, 0)) + kRoom;
    if (info_.record_size <= 0 || wanted <= pool_size_ || wanted > kLargestRecord + kRoom) return false;
    AVBufferPool* bigger = av_buffer_pool_init(wanted, av_buffer_alloc);
    if (!bigger) return false;
    AVBufferRef* buffer = av_buffer_pool_get(bigger);
    if (!buffer) {
        av_buffer_pool_uninit(&bigger);
        return false;
    }
    use_buffer(buffer);
    av_buffer_pool_uninit(&pool_);
    pool_ = bigger;
    pool_size_ = wanted;
    return true;
}

FrameSource::Result FrameSource::next(int* length, bool* file_changed) {
    bool grown = false;
    for (;;) {
        const int before_position = info_.position;
        const int before_file = current_;
        const bool before_loaded = loaded_;
        // The loader says when it steps into another file; a position or
        // time request may open one without saying so.
        int stepped = 0;
        const bool request = play_.seek_position >= 0 || play_.time != 0;
        if (!own_buffer()) return READ_ERROR;
        int r = zefReader_loadFrame(&info_, &play_, &stepped);
        loaded_ = true;
        if ((stepped || request || r < 0) && note_current_file()) *file_changed = true;
        if (r > 0) {
            if (current_ >= skipped_up_to_) skipped_up_to_ = -1;
            *length = r;
            return FRAME;
        }
        if (r == 0) return SKIPPED;
        const bool moved = !before_loaded || info_.position != before_position || current_ != before_file;
        if (!moved) {
            // The loader stops at a file of the list it cannot step into
            // (unreadable, or without entries); the files after it still
            // belong to the recording.
            int next_file = std::max(current_, skipped_up_to_) + 1;
            if (play_.control == ZEF_CONTROL_RWND || play_.single_file || next_file >= static_cast<int>(files_.size()))
                return END;
            skipped_up_to_ = next_file;
            if (go_to(next_file, 0)) *file_changed = true;
            continue;
        }
        if (!grown && grow_for_current_record()) {
            grown = true;
            play_.seek_position = info_.position;
            play_.file_index = -1;
            continue;
        }
        return READ_ERROR;
    }
}

FrameSource::Result FrameSource::seek_time(int64_t ms, int* length, bool* file_changed) {
    play_.seek_position = -1;
    play_.time = static_cast<uint32_t>(ms / 1000);
    play_.time_ms = static_cast<uint16_t>(ms % 1000);
    if (!own_buffer()) return END;
    int r = zefReader_loadFrame(&info_, &play_, nullptr);
    play_.time = 0;
    play_.time_ms = 0;
    loaded_ = true;
    if (note_current_file()) *file_changed = true;
    if (r > 0) {
        *length = r;
        return FRAME;
    }
    return r == 0 ? SKIPPED : END;
}

bool FrameSource::look_at(int file) {
    if (file < 0 || file >= static_cast<int>(files_.size())) return false;
    if (file != current_) {
        // Opening a file may load into the buffer.
        if (!own_buffer() || zefReader_loadZefFile(nullptr, files_[file].c_str(), -1, &info_, 0) != 1) return false;
    }
    note_current_file();
    return current_ == file;
}

bool FrameSource::go_to(int file, int position) {
    if (!look_at(file)) return false;
    play_.time = 0;
    play_.time_ms = 0;
    play_.seek_position = position;
    play_.file_index = -1;
    play_.skip_pending = 0;
    loaded_ = false;
    return true;
}

}  // namespace libzef
