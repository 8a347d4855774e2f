// A material library: named material entries (three scalars and three four-float values each) with one
// texture container, read from the "BCLS" block a shader binary may embed.
#pragma once

#include "engine/core/math/math_types.h"
#include "engine/core/resource.h"

namespace qhgl {

class CGraphicsDevice;
class CTextureSet;
class IInputStream;
class IMemoryAllocator;

// One 96-byte entry as stored; the other bytes are not read.
struct S_MATERIAL_LIBRARY_ENTRY {
    u32 notRead0;
    f32 c[3];
    S_VECTOR4 a;
    S_VECTOR4 b;
    u8 notRead48[12];
    u32 nameOffset; // into the names block; assigned at load
    u8 notRead64[16];
    S_VECTOR4 d;
};
static_assert(sizeof(S_MATERIAL_LIBRARY_ENTRY) == 96);

inline constexpr u32 kMaterialLibraryHeaderSize = 32;
// Caps that bound what a header may ask to allocate.
inline constexpr u32 kMaterialLibraryMaxEntries = 1u << 16;
inline constexpr u32 kMaterialLibraryMaxNames = 1u << 20;

// Why LoadMaterialLibrary refused a block (OK after a load that succeeded). Each refusal is logged.
enum class E_MATERIAL_LIBRARY_LOAD : u8 {
    OK = 0,
    NO_INPUT,      // no stream, device or allocator
    SHORT_HEADER,  // fewer than 32 header bytes
    BAD_MAGIC,     // not "BCLS"
    BAD_VERSION,   // not "1000"
    NO_ENTRIES,    // an entry count of 0
    TOO_LARGE,     // more entries or name bytes than the caps or the bytes available
    LAYOUT,        // the names do not follow the entries, or the textures start before the names end
    OUT_OF_MEMORY, // the object could not be allocated
    SHORT_ENTRIES, // the block ends inside the entries
    SHORT_NAMES,   // the block ends inside the names
    TEXTURES,      // the texture container could not be skipped to or loaded
};
const char* DescribeMaterialLibraryLoad(E_MATERIAL_LIBRARY_LOAD result);

class CMaterialLibrary final : public CResource {
public:
    // Drops the texture set; the memory goes back through DeleteThis.
    ~CMaterialLibrary() override;
    void DeleteThis() override;

    const S_MATERIAL_LIBRARY_ENTRY* Entry(u32 i) const { return i < m_entryCount ? &m_entries[i] : nullptr; }
    // Exact match; null (or -1) when absent or the library has no names.
    const S_MATERIAL_LIBRARY_ENTRY* FindEntry(const char* name) const;
    s32 FindIndex(const char* name) const;
    // Null past the count or without names.
    const char* NameOf(u32 i) const;
    // 0 past the count or without names.
    u32 NameLength(u32 i) const;
    bool HasNames() const { return m_names != nullptr; }

    IMemoryAllocator* m_allocator = nullptr;
    CTextureSet* m_textures = nullptr;
    u32 m_entryCount = 0;
    char* m_names = nullptr; // the names block with one NUL more, so that every name ends inside it
    u32 m_namesSize = 0;
    S_MATERIAL_LIBRARY_ENTRY* m_entries = nullptr;
};

// Reads a library from `stream`, of which at most `available` bytes belong to it. Null on any failure,
// with the reason in *reason and in the log. An allocator of null is the engine's default.
CMaterialLibrary* LoadMaterialLibrary(IInputStream* stream, CGraphicsDevice* device,
                                      IMemoryAllocator* allocator, bool withNames, u64 available = ~u64(0),
                                      E_MATERIAL_LIBRARY_LOAD* reason = nullptr);

} // namespace qhgl
