// Shell shaders: a surface drawn as a stack of shells, pass 0 the base surface and every further pass one
// layer whose colours, offset and height run from the first layer to the last. The layered form takes its
// constants from a layer ramp (tinted by the scene's blend colour when its binary names "BlendColor");
// the fur form interpolates the material colours per layer and adds a pore pattern transform.
#pragma once

#include "engine/core/math/math_types.h"
#include "engine/gfx/shader/shader.h"

namespace qhgl {

class CTexture;

// The layered shells' common base: passes, commit and defaults as the shader's, and the hook run after
// the last pass, which has nothing of its own to undo.
class CLayeredShellShaderBase : public CShader {
public:
    virtual void DisableTessellation() {}
};

// "vTF", "vOmega", "vASp", "FurUV" (0 to 3), then the layered shell's own ten (4 to 13).
const S_SHADER_PARAMETER_TABLE* GetLayeredShellDeclarations();

class CLayeredShellShader : public CLayeredShellShaderBase {
public:
    enum : s32 {
        kEndColourA = 4,
        kEndColourB,
        kLength,
        kLayerCount,
        kCurves,
        kOffset,
        kLayerOffset,
        kLayerColourA,
        kLayerSpecular,
        kLayerColourB,
    };
    CLayeredShellShader() { m_flags |= kShaderFlagDerived0001; }
    static const S_SHADER_PARAMETER_TABLE* ParameterList() { return GetLayeredShellDeclarations(); }
    // Open-ended: every pass up to the base passes plus the layer count.
    u32 GetPassCount() override;
    void DisableTessellation() override;
    bool SetPass(s32 n) override;
    s32 CommitParameters() override;
    bool InitializeParameters() override;

    s32 m_requestedPass = -1;
    s32 m_word1 = 0;
    s32 m_word2 = -1;
    s32 m_basePassCount = 0;
    s32 m_layerCount = 0;
    u8 m_savedBlend = 0;
    bool m_blendColour = false;
    u8 m_savedDepthWrite = 1;
    u32 m_savedStencilWriteMask = 0xFF;
};

class CFurShellShader : public CShader {
public:
    enum : s32 {
        kEmission,
        kRootColour,
        kEndColour,
        kPoreScale,
        kPoreScaleRotation,
        kPoreTranslation,
        kPoreMatrix,
        kLength,
        kLayerCount,
        kEvenLayers,
        kCurves,
        kFur,
        kParameterCount
    };
    CFurShellShader() { m_flags |= kShaderFlagDerived0001; }
    static const S_SHADER_PARAMETER_TABLE* ParameterList();
    u32 GetPassCount() override;
    // Writes the saved material colours back.
    void DisableTessellation();
    bool SetPass(s32 n) override;
    s32 CommitParameters() override;
    bool InitializeParameters() override;
    bool AcceptsVariation(const void* candidate, const void* requested) override;
    bool GetPoreSwitch() const;
    void SetPoreSwitch(bool on);

    f32 m_poreMatrix[8] = {};
    S_VECTOR4 m_savedColours[3] = {};
    s32 m_layerCount = 0;
};

// The names the shader factory's class table gives the two shell classes.
using CFurUtilShader = CLayeredShellShader;
using CFurShader = CFurShellShader;

// A set of equally sized textures, each held with a reference; released together.
class CShellTextureSet final : public CResource {
public:
    ~CShellTextureSet() override;
    void DeleteThis() override;
    CTexture** Textures() { return reinterpret_cast<CTexture**>(this + 1); }

    IMemoryAllocator* m_allocator = nullptr;
    s32 m_count = 0;
};
// Null when count is 0, a side is not positive, no allocator is at hand or a texture cannot be made.
CShellTextureSet* CreateShellTextureSet(CGraphicsDevice* device, s32 count, s32 width, s32 height, u32 mips,
                                        s32 format, u32 usage, u32 flags, IMemoryAllocator* allocator);

} // namespace qhgl
