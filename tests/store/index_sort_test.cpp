// The index sort on load gives exactly the order and the messages of a plain
// bubble sort with early exit, written out here as the reference.
#include "store/index_sort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>

#include "services/log.h"
#include "store/index_layout.h"
#include "support/store_builders.h"
#include "support/test_env.h"

using namespace zef_test;

namespace {

struct Outcome {
    Bytes entries;
    std::vector<std::string> messages;
};

// The bubble sort as recorders describe it: passes over the pairs up to hi,
// swapping pairs that compare greater than 0, stopping after a pass without
// swaps; the first swap and the totals are logged.
Outcome reference_sort(Bytes entries, int count, int es, int (*compare)(const uint8_t*, const uint8_t*)) {
    Outcome out;
    int hi = count - 1;
    long long total = 0;
    bool first = true;
    char line[200];
    while (hi > 0) {
        int swaps = 0;
        for (int j = 1; j <= hi; ++j) {
            uint8_t* a = &entries[static_cast<size_t>(j - 1) * es];
            uint8_t* b = a + es;
            if (compare(a, b) > 0) {
                for (int k = 0; k < es; ++k) std::swap(a[k], b[k]);
                ++swaps;
                if (first) {
                    std::snprintf(line, sizeof line, "PARTITION: bubblesort, first swap at i = %d, j=%d, x0=%d, x1=%d\n", hi,
                                  j, j - 1, j);
                    out.messages.push_back(line);
                    first = false;
                }
            }
        }
        total += swaps;
        if (swaps == 0) break;
        --hi;
    }
    if (total > 0) {
        std::snprintf(line, sizeof line, "PARTITION: bubblesort %d items took %d swaps and %d passes, running time %d ms\n",
                      count, static_cast<int>(total), count - hi, 0);
        out.messages.push_back(line);
    }
    out.entries = std::move(entries);
    return out;
}

Outcome library_sort(Bytes entries, int count, int es, const IndexOps* ops) {
    LogCapture log;
    EXPECT_TRUE(index_sort(entries.data(), count, es, ops));
    Outcome out;
    for (const LogLine& l : log.lines()) {
        EXPECT_EQ(l.level, LOG_DEBUG);
        out.messages.push_back(l.text);
    }
    out.entries = std::move(entries);
    return out;
}

Bytes index_of(int type, const std::vector<std::pair<uint32_t, uint16_t>>& times) {
    Bytes out;
    for (size_t i = 0; i < times.size(); ++i) {
        EntryValues v;
        v.time = times[i].first;
        v.ms = times[i].second;
        v.offset = static_cast<uint32_t>(i);  // every entry distinguishable
        Bytes e = encode_entry(type, v);
        out.insert(out.end(), e.begin(), e.end());
    }
    return out;
}

void expect_same_as_bubblesort(int type, const std::vector<std::pair<uint32_t, uint16_t>>& times, const char* what) {
    const IndexOps* ops = index_ops_create(type);
    const int es = ops->entry_size();
    const Bytes idx = index_of(type, times);
    const int n = static_cast<int>(times.size());
    const Outcome want = reference_sort(idx, n, es, ops->compare);
    const Outcome got = library_sort(idx, n, es, ops);
    EXPECT_EQ(got.entries, want.entries) << what << " type " << type << " n " << n;
    EXPECT_EQ(got.messages, want.messages) << what << " type " << type << " n " << n;
}

using Times = std::vector<std::pair<uint32_t, uint16_t>>;

TEST(IndexSort, SameOrderAndMessagesAsBubbleSort) {
    std::mt19937 rng(12345);
    for (int type = 1; type <= 5; ++type) {
        for (int n : {0, 1, 2, 3, 5, 17, 64, 300}) {
            Times sorted, reversed, equal, last_smallest, sawtooth;
            for (int i = 0; i < n; ++i) {
                sorted.push_back({1600000000u + i / 3, static_cast<uint16_t>(i % 3 * 100)});
                equal.push_back({1600000000u, 7});
                sawtooth.push_back({1600000000u + i % 7, static_cast<uint16_t>(i % 2)});
            }
            reversed.assign(sorted.rbegin(), sorted.rend());
            last_smallest = sorted;
            if (n > 1) last_smallest.back() = {1500000000u, 0};
            expect_same_as_bubblesort(type, sorted, "sorted");
            expect_same_as_bubblesort(type, reversed, "reversed");
            expect_same_as_bubblesort(type, equal, "equal");
            expect_same_as_bubblesort(type, last_smallest, "last smallest");
            expect_same_as_bubblesort(type, sawtooth, "sawtooth");
            // Partly reversed indexes: runs the sort reverses in place and
            // merges, left runs longer and shorter than right ones, equal
            // entries at the joins of descending runs.
            Times blocks_reversed, halves_swapped, plateaus, tail_reversed;
            for (int i = 0; i < n; ++i) {
                const int block = 1 + i % 3 * 4;  // blocks of 1, 5 and 9 entries
                const int start = i / block * block;
                blocks_reversed.push_back(sorted[static_cast<size_t>(std::min(n - 1, start + block - 1 - i % block))]);
                halves_swapped.push_back(sorted[static_cast<size_t>((i + n / 3) % n)]);
                plateaus.push_back({1600000000u + static_cast<uint32_t>((n - i) / 4), 0});
            }
            tail_reversed = sorted;
            std::reverse(tail_reversed.begin() + n / 4, tail_reversed.end());
            expect_same_as_bubblesort(type, blocks_reversed, "blocks reversed");
            expect_same_as_bubblesort(type, halves_swapped, "halves swapped");
            expect_same_as_bubblesort(type, plateaus, "descending with plateaus");
            expect_same_as_bubblesort(type, tail_reversed, "tail reversed");
            for (int round = 0; round < 20; ++round) {
                // Few distinct times give many equal entries.
                const uint32_t spread = round % 2 ? 5 : 100000;
                Times random;
                for (int i = 0; i < n; ++i)
                    random.push_back({1600000000u + static_cast<uint32_t>(rng() % spread),
                                      static_cast<uint16_t>(round % 3 ? rng() % 1000 : rng() % 2)});
                expect_same_as_bubblesort(type, random, "random");
            }
        }
    }
}

TEST(IndexSort, WrappedKeysOfTheOlderLayouts) {
    std::mt19937 rng(777);
    for (int type = 1; type <= 4; ++type) {
        for (int round = 0; round < 30; ++round) {
            const int n = 2 + static_cast<int>(rng() % 200);
            Times t;
            // Around the point where time * 1000 wraps in 32 bits: still
            // within a day, so the wrapped compare is consistent.
            const uint32_t near_wrap = 4294967u;
            // Spans of over 24.8 days: the compare itself is inconsistent.
            const uint32_t span = round % 3 == 0 ? 86400 : round % 3 == 1 ? 40 * 86400 : 2000000000u;
            const uint32_t base = round % 2 ? near_wrap - 43200 : 1600000000u;
            for (int i = 0; i < n; ++i)
                t.push_back({base + static_cast<uint32_t>(rng() % span), static_cast<uint16_t>(rng() % 1000)});
            expect_same_as_bubblesort(type, t, "wrapped");
            // Milliseconds above 999 count modulo 1000 in the key.
            for (auto& e : t) e.second = static_cast<uint16_t>(e.second + 1000 * (rng() % 60));
            expect_same_as_bubblesort(type, t, "ms above 999");
        }
    }
    // Layout 5 compares the time as signed: negative times sort first.
    Times signed_times = {{5, 0}, {0x80000000u, 0}, {0xFFFFFFFFu, 3}, {1, 1}};
    expect_same_as_bubblesort(5, signed_times, "signed");
}

TEST(IndexSort, LargeReversedIndexGivesTheBubbleSortFigures) {
    const int n = 100000;
    Times t;
    for (int i = 0; i < n; ++i) t.push_back({1600000000u + static_cast<uint32_t>(n - i) / 10, static_cast<uint16_t>((n - i) % 10 * 100)});
    const IndexOps* ops = index_ops_create(5);
    Outcome got = library_sort(index_of(5, t), n, 64, ops);
    // n(n-1)/2 swaps, kept in the sort's 32-bit counter; n passes.
    const long long swaps = static_cast<long long>(n) * (n - 1) / 2;
    char summary[200];
    std::snprintf(summary, sizeof summary,
                  "PARTITION: bubblesort %d items took %d swaps and %d passes, running time 0 ms\n", n,
                  static_cast<int>(static_cast<uint32_t>(swaps)), n);
    ASSERT_EQ(got.messages.size(), 2u);
    EXPECT_EQ(got.messages[0], "PARTITION: bubblesort, first swap at i = 99999, j=1, x0=0, x1=1\n");
    EXPECT_EQ(got.messages[1], summary);
    for (int i = 1; i < n; ++i) ASSERT_LE(ops->compare(&got.entries[(i - 1) * 64ul], &got.entries[i * 64ul]), 0);
}

}  // namespace
