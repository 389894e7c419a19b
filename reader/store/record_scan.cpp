// Scanning a data section for whole records.
#include "store/record_scan.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "store/file_io.h"
#include "store/format.h"
#include "store/index_layout.h"
#include "store/record_length.h"
#include "zefreader.h"

namespace record_scan {

namespace {

constexpr uint32_t WINDOW_BYTES = 1u << 20;
// A write stopped by a signal ends at a page boundary of the file.
constexpr uint64_t PAGE_BYTES = 4096;

uint32_t u32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

bool is_record_magic(uint32_t w) {
    return w == ZEF_PIC_VERSION || w == ZEF_PIC_VERSION_TEXT || w == ZEF_AUD_VERSION || w == ZEF_LAYOUT_MAGIC;
}

struct Probe {
    bool header = false;  // a record header whose fields are in range
    bool fits = false;    // and the whole record lies before the end
    Kind kind = KIND_PICTURE;
    uint64_t length = 0;  // 0: not measured, its block's length lies beyond the end
};

// How far past the payload the length word of a block after it may lie: a
// trailer's stands after the payload rounded up by 64 bytes.
constexpr uint64_t BLOCK_WORD_REACH = 64 + 4;

// A picture or text record measured by the rule the writer and the index
// layouts share (store/record_length.h).
Probe probe_picture(FileBytes& b, uint64_t pos, uint64_t end, uint32_t magic) {
    Probe r;
    if (pos + sizeof(PicHeader) > end) return r;
    const uint8_t* p = b.get(pos, sizeof(PicHeader));
    if (!p) return r;
    PicHeader h;
    std::memcpy(&h, p, sizeof h);
    if (h.size < 0) return r;
    // The reader's test of a picture header; text records carry no picture.
    if (magic == ZEF_PIC_VERSION && (h.cam < 1 || h.cam > 32 || static_cast<uint32_t>(h.vid_format) > 12)) return r;
    r.header = true;
    r.kind = magic == ZEF_PIC_VERSION ? KIND_PICTURE : KIND_TEXT;
    const uint64_t base = sizeof(PicHeader) + static_cast<uint64_t>(h.start_offset) + static_cast<uint32_t>(h.size);
    if (base > end - pos) return r;  // not even its payload lies inside
    const uint64_t at_hand = std::min(end - pos, base + BLOCK_WORD_REACH);
    if (!(p = b.get(pos, static_cast<uint32_t>(at_hand)))) return r;
    const int64_t length = video_record_extent(h, p, static_cast<int64_t>(at_hand));
    if (length < 0) return r;  // a block length word beyond the end: not measured
    const uint64_t l = static_cast<uint64_t>(length);
    if (l > end - pos || l > static_cast<uint64_t>(INT32_MAX)) {
        r.length = l;
        return r;
    }
    // Measured from its own bytes alone it must come out the same: a block
    // length too short to hold its own length field leaves the field outside
    // the record, and the record would measure otherwise once copied.
    if (!(p = b.get(pos, static_cast<uint32_t>(l))) || video_record_extent(h, p, length) != length) return {};
    r.length = l;
    return r;
}

Probe probe(FileBytes& b, uint64_t pos, uint64_t end) {
    Probe r;
    if (pos + 4 > end) return r;
    const uint8_t* p = b.get(pos, 4);
    if (!p) return r;
    const uint32_t magic = u32(p);
    if (magic == ZEF_PIC_VERSION || magic == ZEF_PIC_VERSION_TEXT) {
        r = probe_picture(b, pos, end, magic);
    } else if (magic == ZEF_AUD_VERSION) {
        if (pos + sizeof(AudHeader) > end || !(p = b.get(pos, sizeof(AudHeader)))) return r;
        AudHeader h;
        std::memcpy(&h, p, sizeof h);
        const int64_t length = audio_record_extent(h);
        if (length < 0) return r;
        r = {true, false, KIND_AUDIO, static_cast<uint64_t>(length)};
    } else if (magic == ZEF_LAYOUT_MAGIC) {
        if (pos + sizeof(LayoutHeader) > end || !(p = b.get(pos, sizeof(LayoutHeader)))) return r;
        LayoutHeader h;
        std::memcpy(&h, p, sizeof h);
        if (h.size < 0) return r;
        r = {true, false, KIND_LAYOUT, sizeof(LayoutHeader) + static_cast<uint64_t>(h.size)};
    }
    // The writer takes a record's length as an int.
    r.fits = r.header && r.length > 0 && r.length <= static_cast<uint64_t>(INT32_MAX) && pos + r.length <= end;
    return r;
}

// One scan: the area, where its trailing zero space begins, and a memory of
// the last search for a sound record so that damaged stretches are searched
// once.
class Scanner {
  public:
    Scanner(FileBytes& b, uint64_t begin, uint64_t end) : b_(b), begin_(begin), end_(end) {}

    Result run();

  private:
    // Where the zero bytes that reach the end of the area begin.
    uint64_t used_end() const;
    // After a record ending at `e`: the used bytes end, a section or a
    // record header begins.
    bool follows_well(uint64_t e) {
        return e >= used_ || section_header_at(b_, e) || probe(b_, e, end_).header;
    }
    bool starts_well(uint64_t q) {
        Probe p = probe(b_, q, end_);
        return p.header && p.fits && follows_well(q + p.length);
    }
    // The first position from `from` on where a section header or a sound
    // record begins, else the end of the used bytes.
    uint64_t next_sound(uint64_t from);
    // The first position from `from` on where a section header or a record
    // header that fits begins, else the end of the used bytes.
    uint64_t next_candidate(uint64_t from);
    void unplaced(uint64_t from, uint64_t to);

    FileBytes& b_;
    uint64_t begin_, end_;
    uint64_t used_ = 0;
    bool sound_known_ = false;
    uint64_t sound_from_ = 0, sound_at_ = 0;
    Result r_;
};

uint64_t Scanner::used_end() const {
    constexpr uint64_t CHUNK = WINDOW_BYTES;  // one read per window
    uint64_t at = end_;
    while (at > begin_) {
        const uint64_t from = at - std::min(CHUNK, at - begin_);
        const uint8_t* p = b_.get(from, static_cast<uint32_t>(at - from));
        if (!p) return begin_;
        for (uint64_t i = at - from; i > 0; --i)
            if (p[i - 1] != 0) return from + i;
        at = from;
    }
    return begin_;
}

uint64_t Scanner::next_sound(uint64_t from) {
    if (sound_known_ && from >= sound_from_ && from <= sound_at_) return sound_at_;
    uint64_t q = from;
    while (q < used_ && !section_header_at(b_, q) && !starts_well(q) && !b_.failed()) ++q;
    sound_known_ = true;
    sound_from_ = from;
    sound_at_ = std::min(q, used_);
    return sound_at_;
}

uint64_t Scanner::next_candidate(uint64_t from) {
    for (uint64_t q = from; q < used_ && !b_.failed(); ++q) {
        const uint8_t* p = q + 4 <= end_ ? b_.get(q, 4) : nullptr;
        if (!p) break;
        const uint32_t w = u32(p);
        if (!is_record_magic(w) && w != INDEX_MAGIC_NO && w != TEXT_MAGIC_NO && w != DATABASE_MAGIC_NO &&
            w != XML_MAGIC_NO)
            continue;
        if (section_header_at(b_, q)) return q;
        Probe c = probe(b_, q, end_);
        if (c.header && c.fits) return q;
    }
    return used_;
}

void Scanner::unplaced(uint64_t from, uint64_t to) {
    if (to <= from) return;
    if (r_.first_damage < 0) r_.first_damage = static_cast<int64_t>(from);
    r_.bytes_not_placed += to - from;
}

Result Scanner::run() {
    used_ = used_end();
    r_.data_end = begin_;
    uint64_t pos = begin_;
    uint64_t damage_from = 0;
    bool damaged = false;
    uint64_t stop = used_;
    while (pos < used_ && !b_.failed()) {
        if (section_header_at(b_, pos)) {
            r_.section_at = static_cast<int64_t>(pos);
            stop = pos;
            break;
        }
        Probe p = probe(b_, pos, end_);
        if (p.header && p.fits) {
            const uint64_t e = pos + p.length;
            // Something unexpected after the record: its length may be what
            // is damaged, shown by a sound record that starts inside it.
            if (follows_well(e) || next_sound(pos + 1) >= e) {
                // The last record, running into the zero space across a page
                // boundary: a write stopped short and the rest never came.
                // Only where that space runs to the end of the file; a
                // section after the records shows the file was finished.
                const uint64_t page = (used_ + PAGE_BYTES - 1) / PAGE_BYTES * PAGE_BYTES;
                if (damaged) unplaced(damage_from, pos);
                damaged = false;
                if (e > used_ && page < e && end_ == b_.size()) break;
                r_.records.push_back({pos, static_cast<uint32_t>(p.length), p.kind});
                r_.data_end = e;
                pos = e;
                continue;
            }
        }
        if (!damaged) damage_from = pos;
        damaged = true;
        pos = next_candidate(pos + 1);
    }
    // What is left before the end: damage, or a record cut short.
    if (!damaged) damage_from = pos;
    const uint64_t last = std::min(stop, used_);
    if (damage_from < last) {
        unplaced(damage_from, last);
        const uint8_t* w = damage_from + 4 <= end_ ? b_.get(damage_from, 4) : nullptr;
        if (w && is_record_magic(u32(w))) {
            r_.cut_short = true;
            r_.cut_offset = static_cast<int64_t>(damage_from);
        }
    }
    return r_;
}

}  // namespace

const uint8_t* FileBytes::get(uint64_t pos, uint32_t n) {
    if (pos > size_ || n > size_ - pos) return nullptr;
    if (pos >= window_pos_ && pos + n <= window_pos_ + window_len_) return window_.data() + (pos - window_pos_);
    if (failed_) return nullptr;
    const uint64_t want = std::min<uint64_t>(std::max(n, WINDOW_BYTES), size_ - pos);
    if (window_.size() < want) {
        try {
            window_.resize(static_cast<size_t>(want));
        } catch (const std::bad_alloc&) {
            failed_ = true;
            return nullptr;
        }
    }
    window_len_ = 0;
    if (zf_seek(file_, static_cast<uint32_t>(pos), 0) != 0 ||
        zf_read(window_.data(), static_cast<uint32_t>(want), file_) != want) {
        failed_ = true;
        return nullptr;
    }
    window_pos_ = pos;
    window_len_ = want;
    return window_.data();
}

bool section_header_at(FileBytes& b, uint64_t pos) {
    const uint8_t* p = b.get(pos, 4);
    if (!p) return false;
    const uint32_t magic = u32(p);
    if (magic == INDEX_MAGIC_NO) {
        if (!(p = b.get(pos, sizeof(IndexHeader)))) return false;
        IndexHeader h;
        std::memcpy(&h, p, sizeof h);
        const IndexOps* ops = index_ops_create(h.index_type);
        if (!ops) return false;
        const bool sane = h.entry_size == ops->entry_size() && h.n_entries >= 0 && h.offset >= 0 &&
                          sizeof h + static_cast<uint64_t>(h.offset) +
                                  static_cast<uint64_t>(h.n_entries) * static_cast<uint64_t>(h.entry_size) <=
                              b.size() - pos;
        index_ops_release(ops);
        return sane;
    }
    if (magic == TEXT_MAGIC_NO || magic == DATABASE_MAGIC_NO || magic == XML_MAGIC_NO) {
        if (!(p = b.get(pos, sizeof(TextHeader)))) return false;
        TextHeader h;
        std::memcpy(&h, p, sizeof h);
        return h.length >= 0 && h.gap >= 0 &&
               sizeof h + static_cast<uint64_t>(h.gap) + static_cast<uint64_t>(h.length) <= b.size() - pos;
    }
    return false;
}

Result scan(FileBytes& bytes, uint64_t begin, uint64_t end) {
    end = std::min(end, bytes.size());
    if (begin > end) begin = end;
    return Scanner(bytes, begin, end).run();
}

}  // namespace record_scan
