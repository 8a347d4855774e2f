// The velocity shader: models drawn with last frame's bone palette and camera matrices available to the
// vertex stage, so that the programs can output per-pixel motion, with blending set for its passes.
#pragma once

#include "engine/core/math/math_types.h"
#include "engine/gfx/shader/shader.h"

namespace qhgl {

class CTexture;
struct S_SHADER_CAMERA;

class CVelocityShader : public CShader {
public:
    static constexpr u32 kPaletteRows = 1536;
    static constexpr u32 kBlendWord = 0x551100;
    enum : s32 {
        kRowPreviousPalette = 0,
        kRowPreviousWorldToProjection,
        kRowWorldToView,
        kRowPreviousWorldToView
    };

    CVelocityShader();
    static const S_SHADER_PARAMETER_TABLE* ParameterList();
    ~CVelocityShader() override;
    void DeleteThis() override;
    // Prepares the device's blending for the passes; one pass.
    u32 GetPassCount() override;
    s32 CommitParameters() override;
    bool InitializeParameters() override;
    bool AcceptsVariation(const void* candidate, const void* requested) override;
    // Restores the blending GetPassCount saved (the end of the passes).
    void DisableTessellation();

    // Binds parameter 0 to 3 x count caller rows; no rows (or count 0) removes the outside storage.
    void SetPreviousBonePalette(const S_VECTOR4* rows, u32 count);
    void SetCameraMatrices(const S_SHADER_CAMERA& current, const S_SHADER_CAMERA& previous);
    void SetSourceTexture(CTexture* texture);
    // Clamped to 1 to 8.
    void SetSwitchLevel(s32 level);
    s32 GetSwitchLevel() const;

    CTexture* m_source = nullptr;
    S_VECTOR4 m_palette[kPaletteRows] = {};
    S_MATRIX m_previousWorldToProjection{};
    S_MATRIX m_worldToView{};
    S_MATRIX m_previousWorldToView{};
    u8 m_savedBlendEnable = 0;
    u32 m_savedBlendWord = 0;
};

} // namespace qhgl
