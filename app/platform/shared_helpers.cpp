// The shared helpers' bodies.
#include "app/platform/shared_helpers.h"

#include "platform/kernel/clock.h"

void FillInts(int32_t* values, uint32_t count, int32_t value) {
    for (uint32_t i = 0; i < count; ++i) {
        values[i] = value;
    }
}

uint32_t SetBitInArray(uint32_t* words, uint32_t bit) {
    words[bit / 32] |= 1u << (bit % 32);
    return words[bit / 32];
}

uint32_t AtomicReplaceBits(std::atomic<uint32_t>& word, uint32_t mask, uint32_t bits) {
    uint32_t old = word.load(std::memory_order_relaxed);
    while (!word.compare_exchange_weak(old, bits | (old & ~mask), std::memory_order_acq_rel)) {
    }
    return old & mask;
}

bool RadixSort32(uint32_t* keys, uint32_t* scratch, uint32_t count) {
    if (scratch == nullptr) {
        return false;
    }
    uint32_t* from = keys;
    uint32_t* to = scratch;
    for (uint32_t shift = 0; shift < 32; shift += 8) {
        uint32_t offsets[256] = {};
        for (uint32_t i = 0; i < count; ++i) {
            ++offsets[(from[i] >> shift) & 0xFF];
        }
        uint32_t sum = 0;
        for (uint32_t& offset : offsets) {
            const uint32_t bucket = offset;
            offset = sum;
            sum += bucket;
        }
        for (uint32_t i = 0; i < count; ++i) {
            to[offsets[(from[i] >> shift) & 0xFF]++] = from[i];
        }
        uint32_t* swap = from;
        from = to;
        to = swap;
    }
    return true;
}

void SleepForMicroseconds(uint32_t microseconds) {
    if (microseconds >= 1000) {
        plat::Sleep((microseconds + 999) / 1000);
    } else {
        plat::Sleep(0);
    }
}

int32_t RegisterSystemEventHandler(SystemEventHandler, void*) {
    return 0;
}

void* UnregisterSystemEventHandler() {
    return nullptr;
}

int32_t PlatformHookStub() {
    return 0;
}
