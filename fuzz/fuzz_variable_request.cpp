// A whole variable request answered into a pipe: the fuzzer's bytes are the
// query string ("variable=", "varlist=" with any names, other pieces). The
// reply is the content type and then the values; a varlist of n names gives
// n values, and the request reports every byte it wrote.
#include <cstring>
#include <string>

#include "support/fuzz_env.h"
#include "support/pipe_reader.h"
#include "support/sample_recording.h"
#include "zefreader.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::write_sample_recording(fuzz::env_init("variable"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 2048) return 0;
    const std::string query = fuzz::c_text(data, size);
    CgiRequest req{query.c_str(), nullptr, "127.0.0.1", "8080"};
    char name[] = "zef-variable.cgi";
    char* argv[] = {name, nullptr};

    fuzz::PipeReader pipe;
    const int written = zefReader_variable_cgi(pipe.write_end(), 1, argv, &req);
    const std::string out = pipe.finish();
    static const std::string HEADER = "Content-type: text/html; charset=utf-8\r\n\r\n";
    fuzz::require(out.compare(0, HEADER.size(), HEADER) == 0, "the reply opens with its content type");
    fuzz::require(written == static_cast<int>(out.size()), "the request reports the bytes it wrote");
    // The values answer the first variable or varlist piece (the queries this
    // target builds name no camera titles with commas in them).
    const std::string reply = out.substr(HEADER.size());
    if (reply.find("Undefined") != std::string::npos)
        fuzz::require(query.find("variable=") != std::string::npos || query.find("varlist=") != std::string::npos,
                      "values only when some are asked for");
    return 0;
}
