// Deterministic pseudo-random numbers: the same seed gives the same
// sequence on every machine, whatever the C library's own generators do.
#pragma once

#include <cstdint>

namespace zefsynth {

// SplitMix64: small, fast and well mixed; each stream of the recording
// (a camera, the alarms, the audio) gets its own, derived from the seed.
class Random {
  public:
    explicit Random(uint64_t seed) : state_(seed) {}
    // A generator for one part of the recording: `part` keeps the parts'
    // sequences apart, so adding a camera does not change the others.
    static Random for_part(uint64_t seed, uint64_t part) { return Random(seed * 0x9E3779B97F4A7C15ull ^ (part + 1) * 0xD1B54A32D192ED03ull); }

    uint64_t next() {
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Uniform in [lo, hi] (hi >= lo).
    int64_t range(int64_t lo, int64_t hi) { return lo + static_cast<int64_t>(next() % static_cast<uint64_t>(hi - lo + 1)); }

  private:
    uint64_t state_;
};

// FNV-1a, 64 bits: a checksum of payload bytes for the manifest.
inline uint64_t fnv1a64(const uint8_t* p, size_t n) {
    uint64_t h = 0xCBF29CE484222325ull;
    for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 0x100000001B3ull;
    return h;
}

}  // namespace zefsynth
