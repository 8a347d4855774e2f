// Shader sets and the "CS1G" container reader: header, shadow-map object, extra-block groups and one
// shader per entry, its class chosen by the hash of the entry name.
#include "engine/gfx/shader/shader_set.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>

#include "engine/core/allocator.h"
#include "engine/core/debug_log.h"
#include "engine/core/io/input_stream.h"
#include "engine/core/system.h"
#include "engine/gfx/device/graphics_device.h"
#include "engine/gfx/shader/shader_binary.h"
#include "engine/gfx/shader/shader_factory.h"
#include "engine/gfx/shader/shadow_map.h"
#include "engine/gfx/shader/standard_shader.h"
#include "engine/gfx/shader/wind_sway_shaders.h"

namespace qhgl {

namespace {

template <class T> struct CShaderSetClass {
    static CShader* Create(const S_SHADER_SET_CREATION& c) {
        if (c.stream != nullptr) {
            return CShaderDecorator<T>::CreateFromStreamWithShadowMap(
                c.device, c.stream, c.shadowMap, c.extraCount, c.extraBlocks, c.allocator, true, nullptr,
                c.allocator);
        }
        return CShaderDecorator<T>::Create(c.device, c.binary, c.extraCount, c.extraBlocks, c.allocator, true,
                                           true, nullptr);
    }
};

// The rows whose classes live in libraries above this one (water, fur, hair, velocity, refraction, blur and
// small material classes) create through the creator that library registers; a row nobody registered fails
// its entry, and so the whole container.
struct CShaderSetRegistered {
    static CShader* Create(const S_SHADER_SET_CREATION& c);
};

constexpr E_SHADER_SET_BLOCK_GROUP kWind = E_SHADER_SET_BLOCKS_WIND;
constexpr E_SHADER_SET_BLOCK_GROUP kWater = E_SHADER_SET_BLOCKS_WATER;
constexpr E_SHADER_SET_BLOCK_GROUP kOther = E_SHADER_SET_BLOCKS_OTHER;

template <class T>
constexpr S_SHADER_SET_CLASS Row(u32 hash, E_SHADER_SET_BLOCK_GROUP blocks, bool shadow = false) {
    return S_SHADER_SET_CLASS{hash, blocks, shadow, &CShaderSetClass<T>::Create};
}

constexpr S_SHADER_SET_CLASS Registered(u32 hash, E_SHADER_SET_BLOCK_GROUP blocks) {
    return S_SHADER_SET_CLASS{hash, blocks, false, &CShaderSetRegistered::Create};
}

const S_SHADER_SET_CLASS kClasses[] = {
    Row<CStandardShaderVariant>(0x12b6d, kOther, true), // "SM"
    Row<CStandardShader>(0x202ef0, kOther),             // "STD"
    Row<CStandardShader>(0x241cdc, kOther),
    Row<CStandardShader>(0x3e5af03, kOther),
    Registered(0x20b454, kOther), // CTwinkleEyeShader, "EYE"
    Registered(0x20dafe, kOther), // CNDFShader, "NDF"
    Registered(0x2498dd, kOther), // CGaussianBlur2Shader
    Registered(0x26e7fb, kOther), // CConstantColorShader
    Row<CWindShader>(0x3f905ea, kWind),
    Row<CWindShader>(0x846e81c0, kWind),
    Row<CWindShader>(0x9252a331, kWind),
    Row<CWindShadowShader>(0x22d501d9, kWind, true),
    Row<CWindShadowShader>(0x4836bbd7, kWind, true),
    Row<CWindShadowShader>(0xe9cf418b, kWind, true),
    Registered(0x3fa9294, kOther),  // CMotionBlur2Shader
    Registered(0x46b4e9c, kOther),  // CMotionBlurShader
    Registered(0x46b583e, kOther),  // CRefractionShaderB
    Registered(0x46c044c, kOther),  // CNDFVariantShader
    Registered(0x46fc22b, kOther),  // CGaussianBlurShader
    Registered(0x4a3b642, kOther),  // CRefractionShaderD
    Registered(0x4a5b36a, kOther),  // CHairShader
    Registered(0x4b554f4, kOther),  // CAmplitudePulseShader
    Registered(0x4c06aa8, kOther),  // CTwinkleEyeTranslucenceShader
    Registered(0x6c3bef17, kWater), // CCalmWaterShader
    Registered(0x6c3bf117, kWater), // CStreamWaterShader
    Registered(0xb636b2a5, kWater), // CCalmWater2Shader
    Registered(0x8fd311f1, kOther), // CRefractionShaderC
    Registered(0x9058bb2c, kOther), // CRefractionShaderA
    Registered(0x90bc1fa6, kOther), // CFurShader
    Registered(0x90bebe59, kOther), // CVelocityShader
    Registered(0x942b7044, kOther), // CFurUtilShader
};

constexpr u32 kClassCount = u32(sizeof(kClasses) / sizeof(kClasses[0]));
// The registered creators by row. Registration is expected before the first container is read; the
// pointers are atomic so that a late one is still read whole.
std::atomic<ShaderSetCreator> g_registered[kClassCount] = {};

s32 RegisteredRow(u32 nameHash) {
    for (u32 i = 0; i < kClassCount; ++i) {
        if (kClasses[i].nameHash == nameHash && kClasses[i].create == &CShaderSetRegistered::Create) {
            return s32(i);
        }
    }
    return -1;
}

CShader* CShaderSetRegistered::Create(const S_SHADER_SET_CREATION& c) {
    const s32 row = RegisteredRow(c.nameHash);
    const ShaderSetCreator create = row >= 0 ? g_registered[row].load(std::memory_order_acquire) : nullptr;
    if (create != nullptr) {
        return create(c);
    }
    if (c.binary != nullptr) {
        c.binary->Release();
    }
    return nullptr;
}

constexpr u32 kMaxExtraBlocks = 8;
constexpr u32 kEntryNameBytes = 16;

const char* ReasonText(E_SHADER_SET_LOAD reason) {
    switch (reason) {
    case E_SHADER_SET_LOAD::Ok:
        return "ok";
    case E_SHADER_SET_LOAD::ShortHeader:
        return "short header";
    case E_SHADER_SET_LOAD::BadTag:
        return "wrong tag";
    case E_SHADER_SET_LOAD::BadVersion:
        return "wrong version";
    case E_SHADER_SET_LOAD::NoMemory:
        return "no memory";
    case E_SHADER_SET_LOAD::ShortEntryTable:
        return "short entry table";
    case E_SHADER_SET_LOAD::ShortEntry:
        return "short entry record";
    case E_SHADER_SET_LOAD::UnknownClass:
        return "entry name of no known class";
    case E_SHADER_SET_LOAD::NoShadowMap:
        return "class needs a shadow-map object the set lacks";
    case E_SHADER_SET_LOAD::TooManyBlocks:
        return "more than eight extra blocks";
    case E_SHADER_SET_LOAD::BadSlot:
        return "slot index out of range";
    case E_SHADER_SET_LOAD::ShaderFailed:
        return "shader not created";
    }
    return "?";
}

bool Refuse(E_SHADER_SET_LOAD* reason, E_SHADER_SET_LOAD why) {
    if (reason != nullptr) {
        *reason = why;
    }
    DebugLog(E_DEBUG_LOG_LEVEL_WAR1_R, 0, __FILE__, __LINE__, "shader", "shader set refused: %s",
             ReasonText(why));
    return false;
}

bool ReadAll(IInputStream* stream, void* out, u64 count) {
    return stream != nullptr && stream->Read(out, 0, count) == count;
}

} // namespace

// ---- The set ----------------------------------------------------------------------------------------------

CShaderSet* CreateShaderSet(CGraphicsDevice* device, IMemoryAllocator* allocator) {
    allocator = ResolveAllocator(allocator);
    static constexpr AllocationTag kTag(kTagModel);
    void* memory = allocator != nullptr ? allocator->AllocateCleared(sizeof(CShaderSet), &kTag) : nullptr;
    if (memory == nullptr) {
        return nullptr;
    }
    auto* set = new (memory) CShaderSet();
    set->m_allocator = allocator;
    set->m_device = device;
    if (device != nullptr) {
        AddReferenceUnderGlobalLock(device);
    }
    set->SetReferenceCount(1);
    return set;
}

CShaderSet::~CShaderSet() {
    for (u32 i = 0; i < m_slotCount; ++i) {
        if (m_shaders[i] != nullptr) {
            m_shaders[i]->Release();
        }
    }
    if (m_shadowMap != nullptr) {
        m_shadowMap->Release();
    }
    m_allocator->Free(m_shaders);
    m_allocator->Free(m_nameHashes);
    if (m_device != nullptr) {
        ReleaseEngineObjectRef(m_device);
    }
}

void CShaderSet::DeleteThis() {
    IMemoryAllocator* allocator = m_allocator;
    this->~CShaderSet();
    allocator->Free(this);
}

bool CShaderSet::Reserve(u32 slot) {
    if (slot >= kMaxSlots) {
        return false;
    }
    if (slot < m_slotCount) {
        return true;
    }
    const u32 count = std::min(kMaxSlots, std::max(slot + 1, m_slotCount * 2));
    static constexpr AllocationTag kTag(kTagModel);
    auto* shaders =
        static_cast<CShader**>(m_allocator->AllocateCleared(u64(count) * sizeof(CShader*), &kTag));
    auto* hashes = static_cast<u32*>(m_allocator->AllocateCleared(u64(count) * sizeof(u32), &kTag));
    if (shaders == nullptr || hashes == nullptr) {
        m_allocator->Free(shaders);
        m_allocator->Free(hashes);
        return false;
    }
    if (m_slotCount != 0) {
        std::memcpy(shaders, m_shaders, m_slotCount * sizeof(CShader*));
        std::memcpy(hashes, m_nameHashes, m_slotCount * sizeof(u32));
    }
    m_allocator->Free(m_shaders);
    m_allocator->Free(m_nameHashes);
    m_shaders = shaders;
    m_nameHashes = hashes;
    m_slotCount = count;
    return true;
}

bool CShaderSet::SetNameHash(u32 slot, const char* name) {
    if (!Reserve(slot)) {
        return false;
    }
    m_nameHashes[slot] = HashShaderSetName(name, 33);
    return true;
}

bool CShaderSet::SetShader(u32 slot, CShader* shader) {
    if (!Reserve(slot)) {
        return false;
    }
    if (m_listener != nullptr) {
        const SlotListener listener = m_listener;
        m_listener = nullptr;
        listener(m_listenerUser, slot, shader);
    }
    if (shader != nullptr) {
        shader->AddReference();
    }
    if (m_shaders[slot] != nullptr) {
        m_shaders[slot]->Release();
    }
    m_shaders[slot] = shader;
    return true;
}

void CShaderSet::SetShadowMap(CShadowMap* shadowMap) {
    if (shadowMap != nullptr) {
        shadowMap->AddReference();
    }
    if (m_shadowMap != nullptr) {
        m_shadowMap->Release();
    }
    m_shadowMap = shadowMap;
}

u32 HashShaderSetName(const char* name, u32 maxLength) {
    if (name == nullptr || maxLength == 0) {
        return 0;
    }
    u32 hash = u32(s32(static_cast<signed char>(name[0])));
    u32 power = 31;
    for (u32 i = 0; i < maxLength; ++i) {
        const s32 c = static_cast<signed char>(name[i]);
        hash += u32(c) * power;
        power *= 31;
        if (c == 0) {
            break;
        }
    }
    return hash;
}

CShadowMap* CreateShadowMapForType(u32 typeCode, IMemoryAllocator* allocator) {
    switch (typeCode) {
    case 0:
        return CreateShadowMapGeneral(allocator, GetShadowMapParameterTable());
    case 1:
        return CreateShadowmapObjectGeneralLSP(allocator, GetShadowMapParameterTable());
    case 2:
    case 3:
        return CreateShadowmapObjectCube(allocator, GetShadowMapCubeParameterList());
    case 6:
    case 7:
    case 8:
        return CreateShadowmapObjectLSP(allocator, GetShadowMapParameterTable());
    default:
        return nullptr;
    }
}

void ClassifyExtraParameterBlocks(u8* groups, u32 count, CShaderParameterBlock* const* blocks) {
    static const char* const kWindNames[] = {"waWind", "waPhs", "animF", "osciF", "waMask", "waCycle"};
    for (u32 i = 0; i < count; ++i) {
        const CShaderParameterBlock* block = blocks[i];
        groups[i] = kOther;
        if (block == nullptr) {
            continue;
        }
        if (std::any_of(std::begin(kWindNames), std::end(kWindNames),
                        [block](const char* name) { return block->FindParameter(name) >= 0; })) {
            groups[i] = kWind;
        } else if (block->FindParameter("wtDRange") >= 0) {
            groups[i] = kWater;
        }
    }
}

bool RegisterShaderSetClass(u32 nameHash, ShaderSetCreator create) {
    const s32 row = RegisteredRow(nameHash);
    if (row < 0) {
        return false;
    }
    g_registered[row].store(create, std::memory_order_release);
    return true;
}

const S_SHADER_SET_CLASS* GetShaderSetClasses(u32* count) {
    *count = kClassCount;
    return kClasses;
}

// ---- The reader -------------------------------------------------------------------------------------------

bool LoadShaderSetEntry(CShaderSet* set, IInputStream* stream, CGraphicsDevice* device,
                        IMemoryAllocator* allocator, const char* name, u32 slot, CShadowMap* shadowMap,
                        const u8* groups, u32 extraCount, CShaderParameterBlock* const* extraBlocks,
                        u32 flags, const S_SHADER_SET_CLASS* classes, u32 classCount,
                        E_SHADER_SET_LOAD* reason) {
    if (extraCount > kMaxExtraBlocks) {
        return Refuse(reason, E_SHADER_SET_LOAD::TooManyBlocks);
    }
    if (slot >= CShaderSet::kMaxSlots) {
        return Refuse(reason, E_SHADER_SET_LOAD::BadSlot);
    }
    // The three groups in the caller's order, then the three lists.
    CShaderParameterBlock* grouped[3][kMaxExtraBlocks];
    u32 groupCount[3] = {};
    for (u32 i = 0; i < extraCount; ++i) {
        const u32 g = std::min<u32>(groups[i], kOther);
        grouped[g][groupCount[g]++] = extraBlocks[i];
    }
    CShaderParameterBlock* lists[3][kMaxExtraBlocks];
    u32 listCount[3] = {};
    auto append = [&](u32 list, u32 group) {
        for (u32 i = 0; i < groupCount[group]; ++i) {
            lists[list][listCount[list]++] = grouped[group][i];
        }
    };
    append(kWind, kWind);
    if (flags & 2) {
        append(kWind, kWater);
    }
    append(kWater, kWater);
    if (flags & 1) {
        append(kWater, kWind);
    }
    append(kOther, kOther);
    if (flags & 1) {
        append(kOther, kWind);
    }
    if (flags & 2) {
        append(kOther, kWater);
    }

    // The class is named by the part before the first '-'.
    char selector[kEntryNameBytes] = {};
    for (u32 i = 0; i + 1 < kEntryNameBytes && name[i] != '\0' && name[i] != '-'; ++i) {
        selector[i] = name[i];
    }
    const u32 hash = HashShaderSetName(selector, 33);
    const S_SHADER_SET_CLASS* row = nullptr;
    for (u32 i = 0; i < classCount && row == nullptr; ++i) {
        row = classes[i].nameHash == hash ? &classes[i] : nullptr;
    }
    if (row == nullptr) {
        return Refuse(reason, E_SHADER_SET_LOAD::UnknownClass);
    }
    if (row->withShadowMap && shadowMap == nullptr) {
        return Refuse(reason, E_SHADER_SET_LOAD::NoShadowMap);
    }

    S_SHADER_SET_CREATION creation{
        device, nullptr, nullptr, shadowMap, listCount[row->blocks], lists[row->blocks], allocator, hash};
    if (row->withShadowMap) {
        creation.stream = stream;
    } else {
        creation.binary = LoadShaderBinary(stream, allocator, allocator);
        if (creation.binary == nullptr) {
            return Refuse(reason, E_SHADER_SET_LOAD::ShaderFailed);
        }
    }
    CShader* shader = row->create(creation);
    if (shader == nullptr) {
        return Refuse(reason, E_SHADER_SET_LOAD::ShaderFailed);
    }
    const bool stored = set->SetNameHash(slot, selector) && set->SetShader(slot, shader);
    shader->Release();
    return stored || Refuse(reason, E_SHADER_SET_LOAD::NoMemory);
}

CShaderSet* LoadShaderSetWithClasses(IInputStream* stream, CGraphicsDevice* device,
                                     IMemoryAllocator* allocator, u32 extraCount,
                                     CShaderParameterBlock* const* extraBlocks,
                                     const S_SHADER_SET_CLASS* classes, u32 classCount,
                                     E_SHADER_SET_LOAD* reason) {
    u8 head[16];
    if (!ReadAll(stream, head, sizeof head)) {
        Refuse(reason, E_SHADER_SET_LOAD::ShortHeader);
        return nullptr;
    }
    if (std::memcmp(head, "CS1G", 4) != 0) {
        Refuse(reason, E_SHADER_SET_LOAD::BadTag);
        return nullptr;
    }
    if (std::memcmp(head + 4, "1100", 4) != 0) {
        Refuse(reason, E_SHADER_SET_LOAD::BadVersion);
        return nullptr;
    }
    u8 ignored[32];
    u32 shadowWords[3]; // at 48: not interpreted, shadow-map type code, flags
    if (!ReadAll(stream, ignored, sizeof ignored) || !ReadAll(stream, shadowWords, sizeof shadowWords)) {
        Refuse(reason, E_SHADER_SET_LOAD::ShortHeader);
        return nullptr;
    }
    allocator = ResolveAllocator(allocator);
    CShaderSet* set = CreateShaderSet(device, allocator);
    if (set == nullptr) {
        Refuse(reason, E_SHADER_SET_LOAD::NoMemory);
        return nullptr;
    }
    u32 countWords[2]; // at 60: not interpreted, entry count
    if (!ReadAll(stream, countWords, sizeof countWords)) {
        Refuse(reason, E_SHADER_SET_LOAD::ShortHeader);
        set->Release();
        return nullptr;
    }
    const u32 entryCount = countWords[1];
    if (stream->Skip(4 * u64(entryCount)) != 4 * u64(entryCount)) {
        Refuse(reason, E_SHADER_SET_LOAD::ShortEntryTable);
        set->Release();
        return nullptr;
    }
    if (extraCount > kMaxExtraBlocks) {
        Refuse(reason, E_SHADER_SET_LOAD::TooManyBlocks);
        set->Release();
        return nullptr;
    }
    u8 groups[kMaxExtraBlocks] = {};
    ClassifyExtraParameterBlocks(groups, extraCount, extraBlocks);
    CShadowMap* shadowMap = CreateShadowMapForType(shadowWords[1], allocator);
    if (shadowMap != nullptr) {
        set->SetShadowMap(shadowMap);
    }
    bool loaded = true;
    for (u32 i = 0; i < entryCount && loaded; ++i) {
        u8 record[4 + kEntryNameBytes];
        if (!ReadAll(stream, record, sizeof record)) {
            loaded = Refuse(reason, E_SHADER_SET_LOAD::ShortEntry);
            break;
        }
        u32 slot;
        std::memcpy(&slot, record, sizeof slot);
        char name[kEntryNameBytes + 1] = {};
        std::memcpy(name, record + 4, kEntryNameBytes);
        loaded = LoadShaderSetEntry(set, stream, device, allocator, name, slot, shadowMap, groups, extraCount,
                                    extraBlocks, shadowWords[2], classes, classCount, reason);
    }
    if (shadowMap != nullptr) {
        shadowMap->Release();
    }
    if (!loaded) {
        set->Release();
        return nullptr;
    }
    if (reason != nullptr) {
        *reason = E_SHADER_SET_LOAD::Ok;
    }
    return set;
}

CShaderSet* LoadShaderSet(IInputStream* stream, CGraphicsDevice* device, IMemoryAllocator* allocator,
                          u32 extraCount, CShaderParameterBlock* const* extraBlocks,
                          E_SHADER_SET_LOAD* reason) {
    u32 count = 0;
    const S_SHADER_SET_CLASS* classes = GetShaderSetClasses(&count);
    return LoadShaderSetWithClasses(stream, device, allocator, extraCount, extraBlocks, classes, count,
                                    reason);
}

} // namespace qhgl
