/*
 * Turns fuzzer bytes into picture, text and audio records and writes them through the library as
 * one recording. make_records draws a kind and builds each record as header, leading block and
 * payload, with sizes that agree unless the record is drawn as hostile. write_recording then opens
 * a partition, passes the records on in order and closes it, keeping the result of each write. The
 * same input bytes build the same records, because every choice comes from the FuzzedDataProvider,
 * so changing the order of the draws changes what a saved input means.
 */
#include "support/record_maker.h"

#include <cstring>

#include "zefreader.h"

namespace fuzz {

namespace {

// Ordinary session times lie 0 to 400 seconds after this and are drawn separately for each record,
// so they may repeat or run backwards.
constexpr uint32_t FIRST_TIME = 1600000000;
constexpr uint32_t FLAGS_JPEG = 0x20;
constexpr uint32_t FLAGS_MPEG4 = 0x40;
constexpr uint32_t FLAGS_AUDIO = 0x2;
constexpr size_t MAX_PAYLOAD = 4096;

void append(std::vector<uint8_t>& out, const void* p, size_t n) {
    const auto* b = static_cast<const uint8_t*>(p);
    out.insert(out.end(), b, b + n);
}

// Writes the value in the machine's own byte order, as the headers copied from memory are.
void append_u32(std::vector<uint8_t>& out, uint32_t v) { append(out, &v, 4); }

// A fixed text field: usually a short NUL-terminated text, sometimes full
// to the last byte.
template <size_t N>
void fill_text(FuzzedDataProvider& in, char (&field)[N]) {
    std::string text = in.ConsumeRandomLengthString(N);
    std::memset(field, 0, N);
    std::memcpy(field, text.data(), text.size() < N ? text.size() : N);
}

// A payload of the coding's shape: JPEG pictures start FF D8 and may carry
// a comment segment, MPEG-4 pictures a start code; other bytes are as given.
std::vector<uint8_t> payload_for(FuzzedDataProvider& in, int vid_format, bool bare_scan) {
    std::vector<uint8_t> out;
    // One byte steers the form: its low two bits at 0 leave out the typed start, 4 adds a comment,
    // 8 picks the MPEG-4 start code and 16 asks for an end marker.
    const uint8_t shape = in.ConsumeIntegral<uint8_t>();
    if ((vid_format == 0 || vid_format == 1) && !bare_scan && (shape & 3) != 0) {
        out = {0xFF, 0xD8};
        if (shape & 4) {
            std::string comment = in.ConsumeRandomLengthString(64);
            // A JPEG segment length counts its own two bytes, and the '#' added below makes three:
            // a comment of 5 characters gives 8, written as 00 08.
            const size_t length = comment.size() + 3;
            out.insert(out.end(), {0xFF, 0xFE, static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length)});
            append(out, comment.data(), comment.size());
            out.push_back('#');
        }
    } else if ((vid_format == 2 || vid_format == 3 || vid_format == 5) && (shape & 3) != 0) {
        out = {0x00, 0x00, 0x01, static_cast<uint8_t>((shape & 8) ? 0xB6 : 0xB0)};
    }
    std::vector<uint8_t> rest = in.ConsumeBytes<uint8_t>(in.ConsumeIntegralInRange<size_t>(0, MAX_PAYLOAD));
    out.insert(out.end(), rest.begin(), rest.end());
    // Tests the first byte and not the format, so given bytes that happen to start with FF can get
    // the end marker too.
    if ((shape & 16) && !out.empty() && out[0] == 0xFF) out.insert(out.end(), {0xFF, 0xD9});
    return out;
}

// A bitmap block: its length, the count, the sizes, then portable bitmaps.
std::vector<uint8_t> bitmap_block(FuzzedDataProvider& in) {
    const int count = in.ConsumeIntegralInRange<int>(0, 3);
    std::vector<std::vector<uint8_t>> bitmaps;
    for (int i = 0; i < count; ++i) {
        const int w = in.ConsumeIntegralInRange<int>(0, 40), h = in.ConsumeIntegralInRange<int>(0, 12);
        std::string head = "P4\n" + in.ConsumeRandomLengthString(12) + "\n" + std::to_string(w) + " " +
                           std::to_string(h) + "\n";
        std::vector<uint8_t> b(head.begin(), head.end());
        // Rows of a P4 bitmap are padded to whole bytes: 10 by 3 pixels need 2 * 3 = 6 bytes. A
        // width or height of 0 leaves just the head.
        b.insert(b.end(), static_cast<size_t>((w + 7) / 8) * h, in.ConsumeIntegral<uint8_t>());
        bitmaps.push_back(b);
    }
    // The length covers itself, the count and the size table: two bitmaps of 30 and 20 bytes give
    // 8 + 8 + 50 = 66.
    size_t total = 8 + 4 * bitmaps.size();
    for (const auto& b : bitmaps) total += b.size();
    std::vector<uint8_t> out;
    // False only when both draws are false, so correct lengths are the more common case. Otherwise
    // the length, count and sizes are arbitrary while the bitmaps stay as built.
    const bool honest = in.ConsumeBool() || in.ConsumeBool();
    append_u32(out, honest ? static_cast<uint32_t>(total) : in.ConsumeIntegral<uint32_t>());
    append_u32(out, honest ? static_cast<uint32_t>(count) : in.ConsumeIntegral<uint32_t>());
    for (const auto& b : bitmaps) append_u32(out, honest ? static_cast<uint32_t>(b.size()) : in.ConsumeIntegral<uint32_t>());
    for (const auto& b : bitmaps) append(out, b.data(), b.size());
    return out;
}

MadeRecord picture(FuzzedDataProvider& in, bool text_record) {
    // 0 and 1 are listed twice, so they are drawn more often than the other formats.
    static const int32_t FORMATS[] = {0, 1, 0, 1, 2, 3, 5, 6, 7, 8, 4, 12, 13, 101, -1};
    // One value in eight makes the record hostile; only then can fields leave their usual ranges
    // or disagree with the bytes.
    const bool hostile = in.ConsumeIntegralInRange<int>(0, 7) == 0;
    PicHeader h{};
    h.version = text_record ? ZEF_PIC_VERSION_TEXT : ZEF_PIC_VERSION;
    if (hostile && in.ConsumeBool()) h.version = in.ConsumeIntegral<uint32_t>();
    h.mode = in.ConsumeIntegralInRange<uint32_t>(0, 3);
    h.cam = hostile ? in.ConsumeIntegral<int32_t>() : in.ConsumeIntegralInRange<int32_t>(1, 5);
    h.vid_format = hostile ? in.ConsumeIntegral<int32_t>() : in.PickValueInArray(FORMATS);
    // Of these bits, 0x10 and 0x10000 decide below what follows the payload, so the status must be
    // settled before the bytes are laid out.
    static const uint32_t STATUS[] = {0, 0, 0, 0x10, 0x800, 0x10000, 0x10800, 0x4};
    h.status = in.PickValueInArray(STATUS) | (hostile ? in.ConsumeIntegral<uint32_t>() : 0);
    h.factor = in.ConsumeIntegralInRange<int32_t>(0, 100);
    h.session_time = FIRST_TIME + in.ConsumeIntegralInRange<uint32_t>(0, 400);
    if (hostile && in.ConsumeBool()) h.session_time = in.ConsumeIntegral<uint32_t>();
    h.milliseconds = in.ConsumeIntegralInRange<uint32_t>(0, hostile ? 0xFFFFFFFFu : 999);
    h.alm_bitmask = in.ConsumeIntegral<uint8_t>();
    h.alm_bitmask_hi = in.ConsumeIntegral<uint8_t>();
    std::memcpy(h.res, "ABCD", 4);
    fill_text(in, h.title);
    fill_text(in, h.alarm);
    fill_text(in, h.locale);
    h.format.target_pixels = h.format.src_pixels = in.ConsumeIntegralInRange<uint16_t>(0, 2000);
    h.format.target_lines = h.format.src_lines = in.ConsumeIntegralInRange<uint16_t>(0, 2000);
    h.utc_offset = in.ConsumeIntegralInRange<int32_t>(-720, 840);

    std::string text_block = in.ConsumeRandomLengthString(48);
    // The NUL is left to chance, so a text block may run straight into the payload.
    if (in.ConsumeBool()) text_block.push_back('\0');
    std::vector<uint8_t> payload = text_record ? std::vector<uint8_t>() : payload_for(in, h.vid_format, h.mode & 1);
    if (text_record) {
        std::string text = in.ConsumeRandomLengthString(200);
        payload.assign(text.begin(), text.end());
        payload.push_back(0);
    }
    // The payload starts this many bytes after the header, so the offset has to match the text
    // block appended below.
    h.start_offset = static_cast<uint32_t>(text_block.size());
    h.size = static_cast<int32_t>(payload.size());
    // Moves the claimed size by up to 64 either way, while the payload keeps its length; the two
    // other size fields then copy the false value.
    if (hostile && in.ConsumeBool()) h.size += in.ConsumeIntegralInRange<int32_t>(-64, 64);
    h.max_size = h.target_size = h.size;

    MadeRecord r;
    append(r.bytes, &h, sizeof h);
    append(r.bytes, text_block.data(), text_block.size());
    append(r.bytes, payload.data(), payload.size());
    while ((r.bytes.size() - sizeof h - text_block.size()) % 4 != 0) r.bytes.push_back(0);
    // The payload has been padded to a multiple of 4 counted from its own start, so 10 bytes are
    // followed by two zeros before this block. With both bits set, just the trailer is written.
    if (h.status & 0x10) {
        // A trailer: its length word, then that many bytes.
        const uint32_t length = in.ConsumeIntegralInRange<uint32_t>(0, 64);
        append_u32(r.bytes, length);
        r.bytes.insert(r.bytes.end(), length, 0x7E);
    } else if (h.status & 0x10000) {
        std::vector<uint8_t> block = bitmap_block(in);
        r.bytes.insert(r.bytes.end(), block.begin(), block.end());
    }
    // May cut anywhere, even inside the header or down to no bytes at all.
    if (hostile && in.ConsumeBool()) r.bytes.resize(in.ConsumeIntegralInRange<size_t>(0, r.bytes.size()));
    // Follows the final format, hostile or not: 2 to 5 count as MPEG-4 and everything else, -1
    // included, as JPEG.
    r.frame_flags = h.vid_format >= 2 && h.vid_format <= 5 ? FLAGS_MPEG4 : FLAGS_JPEG;
    if (hostile && in.ConsumeBool()) r.frame_flags = in.ConsumeIntegral<uint32_t>();
    return r;
}

MadeRecord audio(FuzzedDataProvider& in) {
    const bool hostile = in.ConsumeIntegralInRange<int>(0, 7) == 0;
    AudHeader h{};
    h.version = ZEF_AUD_VERSION;
    h.mode = in.ConsumeBool() ? 0x11 : in.ConsumeIntegral<uint8_t>();
    h.channel = hostile ? in.ConsumeIntegral<int32_t>() : in.ConsumeIntegralInRange<int32_t>(1, 3);
    h.start_offset = in.ConsumeIntegralInRange<uint32_t>(0, 8);
    h.session_time = FIRST_TIME + in.ConsumeIntegralInRange<uint32_t>(0, 400);
    h.milliseconds = in.ConsumeIntegralInRange<uint32_t>(0, hostile ? 5000 : 999);
    std::vector<uint8_t> payload = in.ConsumeBytes<uint8_t>(in.ConsumeIntegralInRange<size_t>(0, 1024));
    // An IMA ADPCM block header, so the audio measuring of readers runs.
    if (payload.size() >= 4 && in.ConsumeBool()) {
        // The third byte is the step index of an IMA ADPCM block, which has 89 steps: 200 becomes
        // 22, and the result stays within 0 to 88.
        payload[2] = static_cast<uint8_t>(payload[2] % 89);
        payload[3] = 0;
    }
    h.size = static_cast<int32_t>(payload.size());
    // Replaces only the claimed size, which may become negative or huge; the bytes below stay as
    // drawn.
    if (hostile && in.ConsumeBool()) h.size = in.ConsumeIntegral<int32_t>();
    MadeRecord r;
    append(r.bytes, &h, sizeof h);
    // Filler for the gap that start_offset announces, so the payload begins where the header says.
    r.bytes.insert(r.bytes.end(), h.start_offset, 0xEE);
    append(r.bytes, payload.data(), payload.size());
    r.frame_flags = FLAGS_AUDIO;
    return r;
}

}  // namespace

std::vector<MadeRecord> make_records(FuzzedDataProvider& in, size_t max_records) {
    std::vector<MadeRecord> records;
    while (records.size() < max_records && in.remaining_bytes() > 0) {
        // Of six values three give a picture, one a text record and two audio. A record begun with
        // the last input bytes is still completed, because the provider then returns minimum
        // values and empty strings.
        switch (in.ConsumeIntegralInRange<int>(0, 5)) {
            case 0:
            case 1:
            case 2: records.push_back(picture(in, false)); break;
            case 3: records.push_back(picture(in, true)); break;
            default: records.push_back(audio(in)); break;
        }
    }
    return records;
}

// Each result keeps the address of its record, so the caller's vector must outlive the results and
// stay unchanged.
std::vector<WrittenRecord> write_recording(const std::string& base, const std::vector<MadeRecord>& records,
                                           int max_entries, int* closed) {
    std::vector<WrittenRecord> results;
    FrameInfo info;
    std::memset(&info, 0, sizeof info);
    zefReader_initFrameInfo(&info, 0, nullptr);
    // Only 1 counts as opened. Otherwise the frame info is still closed, and the caller gets no
    // results and 0 in *closed.
    if (zefReader_initWritePartition(&info, base.c_str(), max_entries) != 1) {
        if (closed) *closed = 0;
        zefReader_closeZefFile(&info);
        return results;
    }
    for (const MadeRecord& r : records) {
        // The buffer is exactly the record, so a header that claims more
        // than is there must be refused, never read past.
        std::vector<uint8_t> copy(r.bytes);
        info.buffer = copy.empty() ? nullptr : copy.data();
        info.buffer_size = static_cast<int32_t>(copy.size());
        info.frame_flags = r.frame_flags;
        info.data = nullptr;
        // An empty record is not handed to the library; it is noted as -1, so the results still
        // match the records one for one.
        results.push_back({&r, copy.empty() ? -1 : zefReader_writePartition(&info)});
    }
    // The last copy was freed at the end of its loop pass, so the pointer to it is cleared before
    // info is used again.
    info.buffer = nullptr;
    info.buffer_size = 0;
    // Ends the writing before the frame info itself is closed; this result, not that of the second
    // close, goes to *closed.
    const int c = zefReader_closeWritePartition(&info);
    if (closed) *closed = c;
    zefReader_closeZefFile(&info);
    return results;
}

}  // namespace fuzz
