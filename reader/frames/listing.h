// Helpers for the information listings: arrays of 64-byte name/value
// entries, allocated in one block and released by the caller with the
// matching free export.
#pragma once

#include <cstddef>

#include "zefreader.h"

// A zeroed block of `bytes` bytes for entries, or null.
ZefInfoEntry* listing_alloc(size_t bytes);
// Sets the entry's name and its value formatted from fmt, each cut to 31
// characters and NUL-terminated.
void listing_set(ZefInfoEntry* e, const char* name, const char* fmt, ...) __attribute__((format(printf, 3, 4)));
