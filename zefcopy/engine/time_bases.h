// The time bases of a new video output stream, chosen from the frame-rate
// override and the input's frame interval.
#pragma once

extern "C" {
#include <libavutil/rational.h>
}

struct OutputTimeBases {
    // The output stream's time base, or {0, 0} when it is left to the muxer.
    AVRational stream;
    // The time base the stream is written in: what a muxer that decides for
    // itself is offered as the stream's time base.
    AVRational codec;
};

// `fps`: the override, 0 for none. `codecTimeBase` × `ticksPerFrame` is the
// input's frame interval (c); `streamTimeBase` its stream time base (s).
//
//   F > 0, whole            1/F                        same
//   F > 0, not whole        1000/trunc(F x 1000)       same
//   F = 0, c < 0.01         1000/25000                 1000/25000 (25 pictures a second)
//   F = 0, c > s, s < 0.001 muxer's                    codec time base, numerator x ticks
//   F = 0, otherwise        muxer's                    the input stream's time base
OutputTimeBases ChooseVideoTimeBases(double fps, AVRational codecTimeBase, int ticksPerFrame, AVRational streamTimeBase);

// AVI counts time in frames: a stream's time base is its frame duration, and
// the muxer writes an empty frame (a chunk and an index entry, held in memory
// until the end) for every tick without a picture. Offered the millisecond
// base of a recording, it makes a 1000-frame-a-second file of mostly empty
// frames, whose index grows by 16 bytes a millisecond per stream (about 60
// MB an hour). A time base finer than 1/100 s is therefore coarsened to that
// for AVI: times stay within 5 ms of the recorded ones (a picture at 25 a
// second lasts 40 ms), cameras of up to 100 pictures a second keep a tick of
// their own per picture, and there is a tenth of the filler. A time base
// fixed at the camera's rate would be smaller still, but pictures recorded
// faster than that rate (an alarm raising it) would then drift later and
// later behind their recorded times.
AVRational AviVideoTimeBase(AVRational offered);
