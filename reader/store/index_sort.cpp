// The index sort on load. Indexes are nearly always stored in time order;
// when they are not, the order and the log lines must be those of the bubble
// sort recorders and older readers use, but a reversed index of 100,000
// entries must not cost billions of compares.
#include "store/index_sort.h"

#include <algorithm>
#include <cstring>
#include <memory>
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
// start of that arc, every wrapped difference equals the plain one. Finds
// that start; false when no such arc exists.
bool wrapped_key_base(const uint8_t* entries, int count, size_t es, const IndexOps* ops, uint32_t* base) {
    std::vector<uint64_t> sorted(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        sorted[static_cast<size_t>(i)] = ops->sort_key(entries + static_cast<size_t>(i) * es);
    std::sort(sorted.begin(), sorted.end());
    // The widest gap between neighbours on the circle; the keys occupy the rest.
    uint64_t widest = sorted.front() + (1ULL << 32) - sorted.back();
    uint64_t start = sorted.front();
    for (size_t i = 1; i < sorted.size(); ++i) {
        if (sorted[i] - sorted[i - 1] > widest) {
            widest = sorted[i] - sorted[i - 1];
            start = sorted[i];
        }
    }
    if (widest <= (1ULL << 31)) return false;
    *base = static_cast<uint32_t>(start);
    return true;
}

// The index in time order, with the figures the bubble sort would report:
//  - swaps: the bubble sort swaps exactly the pairs that stand in the wrong
//    order (inversions), so they are counted as runs are put in order;
//  - passes: each pass moves an entry one place towards the front while a
//    later-sorting entry stands before it, so the passes with swaps are the
//    largest number of places any entry moves to the front, and one more
//    pass finds nothing to swap.
// Runs that descend strictly are reversed where they stand (no two equal
// entries change order): an index stored in reverse is one such run and
// needs no memory at all. Otherwise the runs are merged pairwise, stably, as
// small (key, place) items with one reused buffer, and the entries are then
// moved once into their order.
class RunSorter {
  public:
    RunSorter(uint8_t* entries, int count, size_t es, const IndexOps* ops, bool wraps, uint32_t base)
        : e_(entries), n_(count), es_(es), ops_(ops), wraps_(wraps), base_(base) {}

    // Returns the passes; swaps() afterwards. Throws std::bad_alloc.
    int sort() {
        find_runs();
        if (runs_.size() == 1) return n_;  // one descending run: every entry moves, the last one n-1 places
        items_.reset(new Item[static_cast<size_t>(n_)]);  // filled below, not cleared first
        for (const Run& r : runs_) {
            for (int t = 0; t < r.length; ++t) {
                const int place = r.start + t;
                const int stored = r.reversed ? r.start + r.length - 1 - t : place;
                items_[static_cast<size_t>(place)] = {key(at(place)), place, stored};
            }
        }
        while (runs_.size() > 1) {
            std::vector<Run> merged;
            for (size_t k = 0; k + 1 < runs_.size(); k += 2) {
                merge(runs_[k], runs_[k + 1]);
                merged.push_back({runs_[k].start, runs_[k].length + runs_[k + 1].length, false});
            }
            if (runs_.size() % 2) merged.push_back(runs_.back());
            runs_.swap(merged);
        }
        int most_moved = 0;
        for (int p = 0; p < n_; ++p) most_moved = std::max(most_moved, items_[static_cast<size_t>(p)].stored - p);
        put_in_order();
        return most_moved + 1;
    }
    int64_t swaps() const { return swaps_; }

  private:
    struct Run {
        int start;
        int length;
        bool reversed;
    };
    struct Item {
        uint64_t key;
        int32_t place;   // where the entry stands now (after the runs were reversed)
        int32_t stored;  // where it stood in the stored index
    };

    uint8_t* at(int i) const { return e_ + static_cast<size_t>(i) * es_; }
    uint64_t key(const uint8_t* entry) const {
        const uint64_t k = ops_->sort_key(entry);
        return wraps_ ? static_cast<uint32_t>(static_cast<uint32_t>(k) - base_) : k;
    }

    void find_runs() {
        int i = 0;
        while (i < n_) {
            int j = i + 1;
            uint64_t last = key(at(i));
            uint64_t next = j < n_ ? key(at(j)) : 0;
            if (j < n_ && next < last) {
                // Each key is taken once: with the reversal this scan is
                // all an index stored in reverse costs.
                do {
                    last = next;
                    ++j;
                } while (j < n_ && (next = key(at(j))) < last);
                for (int a = i, b = j - 1; a < b; ++a, --b) swap_entries(at(a), at(b));
                const int64_t length = j - i;
                swaps_ += length * (length - 1) / 2;
                runs_.push_back({i, j - i, true});
            } else {
                while (j < n_ && (next = key(at(j))) >= last) {
                    last = next;
                    ++j;
                }
                runs_.push_back({i, j - i, false});
            }
            i = j;
        }
    }

    // Through a small block on the stack, in whole blocks of a constant size
    // the compiler moves in registers: byte by byte, or by calls of memcpy,
    // the reversal would cost more than the rest of opening the file.
    void swap_entries(uint8_t* a, uint8_t* b) const {
        constexpr size_t BLOCK = 16;
        uint8_t block[BLOCK];
        size_t done = 0;
        for (; done + BLOCK <= es_; done += BLOCK) {
            std::memcpy(block, a + done, BLOCK);
            std::memcpy(a + done, b + done, BLOCK);
            std::memcpy(b + done, block, BLOCK);
        }
        for (; done < es_; ++done) std::swap(a[done], b[done]);
    }

    // Merges two neighbouring runs of items, stably: on equal keys the left
    // one's item comes first. The shorter run goes into the buffer.
    void merge(const Run& left, const Run& right) {
        Item* items = items_.get();
        if (left.length <= right.length) {
            spare_.assign(items + left.start, items + left.start + left.length);
            int a = 0, b = right.start, out = left.start;
            const int b_end = right.start + right.length;
            while (a < left.length && b < b_end) {
                if (items[b].key < spare_[static_cast<size_t>(a)].key) {
                    swaps_ += left.length - a;  // every item left in the left run sorts after it
                    items[out++] = items[b++];
                } else {
                    items[out++] = spare_[static_cast<size_t>(a++)];
                }
            }
            while (a < left.length) items[out++] = spare_[static_cast<size_t>(a++)];
        } else {
            spare_.assign(items + right.start, items + right.start + right.length);
            int b = right.length - 1, a = left.start + left.length - 1, out = right.start + right.length - 1;
            while (b >= 0 && a >= left.start) {
                if (spare_[static_cast<size_t>(b)].key < items[a].key) {
                    swaps_ += b + 1;  // every item left in the right run sorts before it
                    items[out--] = items[a--];
                } else {
                    items[out--] = spare_[static_cast<size_t>(b--)];
                }
            }
            while (b >= 0) items[out--] = spare_[static_cast<size_t>(b--)];
        }
    }

    // Each entry moved once, to its place in time order, cycle by cycle of
    // the permutation and in place: a second copy of the index would be
    // fresh memory, whose page faults cost more than the whole sort.
    void put_in_order() {
        std::vector<uint8_t> held(es_);
        for (int p = 0; p < n_; ++p) {
            if (items_[static_cast<size_t>(p)].place == p) continue;
            std::memcpy(held.data(), at(p), es_);
            int j = p;
            for (;;) {
                const int from = items_[static_cast<size_t>(j)].place;
                items_[static_cast<size_t>(j)].place = j;  // filled
                if (from == p) {
                    std::memcpy(at(j), held.data(), es_);
                    break;
                }
                std::memcpy(at(j), at(from), es_);
                j = from;
            }
        }
    }

    uint8_t* e_;
    int n_;
    size_t es_;
    const IndexOps* ops_;
    bool wraps_;
    uint32_t base_;
    std::vector<Run> runs_;
    std::unique_ptr<Item[]> items_;
    std::vector<Item> spare_;  // the run being merged, moved out of the way
    int64_t swaps_ = 0;
};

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
    // The bubble sort's first pass: an index in order costs nothing more.
    int first_descent = -1;
    for (int i = 0; i + 1 < count && first_descent < 0; ++i)
        if (ops->compare(entries + static_cast<size_t>(i) * es, entries + static_cast<size_t>(i + 1) * es) > 0)
            first_descent = i;
    if (first_descent < 0) return true;  // one pass, no message
    try {
        uint32_t base = 0;
        if (ops->key_wraps && !wrapped_key_base(entries, count, es, ops, &base)) {
            // Entries more than about 24.8 days apart: only the bubble sort
            // itself gives its order.
            index_bubblesort(entries, count, entry_size, ops->compare);
            return true;
        }
        RunSorter sorter(entries, count, es, ops, ops->key_wraps, base);
        const int passes = sorter.sort();
        log_first_swap(count - 1, first_descent);
        log_summary(count, sorter.swaps(), passes);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}
