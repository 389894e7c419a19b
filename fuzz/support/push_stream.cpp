/*
 * Parses push output from front to back with one position, at, which each helper moves past what
 * it has accepted. push_stream_valid picks the grammar from the format, takes the stream header
 * where one is due, and then loops over parts until the position reaches the end. The first
 * mismatch returns false through fail, which stores the reason. Since at stays within the text,
 * the subtractions of at from its size cannot wrap.
 */
#include "support/push_stream.h"

#include <cstdlib>
#include <cstring>

#include "server/framing.h"

namespace fuzz {

namespace {

// Moves at only on a full match, so a caller can probe for an optional text and go on from the
// same place when it is absent. Text cut short at the end counts as no match.
bool take(const std::string& out, size_t& at, const std::string& text) {
    if (out.compare(at, text.size(), text) != 0) return false;
    at += text.size();
    return true;
}

bool fail(std::string* why, const std::string& text) {
    if (why) *why = text;
    return false;
}

// The caller must have checked that four bytes exist at this place. Each char goes through uint8_t
// first, or a byte of 0x80 and above would spread its sign into the higher bits. The bytes 00 00
// 01 2C give 300.
uint32_t be32(const std::string& s, size_t at) {
    return static_cast<uint32_t>(static_cast<uint8_t>(s[at])) << 24 | static_cast<uint32_t>(static_cast<uint8_t>(s[at + 1])) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(s[at + 2])) << 8 | static_cast<uint32_t>(static_cast<uint8_t>(s[at + 3]));
}

const std::string& jpeg_part_head() {
    // The newline before the dashes belongs to the boundary, so it follows the previous body and
    // is not counted in that part's Content-length.
    static const std::string head = std::string("\n--") + ZEF_PUSH_BOUNDARY + "\nHTTP/1.0 200 Document follows\r\nServer: " +
                                    PUSH_SERVER_NAME + "\r\n";
    return head;
}

const std::string& jpeg_type() {
    static const std::string type = std::string("Content-type: ") + PUSH_JPEG_TYPE + "\r\n";
    return type;
}

// One JPEG part at `at`.
bool jpeg_part(const std::string& out, size_t& at, bool multipart, std::string* why) {
    const std::string& type = jpeg_type();
    {
        if (multipart && !take(out, at, jpeg_part_head())) return fail(why, "part without its boundary lines");
        if (!take(out, at, type)) return fail(why, "part without its content type");
        size_t length = 0;
        // The length line is optional. Without it length stays 0, so the part ends at its empty
        // line and any byte after that must start another part.
        if (take(out, at, "Content-length: ")) {
            const size_t end = out.find("\r\n", at);
            if (end == std::string::npos) return fail(why, "unterminated length");
            const std::string digits = out.substr(at, end - at);
            // Checked before strtoul, which would accept leading blanks, a sign or trailing text.
            // A number too large for strtoul becomes its maximum and then fails the comparison
            // with the bytes left.
            if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos)
                return fail(why, "length not a number");
            length = std::strtoul(digits.c_str(), nullptr, 10);
            if (length == 0) return fail(why, "a length of 0 is not announced");
            at = end + 2;
        }
        if (!take(out, at, "\r\n")) return fail(why, "part head not ended by an empty line");
        if (length > out.size() - at) return fail(why, "part shorter than its Content-length");
        at += length;
    }
    return true;
}

bool jpeg_parts(const std::string& out, size_t at, bool multipart, PushStreamFacts& facts, std::string* why) {
    while (at < out.size()) {
        if (!jpeg_part(out, at, multipart, why)) return false;
        ++facts.parts;
        // Without boundary lines nothing separates two pictures, so one part has to use up the
        // whole output.
        if (!multipart && at != out.size()) return fail(why, "bytes after a single picture");
    }
    return true;
}

// One binary MPEG-4 record at `at`.
bool mp4_record(const std::string& out, size_t& at, std::string* why) {
    {
        // The prefix is one code byte, one camera byte and four length bytes. The camera byte is
        // not checked.
        if (out.size() - at < 6) return fail(why, "record prefix cut short");
        const uint8_t code = static_cast<uint8_t>(out[at]);
        if (code != 2 && code != 3 && code != 6 && code != 10 && code != 11) return fail(why, "unknown record code");
        const uint32_t length = be32(out, at + 2);
        at += 6;
        if (length > out.size() - at) return fail(why, "record shorter than its length");
        // Code 6 is the short form and needs 6 bytes of body; the other codes carry at least a
        // whole PicHeader.
        if (code == 6 && length < 6) return fail(why, "minimal record without its time");
        if (code != 6 && length < sizeof(PicHeader)) return fail(why, "binary record without its header");
        at += length;
    }
    return true;
}

bool mp4_records(const std::string& out, size_t at, PushStreamFacts& facts, std::string* why) {
    while (at < out.size()) {
        if (!mp4_record(out, at, why)) return false;
        ++facts.parts;
    }
    return true;
}

// A display stream: at most one stream header first, then pictures each in
// the form of its coding, JPEG parts with or without boundary lines as the
// request asked.
bool mixed_parts(const std::string& out, size_t at, bool multipart, PushStreamFacts& facts, std::string* why) {
    while (at < out.size()) {
        // The whole opening text is compared, not just its first byte: a boundary starts with a
        // newline, which has the value 10 and is also a valid record code. What doesn't match is
        // parsed as a binary record.
        const bool jpeg = out.compare(at, (multipart ? jpeg_part_head() : jpeg_type()).size(),
                                      multipart ? jpeg_part_head() : jpeg_type()) == 0;
        if (jpeg ? !jpeg_part(out, at, multipart, why) : !mp4_record(out, at, why)) return false;
        ++facts.parts;
    }
    return true;
}

// The binary stream's header: its content type line with the picture
// facts, then the record of the stream's facts (code 9, camera, length, NUL,
// facts).
bool binary_stream_header(const std::string& out, size_t& at, std::string* why) {
    const std::string type = std::string("Content-type: ") + PUSH_BINARY_TYPE + " ;";
    if (!take(out, at, type)) return fail(why, "binary stream without its content type");
    // The picture facts on the type line are skipped unread up to the first empty line.
    const size_t end = out.find("\r\n\r\n", at);
    if (end == std::string::npos) return fail(why, "binary stream header not ended");
    at = end + 4;
    // Seven bytes are the six of the prefix and at least one of the facts.
    if (out.size() - at < 7 || out[at] != 9) return fail(why, "stream facts record missing");
    const uint32_t length = be32(out, at + 2);
    if (length > out.size() - at - 6) return fail(why, "stream facts record cut short");
    at += 6 + length;
    return true;
}

}  // namespace

bool push_stream_valid(const std::string& out, int format, bool multipart, bool with_header, PushStreamFacts* facts_out,
                       std::string* why) {
    PushStreamFacts facts;
    size_t at = 0;
    bool ok = false;
    if (format == PUSH_ANY_FORMAT) {
        const std::string multipart_header = std::string("Content-type: ") + PUSH_MULTIPART_TYPE + "\r\n\r\n";
        const std::string binary_header = std::string("Content-type: ") + PUSH_BINARY_TYPE + " ;";
        // In this format a missing header is no error: when neither form matches, at stays 0 and
        // the pictures are parsed from the start.
        if (with_header && take(out, at, multipart_header)) {
            facts.has_header = true;
        } else if (with_header && out.compare(0, binary_header.size(), binary_header) == 0) {
            if (!binary_stream_header(out, at, why)) return false;
            facts.has_header = true;
        }
        ok = mixed_parts(out, at, multipart, facts, why);
    } else if (format == 0 || format == 2) {
        const std::string header = std::string("Content-type: ") + PUSH_MULTIPART_TYPE + "\r\n\r\n";
        // Empty output needs no header and passes with 0 parts, as it does for format 4.
        if (with_header && format == 0 && multipart && !out.empty()) {
            if (!take(out, at, header)) return fail(why, "multipart stream without its content type");
            facts.has_header = true;
        }
        ok = jpeg_parts(out, at, multipart, facts, why);
    } else if (format == 4) {
        if (with_header && !out.empty()) {
            if (!binary_stream_header(out, at, why)) return false;
            facts.has_header = true;
        }
        ok = mp4_records(out, at, facts, why);
    } else {
        ok = out.empty() || fail(why, "output for a format without a wire form");
    }
    // The facts are also stored when a part fails, counting the parts before it. A header failure
    // returns earlier and leaves *facts_out as it was.
    if (facts_out) *facts_out = facts;
    return ok;
}

}  // namespace fuzz
