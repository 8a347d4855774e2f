// Shader parameter blocks: construction from table chains, compare-first setters with dirty ranges,
// external storage, active sets, location binding, register placement and the constant-command upload.
#include "engine/gfx/shader/shader_parameter_block.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "engine/core/allocator.h"
#include "engine/core/math/matrix.h"
#include "engine/core/system.h"
#include "engine/gfx/device/display_list_commands.h"
#include "engine/gfx/device/display_list_context.h"

namespace qhgl {

namespace {

constexpr AllocationTag kShaderTag(kTagShader);

// Record stage -> position in the device's constant-command families (vertex, pixel, geometry, hull,
// domain, compute).
constexpr u32 kFamilyOffset[E_PARAMETER_STAGE_COUNT] = {0, 1, 3, 4, 2, 5};
static_assert(dl::SetVertexConstants == 56 && dl::SetVertexConstantRows == 62);

bool IsExtendedStage(u32 stage) {
    return stage >= E_PARAMETER_STAGE_HULL;
}
u16 ExtendedBit(u32 stage) {
    return u16(1u << (stage - E_PARAMETER_STAGE_HULL));
}
u32 ElementBytes(s32 type) {
    return type >= 0 && type < 8 ? kShaderParameterElementSizes[type] : 0;
}

// dirtyFirst = min(first, old first); dirtyCount reaches the farther of the old and the new end.
void Widen(S_SHADER_PARAMETER& r, u32 first, u32 count) {
    const u32 oldEnd = u32(r.dirtyFirst) + r.dirtyCount;
    const u32 newFirst = std::min<u32>(r.dirtyFirst, first);
    const u32 newEnd = std::max(oldEnd, first + count);
    r.dirtyFirst = u16(newFirst);
    r.dirtyCount = u16(std::min<u32>(newEnd - newFirst, 0xFFFF));
}

// After the element count changed to `length`: the pending range is cut to it.
void ClipRange(S_SHADER_PARAMETER& r, u32 length) {
    const u32 oldEnd = u32(r.dirtyFirst) + r.dirtyCount;
    const u32 newFirst = std::min<u32>(r.dirtyFirst, length);
    r.dirtyFirst = u16(newFirst);
    r.dirtyCount = u16(std::min(oldEnd, length) - std::min(newFirst, std::min(oldEnd, length)));
}

void StorePointer(S_SHADER_PARAMETER& r, const void* pointer, u32 word, u32 last) {
    std::memset(r.value, 0, sizeof(r.value));
    std::memcpy(r.value, &pointer, sizeof(pointer));
    std::memcpy(r.value + 8, &word, 4);
    std::memcpy(r.value + 12, &last, 4);
}

void EmitConstants(CDisplayListContext* writer, u32 stage, u32 location, const void* words, u32 count) {
    u32* w = writer->Reserve(2 + count);
    w[0] = MakeToken(dl::SetVertexConstants + kFamilyOffset[stage], count);
    w[1] = location;
    std::memcpy(w + 2, words, count * 4);
}

void EmitRows(CDisplayListContext* writer, u32 stage, u32 location, u32 rowBytes, u32 rows, const u8* data) {
    const u32 bytes = rows * rowBytes;
    const u32 words = 3 + (bytes + 3) / 4;
    u32* w = writer->Reserve(words);
    w[0] = MakeToken(dl::SetVertexConstantRows + kFamilyOffset[stage], rowBytes);
    w[1] = location;
    w[2] = rows << 16; // first row 0
    w[words - 1] = 0;  // the padding of a last partial word
    if (bytes)
        std::memcpy(w + 3, data, bytes);
}

// Where the elements of a parameter are read from, and how many the storage holds.
const u8* ElementSource(const S_SHADER_PARAMETER& r, u32* available) {
    const u32 size = ElementBytes(r.type);
    if (size == 0) {
        *available = 0;
        return nullptr;
    }
    if (r.source == E_SHADER_PARAMETER_SOURCE_INLINE) {
        *available = u32(sizeof(r.value)) / size;
        return r.value;
    }
    const auto* pointer = static_cast<const u8*>(CShaderParameterBlock::StoragePointer(r));
    *available = pointer ? CShaderParameterBlock::StorageBytes(r) / size : 0;
    return pointer;
}

} // namespace

namespace {
bool TestRegisters(const u64* occupancy, u32 first, u32 count) {
    if (u64(first) + count > kOccupancyRegisters)
        return true;
    for (u32 r = first; r < first + count; ++r)
        if (occupancy[r / 64] >> (r % 64) & 1)
            return true;
    return false;
}
void SetRegisters(u64* occupancy, u32 first, u32 count) {
    for (u32 r = first; r < first + count && r < kOccupancyRegisters; ++r)
        occupancy[r / 64] |= u64(1) << (r % 64);
}
} // namespace

bool TestOccupancyBits(const u64* occupancy, u32 location, u32 count) {
    return TestRegisters(occupancy, (location & 0xFFFF) / 16, count);
}

void SetOccupancyBits(u64* occupancy, u32 location, u32 count) {
    SetRegisters(occupancy, (location & 0xFFFF) / 16, count);
}

s32 FindNameInTableChain(const S_SHADER_PARAMETER_TABLE* table, const char* name) {
    for (; table != nullptr; table = table->next)
        for (u32 i = 0; i < table->count; ++i)
            if (std::strcmp(table->decls[i].name, name) == 0)
                return s32(table->firstIndex + i);
    return -1;
}

u64 CShaderParameterBlock::GetStorageSize(const S_SHADER_PARAMETER_TABLE* table, u64 extraBytes) {
    return sizeof(CShaderParameterBlock) + u64(GetParameterCount(table)) * sizeof(S_SHADER_PARAMETER) +
           extraBytes;
}

CShaderParameterBlock::CShaderParameterBlock(const S_SHADER_PARAMETER_TABLE* table, bool activeSet)
    : m_paramTable(table), m_refCount(1), m_paramCount(s32(GetParameterCount(table))),
      m_hasActiveSet(activeSet) {
    InitRecords(table);
}

void CShaderParameterBlock::InitRecords(const S_SHADER_PARAMETER_TABLE* table) {
    if (table == nullptr)
        return;
    InitRecords(table->next); // lower indices first, so the stage indices count in index order
    for (u32 i = 0; i < table->count; ++i) {
        const S_SHADER_PARAMETER_DECL& d = table->decls[i];
        S_SHADER_PARAMETER& r = Record(s32(table->firstIndex + i));
        std::memset(&r, 0, sizeof(r));
        r.type = d.type;
        r.arrayLength = d.arrayLength;
        const bool integer = d.type == E_SHADER_PARAMETER_INT || d.type == E_SHADER_PARAMETER_BOOL;
        r.source =
            (d.type == E_SHADER_PARAMETER_MATRIX || (!integer && d.arrayLength != 0) || d.arrayLength > 4)
                ? E_SHADER_PARAMETER_SOURCE_NONE
                : E_SHADER_PARAMETER_SOURCE_INLINE;
        for (u32 s = 0; s < E_PARAMETER_STAGE_COUNT; ++s)
            r.stageIndex[s] = (d.stageMask >> s & 1) ? s16(m_stageCount[s]++) : s16(-1);
    }
}

CShaderParameterBlock* CShaderParameterBlock::Create(IMemoryAllocator* allocator,
                                                     const S_SHADER_PARAMETER_TABLE* table, u64 extraBytes) {
    allocator = ResolveAllocator(allocator);
    if (allocator == nullptr)
        return nullptr;
    void* memory = allocator->AllocateAligned(GetStorageSize(table, extraBytes), 16, &kShaderTag);
    if (memory == nullptr)
        return nullptr;
    auto* block = new (memory) CShaderParameterBlock(table, false);
    block->m_owner = allocator;
    return block;
}

CShaderParameterBlock* CShaderParameterBlock::Construct(void* storage,
                                                        const S_SHADER_PARAMETER_TABLE* table) {
    return new (storage) CShaderParameterBlock(table, false);
}

CShaderParameterBlock* CShaderParameterBlock::ConstructWithActiveSet(void* storage,
                                                                     const S_SHADER_PARAMETER_TABLE* table) {
    auto* prefix = new (storage) S_SHADER_ACTIVE_SET{};
    return new (prefix + 1) CShaderParameterBlock(table, true);
}

s32 CShaderParameterBlock::Release() {
    const s32 count = --m_refCount;
    if (count == 0 && m_owner != nullptr) {
        IMemoryAllocator* owner = m_owner;
        this->~CShaderParameterBlock();
        owner->Free(this);
    }
    return count;
}

s32 CShaderParameterBlock::FindParameterHandle(const S_SHADER_PARAMETER_TABLE* table, const char* name) {
    for (; table != nullptr; table = table->next)
        for (u32 i = 0; i < table->count; ++i)
            if (std::strcmp(table->decls[i].name, name) == 0)
                return s32((table->firstIndex + i) | i << 8);
    return -1;
}

s32 CShaderParameterBlock::FindParameterHandleWithHint(s32 hint, const char* name) const {
    if (hint >= 0) {
        const u32 index = u32(hint) & 0xFF;
        const u32 position = (u32(hint) >> 8) & 0x3F;
        const S_SHADER_PARAMETER_TABLE* table = m_paramTable;
        while (table != nullptr && table->firstIndex > index)
            table = table->next;
        if (table != nullptr && index - table->firstIndex < table->count &&
            std::strcmp(table->decls[index - table->firstIndex].name, name) == 0)
            return s32((index - table->firstIndex) << 8 | index);
        for (table = m_paramTable; table != nullptr; table = table->next)
            if (position < table->count && std::strcmp(table->decls[position].name, name) == 0)
                return s32((table->firstIndex + position) | position << 8);
    }
    return FindParameterHandle(m_paramTable, name);
}

s32 CShaderParameterBlock::FindParameterIndexWithHint(s32 hint, const char* name) const {
    if (hint < 0)
        return -1;
    const s32 index = hint & 0xFF;
    const u32 position = (u32(hint) >> 8) & 0x3F;
    const S_SHADER_PARAMETER_DECL* decl = GetDeclaration(index);
    if (decl != nullptr && (name == nullptr || std::strcmp(decl->name, name) == 0))
        return index;
    if (name == nullptr)
        return -1;
    for (const S_SHADER_PARAMETER_TABLE* table = m_paramTable; table != nullptr; table = table->next)
        if (position < table->count && std::strcmp(table->decls[position].name, name) == 0)
            return s32(table->firstIndex + position);
    return -1;
}

const S_SHADER_PARAMETER_DECL* CShaderParameterBlock::GetDeclaration(s32 n) const {
    if (!IsValidIndex(n))
        return nullptr;
    for (const S_SHADER_PARAMETER_TABLE* table = m_paramTable; table != nullptr; table = table->next)
        if (u32(n) >= table->firstIndex)
            return u32(n) - table->firstIndex < table->count ? &table->decls[u32(n) - table->firstIndex]
                                                             : nullptr;
    return nullptr;
}

void* CShaderParameterBlock::StoragePointer(const S_SHADER_PARAMETER& r) {
    if (r.source == E_SHADER_PARAMETER_SOURCE_NONE || r.source == E_SHADER_PARAMETER_SOURCE_INLINE ||
        r.source == E_SHADER_PARAMETER_SOURCE_DIRECT)
        return nullptr;
    void* pointer;
    std::memcpy(&pointer, r.value, sizeof(pointer));
    return pointer;
}

u32 CShaderParameterBlock::StorageBytes(const S_SHADER_PARAMETER& r) {
    u32 word;
    std::memcpy(&word, r.value + 8, 4);
    if (r.source != E_SHADER_PARAMETER_SOURCE_BUFFERED)
        return word;
    // The word holds the distance back to the buffer header, whose first word is the buffer size.
    const u8* buffer = static_cast<const u8*>(StoragePointer(r));
    u32 size;
    std::memcpy(&size, buffer + s32(word), 4);
    return size;
}

void CShaderParameterBlock::SetFloat(s32 n, f32 x) {
    if (!IsValidIndex(n))
        return;
    S_SHADER_PARAMETER& r = Record(n);
    f32 stored;
    std::memcpy(&stored, r.value, 4);
    if (r.source == E_SHADER_PARAMETER_SOURCE_INLINE && stored == x)
        return;
    m_dirtyMask |= Bit(n);
    r.source = E_SHADER_PARAMETER_SOURCE_INLINE;
    std::memcpy(r.value, &x, 4);
}

void CShaderParameterBlock::SetInt(s32 n, s32 v) {
    if (!IsValidIndex(n))
        return;
    S_SHADER_PARAMETER& r = Record(n);
    s32 stored;
    std::memcpy(&stored, r.value, 4);
    if (r.source == E_SHADER_PARAMETER_SOURCE_INLINE && stored == v)
        return;
    m_dirtyMask |= Bit(n);
    r.source = E_SHADER_PARAMETER_SOURCE_INLINE;
    std::memcpy(r.value, &v, 4);
}

void CShaderParameterBlock::SetBool(s32 n, s32 v) {
    SetInt(n, v);
}

namespace {
// The vector setters: nothing when inline and every component compares equal (floats, so NaN never does).
template <u32 N> bool StoreVector(S_SHADER_PARAMETER& r, const f32* v) {
    f32 stored[N];
    std::memcpy(stored, r.value, sizeof(stored));
    if (r.source == E_SHADER_PARAMETER_SOURCE_INLINE) {
        bool same = true;
        for (u32 i = 0; i < N; ++i)
            same = same && stored[i] == v[i];
        if (same)
            return false;
    }
    r.source = E_SHADER_PARAMETER_SOURCE_INLINE;
    std::memcpy(r.value, v, sizeof(stored));
    return true;
}
} // namespace

void CShaderParameterBlock::SetVector2(s32 n, f32 x, f32 y) {
    const f32 v[2] = {x, y};
    if (IsValidIndex(n) && StoreVector<2>(Record(n), v))
        m_dirtyMask |= Bit(n);
}

void CShaderParameterBlock::SetVector3(s32 n, f32 x, f32 y, f32 z) {
    const f32 v[3] = {x, y, z};
    if (IsValidIndex(n) && StoreVector<3>(Record(n), v))
        m_dirtyMask |= Bit(n);
}

void CShaderParameterBlock::SetVector4(s32 n, const f32* xyzw) {
    if (IsValidIndex(n) && StoreVector<4>(Record(n), xyzw))
        m_dirtyMask |= Bit(n);
}

void CShaderParameterBlock::SetMatrix(s32 n, const f32* matrix, void* /*extra*/) {
    if (!IsValidIndex(n))
        return;
    S_SHADER_PARAMETER& r = Record(n);
    void* storage = StoragePointer(r);
    if (storage == nullptr || StorageBytes(r) < 64)
        return;
    // The floats are compared, not the bytes: a NaN always rewrites, a zero of the other sign does not.
    S_MATRIX stored, given;
    std::memcpy(&stored, storage, 64);
    std::memcpy(&given, matrix, 64);
    if (MatrixEquals(stored, given))
        return;
    m_dirtyMask |= Bit(n);
    std::memcpy(storage, matrix, 64);
}

void CShaderParameterBlock::SetValues(s32 n, u32 first, u32 count, const s32* words) {
    if (!IsValidIndex(n))
        return;
    S_SHADER_PARAMETER& r = Record(n);
    if (r.arrayLength > 4) {
        SetRange(n, first, count, words, 4);
        return;
    }
    r.source = E_SHADER_PARAMETER_SOURCE_INLINE;
    const u32 capacity = 4;
    if (first >= capacity)
        return;
    count = std::min(count, capacity - first);
    s32* stored = reinterpret_cast<s32*>(r.value) + first;
    const bool changed = std::memcmp(stored, words, count * 4) != 0;
    std::memcpy(stored, words, count * 4);
    if (changed) {
        m_dirtyMask |= Bit(n);
        Widen(r, first, count);
    }
}

void CShaderParameterBlock::SetRange(s32 n, u32 first, u32 count, const void* src, u32 elementBytes) {
    if (!IsValidIndex(n))
        return;
    S_SHADER_PARAMETER& r = Record(n);
    u8* storage = static_cast<u8*>(StoragePointer(r));
    if (storage == nullptr)
        return;
    // Never past the storage bound to the parameter.
    const u32 available = StorageBytes(r) / elementBytes;
    if (first >= available)
        return;
    count = std::min(count, available - first);
    m_dirtyMask |= Bit(n);
    Widen(r, first, count);
    std::memcpy(storage + u64(first) * elementBytes, src, u64(count) * elementBytes);
}

void CShaderParameterBlock::SetRangeByType(s32 n, u32 type, u32 count, const void* src) {
    const auto* f = static_cast<const f32*>(src);
    switch (type) {
    case E_SHADER_PARAMETER_FLOAT:
        SetFloatRange(n, 0, count, f);
        break;
    case E_SHADER_PARAMETER_FLOAT2:
        SetFloat2Range(n, 0, count, f);
        break;
    case E_SHADER_PARAMETER_FLOAT3:
        SetFloat3Range(n, 0, count, f);
        break;
    case E_SHADER_PARAMETER_FLOAT4:
        SetFloat4Range(n, 0, count, f);
        break;
    case E_SHADER_PARAMETER_INT:
    case E_SHADER_PARAMETER_BOOL:
        SetValues(n, 0, count, static_cast<const s32*>(src));
        break;
    case E_SHADER_PARAMETER_MATRIX:
        SetMatrixRange(n, 0, count, f);
        break;
    default:
        break;
    }
}

void CShaderParameterBlock::SetValueByType(s32 n, u32 type, const void* src, void* extra) {
    const auto* f = static_cast<const f32*>(src);
    switch (type) {
    case E_SHADER_PARAMETER_FLOAT:
        SetFloat(n, f[0]);
        break;
    case E_SHADER_PARAMETER_FLOAT2:
        SetVector2(n, f[0], f[1]);
        break;
    case E_SHADER_PARAMETER_FLOAT3:
        SetVector3(n, f[0], f[1], f[2]);
        break;
    case E_SHADER_PARAMETER_FLOAT4:
        SetVector4(n, f);
        break;
    case E_SHADER_PARAMETER_INT:
        SetInt(n, *static_cast<const s32*>(src));
        break;
    case E_SHADER_PARAMETER_BOOL:
        SetBool(n, *static_cast<const s32*>(src));
        break;
    case E_SHADER_PARAMETER_MATRIX:
        SetMatrix(n, f, extra);
        break;
    default:
        break;
    }
}

bool CShaderParameterBlock::BindStorage(s32 n, void* data, u32 byteSize, s16 source) {
    const S_SHADER_PARAMETER_DECL* decl = GetDeclaration(n);
    if (decl == nullptr)
        return false;
    const bool integer = decl->type == E_SHADER_PARAMETER_INT || decl->type == E_SHADER_PARAMETER_BOOL;
    // Matrices and arrays take outside memory; short integer arrays stay inline, single values always.
    const bool accepted = decl->type == E_SHADER_PARAMETER_MATRIX ||
                          (decl->arrayLength != 0 && !(integer && decl->arrayLength <= 4));
    if (!accepted)
        return false;
    S_SHADER_PARAMETER& r = Record(n);
    if (data == nullptr || byteSize == 0) {
        r.source = E_SHADER_PARAMETER_SOURCE_NONE;
        StorePointer(r, nullptr, 0, 0);
        r.arrayLength = decl->arrayLength;
        m_dirtyMask &= ~Bit(n);
        return true;
    }
    r.source = source;
    u32 bytes = byteSize;
    void* start = data;
    u32 word = byteSize;
    if (source == E_SHADER_PARAMETER_SOURCE_BUFFERED) {
        u32 header[4];
        std::memcpy(header, data, sizeof(header));
        bytes = header[0];
        start = static_cast<u8*>(data) + 16 + u64(header[0]) * header[2];
        word = u32(-s32(static_cast<u8*>(start) - static_cast<u8*>(data)));
    }
    StorePointer(r, start, word, 0);
    if (decl->arrayLength == 0) // a single matrix
        return true;
    const u32 elementBytes = ElementBytes(r.type);
    r.arrayLength = u16(std::min<u32>(elementBytes ? bytes / elementBytes : 0, 0xFFFF));
    ClipRange(r, r.arrayLength);
    return true;
}

bool CShaderParameterBlock::BindBufferedData(s32 n, void* buffer) {
    return BindStorage(n, buffer, buffer ? 1 : 0, E_SHADER_PARAMETER_SOURCE_BUFFERED);
}

void CShaderParameterBlock::InvalidateAll() {
    for (s32 n = 0; n < m_paramCount; ++n) {
        S_SHADER_PARAMETER& r = Record(n);
        if (r.source == E_SHADER_PARAMETER_SOURCE_NONE)
            continue;
        m_dirtyMask |= Bit(n);
        r.dirtyFirst = 0;
        r.dirtyCount = std::min(r.arrayLength, std::max(r.boundCount[E_PARAMETER_STAGE_VERTEX],
                                                        r.boundCount[E_PARAMETER_STAGE_PIXEL]));
    }
}

void CShaderParameterBlock::SetActiveMask(u64 mask) {
    if (!m_hasActiveSet)
        return;
    S_SHADER_ACTIVE_SET* set = ActiveSet();
    const u64 previous = set->activeMask;
    set->activeMask = mask;
    s32 counters[E_PARAMETER_STAGE_COUNT] = {};
    u32 count = 0;
    for (u64 bits = mask; bits != 0 && count < kMaxActiveParameters; bits &= bits - 1) {
        const s32 i = __builtin_ctzll(bits);
        if (i >= m_paramCount)
            break;
        set->activeOrder[count++] = u8(i);
        S_SHADER_PARAMETER& r = Record(i);
        if (!(previous >> i & 1))
            std::fill(std::begin(r.registerLocation), std::end(r.registerLocation), 0u);
        for (u32 s = 0; s < E_PARAMETER_STAGE_COUNT; ++s)
            if (r.stageIndex[s] >= 0)
                r.stageIndex[s] = s16(counters[s]++);
    }
    set->activeCount = count;
    std::copy(std::begin(counters), std::end(counters), m_stageCount);
}

u32 CShaderParameterBlock::DiscardPendingActive(u64 mask) {
    if (!m_hasActiveSet)
        return 0;
    const S_SHADER_ACTIVE_SET* set = ActiveSet();
    u32 looked = 0;
    for (; looked < set->activeCount && mask != 0; ++looked) {
        const s32 i = set->activeOrder[looked];
        if (mask & Bit(i)) {
            Record(i).dirtyFirst = Record(i).dirtyCount = 0;
            mask &= ~Bit(i);
        }
    }
    return looked;
}

void CShaderParameterBlock::DiscardPending(u64 mask) {
    for (s32 i = 0; i < m_paramCount; ++i)
        if (mask & Bit(i))
            Record(i).dirtyFirst = Record(i).dirtyCount = 0;
}

void CShaderParameterBlock::UpdateBoundBit(s32 n) {
    const S_SHADER_PARAMETER& r = Record(n);
    const bool bound = r.location[E_PARAMETER_STAGE_VERTEX] || r.location[E_PARAMETER_STAGE_PIXEL] ||
                       r.registerLocation[E_PARAMETER_STAGE_VERTEX] ||
                       r.registerLocation[E_PARAMETER_STAGE_PIXEL] || r.extendedStageMask;
    m_boundMask = bound ? m_boundMask | Bit(n) : m_boundMask & ~Bit(n);
}

template <class F> void CShaderParameterBlock::Visit(bool active, F&& f) {
    if (active && m_hasActiveSet) {
        const S_SHADER_ACTIVE_SET* set = ActiveSet();
        for (u32 k = 0; k < set->activeCount; ++k)
            if (!f(s32(set->activeOrder[k])))
                return;
    } else {
        for (s32 n = 0; n < m_paramCount; ++n)
            if (!f(n))
                return;
    }
}

namespace {
// A binding at the same register: only the elements the binding newly covers go up again.
void ScheduleGrowth(S_SHADER_PARAMETER& r, u32 bound, u32 covered, u64& dirtyMask, u64 bit) {
    const u32 n = r.arrayLength;
    if (bound >= covered)
        return;
    if (r.dirtyCount == 0)
        r.dirtyFirst = u16(std::min(bound, n));
    const u32 end = std::min(covered, n);
    r.dirtyCount = u16(end > r.dirtyFirst ? end - r.dirtyFirst : 0);
    if (r.dirtyCount != 0)
        dirtyMask |= bit;
}
// A binding at another place: the whole covered range goes up.
void ScheduleFull(S_SHADER_PARAMETER& r, u32 covered, u64& dirtyMask, u64 bit) {
    r.dirtyFirst = 0;
    r.dirtyCount = u16(std::min<u32>(covered, r.arrayLength));
    if (r.source != E_SHADER_PARAMETER_SOURCE_NONE)
        dirtyMask |= bit;
}
} // namespace

void CShaderParameterBlock::BindLocations(u32 stage, const S_STAGE_CONSTANT_TABLE* table, u32 start,
                                          bool force, bool active) {
    if (stage >= E_PARAMETER_STAGE_COUNT)
        return;
    const u64 identity = table ? table->identity : 0;
    const bool extended = IsExtendedStage(stage);
    if (!extended || m_stageCount[stage] != 0) {
        if (table == nullptr || table->entryCount <= start) {
            for (s32 n = 0; n < m_paramCount; ++n) {
                S_SHADER_PARAMETER& r = Record(n);
                if (r.stageIndex[stage] < 0)
                    continue;
                r.location[stage] = r.registerLocation[stage] = 0;
                r.boundCount[stage] = 0;
                if (extended)
                    r.extendedStageMask &= u16(~ExtendedBit(stage));
                UpdateBoundBit(n);
            }
        } else {
            const S_STAGE_CONSTANT_ENTRY* entries = table->Entries();
            Visit(active, [&](s32 n) {
                S_SHADER_PARAMETER& r = Record(n);
                const s32 k = r.stageIndex[stage];
                if (k < 0)
                    return true;
                // A table shorter than the stage's parameters leaves the rest unbound.
                const S_STAGE_CONSTANT_ENTRY none{};
                const S_STAGE_CONSTANT_ENTRY& e =
                    u64(start) + u32(k) < table->entryCount ? entries[start + u32(k)] : none;
                r.location[stage] = e.location;
                if (e.location == 0) {
                    r.registerLocation[stage] = 0;
                    r.boundCount[stage] = 0;
                    if (extended)
                        r.extendedStageMask &= u16(~ExtendedBit(stage));
                } else {
                    const u32 covered = r.arrayLength != 0 ? e.elementCount : 0;
                    if (force || e.registerLocation == 0 || e.registerLocation != r.registerLocation[stage]) {
                        ScheduleFull(r, covered, m_dirtyMask, Bit(n));
                        r.registerLocation[stage] = e.registerLocation;
                    } else {
                        ScheduleGrowth(r, r.boundCount[stage], covered, m_dirtyMask, Bit(n));
                    }
                    if (extended)
                        r.extendedStageMask |= ExtendedBit(stage);
                    r.boundCount[stage] = u16(covered);
                }
                UpdateBoundBit(n);
                return true;
            });
        }
    }
    m_tableIdentity[stage] = identity;
    if (active && m_hasActiveSet)
        m_boundMask &= ActiveSet()->activeMask;
}

void CShaderParameterBlock::BindRegisterLayout(const S_REGISTER_LAYOUT* layout,
                                               const u32 starts[E_PARAMETER_STAGE_COUNT],
                                               const bool force[E_PARAMETER_STAGE_COUNT], bool active) {
    if (layout == nullptr)
        return;
    u32 base[E_PARAMETER_STAGE_COUNT];
    u32 next[E_PARAMETER_STAGE_COUNT];
    u32 total = 0;
    for (u32 s = 0; s < E_PARAMETER_STAGE_COUNT; ++s) {
        base[s] = total;
        next[s] = starts[s];
        total += layout->stageCounts[s] & 0x7FFF;
    }
    Visit(active, [&](s32 n) {
        S_SHADER_PARAMETER& r = Record(n);
        for (u32 s = 0; s < E_PARAMETER_STAGE_COUNT; ++s) {
            if (r.stageIndex[s] < 0 || (layout->stageCounts[s] & kRegisterLayoutStageAbsent))
                continue;
            // A layout with fewer entries than the stage's parameters leaves the rest as they are.
            const u32 k = next[s]++;
            if (k >= (layout->stageCounts[s] & 0x7FFFu))
                continue;
            const S_REGISTER_LAYOUT_ENTRY& e = layout->entries[base[s] + k];
            r.location[s] = 0;
            if (force[s] || e.registerLocation != r.registerLocation[s]) {
                ScheduleFull(r, e.elementCount, m_dirtyMask, Bit(n));
                r.registerLocation[s] = e.registerLocation;
            } else {
                ScheduleGrowth(r, r.boundCount[s], e.elementCount, m_dirtyMask, Bit(n));
            }
            r.boundCount[s] = e.elementCount;
            if (IsExtendedStage(s))
                r.extendedStageMask = e.registerLocation ? u16(r.extendedStageMask | ExtendedBit(s))
                                                         : u16(r.extendedStageMask & ~ExtendedBit(s));
        }
        UpdateBoundBit(n);
        return true;
    });
}

s32 CShaderParameterBlock::PlaceRegisters(u32 stage, const S_STAGE_CONSTANT_TABLE* table, u32 start,
                                          u64* occupancy, bool active) {
    if (stage >= E_PARAMETER_STAGE_COUNT || table == nullptr)
        return -1;
    const S_STAGE_CONSTANT_ENTRY* entries = table->Entries();
    auto width = [](const S_SHADER_PARAMETER& r) { return r.type == E_SHADER_PARAMETER_MATRIX ? 4u : 1u; };
    // Whether another placed parameter of this block has registers in [low, high).
    auto othersOverlap = [&](s32 self, u32 low, u32 high) {
        for (s32 j = 0; j < m_paramCount; ++j) {
            const S_SHADER_PARAMETER& o = Record(j);
            if (j == self || o.registerLocation[stage] == 0)
                continue;
            const u32 first = (o.registerLocation[stage] & 0xFFFF) / 16;
            const u32 end = first + std::max<u32>(o.boundCount[stage], 1) * width(o);
            if (first < high && end > low)
                return true;
        }
        return false;
    };
    s32 failed = -1;
    Visit(active, [&](s32 n) {
        S_SHADER_PARAMETER& r = Record(n);
        const s32 k = r.stageIndex[stage];
        if (k < 0)
            return true;
        if (u64(start) + u32(k) >= table->entryCount) {
            failed = n;
            return false;
        }
        const S_STAGE_CONSTANT_ENTRY& e = entries[start + u32(k)];
        if (e.location == 0)
            return true;
        if (e.registerLocation == 0) {
            failed = n;
            return false;
        }
        const u32 c = r.arrayLength != 0 ? e.elementCount : 0;
        const u32 m = width(r);
        const u32 q = (e.registerLocation & 0xFFFF) / 16;
        if (r.registerLocation[stage] != 0) {
            if (r.registerLocation[stage] != e.registerLocation) {
                failed = n;
                return false;
            }
            const u32 b = r.boundCount[stage];
            if (b < c) {
                if (TestRegisters(occupancy, q + b * m, (c - b) * m) || othersOverlap(n, q, q + c * m)) {
                    failed = n;
                    return false;
                }
                r.boundCount[stage] = u16(c);
            }
        } else {
            if (TestRegisters(occupancy, q, std::max(c, 1u) * m) || othersOverlap(n, q, q + 1)) {
                failed = n;
                return false;
            }
            r.boundCount[stage] = u16(c);
        }
        r.registerLocation[stage] = e.registerLocation;
        SetRegisters(occupancy, q, std::max(c, 1u) * m);
        return true;
    });
    return failed;
}

void CShaderParameterBlock::WriteConstants(u32 stage, CDisplayListContext* writer,
                                           const S_SHADER_PARAMETER& r) {
    const u32 location = r.location[stage];
    const u32 bound = r.boundCount[stage];
    const u32 size = ElementBytes(r.type);
    if (r.type < E_SHADER_PARAMETER_FLOAT || r.type > E_SHADER_PARAMETER_MATRIX)
        return;
    if (bound == 0) {
        if (r.type == E_SHADER_PARAMETER_MATRIX) {
            const void* matrix = StoragePointer(r);
            if (matrix != nullptr && StorageBytes(r) >= 64)
                EmitConstants(writer, stage, location, matrix, 16);
        } else {
            EmitConstants(writer, stage, location, r.value, size / 4);
        }
        return;
    }
    u32 available = 0;
    const u8* source = ElementSource(r, &available);
    const u32 rows = std::min({u32(r.dirtyFirst) + r.dirtyCount, bound, available, 0xFFFFu});
    EmitRows(writer, stage, location, size, rows, source);
}

void CShaderParameterBlock::WriteRegisters(u32 stage, CDisplayListContext* writer,
                                           const S_SHADER_PARAMETER& r) {
    const u32 location = r.registerLocation[stage];
    const u32 bound = r.boundCount[stage];
    const u32 first = r.dirtyFirst;
    const u32 size = ElementBytes(r.type);
    if (r.type < E_SHADER_PARAMETER_FLOAT || r.type > E_SHADER_PARAMETER_MATRIX)
        return;
    if (bound == 0) {
        if (r.type == E_SHADER_PARAMETER_MATRIX) {
            const void* matrix = StoragePointer(r);
            if (matrix != nullptr && StorageBytes(r) >= 64)
                EmitConstants(writer, stage, location, matrix, 16);
        } else if (r.type == E_SHADER_PARAMETER_INT || r.type == E_SHADER_PARAMETER_BOOL) {
            EmitConstants(writer, stage, location, r.value, 1);
        } else {
            EmitConstants(writer, stage, location, r.value, 4); // widened to a whole register
        }
        return;
    }
    if (bound < first)
        return;
    u32 available = 0;
    const u8* source = ElementSource(r, &available);
    if (first >= available)
        return;
    const u32 count = std::min({bound - first, u32(r.dirtyCount), available - first, 0xFFFFu});
    const u8* from = source + u64(first) * size;
    switch (r.type) {
    case E_SHADER_PARAMETER_FLOAT:
    case E_SHADER_PARAMETER_FLOAT2:
    case E_SHADER_PARAMETER_FLOAT3:
        for (u32 j = 0; j < count; ++j) {
            f32 element[3] = {};
            std::memcpy(element, from + u64(j) * size, size);
            const f32 words[4] = {element[0], r.type == E_SHADER_PARAMETER_FLOAT ? element[0] : element[1],
                                  r.type == E_SHADER_PARAMETER_FLOAT ? element[0] : element[2],
                                  r.type == E_SHADER_PARAMETER_FLOAT ? element[0] : 0.0f};
            EmitConstants(writer, stage, location + 16 * (first + j), words, 4);
        }
        break;
    case E_SHADER_PARAMETER_FLOAT4:
    case E_SHADER_PARAMETER_INT:
    case E_SHADER_PARAMETER_BOOL:
        EmitRows(writer, stage, location + 16 * first, size, count, from);
        break;
    case E_SHADER_PARAMETER_MATRIX:
        EmitRows(writer, stage, location + 64 * first, size, count, from);
        break;
    default:
        break;
    }
}

namespace {
void UploadParameter(CDisplayListContext* writer, S_SHADER_PARAMETER& r) {
    for (u32 s = 0; s < E_PARAMETER_STAGE_COUNT; ++s) {
        if (s == E_PARAMETER_STAGE_HULL && r.extendedStageMask == 0)
            break;
        if (r.location[s] != 0)
            CShaderParameterBlock::WriteConstants(s, writer, r);
        else if (r.registerLocation[s] != 0)
            CShaderParameterBlock::WriteRegisters(s, writer, r);
    }
    r.dirtyFirst = r.dirtyCount = 0;
}
} // namespace

void CShaderParameterBlock::UploadActive(CDisplayListContext* writer, u64 mask) {
    if (!m_hasActiveSet) {
        UploadAll(writer, mask);
        return;
    }
    Visit(true, [&](s32 n) {
        if (mask == 0)
            return false;
        if (mask & Bit(n)) {
            UploadParameter(writer, Record(n));
            mask &= ~Bit(n);
        }
        return true;
    });
}

void CShaderParameterBlock::UploadAll(CDisplayListContext* writer, u64 mask) {
    if (mask == 0)
        return;
    for (s32 n = 0; n < m_paramCount; ++n)
        if (mask & Bit(n))
            UploadParameter(writer, Record(n));
}

void CShaderParameterBlock::UploadStage(u32 stage, CDisplayListContext* writer, u64 mask, bool active) {
    if (stage >= E_PARAMETER_STAGE_COUNT || mask == 0)
        return;
    Visit(active, [&](s32 n) {
        if (mask & Bit(n)) {
            S_SHADER_PARAMETER& r = Record(n);
            if (r.location[stage] != 0)
                WriteConstants(stage, writer, r);
            r.dirtyFirst = r.dirtyCount = 0;
        }
        return true;
    });
}

} // namespace qhgl
