// Per-frame shader parameters: a draw submission replaces, slot by slot, the parameter values its model holds
// by frame-owned copies taken from the frame arena and the temporary buffer pools, never writing into the
// model's own data.
#pragma once

#include <cstdint>

#include "engine/framework/result.h"

namespace qhgl {
class CIndexBuffer;
class CVertexBuffer;
} // namespace qhgl

namespace wexo::impl_qhgl {

class CRenderGraphContext;

inline constexpr std::uint32_t kValueHeldByResource = 0x40;
inline constexpr std::uint32_t kValueFrameOwned = 0x80;
inline constexpr std::uint32_t kParameterSlotCount = 14;
inline constexpr std::uint32_t kParameterTableCapacity = 256;
inline constexpr std::uint32_t kParameterEntryBytes = 112;

enum E_PARAMETER_SLOT : std::uint32_t {
    SLOT_INDEX_BUFFERS = 0,
    SLOT_VERTEX_STREAMS = 2,
    SLOT_MATERIAL_SET = 3,
    SLOT_MATERIALS = 5,
    SLOT_NAMED_PARAMETERS = 8,
    SLOT_JOINT_MATRICES = 9,
    SLOT_CONSTANTS = 10,
    SLOT_DRAW_RECORDS = 11,
    SLOT_SOFT_BODY = 13,
};

// Element bytes of each value kind.
std::uint32_t GetValueKindSize(std::uint32_t kind);

struct SParameterValue {
    std::uint32_t reserved;
    std::uint32_t descriptor; // bits 0-5 kind, 6-7 storage class, 8-31 count
    void* data;

    std::uint32_t Kind() const { return descriptor & 0x3Fu; }
    std::uint32_t StorageClass() const { return descriptor & 0xC0u; }
    std::uint32_t Count() const { return descriptor >> 8; }
};
static_assert(sizeof(SParameterValue) == 16);

struct SParameterEntry {
    SParameterValue* slots[kParameterSlotCount];
};
static_assert(sizeof(SParameterEntry) == kParameterEntryBytes);

struct SVertexStreamBinding {
    qhgl::CVertexBuffer* buffer;
    std::uint32_t stride;
    std::uint32_t offset;
    std::uint32_t count;
    std::uint32_t unused;
};
static_assert(sizeof(SVertexStreamBinding) == 24);

struct SMaterialRecord {
    float diffuse[4];
    float ambient[3];
    std::uint32_t stateKey;
    float specular[4];
    float emission[3];
    std::uint32_t emissionWord; // low 16 bits: the mesh selector
    std::uint8_t alphaReference;
    std::uint8_t stencilMode; // bits 0-6
    std::uint16_t zero;
    std::uint32_t keyHash;
    std::uint64_t zero64;
};
static_assert(sizeof(SMaterialRecord) == 80);
// The name hash of the record's leading bytes read as a text of at most 66 characters.
std::uint32_t ComputeMaterialKeyHash(const SMaterialRecord& record);

struct SParameterTable {
    float key;
    std::uint32_t count;
    SParameterEntry* entries;
    SParameterTable* next;
};

// The drawable's parameter tables per set: the key of a level, a prepared table, or a table written on
// request.
class IParameterSource {
public:
    virtual float MapKey(std::uint32_t set, float key) = 0;
    virtual void GetPreparedTable(std::uint32_t set, float key, const SParameterEntry** entries,
                                  std::uint32_t* count) = 0;
    virtual std::uint32_t WriteTable(std::uint32_t set, float key, SParameterEntry* destination,
                                     std::uint32_t count) = 0;

protected:
    ~IParameterSource() = default;
};

struct SDrawParameterContext {
    void* rendererFront = nullptr;
    CRenderGraphContext* context = nullptr;
    void* object = nullptr;
    void* submission = nullptr;
    SParameterTable* heads[3] = {nullptr, nullptr, nullptr};
    SParameterTable* iterators[3] = {nullptr, nullptr, nullptr};
    SParameterTable tables[kParameterTableCapacity];
    std::uint16_t tableCount = 0;
    std::uint16_t pending = 0;

    // Prepares the context for one submission.
    void Init(void* front, CRenderGraphContext* frame, void* drawn);
    void InitDrawRecordSlots(void* front, CRenderGraphContext* frame, void* drawn) {
        Init(front, frame, drawn);
    }
    ResultWord GetParameterTable(std::uint32_t set, IParameterSource* source, float key,
                                 SParameterEntry** entries, std::uint32_t* count);
    ResultWord InsertParameterTable(std::uint32_t set, float key, std::uint32_t count,
                                    SParameterEntry* entries);
    // Advances set k's iterator; false when the set is finished.
    bool NextTable(std::uint32_t set);
    // Entry e of set k's current table, or null.
    SParameterEntry* CurrentEntry(std::uint32_t set, std::uint32_t entry) const;
};

// A frame-owned value of `count` elements of `kind` from the context's arena, or null.
SParameterValue* AllocateFrameValue(CRenderGraphContext* context, std::uint32_t kind, std::uint32_t count);

ResultWord AllocateFrameParameterArray(SDrawParameterContext* draw, SParameterEntry* entry,
                                       std::uint32_t slot, std::uint32_t kind, std::int32_t* count,
                                       std::int32_t extra, void** newData, void** oldData);
ResultWord AllocateFrameParameterRecords(SDrawParameterContext* draw, std::uint32_t set, std::uint32_t entry,
                                         std::int32_t* count, std::int32_t extra, void** oldData);
ResultWord AllocateFrameParameterBuffer(SDrawParameterContext* draw, std::uint32_t slot, std::uint32_t set,
                                        std::uint32_t entry, std::uint32_t stream, std::uint32_t* stride,
                                        std::int32_t* count, std::int32_t extra, void** vertexData,
                                        bool instancePool);
ResultWord AllocateFrameIndexBuffer(SDrawParameterContext* draw, std::uint32_t set, std::uint32_t entry,
                                    std::uint32_t* format, std::int32_t* count, std::int32_t extra,
                                    void** indexData, void** oldBinding, std::uint32_t* startIndex);
ResultWord PrepareNamedParameterList(SDrawParameterContext* draw, std::uint32_t set, std::uint32_t entry,
                                     std::int32_t* count, std::int32_t extra, void** oldList,
                                     std::uint32_t** registerTable, std::uint32_t** hashArray);
ResultWord AllocateFrameParameterValue(SDrawParameterContext* draw, std::uint32_t set, std::uint32_t entry,
                                       std::uint32_t parameter, std::uint32_t kind, std::int32_t* count,
                                       std::int32_t extra, void** newData, void** oldData);
ResultWord OverrideMaterialColours(void* unused, SDrawParameterContext* draw, std::uint32_t set,
                                   const std::uint8_t diffuse[4], const std::uint8_t emission[3]);
ResultWord OverrideMaterialColour(void* unused, SDrawParameterContext* draw, std::uint32_t set,
                                  const std::uint8_t colour[4]);
ResultWord TransformFrameMatrices(void* unused, SDrawParameterContext* draw, std::uint32_t set,
                                  std::uint32_t entry, const float matrix[16]);

// The pool allocations: the pool's buffer object (null when the pool cannot take the request or the frame
// has no buffer object for it).
qhgl::CIndexBuffer* AllocateFrameIndices(CRenderGraphContext* context, std::uint32_t format,
                                         std::uint32_t count, void** data, std::uint32_t* startIndex);
qhgl::CVertexBuffer* AllocateFrameVertices(CRenderGraphContext* context, std::uint32_t stride,
                                           std::uint32_t count, void** data, std::uint32_t* byteOffset,
                                           bool instancePool);

} // namespace wexo::impl_qhgl
