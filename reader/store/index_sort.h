// Sorting a loaded index into time order.
#pragma once

#include <cstdint>

struct IndexOps;

// Sorts `count` entries of `entry_size` bytes with the layout's compare, with
// exactly the result and the two DEBUG messages (first swap; swaps and
// passes) of a bubble sort with early exit, at O(n log n) cost: a stable
// merge sort on the layout's key, counting inversions and the largest number
// of later-sorting entries before any entry. Falls back to the bubble sort
// itself when the layout's wrapped key does not order the entries
// consistently. False when memory for the sort could not be had (the index
// is then left as it was).
bool index_sort(uint8_t* entries, int count, int entry_size, const IndexOps* ops);

// The bubble sort itself, with its messages.
void index_bubblesort(uint8_t* entries, int count, int entry_size, int (*compare)(const uint8_t*, const uint8_t*));
