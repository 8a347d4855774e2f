// Texture sets outside the archives: "ZevraFilePathBasedTextures" turns one texture file into a set whose
// every texture is also an object of its own; "ZevraQhidFilePathBasedTextures" fills a set from the
// texture objects an id table lists by index and name.
#pragma once

#include <cstdint>

#include "engine/framework/type_info.h"
#include "engine/gfx/renderresource/render_resource_kind.h"

namespace wexo::impl_qhgl {

inline constexpr std::uint32_t kTexturesRenderKindHash = 0x3059B9C3u; // "Textures"
inline constexpr std::uint32_t kRenderState3DCategoryHash = TypeHash("TypeInfo::Object::Render::State::3D");
inline constexpr std::uint32_t kFilePathTexturesKindHash =
    TypeHash("TypeInfo::Object::Render::State::3D::ZevraFilePathBasedTextures");
inline constexpr std::uint32_t kQhidFilePathTexturesKindHash =
    TypeHash("TypeInfo::Object::Render::State::3D::ZevraQhidFilePathBasedTextures");

// One entry line of an id table: the texture index and the name hash of the texture object.
struct S_ID_TABLE_ENTRY {
    std::int32_t index;
    std::uint32_t nameHash;
};
// Calls `visit` for each entry line of the zero-terminated table text (lines whose first cell is empty or
// starts with ';', and lines without a second cell, are skipped); answers the number of entry lines.
std::uint32_t ReadIdTable(const char* text, void (*visit)(void* user, const S_ID_TABLE_ENTRY& entry),
                          void* user);

class CFilePathTexturesTypeInfo final : public CRenderResourceTypeInfo {
public:
    enum class E_KIND : std::uint8_t { TEXTURE_FILE, ID_TABLE };
    explicit CFilePathTexturesTypeInfo(E_KIND kind);

    ResultWord Create(CWorkerContext* context, CEngine* engine, CObject* object,
                      const CParameterList* list) override;
    // The id-table kind's one step: build every listed object, then put their textures into the set.
    ResultWord BuildStep(CWorkerContext* context, CEngine* engine, CObject* object, std::uint32_t* step,
                         bool* failed) override;
    void ReleaseContents(CWorkerContext* context, CEngine* engine, CObject* object) override;

private:
    ResultWord CreateFromTextureFile(CWorkerContext* context, CEngine* engine, CObject* object,
                                     const CParameterList* list);
    ResultWord CreateFromIdTable(CWorkerContext* context, CEngine* engine, CObject* object,
                                 const CParameterList* list);

    E_KIND m_kind;
};

// Registers "ZevraFilePathBasedTextures"; "ZevraQhidFilePathBasedTextures" has its own step (its place in
// the registration order differs).
ResultWord RegisterFilePathTexturesKind(CEngine* engine);
ResultWord RegisterQhidFilePathTexturesKind(CEngine* engine);

} // namespace wexo::impl_qhgl
