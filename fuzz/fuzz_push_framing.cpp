// The server-push framing of loaded frames. Records the fuzzer shaped are
// written into a recording and loaded one by one, as a display request
// loads them (the loader told of a buffer short of the start-of-sequence
// room); each frame is framed in every format and transmission mode, as the
// first of a stream and as a later one, by zefReader_createFrame into the
// work area and by zefReader_sendFrame into a pipe. Both must give the same
// bytes, one whole part of the wire form asked for, or refuse.
#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "store/partition.h"
#include "support/fuzz_env.h"
#include "support/push_stream.h"
#include "support/record_maker.h"
#include "zefreader.h"

namespace {

constexpr int BUFFER_SIZE = 1 << 16;
constexpr int MAX_LOADS = 40;
int g_pipe[2] = {-1, -1};

std::string drain() {
    std::string out;
    char chunk[65536];
    ssize_t n;
    while ((n = read(g_pipe[0], chunk, sizeof chunk)) > 0) out.append(chunk, static_cast<size_t>(n));
    return out;
}

void frame_all_ways(FrameInfo& info, uint8_t* work) {
    static const uint8_t FORMATS[] = {0, 1, 2, 3, 4};
    static const uint8_t TXMODES[] = {0, 1, 2, 3};
    for (uint8_t format : FORMATS) {
        for (uint8_t txmode : TXMODES) {
            if (format != 4 && txmode != 0) continue;  // only the binary framing has modes
            for (int first = 0; first <= 1; ++first) {
                for (int multipart = 0; multipart <= 1; ++multipart) {
                    DisplaySettings s;
                    zefReader_setDisplaySettingsDefaults(&s);
                    s.format = format;
                    s.txmode = txmode;
                    s.multipart = static_cast<uint8_t>(multipart);
                    const int made = zefReader_createFrame(&info, &s, first, work);
                    fuzz::require(made <= ZEF_SEND_AREA_SIZE, "a frame fits the work area");
                    const int sent = zefReader_sendFrame(&info, &s, first, g_pipe[1]);
                    const std::string out = drain();
                    fuzz::require(sent <= 0 || static_cast<size_t>(sent) == out.size(), "a send reports its bytes");
                    if (sent > 0) {
                        fuzz::PushStreamFacts facts;
                        std::string why;
                        if (!fuzz::push_stream_valid(out, format, multipart, false, &facts, &why)) {
                            std::fprintf(stderr, "frame: %s\n", why.c_str());
                            fuzz::require(false, "a frame is one part of its wire form");
                        }
                        fuzz::require(facts.parts == 1, "a frame is one part");
                        if (made > 0) {
                            fuzz::require(out == std::string(reinterpret_cast<char*>(work), static_cast<size_t>(made)),
                                          "sent and created frames are the same bytes");
                        }
                    } else {
                        fuzz::require(out.empty(), "nothing sent, nothing written");
                    }
                }
            }
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::env_init("push_framing");
    partition_set_size_mb(PARTITION_SIZE_MIN_MB);
    fuzz::require(pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) == 0, "a pipe can be made");
    fcntl(g_pipe[1], F_SETPIPE_SZ, 1 << 20);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& dir = fuzz::env_dir();
    fuzz::remove_files(dir, ".zef");
    FuzzedDataProvider in(data, size);
    std::vector<fuzz::MadeRecord> records = fuzz::make_records(in, 8);
    fuzz::write_recording(dir + "/rec", records, 64, nullptr);

    std::unique_ptr<uint8_t[]> buffer(new uint8_t[BUFFER_SIZE]);
    std::unique_ptr<uint8_t[]> work(new uint8_t[ZEF_SEND_AREA_SIZE]);
    FrameInfo info;
    std::memset(&info, 0, sizeof info);
    zefReader_initFrameInfo(&info, BUFFER_SIZE - ZEF_START_OF_SEQUENCE_ROOM, buffer.get());
    if (zefReader_loadZefFile(nullptr, (dir + "/rec.zef").c_str(), -1, &info, 0) == 1) {
        DisplaySettings s;
        zefReader_setDisplaySettingsDefaults(&s);
        int failures = 0;
        for (int i = 0; i < MAX_LOADS && failures < 2; ++i) {
            info.buffer = buffer.get();
            info.buffer_size = BUFFER_SIZE - ZEF_START_OF_SEQUENCE_ROOM;
            const int r = zefReader_loadFrame(&info, &s, nullptr);
            failures = r < 0 ? failures + 1 : 0;
            if (r <= 0) continue;
            info.buffer_size = BUFFER_SIZE;  // the framing sees the whole buffer
            frame_all_ways(info, work.get());
        }
    }
    zefReader_closeZefFile(&info);
    return 0;
}
