// Frame draw data shared by the writers and the view passes: the bump-allocated command buffer, draw lists
// appended to lock-free by many workers, draw and light list entries, the light draw record header and
// the sort keys. Nothing here takes a lock or allocates from the heap.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace wexo::impl_qhgl {

// Frame memory of one render-graph context. `used` returns to 0 before the next frame's writers start.
struct CDrawCommandBuffer {
    std::uint8_t* base = nullptr; // 16-byte aligned
    std::atomic<std::int32_t> used{0};
    std::int32_t capacity = 0;

    // Bump allocation of size rounded up to 16 bytes; null (buffer unchanged) when the block does not fit.
    void* Allocate(std::uint32_t size);
};

// A list of entry pointers. While open the counter holds the complement of the entry count (-1 empty);
// closed, the count itself. One slot is never filled.
struct SDrawList {
    void** slots;
    std::uint32_t capacity;
    std::atomic<std::int32_t> counter;

    // Publishes an empty open list over `storage`.
    void Create(void** storage, std::uint32_t slotCount);
    // Appends the addresses of n contiguous entries of `stride` bytes; false (list unchanged) when the list
    // is closed or would not keep its spare slot.
    bool AppendEntries(void* entries, std::uint32_t n, std::uint32_t stride = 16);
    std::uint32_t CountEntries() const;
    // Makes the counter the entry count; later appends fail. Answers the count.
    std::uint32_t Close();
};
static_assert(sizeof(SDrawList) == 16);

struct SDrawEntry {
    const void* item; // one draw item of the submitting object
    std::uint64_t sortKey;
};
static_assert(sizeof(SDrawEntry) == 16);

constexpr std::uint32_t kLightKindParallel = 1;
constexpr std::uint32_t kLightKindPoint = 2;
constexpr std::uint32_t kLightKindSpot = 3;

struct SDrawRecord;

struct SLightListEntry {
    std::uint64_t key; // bits 28-31 light kind, bits 0-27 caster capacity
    SDrawRecord* record;
};
static_assert(sizeof(SLightListEntry) == 16);

constexpr std::uint64_t MakeLightListKey(std::uint32_t kind, std::uint32_t casterCapacity) {
    return (static_cast<std::uint64_t>(kind) << 28) | (casterCapacity & 0x0FFFFFFFu);
}
constexpr std::uint32_t GetLightListKind(std::uint64_t key) {
    return static_cast<std::uint32_t>(key >> 28);
}

// Header of a light draw record in the command buffer; readers address it by byte offset.
struct SDrawRecord {
    const void* volume;       // bounding figure, or null for a parallel light without a box
    void* payload;            // copy of the light's parameter block, or null
    SDrawList** listArrayRef; // the caller's list-array pointer, or &lists
    SDrawList* lists;         // the record's own descriptors, or null
    void* shadowView;
    std::uint64_t reserved[6];
    SDrawRecord* next; // shadowed-light chain of the view
    SDrawRecord* nextCasterLight;
    SDrawRecord* nextRsmLight;
    std::uint32_t listCount;
    std::uint32_t faceListCount;
    std::uint32_t excludeMask;
    std::uint32_t word1;
    std::uint32_t word2;
    std::uint32_t word3;
    std::uint32_t kind;
    std::uint32_t payloadLength; // bytes of the payload copy; readers of payload words check it

    struct S_LIST_GROUPS {
        std::uint32_t group1Count;               // own caster lists
        std::uint32_t stride1, stride2, stride3; // slot-array bytes per list of each group
        std::uint32_t capacity1, capacity2, capacity3;
    };
    // Writes the header and publishes listCount empty lists over `slotStorage`, group by group: the first
    // group1Count, then faceListCount face lists, then the rest. `listArrayRef` is kept when the pointer it
    // refers to is set, else the record refers to its own lists.
    static SDrawRecord* InitHeader(SDrawRecord* record, std::uint32_t listCount, std::uint32_t faceListCount,
                                   void* payload, SDrawList* lists, std::uint8_t* slotStorage,
                                   SDrawList** listArrayRef, const void* volume, const S_LIST_GROUPS& groups,
                                   std::uint32_t excludeMask, std::uint32_t word1, std::uint32_t word2,
                                   std::uint32_t word3, std::uint32_t kind, void* shadowView,
                                   SDrawRecord* next);
};
static_assert(sizeof(SDrawRecord) == 144);
static_assert(offsetof(SDrawRecord, shadowView) == 32);
static_assert(offsetof(SDrawRecord, next) == 88);
static_assert(offsetof(SDrawRecord, nextRsmLight) == 104);
static_assert(offsetof(SDrawRecord, listCount) == 112);
static_assert(offsetof(SDrawRecord, excludeMask) == 120);
static_assert(offsetof(SDrawRecord, kind) == 136);

constexpr std::uint32_t Align16(std::uint32_t size) {
    return (size + 15u) & ~15u;
}

// The list groups and block size of a light record (see the draw-list docs).
struct S_LIGHT_RECORD_LAYOUT {
    std::uint32_t listCount;
    std::uint32_t casterLists;  // 2 when the record has its own caster lists, else 0
    std::uint32_t cascadeLists; // 2 per cascade for a parallel light
    std::uint32_t cascadeCapacity;
    std::uint64_t blockSize;
};
S_LIGHT_RECORD_LAYOUT ComputeLightRecordLayout(std::uint32_t kind, std::uint32_t payloadLength,
                                               bool externalLists, std::uint32_t casterCapacity,
                                               std::uint32_t faceListCount, std::uint32_t faceCapacity,
                                               std::uint32_t cascadeCount);
// Index of face list j in a record's list array, or -1 past the list count.
std::int32_t GetFaceListIndex(const SDrawRecord& record, std::uint32_t j);

// Light volume and query box of the overlap tests.
struct S_LIGHT_SPHERE {
    float centre[4];
    float radius;
};
struct S_QUERY_BOX {
    float centre[4]; // the fourth component is ignored
    float halfExtents[3];
};
// Strictly overlapping on every axis; a negative radius never overlaps.
bool SphereOverlapsBox(const S_LIGHT_SPHERE& sphere, const S_QUERY_BOX& box);
// The same with the radius taken from the query record's third vector slot.
bool ExtendedSphereOverlapsBox(const float* query, const S_QUERY_BOX& box);

// The option pair every debug-figure submission passes along: draw flags, and bit 1 asks for the extra pass.
struct S_INT_PAIR {
    std::int32_t first;
    std::int32_t second;
};
S_INT_PAIR* SetIntPair(S_INT_PAIR* record, std::int32_t first, std::int32_t second);

// State a pass keeps while it walks a draw list; only the initial values are fixed here.
struct CDrawStateCursor {
    void* deviceContext = nullptr;
    const std::uint64_t* stateWord = nullptr;
    std::uint64_t cleared0[3] = {};
    std::uint64_t lastKeyA = 0x7FFFFFFFFFFFFFFFull;
    std::uint64_t cleared1[2] = {};
    std::uint64_t lastKeyB = 0x7FFFFFFFFFFFFFFFull;
    std::uint64_t cleared2[10] = {};
    std::uint8_t mode = 0; // (pass number x 2) in bits 1-4, flag in bit 0

    CDrawStateCursor(void* context, const std::uint64_t* word, bool flag, std::uint32_t passNumber)
        : deviceContext(context), stateWord(word),
          mode(static_cast<std::uint8_t>(((passNumber * 2u) & 0x1Eu) | (flag ? 1u : 0u))) {}
};

// Converts a single-precision value as the sort keys need: 2^63 and above with bit 63 set, negatives as
// their two's-complement 64-bit value.
std::uint64_t FloatToSortKey(float q);
// Near items first.
std::uint64_t MakeDepthSortKey(float distance);
// Key of the opaque view lists from the object's depth and extent.
std::uint64_t MakeOpaqueSortKey(float depth, float extent, float depthRange, float depthKeyScale);
// Key of the second item list: far items first.
std::uint64_t MakeSecondListSortKey(float depth, float extent);

} // namespace wexo::impl_qhgl
