// Keystream of the packed main archive (see docs/formats/archive.md).
#include "game/data/link_keystream.h"

namespace {

struct S_KEYSTREAM {
    uint32_t x, y, z, w;

    explicit S_KEYSTREAM(uint32_t key) {
        // splitmix64 spreads the 32-bit key over the 128-bit state so that neighbouring ids share nothing.
        uint64_t seed = key;
        const uint64_t a = Next64(seed);
        const uint64_t b = Next64(seed);
        x = static_cast<uint32_t>(a);
        y = static_cast<uint32_t>(a >> 32);
        z = static_cast<uint32_t>(b);
        w = static_cast<uint32_t>(b >> 32);
        if ((x | y | z | w) == 0) {
            x = 1; // the all-zero state would give zeros for ever
        }
    }

    static uint64_t Next64(uint64_t& state) {
        state += 0x9E3779B97F4A7C15ull;
        uint64_t v = state;
        v = (v ^ (v >> 30)) * 0xBF58476D1CE4E5B9ull;
        v = (v ^ (v >> 27)) * 0x94D049BB133111EBull;
        return v ^ (v >> 31);
    }

    uint32_t Step() {
        const uint32_t t = x ^ (x << 11);
        x = y;
        y = z;
        z = w;
        w = w ^ (w >> 19) ^ t ^ (t >> 8);
        return w;
    }
};

} // namespace

void ApplyLinkFileKeystream(uint32_t key, void* buffer, size_t size) {
    ApplyLinkFileKeystreamAt(key, 0, buffer, size);
}

void ApplyLinkFileKeystreamAt(uint32_t key, uint64_t position, void* buffer, size_t size) {
    if (buffer == nullptr || size == 0) {
        return;
    }
    S_KEYSTREAM stream(key);
    // Each step covers four bytes, lowest byte first.
    for (uint64_t skip = position / 4; skip > 0; --skip) {
        stream.Step();
    }
    uint8_t* bytes = static_cast<uint8_t*>(buffer);
    uint32_t word = stream.Step();
    uint32_t lane = static_cast<uint32_t>(position % 4);
    for (size_t i = 0; i < size; ++i) {
        if (lane == 4) {
            word = stream.Step();
            lane = 0;
        }
        bytes[i] ^= static_cast<uint8_t>(word >> (8 * lane));
        ++lane;
    }
}
