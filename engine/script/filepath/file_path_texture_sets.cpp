// "ZevraFilePathBasedTextures" and "ZevraQhidFilePathBasedTextures": texture sets assembled from a texture
// file or an id table, held by a "Textures" render object with the objects behind its slots.
#include "engine/script/filepath/file_path_texture_sets.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <string_view>

#include "engine/core/hash.h"
#include "engine/core/io/file_input_stream.h"
#include "engine/framework/csv_document.h"
#include "engine/framework/engine.h"
#include "engine/framework/object.h"
#include "engine/framework/property.h"
#include "engine/gfx/device/graphics_device.h"
#include "engine/gfx/device/texture_set.h"
#include "engine/gfx/renderresource/textures_render_object.h"
#include "engine/script/filepath/file_path_static_textures.h"

namespace wexo::impl_qhgl {

namespace {

constexpr qhgl::AllocationTag kTag{0x3069};
constexpr std::uint32_t kFilePathHash = TypeHash("FilePath");
constexpr std::uint32_t kQhidFilePathHash = TypeHash("QhidFilePath");
constexpr std::uint32_t kRegistrationSceneHash = TypeHash("RegistrationSceneDBHash");
constexpr std::uint32_t kMemoryAddressHash = TypeHash("MemoryAddress");
constexpr std::uint32_t kTextureIndexHash = TypeHash("TID");
// Build steps 1 to 7 done at creation: the id-table kind's step 0 stays open.
constexpr std::uint32_t kStepZeroOpen = 0xFEu;

constexpr std::uint32_t kFileTexturesBases[] = {kTexturesRenderKindHash, kRenderState3DCategoryHash};
constexpr std::uint32_t kIdTableTexturesBases[] = {kRenderState3DCategoryHash};
constexpr SResourceProperty kFileTexturesProperties[] = {
    {"FilePath", kByteArrayProperty},
    {"NamePrefix", kByteArrayProperty},
    {"NameBody", kByteArrayProperty},
    {"RegistrationSceneDBHash", kHashProperty},
};
constexpr SResourceProperty kIdTableTexturesProperties[] = {
    {"QhidFilePath", kByteArrayProperty},
};

// The characters of a path parameter (no terminator); null when absent or empty.
const char* FindPath(const CParameterList* list, std::uint32_t nameHash, std::uint32_t* length) {
    const S_PARAMETER_RECORD* r = CParameterList::Find(list, nameHash, E_PROPERTY_U8);
    *length = r != nullptr && r->value != nullptr ? GetPropertyCount(r->typeCode) : 0;
    return *length != 0 ? static_cast<const char*>(r->value) : nullptr;
}

char* CopyPath(qhgl::IMemoryAllocator* allocator, const char* path, std::uint32_t length) {
    auto* copy = static_cast<char*>(allocator->AllocateCleared(std::uint64_t{length} + 1, &kTag));
    if (copy != nullptr) {
        std::memcpy(copy, path, length);
    }
    return copy;
}

void ReleaseSource(CWorkerContext* context, CEngine* engine, CObject* object) {
    if (object == nullptr) {
        return;
    }
    if (object->m_heldReference != nullptr) {
        CObjectReference::ReleaseStrong(object->m_heldReference, context, engine);
    } else {
        object->Release(context, engine);
    }
}

void ReleaseSources(CWorkerContext* context, CEngine* engine, CObject** sources, std::uint32_t count) {
    for (std::uint32_t i = 0; i < count; ++i) {
        ReleaseSource(context, engine, sources[i]);
        sources[i] = nullptr;
    }
}

CTexturesRenderObject* AllocateTexturesObject(CEngine* engine) {
    void* memory = engine->GetObjectAllocator()->Allocate(sizeof(CTexturesRenderObject), &kTag);
    return memory != nullptr ? new (memory) CTexturesRenderObject() : nullptr;
}

void FreeTexturesObject(CEngine* engine, CTexturesRenderObject* textures) {
    if (textures != nullptr) {
        textures->~CTexturesRenderObject();
        engine->GetObjectAllocator()->Free(textures);
    }
}

// Everything a failed creation took: the set's reference (when the resource did not take it), the source
// objects, their array and the render object.
void DropCreation(CWorkerContext* context, CEngine* engine, CTexturesRenderObject* textures,
                  CObject** sources, std::uint32_t count, qhgl::CTextureSet* set) {
    if (set != nullptr) {
        set->Release();
    }
    if (sources != nullptr) {
        ReleaseSources(context, engine, sources, count);
        engine->GetObjectAllocator()->Free(sources);
    }
    FreeTexturesObject(engine, textures);
}

// Reads the whole file into a zero-terminated buffer; null when it does not open or reads short.
char* ReadText(qhgl::IMemoryAllocator* allocator, const char* path) {
    qhgl::CFileInputStream file;
    if (!file.Open(path, 0, qhgl::kFileOpenModeRead)) {
        return nullptr;
    }
    const std::uint64_t size = file.GetSize();
    char* text = size < 0xFFFFFFFFu ? static_cast<char*>(allocator->Allocate(size + 1, &kTag)) : nullptr;
    if (text != nullptr) {
        if (qhgl::ReadInputStream(&file, text, 0, size) != size) {
            allocator->Free(text);
            text = nullptr;
        } else {
            text[size] = '\0';
        }
    }
    file.Close();
    return text;
}

// The characters of a cell up to its end or a zero byte.
std::string_view CellText(const char* cell, std::uint32_t length) {
    std::uint32_t n = 0;
    while (n < length && cell[n] != '\0') {
        ++n;
    }
    return {cell, n};
}

} // namespace

std::uint32_t ReadIdTable(const char* text, void (*visit)(void* user, const S_ID_TABLE_ENTRY& entry),
                          void* user) {
    const CCsvDocument document(text);
    CCsvCursor cursor(document);
    std::uint32_t entries = 0;
    bool more = *text != '\0';
    while (more) {
        const std::uint32_t line = cursor.GetLine();
        const char* first = cursor.GetCell();
        const std::uint32_t firstLength = cursor.GetCellLength();
        const char* second = nullptr;
        std::uint32_t secondLength = 0;
        more = cursor.Next();
        if (more && cursor.GetLine() == line) {
            second = cursor.GetCell();
            secondLength = cursor.GetCellLength();
            // Further cells of the line are ignored.
            while ((more = cursor.Next()) && cursor.GetLine() == line) {
            }
        }
        if (firstLength == 0 || first[0] == ';' || second == nullptr) {
            continue;
        }
        ++entries;
        if (visit != nullptr) {
            const long index = std::strtol(first, nullptr, 10);
            const std::int32_t clamped =
                index < INT32_MIN ? INT32_MIN : (index > INT32_MAX ? INT32_MAX : std::int32_t(index));
            visit(user, S_ID_TABLE_ENTRY{clamped, qhgl::ComputeNameHash(CellText(second, secondLength))});
        }
    }
    return entries;
}

CFilePathTexturesTypeInfo::CFilePathTexturesTypeInfo(E_KIND kind)
    : CRenderResourceTypeInfo(
          kind == E_KIND::TEXTURE_FILE ? "ZevraFilePathBasedTextures" : "ZevraQhidFilePathBasedTextures",
          kind == E_KIND::TEXTURE_FILE ? kFilePathTexturesKindHash : kQhidFilePathTexturesKindHash,
          kind == E_KIND::TEXTURE_FILE ? std::span<const std::uint32_t>(kFileTexturesBases)
                                       : std::span<const std::uint32_t>(kIdTableTexturesBases),
          kind == E_KIND::TEXTURE_FILE ? std::span<const SResourceProperty>(kFileTexturesProperties)
                                       : std::span<const SResourceProperty>(kIdTableTexturesProperties)),
      m_kind(kind) {}

ResultWord CFilePathTexturesTypeInfo::Create(CWorkerContext* context, CEngine* engine, CObject* object,
                                             const CParameterList* list) {
    return m_kind == E_KIND::TEXTURE_FILE ? CreateFromTextureFile(context, engine, object, list)
                                          : CreateFromIdTable(context, engine, object, list);
}

ResultWord CFilePathTexturesTypeInfo::CreateFromTextureFile(CWorkerContext* context, CEngine* engine,
                                                            CObject* object, const CParameterList* list) {
    // Accepted and kept by nothing further: the per-texture objects are not named.
    std::uint32_t registrationScene = 0;
    if (const S_PARAMETER_RECORD* r = CParameterList::Find(list, kRegistrationSceneHash, E_PROPERTY_U32);
        r != nullptr && r->value != nullptr) {
        std::memcpy(&registrationScene, r->value, sizeof registrationScene);
    }
    (void)registrationScene;
    qhgl::IMemoryAllocator* allocator = engine->GetObjectAllocator();
    CTexturesRenderObject* textures = AllocateTexturesObject(engine);
    std::uint32_t length = 0;
    const char* path = FindPath(list, kFilePathHash, &length);
    auto* perTexture = dynamic_cast<IObjectTypeInfo*>(engine->FindTypeInfo(kMemoryAddressStaticKindHash));
    qhgl::CGraphicsDevice* device = qhgl::GetGraphicsDevice();
    char* pathCopy = textures != nullptr && path != nullptr && perTexture != nullptr && device != nullptr
                         ? CopyPath(allocator, path, length)
                         : nullptr;
    if (pathCopy == nullptr) {
        FreeTexturesObject(engine, textures);
        return FailCreation(engine, object);
    }
    qhgl::CTextureSet* set = nullptr;
    {
        qhgl::CFileInputStream file;
        if (file.Open(pathCopy, 0, qhgl::kFileOpenModeRead)) {
            set = device->LoadG1TTextureSet(&file);
            file.Close();
        }
    }
    allocator->Free(pathCopy);
    const std::uint32_t count = set != nullptr && set->m_count > 0 ? std::uint32_t(set->m_count) : 0;
    auto* sources = set != nullptr ? static_cast<CObject**>(allocator->AllocateCleared(
                                         (std::uint64_t{count} + 1) * sizeof(CObject*), &kTag))
                                   : nullptr;
    if (sources == nullptr) {
        DropCreation(context, engine, textures, nullptr, 0, set);
        return FailCreation(engine, object);
    }
    const std::uint64_t address = reinterpret_cast<std::uintptr_t>(set);
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::int32_t index = std::int32_t(i);
        const S_PARAMETER_RECORD records[] = {
            {MakePropertyTypeCode(E_PROPERTY_U64, 1), kMemoryAddressHash, "MemoryAddress", 0, &address},
            {MakePropertyTypeCode(E_PROPERTY_S32, 1), kTextureIndexHash, "TID", 0, &index}};
        const CParameterList parameters{2, records};
        sources[i] = engine->CreateObject(context, perTexture, &parameters);
        if (sources[i] == nullptr) {
            DropCreation(context, engine, textures, sources, i, set);
            return FailCreation(engine, object);
        }
    }
    S_TEXTURE_SET_ELEMENT element{set, 0};
    const S_RENDER_RESOURCE_VALUE descriptor{0, kTextureSetResourceType, &element};
    if (!textures->Setup(engine, context, descriptor, sources, count)) {
        DropCreation(context, engine, textures, sources, count, set);
        return FailCreation(engine, object);
    }
    return CompleteCreation(object, static_cast<CRenderResourceHolder*>(textures));
}

ResultWord CFilePathTexturesTypeInfo::CreateFromIdTable(CWorkerContext* context, CEngine* engine,
                                                        CObject* object, const CParameterList* list) {
    qhgl::IMemoryAllocator* allocator = engine->GetObjectAllocator();
    std::uint32_t length = 0;
    const char* path = FindPath(list, kQhidFilePathHash, &length);
    char* pathCopy = path != nullptr ? CopyPath(allocator, path, length) : nullptr;
    char* text = pathCopy != nullptr ? ReadText(allocator, pathCopy) : nullptr;
    if (pathCopy != nullptr) {
        allocator->Free(pathCopy);
    }
    const std::uint32_t count = text != nullptr ? ReadIdTable(text, nullptr, nullptr) : 0;
    auto* sources = count != 0 ? static_cast<CObject**>(allocator->AllocateCleared(
                                     (std::uint64_t{count} + 1) * sizeof(CObject*), &kTag))
                               : nullptr;
    if (sources == nullptr) {
        if (text != nullptr) {
            allocator->Free(text);
        }
        return FailCreation(engine, object);
    }
    struct S_FILL {
        CWorkerContext* context;
        CEngine* engine;
        CObject** sources;
        std::uint32_t count;
    } fill{context, engine, sources, count};
    ReadIdTable(
        text,
        [](void* user, const S_ID_TABLE_ENTRY& entry) {
            auto* f = static_cast<S_FILL*>(user);
            if (entry.index < 0 || std::uint32_t(entry.index) >= f->count) {
                return;
            }
            CObjectReference* reference = f->engine->FindObjectByNameHash(f->context, entry.nameHash);
            if (reference == nullptr) {
                return;
            }
            CObject* found = CObjectReference::Get(reference);
            if (found != nullptr) {
                found->AddRef();
            }
            CObjectReference::Release(reference, f->context, f->engine);
            if (found == nullptr) {
                return;
            }
            // A later line with the same index replaces the earlier entry.
            ReleaseSource(f->context, f->engine, f->sources[entry.index]);
            f->sources[entry.index] = found;
        },
        &fill);
    allocator->Free(text);
    qhgl::CGraphicsDevice* device = qhgl::GetGraphicsDevice();
    qhgl::CTextureSet* set = device != nullptr ? device->CreateTextureSet(std::int32_t(count)) : nullptr;
    CTexturesRenderObject* textures = set != nullptr ? AllocateTexturesObject(engine) : nullptr;
    if (textures == nullptr) {
        DropCreation(context, engine, nullptr, sources, count, set);
        return FailCreation(engine, object);
    }
    S_TEXTURE_SET_ELEMENT element{set, 0};
    const S_RENDER_RESOURCE_VALUE descriptor{0, kTextureSetResourceType, &element};
    if (!textures->Setup(engine, context, descriptor, sources, count)) {
        DropCreation(context, engine, textures, sources, count, set);
        return FailCreation(engine, object);
    }
    return CompleteCreation(object, static_cast<CRenderResourceHolder*>(textures), kStepZeroOpen);
}

ResultWord CFilePathTexturesTypeInfo::BuildStep(CWorkerContext* context, CEngine* engine, CObject* object,
                                                std::uint32_t* step, bool* failed) {
    if (m_kind == E_KIND::TEXTURE_FILE || *step != 0) {
        return MakeResult(true);
    }
    auto* textures =
        static_cast<CTexturesRenderObject*>(static_cast<CRenderResourceHolder*>(object->m_instance));
    qhgl::CTextureSet* set = textures != nullptr ? textures->GetTextureSet() : nullptr;
    if (set == nullptr) {
        *failed = true;
        return MakeResult(false);
    }
    const std::uint32_t n = set->m_count > 0 ? std::uint32_t(set->m_count) : 0;
    for (std::uint32_t j = 0; j < n && j < textures->m_sourceCount; ++j) {
        CObject* source = textures->m_sources[j];
        if (source != nullptr && !IsSuccess(source->Build(context, engine))) {
            return MakeResult(false);
        }
    }
    for (std::uint32_t j = 0; j < n && j < textures->m_sourceCount; ++j) {
        CObject* source = textures->m_sources[j];
        if (source == nullptr) {
            continue;
        }
        auto* holder = static_cast<CTextureResource*>(source->m_instance);
        if (holder == nullptr) {
            *failed = true;
            return MakeResult(false);
        }
        set->Entries()[j] = holder->GetTextureRecord();
    }
    *step = 1;
    return MakeResult(true);
}

void CFilePathTexturesTypeInfo::ReleaseContents(CWorkerContext* context, CEngine* engine, CObject* object) {
    auto* textures =
        static_cast<CTexturesRenderObject*>(static_cast<CRenderResourceHolder*>(object->m_instance));
    if (textures != nullptr) {
        textures->ReleaseResource(engine, context);
        if (textures->m_sources != nullptr) {
            ReleaseSources(context, engine, textures->m_sources, textures->m_sourceCount);
            engine->GetObjectAllocator()->Free(textures->m_sources);
            textures->m_sources = nullptr;
        }
        FreeTexturesObject(engine, textures);
    }
    object->ClearInstance();
    CObjectList::Clear(object, engine);
}

ResultWord RegisterFilePathTexturesKind(CEngine* engine) {
    static CFilePathTexturesTypeInfo info(CFilePathTexturesTypeInfo::E_KIND::TEXTURE_FILE);
    return engine->RegisterTypeInfo(kFilePathTexturesKindHash, &info);
}

ResultWord RegisterQhidFilePathTexturesKind(CEngine* engine) {
    static CFilePathTexturesTypeInfo info(CFilePathTexturesTypeInfo::E_KIND::ID_TABLE);
    return engine->RegisterTypeInfo(kQhidFilePathTexturesKindHash, &info);
}

} // namespace wexo::impl_qhgl
