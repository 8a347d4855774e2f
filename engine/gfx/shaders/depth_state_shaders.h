// Pass shaders that change the device's depth state for one pass and restore it afterwards: drawing at the
// near end of the depth range (or against a given depth target), keeping off the far end, and drawing
// without depth writes.
#pragma once

#include "engine/gfx/device/render_context.h"
#include "engine/gfx/shader/shader.h"

namespace qhgl {

class CRenderTarget;

class CNearZShader : public CShader {
public:
    static constexpr s32 kKindDepthTarget = 0x7FFFFFFF;
    bool SetPass(s32 n) override;
    void InvalidatePass() override;
    // Kind 0x7FFFFFFF only: the owner when it is a render target, else none.
    void SetTexture(s32 kind, void* record, void* owner) override;

    CRenderTarget* m_depthTarget = nullptr;
    S_ENGINE_VIEWPORT m_savedViewport{};
    u32 m_passState = 0;
};

class CFE4LandConstantColorShader : public CShader {
public:
    bool SetPass(s32 n) override;
    void InvalidatePass() override;

    S_ENGINE_VIEWPORT m_savedViewport{};
    u32 m_passState = 0;
};

class CConstantNoWriteZShader : public CShader {
public:
    bool SetPass(s32 n) override;
    void InvalidatePass() override;

    u8 m_savedDepthWrite = 1;
};

} // namespace qhgl
