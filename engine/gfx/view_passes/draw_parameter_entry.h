// The draw of one mesh of a model: the bindings of each draw record of a parameter entry, recorded only
// where they differ from what the previous draw of the range bound, then the draw itself with the
// alpha-test, blend and subsurface stencil passes of the record.
#pragma once

#include <cstdint>

#include "engine/core/hash.h"
#include "engine/gfx/view/frame_parameters.h"
#include "engine/gfx/view_passes/object_draw_state.h"

namespace qhgl {
class CGraphicsDevice;
}

namespace wexo::impl_qhgl {

// A draw record of a parameter entry (56 bytes; see the field comments for the bit fields).
struct S_DRAW_RECORD {
    std::uint32_t unused0;
    std::uint32_t constants; // bits 0-9 first extra record, 20-29 count
    std::uint32_t joints;    // bits 0-9 first joint, 20-27 count, 28-31 switch word index
    std::uint32_t drawFlags; // bits 0-12 named position, 13-22 named count, 23-26 topology, 27-30
                             // index binding, 31 indexed
    std::uint32_t bindings;  // bits 0-3 layout key, 4-11 first stream, 12-15 stream count, 16-19 state
                             // word, 20-23 material, 24-27 texture set, 28-31 sampler set
    std::uint32_t stencilOperands[2];
    std::uint32_t first;         // first vertex or index
    std::uint32_t count;         // bit 31: the whole index buffer, instanced
    std::uint32_t blendKey;      // kNoBlendKey: none
    std::uint32_t alphaFunction; // kNoAlphaFunction: none
    std::uint32_t unused44;
    void* customDraw;
};
static_assert(sizeof(S_DRAW_RECORD) == 56);

inline constexpr std::uint32_t kNoBlendKey = 0xBBBB55u;
inline constexpr std::uint32_t kNoAlphaFunction = 0x7FFFFFFFu;
inline constexpr std::uint32_t kTessellationTopology = 8;
inline constexpr std::uint32_t kAlphaFunctionGreaterEqual = 4;

// The parameter names whose values are chosen per view or kept off the shader.
inline constexpr std::uint32_t kRimScaleParameterHash = qhgl::ComputeNameHash("rmScale3");
inline constexpr std::uint32_t kRimSharpParameterHash = qhgl::ComputeNameHash("rmSharp");
inline constexpr std::uint32_t kDitherAlphaParameterHash = qhgl::ComputeNameHash("vDithAlp");

// What the entry draw needs of the shader system and the renderer: the shader side of every binding and
// the parameters the shared blocks hold. The shader system implements it.
class IParameterEntryShader {
public:
    // Variation choice of a switch word (bits 32-35, 48-63, 0-31, 36-47 of the word).
    virtual void PrepareDraw(void* shader, std::uint32_t a, std::uint32_t b, std::uint32_t c,
                             std::uint32_t d) = 0;
    virtual bool WantsTwoPalettes(void* shader) = 0;
    // Binds `rows` rows of four floats as the joint palette (0 rows unbinds).
    virtual void BindJointPalette(void* shader, const float* rows, std::uint32_t rowCount) = 0;
    virtual void BindExtraRecords(void* shader, const void* records, std::uint32_t count) = 0;
    virtual void SetStateKey(void* shader, std::uint32_t key, const SMaterialRecord* record) = 0;
    // The shared block's alpha-reference parameter; and the light context's.
    virtual void SetAlphaReference(float value) = 0;
    virtual void SetLightContextAlphaReference(void* lightContext, float value) = 0;
    virtual void SetMaterial(void* shader, const void* textureSet, const void* sampler,
                             std::uint32_t samplerValue) = 0;
    virtual void SetTextureByName(void* shader, std::uint32_t reg, std::uint32_t kind, std::uint32_t count,
                                  const void* data) = 0;
    virtual void SetDitherAlpha(float value) = 0;
    virtual void SetPrimitiveCountTriple(std::uint32_t count) = 0;
    virtual bool HasPendingParameters(void* shader) = 0;
    virtual void Commit(void* shader) = 0;
    // Lets the shader draw a custom draw object itself (begin, commit, its passes, end).
    virtual void DrawCustom(void* shader, void* object) = 0;

protected:
    ~IParameterEntryShader() = default;
};

// Draws every draw record of `entry`; answers how many there were (0 without slot 11). `transform` (4x4,
// row vectors) carries the joint palette when given; `lightBlock` is a material-scale block.
std::uint32_t DrawParameterEntry(ObjectDrawState& state, bool alphaPass, const float* transform,
                                 const SParameterEntry& entry, void* shader, std::uint32_t slot,
                                 const std::uint8_t* lightBlock, void* lightContext, std::uint32_t subsurface,
                                 bool velocity, bool tessellation);

// The renderer's draw of one record with its stencil pass; the shader is null when nothing of it changed.
void DrawRecord(ObjectDrawState& state, const S_DRAW_RECORD& record, void* shader, std::uint32_t stencilMode,
                bool tessellation);

} // namespace wexo::impl_qhgl
