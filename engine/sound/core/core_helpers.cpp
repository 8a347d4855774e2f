// The shared helpers: range tests, default matrices, track-node attachment, port memory and the memory
// data source.
#include "engine/sound/core/core_helpers.h"

#include <cstring>
#include <memory>

#include "engine/sound/core/heap.h"

namespace qhgl {

bool QHSLIsFrequency(float value) {
    return value == 0.0f || (value >= 20.0f && value <= 23500.0f);
}

bool QHSLIsUnitLevel(float value) {
    return value >= 0.0f && value <= 1.0f;
}

bool QHSLIsSignedUnit(float value) {
    return value >= -1.0f && value <= 1.0f;
}

const float* QHSLGetIdentityMatrix() {
    static const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    return identity;
}

const float* QHSLGetZeroMatrix() {
    static const float zero[16] = {};
    return zero;
}

bool QHSLAttachTrackNode(QHSLTrackNodeLinks** container, QHSLTrackNodeLinks* parent,
                         QHSLTrackNodeLinks* node) {
    if (node == nullptr || node->parent != nullptr || node->firstChild != nullptr ||
        node->previousSibling != nullptr || node->nextSibling != nullptr) {
        return false;
    }
    QHSLTrackNodeLinks** first = parent != nullptr ? &parent->firstChild : container;
    node->parent = parent;
    if (*first == nullptr) {
        *first = node;
        return true;
    }
    QHSLTrackNodeLinks* last = *first;
    while (last->nextSibling != nullptr) {
        last = last->nextSibling;
    }
    last->nextSibling = node;
    node->previousSibling = last;
    return true;
}

std::uint32_t QHSLGetPortMemory(std::uint32_t ports) {
    return ports >= 1 && ports <= 4 ? 152 + 24 + 384 * ports : 0;
}

QHSLResult CQHSLMemoryDataSource::ReadAt(std::uint64_t offset, void* dest, std::uint32_t count,
                                         std::uint64_t* read) {
    if (offset >= m_length) {
        return kQHSLBadArgument;
    }
    const auto available = static_cast<std::uint32_t>(m_length - offset);
    const std::uint32_t take = count < available ? count : available;
    std::memcpy(dest, static_cast<const std::uint8_t*>(m_data) + offset, take);
    if (read != nullptr) {
        *read = take;
    }
    return kQHSLOk;
}

std::uint32_t CQHSLMemoryDataSource::Release() {
    const std::uint32_t left = m_refs.fetch_sub(1) - 1;
    if (left == 0 && m_ownHeap != nullptr) {
        IQHSLHeap* heap = m_ownHeap;
        std::destroy_at(this);
        heap->Free(this);
    }
    return left;
}

} // namespace qhgl
