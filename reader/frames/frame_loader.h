// The frame loader's internal units: moving through the index of the open
// file and of the files after it (frame_seek.cpp), reading the record at the
// current position (frame_read.cpp) and the bitmap frames a picture carries
// (bitmaps.cpp). zefReader_loadFrame (frame_loader.cpp) ties them together.
#pragma once

#include <cstdint>

#include "frames/frame_kind.h"
#include "frames/reader_state.h"
#include "zefreader.h"

// One call of the loader: the caller's records, passed along together.
struct LoadCall {
    FrameInfo* info;
    DisplaySettings* settings;
    int* file_changed;  // may be null

    void mark_file_changed() const {
        if (file_changed) *file_changed = 1;
    }
};

// ---- positions (frame_seek.cpp) ---------------------------------------------

// Number of index entries of the open file (0 without one).
int loader_entry_count(const FrameInfo* info);
// Goes to entry p (at most the last) of file f of the list (f outside the
// list: the open file). The entry's index values are copied into info; the
// record offset (> 0) is returned, 0 when the file could not be opened,
// negative when the entry cannot be looked up.
int loader_seek_position(const LoadCall& call, int p, int f);
// Moves whole files until `time` lies within the open file, then entry by
// entry to the frame nearest the request in the search direction.
int loader_seek_time(const LoadCall& call);
// One step in the play direction (direction +1 or -1); file_changed and the
// fast-play skip as for a time seek.
int loader_step_forwards(const LoadCall& call);
int loader_step_backwards(const LoadCall& call);

// ---- reading (frame_read.cpp) -------------------------------------------------

// Reads the frame at the current position (or the first pending bitmap) into
// the caller's buffer: the payload length, 0 for a record ignored, negative
// when nothing could be read.
int loader_read_current(const LoadCall& call);
// Delivers the first pending bitmap frame.
int loader_deliver_pending(const LoadCall& call);

// ---- bitmap frames (bitmaps.cpp) ---------------------------------------------

// True when the first two words of the bitmap block at `offset` (its length
// and count) lie inside the n bytes read; otherwise there is no block to
// look at and the picture that announces it cannot be completed.
bool bitmap_block_fits(int64_t n, int64_t offset);
// Queues the bitmaps of the block at `offset` of the n bytes read into
// info's buffer, for the picture just decoded there. A block whose bitmaps
// are not what it declares (also one that declares more than the record
// holds) is logged and queues nothing; the picture stays delivered.
void bitmaps_queue(FrameInfo* info, int64_t n, int64_t offset);
// Delivers the first pending bitmap into the caller's buffer; its length.
int bitmaps_deliver(FrameInfo* info);
