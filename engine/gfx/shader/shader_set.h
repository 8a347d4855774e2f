// Shader sets: the shader table of a model (slots of shaders with their entry-name hashes and one
// shadow-map object), and the reader that fills one from a "CS1G" shader-set container.
#pragma once

#include "engine/core/resource.h"
#include "engine/core/types.h"

namespace qhgl {

class CGraphicsDevice;
class CShader;
class CShaderBinary;
class CShaderParameterBlock;
class CShadowMap;
class IInputStream;
class IMemoryAllocator;

class CShaderSet final : public CResource {
public:
    // Slots beyond this index are refused.
    static constexpr u32 kMaxSlots = 4096;
    // Told once, before the next shader is stored, which slot receives which shader.
    using SlotListener = void (*)(void* user, u32 slot, CShader* shader);

    // Stores the hash of the entry name (at most 33 characters read).
    bool SetNameHash(u32 slot, const char* name);
    // The slot's previous shader is released; the set keeps its own reference on the new one (null allowed).
    bool SetShader(u32 slot, CShader* shader);
    void SetShadowMap(CShadowMap* shadowMap);
    void SetSlotListener(SlotListener listener, void* user) {
        m_listener = listener;
        m_listenerUser = user;
    }

    u32 GetSlotCount() const { return m_slotCount; }
    CShader* GetShader(u32 slot) const { return slot < m_slotCount ? m_shaders[slot] : nullptr; }
    u32 GetNameHash(u32 slot) const { return slot < m_slotCount ? m_nameHashes[slot] : 0; }
    CShadowMap* GetShadowMap() const { return m_shadowMap; }
    CGraphicsDevice* GetDevice() const { return m_device; }

    void DeleteThis() override;

private:
    friend CShaderSet* CreateShaderSet(CGraphicsDevice* device, IMemoryAllocator* allocator);
    CShaderSet() = default;
    ~CShaderSet() override;
    bool Reserve(u32 slot);

    IMemoryAllocator* m_allocator = nullptr;
    CGraphicsDevice* m_device = nullptr;
    CShader** m_shaders = nullptr;
    u32* m_nameHashes = nullptr;
    u32 m_slotCount = 0;
    CShadowMap* m_shadowMap = nullptr;
    SlotListener m_listener = nullptr;
    void* m_listenerUser = nullptr;
};

// An empty set with one reference (tag 7; allocator null: the default), holding a device reference taken
// under the engine lock; null when the allocation fails.
CShaderSet* CreateShaderSet(CGraphicsDevice* device, IMemoryAllocator* allocator);

// The entry-name hash: c0 + sum of c_i * 31^(i+1) over the signed characters, stopping after the NUL or
// after maxLength characters.
u32 HashShaderSetName(const char* name, u32 maxLength);

// The shadow-map object of a type code (0 general, 1 general LSP, 2 and 3 cube, 6 to 8 LSP), or null.
CShadowMap* CreateShadowMapForType(u32 typeCode, IMemoryAllocator* allocator);

// Extra-block groups, by the parameters their tables declare.
enum E_SHADER_SET_BLOCK_GROUP : u8 {
    E_SHADER_SET_BLOCKS_WIND = 0,
    E_SHADER_SET_BLOCKS_WATER = 1,
    E_SHADER_SET_BLOCKS_OTHER = 2,
};
void ClassifyExtraParameterBlocks(u8* groups, u32 count, CShaderParameterBlock* const* blocks);

// What a class creator is handed: exactly one of the binary (plain classes; the creator consumes its
// reference) and the stream (shadow-map classes, which read their binary themselves).
struct S_SHADER_SET_CREATION {
    CGraphicsDevice* device;
    CShaderBinary* binary;
    IInputStream* stream;
    CShadowMap* shadowMap;
    u32 extraCount;
    CShaderParameterBlock* const* extraBlocks;
    IMemoryAllocator* allocator;
    u32 nameHash; // of the entry's class selector
};
using ShaderSetCreator = CShader* (*)(const S_SHADER_SET_CREATION& creation);

// One row of the class selection table.
struct S_SHADER_SET_CLASS {
    u32 nameHash;
    E_SHADER_SET_BLOCK_GROUP blocks; // which list of extra blocks the class receives
    bool withShadowMap;
    CShader* (*create)(const S_SHADER_SET_CREATION& creation);
};
// The built-in selection table.
const S_SHADER_SET_CLASS* GetShaderSetClasses(u32* count);
// Installs the creator of a built-in row whose class lives in a library above this one (the special shader
// classes register theirs at start-up; null removes it). False when no such row has the hash. A row without
// a creator fails its entry as a shader not created.
bool RegisterShaderSetClass(u32 nameHash, ShaderSetCreator create);

// Why LoadShaderSet refused a container (logged once per refusal).
enum class E_SHADER_SET_LOAD : u8 {
    Ok,
    ShortHeader,
    BadTag,
    BadVersion,
    NoMemory,
    ShortEntryTable,
    ShortEntry,
    UnknownClass,
    NoShadowMap,
    TooManyBlocks,
    BadSlot,
    ShaderFailed,
};

// Reads a container into a new set (one reference) or answers null; nothing of a partly filled set
// survives a refusal.
CShaderSet* LoadShaderSet(IInputStream* stream, CGraphicsDevice* device, IMemoryAllocator* allocator,
                          u32 extraCount, CShaderParameterBlock* const* extraBlocks,
                          E_SHADER_SET_LOAD* reason = nullptr);
// The same with a selection table of the caller's.
CShaderSet* LoadShaderSetWithClasses(IInputStream* stream, CGraphicsDevice* device,
                                     IMemoryAllocator* allocator, u32 extraCount,
                                     CShaderParameterBlock* const* extraBlocks,
                                     const S_SHADER_SET_CLASS* classes, u32 classCount,
                                     E_SHADER_SET_LOAD* reason = nullptr);
// One entry whose 20-byte record has been read: true when the shader was created and stored.
bool LoadShaderSetEntry(CShaderSet* set, IInputStream* stream, CGraphicsDevice* device,
                        IMemoryAllocator* allocator, const char* name, u32 slot, CShadowMap* shadowMap,
                        const u8* groups, u32 extraCount, CShaderParameterBlock* const* extraBlocks,
                        u32 flags, const S_SHADER_SET_CLASS* classes, u32 classCount,
                        E_SHADER_SET_LOAD* reason);

} // namespace qhgl
