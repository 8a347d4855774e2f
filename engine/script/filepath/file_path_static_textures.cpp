// "ZevraFilePathBasedStatic" and "ZevraMemoryAddressStatic": creation from their parameters, the texture
// query and the release of what they made.
#include "engine/script/filepath/file_path_static_textures.h"

#include <cstring>
#include <new>

#include "engine/core/io/file_input_stream.h"
#include "engine/framework/engine.h"
#include "engine/framework/object.h"
#include "engine/framework/property.h"
#include "engine/gfx/device/graphics_device.h"
#include "engine/gfx/device/texture.h"
#include "engine/gfx/device/texture_set.h"

namespace wexo::impl_qhgl {

namespace {

constexpr qhgl::AllocationTag kPathTag{0x3069};
constexpr std::uint32_t kFilePathHash = TypeHash("FilePath");
constexpr std::uint32_t kTextureIndexHash = TypeHash("TID");
constexpr std::uint32_t kMemoryAddressHash = TypeHash("MemoryAddress");

constexpr std::uint32_t kFilePathStaticBases[] = {kStaticTextureKindHash};
constexpr std::uint32_t kMemoryAddressStaticBases[] = {kTextureKindHash};
constexpr SResourceProperty kFilePathStaticProperties[] = {
    {"FilePath", kByteArrayProperty},
    {"TID", kIntProperty},
};
constexpr SResourceProperty kMemoryAddressStaticProperties[] = {
    {"MemoryAddress", 0x7000001u},
    {"TID", kIntProperty},
};

// The texture of the set at `index` without its top bit; null beyond the set.
qhgl::S_TEXTURE* SetEntry(qhgl::CTextureSet* set, std::int32_t index) {
    const std::uint32_t i = std::uint32_t(index) & 0x7FFFFFFFu;
    return set != nullptr && set->m_count > 0 && i < std::uint32_t(set->m_count) ? set->Entry(std::int32_t(i))
                                                                                 : nullptr;
}

// A texture record of the device's, holding a copy of `source`; null without a device.
qhgl::S_TEXTURE* MakeCopy(const qhgl::S_TEXTURE* source) {
    qhgl::S_TEXTURE* record = qhgl::CTexture::AllocateRecord(qhgl::GetGraphicsDevice());
    if (record != nullptr) {
        qhgl::CTexture::CopyRecord(source, record);
    }
    return record;
}

std::int32_t ReadTextureIndex(const CParameterList* list) {
    const S_PARAMETER_RECORD* r = CParameterList::Find(list, kTextureIndexHash, E_PROPERTY_S32);
    std::int32_t value = 0;
    if (r != nullptr && r->value != nullptr) {
        std::memcpy(&value, r->value, sizeof value);
    }
    return value;
}

} // namespace

qhgl::S_TEXTURE* CFilePathStaticObject::GetTextureRecord() {
    if (m_set != nullptr) {
        return m_texture;
    }
    qhgl::CGraphicsDevice* device = qhgl::GetGraphicsDevice();
    if (device == nullptr) {
        return nullptr;
    }
    qhgl::CTextureSet* set = nullptr;
    {
        qhgl::CFileInputStream file;
        if (!file.Open(m_path, 0, qhgl::kFileOpenModeRead)) {
            return nullptr;
        }
        set = device->LoadG1TTextureSet(&file);
        file.Close();
    }
    if (set == nullptr) {
        return nullptr;
    }
    m_set = set;
    if (const qhgl::S_TEXTURE* source = SetEntry(set, m_textureIndex)) {
        m_texture = MakeCopy(source);
    }
    return m_texture;
}

void CFilePathStaticObject::Unload(CEngine* engine, CObject* object, StaticTextureReleaseHook hook) {
    if (m_set != nullptr && hook != nullptr) {
        hook(engine, nullptr, object, 0);
    }
    qhgl::CTexture::FreeRecord(m_texture, qhgl::GetGraphicsDevice());
    m_texture = nullptr;
    if (m_set != nullptr) {
        m_set->Release();
        m_set = nullptr;
    }
}

qhgl::S_TEXTURE* CMemoryAddressStaticObject::GetTextureRecord() {
    return SetEntry(m_set, m_textureIndex);
}

bool CMemoryAddressStaticObject::SetTexture(const qhgl::S_TEXTURE* texture) {
    if (texture == nullptr) {
        return false;
    }
    if (m_copy == nullptr) {
        m_copy = MakeCopy(texture);
        return m_copy != nullptr;
    }
    qhgl::CTexture::CopyRecord(texture, m_copy);
    return true;
}

void CMemoryAddressStaticObject::Unload(CEngine* engine, CObject* object, StaticTextureReleaseHook hook) {
    if (m_set != nullptr && hook != nullptr) {
        hook(engine, nullptr, object, 0);
        if (m_copy != nullptr) {
            if (qhgl::S_TEXTURE* entry = SetEntry(m_set, m_textureIndex)) {
                qhgl::CTexture::CopyRecord(m_copy, entry);
            }
        }
    }
    // The copy is the object's own whichever way it leaves.
    qhgl::CTexture::FreeRecord(m_copy, qhgl::GetGraphicsDevice());
    m_copy = nullptr;
}

CFilePathStaticTypeInfo::CFilePathStaticTypeInfo(E_KIND kind)
    : CRenderResourceTypeInfo(
          kind == E_KIND::FILE_PATH ? "ZevraFilePathBasedStatic" : "ZevraMemoryAddressStatic",
          kind == E_KIND::FILE_PATH ? kFilePathStaticKindHash : kMemoryAddressStaticKindHash,
          kind == E_KIND::FILE_PATH ? std::span<const std::uint32_t>(kFilePathStaticBases)
                                    : std::span<const std::uint32_t>(kMemoryAddressStaticBases),
          kind == E_KIND::FILE_PATH ? std::span<const SResourceProperty>(kFilePathStaticProperties)
                                    : std::span<const SResourceProperty>(kMemoryAddressStaticProperties)),
      m_kind(kind) {}

ResultWord CFilePathStaticTypeInfo::Create(CWorkerContext*, CEngine* engine, CObject* object,
                                           const CParameterList* list) {
    const std::int32_t textureIndex = ReadTextureIndex(list);
    qhgl::IMemoryAllocator* allocator = engine->GetObjectAllocator();
    if (m_kind == E_KIND::MEMORY_ADDRESS) {
        const S_PARAMETER_RECORD* r = CParameterList::Find(list, kMemoryAddressHash, E_PROPERTY_U64);
        std::uint64_t address = 0;
        if (r != nullptr && r->value != nullptr) {
            std::memcpy(&address, r->value, sizeof address);
        }
        void* memory =
            address != 0 ? allocator->Allocate(sizeof(CMemoryAddressStaticObject), &kPathTag) : nullptr;
        if (memory == nullptr) {
            return FailCreation(engine, object);
        }
        auto* set = reinterpret_cast<qhgl::CTextureSet*>(static_cast<std::uintptr_t>(address));
        CTextureResource* holder = new (memory) CMemoryAddressStaticObject(set, textureIndex);
        return CompleteCreation(object, holder);
    }
    const S_PARAMETER_RECORD* r = CParameterList::Find(list, kFilePathHash, E_PROPERTY_U8);
    const std::uint32_t length = r != nullptr && r->value != nullptr ? GetPropertyCount(r->typeCode) : 0;
    if (length == 0) {
        return FailCreation(engine, object);
    }
    // The path lives behind the object in the same block.
    void* memory =
        allocator->AllocateCleared(sizeof(CFilePathStaticObject) + std::uint64_t{length} + 1, &kPathTag);
    if (memory == nullptr) {
        return FailCreation(engine, object);
    }
    char* path = static_cast<char*>(memory) + sizeof(CFilePathStaticObject);
    std::memcpy(path, r->value, length);
    CTextureResource* holder = new (memory) CFilePathStaticObject(textureIndex, path);
    return CompleteCreation(object, holder);
}

void CFilePathStaticTypeInfo::ReleaseContents(CWorkerContext*, CEngine* engine, CObject* object) {
    auto* holder = static_cast<CTextureResource*>(object->m_instance);
    if (m_kind == E_KIND::FILE_PATH) {
        if (auto* own = static_cast<CFilePathStaticObject*>(holder)) {
            own->Unload(engine, object, m_releaseHook);
        }
    } else if (auto* own = static_cast<CMemoryAddressStaticObject*>(holder)) {
        own->Unload(engine, object, m_releaseHook);
    }
    ReleaseTextureHolder(engine, object);
}

CFilePathStaticTypeInfo& FilePathStaticTypeInfo() {
    static CFilePathStaticTypeInfo info(CFilePathStaticTypeInfo::E_KIND::FILE_PATH);
    return info;
}

CFilePathStaticTypeInfo& MemoryAddressStaticTypeInfo() {
    static CFilePathStaticTypeInfo info(CFilePathStaticTypeInfo::E_KIND::MEMORY_ADDRESS);
    return info;
}

ResultWord RegisterFilePathStaticTextureKinds(CEngine* engine) {
    const ResultWord first = engine->RegisterTypeInfo(kFilePathStaticKindHash, &FilePathStaticTypeInfo());
    if (!IsSuccess(first)) {
        return first;
    }
    return engine->RegisterTypeInfo(kMemoryAddressStaticKindHash, &MemoryAddressStaticTypeInfo());
}

} // namespace wexo::impl_qhgl
