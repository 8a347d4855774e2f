// Material library shaders: a material selects up to four entries of the library embedded in the shader's
// binary, by index or by name; every commit copies their values into four constant arrays and binds the
// library's texture. The switch form adds the material texture-switch update.
#pragma once

#include "engine/gfx/shader/shader.h"
#include "engine/gfx/shaders/refractive_shaders.h"

namespace qhgl {

class CMaterialLibrary;

class CMaterialLibraryShader : public CShader {
public:
    enum : s32 { kSlotCount, kIndices, kScale, kSlotsA, kSlotsB, kSlotsC, kSlotsD, kParameterCount };
    static constexpr u32 kSlots = 4;
    static constexpr s32 kLibraryTextureKind = 130;

    static const S_SHADER_PARAMETER_TABLE* ParameterList();
    ~CMaterialLibraryShader() override;
    s32 CommitParameters() override;
    // "MBIdx" lists the library's entries; other records as the base.
    u32 CountListItems(const S_SHADER_DEFAULT_RECORD* record) override;
    u32 GetListItem(char* buffer, u32 capacity, const S_SHADER_DEFAULT_RECORD* record, u32 n) override;
    // The base, then the lines of "MBName" looked up by name into the elements of "MBIdx".
    void ResolveParameterHandles(S_SHADER_PARAMETER_REFERENCE_LIST* list) override;
    // Loads the binary's embedded library (a library that fails to load leaves none) and binds the arrays.
    bool InitializeParameters() override;
    void ApplySamplerBindings(S_SAMPLER_DESCRIPTIONS* descriptions) override;
    bool AcceptsVariation(const void* candidate, const void* requested) override;

    // The current row's values (-1 for the texture states without a row) and the requested states.
    s32 GetSlotCountSwitch() const { return RowWord(m_currentVariation, 0, 0); }
    s32 GetTexture129State() const { return RowWord(m_currentVariation, 1, -1); }
    s32 GetTexture128State() const { return RowWord(m_currentVariation, 2, -1); }
    void SetTexture129State(s32 v);
    void SetTexture128State(s32 v);
    // Counted replacement.
    void SetLibrary(CMaterialLibrary* library);

    f32 m_b[kSlots][4] = {};
    f32 m_c[kSlots][4] = {};
    f32 m_d[kSlots][4] = {};
    f32 m_a[kSlots][4] = {};
    CMaterialLibrary* m_library = nullptr;
    s32 m_libraryTextureSlot = 0;
    S_MATERIAL_SWITCH_OPTIONS m_options;

protected:
    s32 RowWord(const void* row, u32 i, s32 fallback) const;
    void FillSlots();
    void UpdateTextureStates();
};

class CMaterialLibrarySwitchShader : public CMaterialLibraryShader {
public:
    s32 CommitParameters() override;
    bool AcceptsVariation(const void* candidate, const void* requested) override;
};

// The names the shader-set rows give the two forms.
using CMotionBlurShader = CMaterialLibraryShader;
using CMotionBlur2Shader = CMaterialLibrarySwitchShader;

} // namespace qhgl
