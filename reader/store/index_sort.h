// Sorting a loaded index into time order.
#pragma once

#include <cstdint>

struct IndexOps;

// Sorts `count` entries of `entry_size` bytes with the layout's compare, with
// exactly the result and the two DEBUG messages (first swap; swaps and
// passes) of a bubble sort with early exit, at the cost of a merge of the
// index's runs: nothing for an index in order, one pass in place for one
// stored in reverse, O(n log n) with one reused buffer otherwise. Falls back
// to the bubble sort itself when the layout's wrapped key does not order the
// entries consistently. False when memory for the sort could not be had (the
// entries may then be partly sorted: the file is not to be used).
bool index_sort(uint8_t* entries, int count, int entry_size, const IndexOps* ops);

// The bubble sort itself, with its messages.
void index_bubblesort(uint8_t* entries, int count, int entry_size, int (*compare)(const uint8_t*, const uint8_t*));
