// The five index layouts: decoding hand-made entries, building entries from
// frame records, the text header fields, compare and insert.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "services/log.h"
#include "store/index_layout.h"
#include "support/store_builders.h"
#include "support/test_env.h"

using namespace zef_test;

namespace {

// One entry as read back through info: offset is its return value, text0 what mode 0 copies and
// text1 what mode 1 copies.
struct Decoded {
    int offset, channel, ms;
    uint32_t size, time, flags;
    uint8_t text0[34], text1[4];
};

Decoded decode(int type, const Bytes& entry) {
    const IndexOps* ops = index_ops_create(type);
    Decoded d{};
    // The 0x77 fill lets a test tell bytes that info left alone from bytes it set to zero.
    std::memset(d.text0, 0x77, sizeof d.text0);
    std::memset(d.text1, 0x77, sizeof d.text1);
    d.offset = ops->info(entry.data(), 0, &d.channel, &d.size, &d.time, &d.ms, &d.flags, d.text0);
    ops->info(entry.data(), 1, nullptr, nullptr, nullptr, nullptr, nullptr, d.text1);
    ops->info(entry.data(), 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);  // null outputs are fine
    return d;
}

// Each byte holds its position plus one, so a decoded value shows where it was read: the
// little-endian word at byte 8 gives 0x0C0B0A09.
Bytes pattern_entry(int type) {
    Bytes e(static_cast<size_t>(layout_entry_size(type)));
    for (size_t i = 0; i < e.size(); ++i) e[i] = static_cast<uint8_t>(i + 1);
    return e;
}

TEST(IndexLayouts, TablesExistForTypesOneToFiveOnly) {
    const int sizes[] = {16, 52, 20, 56, 64};
    for (int t = 1; t <= 5; ++t) {
        const IndexOps* ops = index_ops_create(t);
        ASSERT_NE(ops, nullptr);
        EXPECT_EQ(ops->entry_size(), sizes[t - 1]);
        // Layout 5 alone has an insert; in the other tables the pointer is null and must be
        // checked before a call.
        EXPECT_EQ(ops->insert != nullptr, t == 5);
        index_ops_release(ops);
    }
    EXPECT_EQ(index_ops_create(0), nullptr);
    EXPECT_EQ(index_ops_create(6), nullptr);
    EXPECT_EQ(index_ops_create(-1), nullptr);
}

struct DecodeCase {
    const char* name;
    int type;
    // Overwrites the bytes that matter to the case after the pattern has been laid down; all
    // others keep their position values.
    std::function<void(Bytes&)> set;
    int channel;
    uint32_t flags;
    int ms;
};

class DecodeEntry : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeEntry, FieldsComeFromTheirPlaces) {
    const DecodeCase& c = GetParam();
    Bytes e = pattern_entry(c.type);
    c.set(e);
    Decoded d = decode(c.type, e);
    EXPECT_EQ(d.offset, 0x04030201);
    EXPECT_EQ(d.size, 0x08070605u);
    EXPECT_EQ(d.time, 0x0C0B0A09u);
    EXPECT_EQ(d.channel, c.channel);
    EXPECT_EQ(d.flags, c.flags);
    EXPECT_EQ(d.ms, c.ms);
}

// Layouts 2 and 4 share byte 14 between channel and flags: 0xC5 gives channel 0xC5 & 0x3F = 5, and
// its top two bits, 3, become flags 0x300, joined with byte 15 to 0x301. Layout 3 puts byte 16
// above the camera, so 3 and 1 read as 0x103. Layout 5 has its milliseconds at byte 60, where
// 0x03E7 is 999; the others have them at byte 12 and return them unreduced.
const DecodeCase kDecode[] = {
    {"std", 1, [](Bytes& e) { e[14] = 0xC5; e[15] = 0x81; }, 0xC5, 0x81, 0x0E0D},
    {"act", 2, [](Bytes& e) { e[14] = 0xC5; e[15] = 0x01; }, 5, 0x301, 0x0E0D},
    {"act_low_bits", 2, [](Bytes& e) { e[14] = 0x7F; e[15] = 0x00; }, 0x3F, 0x100, 0x0E0D},
    {"dec", 3, [](Bytes& e) { e[14] = 3; e[15] = 0; e[16] = 1; e[17] = 0; e[18] = 0x34; e[19] = 0x12; }, 0x103, 0x1234,
     0x0E0D},
    {"act2", 4, [](Bytes& e) { e[14] = 0x45; e[15] = 0x20; }, 5, 0x120, 0x0E0D},
    {"layout64", 5, [](Bytes& e) { e[60] = 0xE7; e[61] = 0x03; }, 0x100F0E0D, 0x14131211, 999},
};

INSTANTIATE_TEST_SUITE_P(Store, DecodeEntry, ::testing::ValuesIn(kDecode),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(IndexLayouts, CopyModesCopyTheirBytesOnly) {
    struct Case {
        int type;
        int mode0_from;  // -1: nothing copied
        int mode1_from;  // -1: nothing, -2: four zero bytes
    };
    // Layouts 1 and 3 have no room for text fields, so neither mode may touch the buffer. Layout 2
    // ends after its mode 0 field, at 16 + 34 rounded up to 52, and answers mode 1 with zeros
    // instead of reading past the entry.
    const Case cases[] = {{1, -1, -1}, {2, 16, -2}, {3, -1, -1}, {4, 16, 52}, {5, 20, 56}};
    for (const Case& c : cases) {
        const Bytes e = pattern_entry(c.type);
        Decoded d = decode(c.type, e);
        uint8_t untouched0[34], untouched1[4];
        std::memset(untouched0, 0x77, 34);
        std::memset(untouched1, 0x77, 4);
        if (c.mode0_from < 0)
            EXPECT_EQ(std::memcmp(d.text0, untouched0, 34), 0) << c.type;
        else
            EXPECT_EQ(std::memcmp(d.text0, e.data() + c.mode0_from, 34), 0) << c.type;
        const uint8_t* want1 = c.mode1_from == -1   ? untouched1
                               : c.mode1_from == -2 ? reinterpret_cast<const uint8_t*>("\0\0\0\0")
                                                    : e.data() + c.mode1_from;
        EXPECT_EQ(std::memcmp(d.text1, want1, 4), 0) << c.type;
        uint8_t other[34];
        std::memset(other, 0x77, sizeof other);
        // A mode other than 0 and 1 must leave the buffer as it was in each layout.
        index_ops_create(c.type)->info(e.data(), 2, nullptr, nullptr, nullptr, nullptr, nullptr, other);
        EXPECT_EQ(std::memcmp(other, untouched0, 34), 0) << c.type;
    }
}

// ---- building entries -------------------------------------------------------

Decoded add(int type, const Bytes& record, uint32_t offset = 160) {
    // Starts from zeros, so a record that add_entry refuses to index decodes with size 0; the
    // layout record test relies on this.
    Bytes e(static_cast<size_t>(layout_entry_size(type)), 0);
    index_ops_create(type)->add_entry(record.data(), static_cast<int>(record.size()), e.data(), offset);
    return decode(type, e);
}

struct VideoFlagCase {
    int vid_format;
    uint32_t status;
    const char* alarm;
    uint32_t flags64;     // layout 5
    uint32_t flags_std;   // layouts 1 and 3
    uint32_t flags_act;   // layouts 2 and 4
};

TEST(IndexLayouts, VideoFlagsPerLayout) {
    // In layout 5 the status bits 0x3E0 move up by three places to 0x1F00, beside bits that come
    // from the picture format. Layouts 2 and 4 keep less: 0x20 and 0x40 become 0x100 and 0x200,
    // and 0x80 sets bit 0, so 0x3E0 gives 0x301. Layouts 1 and 3 show none of these status bits.
    const VideoFlagCase cases[] = {
        {0, 0, "", 0, 0, 0},
        {1, 0, "Door", 0x1, 0x1, 0x1},
        {2, 0x08, "", 0x48, 0x48, 0x48},
        {3, 0x80, "", 0x420, 0x20, 0x21},
        {4, 0x20, "", 0x4100, 0, 0x100},
        {5, 0x40 | 0x200, "", 0x2000 | 0x200 | 0x1000, 0, 0x200},
        {6, 0x800, "", 0x10000, 0, 0},
        {7, 0, "", 0x2000, 0, 0},
        {8, 0, "", 0x4000, 0, 0},
        {9, 0, "", 0x20000, 0, 0},
        {10, 0, "", 0x20000, 0, 0},
        {11, 0, "", 0x40000, 0, 0},
        {12, 0x3E0, "", 0x40000 | 0x1F00, 0, 0x301},
        {13, 0, "", 0, 0, 0},
    };
    for (const VideoFlagCase& c : cases) {
        StoreVideoSpec v;
        v.vid_format = c.vid_format;
        v.status = c.status;
        v.alarm = c.alarm;
        v.cam = 3;
        const Bytes r = video_record(v);
        EXPECT_EQ(add(5, r).flags, c.flags64) << c.vid_format;
        EXPECT_EQ(add(1, r).flags, c.flags_std) << c.vid_format;
        EXPECT_EQ(add(3, r).flags, c.flags_std) << c.vid_format;
        EXPECT_EQ(add(2, r).flags, c.flags_act) << c.vid_format;
        EXPECT_EQ(add(4, r).flags, c.flags_act) << c.vid_format;
        // Cameras count from 1 in the record and channels from 0 in the index, so camera 3 is
        // channel 2.
        for (int t = 1; t <= 5; ++t) EXPECT_EQ(add(t, r).channel, 2) << t;
    }
}

TEST(IndexLayouts, VideoEntryCarriesOffsetLengthAndTime) {
    StoreVideoSpec v;
    v.time = 1700000000;
    v.ms = 2345;  // kept modulo 1000
    v.text = "hello";
    v.payload = 30;
    v.cam = 33;
    const Bytes r = video_record(v);
    for (int t = 1; t <= 5; ++t) {
        Decoded d = add(t, r, 4242);
        EXPECT_EQ(d.offset, 4242) << t;
        // Header, text and payload without padding: 168 + 5 + 30 = 203.
        EXPECT_EQ(d.size, 168u + 5 + 30) << t;
        EXPECT_EQ(d.time, 1700000000u) << t;
        EXPECT_EQ(d.ms, 345) << t;
    }
    // Layout 2 has six bits for the channel, so 32 still fits; 64 would be the first to wrap.
    EXPECT_EQ(add(2, r).channel, 32 % 64);
    EXPECT_EQ(add(5, r).channel, 32);
    // IDXDEC keeps the picture's mode - 1 beside the camera.
    Bytes e(20, 0);
    v.mode = 3;
    const Bytes r3 = video_record(v);
    index_ops_create(3)->add_entry(r3.data(), static_cast<int>(r3.size()), e.data(), 0);
    // Bytes 14 and 16 are checked directly because info joins them into one channel: this entry
    // would decode as 2 * 256 + 32 = 0x220.
    EXPECT_EQ(e[14], 32);
    EXPECT_EQ(e[16], 2);
}

TEST(IndexLayouts, AudioAndLayoutRecords) {
    const Bytes audio = audio_record(4, 1700000001, 1999, 100);
    for (int t = 1; t <= 5; ++t) {
        Decoded d = add(t, audio, 500);
        // The 100 bytes of payload plus 28 bytes in front of them.
        EXPECT_EQ(d.size, 128u) << t;
        EXPECT_EQ(d.flags, 2u) << t;
        EXPECT_EQ(d.channel, 3) << t;
        EXPECT_EQ(d.ms, 999) << t;
        EXPECT_EQ(d.time, 1700000001u) << t;
    }
    const Bytes layout = layout_record(2, 1700000002, 10, 44);
    LogCapture log;
    for (int t : {1, 3}) {
        Decoded d = add(t, layout);
        EXPECT_EQ(d.flags, 0x80u);
        EXPECT_EQ(d.size, 64u);
        EXPECT_EQ(d.channel, 1);
    }
    EXPECT_TRUE(log.has("IDXSTD: adding layout, size = 64\n", LOG_DEBUG));
    EXPECT_TRUE(log.has("IDXDEC: adding layout, size = 64\n", LOG_DEBUG));
    // The other layouts do not index layout records.
    for (int t : {2, 4, 5}) EXPECT_EQ(add(t, layout).size, 0u);
    EXPECT_TRUE(log.has("IDXACT: Unknown data type -> version = 0x98BADCFE\n", LOG_DEBUG));
    // Layouts 4 and 5 log under the same prefix, so one message from each makes two.
    EXPECT_EQ(log.count_containing("IDXACT2: Unknown data type -> version = 0x98BADCFE"), 2);
}

TEST(IndexLayouts, UnknownAndShortRecordsLeaveTheEntryAlone) {
    const char* prefixes[] = {"IDXSTD", "IDXACT", "IDXDEC", "IDXACT2", "IDXACT2"};
    Bytes junk = {0x78, 0x56, 0x34, 0x12, 0, 0, 0, 0};
    StoreVideoSpec v;
    Bytes short_video = video_record(v);
    // The version word at the start survives the cut, so the record is recognisable as a picture
    // but too short to read; it is refused with the same message as an unknown version.
    short_video.resize(100);  // shorter than its own header
    for (int t = 1; t <= 5; ++t) {
        LogCapture log;
        for (const Bytes* r : {&junk, &short_video}) {
            // Filled with 0x5A rather than zeros, so that a refused record is also seen not to
            // clear the entry.
            Bytes e(static_cast<size_t>(layout_entry_size(t)), 0x5A);
            index_ops_create(t)->add_entry(r->data(), static_cast<int>(r->size()), e.data(), 160);
            EXPECT_EQ(e, Bytes(e.size(), 0x5A)) << t;
        }
        EXPECT_TRUE(log.has(std::string(prefixes[t - 1]) + ": Unknown data type -> version = 0x12345678\n", LOG_DEBUG));
        EXPECT_TRUE(log.has(std::string(prefixes[t - 1]) + ": Unknown data type -> version = 0xDECADE11\n", LOG_DEBUG));
    }
}

TEST(IndexLayouts, RecordLengthWithTrailerOrBitmapBlock) {
    StoreVideoSpec v;
    v.payload = 10;
    v.text = "abcd";
    // Trailer: at 168 + 4 + ((10 + 64) & ~31) = 236 stands its length L.
    v.status = 0x10;
    Bytes r = video_record(v);
    r.resize(236 + 4 + 12, 0);
    const uint32_t trailer = 12;
    std::memcpy(&r[236], &trailer, 4);
    // The trailer's length does not count its own four bytes: 236 + 4 + 12 = 252, the whole
    // record.
    EXPECT_EQ(add(5, r).size, 236u + 4 + 12);
    EXPECT_EQ(add(2, r).size, 236u + 4 + 12);
    // A trailer length that lies outside the record is not read.
    r.resize(238);
    EXPECT_EQ(add(5, r).size, 238u);
    // Bitmap block at 168 + 4 + 12 = 184, its length its first word.
    v.status = 0x800 | 0x10000;
    r = video_record(v);
    r.resize(184 + 20, 0);
    const uint32_t block = 20;
    std::memcpy(&r[184], &block, 4);
    // Unlike the trailer's, the block's length includes its own first word: 184 + 20 = 204.
    EXPECT_EQ(add(5, r).size, 204u);
    // Bit 16 alone: the loader reads the block, so it belongs to the record.
    std::memcpy(&r[40], "\x00\x00\x01\x00", 4);
    EXPECT_EQ(add(5, r).size, 204u);
    // A block length beyond the record: the entry ends with the record.
    r.resize(200);
    EXPECT_EQ(add(5, r).size, 200u);
    // Bit 11 without bit 16: no block to measure, the record ends padded,
    // but never after the bytes it was given.
    v.status = 0x800;
    v.pad_payload = true;
    // Header, text and payload end at 168 + 4 + 10 = 182. Rounded up to four that is 184, which
    // holds only when the padding bytes are really in the record; without them the size stays 182.
    EXPECT_EQ(add(5, video_record(v)).size, 184u);
    v.pad_payload = false;
    EXPECT_EQ(add(5, video_record(v)).size, 182u);
}

// ---- text header fields -----------------------------------------------------

std::string actmask_text(int groups, const char* first = "0x00FF", const char* second = "0x0001") {
    // The first two groups can be chosen by the caller; group k from 2 on is the digit k, two
    // zeros and k again, such as 0x2002, so a group stored in the wrong place shows.
    std::string s = "Res:1 Actmask:";
    for (int k = 0; k < groups; ++k) {
        if (k) s += ",";
        s += k == 0 ? first : k == 1 ? second : "0x" + std::string(1, "0123456789ABCDEF"[k]) + "00" + std::string(1, "0123456789ABCDEF"[k]);
    }
    return s + " FrameNum: 00004711 end";
}

std::vector<uint16_t> mask_of(int type, const Bytes& record) {
    Bytes e(static_cast<size_t>(layout_entry_size(type)), 0);
    index_ops_create(type)->add_entry(record.data(), static_cast<int>(record.size()), e.data(), 0);
    // The mask stands two bytes into the field that mode 0 copies, behind the UTC offset: 20 + 2
    // in layout 5, 16 + 2 in layouts 2 and 4. Layouts 1 and 3 have no mask and must not be passed.
    const size_t at = type == 5 ? 22 : 18;
    std::vector<uint16_t> m(16);
    std::memcpy(m.data(), e.data() + at, 32);
    return m;
}

uint32_t frame_no_of(int type, const Bytes& record) {
    Bytes e(static_cast<size_t>(layout_entry_size(type)), 0);
    index_ops_create(type)->add_entry(record.data(), static_cast<int>(record.size()), e.data(), 0);
    uint32_t n;
    // Works for layouts 4 and 5 only: an entry of layout 2 ends at byte 52, so the copy would read
    // past it.
    std::memcpy(&n, e.data() + (type == 5 ? 56 : 52), 4);
    return n;
}

TEST(IndexLayouts, ActivityMaskAndFrameNumberFromTheText) {
    StoreVideoSpec v;
    v.text = actmask_text(16);
    v.utc_offset = -120;
    const Bytes full = video_record(v);
    std::vector<uint16_t> expected(16);
    expected[0] = 0x00FF;
    expected[1] = 0x0001;
    for (int k = 2; k < 16; ++k) expected[k] = static_cast<uint16_t>(k << 12 | k);
    for (int t : {2, 4, 5}) EXPECT_EQ(mask_of(t, full), expected) << t;
    // The digits are decimal, and the leading zeros do not make them octal.
    EXPECT_EQ(frame_no_of(4, full), 4711u);
    EXPECT_EQ(frame_no_of(5, full), 4711u);
    // The UTC offset opens the mode 0 field, low byte first: -120 gives 0x88.
    EXPECT_EQ(decode(5, [&] { Bytes e(64, 0); index_ops_create(5)->add_entry(full.data(), int(full.size()), e.data(), 0); return e; }()).text0[0],
              static_cast<uint8_t>(-120 & 0xFF));

    // Fifteen groups: the text patterns want all sixteen.
    v.text = actmask_text(15);
    const Bytes fifteen = video_record(v);
    // Layout 5 is left out because it reads the groups from fixed positions and keeps those it
    // finds, as the next test shows; layouts 2 and 4 take all sixteen or none.
    for (int t : {2, 4}) EXPECT_EQ(mask_of(t, fifteen), std::vector<uint16_t>(16, 0)) << t;
    // Lower-case digits are hexadecimal to the text pattern.
    v.text = actmask_text(16, "0x00ff", "0x000a");
    EXPECT_EQ(mask_of(2, video_record(v))[0], 0x00FF);
    EXPECT_EQ(mask_of(2, video_record(v))[1], 0x000A);
    // Absent: all zero.
    v.text = "no mask here";
    for (int t : {2, 4, 5}) EXPECT_EQ(mask_of(t, video_record(v)), std::vector<uint16_t>(16, 0)) << t;
    EXPECT_EQ(frame_no_of(4, video_record(v)), 0u);
    EXPECT_EQ(frame_no_of(5, video_record(v)), 0u);
}

TEST(IndexLayouts, FixedPositionsStopAtTheEndOfTheText) {
    StoreVideoSpec v;
    // The text block ends after three groups; the bytes behind it (payload)
    // look like more groups but are not text.
    v.text = "Actmask:0x1111,0x2222,0x3333";
    v.payload = 200;
    // Payload made of digits would be taken for mask values if reading ran past the text.
    v.fill = '7';
    std::vector<uint16_t> expected(16, 0);
    expected[0] = 0x1111;
    expected[1] = 0x2222;
    expected[2] = 0x3333;
    EXPECT_EQ(mask_of(5, video_record(v)), expected);
    // A text block declared longer than the record: reading stops at the
    // record's end (an exactly sized buffer).
    v.text = "FrameNum: 0000";
    v.payload = 0;
    Bytes r = video_record(v);
    PicHeader pic;
    std::memcpy(&pic, r.data(), sizeof pic);
    // The text length now claims 1000 bytes while the buffer ends with the text, so the record
    // size has to be the tighter limit.
    pic.start_offset = 1000;
    std::memcpy(r.data(), &pic, sizeof pic);
    EXPECT_EQ(frame_no_of(5, r), 0u);
    v.text = "FrameNum: 00000042";
    r = video_record(v);
    EXPECT_EQ(frame_no_of(5, r), 42u);
    // A zero byte ends the text.
    v.text = std::string("FrameNum: 0000\0" "0042", 19);
    EXPECT_EQ(frame_no_of(5, video_record(v)), 0u);
}

// ---- compare and insert -----------------------------------------------------

TEST(IndexLayouts, CompareByTime) {
    for (int t = 1; t <= 5; ++t) {
        const IndexOps* ops = index_ops_create(t);
        EntryValues a, b;
        a.time = b.time = 1600000000;
        a.ms = 100;
        b.ms = 200;
        const Bytes ea = encode_entry(t, a), eb = encode_entry(t, b);
        EXPECT_LT(ops->compare(ea.data(), eb.data()), 0) << t;
        EXPECT_GT(ops->compare(eb.data(), ea.data()), 0) << t;
        EXPECT_EQ(ops->compare(ea.data(), ea.data()), 0) << t;
        // Thirty days apart: the older layouts compare a wrapped 32-bit key,
        // so the later entry sorts first.
        b.time = a.time + 30 * 86400;
        // Layouts 1 to 4 compare time * 1000 + ms in 32 bits. Thirty days are 2592000000 ms, more
        // than 2^31, so the difference taken as signed is negative; gaps below about 24.8 days
        // keep their order.
        const Bytes later = encode_entry(t, b);
        if (t < 5)
            EXPECT_LT(ops->compare(later.data(), ea.data()), 0) << t;
        else
            EXPECT_EQ(ops->compare(later.data(), ea.data()), 1);
    }
    // Layout 5 compares the time as signed.
    EntryValues neg, pos;
    // As a signed number this is the lowest time there is, so it sorts before 1; compared as
    // unsigned it would sort after it.
    neg.time = 0x80000000u;
    pos.time = 1;
    EXPECT_EQ(index_ops_create(5)->compare(encode_entry(5, neg).data(), encode_entry(5, pos).data()), -1);
}

TEST(IndexLayouts, InsertKeepsTheWritersIndexInTimeOrder) {
    const IndexOps* ops = index_ops_create(5);
    Bytes index;
    // Two entries share the time 10.200, to show where an equal one goes.
    const uint32_t times[][2] = {{10, 500}, {10, 200}, {9, 900}, {10, 200}};
    for (int i = 0; i < 4; ++i) {
        EntryValues v;
        v.time = times[i][0];
        v.ms = static_cast<uint16_t>(times[i][1]);
        v.offset = static_cast<uint32_t>(i);  // tells the entries apart
        Bytes e = encode_entry(5, v);
        index.insert(index.end(), e.begin(), e.end());
        // The new entry must already stand last and be counted; insert moves it forward past later
        // ones and stops behind an equal one. The order grows from 0 to 1 0, then 2 1 0, then 2 1
        // 3 0. The data pointer is taken anew each time because appending may move the buffer.
        ops->insert(index.data(), i + 1);
    }
    const int order[] = {2, 1, 3, 0};
    for (int i = 0; i < 4; ++i) {
        uint32_t offset;
        std::memcpy(&offset, &index[static_cast<size_t>(i) * 64], 4);
        EXPECT_EQ(offset, static_cast<uint32_t>(order[i])) << i;
    }
    ops->insert(index.data(), 1);  // fewer than two: nothing to do
}

}  // namespace
