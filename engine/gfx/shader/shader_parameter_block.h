// Shader parameter blocks: the values of a chain of declared shader parameters with per-parameter dirty
// ranges and per-stage locations, the binding of those locations from program location tables or a
// register layout, and the upload of what is dirty and bound as display-list constant commands.
#pragma once

#include "engine/core/types.h"

namespace qhgl {

class IMemoryAllocator;
class CDisplayListContext;

// Parameter type codes.
enum E_SHADER_PARAMETER_TYPE : u8 {
    E_SHADER_PARAMETER_FLOAT = 1,
    E_SHADER_PARAMETER_FLOAT2 = 2,
    E_SHADER_PARAMETER_FLOAT3 = 3,
    E_SHADER_PARAMETER_FLOAT4 = 4,
    E_SHADER_PARAMETER_INT = 5,
    E_SHADER_PARAMETER_BOOL = 6,
    E_SHADER_PARAMETER_MATRIX = 7,
};
// Bytes of one element per type code (0 for code 0).
inline constexpr u32 kShaderParameterElementSizes[8] = {0, 4, 8, 12, 16, 4, 4, 64};

// Where a parameter's value lives.
enum E_SHADER_PARAMETER_SOURCE : s16 {
    E_SHADER_PARAMETER_SOURCE_NONE = 0,
    E_SHADER_PARAMETER_SOURCE_INLINE = 1,
    E_SHADER_PARAMETER_SOURCE_EXTERNAL = 2,
    E_SHADER_PARAMETER_SOURCE_BUFFERED = 3,
    E_SHADER_PARAMETER_SOURCE_EXTERNAL_ARRAY = 4,
    E_SHADER_PARAMETER_SOURCE_DIRECT = 5, // the owner writes it into the display list itself
};

// Stage order of parameter records and declaration masks (not the device's stage numbering).
enum E_PARAMETER_STAGE : u32 {
    E_PARAMETER_STAGE_VERTEX = 0,
    E_PARAMETER_STAGE_PIXEL,
    E_PARAMETER_STAGE_HULL,
    E_PARAMETER_STAGE_DOMAIN,
    E_PARAMETER_STAGE_GEOMETRY,
    E_PARAMETER_STAGE_COMPUTE,
    E_PARAMETER_STAGE_COUNT
};
inline constexpr u8 kParameterStageVertex = 1u << 0;
inline constexpr u8 kParameterStagePixel = 1u << 1;
inline constexpr u8 kParameterStageHull = 1u << 2;
inline constexpr u8 kParameterStageDomain = 1u << 3;
inline constexpr u8 kParameterStageGeometry = 1u << 4;
inline constexpr u8 kParameterStageCompute = 1u << 5;

struct S_SHADER_PARAMETER_DECL {
    const char* name;
    u8 stageMask;
    u8 type;
    u16 arrayLength; // 0: a single value
};

// A table of declarations; chains are referenced by their last table (the highest first index).
struct S_SHADER_PARAMETER_TABLE {
    const S_SHADER_PARAMETER_TABLE* next; // the table holding the lower indices, null for the first
    u32 firstIndex;
    u32 count;
    const S_SHADER_PARAMETER_DECL* decls;
};

// One parameter. Per-stage fields are indexed in record stage order (E_PARAMETER_STAGE).
struct alignas(16) S_SHADER_PARAMETER {
    u32 location[E_PARAMETER_STAGE_COUNT];         // packed-layout constant location; 0: none
    u32 registerLocation[E_PARAMETER_STAGE_COUNT]; // register-layout location; 0: none
    s16 type;
    s16 source;
    u16 arrayLength; // current element count (0: a single value)
    u16 dirtyFirst;  // pending upload range
    u16 dirtyCount;
    u16 boundCount[E_PARAMETER_STAGE_COUNT]; // elements the current binding covers
    s16 stageIndex[E_PARAMETER_STAGE_COUNT]; // position among the stage's parameters; -1: unused
    u16 extendedStageMask;                   // bit 0 hull, 1 domain, 2 geometry, 3 compute: has a location
    // Inline: the value from the start. Otherwise: pointer to the first element, u32 byte size, u32 0 (or,
    // for buffered data, the negative distance from the buffer back to its header).
    alignas(16) u8 value[32];

    // The per-stage fields by their stage names (vs, ps, hs, ds, gs, cs), for readers of one stage.
    u32& vsLocation() { return location[E_PARAMETER_STAGE_VERTEX]; }
    u32 vsLocation() const { return location[E_PARAMETER_STAGE_VERTEX]; }
    u32& psLocation() { return location[E_PARAMETER_STAGE_PIXEL]; }
    u32 psLocation() const { return location[E_PARAMETER_STAGE_PIXEL]; }
    u32& hsLocation() { return location[E_PARAMETER_STAGE_HULL]; }
    u32 hsLocation() const { return location[E_PARAMETER_STAGE_HULL]; }
    u32& dsLocation() { return location[E_PARAMETER_STAGE_DOMAIN]; }
    u32 dsLocation() const { return location[E_PARAMETER_STAGE_DOMAIN]; }
    u32& gsLocation() { return location[E_PARAMETER_STAGE_GEOMETRY]; }
    u32 gsLocation() const { return location[E_PARAMETER_STAGE_GEOMETRY]; }
    u32& csLocation() { return location[E_PARAMETER_STAGE_COMPUTE]; }
    u32 csLocation() const { return location[E_PARAMETER_STAGE_COMPUTE]; }
    u32& vsRegister() { return registerLocation[E_PARAMETER_STAGE_VERTEX]; }
    u32 vsRegister() const { return registerLocation[E_PARAMETER_STAGE_VERTEX]; }
    u32& psRegister() { return registerLocation[E_PARAMETER_STAGE_PIXEL]; }
    u32 psRegister() const { return registerLocation[E_PARAMETER_STAGE_PIXEL]; }
    u32& hsRegister() { return registerLocation[E_PARAMETER_STAGE_HULL]; }
    u32 hsRegister() const { return registerLocation[E_PARAMETER_STAGE_HULL]; }
    u32& dsRegister() { return registerLocation[E_PARAMETER_STAGE_DOMAIN]; }
    u32 dsRegister() const { return registerLocation[E_PARAMETER_STAGE_DOMAIN]; }
    u32& gsRegister() { return registerLocation[E_PARAMETER_STAGE_GEOMETRY]; }
    u32 gsRegister() const { return registerLocation[E_PARAMETER_STAGE_GEOMETRY]; }
    u32& csRegister() { return registerLocation[E_PARAMETER_STAGE_COMPUTE]; }
    u32 csRegister() const { return registerLocation[E_PARAMETER_STAGE_COMPUTE]; }
    u16& vsBoundCount() { return boundCount[E_PARAMETER_STAGE_VERTEX]; }
    u16 vsBoundCount() const { return boundCount[E_PARAMETER_STAGE_VERTEX]; }
    u16& psBoundCount() { return boundCount[E_PARAMETER_STAGE_PIXEL]; }
    u16 psBoundCount() const { return boundCount[E_PARAMETER_STAGE_PIXEL]; }
    u16& hsBoundCount() { return boundCount[E_PARAMETER_STAGE_HULL]; }
    u16 hsBoundCount() const { return boundCount[E_PARAMETER_STAGE_HULL]; }
    u16& dsBoundCount() { return boundCount[E_PARAMETER_STAGE_DOMAIN]; }
    u16 dsBoundCount() const { return boundCount[E_PARAMETER_STAGE_DOMAIN]; }
    u16& gsBoundCount() { return boundCount[E_PARAMETER_STAGE_GEOMETRY]; }
    u16 gsBoundCount() const { return boundCount[E_PARAMETER_STAGE_GEOMETRY]; }
    u16& csBoundCount() { return boundCount[E_PARAMETER_STAGE_COMPUTE]; }
    u16 csBoundCount() const { return boundCount[E_PARAMETER_STAGE_COMPUTE]; }
    s16& vsIndex() { return stageIndex[E_PARAMETER_STAGE_VERTEX]; }
    s16 vsIndex() const { return stageIndex[E_PARAMETER_STAGE_VERTEX]; }
    s16& psIndex() { return stageIndex[E_PARAMETER_STAGE_PIXEL]; }
    s16 psIndex() const { return stageIndex[E_PARAMETER_STAGE_PIXEL]; }
    s16& hsIndex() { return stageIndex[E_PARAMETER_STAGE_HULL]; }
    s16 hsIndex() const { return stageIndex[E_PARAMETER_STAGE_HULL]; }
    s16& dsIndex() { return stageIndex[E_PARAMETER_STAGE_DOMAIN]; }
    s16 dsIndex() const { return stageIndex[E_PARAMETER_STAGE_DOMAIN]; }
    s16& gsIndex() { return stageIndex[E_PARAMETER_STAGE_GEOMETRY]; }
    s16 gsIndex() const { return stageIndex[E_PARAMETER_STAGE_GEOMETRY]; }
    s16& csIndex() { return stageIndex[E_PARAMETER_STAGE_COMPUTE]; }
    s16 csIndex() const { return stageIndex[E_PARAMETER_STAGE_COMPUTE]; }
};

// The location table of one stage program: one entry per parameter of the stage, for every block bound
// to the program together, in stage-index order.
struct S_STAGE_CONSTANT_ENTRY {
    u32 location;
    u32 registerLocation;
    u16 elementCount;
    u16 notRead;
};
struct S_STAGE_CONSTANT_TABLE {
    u64 identity; // non-zero, identifies the program
    u32 entryCount;
    u32 padding;
    const S_STAGE_CONSTANT_ENTRY* Entries() const {
        return reinterpret_cast<const S_STAGE_CONSTANT_ENTRY*>(this + 1);
    }
    S_STAGE_CONSTANT_ENTRY* Entries() { return reinterpret_cast<S_STAGE_CONSTANT_ENTRY*>(this + 1); }
};
static_assert(sizeof(S_STAGE_CONSTANT_TABLE) == 16);

// A register layout: per stage (record order) an entry count with bit 15 = the stage takes no part, and
// the entries of every stage following those of the earlier stages.
struct S_REGISTER_LAYOUT_ENTRY {
    u32 registerLocation;
    u16 elementCount;
    u16 notRead;
};
struct S_REGISTER_LAYOUT {
    s32 refCount;
    u16 stageCounts[E_PARAMETER_STAGE_COUNT];
    const S_REGISTER_LAYOUT_ENTRY* entries;
};
inline constexpr u16 kRegisterLayoutStageAbsent = 0x8000;

// Registers an occupancy bitmap of OccupancyWords 64-bit words covers: every byte offset of a location.
inline constexpr u32 kOccupancyRegisters = 4096;
inline constexpr u32 kOccupancyWords = kOccupancyRegisters / 64;
// Register r = (byte offset of the location) / 16; bits r .. r + count - 1 of the bitmap, continuing into
// the next word. A run reaching past the bitmap counts as occupied (test) or is cut (set).
bool TestOccupancyBits(const u64* occupancy, u32 location, u32 count);
void SetOccupancyBits(u64* occupancy, u32 location, u32 count);

// Index of a name in a table chain (first match walking from the last table down), or -1.
s32 FindNameInTableChain(const S_SHADER_PARAMETER_TABLE* table, const char* name);

inline constexpr u32 kMaxActiveParameters = 52;

// The prefix of blocks that take part in an active set, right before the block.
struct S_SHADER_ACTIVE_SET {
    u64 activeMask;
    u32 activeCount;
    u8 activeOrder[kMaxActiveParameters];
};
static_assert(sizeof(S_SHADER_ACTIVE_SET) == 64);

class alignas(16) CShaderParameterBlock {
public:
    // Bytes for a block of the chain (header and records) with `extraBytes` of owner storage behind.
    static u64 GetStorageSize(const S_SHADER_PARAMETER_TABLE* table, u64 extraBytes = 0);
    // Bytes for a block with the active-set prefix.
    static u64 GetActiveSetStorageSize(const S_SHADER_PARAMETER_TABLE* table) {
        return sizeof(S_SHADER_ACTIVE_SET) + GetStorageSize(table);
    }
    static u32 GetParameterCount(const S_SHADER_PARAMETER_TABLE* table) {
        return table ? table->firstIndex + table->count : 0;
    }
    // A counted block from the allocator (the engine's default when null), tag kind 6; null on failure.
    static CShaderParameterBlock* Create(IMemoryAllocator* allocator, const S_SHADER_PARAMETER_TABLE* table,
                                         u64 extraBytes);
    // A block in caller storage (16-byte aligned, GetStorageSize bytes); no owner, count 1.
    static CShaderParameterBlock* Construct(void* storage, const S_SHADER_PARAMETER_TABLE* table);
    // The active-set prefix at the start of the storage and the block behind it.
    static CShaderParameterBlock* ConstructWithActiveSet(void* storage,
                                                         const S_SHADER_PARAMETER_TABLE* table);

    // Handle = index | position within its table << 8; -1 when absent.
    static s32 FindParameterHandle(const S_SHADER_PARAMETER_TABLE* table, const char* name);
    // Tries the hint's index, then the hint's position in every table, then a full search.
    s32 FindParameterHandleWithHint(s32 hint, const char* name) const;
    s32 FindParameter(const char* name) const { return FindNameInTableChain(m_paramTable, name); }
    // The hinted index when no name is given or its name matches, else the hinted position in every table of
    // the chain; no full search. -1 when neither fits.
    s32 FindParameterIndexWithHint(s32 hint, const char* name) const;
    // The declaration of parameter n; null outside the chain.
    const S_SHADER_PARAMETER_DECL* GetDeclaration(s32 n) const;

    s32 AddReference() { return ++m_refCount; }
    // Lowers the count; at 0 a block with an owner frees itself through it. Returns the new count.
    s32 Release();

    // ---- Values (writes to an index outside the block do nothing) ----
    void SetFloat(s32 n, f32 x);
    void SetInt(s32 n, s32 v);
    void SetBool(s32 n, s32 v);
    void SetVector2(s32 n, f32 x, f32 y);
    void SetVector3(s32 n, f32 x, f32 y, f32 z);
    void SetVector4(s32 n, const f32* xyzw);
    // Compares the 16 floats held at the parameter's storage; sets the dirty bit and copies when they
    // differ. Nothing happens while no storage is bound.
    void SetMatrix(s32 n, const f32* matrix, void* extra = nullptr);
    void SetValues(s32 n, u32 first, u32 count, const s32* words);
    void SetFloatRange(s32 n, u32 first, u32 count, const f32* src) { SetRange(n, first, count, src, 4); }
    void SetFloat2Range(s32 n, u32 first, u32 count, const f32* src) { SetRange(n, first, count, src, 8); }
    void SetFloat3Range(s32 n, u32 first, u32 count, const f32* src) { SetRange(n, first, count, src, 12); }
    void SetFloat4Range(s32 n, u32 first, u32 count, const f32* src) { SetRange(n, first, count, src, 16); }
    void SetMatrixRange(s32 n, u32 first, u32 count, const f32* src) { SetRange(n, first, count, src, 64); }
    void SetRangeByType(s32 n, u32 type, u32 count, const void* src);
    void SetValueByType(s32 n, u32 type, const void* src, void* extra);

    bool BindExternalData(s32 n, void* data, u32 byteSize) {
        return BindStorage(n, data, byteSize, E_SHADER_PARAMETER_SOURCE_EXTERNAL);
    }
    bool BindExternalArray(s32 n, void* data, u32 byteSize) {
        return BindStorage(n, data, byteSize, E_SHADER_PARAMETER_SOURCE_EXTERNAL_ARRAY);
    }
    // Multi-buffered data: four header words {buffer bytes, -, current buffer, -} and the buffers.
    bool BindBufferedData(s32 n, void* buffer);
    void InvalidateAll();
    void SetActiveMask(u64 mask);
    u32 DiscardPendingActive(u64 mask);
    void DiscardPending(u64 mask);

    // ---- Binding (active: visit the active set and mask the bound bits with it; else every record) ----
    void BindLocations(u32 stage, const S_STAGE_CONSTANT_TABLE* table, u32 start, bool force, bool active);
    void BindVertexLocations(const S_STAGE_CONSTANT_TABLE* t, u32 start, bool force) {
        BindLocations(E_PARAMETER_STAGE_VERTEX, t, start, force, HasActiveSet());
    }
    void BindPixelLocations(const S_STAGE_CONSTANT_TABLE* t, u32 start, bool force) {
        BindLocations(E_PARAMETER_STAGE_PIXEL, t, start, force, HasActiveSet());
    }
    void BindHullLocations(const S_STAGE_CONSTANT_TABLE* t, u32 start, bool force) {
        BindLocations(E_PARAMETER_STAGE_HULL, t, start, force, HasActiveSet());
    }
    void BindDomainLocations(const S_STAGE_CONSTANT_TABLE* t, u32 start, bool force) {
        BindLocations(E_PARAMETER_STAGE_DOMAIN, t, start, force, HasActiveSet());
    }
    void BindGeometryLocations(const S_STAGE_CONSTANT_TABLE* t, u32 start, bool force) {
        BindLocations(E_PARAMETER_STAGE_GEOMETRY, t, start, force, HasActiveSet());
    }
    void BindComputeLocations(const S_STAGE_CONSTANT_TABLE* t, u32 start, bool force) {
        BindLocations(E_PARAMETER_STAGE_COMPUTE, t, start, force, HasActiveSet());
    }
    void BindRegisterLayout(const S_REGISTER_LAYOUT* layout, const u32 starts[E_PARAMETER_STAGE_COUNT],
                            const bool force[E_PARAMETER_STAGE_COUNT], bool active);
    // -1 when every parameter fits the occupancy (kOccupancyWords words), else the first that does not.
    s32 PlaceRegisters(u32 stage, const S_STAGE_CONSTANT_TABLE* table, u32 start, u64* occupancy,
                       bool active);

    // ---- Upload (mask = dirty and bound; the caller clears the dirty mask afterwards) ----
    void UploadActive(CDisplayListContext* writer, u64 mask);
    void UploadAll(CDisplayListContext* writer, u64 mask);
    // One stage, packed locations only.
    void UploadStage(u32 stage, CDisplayListContext* writer, u64 mask, bool active);
    static void WriteConstants(u32 stage, CDisplayListContext* writer, const S_SHADER_PARAMETER& record);
    static void WriteRegisters(u32 stage, CDisplayListContext* writer, const S_SHADER_PARAMETER& record);

    // The per-stage forms of placement, upload and the two writers.
    s32 PlaceVertexRegisters(const S_STAGE_CONSTANT_TABLE* t, u32 start, u64* occupancy) {
        return PlaceRegisters(E_PARAMETER_STAGE_VERTEX, t, start, occupancy, HasActiveSet());
    }
    s32 PlacePixelRegisters(const S_STAGE_CONSTANT_TABLE* t, u32 start, u64* occupancy) {
        return PlaceRegisters(E_PARAMETER_STAGE_PIXEL, t, start, occupancy, HasActiveSet());
    }
    s32 PlaceHullRegisters(const S_STAGE_CONSTANT_TABLE* t, u32 start, u64* occupancy) {
        return PlaceRegisters(E_PARAMETER_STAGE_HULL, t, start, occupancy, HasActiveSet());
    }
    s32 PlaceDomainRegisters(const S_STAGE_CONSTANT_TABLE* t, u32 start, u64* occupancy) {
        return PlaceRegisters(E_PARAMETER_STAGE_DOMAIN, t, start, occupancy, HasActiveSet());
    }
    s32 PlaceGeometryRegisters(const S_STAGE_CONSTANT_TABLE* t, u32 start, u64* occupancy) {
        return PlaceRegisters(E_PARAMETER_STAGE_GEOMETRY, t, start, occupancy, HasActiveSet());
    }
    s32 PlaceComputeRegisters(const S_STAGE_CONSTANT_TABLE* t, u32 start, u64* occupancy) {
        return PlaceRegisters(E_PARAMETER_STAGE_COMPUTE, t, start, occupancy, HasActiveSet());
    }
    void UploadVertexActive(CDisplayListContext* w, u64 mask) {
        UploadStage(E_PARAMETER_STAGE_VERTEX, w, mask, true);
    }
    void UploadVertexAll(CDisplayListContext* w, u64 mask) {
        UploadStage(E_PARAMETER_STAGE_VERTEX, w, mask, false);
    }
    void UploadPixelActive(CDisplayListContext* w, u64 mask) {
        UploadStage(E_PARAMETER_STAGE_PIXEL, w, mask, true);
    }
    void UploadPixelAll(CDisplayListContext* w, u64 mask) {
        UploadStage(E_PARAMETER_STAGE_PIXEL, w, mask, false);
    }
    void UploadHullActive(CDisplayListContext* w, u64 mask) {
        UploadStage(E_PARAMETER_STAGE_HULL, w, mask, true);
    }
    void UploadHullAll(CDisplayListContext* w, u64 mask) {
        UploadStage(E_PARAMETER_STAGE_HULL, w, mask, false);
    }
    void UploadDomainActive(CDisplayListContext* w, u64 mask) {
        UploadStage(E_PARAMETER_STAGE_DOMAIN, w, mask, true);
    }
    void UploadDomainAll(CDisplayListContext* w, u64 mask) {
        UploadStage(E_PARAMETER_STAGE_DOMAIN, w, mask, false);
    }
    void UploadGeometryActive(CDisplayListContext* w, u64 mask) {
        UploadStage(E_PARAMETER_STAGE_GEOMETRY, w, mask, true);
    }
    void UploadGeometryAll(CDisplayListContext* w, u64 mask) {
        UploadStage(E_PARAMETER_STAGE_GEOMETRY, w, mask, false);
    }
    void UploadComputeActive(CDisplayListContext* w, u64 mask) {
        UploadStage(E_PARAMETER_STAGE_COMPUTE, w, mask, true);
    }
    void UploadComputeAll(CDisplayListContext* w, u64 mask) {
        UploadStage(E_PARAMETER_STAGE_COMPUTE, w, mask, false);
    }
    static void WriteVertexConstants(CDisplayListContext* w, const S_SHADER_PARAMETER& r) {
        WriteConstants(E_PARAMETER_STAGE_VERTEX, w, r);
    }
    static void WritePixelConstants(CDisplayListContext* w, const S_SHADER_PARAMETER& r) {
        WriteConstants(E_PARAMETER_STAGE_PIXEL, w, r);
    }
    static void WriteHullConstants(CDisplayListContext* w, const S_SHADER_PARAMETER& r) {
        WriteConstants(E_PARAMETER_STAGE_HULL, w, r);
    }
    static void WriteDomainConstants(CDisplayListContext* w, const S_SHADER_PARAMETER& r) {
        WriteConstants(E_PARAMETER_STAGE_DOMAIN, w, r);
    }
    static void WriteGeometryConstants(CDisplayListContext* w, const S_SHADER_PARAMETER& r) {
        WriteConstants(E_PARAMETER_STAGE_GEOMETRY, w, r);
    }
    static void WriteComputeConstants(CDisplayListContext* w, const S_SHADER_PARAMETER& r) {
        WriteConstants(E_PARAMETER_STAGE_COMPUTE, w, r);
    }
    static void WriteVertexRegisters(CDisplayListContext* w, const S_SHADER_PARAMETER& r) {
        WriteRegisters(E_PARAMETER_STAGE_VERTEX, w, r);
    }
    static void WritePixelRegisters(CDisplayListContext* w, const S_SHADER_PARAMETER& r) {
        WriteRegisters(E_PARAMETER_STAGE_PIXEL, w, r);
    }
    static void WriteHullRegisters(CDisplayListContext* w, const S_SHADER_PARAMETER& r) {
        WriteRegisters(E_PARAMETER_STAGE_HULL, w, r);
    }
    static void WriteDomainRegisters(CDisplayListContext* w, const S_SHADER_PARAMETER& r) {
        WriteRegisters(E_PARAMETER_STAGE_DOMAIN, w, r);
    }
    static void WriteGeometryRegisters(CDisplayListContext* w, const S_SHADER_PARAMETER& r) {
        WriteRegisters(E_PARAMETER_STAGE_GEOMETRY, w, r);
    }
    static void WriteComputeRegisters(CDisplayListContext* w, const S_SHADER_PARAMETER& r) {
        WriteRegisters(E_PARAMETER_STAGE_COMPUTE, w, r);
    }

    // ---- Access ----
    S_SHADER_PARAMETER* Records() { return reinterpret_cast<S_SHADER_PARAMETER*>(this + 1); }
    const S_SHADER_PARAMETER* Records() const {
        return reinterpret_cast<const S_SHADER_PARAMETER*>(this + 1);
    }
    S_SHADER_PARAMETER& Record(s32 n) { return Records()[n]; }
    const S_SHADER_PARAMETER& Record(s32 n) const { return Records()[n]; }
    bool IsValidIndex(s32 n) const { return n >= 0 && n < m_paramCount; }
    // Owner storage behind the records.
    u8* ExtraStorage() { return reinterpret_cast<u8*>(Records() + m_paramCount); }
    bool HasActiveSet() const { return m_hasActiveSet; }
    S_SHADER_ACTIVE_SET* ActiveSet() { return reinterpret_cast<S_SHADER_ACTIVE_SET*>(this) - 1; }
    const S_SHADER_ACTIVE_SET* ActiveSet() const {
        return reinterpret_cast<const S_SHADER_ACTIVE_SET*>(this) - 1;
    }
    static u64 Bit(s32 n) { return u64(1) << (u32(n) & 63); }
    // The value pointer and byte size of a parameter bound to storage (null for inline or none).
    static void* StoragePointer(const S_SHADER_PARAMETER& record);
    static u32 StorageBytes(const S_SHADER_PARAMETER& record);

    u64 m_dirtyMask = 0;
    u64 m_boundMask = 0;
    // The per-stage table identities and parameter counts by their stage names.
    u64 vsTable() const { return m_tableIdentity[E_PARAMETER_STAGE_VERTEX]; }
    u64 psTable() const { return m_tableIdentity[E_PARAMETER_STAGE_PIXEL]; }
    u64 hsTable() const { return m_tableIdentity[E_PARAMETER_STAGE_HULL]; }
    u64 dsTable() const { return m_tableIdentity[E_PARAMETER_STAGE_DOMAIN]; }
    u64 gsTable() const { return m_tableIdentity[E_PARAMETER_STAGE_GEOMETRY]; }
    u64 csTable() const { return m_tableIdentity[E_PARAMETER_STAGE_COMPUTE]; }
    s32 vsCount() const { return m_stageCount[E_PARAMETER_STAGE_VERTEX]; }
    s32 psCount() const { return m_stageCount[E_PARAMETER_STAGE_PIXEL]; }
    s32 hsCount() const { return m_stageCount[E_PARAMETER_STAGE_HULL]; }
    s32 dsCount() const { return m_stageCount[E_PARAMETER_STAGE_DOMAIN]; }
    s32 gsCount() const { return m_stageCount[E_PARAMETER_STAGE_GEOMETRY]; }
    s32 csCount() const { return m_stageCount[E_PARAMETER_STAGE_COMPUTE]; }
    u64 m_tableIdentity[E_PARAMETER_STAGE_COUNT] = {};
    const S_SHADER_PARAMETER_TABLE* m_paramTable = nullptr;
    IMemoryAllocator* m_owner = nullptr;
    s32 m_refCount = 0;
    s32 m_paramCount = 0;
    s32 m_stageCount[E_PARAMETER_STAGE_COUNT] = {};
    bool m_hasActiveSet = false;

private:
    CShaderParameterBlock(const S_SHADER_PARAMETER_TABLE* table, bool activeSet);
    void InitRecords(const S_SHADER_PARAMETER_TABLE* table);
    void SetRange(s32 n, u32 first, u32 count, const void* src, u32 elementBytes);
    bool BindStorage(s32 n, void* data, u32 byteSize, s16 source);
    void UpdateBoundBit(s32 n);
    template <class F> void Visit(bool active, F&& f);
};

} // namespace qhgl
