// Random parameter values from bank records.
#include "engine/sound/core/random_value.h"

#include <cstring>
#include <initializer_list>

namespace qhgl {
namespace {

std::uint32_t Word(const std::uint8_t* p) {
    std::uint32_t value;
    std::memcpy(&value, p, 4);
    return value;
}

float Float(const std::uint8_t* p) {
    float value;
    std::memcpy(&value, p, 4);
    return value;
}

void Put(std::uint8_t* p, std::uint32_t value) {
    std::memcpy(p, &value, 4);
}

// Index reached by decoding the permutation from the state's current slot.
std::uint32_t Decode(const QHSLShuffleState& state) {
    const std::uint32_t n = state.count;
    std::uint32_t c = (static_cast<std::uint32_t>(state.startOffset) + state.position) % n;
    std::uint32_t code = state.code;
    std::uint32_t steps = 0;
    while (c != 0) {
        const std::uint32_t d = n - steps - 1;
        ++steps;
        c = (c + code % d - 1) % d;
        code /= d;
    }
    return steps;
}

constexpr std::uint32_t kRecordBytes = 28;

} // namespace

std::uint32_t QHSLNextDraw(std::uint64_t* seed) {
    *seed = *seed * 214013ull + 2531011ull;
    return static_cast<std::uint32_t>((*seed >> 16) & 0x7fff);
}

std::uint32_t QHSLDrawIndex(std::uint32_t draw, std::uint32_t n) {
    return static_cast<std::uint32_t>(static_cast<float>(draw) * (1.0f / 32768.0f) * static_cast<float>(n));
}

std::uint32_t QHSLShufflePick(QHSLShuffleState* state, std::uint64_t* seed) {
    if (state->count == 0) {
        return 0;
    }
    const std::uint32_t index = Decode(*state);
    ++state->position;
    if (state->position >= state->count) {
        state->position = 0;
        state->code = QHSLNextDraw(seed);
        state->startOffset = static_cast<std::uint16_t>(QHSLNextDraw(seed) % state->count);
        if (Decode(*state) == index) {
            state->startOffset = static_cast<std::uint16_t>((state->startOffset + 1u) % state->count);
        }
    }
    return index;
}

float QHSLDrawRandomValue(std::uint8_t* record, std::uint32_t available, std::uint64_t* seed) {
    if (record == nullptr || available < kRecordBytes) {
        return 0.0f;
    }
    const std::uint32_t mode = Word(record);
    const std::uint32_t n = Word(record + 4);
    const bool tables = n >= 2 || mode == 3;
    if (mode == 3 && n < 2) {
        return 0.0f;
    }
    if (tables) {
        for (std::uint32_t field : {8u, 12u, 16u}) {
            if (static_cast<std::uint64_t>(Word(record + field)) + 4ull * n > available) {
                return 0.0f;
            }
        }
    }
    auto state = static_cast<std::int32_t>(Word(record + 20));
    std::uint32_t i = 0;
    switch (mode) {
    case 1:
        if (state == -1) {
            state = static_cast<std::int32_t>(QHSLDrawIndex(QHSLNextDraw(seed), n));
        }
        i = static_cast<std::uint32_t>(state);
        state = n != 0 ? static_cast<std::int32_t>((i + 1) % n) : 0;
        Put(record + 20, static_cast<std::uint32_t>(state));
        break;
    case 2: {
        QHSLShuffleState shuffle{static_cast<std::uint16_t>(n), 0, 0, 0};
        if (state == -1) {
            shuffle.startOffset = static_cast<std::uint16_t>(n != 0 ? QHSLNextDraw(seed) % n : 0);
            shuffle.code = QHSLNextDraw(seed);
        } else if (n != 0) {
            const auto word = static_cast<std::uint32_t>(state);
            shuffle.position = static_cast<std::uint16_t>((word >> 16) % n);
            shuffle.startOffset = static_cast<std::uint16_t>((word & 0xffff) % n);
            shuffle.code = Word(record + 24);
        }
        i = QHSLShufflePick(&shuffle, seed);
        Put(record + 20, static_cast<std::uint32_t>(shuffle.position) << 16 | shuffle.startOffset);
        Put(record + 24, shuffle.code);
        break;
    }
    case 3:
        do {
            i = QHSLDrawIndex(QHSLNextDraw(seed), n);
        } while (static_cast<std::int32_t>(i) == state);
        Put(record + 20, i);
        break;
    default:
        i = QHSLDrawIndex(QHSLNextDraw(seed), n);
        break;
    }
    float base;
    float range;
    std::uint32_t steps;
    if (tables) {
        // A sequential state carried over from other data may lie past the tables: it wraps into them.
        i = n != 0 ? i % n : 0;
        base = Float(record + Word(record + 8) + 4ull * i);
        range = Float(record + Word(record + 12) + 4ull * i);
        steps = Word(record + Word(record + 16) + 4ull * i);
    } else {
        base = Float(record + 8);
        range = Float(record + 12);
        steps = Word(record + 16);
    }
    if (!(range > 0.0f)) {
        return base;
    }
    const std::uint32_t d = QHSLNextDraw(seed);
    if (steps >= 2) {
        const auto step =
            static_cast<std::uint32_t>(static_cast<float>(d) * (1.0f / 32768.0f) * static_cast<float>(steps));
        return static_cast<float>(step) / static_cast<float>(steps - 1) * range + base;
    }
    return static_cast<float>(d) / 32767.0f * ((base + range) - base) + base;
}

} // namespace qhgl
