// What the kinds' initializers give a new shader beyond its binary: the standard material defaults with
// their ramp textures, the curvature texture, the renderer's ambient parameter object, tree wind and the
// application's own shader features.
#pragma once

#include <cstdint>

#include "engine/core/types.h"

namespace qhgl {
class CResource;
class CShader;
class CTexture;
} // namespace qhgl

namespace wexo {
class CEngine;
}

namespace wexo::impl_qhgl {

// Engine objects the material set-ups bind by name hash, and the texture usages they bind them under.
constexpr std::uint32_t kRampTextureNameHash = 0x989A6441u;
constexpr std::uint32_t kCurvatureTextureNameHash = 0xB5A2E543u;
constexpr qhgl::s32 kRampTextureUsage = 135;       // feature "OPRamp"
constexpr qhgl::s32 kIndexedRampTextureUsage = 36; // feature "IndexedRamp"
constexpr qhgl::s32 kCurvatureTextureUsage = 128;
// Flag bit of the usage record for binaries with the "AlphaTest" feature.
constexpr std::uint32_t kUsageFlagAlphaTest = 0x100u;

// Binds the engine object registered under `nameHash` to `shader` under `usage` when it is a static texture
// with contents (its instance a `CTextureResource` holder, sampled through its texture record): the object
// keeps one strong reference more (dropped by ReleaseNamedStaticTexture) and is built to completion on this
// thread first. True when a texture was bound.
bool BindNamedStaticTexture(CEngine* engine, qhgl::CShader* shader, std::uint32_t nameHash, qhgl::s32 usage);
// Unbinds `usage` and drops the strong reference the bind took (the bind's tests are repeated).
void ReleaseNamedStaticTexture(CEngine* engine, qhgl::CShader* shader, std::uint32_t nameHash,
                               qhgl::s32 usage);

// The standard material parameters at their defaults, the ramp textures of "OPRamp" and "IndexedRamp", and
// the alpha-test bit of the usage record. Cannot fail.
void SetStandardMaterialDefaults(CEngine* engine, qhgl::CShader* shader);
// Undoes the ramp-texture binds of the material defaults.
void ReleaseRampTextures(CEngine* engine, qhgl::CShader* shader);

// The ambient parameter object of the engine's renderer (null without a renderer or without an object).
qhgl::CResource* GetRendererAmbientParameterObject(const CEngine* engine);
// Gives a physically based shader the object (one reference taken, the old one dropped); a null object or a
// shader without the physically based layer is left as it is. True when stored.
bool SetShaderAmbientParameters(qhgl::CShader* shader, qhgl::CResource* object);

// Makes sure the descriptors of the application's shader features are registered; later calls do nothing.
void RegisterApplicationShaderFeatures();

} // namespace wexo::impl_qhgl

namespace qhgl {

// Tree wind: record 0 := direction, record 1 := 0.1 * sqrt(0.01 * a * c), record 2 := b, record 16 := c,
// each written (and marked dirty) only when it changes. Records the shader's block lacks are skipped.
void SetTreeWindParameters(CShader* shader, const f32 direction[3], f32 a, f32 b, f32 c);

} // namespace qhgl
