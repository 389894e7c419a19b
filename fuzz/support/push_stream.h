// Checks the server-push output of a display request, or of one frame, for
// the wire form its settings ask for: JPEG parts whose Content-length is
// the body that follows, or the binary MPEG-4 records (a code, a camera, a
// big-endian length and exactly that many bytes) behind the stream header.
// The output must parse to its last byte.
#pragma once

#include <cstdint>
#include <string>

namespace fuzz {

constexpr int PUSH_ANY_FORMAT = -1;

struct PushStreamFacts {
    int parts = 0;         // pictures (JPEG parts or MPEG-4 records)
    bool has_header = false;
};

// format: 0 jfif or 2 jpeg (JPEG parts), 4 mp4 (binary records), or
// PUSH_ANY_FORMAT: a display stream, whose frames each take the wire form of
// their own coding (the loader sets the format from every picture it loads,
// so a request for cameras of both codings gets both forms); multipart:
// the parts carry the boundary lines. `with_header`: a JPEG multipart or
// MPEG-4 stream opens with its stream header. False with the reason in *why.
bool push_stream_valid(const std::string& out, int format, bool multipart, bool with_header, PushStreamFacts* facts,
                       std::string* why);

}  // namespace fuzz
