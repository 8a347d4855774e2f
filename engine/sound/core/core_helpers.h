// Small helpers the library's operations share: value range tests, the default matrices, the links of a
// voice's track tree, the output-port memory figure and the counted data source over a caller block.
#pragma once

#include <atomic>
#include <cstdint>

#include "engine/sound/core/stream_source.h"

namespace qhgl {

class IQHSLHeap;

// Each false for NaN.
bool QHSLIsFrequency(float value);  // 0, or 20 to 23500
bool QHSLIsUnitLevel(float value);  // 0 to 1
bool QHSLIsSignedUnit(float value); // -1 to 1
inline bool QHSLIsPlatform256(std::uint32_t code) {
    return code == 256;
}

// Row-major 4 x 4 identity and zero matrices, built once.
const float* QHSLGetIdentityMatrix();
const float* QHSLGetZeroMatrix();

// The first members of every node of a voice's track tree.
struct QHSLTrackNodeLinks {
    QHSLTrackNodeLinks* parent = nullptr;
    QHSLTrackNodeLinks* firstChild = nullptr;
    QHSLTrackNodeLinks* previousSibling = nullptr;
    QHSLTrackNodeLinks* nextSibling = nullptr;
};
// Appends the node after the last child of the parent (or the last top-level node of the container);
// false for a null node or one already linked.
bool QHSLAttachTrackNode(QHSLTrackNodeLinks** container, QHSLTrackNodeLinks* parent,
                         QHSLTrackNodeLinks* node);

// Bytes the system needs for its output ports: 0 for a count outside 1 to 4.
std::uint32_t QHSLGetPortMemory(std::uint32_t ports);

// A counted source over a caller block. Without a heap the block stays the caller's; with one, the last
// release frees the object's own block to it (the object then lives in that block).
class CQHSLMemoryDataSource final : public IQHSLDataSource {
public:
    CQHSLMemoryDataSource(const void* data, std::uint32_t length, IQHSLHeap* ownHeap)
        : m_data(data), m_length(length), m_ownHeap(ownHeap) {}
    std::uint64_t GetSize() override { return m_length; }
    QHSLResult ReadAt(std::uint64_t offset, void* dest, std::uint32_t count, std::uint64_t* read) override;
    QHSLResult Request(void*, void*, void*) override { return kQHSLUnsupported; }
    std::int32_t Kind() override { return 2; }
    QHSLResult BeginAccess() override { return kQHSLUnsupported; }
    QHSLResult EndAccess() override { return kQHSLUnsupported; }
    std::uint32_t AddRef() override { return m_refs.fetch_add(1) + 1; }
    std::uint32_t Release() override;

private:
    const void* m_data;
    std::uint32_t m_length;
    IQHSLHeap* m_ownHeap;
    std::atomic<std::uint32_t> m_refs{1};
};

} // namespace qhgl
