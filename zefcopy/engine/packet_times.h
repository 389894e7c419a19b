// The times of a copied output packet.
#pragma once

#include <cstdint>

extern "C" {
#include <libavutil/rational.h>
}

struct PacketTimes {
    int64_t pts;  // AV_NOPTS_VALUE when unset
    int64_t dts;
    int64_t duration;
};

// `input` in `inputTimeBase` (pts/dts may be AV_NOPTS_VALUE), written to a
// stream of `outputTimeBase` whose last written dts is `lastDts` (-1 before
// the first). With a frame-rate override `fps` each packet advances one frame
// from 0; otherwise the times are rescaled. Either way the dts never goes
// back (a dts not above lastDts becomes lastDts + 1, so the first is at
// least 0) and the pts is never below the dts.
PacketTimes CopiedPacketTimes(const PacketTimes& input, AVRational inputTimeBase, AVRational outputTimeBase, double fps,
                              int64_t lastDts);
