// What the session calls share: the open file and the file list kept in a
// FrameInfo and its ReaderState.
#pragma once

#include "frames/reader_state.h"
#include "zefreader.h"

// The longest path a session keeps (the name field of a partition context
// holds 511 characters and a NUL).
constexpr int SESSION_PATH_MAX = 511;

// The open file of info (reader or writer context), or null.
PartitionContext* session_partition(const FrameInfo* info);

// The open reader file of info, or null: a write context kept in the same
// place does not count as an open recording.
PartitionContext* session_open_file(const FrameInfo* info);

// Closes whatever partition the state holds. A write context is finished
// (index, header, exact size) rather than dropped, so no record is lost.
void session_close_partition(ReaderState* state);

// Frees the file list of info (every name and the array); n_files := 0.
void session_free_file_list(FrameInfo* info);
