// The index sort on load. Indexes are nearly always stored in time order;
// when they are not, the order and the log lines must be those of the bubble
// sort recorders and older readers use, but a reversed index of 100,000
// entries must not cost billions of compares.
#include "store/index_sort.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "services/log.h"
#include "store/index_layout.h"

namespace {

// The bubble sort's running time is reported from a tick that does not move,
// so that the log lines of one file are the same on every machine.
constexpr int SORT_RUNNING_TIME_MS = 0;

void log_first_swap(int hi, int i) {
    // The pair (i, i+1): its position counted from 1, then both entries'
    // numbers.
    log_message(LOG_DEBUG, "PARTITION: bubblesort, first swap at i = %d, j=%d, x0=%d, x1=%d\n", hi, i + 1, i, i + 1);
}

void log_summary(int count, int64_t swaps, int passes) {
    log_message(LOG_DEBUG, "PARTITION: bubblesort %d items took %d swaps and %d passes, running time %d ms\n", count,
                static_cast<int>(swaps), passes, SORT_RUNNING_TIME_MS);
}

// Keys of layouts whose key wraps are usable as plain numbers when all of
// them lie within less than half the 32-bit circle: then, counted from the
// start of that arc, every wrapped difference equals the plain one. Returns
// false when no such arc exists; otherwise rebases the keys onto it.
bool rebase_wrapped_keys(std::vector<uint64_t>& keys) {
    std::vector<uint64_t> sorted(keys);
    std::sort(sorted.begin(), sorted.end());
    // The widest gap between neighbours on the circle; the keys occupy the rest.
    uint64_t widest = sorted.front() + (1ULL << 32) - sorted.back();
    uint64_t base = sorted.front();
    for (size_t i = 1; i < sorted.size(); ++i) {
        if (sorted[i] - sorted[i - 1] > widest) {
            widest = sorted[i] - sorted[i - 1];
            base = sorted[i];
        }
    }
    if (widest <= (1ULL << 31)) return false;
    for (uint64_t& k : keys) k = static_cast<uint32_t>(static_cast<uint32_t>(k) - static_cast<uint32_t>(base));
    return true;
}

struct Item {
    uint64_t key;
    int32_t index;        // position in the stored index
    int32_t later_before; // entries sorting after this one that stand before it
};

// Stable bottom-up merge sort. When an item is taken from the right run, all
// items left in the left run are strictly greater: each such pair is one
// swap of the bubble sort, and the count per item is how many passes it
// needs to reach its place.
int64_t merge_sort(std::vector<Item>& a) {
    std::vector<Item> tmp(a.size());
    int64_t inversions = 0;
    const size_t n = a.size();
    for (size_t width = 1; width < n; width *= 2) {
        for (size_t lo = 0; lo < n; lo += 2 * width) {
            const size_t mid = std::min(lo + width, n), hi = std::min(lo + 2 * width, n);
            size_t i = lo, j = mid, k = lo;
            while (i < mid && j < hi) {
                if (a[j].key < a[i].key) {
                    tmp[k] = a[j++];
                    const size_t greater = mid - i;
                    tmp[k].later_before += static_cast<int32_t>(greater);
                    inversions += static_cast<int64_t>(greater);
                    ++k;
                } else {
                    tmp[k++] = a[i++];
                }
            }
            while (i < mid) tmp[k++] = a[i++];
            while (j < hi) tmp[k++] = a[j++];
        }
        a.swap(tmp);
    }
    return inversions;
}

}  // namespace

void index_bubblesort(uint8_t* entries, int count, int entry_size, int (*compare)(const uint8_t*, const uint8_t*)) {
    int hi = count - 1;
    if (hi < 0) return;
    int64_t total = 0;
    bool first = true;
    const size_t es = static_cast<size_t>(entry_size);
    while (hi > 0) {
        int64_t swaps = 0;
        for (int i = 0; i < hi; ++i) {
            uint8_t* a = entries + static_cast<size_t>(i) * es;
            uint8_t* b = a + es;
            if (compare(a, b) > 0) {
                std::swap_ranges(a, b, b);
                ++swaps;
                if (first) {
                    log_first_swap(hi, i);
                    first = false;
                }
            }
        }
        total += swaps;
        if (swaps == 0) break;
        --hi;
    }
    if (total > 0) log_summary(count, total, count - hi);
}

bool index_sort(uint8_t* entries, int count, int entry_size, const IndexOps* ops) {
    if (count < 2) return true;
    const size_t es = static_cast<size_t>(entry_size);
    std::vector<uint64_t> keys;
    std::vector<Item> items;
    std::vector<uint8_t> sorted;
    try {
        keys.resize(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) keys[static_cast<size_t>(i)] = ops->sort_key(entries + static_cast<size_t>(i) * es);
        if (ops->key_wraps && !rebase_wrapped_keys(keys)) {
            // Entries more than about 24.8 days apart: only the bubble sort
            // itself gives its order.
            index_bubblesort(entries, count, entry_size, ops->compare);
            return true;
        }
        int first_descent = -1;
        for (int i = 0; i + 1 < count && first_descent < 0; ++i)
            if (keys[static_cast<size_t>(i)] > keys[static_cast<size_t>(i) + 1]) first_descent = i;
        if (first_descent < 0) return true;  // in order: one pass, no message

        items.resize(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) items[static_cast<size_t>(i)] = {keys[static_cast<size_t>(i)], i, 0};
        const int64_t swaps = merge_sort(items);
        int most_passes = 0;
        sorted.resize(static_cast<size_t>(count) * es);
        for (size_t p = 0; p < items.size(); ++p) {
            most_passes = std::max(most_passes, static_cast<int>(items[p].later_before));
            std::memcpy(sorted.data() + p * es, entries + static_cast<size_t>(items[p].index) * es, es);
        }
        std::memcpy(entries, sorted.data(), sorted.size());
        log_first_swap(count - 1, first_descent);
        log_summary(count, swaps, most_passes + 1);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}
