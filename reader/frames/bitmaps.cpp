// The bitmaps a picture carries after its payload (detector masks as binary
// portable bitmaps), delivered one by one as frames of their own after the
// picture, each on a stream derived from the bitmap's name.
#include <cstring>
#include <new>

#include "frames/frame_loader.h"
#include "services/log.h"

namespace {

constexpr int MAX_DECLARED_BITMAPS = 32;
constexpr int MAX_QUEUED_BITMAPS = 3;
constexpr int MAX_NAME_CHARS = 127;

int32_t read_i32(const uint8_t* p) {
    int32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

void log_size_mismatch(int64_t sum, int32_t block_length) {
    log_message(LOG_DEBUG, "PIC: size mismatch %d vs %d\n", static_cast<int>(sum), block_length);
}

// The stream of a bitmap frame: a hash of its name (from byte 8 up to the
// first line feed) seeded by the picture's stream.
int32_t bitmap_stream(const std::vector<uint8_t>& bitmap, int32_t picture_stream) {
    uint32_t h = 0;
    uint32_t m = static_cast<uint32_t>(picture_stream) * 65793u;
    for (size_t i = 8; i < bitmap.size() && i < 8 + MAX_NAME_CHARS && bitmap[i] != '\n'; ++i) {
        h = h * m + static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(bitmap[i])));
        m *= 378551u;
    }
    return static_cast<int32_t>(h);
}

}  // namespace

bool bitmap_block_fits(int64_t n, int64_t offset) {
    return offset >= 0 && offset + 8 <= n;
}

void bitmaps_queue(FrameInfo* info, int64_t n, int64_t offset) {
    const uint8_t* block = info->buffer + offset;
    int32_t length = read_i32(block);
    int32_t count = read_i32(block + 4);
    if (count > MAX_DECLARED_BITMAPS) count = MAX_DECLARED_BITMAPS;
    int k = count < MAX_QUEUED_BITMAPS ? count : MAX_QUEUED_BITMAPS;
    if (k <= 0) {
        if (length != 8) log_size_mismatch(8, length);
        return;
    }
    // Only the bytes read can be looked at: the declared length may
    // overstate what the record holds, and then the bitmaps it claims are
    // not all there.
    const int64_t held = n - offset;
    // All declared size words stand before the first bitmap, also when the
    // block declares more bitmaps than are taken from it.
    int64_t sizes_end = 8 + 4 * static_cast<int64_t>(count);
    if (sizes_end > length || sizes_end > held) {
        log_size_mismatch(sizes_end, length);
        return;
    }
    int64_t sum = sizes_end;
    for (int i = 0; i < count; ++i) sum += read_i32(block + 8 + 4 * i);

    int64_t start[MAX_QUEUED_BITMAPS];
    int64_t pos = sizes_end;
    for (int i = 0; i < k; ++i) {
        int32_t size = read_i32(block + 8 + 4 * i);
        if (size < 0 || pos + size > length) {
            log_size_mismatch(sum, length);
            return;
        }
        if (pos + size > held) {
            log_size_mismatch(held, length);
            return;
        }
        start[i] = pos;
        pos += size;
    }
    for (int i = 0; i < k; ++i) {
        int32_t size = read_i32(block + 8 + 4 * i);
        uint8_t b0 = size > 0 ? block[start[i]] : 0;
        uint8_t b1 = size > 1 ? block[start[i] + 1] : 0;
        if (b0 != 'P' || b1 != '4' || size < 2) {
            log_message(LOG_DEBUG, "PIC: pbm %d has no magic number 0x%02X, 0x%02X\n", i, b0, b1);
            return;
        }
    }
    if (sum != length) {
        log_size_mismatch(sum, length);
        return;
    }
    std::deque<PendingBitmap>& pending = info->state->pending;
    for (int i = 0; i < k; ++i) {
        int32_t size = read_i32(block + 8 + 4 * i);
        PendingBitmap element{{}, info->stream_id, info->image_time, info->image_ms};
        try {
            element.bytes.assign(block + start[i], block + start[i] + size);
        } catch (const std::bad_alloc&) {
            element.bytes.clear();  // delivered with length 0
        }
        try {
            pending.push_back(std::move(element));
        } catch (const std::bad_alloc&) {
            return;
        }
    }
}

int bitmaps_deliver(FrameInfo* info) {
    std::deque<PendingBitmap>& pending = info->state->pending;
    PendingBitmap element = std::move(pending.front());
    pending.pop_front();
    int length = static_cast<int>(element.bytes.size());
    int64_t needed = static_cast<int64_t>(sizeof(PicHeader)) + length;
    if (!info->buffer || needed > info->buffer_size) {
        const char* name = info->state->partition ? info->state->partition->name : "";
        // As for a stored picture, the message names the frame's size.
        log_message(LOG_ERROR, "Failed read from %s read = %d, framebuffer = %d, wanted %d\n", name, 0,
                    info->buffer_size, length);
        return 0;
    }
    PicHeader pic{};
    pic.version = ZEF_PIC_VERSION;
    pic.cam = element.stream_id;
    pic.vid_format = ZEF_VID_FORMAT_BITMAP;
    pic.size = length;
    pic.max_size = length;
    pic.session_time = element.image_time;
    pic.milliseconds = static_cast<uint32_t>(element.image_ms);
    std::memcpy(info->buffer, &pic, sizeof pic);
    if (length > 0) std::memcpy(info->buffer + sizeof pic, element.bytes.data(), static_cast<size_t>(length));
    info->data = info->buffer + sizeof pic;
    info->record_size = length;
    info->stream_id = bitmap_stream(element.bytes, element.stream_id);
    info->image_time = element.image_time;
    info->image_ms = element.image_ms;
    info->text = nullptr;
    return length;
}
