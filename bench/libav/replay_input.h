// A reference input for the libzef benchmark: it replays a recorded
// sequence of packets (stream, times, flags) with one fixed payload, so what
// it costs per packet through av_read_frame is libavformat's own work and
// nothing of a recording's.
#pragma once

#include <cstdint>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>
}

struct ReplayedPacket {
    int64_t pts;
    int64_t duration;
    int stream_index;
    int flags;
};

struct ReplayScript {
    std::vector<AVCodecParameters*> streams;  // owned; copied to each input
    std::vector<AVRational> frame_rates;      // avg_frame_rate of each stream
    std::vector<ReplayedPacket> packets;
    int payload_size = 0;

    ReplayScript() = default;
    ReplayScript(const ReplayScript&) = delete;
    ReplayScript& operator=(const ReplayScript&) = delete;
    ~ReplayScript();
};

// Opens an input that delivers `script`'s packets, each a reference to the
// same payload. With `fill_in` false it asks libavformat, as libzef does,
// not to fill in packet fields the input has set itself. The script must
// outlive the input.
AVFormatContext* open_replay_input(const ReplayScript& script, bool fill_in);
