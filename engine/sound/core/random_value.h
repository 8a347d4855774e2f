// Drawing parameter values from a bank's random-value record (random, sequential, shuffled or without
// repeat), the shuffle pick behind the shuffled mode, and the library's seed step.
#pragma once

#include <cstdint>

namespace qhgl {

// seed = seed x 214013 + 2531011 (modulo 2^64); the draw is bits 16-30 of the new seed.
std::uint32_t QHSLNextDraw(std::uint64_t* seed);
// truncate(draw x 2^-15 x n) in single precision.
std::uint32_t QHSLDrawIndex(std::uint32_t draw, std::uint32_t n);

struct QHSLShuffleState {
    std::uint16_t count;
    std::uint16_t position;
    std::uint16_t startOffset;
    std::uint32_t code;
};
// The next index of a shuffled cycle over count entries; a new cycle never starts with the index that
// ended the last one. 0 for a count of 0.
std::uint32_t QHSLShufflePick(QHSLShuffleState* state, std::uint64_t* seed);

// Draws from a random-value record in bank data; the record's selection state (words at 20 and 24) is
// updated in place. available: bytes readable from the record; a record whose tables do not fit them
// answers 0.0 without drawing.
float QHSLDrawRandomValue(std::uint8_t* record, std::uint32_t available, std::uint64_t* seed);

} // namespace qhgl
