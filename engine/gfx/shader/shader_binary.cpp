// Loader of "_S2G" shader binaries (conversion of older headers, checks of every table against the bytes
// present) and the lookups of the loaded binary.
#include "engine/gfx/shader/shader_binary.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>

#include "engine/core/allocator.h"
#include "engine/core/debug_log.h"
#include "engine/core/io/input_stream.h"
#include "engine/core/system.h"
#include "engine/gfx/device/graphics_device.h"
#include "engine/gfx/device/shader_program.h"
#include "engine/gfx/shader/shader_feature.h"
#include "platform/shaderbytecode/shader_container.h"

namespace qhgl {

namespace {

// Larger claims are refused before anything is allocated for them: no shader binary comes near it.
constexpr u64 kMaxShaderBinarySize = 64ull << 20;

// Header fields that hold positions in the file and move when the header grows to 256 bytes.
constexpr u32 kMovedFieldOffsets[] = {8,   116, 120, 124, 128, 132, 136, 140,
                                      144, 148, 152, 156, 160, 164, 172, 176};

u32 LoadWord(const u8* p) {
    u32 value;
    std::memcpy(&value, p, 4);
    return value;
}
void StoreWord(u8* p, u32 value) {
    std::memcpy(p, &value, 4);
}

u64 StreamRead(IInputStream* stream, void* buffer, u64 count) {
    return count == 0 ? 0 : stream->Read(buffer, 0, count);
}

CShaderBinary* Refuse(E_SHADER_BINARY_LOAD why, E_SHADER_BINARY_LOAD* reason) {
    if (reason)
        *reason = why;
    DebugLog(E_DEBUG_LOG_LEVEL_WAR1_R, 0, __FILE__, __LINE__, "shader", "shader binary refused: %s",
             DescribeShaderBinaryLoad(why));
    return nullptr;
}

// The checks of the resident data: every table lies in [header end, end) and is 4-byte aligned, every
// text is NUL-terminated before end.
class CResidentChecker {
public:
    CResidentChecker(const u8* data, u32 end) : m_data(data), m_end(end) {}

    bool Range(u64 offset, u64 bytes) const {
        return offset >= kShaderBinaryHeaderSize && offset % 4 == 0 && offset <= m_end &&
               bytes <= m_end - offset;
    }
    bool Text(u64 offset) const {
        return offset < m_end && std::memchr(m_data + offset, 0, m_end - offset) != nullptr;
    }
    bool BindingList(u32 offset) const {
        if (!Range(offset, sizeof(S_SHADER_BINDING_LIST)))
            return false;
        const u16 count = reinterpret_cast<const S_SHADER_BINDING_LIST*>(m_data + offset)->count;
        return Range(offset, sizeof(S_SHADER_BINDING_LIST) + u64(count) * sizeof(S_SHADER_BINDING_ELEMENT));
    }

private:
    const u8* m_data;
    u32 m_end;
};

// The number of pass entries: pass count times max(1, count) of every group, or 0 when it exceeds what
// `limit` bytes of `entrySize`-byte entries can hold (the caller refuses then).
bool CountEntries(const S_SHADER_BINARY_HEADER& header, u64 limit, u32 entrySize, u32* count) {
    u64 n = header.passCount;
    const u64 most = limit / entrySize;
    if (n > most)
        return false;
    for (u32 g = 0; g < kShaderSelectionCount && n != 0; ++g) {
        n *= header.groupCounts[g] > 1 ? header.groupCounts[g] : 1;
        if (n > most)
            return false;
    }
    *count = u32(n);
    return true;
}

// Moves the element name offsets of every binding list named by the entries by `delta`, once per list
// even when entries share one. The lists (offset and element count) are taken before anything is written,
// so lists that overlap each other or the entry table cannot steer the writes outside the checked ranges;
// the caller checks the result again. False when the scratch table cannot be allocated.
bool MoveBindingNames(CShaderBinary* binary, u32 delta, IMemoryAllocator* allocator) {
    const u32 count = binary->GetEntryCount();
    if (count == 0)
        return true;
    static constexpr AllocationTag kScratchTag(kTagShader);
    auto* lists = static_cast<u64*>(allocator->Allocate(u64(count) * sizeof(u64), &kScratchTag));
    if (lists == nullptr)
        return false;
    for (u32 i = 0; i < count; ++i) {
        const u32 offset = binary->GetEntryAt(i)->bindingListOffset;
        lists[i] = u64(offset) << 16 | binary->GetBindingList(offset)->count;
    }
    std::sort(lists, lists + count);
    const u64* end = std::unique(lists, lists + count);
    for (const u64* list = lists; list != end; ++list) {
        auto* element = const_cast<S_SHADER_BINDING_ELEMENT*>(
            binary->GetBindingElements(binary->GetBindingList(u32(*list >> 16))));
        for (u32 k = 0; k < (*list & 0xffff); ++k)
            element[k].nameOffset += delta;
    }
    allocator->Free(lists);
    return true;
}

E_SHADER_BINARY_LOAD CheckBindingNames(const CShaderBinary* binary, const CResidentChecker& check) {
    for (u32 i = 0; i < binary->GetEntryCount(); ++i) {
        const S_SHADER_BINDING_LIST* list = binary->GetBindingList(binary->GetEntryAt(i)->bindingListOffset);
        const S_SHADER_BINDING_ELEMENT* element = binary->GetBindingElements(list);
        for (u32 k = 0; k < list->count; ++k)
            if (!check.Text(element[k].nameOffset))
                return E_SHADER_BINARY_LOAD::BINDING_LIST;
    }
    return E_SHADER_BINARY_LOAD::OK;
}

E_SHADER_BINARY_LOAD CheckEntries(const CShaderBinary* binary, const CResidentChecker& check) {
    const S_SHADER_BINARY_HEADER& h = binary->Header();
    u32 programCounts[E_SHADER_BINARY_STAGE_COUNT];
    for (u32 s = 0; s < E_SHADER_BINARY_STAGE_COUNT; ++s)
        programCounts[s] = ShaderBinaryProgramCount(h, s);
    for (u32 i = 0; i < binary->GetEntryCount(); ++i) {
        const S_SHADER_ENTRY& e = *binary->GetEntryAt(i);
        if (!check.BindingList(e.bindingListOffset))
            return E_SHADER_BINARY_LOAD::BINDING_LIST;
        const s16 indices[E_SHADER_BINARY_STAGE_COUNT] = {e.vertexProgram,   e.pixelProgram,
                                                          e.hullProgram,     e.domainProgram,
                                                          e.geometryProgram, e.computeProgram};
        for (u32 s = 0; s < E_SHADER_BINARY_STAGE_COUNT; ++s)
            if (indices[s] < -1 || (indices[s] >= 0 && u32(indices[s]) >= programCounts[s]))
                return E_SHADER_BINARY_LOAD::PROGRAM_TABLE;
    }
    return E_SHADER_BINARY_LOAD::OK;
}

E_SHADER_BINARY_LOAD CheckTables(const CShaderBinary* binary, const CResidentChecker& check) {
    const S_SHADER_BINARY_HEADER& h = binary->Header();
    const u8* data = binary->Data();

    if (h.nameOffset != 0 ? !check.Text(h.nameOffset)
                          : std::memchr(h.inlineName, 0, sizeof(h.inlineName)) == nullptr)
        return E_SHADER_BINARY_LOAD::NAME;

    for (u32 g = 0; g < kShaderSelectionCount; ++g)
        if (h.groupCounts[g] != 0 &&
            !check.Range(h.groupOffsets[g], u64(h.groupCounts[g]) * binary->GetStateRecordSize(g)))
            return E_SHADER_BINARY_LOAD::STATE_GROUP;

    for (u32 s = 0; s < E_SHADER_BINARY_STAGE_COUNT; ++s) {
        const u32 count = ShaderBinaryProgramCount(h, s);
        if (count == 0)
            continue;
        if (!check.Range(ShaderBinaryProgramTable(h, s), u64(count) * sizeof(S_SHADER_BINARY_PROGRAM)))
            return E_SHADER_BINARY_LOAD::PROGRAM_TABLE;
        for (u32 i = 0; i < count; ++i) {
            const S_SHADER_BINARY_PROGRAM* record = binary->GetProgramRecord(s, i);
            if (record->size == 0 || record->offset > h.programBlockSize ||
                record->size > h.programBlockSize - record->offset)
                return E_SHADER_BINARY_LOAD::PROGRAM_TABLE;
        }
    }

    if (h.featureCount != 0) {
        if (!check.Range(h.featureTableOffset, u64(h.featureCount) * 4))
            return E_SHADER_BINARY_LOAD::FEATURE_TABLE;
        for (u32 i = 0; i < h.featureCount; ++i) {
            const u64 at = u64(h.featureTableOffset) + LoadWord(data + h.featureTableOffset + 4 * i);
            if (!check.Range(at, sizeof(S_SHADER_FEATURE_PARAMS)))
                return E_SHADER_BINARY_LOAD::FEATURE_TABLE;
            const u32 keys = reinterpret_cast<const S_SHADER_FEATURE_PARAMS*>(data + at)->keyCount;
            const u64 nameAt =
                at + sizeof(S_SHADER_FEATURE_PARAMS) + u64(keys) * sizeof(S_SHADER_FEATURE_KEY);
            if (!check.Range(at, nameAt - at) || !check.Text(nameAt))
                return E_SHADER_BINARY_LOAD::FEATURE_TABLE;
        }
    }

    if (h.defaultValueOffset != 0) {
        if (!check.Range(h.defaultValueOffset, sizeof(S_SHADER_DEFAULT_BLOCK)))
            return E_SHADER_BINARY_LOAD::DEFAULT_VALUES;
        // A block of another version is ignored by every reader, so its contents are not checked.
        if (const S_SHADER_DEFAULT_BLOCK* block = binary->GetDefaultValues();
            block && block->recordCount != 0) {
            const u64 table = u64(h.defaultValueOffset) + block->tableOffset;
            if (!check.Range(table, u64(block->recordCount) * 4))
                return E_SHADER_BINARY_LOAD::DEFAULT_VALUES;
            for (u32 i = 0; i < block->recordCount; ++i) {
                const u64 at = table + LoadWord(data + table + 4 * i);
                if (!check.Range(at, sizeof(S_SHADER_DEFAULT_RECORD)))
                    return E_SHADER_BINARY_LOAD::DEFAULT_VALUES;
                const auto* record = reinterpret_cast<const S_SHADER_DEFAULT_RECORD*>(data + at);
                if (!check.Text(at + record->nameOffset))
                    return E_SHADER_BINARY_LOAD::DEFAULT_VALUES;
                if (record->valueOffset != 0 &&
                    !check.Range(at + record->valueOffset,
                                 u64(record->elementCount) * ShaderDefaultElementBytes(record->kind)))
                    return E_SHADER_BINARY_LOAD::DEFAULT_VALUES;
                if (record->itemsOffset != 0 && !check.Text(at + record->itemsOffset))
                    return E_SHADER_BINARY_LOAD::DEFAULT_VALUES;
            }
        }
    }

    if (h.computeBindingTable >= 0 && !check.BindingList(u32(h.computeBindingTable)))
        return E_SHADER_BINARY_LOAD::COMPUTE_BINDING_TABLE;
    if (const s32 size = h.addedFields[kShaderLibrarySizeField];
        size > 0 && (h.addedFields[kShaderLibraryOffsetField] < 0 ||
                     !check.Range(u32(h.addedFields[kShaderLibraryOffsetField]), u32(size))))
        return E_SHADER_BINARY_LOAD::EMBEDDED_LIBRARY;
    return E_SHADER_BINARY_LOAD::OK;
}

E_SHADER_BINARY_LOAD CheckPrograms(const CShaderBinary* binary) {
    for (u32 s = 0; s < E_SHADER_BINARY_STAGE_COUNT; ++s) {
        for (u32 i = 0; i < binary->GetProgramCount(s); ++i) {
            u32 size = 0;
            const u8* bytecode = binary->GetProgramBytecode(s, i, &size);
            plat::sbc::S_SHADER_INTERFACE shader;
            if (bytecode == nullptr || !plat::sbc::ReadContainer(bytecode, size, shader))
                return E_SHADER_BINARY_LOAD::PROGRAM_BLOB;
        }
    }
    return E_SHADER_BINARY_LOAD::OK;
}

s64 AbsoluteDifference(s32 a, s32 b) {
    const s64 d = s64(a) - s64(b);
    return d < 0 ? -d : d;
}

} // namespace

const char* DescribeShaderBinaryLoad(E_SHADER_BINARY_LOAD result) {
    switch (result) {
    case E_SHADER_BINARY_LOAD::OK:
        return "loaded";
    case E_SHADER_BINARY_LOAD::NO_STREAM:
        return "no stream or allocator";
    case E_SHADER_BINARY_LOAD::SHORT_HEADER:
        return "the header is cut short";
    case E_SHADER_BINARY_LOAD::BAD_TAG:
        return "not a shader binary";
    case E_SHADER_BINARY_LOAD::BAD_VERSION:
        return "unknown version";
    case E_SHADER_BINARY_LOAD::PROGRAM_BLOCK_OFFSET:
        return "program block inside the header";
    case E_SHADER_BINARY_LOAD::SIZE_MISMATCH:
        return "total size does not match the program block";
    case E_SHADER_BINARY_LOAD::OUT_OF_MEMORY:
        return "out of memory";
    case E_SHADER_BINARY_LOAD::SHORT_RESIDENT_DATA:
        return "the resident data is cut short";
    case E_SHADER_BINARY_LOAD::SHORT_PROGRAM_BLOCK:
        return "the program block is cut short";
    case E_SHADER_BINARY_LOAD::NAME:
        return "name outside the data";
    case E_SHADER_BINARY_LOAD::ENTRY_TABLE:
        return "pass entries outside the data";
    case E_SHADER_BINARY_LOAD::BINDING_LIST:
        return "binding list outside the data";
    case E_SHADER_BINARY_LOAD::STATE_GROUP:
        return "state-group records outside the data";
    case E_SHADER_BINARY_LOAD::PROGRAM_TABLE:
        return "program table or index outside the data";
    case E_SHADER_BINARY_LOAD::PROGRAM_BLOB:
        return "a program is not valid bytecode";
    case E_SHADER_BINARY_LOAD::FEATURE_TABLE:
        return "feature record outside the data";
    case E_SHADER_BINARY_LOAD::DEFAULT_VALUES:
        return "default value outside the data";
    case E_SHADER_BINARY_LOAD::COMPUTE_BINDING_TABLE:
        return "compute binding table outside the data";
    case E_SHADER_BINARY_LOAD::CONTEXT_MATRIX:
        return "world-view parameter forbidden by the header";
    case E_SHADER_BINARY_LOAD::EMBEDDED_LIBRARY:
        return "embedded material library outside the data";
    }
    return "unknown";
}

u32 ShaderBinaryStageProfile(const S_SHADER_BINARY_HEADER& h, u32 stage) {
    const u32 profiles[E_SHADER_BINARY_STAGE_COUNT] = {h.vertexProfile, h.pixelProfile,    h.hullProfile,
                                                       h.domainProfile, h.geometryProfile, h.computeProfile};
    return stage < E_SHADER_BINARY_STAGE_COUNT ? profiles[stage] : 0;
}
u32 ShaderBinaryProgramCount(const S_SHADER_BINARY_HEADER& h, u32 stage) {
    const u32 counts[E_SHADER_BINARY_STAGE_COUNT] = {h.vertexProgramCount,   h.pixelProgramCount,
                                                     h.hullProgramCount,     h.domainProgramCount,
                                                     h.geometryProgramCount, h.computeProgramCount};
    return stage < E_SHADER_BINARY_STAGE_COUNT ? counts[stage] : 0;
}
u32 ShaderBinaryProgramTable(const S_SHADER_BINARY_HEADER& h, u32 stage) {
    const u32 tables[E_SHADER_BINARY_STAGE_COUNT] = {h.vertexProgramTable,   h.pixelProgramTable,
                                                     h.hullProgramTable,     h.domainProgramTable,
                                                     h.geometryProgramTable, h.computeProgramTable};
    return stage < E_SHADER_BINARY_STAGE_COUNT ? tables[stage] : 0;
}

u32 ShaderDefaultElementBytes(u32 kind) {
    switch (kind) {
    case 5:
    case 6:
        return 4;
    case 7:
        return 64;
    default:
        return 16;
    }
}

void CShaderBinary::DeleteThis() {
    ReleaseProgramBlock();
    IMemoryAllocator* allocator = m_allocator;
    this->~CShaderBinary();
    allocator->Free(this);
}

const char* CShaderBinary::GetName() const {
    return Header().nameOffset != 0 ? GetText(Header().nameOffset) : Header().inlineName;
}

u32 CShaderBinary::GetEntryIndex(u32 pass, const u32 selection[kShaderSelectionCount]) const {
    const S_SHADER_BINARY_HEADER& h = Header();
    u64 index = selection[0];
    for (u32 g = 1; g < kShaderSelectionCount; ++g)
        index = index * (h.groupCounts[g] > 1 ? h.groupCounts[g] : 1) + selection[g];
    index = pass + u64(h.passCount) * index;
    return index < m_entryCount ? u32(index) : m_entryCount;
}

const S_SHADER_ENTRY* CShaderBinary::GetEntry(const u32 selection[kShaderSelectionCount]) const {
    return GetEntryAt(GetEntryIndex(0, selection));
}

const S_SHADER_ENTRY* CShaderBinary::GetEntryAt(u32 index) const {
    if (index >= m_entryCount)
        return nullptr;
    return reinterpret_cast<const S_SHADER_ENTRY*>(m_data + Header().entryTableOffset) + index;
}

const S_SHADER_BINDING_LIST* CShaderBinary::GetBindingList(u32 offset) const {
    return reinterpret_cast<const S_SHADER_BINDING_LIST*>(m_data + offset);
}

const S_SHADER_BINDING_ELEMENT* CShaderBinary::GetBindingElements(const S_SHADER_BINDING_LIST* list) const {
    return reinterpret_cast<const S_SHADER_BINDING_ELEMENT*>(list + 1);
}

u32 CShaderBinary::GetStateRecordSize(u32 group) const {
    if (group < kShaderStateGroupCount)
        return kShaderStateRecordSizes[group];
    return group == kShaderStateGroupCount ? Header().switchRowSize : 0;
}

const u8* CShaderBinary::GetStateRecord(u32 group, u32 n) const {
    if (n >= GetStateRecordCount(group))
        return nullptr;
    return m_data + Header().groupOffsets[group] + u64(n) * GetStateRecordSize(group);
}

s32 CShaderBinary::FindStateRecord(u32 group, const void* key, bool* exact) const {
    const u32 count = group < kShaderStateGroupCount ? Header().groupCounts[group] : 0;
    *exact = false;
    if (count == 0)
        return -1;
    const u32 words = kShaderStateRecordSizes[group] / 4;
    u32 keyWords[12] = {};
    std::memcpy(keyWords, key, group == 5 ? 3 : kShaderStateRecordSizes[group]);
    s32 best = -1;
    s64 bestCost = 0;
    for (u32 n = 0; n < count; ++n) {
        const u8* record = GetStateRecord(group, n);
        s64 cost = 0;
        bool same = false;
        if (group == 1) {
            const u32 masked = keyWords[0] & 0xf1ff1u;
            const u32 value = LoadWord(record);
            same = masked == value;
            cost = s32(masked ^ value);
        } else if (group == 5) {
            const auto* k = reinterpret_cast<const s8*>(keyWords);
            const auto* r = reinterpret_cast<const s8*>(record);
            cost = 65536 * AbsoluteDifference(r[0], k[0]) + 256 * AbsoluteDifference(r[1], k[1]) +
                   AbsoluteDifference(r[2], k[2]);
            same = cost == 0;
        } else if (group == 3) {
            // Only the colour-source key takes part; the compatibility word of the key is 0.
            const u32 value = LoadWord(record + 4);
            same = value == keyWords[1];
            cost = std::popcount(value ^ keyWords[1]);
        } else {
            for (u32 w = 0; w < words; ++w)
                cost += AbsoluteDifference(s32(LoadWord(record + 4 * w)), s32(keyWords[w]));
            same = cost == 0;
        }
        if (same) {
            *exact = true;
            return s32(n);
        }
        if (best < 0 || cost < bestCost) {
            best = s32(n);
            bestCost = cost;
        }
    }
    return best;
}

u32 CShaderBinary::GetProgramCount(u32 stage) const {
    return ShaderBinaryProgramCount(Header(), stage);
}

const S_SHADER_BINARY_PROGRAM* CShaderBinary::GetProgramRecord(u32 stage, u32 i) const {
    if (i >= GetProgramCount(stage))
        return nullptr;
    return reinterpret_cast<const S_SHADER_BINARY_PROGRAM*>(m_data +
                                                            ShaderBinaryProgramTable(Header(), stage)) +
           i;
}

const u8* CShaderBinary::GetProgramBytecode(u32 stage, u32 i, u32* size) const {
    const S_SHADER_BINARY_PROGRAM* record = GetProgramRecord(stage, i);
    if (record == nullptr || m_programBlock == nullptr)
        return nullptr;
    if (size)
        *size = record->size;
    return m_programBlock + record->offset;
}

CShaderProgram* CShaderBinary::GetStageProgram(u32 stage, CGraphicsDevice* device, u32 i) const {
    u32 size = 0;
    const u8* bytecode = GetProgramBytecode(stage, i, &size);
    if (bytecode == nullptr || device == nullptr)
        return nullptr;
    switch (stage) {
    case E_SHADER_BINARY_STAGE_VERTEX:
        return device->CreateVertexShader(bytecode, size);
    case E_SHADER_BINARY_STAGE_PIXEL:
        return device->CreatePixelShader(bytecode, size);
    case E_SHADER_BINARY_STAGE_HULL:
        return device->CreateHullShader(bytecode, size);
    case E_SHADER_BINARY_STAGE_DOMAIN:
        return device->CreateDomainShader(bytecode, size);
    case E_SHADER_BINARY_STAGE_GEOMETRY:
        return device->CreateGeometryShader(bytecode, size);
    case E_SHADER_BINARY_STAGE_COMPUTE:
        return device->CreateComputeShader(bytecode, size);
    default:
        return nullptr;
    }
}

void CShaderBinary::ReleaseProgramBlock() {
    if (m_programBlock != nullptr)
        m_blockAllocator->Free(m_programBlock);
    m_programBlock = nullptr;
}

const S_SHADER_FEATURE_PARAMS* CShaderBinary::GetFeatureRecord(u32 i) const {
    if (i >= GetFeatureCount())
        return nullptr;
    const u32 table = Header().featureTableOffset;
    return reinterpret_cast<const S_SHADER_FEATURE_PARAMS*>(m_data + table +
                                                            LoadWord(m_data + table + 4 * i));
}

bool CShaderBinary::ComputeFeatureStorage(u32* instanceBytes, u32* parameterCount) const {
    *instanceBytes = 0;
    *parameterCount = 0;
    return ComputeExtraFeatureStorage(GetFeatureCount(), nullptr, instanceBytes, parameterCount);
}

bool CShaderBinary::ComputeExtraFeatureStorage(u32 count, const S_SHADER_FEATURE_PARAMS* const* records,
                                               u32* instanceBytes, u32* parameterCount) const {
    for (u32 i = 0; i < count; ++i) {
        const S_SHADER_FEATURE_PARAMS* record = records ? records[i] : GetFeatureRecord(i);
        if (const CShaderFeatureDesc* descriptor = CShaderFeatureDesc::FindForRecord(record)) {
            *parameterCount += descriptor->GetParameterCount(record);
            *instanceBytes += (descriptor->GetInstanceSize(record) + 15) & ~15u;
        } else if (record->flags & kShaderFeatureRequired) {
            return false;
        }
    }
    return true;
}

const u8* CShaderBinary::GetEmbeddedLibrary(u32* size) const {
    const s32 bytes = Header().addedFields[kShaderLibrarySizeField];
    *size = 0;
    if (bytes <= 0)
        return nullptr;
    *size = u32(bytes);
    return m_data + u32(Header().addedFields[kShaderLibraryOffsetField]);
}

const S_SHADER_DEFAULT_BLOCK* CShaderBinary::GetDefaultValues() const {
    if (Header().defaultValueOffset == 0)
        return nullptr;
    const auto* block = reinterpret_cast<const S_SHADER_DEFAULT_BLOCK*>(m_data + Header().defaultValueOffset);
    if (block->version != ShaderBinaryWord("4000") && block->version != ShaderBinaryWord("5000"))
        return nullptr;
    return block;
}

const S_SHADER_DEFAULT_RECORD* CShaderBinary::GetDefaultRecord(u32 i) const {
    const S_SHADER_DEFAULT_BLOCK* block = GetDefaultValues();
    if (block == nullptr || i >= block->recordCount)
        return nullptr;
    const u8* table = reinterpret_cast<const u8*>(block) + block->tableOffset;
    return reinterpret_cast<const S_SHADER_DEFAULT_RECORD*>(table + LoadWord(table + 4 * i));
}

s32 CShaderBinary::FindComputeSamplerRegister(s32 code) const {
    const s32 table = Header().computeBindingTable;
    if (table < 0)
        return 16;
    const S_SHADER_BINDING_LIST* list = GetBindingList(u32(table));
    const S_SHADER_BINDING_ELEMENT* element = GetBindingElements(list);
    for (u32 i = 0; i < list->count; ++i)
        if (element[i].codeA == code)
            return element[i].samplerRegister;
    return 16;
}

CShaderBinary* LoadShaderBinary(IInputStream* stream, IMemoryAllocator* allocator,
                                IMemoryAllocator* blockAllocator, E_SHADER_BINARY_LOAD* reason) {
    allocator = ResolveAllocator(allocator);
    blockAllocator = blockAllocator ? blockAllocator : allocator;
    if (stream == nullptr || allocator == nullptr)
        return Refuse(E_SHADER_BINARY_LOAD::NO_STREAM, reason);

    alignas(16) u8 header[kShaderBinaryHeaderSize] = {};
    if (StreamRead(stream, header, kShaderBinaryHeaderSizeRaza) != kShaderBinaryHeaderSizeRaza)
        return Refuse(E_SHADER_BINARY_LOAD::SHORT_HEADER, reason);
    const u32 tag = LoadWord(header);
    const u32 version = LoadWord(header + 4);
    u32 headerSize = 0;
    if (tag == ShaderBinaryWord("_S2G")) {
        if (version == ShaderBinaryWord("1000"))
            headerSize = kShaderBinaryHeaderSize1000;
        else if (version == ShaderBinaryWord("2000"))
            headerSize = kShaderBinaryHeaderSize2000;
        else if (version == ShaderBinaryWord("3000"))
            headerSize = kShaderBinaryHeaderSize;
        else
            return Refuse(E_SHADER_BINARY_LOAD::BAD_VERSION, reason);
    } else if (tag == ShaderBinaryWord("RAZA")) {
        if (version != ShaderBinaryWord("7110"))
            return Refuse(E_SHADER_BINARY_LOAD::BAD_VERSION, reason);
        headerSize = kShaderBinaryHeaderSizeRaza;
    } else {
        return Refuse(E_SHADER_BINARY_LOAD::BAD_TAG, reason);
    }
    const bool raza = tag == ShaderBinaryWord("RAZA");
    const u64 rest = headerSize - kShaderBinaryHeaderSizeRaza;
    if (StreamRead(stream, header + kShaderBinaryHeaderSizeRaza, rest) != rest)
        return Refuse(E_SHADER_BINARY_LOAD::SHORT_HEADER, reason);

    // The file sits behind a 256-byte header in memory: every position in it moves by the difference.
    const u32 delta = kShaderBinaryHeaderSize - headerSize;
    if (delta != 0) {
        for (u32 field : kMovedFieldOffsets) {
            const u32 value = LoadWord(header + field);
            if (value != 0)
                StoreWord(header + field, value + delta);
        }
    }
    auto& h = *reinterpret_cast<S_SHADER_BINARY_HEADER*>(header);
    // A moved position that wrapped past 32 bits was beyond any file this loader accepts.
    if (h.programBlockOffset <= kShaderBinaryHeaderSize || h.programBlockOffset < delta)
        return Refuse(E_SHADER_BINARY_LOAD::PROGRAM_BLOCK_OFFSET, reason);
    if (u64(h.fileSize) != u64(h.programBlockOffset) + h.programBlockSize || h.fileSize < delta)
        return Refuse(E_SHADER_BINARY_LOAD::SIZE_MISMATCH, reason);
    if (h.fileSize > kMaxShaderBinarySize)
        return Refuse(E_SHADER_BINARY_LOAD::SIZE_MISMATCH, reason);

    const u32 residentEnd = h.programBlockOffset;
    u32 entryCount = 0;
    if (!CountEntries(h, residentEnd - kShaderBinaryHeaderSize,
                      raza ? kShaderEntrySizeRaza : sizeof(S_SHADER_ENTRY), &entryCount))
        return Refuse(E_SHADER_BINARY_LOAD::ENTRY_TABLE, reason);
    const u32 dataSize = residentEnd + (raza ? entryCount * u32(sizeof(S_SHADER_ENTRY)) : 0);

    static constexpr AllocationTag kShaderTag(kTagShader);
    constexpr u64 objectBytes = (sizeof(CShaderBinary) + 15) & ~u64(15);
    void* memory = allocator->AllocateAligned(objectBytes + dataSize, 16, &kShaderTag);
    if (memory == nullptr)
        return Refuse(E_SHADER_BINARY_LOAD::OUT_OF_MEMORY, reason);
    auto* binary = new (memory) CShaderBinary();
    binary->SetReferenceCount(1);
    binary->m_allocator = allocator;
    binary->m_blockAllocator = blockAllocator;
    binary->m_data = static_cast<u8*>(memory) + objectBytes;
    binary->m_dataSize = dataSize;
    std::memcpy(binary->m_data, header, kShaderBinaryHeaderSize);
    auto fail = [&](E_SHADER_BINARY_LOAD why) {
        binary->Release();
        return Refuse(why, reason);
    };
    const u64 residentBytes = residentEnd - kShaderBinaryHeaderSize;
    if (StreamRead(stream, binary->m_data + kShaderBinaryHeaderSize, residentBytes) != residentBytes)
        return fail(E_SHADER_BINARY_LOAD::SHORT_RESIDENT_DATA);
    auto& stored = *reinterpret_cast<S_SHADER_BINARY_HEADER*>(binary->m_data);
    const CResidentChecker check(binary->m_data, residentEnd);

    // The pass entries: rebuilt in the 16-byte form behind the resident data for "RAZA", else checked in
    // place.
    if (entryCount != 0) {
        const u32 entrySize = raza ? kShaderEntrySizeRaza : u32(sizeof(S_SHADER_ENTRY));
        if (!check.Range(stored.entryTableOffset, u64(entryCount) * entrySize))
            return fail(E_SHADER_BINARY_LOAD::ENTRY_TABLE);
        if (raza) {
            const u8* from = binary->m_data + stored.entryTableOffset;
            auto* to = reinterpret_cast<S_SHADER_ENTRY*>(binary->m_data + residentEnd);
            for (u32 i = 0; i < entryCount; ++i, from += kShaderEntrySizeRaza) {
                std::memcpy(&to[i], from, kShaderEntrySizeRaza);
                to[i].hullProgram = to[i].domainProgram = to[i].geometryProgram = to[i].computeProgram = -1;
            }
            stored.entryTableOffset = residentEnd;
        }
    }
    binary->m_entryCount = entryCount;
    binary->m_fileVersion = version;
    if (delta != 0) {
        for (u32 i = 0; i < entryCount; ++i) {
            auto* entry = const_cast<S_SHADER_ENTRY*>(binary->GetEntryAt(i));
            if (!raza && headerSize == kShaderBinaryHeaderSize1000)
                entry->computeProgram = -1;
            if (entry->bindingListOffset > ~u32(0) - delta)
                return fail(E_SHADER_BINARY_LOAD::BINDING_LIST);
            entry->bindingListOffset += delta;
        }
    }
    if (raza || headerSize < kShaderBinaryHeaderSize)
        for (s32& field : stored.addedFields)
            field = -1;
    if (raza || headerSize < kShaderBinaryHeaderSize)
        stored.computeBindingTable = -1;
    std::memcpy(stored.tag, "_S2G3000", 8);

    E_SHADER_BINARY_LOAD result = CheckEntries(binary, check);
    if (result == E_SHADER_BINARY_LOAD::OK && delta != 0) {
        if (!MoveBindingNames(binary, delta, allocator))
            return fail(E_SHADER_BINARY_LOAD::OUT_OF_MEMORY);
        result = CheckEntries(binary, check);
    }
    if (result == E_SHADER_BINARY_LOAD::OK)
        result = CheckBindingNames(binary, check);
    if (result == E_SHADER_BINARY_LOAD::OK)
        result = CheckTables(binary, check);
    if (result != E_SHADER_BINARY_LOAD::OK)
        return fail(result);

    if (stored.programBlockSize != 0) {
        binary->m_programBlock =
            static_cast<u8*>(blockAllocator->Allocate(stored.programBlockSize, &kShaderTag));
        if (binary->m_programBlock == nullptr)
            return fail(E_SHADER_BINARY_LOAD::OUT_OF_MEMORY);
        if (StreamRead(stream, binary->m_programBlock, stored.programBlockSize) != stored.programBlockSize)
            return fail(E_SHADER_BINARY_LOAD::SHORT_PROGRAM_BLOCK);
    }
    if ((result = CheckPrograms(binary)) != E_SHADER_BINARY_LOAD::OK)
        return fail(result);

    if (stored.contextMatrixGuard == 1 && (stored.usedContextParameters >> 35 & 1) != 0)
        return fail(E_SHADER_BINARY_LOAD::CONTEXT_MATRIX);
    if (reason)
        *reason = E_SHADER_BINARY_LOAD::OK;
    return binary;
}

} // namespace qhgl
