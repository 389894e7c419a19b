// A whole display request, as a CGI host makes it, answered into a pipe: the
// fuzzer's bytes are the query string (cameras, masks, controls, speeds,
// times, formats, client ids and their resume points, hostile numbers),
// addressed to the server the settings map to a small recording of three
// files. The request must end, and what it wrote must parse to its last
// byte as server-push pictures (each in the wire form of its coding: the
// loader sets the form from every picture it loads) behind at most one
// stream header.
#include <strings.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "support/fuzz_env.h"
#include "support/pipe_reader.h"
#include "support/push_stream.h"
#include "support/sample_recording.h"
#include "zefreader.h"

namespace {

int run_request(const std::string& query, std::string* out) {
    CgiRequest req{query.c_str(), nullptr, "127.0.0.1", "8080"};
    char name[] = "zef-display.cgi";
    char* argv[] = {name, nullptr};
    fuzz::PipeReader pipe;
    const int sent = zefReader_display_cgi(pipe.write_end(), 1, argv, &req);
    *out = pipe.finish();
    return sent;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::write_sample_recording(fuzz::env_init("display"));
    // The target is only worth its runs when a plain request streams.
    std::string out;
    fuzz::require(run_request("cam=1&fields=2", &out) == 2, "a plain request sends two pictures");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 4096) return 0;
    const std::string query = fuzz::c_text(data, size);

    // The settings the request will run with, parsed as the request parses
    // them (with the same resume look-up): whether parts carry boundaries,
    // how many pictures may go out.
    DisplaySettings s;
    CgiRequest parse{query.c_str(), &s, "127.0.0.1", "8080"};
    char name[] = "zef-display.cgi";
    char* argv[] = {name, nullptr};
    zefReader_getDisplaySettings(1, argv, &parse);

    std::string out;
    const int sent = run_request(query, &out);
    fuzz::PushStreamFacts facts;
    std::string why;
    if (!fuzz::push_stream_valid(out, fuzz::PUSH_ANY_FORMAT, s.multipart, true, &facts, &why)) {
        std::fprintf(stderr, "display output: %s (format %d, multipart %d, %zu bytes, %d sent)\n", why.c_str(),
                     s.format, s.multipart, out.size(), sent);
        if (const char* dump = std::getenv("ZEF_FUZZ_DUMP")) fuzz::write_file(dump, reinterpret_cast<const uint8_t*>(out.data()), out.size());
        fuzz::require(false, "the stream is the wire form asked for");
    }
    fuzz::require(sent >= 0 && facts.parts == sent, "the request reports the pictures it sent");
    // 0 asks for every picture; a negative count (a number past the 32
    // bits of the field wraps, as the recorder's parser wraps it) for none.
    fuzz::require(s.fields == 0 || sent <= (s.fields < 0 ? 0 : s.fields), "no more pictures than asked for");
    return 0;
}
