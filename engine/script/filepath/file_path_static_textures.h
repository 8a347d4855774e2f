// Single textures outside the packed archives: "ZevraFilePathBasedStatic" loads a texture file on its
// first texture query and shows one texture of it; "ZevraMemoryAddressStatic" shows one texture of a set
// already in memory (the per-texture objects of a file-path texture set).
#pragma once

#include <cstdint>

#include "engine/framework/type_info.h"
#include "engine/gfx/device/texture_holder.h"
#include "engine/gfx/renderresource/render_resource_kind.h"

namespace qhgl {
class CTextureSet;
struct S_TEXTURE;
} // namespace qhgl

namespace wexo::impl_qhgl {

inline constexpr std::uint32_t kFilePathStaticKindHash =
    TypeHash("TypeInfo::Object::Render::Texture::Static::ZevraFilePathBasedStatic");
inline constexpr std::uint32_t kMemoryAddressStaticKindHash =
    TypeHash("TypeInfo::Object::Render::Texture::ZevraMemoryAddressStatic");

// Called when an object of either kind lets go of its texture set: (framework instance, 0, object, 0).
using StaticTextureReleaseHook = void (*)(CEngine* engine, void* reserved, CObject* object,
                                          std::uint64_t argument);

// The contents of a "ZevraFilePathBasedStatic" object; the path text follows it in the same block.
// The first query loads the file and must not run beside another query of the same object: the render
// layer asks for an object's texture from the one thread that records its draws.
class CFilePathStaticObject final : public CTextureResource {
public:
    CFilePathStaticObject(std::int32_t textureIndex, const char* path)
        : m_textureIndex(textureIndex), m_path(path) {}

    std::uint32_t GetTargetCount() const override { return 0; }
    qhgl::CResource* GetTexture() override { return nullptr; }
    // The texture "TID" of the file; null while the file does not load (the next query tries again) or
    // when the index is beyond the file's textures (the set stays loaded).
    qhgl::S_TEXTURE* GetTextureRecord() override;
    qhgl::CResource* GetTarget(std::uint32_t) override { return nullptr; }
    qhgl::CResource* TakeDeviceObject() override { return nullptr; }

    const char* GetPath() const { return m_path; }
    qhgl::CTextureSet* GetLoadedSet() const { return m_set; }
    // Frees the made texture and drops the set; the hook (when set) hears of it first.
    void Unload(CEngine* engine, CObject* object, StaticTextureReleaseHook hook);

private:
    std::int32_t m_textureIndex;
    const char* m_path;
    qhgl::CTextureSet* m_set = nullptr;
    qhgl::S_TEXTURE* m_texture = nullptr;
};

// The contents of a "ZevraMemoryAddressStatic" object: one texture of a set it does not own.
class CMemoryAddressStaticObject final : public CTextureResource {
public:
    CMemoryAddressStaticObject(qhgl::CTextureSet* set, std::int32_t textureIndex)
        : m_set(set), m_textureIndex(textureIndex) {}

    std::uint32_t GetTargetCount() const override { return 0; }
    qhgl::CResource* GetTexture() override { return nullptr; }
    // Texture "TID" (low 31 bits) of the set; null beyond the set.
    qhgl::S_TEXTURE* GetTextureRecord() override;
    qhgl::CResource* GetTarget(std::uint32_t) override { return nullptr; }
    qhgl::CResource* TakeDeviceObject() override { return nullptr; }

    // Keeps a copy of the given texture in a texture of its own; false when none can be made.
    bool SetTexture(const qhgl::S_TEXTURE* texture);
    const qhgl::S_TEXTURE* GetOwnCopy() const { return m_copy; }
    qhgl::CTextureSet* GetSet() const { return m_set; }
    // Writes the held copy back into the set's texture "TID" (with the hook set) and frees the copy.
    void Unload(CEngine* engine, CObject* object, StaticTextureReleaseHook hook);

private:
    qhgl::CTextureSet* m_set;
    std::int32_t m_textureIndex;
    qhgl::S_TEXTURE* m_copy = nullptr;
};

// The type info of both kinds: name, bases, properties and the optional release hook the application sets.
class CFilePathStaticTypeInfo final : public CRenderResourceTypeInfo {
public:
    enum class E_KIND : std::uint8_t { FILE_PATH, MEMORY_ADDRESS };
    explicit CFilePathStaticTypeInfo(E_KIND kind);

    ResultWord Create(CWorkerContext* context, CEngine* engine, CObject* object,
                      const CParameterList* list) override;
    void ReleaseContents(CWorkerContext* context, CEngine* engine, CObject* object) override;

    void SetReleaseHook(StaticTextureReleaseHook hook) { m_releaseHook = hook; }

private:
    E_KIND m_kind;
    StaticTextureReleaseHook m_releaseHook = nullptr;
};

// The type infos registered by RegisterFilePathStaticTextureKinds (for the application to set hooks).
CFilePathStaticTypeInfo& FilePathStaticTypeInfo();
CFilePathStaticTypeInfo& MemoryAddressStaticTypeInfo();

// Registers "ZevraFilePathBasedStatic", then "ZevraMemoryAddressStatic".
ResultWord RegisterFilePathStaticTextureKinds(CEngine* engine);

} // namespace wexo::impl_qhgl
