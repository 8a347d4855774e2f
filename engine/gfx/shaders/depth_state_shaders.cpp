// Depth-state pass shaders: the depth range, depth writes or depth target a pass sets, and their restoring.
#include "engine/gfx/shaders/depth_state_shaders.h"

#include <algorithm>
#include <cstring>

#include "engine/gfx/device/display_list_commands.h"
#include "engine/gfx/device/graphics_device.h"
#include "engine/gfx/device/render_target.h"
#include "engine/gfx/shader/shader_context.h"

namespace qhgl {

namespace {

enum : u32 { kStateWritesOn = 0x1, kStateViewport = 0x2 };

bool ReversedDepth(const CShader* shader) {
    const S_SHADER_CAMERA* camera = shader->m_context != nullptr ? shader->m_context->m_camera : nullptr;
    if (camera == nullptr)
        return false;
    u32 flags;
    std::memcpy(&flags, &camera->extra[2], 4);
    return (flags & 2) != 0;
}

void RecordDepthWrites(CGraphicsDevice* device, u8 on) {
    device->WriteCommand(dl::SetDepthWriteEnable, on, nullptr, 0);
    device->m_depthWriteEnable = on;
}

// Moves the viewport's depth range to [low, high] unless it already is at the end it keeps to; answers the
// state bit of a change.
u32 NarrowDepthRange(CGraphicsDevice* device, bool reversed, f32 low, f32 high, S_ENGINE_VIEWPORT* saved) {
    S_ENGINE_VIEWPORT v = device->GetCurrentViewport();
    const bool already =
        reversed ? (v.minDepth == 1.0f && v.maxDepth >= 1.0f) : (v.minDepth == 0.0f && v.maxDepth <= 0.0f);
    if (already)
        return 0;
    *saved = v;
    v.minDepth = low;
    v.maxDepth = high;
    device->SetViewport(v);
    return kStateViewport;
}

void RestoreState(CGraphicsDevice* device, u32 state, const S_ENGINE_VIEWPORT& saved) {
    if ((state & kStateWritesOn) && device->m_depthWriteEnable)
        RecordDepthWrites(device, 0);
    if (state & kStateViewport)
        device->SetViewport(saved);
}

} // namespace

// ---- Near Z ----

void CNearZShader::SetTexture(s32 kind, void* /*record*/, void* owner) {
    if (kind != kKindDepthTarget)
        return;
    m_depthTarget = dynamic_cast<CRenderTarget*>(static_cast<CResource*>(owner));
}

bool CNearZShader::SetPass(s32 n) {
    if (!CShader::SetPass(n) || m_device == nullptr)
        return false;
    CGraphicsDevice* d = m_device;
    const bool reversed = ReversedDepth(this);
    if (m_depthTarget != nullptr) {
        CRenderTarget* colour[8] = {};
        const u32 count = std::min<u32>(d->GetCurrentRenderTargetCount(), 8);
        m_passState = 0;
        for (u32 i = 0; i < count; ++i) {
            colour[i] = d->GetCurrentRenderTarget(i);
            m_passState |= 1u << i;
        }
        return d->PushRenderTargetsWithDepth(colour, m_depthTarget, count, false, 0x10, 0,
                                             reversed ? 0.0f : 1.0f, 0);
    }
    u32 state = 0;
    if (!d->m_depthWriteEnable) {
        RecordDepthWrites(d, 1);
        state |= kStateWritesOn;
    }
    state |= reversed ? NarrowDepthRange(d, true, 1.0f, 1.0f, &m_savedViewport)
                      : NarrowDepthRange(d, false, 0.0f, 0.0f, &m_savedViewport);
    m_passState = state;
    return true;
}

void CNearZShader::InvalidatePass() {
    if (m_device != nullptr) {
        if (m_depthTarget != nullptr)
            m_device->PopRenderTargets(1u << 30);
        else
            RestoreState(m_device, m_passState, m_savedViewport);
    }
    m_passState = 0;
    CShader::InvalidatePass();
}

// ---- Land constant colour ----

bool CFE4LandConstantColorShader::SetPass(s32 n) {
    if (!CShader::SetPass(n) || m_device == nullptr)
        return false;
    CGraphicsDevice* d = m_device;
    u32 state = 0;
    if (!d->m_depthWriteEnable) {
        RecordDepthWrites(d, 1);
        state |= kStateWritesOn;
    }
    state |= ReversedDepth(this) ? NarrowDepthRange(d, true, 9.9999997e-5f, 1.0f, &m_savedViewport)
                                 : NarrowDepthRange(d, false, 0.0f, 0.99989998f, &m_savedViewport);
    m_passState = state;
    return true;
}

void CFE4LandConstantColorShader::InvalidatePass() {
    if (m_device != nullptr)
        RestoreState(m_device, m_passState, m_savedViewport);
    m_passState = 0;
    CShader::InvalidatePass();
}

// ---- No depth writes ----

bool CConstantNoWriteZShader::SetPass(s32 n) {
    if (!CShader::SetPass(n) || m_device == nullptr)
        return false;
    m_savedDepthWrite = m_device->m_depthWriteEnable;
    if (m_savedDepthWrite)
        RecordDepthWrites(m_device, 0);
    return true;
}

void CConstantNoWriteZShader::InvalidatePass() {
    if (m_device != nullptr && m_device->m_depthWriteEnable != m_savedDepthWrite)
        RecordDepthWrites(m_device, m_savedDepthWrite);
    CShader::InvalidatePass();
}

} // namespace qhgl
