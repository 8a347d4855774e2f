// Material library: the "BCLS" reader, with every count and offset checked against the bytes the block
// has before anything is allocated or read.
#include "engine/gfx/shaders/material_library.h"

#include <cstring>
#include <new>

#include "engine/core/allocator.h"
#include "engine/core/debug_log.h"
#include "engine/core/io/input_stream.h"
#include "engine/core/system.h"
#include "engine/gfx/device/graphics_device.h"
#include "engine/gfx/device/texture_set.h"

namespace qhgl {

namespace {

struct S_HEADER {
    char magic[4];
    char version[4];
    u32 notRead8;
    u32 entryCount;
    u32 namesOffset;
    u32 namesSize;
    u32 textureOffset;
    u32 notRead28;
};
static_assert(sizeof(S_HEADER) == kMaterialLibraryHeaderSize);

CMaterialLibrary* Refuse(E_MATERIAL_LIBRARY_LOAD why, E_MATERIAL_LIBRARY_LOAD* reason) {
    if (reason != nullptr)
        *reason = why;
    DebugLog(E_DEBUG_LOG_LEVEL_WAR1_R, 0, __FILE__, __LINE__, "shader", "material library refused: %s",
             DescribeMaterialLibraryLoad(why));
    return nullptr;
}

bool ReadAll(IInputStream* stream, void* buffer, u64 count) {
    return count == 0 || stream->Read(buffer, 0, count) == count;
}

} // namespace

const char* DescribeMaterialLibraryLoad(E_MATERIAL_LIBRARY_LOAD result) {
    switch (result) {
    case E_MATERIAL_LIBRARY_LOAD::OK:
        return "ok";
    case E_MATERIAL_LIBRARY_LOAD::NO_INPUT:
        return "no stream, device or allocator";
    case E_MATERIAL_LIBRARY_LOAD::SHORT_HEADER:
        return "short header";
    case E_MATERIAL_LIBRARY_LOAD::BAD_MAGIC:
        return "not a material library";
    case E_MATERIAL_LIBRARY_LOAD::BAD_VERSION:
        return "unknown version";
    case E_MATERIAL_LIBRARY_LOAD::NO_ENTRIES:
        return "no entries";
    case E_MATERIAL_LIBRARY_LOAD::TOO_LARGE:
        return "more entries or names than the block holds";
    case E_MATERIAL_LIBRARY_LOAD::LAYOUT:
        return "names or textures out of place";
    case E_MATERIAL_LIBRARY_LOAD::OUT_OF_MEMORY:
        return "out of memory";
    case E_MATERIAL_LIBRARY_LOAD::SHORT_ENTRIES:
        return "short entries";
    case E_MATERIAL_LIBRARY_LOAD::SHORT_NAMES:
        return "short names";
    case E_MATERIAL_LIBRARY_LOAD::TEXTURES:
        return "texture container refused";
    }
    return "unknown";
}

CMaterialLibrary::~CMaterialLibrary() {
    if (m_textures != nullptr)
        m_textures->Release();
    m_textures = nullptr;
}

void CMaterialLibrary::DeleteThis() {
    IMemoryAllocator* allocator = m_allocator;
    this->~CMaterialLibrary();
    allocator->Free(this);
}

const char* CMaterialLibrary::NameOf(u32 i) const {
    if (m_names == nullptr || i >= m_entryCount)
        return nullptr;
    const u32 at = m_entries[i].nameOffset;
    return m_names + (at <= m_namesSize ? at : m_namesSize);
}

u32 CMaterialLibrary::NameLength(u32 i) const {
    const char* name = NameOf(i);
    return name != nullptr ? u32(std::strlen(name)) : 0;
}

s32 CMaterialLibrary::FindIndex(const char* name) const {
    if (m_names == nullptr || name == nullptr)
        return -1;
    for (u32 i = 0; i < m_entryCount; ++i)
        if (std::strcmp(NameOf(i), name) == 0)
            return s32(i);
    return -1;
}

const S_MATERIAL_LIBRARY_ENTRY* CMaterialLibrary::FindEntry(const char* name) const {
    const s32 i = FindIndex(name);
    return i >= 0 ? &m_entries[i] : nullptr;
}

CMaterialLibrary* LoadMaterialLibrary(IInputStream* stream, CGraphicsDevice* device,
                                      IMemoryAllocator* allocator, bool withNames, u64 available,
                                      E_MATERIAL_LIBRARY_LOAD* reason) {
    if (reason != nullptr)
        *reason = E_MATERIAL_LIBRARY_LOAD::OK;
    allocator = ResolveAllocator(allocator);
    if (stream == nullptr || device == nullptr || allocator == nullptr)
        return Refuse(E_MATERIAL_LIBRARY_LOAD::NO_INPUT, reason);
    S_HEADER h;
    if (available < sizeof h || !ReadAll(stream, &h, sizeof h))
        return Refuse(E_MATERIAL_LIBRARY_LOAD::SHORT_HEADER, reason);
    if (std::memcmp(h.magic, "BCLS", 4) != 0)
        return Refuse(E_MATERIAL_LIBRARY_LOAD::BAD_MAGIC, reason);
    if (std::memcmp(h.version, "1000", 4) != 0)
        return Refuse(E_MATERIAL_LIBRARY_LOAD::BAD_VERSION, reason);
    if (h.entryCount == 0)
        return Refuse(E_MATERIAL_LIBRARY_LOAD::NO_ENTRIES, reason);
    const bool names = withNames && h.namesSize != 0;
    const u64 entryBytes = u64(h.entryCount) * sizeof(S_MATERIAL_LIBRARY_ENTRY);
    const u64 namesEnd = u64(h.namesOffset) + (names ? h.namesSize : 0);
    if (h.entryCount > kMaterialLibraryMaxEntries || (names && h.namesSize > kMaterialLibraryMaxNames) ||
        sizeof h + entryBytes > available || (names && namesEnd > available))
        return Refuse(E_MATERIAL_LIBRARY_LOAD::TOO_LARGE, reason);
    // The entries follow the header, the names follow the entries and the textures come last.
    if (h.namesOffset != sizeof h + entryBytes || h.textureOffset < namesEnd)
        return Refuse(E_MATERIAL_LIBRARY_LOAD::LAYOUT, reason);

    const u64 namesBytes = names ? u64(h.namesSize) + 1 : 0;
    static constexpr AllocationTag kTag(kTagShader);
    void* memory = allocator->AllocateAligned(sizeof(CMaterialLibrary) + entryBytes + namesBytes, 16, &kTag);
    if (memory == nullptr)
        return Refuse(E_MATERIAL_LIBRARY_LOAD::OUT_OF_MEMORY, reason);
    auto* library = new (memory) CMaterialLibrary();
    library->SetReferenceCount(0);
    library->m_allocator = allocator;
    library->m_entryCount = h.entryCount;
    library->m_entries = reinterpret_cast<S_MATERIAL_LIBRARY_ENTRY*>(library + 1);
    auto fail = [&](E_MATERIAL_LIBRARY_LOAD why) {
        library->DeleteThis();
        return Refuse(why, reason);
    };
    if (!ReadAll(stream, library->m_entries, entryBytes))
        return fail(E_MATERIAL_LIBRARY_LOAD::SHORT_ENTRIES);
    if (names) {
        library->m_names = reinterpret_cast<char*>(library->m_entries) + entryBytes;
        library->m_namesSize = h.namesSize;
        if (!ReadAll(stream, library->m_names, h.namesSize))
            return fail(E_MATERIAL_LIBRARY_LOAD::SHORT_NAMES);
        library->m_names[h.namesSize] = 0;
        // Entry 0 starts the block; every NUL that is followed by more names starts the next entry.
        // Entries left without a name get the empty one at the end.
        u32 next = 1;
        library->m_entries[0].nameOffset = 0;
        for (u32 at = 1; at < h.namesSize && next < h.entryCount; ++at)
            if (library->m_names[at - 1] == 0)
                library->m_entries[next++].nameOffset = at;
        for (; next < h.entryCount; ++next)
            library->m_entries[next].nameOffset = h.namesSize;
    }
    const u64 skip = u64(h.textureOffset) - (names ? namesEnd : h.namesOffset);
    if (stream->Skip(skip) != skip)
        return fail(E_MATERIAL_LIBRARY_LOAD::TEXTURES);
    library->m_textures = device->LoadG1TTextureSet(stream);
    if (library->m_textures == nullptr)
        return fail(E_MATERIAL_LIBRARY_LOAD::TEXTURES);
    library->SetReferenceCount(1);
    return library;
}

} // namespace qhgl
