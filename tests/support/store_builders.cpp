/*
 * Builds the bytes of ZEF records, index entries and whole files in memory, and moves them to and
 * from disk. Records go to entries_for, which derives the matching index values, and build_zef
 * lays both out as a file image. records_described_by goes the other way, through the library's
 * partition reader, so a test can compare what was stored with what is found. build_zef does not
 * compare entries with records, so a mismatch is stored as given.
 */
#include "support/store_builders.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "store/format.h"
#include "store/partition.h"
#include "zefreader.h"

namespace zef_test {

namespace {

// Copies the value's memory as it stands, so T must be a plain struct whose layout in memory is
// the layout in the file.
template <typename T>
void append(Bytes& out, const T& value) {
    const auto* p = reinterpret_cast<const uint8_t*>(&value);
    out.insert(out.end(), p, p + sizeof value);
}

// Overwrites bytes in place without growing the buffer: the caller must make sure that `at` plus
// the width lies inside it.
void put16(Bytes& b, size_t at, uint16_t v) { std::memcpy(&b[at], &v, 2); }
void put32(Bytes& b, size_t at, uint32_t v) { std::memcpy(&b[at], &v, 4); }

}  // namespace

Bytes video_record(const StoreVideoSpec& s) {
    PicHeader pic{};
    pic.version = ZEF_PIC_VERSION;
    pic.mode = s.mode;
    pic.cam = s.cam;
    pic.vid_format = s.vid_format;
    // The payload starts this many bytes after the header: 5 bytes of text with a pad of 3 give 8.
    pic.start_offset = static_cast<uint32_t>(s.text.size()) + s.text_pad;
    pic.size = static_cast<int32_t>(s.payload);
    pic.status = s.status;
    pic.session_time = s.time;
    pic.milliseconds = s.ms;
    // The header was zeroed, so copying one byte less than the field leaves a closing NUL even
    // when the text is too long.
    std::strncpy(pic.alarm, s.alarm.c_str(), sizeof pic.alarm - 1);
    std::strncpy(pic.title, "Camera", sizeof pic.title - 1);
    pic.utc_offset = s.utc_offset;
    Bytes out;
    append(out, pic);
    out.insert(out.end(), s.text.begin(), s.text.end());
    out.insert(out.end(), s.text_pad, 0);
    out.insert(out.end(), s.payload, s.fill);
    // The outer remainder turns a pad of 4 into 0: a payload of 18 gets 2 bytes, one of 16 gets
    // none. The header's size field does not count them.
    if (s.pad_payload) out.insert(out.end(), (4 - s.payload % 4) % 4, 0);
    return out;
}

Bytes audio_record(int channel, uint32_t time, uint32_t ms, uint32_t payload, uint8_t fill) {
    AudHeader aud{};
    aud.version = ZEF_AUD_VERSION;
    aud.mode = 1;
    aud.channel = channel;
    aud.size = static_cast<int32_t>(payload);
    aud.session_time = time;
    aud.milliseconds = ms;
    Bytes out;
    append(out, aud);
    out.insert(out.end(), payload, fill);
    return out;
}

Bytes layout_record(int cam, uint32_t time, uint32_t ms, uint32_t payload) {
    LayoutHeader lay{};
    lay.magic = ZEF_LAYOUT_MAGIC;
    lay.cam = cam;
    lay.size = static_cast<int32_t>(payload);
    lay.session_time = time;
    lay.milliseconds = ms;
    Bytes out;
    append(out, lay);
    out.insert(out.end(), payload, 0x11);
    return out;
}

int layout_entry_size(int index_type) {
    switch (index_type) {
        case 1: return 16;
        case 2: return 52;
        case 3: return 20;
        case 4: return 56;
        case 5: return 64;
        default: throw std::invalid_argument("no such index layout");
    }
}

Bytes encode_entry(int index_type, const EntryValues& v) {
    // The size lookup throws for an unknown layout, so the switch below needs no default. Bytes
    // that a layout does not set stay zero.
    Bytes e(static_cast<size_t>(layout_entry_size(index_type)), 0);
    put32(e, 0, v.offset);
    put32(e, 4, v.size);
    put32(e, 8, v.time);
    switch (index_type) {
        case 1:
            put16(e, 12, v.ms);
            e[14] = static_cast<uint8_t>(v.channel);
            e[15] = static_cast<uint8_t>(v.flags);
            break;
        case 2:
        case 4:
            put16(e, 12, v.ms);
            // The channel keeps six bits and flag bits 8 and 9 sit above it: channel 5 with flags
            // 0x140 gives 0x45 here and 0x40 in the next byte.
            e[14] = static_cast<uint8_t>((v.channel & 0x3F) | ((v.flags >> 8) & 3) << 6);
            e[15] = static_cast<uint8_t>(v.flags);
            break;
        case 3:
            put16(e, 12, v.ms);
            // The channel is split: 300 (0x12C) stores 0x2C here and 1 in the u16 at 16. Byte 15
            // stays zero.
            e[14] = static_cast<uint8_t>(v.channel);
            put16(e, 16, static_cast<uint16_t>(v.channel >> 8));
            put16(e, 18, static_cast<uint16_t>(v.flags));
            break;
        case 5:
            put32(e, 12, v.channel);
            put32(e, 16, v.flags);
            // The milliseconds sit near the end of the entry; bytes 20 to 59 stay zero.
            put16(e, 60, v.ms);
            break;
    }
    return e;
}

std::vector<EntryValues> entries_for(const std::vector<Bytes>& records, int32_t data_gap) {
    std::vector<EntryValues> out;
    // Offsets count from the start of the data section, whose header and gap come before the first
    // record. The gap must equal the recipe's data_gap, or the entries miss their records.
    uint32_t offset = sizeof(DataHeader) + static_cast<uint32_t>(data_gap);
    for (const Bytes& r : records) {
        EntryValues v;
        v.offset = offset;
        v.size = static_cast<uint32_t>(r.size());
        uint32_t version = 0;
        if (r.size() >= 4) std::memcpy(&version, r.data(), 4);
        if (version == ZEF_PIC_VERSION && r.size() >= sizeof(PicHeader)) {
            PicHeader pic;
            std::memcpy(&pic, r.data(), sizeof pic);
            v.time = pic.session_time;
            v.ms = static_cast<uint16_t>(pic.milliseconds % 1000);
            // Cameras count from 1 in the header and channels from 0 in the index, so camera 1
            // becomes channel 0.
            v.channel = static_cast<uint32_t>(pic.cam - 1);
            v.flags = pic.vid_format == 2 ? 0x40 : pic.vid_format == 3 ? 0x20 : 0;
        } else if (version == ZEF_AUD_VERSION && r.size() >= sizeof(AudHeader)) {
            AudHeader aud;
            std::memcpy(&aud, r.data(), sizeof aud);
            v.time = aud.session_time;
            v.ms = static_cast<uint16_t>(aud.milliseconds % 1000);
            v.channel = static_cast<uint32_t>(aud.channel - 1);
            v.flags = 2;
        }
        // A record of another kind, such as a layout record, keeps time, channel and flags at 0.
        // It still gets an entry and moves the offset on, so that later entries stay right.
        out.push_back(v);
        offset += static_cast<uint32_t>(r.size());
    }
    return out;
}

// Builds the section bodies first, places them one after another behind a reserved head, and fills
// in the file header and section table last, once the positions are known.
Bytes build_zef(const ZefFileRecipe& s) {
    struct Planned {
        uint32_t type;
        const OtherSection* other;
    };
    std::vector<Planned> table;
    if (s.data_section) table.push_back({SECTION_DATA, nullptr});
    if (s.index_section) table.push_back({SECTION_INDEX, nullptr});
    if (s.text.present) table.push_back({SECTION_TEXT, &s.text});
    if (s.database.present) table.push_back({SECTION_DATABASE, &s.database});
    if (s.xml.present) table.push_back({SECTION_XML, &s.xml});
    // Looked up by section type number, so the order must follow the SECTION_ constants. Only the
    // text, database and xml magics are taken from here.
    const uint32_t default_magic[] = {0, 0, 0, TEXT_MAGIC_NO, DATABASE_MAGIC_NO, XML_MAGIC_NO};

    Bytes index_body = s.raw_index;
    // Raw index bytes replace the encoded entries altogether.
    if (index_body.empty())
        for (const EntryValues& v : s.entries) {
            Bytes e = encode_entry(s.index_type, v);
            index_body.insert(index_body.end(), e.begin(), e.end());
        }

    const uint32_t table_end = sizeof(FileHeader) + 12u * static_cast<uint32_t>(table.size());
    Bytes data;
    DataHeader dh{};
    dh.magic_no = s.data_magic ? s.data_magic : DATA_MAGIC_NO;
    dh.n_entries = static_cast<int32_t>(s.records.size());
    dh.offset = s.data_gap;
    dh.n_data_types = 16;
    append(data, dh);
    data.insert(data.end(), static_cast<size_t>(s.data_gap), 0);
    for (const Bytes& r : s.records) data.insert(data.end(), r.begin(), r.end());

    Bytes index;
    IndexHeader ih{};
    ih.magic_no = s.index_magic ? s.index_magic : INDEX_MAGIC_NO;
    // The index is prepared even when its section is left out, so an unknown index_type throws in
    // either case.
    const int es = layout_entry_size(s.index_type);
    // The count is rounded down: 130 raw bytes in layout 5 count as 2 entries, yet all 130 bytes
    // are stored.
    ih.n_entries = s.n_entries ? *s.n_entries : static_cast<int32_t>(index_body.size() / static_cast<size_t>(es));
    ih.entry_size = s.entry_size ? *s.entry_size : es;
    ih.index_type = s.index_type;
    ih.offset = s.index_gap;
    append(index, ih);
    index.insert(index.end(), static_cast<size_t>(s.index_gap), 0);
    index.insert(index.end(), index_body.begin(), index_body.end());

    Bytes out(table_end, 0);
    std::vector<SectionEntry> entries;
    // The section's offset is the image size before its body is appended, so the order of the
    // calls is the order in the file.
    auto place = [&](uint32_t type, const Bytes& body) {
        entries.push_back({type, static_cast<int32_t>(out.size()), static_cast<int32_t>(body.size())});
        out.insert(out.end(), body.begin(), body.end());
    };
    if (s.data_section) place(SECTION_DATA, data);
    // A growing file keeps its index right after the records; a fixed-size
    // partition puts the other sections there and the index at the end.
    if (s.index_section && !s.fixed_size) place(SECTION_INDEX, index);
    for (const Planned& p : table) {
        if (!p.other) continue;
        Bytes body;
        TextHeader th{};
        th.magic = p.other->magic ? p.other->magic : default_magic[p.type];
        th.length = static_cast<int32_t>(p.other->payload.size());
        append(body, th);
        body.insert(body.end(), p.other->payload.begin(), p.other->payload.end());
        place(p.type, body);
    }
    if (s.index_section && s.fixed_size) {
        // Without this check the resize below could shrink the image and cut off sections already
        // placed.
        if (out.size() + index.size() > s.fixed_size) throw std::invalid_argument("fixed size too small");
        // Zero filling makes the index end exactly at the fixed size: with a size of 4096 and an
        // index of 352 bytes it starts at 3744.
        out.resize(s.fixed_size - index.size(), 0);
        place(SECTION_INDEX, index);
    }
    // The table in the order data, index, text, database, xml.
    std::vector<SectionEntry> ordered;
    // Sections may have been placed in another order, so the table is sorted back by type.
    for (const Planned& p : table)
        for (const SectionEntry& e : entries)
            if (e.type == p.type) ordered.push_back(e);
    FileHeader fh{};
    fh.magic_no = s.file_magic ? s.file_magic : PARTITION_MAGIC_NO;
    // An override changes only the stated count; the table still lists the sections that were
    // placed.
    fh.n_sections = s.n_sections ? *s.n_sections : static_cast<int32_t>(ordered.size());
    std::memcpy(out.data(), &fh, sizeof fh);
    if (!ordered.empty()) std::memcpy(out.data() + sizeof fh, ordered.data(), ordered.size() * sizeof(SectionEntry));
    // Takes effect only without an index section, since placing the index has already brought the
    // image to its full size.
    if (s.fixed_size && out.size() < s.fixed_size) out.resize(s.fixed_size, 0);
    return out;
}

void write_bytes(const std::string& path, const Bytes& bytes) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!f) throw std::runtime_error("cannot write " + path);
}

// A file that cannot be opened gives the same empty result as an empty file.
Bytes read_bytes(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

std::vector<Bytes> records_described_by(const std::string& path) {
    std::vector<Bytes> out;
    PartitionContext* r = partition_open(path.c_str(), 0);
    if (!r) return out;
    Bytes buf(4u << 20);  // larger than any record of the tests
    for (int i = 0; i < r->index.n_entries; ++i) {
        partition_set_position(r, i);
        const int n = partition_read_entry(r, buf.data(), static_cast<int>(buf.size()));
        // A failed read still adds an element, so element i belongs to index entry i.
        out.emplace_back(buf.begin(), buf.begin() + (n < 0 ? 0 : n));
    }
    partition_close(r);
    return out;
}

}  // namespace zef_test
