// Reading the record at the loader's position into the caller's buffer and
// decoding it in place: pictures (with the header of a bare JPEG scan rebuilt
// in front of it), audio blocks, layout records and text records.
//
// Everything is checked against the bytes actually read: a record whose
// text, payload, bitmap block or rebuilt header cannot be completed inside
// the caller's buffer is a failed read and costs that one frame.
#include <cstring>

#include "frames/frame_loader.h"
#include "frames/jpeg_header.h"
#include "services/log.h"
#include "store/partition.h"

namespace {

constexpr int64_t PIC_HEADER_BYTES = sizeof(PicHeader);
constexpr int64_t AUD_HEADER_BYTES = sizeof(AudHeader);
constexpr int64_t LAYOUT_HEADER_BYTES = sizeof(LayoutHeader);
constexpr uint32_t PIC_STATUS_BITMAPS = 0x10000;
// Room the header of a bare scan is built in; far more than it needs.
constexpr int JPEG_SCRATCH_BYTES = 2048;

const char* file_name(const FrameInfo* info) {
    return info->state && info->state->partition ? info->state->partition->name : "";
}

int read_record(FrameInfo* info) {
    ReaderState* st = info->state;
    if (!st->partition) return -1;
    ++st->records_read;
    return partition_read_entry(st->partition, info->buffer, info->buffer_size);
}

// ---- bare scans read around a gap ---------------------------------------------
//
// The header of a bare scan goes between the picture's text block and its
// scan. Moving the whole scan up to make room for it would cost as much as
// reading it again, so a picture of a camera whose last picture was a bare
// scan is read with the room already left: the PicHeader at the start of
// the buffer, the rest of the record JPEG_HEADER_SIZE bytes further on. Only
// the text block then moves, down in front of the gap. A record that turns
// out not to be a bare scan the loader can complete is moved back together
// and decoded as any other.

constexpr uint64_t channel_bit(int32_t channel) {
    return 1ULL << (static_cast<uint32_t>(channel) & 63u);
}

bool expect_bare_scan(const FrameInfo* info) {
    const ReaderState* st = info->state;
    const int64_t record = static_cast<uint32_t>(info->record_size);
    return (st->bare_scan_channels & channel_bit(st->entry_channel)) != 0 && record >= PIC_HEADER_BYTES &&
           record + JPEG_HEADER_SIZE + 2 <= info->buffer_size;
}

int read_record_around_gap(FrameInfo* info) {
    ReaderState* st = info->state;
    if (!st->partition) return -1;
    ++st->records_read;
    return partition_read_entry_around(st->partition, info->buffer, info->buffer_size,
                                       static_cast<uint32_t>(PIC_HEADER_BYTES), JPEG_HEADER_SIZE);
}

bool is_bare_scan(const PicHeader& pic) {
    return (pic.vid_format == 0 || pic.vid_format == 1) && (pic.mode & 1u) != 0;
}

// Whether a picture read around the gap is a bare scan that every check of
// decode_video lets through to the header rebuild.
bool bare_scan_fits_gap(const FrameInfo* info, int64_t n) {
    if (n < PIC_HEADER_BYTES) return false;
    PicHeader pic;
    std::memcpy(&pic, info->buffer, sizeof pic);
    if (pic.size < 0 || pic.size >= info->buffer_size || !picture_header_valid(pic) || !is_bare_scan(pic)) return false;
    const int64_t payload = PIC_HEADER_BYTES + pic.start_offset;
    if (payload + pic.size > n) return false;
    const int64_t bitmap_block = payload + ((static_cast<int64_t>(pic.size) + 3) & ~int64_t{3});
    if ((pic.status & PIC_STATUS_BITMAPS) && !bitmap_block_fits(n, bitmap_block)) return false;
    return n + JPEG_HEADER_SIZE + 2 <= info->buffer_size;
}

// Puts the record read around the gap back together, as a plain read leaves it.
void close_gap(FrameInfo* info, int64_t n) {
    if (n > PIC_HEADER_BYTES)
        std::memmove(info->buffer + PIC_HEADER_BYTES, info->buffer + PIC_HEADER_BYTES + JPEG_HEADER_SIZE,
                     static_cast<size_t>(n - PIC_HEADER_BYTES));
}

void note_coding(FrameInfo* info, int64_t n) {
    if (n < PIC_HEADER_BYTES) return;
    PicHeader pic;
    std::memcpy(&pic, info->buffer, sizeof pic);
    ReaderState* st = info->state;
    if (pic.version == ZEF_PIC_VERSION && is_bare_scan(pic))
        st->bare_scan_channels |= channel_bit(st->entry_channel);
    else
        st->bare_scan_channels &= ~channel_bit(st->entry_channel);
}

// cam x 65536 and channel x 256 from numbers the file holds: a damaged
// header may hold any value, so the product wraps in 32 bits instead of
// overflowing.
int32_t stream_id_of(int32_t number, uint32_t scale) {
    return static_cast<int32_t>(static_cast<uint32_t>(number) * scale);
}

int32_t word_at(const uint8_t* p, int64_t n, int64_t offset) {
    int32_t v = 0;
    if (offset + 4 <= n) std::memcpy(&v, p + offset, 4);
    return v;
}

// A video or audio record that could not be read or completed. The message
// names the payload size the record's header gives (0 when even the header
// was not read), whichever bound the record broke.
int failed_read(const FrameInfo* info, int n, int32_t header_size) {
    log_message(LOG_ERROR, "Failed read from %s read = %d, framebuffer = %d, wanted %d\n", file_name(info), n,
                info->buffer_size, header_size);
    return n < 0 ? n : -1;
}

// The text of the frame: the JPEG comment when there is one and the header
// text is absent or strictly shorter, else the header text.
char* select_text(char* header_text, char* comment) {
    if (comment && (!header_text || std::strlen(header_text) < std::strlen(comment))) return comment;
    return header_text;
}

// Puts the rebuilt header (h bytes of `header`) at `payload`, where room
// for it has been made, and FF D9 behind the scan, moving what follows the
// scan up by two; the picture's size and the bitmap block's place grow by
// both.
void put_header_and_end(FrameInfo* info, int64_t& n, int64_t payload, const uint8_t* header, int h,
                        int64_t& bitmap_block) {
    uint8_t* buf = info->buffer;
    auto* pic = reinterpret_cast<PicHeader*>(buf);
    std::memcpy(buf + payload, header, static_cast<size_t>(h));
    n += h;
    const int64_t end = payload + h + pic->size;
    std::memmove(buf + end + 2, buf + end, static_cast<size_t>(n - end));
    buf[end] = 0xFF;
    buf[end + 1] = 0xD9;
    n += 2;
    pic->size += h + 2;
    bitmap_block += h + 2;
}

// Wraps the bare scan at `payload` into a complete JPEG file: the rebuilt
// header in front, FF D9 behind, everything after the scan moved up. False
// when the result does not fit into the buffer.
bool rebuild_jpeg(FrameInfo* info, int64_t& n, int64_t payload, int64_t& bitmap_block) {
    uint8_t* buf = info->buffer;
    auto* pic = reinterpret_cast<PicHeader*>(buf);
    uint8_t scratch[JPEG_SCRATCH_BYTES];
    int h = jpeg_build_header(pic, scratch, JPEG_SCRATCH_BYTES);
    if (h <= 0 || n + h + 2 > info->buffer_size) return false;
    std::memmove(buf + payload + h, buf + payload, static_cast<size_t>(n - payload));
    put_header_and_end(info, n, payload, scratch, h, bitmap_block);
    return true;
}

// The bare scan of a picture read around the gap, completed: the text
// block moves down in front of the gap, the rebuilt header fills it, FF D9
// follows the scan. The same result as rebuild_jpeg.
bool fill_gap(FrameInfo* info, int64_t& n, int64_t payload, int64_t& bitmap_block) {
    uint8_t* buf = info->buffer;
    auto* pic = reinterpret_cast<PicHeader*>(buf);
    uint8_t scratch[JPEG_SCRATCH_BYTES];
    const int h = jpeg_build_header(pic, scratch, JPEG_SCRATCH_BYTES);
    if (h != JPEG_HEADER_SIZE) {
        close_gap(info, n);
        return rebuild_jpeg(info, n, payload, bitmap_block);
    }
    std::memmove(buf + PIC_HEADER_BYTES, buf + PIC_HEADER_BYTES + h, pic->start_offset);
    put_header_and_end(info, n, payload, scratch, h, bitmap_block);
    return true;
}

// A picture read into the buffer (n bytes), plainly or around the gap.
int decode_video(FrameInfo* info, int read, bool gapped) {
    uint8_t* buf = info->buffer;
    auto* pic = reinterpret_cast<PicHeader*>(buf);
    int64_t n = read;
    if (gapped && !bare_scan_fits_gap(info, n)) {
        close_gap(info, n);
        gapped = false;
    }
    int32_t size = word_at(buf, n, offsetof(PicHeader, size));
    if (n < PIC_HEADER_BYTES || size >= info->buffer_size) return failed_read(info, read, size);
    pic->milliseconds %= 1000;
    if (!picture_header_valid(*pic)) {
        log_message(LOG_ERROR, "Corrupt video header version=0x%08X (expected 0x%08X)\n", pic->version,
                    ZEF_PIC_VERSION);
        return 0;
    }
    int64_t payload = PIC_HEADER_BYTES + pic->start_offset;
    if (size < 0 || payload + size > n) return failed_read(info, read, size);
    bool has_bitmaps = (pic->status & PIC_STATUS_BITMAPS) != 0;
    int64_t bitmap_block = payload + ((static_cast<int64_t>(size) + 3) & ~int64_t{3});
    if (has_bitmaps && !bitmap_block_fits(n, bitmap_block)) return failed_read(info, read, size);

    bool jpeg = pic->vid_format == 0 || pic->vid_format == 1;
    bool bare_scan = jpeg && (pic->mode & 1u) != 0;
    if (bare_scan &&
        !(gapped ? fill_gap(info, n, payload, bitmap_block) : rebuild_jpeg(info, n, payload, bitmap_block)))
        return failed_read(info, read, size);

    info->stream_id = pic->cam;
    info->data = buf + payload;
    info->image_time = pic->session_time;
    info->image_ms = static_cast<int32_t>(pic->milliseconds);
    char* comment = jpeg && !bare_scan ? jpeg_find_comment(info->data, pic->size) : nullptr;
    char* header_text = nullptr;
    if (pic->vid_format <= 8 && pic->start_offset > 0) {
        buf[payload - 1] = 0;
        header_text = reinterpret_cast<char*>(buf + PIC_HEADER_BYTES);
    }
    info->text = select_text(header_text, comment);
    if (has_bitmaps) bitmaps_queue(info, n, bitmap_block);
    return pic->size;
}

int decode_audio(FrameInfo* info, int read) {
    uint8_t* buf = info->buffer;
    auto* aud = reinterpret_cast<AudHeader*>(buf);
    int64_t n = read;
    int32_t size = word_at(buf, n, offsetof(AudHeader, size));
    if (n < AUD_HEADER_BYTES || size >= info->buffer_size) return failed_read(info, read, size);
    info->text = nullptr;
    if (aud->version != ZEF_AUD_VERSION) {
        log_message(LOG_ERROR, "Corrupt audio header version=0x%08X (expected 0x%08X)\n", aud->version,
                    ZEF_AUD_VERSION);
        aud->size = 0;
        return 0;
    }
    int64_t payload = AUD_HEADER_BYTES + aud->start_offset;
    if (size < 0 || payload + size > n) return failed_read(info, read, size);
    info->data = buf + payload;
    info->record_size = static_cast<int32_t>(payload + size);
    info->stream_id = stream_id_of(aud->channel, 256);
    info->image_time = aud->session_time;
    info->image_ms = static_cast<int32_t>(aud->milliseconds % 1000);
    return size;
}

int failed_other_read(const FrameInfo* info, int n) {
    log_message(LOG_ERROR, "Failed read from %s read = %d\n", file_name(info), n);
    return n < 0 ? n : -1;
}

// A layout record, a text record, or something unknown.
int decode_other(FrameInfo* info, int read) {
    if (read < 0) return failed_other_read(info, read);
    uint8_t* buf = info->buffer;
    int64_t n = read;
    uint32_t word = static_cast<uint32_t>(word_at(buf, n, 0));
    if (word == ZEF_LAYOUT_MAGIC) {
        auto* layout = reinterpret_cast<LayoutHeader*>(buf);
        if (n < LAYOUT_HEADER_BYTES || layout->size < 0 || LAYOUT_HEADER_BYTES + layout->size > n)
            return failed_other_read(info, read);
        info->stream_id = stream_id_of(layout->cam, 65536);
        info->data = buf + LAYOUT_HEADER_BYTES;
        info->record_size = layout->size;
        info->image_time = layout->session_time;
        info->image_ms = static_cast<int32_t>(layout->milliseconds);
        info->text = nullptr;
        return layout->size;
    }
    if (word == ZEF_PIC_VERSION || word == ZEF_PIC_VERSION_TEXT) {
        auto* pic = reinterpret_cast<PicHeader*>(buf);
        if (n < PIC_HEADER_BYTES) return failed_other_read(info, read);
        int64_t payload = PIC_HEADER_BYTES + pic->start_offset;
        if (pic->size < 0 || payload + pic->size > n) return failed_other_read(info, read);
        if (pic->size == 0) return 0;  // no text to deliver
        buf[payload + pic->size - 1] = 0;
        info->stream_id = stream_id_of(pic->cam, 65536);
        info->data = buf + payload;
        info->record_size = pic->size;
        info->image_time = pic->session_time;
        info->image_ms = static_cast<int32_t>(pic->milliseconds);
        info->text = reinterpret_cast<char*>(info->data);
        return pic->size;
    }
    log_message(LOG_ERROR, "Corrupt video header version=0x%08X (expected 0x%08X)\n", word, ZEF_PIC_VERSION);
    return 0;
}

// What a video frame tells the playback settings about its coding.
void apply_video_format(DisplaySettings* s, int vid_format) {
    switch (vid_format) {
        case 0:
        case 1:
            s->format = 0;  // jfif
            s->txmode = 0;
            break;
        case 2:
        case 3:
        case 4:
        case 5:
            s->format = 4;  // mp4
            s->txmode = 2;  // binary
            break;
        case 7:
        case 8:
            s->format = 4;
            break;
        default:
            break;
    }
}

void note_delivery(FrameInfo* info, FrameKind kind, int result) {
    ReaderState* st = info->state;
    st->delivered_kind = result > 0 ? kind : FRAME_KIND_NONE;
    st->delivered_data = info->data;
    st->delivered_flags = info->frame_flags;
}

}  // namespace

int loader_deliver_pending(const LoadCall& call) {
    int r = bitmaps_deliver(call.info);
    note_delivery(call.info, FRAME_KIND_VIDEO, r);
    return r;
}

int loader_read_current(const LoadCall& call) {
    FrameInfo* info = call.info;
    ReaderState* st = info->state;
    if (!st) return -1;
    if (!st->pending.empty()) {
        int r = loader_deliver_pending(call);
        st->loaded = 1;
        return r;
    }
    if (!info->buffer || info->buffer_size <= 0) {
        st->loaded = 1;
        note_delivery(info, FRAME_KIND_NONE, 0);
        return -1;
    }
    int r = 0;
    FrameKind kind = frame_kind_from_flags(info->frame_flags);
    if (kind == FRAME_KIND_AUDIO) {
        r = decode_audio(info, read_record(info));
    } else {
        const bool gapped = kind == FRAME_KIND_VIDEO && expect_bare_scan(info);
        int n = gapped ? read_record_around_gap(info) : read_record(info);
        // A JPEG picture is video whatever flags its entry carries.
        if (kind == FRAME_KIND_OTHER && record_is_jpeg_picture(info->buffer, n)) kind = FRAME_KIND_VIDEO;
        if (kind == FRAME_KIND_VIDEO) {
            r = decode_video(info, n, gapped);
            note_coding(info, n);
        } else {
            r = decode_other(info, n);
            if (r <= 0) {
                log_message(LOG_DEBUG, "Unknown frame type.  Ignoring\n");
                r = 0;
            }
        }
    }
    if (kind == FRAME_KIND_VIDEO && r > 0) {
        apply_video_format(call.settings, reinterpret_cast<const PicHeader*>(info->buffer)->vid_format);
        call.settings->time = 0;
        call.settings->time_ms = 0;
        call.settings->seek_position = -1;
    }
    note_delivery(info, kind, r);
    st->loaded = 1;
    return r;
}
