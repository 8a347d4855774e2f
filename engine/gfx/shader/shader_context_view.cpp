// View, fog, material, skinning and shadow parameters the shared shader context derives from the view
// environment, the active shader's fog mode, the material colour key and the skinning setup.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/math/matrix.h"
#include "engine/core/math/vector.h"
#include "engine/gfx/shader/shader_context.h"

namespace qhgl {

namespace {

constexpr f32 kFloatMax = 3.4028235e38f;
constexpr f32 kMinimumDensity = 0.000011920929f;
constexpr f32 kInverseFourPi = 0.07957747f;
constexpr f32 kThreeOverSixteenPi = 0.059683103f;

// log(0.05) / log(2): the exponential forms reach 5 % at the end distance.
f32 FogExponent() {
    static const f32 k = f32(std::log(0.05) / std::log(2.0));
    return k;
}

f32 Reciprocal(f32 from, f32 to) {
    return to <= from ? kFloatMax : 1.0f / (to - from);
}

S_VECTOR4 ReadVector(const CShaderParameterBlock* block, s32 n) {
    S_VECTOR4 v;
    std::memcpy(&v, block->Record(n).value, 16);
    return v;
}

} // namespace

void CShaderContext::SetViewEnvironment(const S_SHADER_VIEW_ENVIRONMENT* environment) {
    m_environment = environment ? environment : &m_defaultEnvironment;
    m_environmentData = nullptr;
    RefreshFromEnvironment();
}

void CShaderContext::SetViewEnvironmentData(const S_SHADER_VIEW_ENVIRONMENT_DATA* data) {
    m_environment = data ? &data->environment : &m_defaultEnvironment;
    m_environmentData = data;
    RefreshFromEnvironment();
}

S_VECTOR4 CShaderContext::RefreshFromEnvironment() {
    for (u32 k = 0; k < E_LIGHT_KIND_COUNT; ++k)
        UpdateEnvironmentLights(k, 0, m_environment->lightCounts[k]);
    m_blocks[E_CONTEXT_BLOCK_LIGHT]->SetVector4(kLightAmbient, &m_environment->ambient.x);
    const S_SHADER_CAMERA* camera = m_environment->camera ? m_environment->camera : &m_builtinCamera;
    m_camera = camera;
    CShaderParameterBlock* cameraBlock = m_blocks[E_CONTEXT_BLOCK_CAMERA];
    cameraBlock->SetVector4(kCameraEye, &camera->eye.x);
    const f32 range = camera->farDistance - camera->nearDistance;
    const f32 depth[4] = {1.0f / range, -camera->nearDistance / range, range, camera->nearDistance};
    cameraBlock->SetVector4(kCameraDepth, depth);
    m_blocks[E_CONTEXT_BLOCK_TRANSFORM]->SetMatrix(kTransformW2P, &camera->viewProjection[0].x);
    SetWorldView(camera->view);
    return UpdateFog(m_environment->fog);
}

void CShaderContext::SetWorldView(const S_MATRIX& view) {
    CShaderParameterBlock* global = m_blocks[E_CONTEXT_BLOCK_GLOBAL];
    auto* storage =
        static_cast<S_VECTOR4*>(CShaderParameterBlock::StoragePointer(global->Record(kGlobalWorldView)));
    if (storage == nullptr)
        return;
    S_MATRIX transposed;
    MatrixTranspose4x4(&transposed, &view);
    std::memcpy(storage, &transposed, sizeof(transposed));
    MarkParameterRangeDirty(global, kGlobalWorldView, 0, 3);
}

void CShaderContext::UpdateDerivedTransforms() {
    CShaderParameterBlock* transform = m_blocks[E_CONTEXT_BLOCK_TRANSFORM];
    CShaderParameterBlock* global = m_blocks[E_CONTEXT_BLOCK_GLOBAL];
    const u64 used = global->HasActiveSet() ? global->ActiveSet()->activeMask : ~u64(0);
    const auto* rows = static_cast<const S_VECTOR4*>(
        CShaderParameterBlock::StoragePointer(transform->Record(kTransformL2W)));
    if (rows == nullptr)
        return;
    // Three float4 rows hold the columns of a 4 x 3 transform.
    S_MATRIX local;
    local[0] = {rows[0].x, rows[1].x, rows[2].x, 0};
    local[1] = {rows[0].y, rows[1].y, rows[2].y, 0};
    local[2] = {rows[0].z, rows[1].z, rows[2].z, 0};
    local[3] = {rows[0].w, rows[1].w, rows[2].w, 1};
    const u64 dirty = transform->m_dirtyMask;
    const bool localDirty = dirty & CShaderParameterBlock::Bit(kTransformL2W);
    if ((used >> kGlobalL2P & 1) && (localDirty || (dirty & CShaderParameterBlock::Bit(kTransformW2P)))) {
        const auto* w2p = static_cast<const S_MATRIX*>(
            CShaderParameterBlock::StoragePointer(transform->Record(kTransformW2P)));
        auto* l2p = static_cast<S_MATRIX*>(CShaderParameterBlock::StoragePointer(global->Record(kGlobalL2P)));
        if (w2p != nullptr && l2p != nullptr) {
            *l2p = MatrixMultiply(local, w2p);
            global->m_dirtyMask |= CShaderParameterBlock::Bit(kGlobalL2P);
        }
    }
    if ((used >> kGlobalL2WT & 1) && localDirty) {
        auto* l2wt =
            static_cast<S_VECTOR4*>(CShaderParameterBlock::StoragePointer(global->Record(kGlobalL2WT)));
        S_MATRIX inverse;
        if (l2wt != nullptr && MatrixInverseAffine(&inverse, &local)) {
            // Stored as rows holding the inverse's columns, like "mL2W".
            l2wt[0] = {inverse[0].x, inverse[1].x, inverse[2].x, inverse[3].x};
            l2wt[1] = {inverse[0].y, inverse[1].y, inverse[2].y, inverse[3].y};
            l2wt[2] = {inverse[0].z, inverse[1].z, inverse[2].z, inverse[3].z};
            MarkParameterRangeDirty(global, kGlobalL2WT, 0, 3);
        }
    }
}

S_VECTOR4 CShaderContext::UpdateFog(const S_SHADER_FOG& fog) {
    m_fog = fog;
    CShaderParameterBlock* lights = m_blocks[E_CONTEXT_BLOCK_LIGHT];
    CShaderParameterBlock* global = m_blocks[E_CONTEXT_BLOCK_GLOBAL];
    const bool active = m_fogEnabled && fog.kind != 0 && m_fogMode != 0;
    if (active && (m_fogMode == 4 || m_fogMode == 7))
        m_fogUpdatePending = 1;
    if (!(m_fogMode == 4 && active))
        lights->SetVector4(kLightFogColour, &fog.colour.x);
    const s32 mode = m_fogMode == 5 ? fog.kind : m_fogMode;
    const f32 k = FogExponent();
    const f32 h = Reciprocal(fog.start, fog.end);
    const f32 density = std::max(fog.middleOrDensity, kMinimumDensity);
    S_VECTOR4 c{0, 0, 0, 0};
    auto* scat =
        static_cast<S_VECTOR4*>(CShaderParameterBlock::StoragePointer(global->Record(kGlobalScattering)));
    if (m_fogSubMode == 1) {
        if (active) {
            if (mode == 6) {
                UpdateThreePointFog(fog);
                c = {fog.middleOrDensity, fog.end, 0, 0};
            } else if (mode == 7) {
                c = {density, 1.0f / density, fog.factor3, fog.factor4};
            } else if (mode >= 1 && mode <= 3) {
                const f32 l = mode == 1 ? 1.0f : mode == 2 ? -k : std::sqrt(-k);
                c = {l * h, -l * fog.start * h, 0, 0};
            }
        }
    } else if (active) {
        switch (mode) {
        case 1:
            c = {-h, fog.end * h, 0, 0};
            break;
        case 2:
            c = {k * h, -fog.start * k * h, 0, 0};
            break;
        case 3: {
            const f32 squares = fog.end * fog.end - fog.start * fog.start;
            const f32 h2 = fog.end <= fog.start ? -kFloatMax : k / squares;
            c = {h2, -fog.start * fog.start * h2, 0, 0};
            break;
        }
        case 4:
            c = {h, -fog.start * h, 0, 0};
            break;
        case 6:
            UpdateThreePointFog(fog);
            c = {fog.middleOrDensity, fog.end, 0, 0};
            break;
        case 7:
            c = {density, 1.0f / density, fog.factor3, fog.factor4};
            break;
        default:
            break;
        }
    } else if (mode == 1) {
        c = {0, 1, 0, 0};
    } else if (mode == 4 && scat != nullptr) {
        std::memset(scat, 0, 4 * sizeof(S_VECTOR4));
        scat[3].w = 1.0f;
        m_fogUpdatePending = 0;
        MarkParameterRangeDirty(global, kGlobalScattering, 0, 4);
    } else if (mode == 7 && scat != nullptr) {
        scat[0] = {0, 0, 0, fog.start};
        scat[1] = {0, 0, 0, fog.end};
        scat[2] = {0, 0, 0, 0};
        scat[3] = {0, 0, 0, 1};
        m_fogUpdatePending = 0;
        MarkParameterRangeDirty(global, kGlobalScattering, 0, 4);
        c = {density, 1.0f / density, fog.factor3, fog.factor4};
    }
    if (m_fogMode == 5)
        c.w = f32(fog.kind);
    lights->SetVector4(kLightFog, &c.x);
    return c;
}

void CShaderContext::UpdateThreePointFog(const S_SHADER_FOG& fog) {
    CShaderParameterBlock* global = m_blocks[E_CONTEXT_BLOCK_GLOBAL];
    const f32 a = fog.middleOrDensity <= fog.start ? kFloatMax : -1.0f / (fog.middleOrDensity - fog.start);
    const f32 b = fog.end <= fog.middleOrDensity ? kFloatMax : -1.0f / (fog.end - fog.middleOrDensity);
    const f32 m = std::clamp(fog.factor3, 0.0f, 1.0f);
    const f32 first[4] = {a, b, m, 1.0f - m};
    global->SetVector4(kGlobalThreePointFog1, first);
    const S_VECTOR4 second = Vector4Subtract(fog.colour, fog.colour2);
    global->SetVector4(kGlobalThreePointFog2, &second.x);
}

void CShaderContext::UpdateScattering() {
    CShaderParameterBlock* global = m_blocks[E_CONTEXT_BLOCK_GLOBAL];
    auto* s = static_cast<f32*>(CShaderParameterBlock::StoragePointer(global->Record(kGlobalScattering)));
    if (s == nullptr)
        return;
    const S_SHADER_FOG& f = m_fog;
    const S_VECTOR4 sun = m_environment->lightCounts[E_LIGHT_DIRECTIONAL] > 0 && m_environment->lights[0]
                              ? m_environment->lights[0][1]
                              : S_VECTOR4{0, 0, 0, 0};
    const f32 sunChannel[3] = {sun.x, sun.y, sun.z};
    const f32 g = f.asymmetry;
    for (int i = 0; i < 3; ++i) {
        s[i] = f.rayleigh[i];
        s[4 + i] = f.mie[i];
        const f32 sum = f.rayleigh[i] + f.mie[i];
        const f32 si = (f.rayleigh[i] > 0 ? f.scale / sum : sum) * sunChannel[i];
        s[12 + i] = si * f.mie[i] * (1 - g * g) * kInverseFourPi;
        s[8 + i] = si * f.rayleigh[i] * kThreeOverSixteenPi;
    }
    s[3] = f.start;
    s[7] = f.end;
    s[15] = 1 + g * g;
    s[11] = -2 * g;
    MarkParameterRangeDirty(global, kGlobalScattering, 0, 4);
}

void CShaderContext::UpdateScatteringWithAmbient() {
    CShaderParameterBlock* global = m_blocks[E_CONTEXT_BLOCK_GLOBAL];
    auto* s = static_cast<f32*>(CShaderParameterBlock::StoragePointer(global->Record(kGlobalScattering)));
    if (s == nullptr)
        return;
    const S_SHADER_FOG& f = m_fog;
    S_VECTOR4 ambient = f.colour;
    if (m_hemisphereAmbientFromLights) {
        ambient = m_environment->ambient;
        for (s32 i = 0; i < m_environment->lightCounts[E_LIGHT_HEMISPHERE] && m_environment->lights[3]; ++i)
            ambient = Vector4Add(ambient, m_environment->lights[3][3 * i + 2]);
    }
    const S_VECTOR4 sun = m_environment->lightCounts[E_LIGHT_DIRECTIONAL] > 0 && m_environment->lights[0]
                              ? m_environment->lights[0][1]
                              : S_VECTOR4{0, 0, 0, 0};
    const f32 sunChannel[3] = {sun.x, sun.y, sun.z};
    const f32 ambientChannel[3] = {ambient.x, ambient.y, ambient.z};
    const f32 g = f.asymmetry;
    const f32 inverseLog2 = f32(-1.0 / std::log(2.0));
    for (int i = 0; i < 3; ++i) {
        const f32 sum = f.rayleigh[i] + f.mie[i];
        s[i] = sum * inverseLog2;
        const f32 si = (std::fabs(sum) > kMinimumDensity ? f.scale / sum : sum) * sunChannel[i];
        s[12 + i] = si * f.mie[i] * (1 - g) * (1 - g) * kInverseFourPi;
        s[8 + i] = si * f.rayleigh[i] * kThreeOverSixteenPi;
        s[4 + i] = ambientChannel[i] * f.factor4;
    }
    s[3] = f.colour.w;
    s[15] = 1 + g * g;
    s[11] = -2 * g;
    s[7] = ambient.w;
    MarkParameterRangeDirty(global, kGlobalScattering, 0, 4);
}

void CShaderContext::SetMaterialColourKey(u32 key, const S_VECTOR4* colours) {
    CShaderParameterBlock* material = m_blocks[E_CONTEXT_BLOCK_MATERIAL];
    const S_VECTOR4 white{1, 1, 1, 1}, black{0, 0, 0, 1};
    if (key != m_materialColourKey) {
        const u32 changed = key ^ m_materialColourKey;
        auto bit = [&](u32 b) { return (key >> b & 1) ? 1.0f : 0.0f; };
        if (changed & 0xFF) {
            const f32 source[4] = {bit(1), bit(5), 1 - bit(5), 1 - bit(1)};
            material->SetVector4(4, source);
            if (!(key & 0x01)) {
                material->SetVector4(0, &m_colourScale.x);
                m_lastDiffuse = white;
            }
            if (!(key & 0x10)) {
                material->SetVector4(1, &m_colourScale.x);
                m_lastAmbient = white;
            }
        }
        if (changed & 0xFF00) {
            material->SetBool(6, s32((key >> 8) & 0xF));
            const f32 source[4] = {bit(9), bit(13), 0, 0};
            material->SetVector4(5, source);
            if (!(key & 0x100))
                material->SetVector4(2, &black.x);
            if (!(key & 0x1000))
                material->SetVector4(3, &black.x);
        }
        m_materialColourKey = key;
    }
    if (colours == nullptr)
        return;
    if (key & 0x01)
        SetDiffuseColour(colours[0]);
    if (key & 0x10)
        SetAmbientColour(colours[1]);
    if (key & 0x100)
        material->SetVector4(2, &colours[2].x);
    if (key & 0x1000)
        material->SetVector4(3, &colours[3].x);
}

void CShaderContext::SetDiffuseColour(const S_VECTOR4& colour) {
    if (std::memcmp(&colour, &m_lastDiffuse, sizeof(colour)) == 0)
        return;
    m_lastDiffuse = colour;
    CShaderParameterBlock* material = m_blocks[E_CONTEXT_BLOCK_MATERIAL];
    const S_VECTOR4 scaled = Vector4Multiply(colour, m_colourScale);
    std::memcpy(material->Record(0).value, &scaled, 16);
    material->Record(0).source = E_SHADER_PARAMETER_SOURCE_INLINE;
    material->m_dirtyMask |= CShaderParameterBlock::Bit(0);
}

void CShaderContext::SetAmbientColour(const S_VECTOR4& colour) {
    if (std::memcmp(&colour, &m_lastAmbient, sizeof(colour)) == 0)
        return;
    m_lastAmbient = colour;
    CShaderParameterBlock* material = m_blocks[E_CONTEXT_BLOCK_MATERIAL];
    const S_VECTOR4 scaled = Vector4Multiply(colour, m_colourScale);
    std::memcpy(material->Record(1).value, &scaled, 16);
    material->Record(1).source = E_SHADER_PARAMETER_SOURCE_INLINE;
    material->m_dirtyMask |= CShaderParameterBlock::Bit(1);
}

void CShaderContext::SetBlendCount(s32 n) {
    CShaderParameterBlock* global = m_blocks[E_CONTEXT_BLOCK_GLOBAL];
    s32 stored;
    std::memcpy(&stored, global->Record(kGlobalBlendLoop).value, 4);
    if (stored == n && global->Record(kGlobalBlendLoop).source == E_SHADER_PARAMETER_SOURCE_INLINE)
        return;
    global->SetInt(kGlobalBlendLoop, n);
    const s32 skin[3] = {n >> 1 & 1, n & 1, n >> 2 & 1};
    global->SetValues(kGlobalSkin, 0, 3, skin);
    auto* mask = static_cast<f32*>(CShaderParameterBlock::StoragePointer(global->Record(kGlobalWeightMask)));
    if (mask != nullptr) {
        for (s32 i = 0; i < 8; ++i)
            mask[i] = i < n ? 1.0f : 0.0f;
        MarkParameterRangeDirty(global, kGlobalWeightMask, 0, 2);
    }
}

void CShaderContext::UpdateShadowMapMode() {
    CShaderParameterBlock* global = m_blocks[E_CONTEXT_BLOCK_GLOBAL];
    const s32 a = m_shadowSampleCount;
    if (a == 0) {
        const s32 off[3] = {0, 0, 0};
        global->SetValues(kGlobalShadowMap, 0, 3, off);
        return;
    }
    s32 b;
    if (a & 4) {
        global->SetInt(kGlobalShadowLoop, 8 * a - 28);
        S_VECTOR4 jitter = ReadVector(global, kGlobalJitter);
        jitter.z = 1.0f / f32(16 * a - 48);
        global->SetVector4(kGlobalJitter, &jitter.x);
        b = 3;
    } else {
        b = a < 8 ? a - 1 : 3;
    }
    const s32 mode[3] = {1, b & 1, b >> 1 & 1};
    global->SetValues(kGlobalShadowMap, 0, 3, mode);
}

void CShaderContext::SetShadowMatrices(const S_MATRIX* matrices, u32 count) {
    CShaderParameterBlock* transform = m_blocks[E_CONTEXT_BLOCK_TRANSFORM];
    count = std::min(count, 4u);
    if (transform == nullptr || matrices == nullptr || count == 0)
        return;
    transform->SetMatrixRange(kTransformW2S, 0, count, &matrices[0].r[0].x);
    S_MATRIX viewToWorld{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
    if (m_camera != nullptr)
        InvertMatrixInto(&viewToWorld, &m_camera->view);
    S_MATRIX relative[4];
    for (u32 i = 0; i < count; ++i)
        MatrixMultiply(&relative[i], &viewToWorld, &matrices[i]);
    transform->SetMatrixRange(kTransformP2S, 0, count, &relative[0].r[0].x);
}

void CShaderContext::UpdateShadowDepthPlane() {
    CShaderParameterBlock* transform = m_blocks[E_CONTEXT_BLOCK_TRANSFORM];
    const f32 n = m_shadowDepthNear, f = m_shadowDepthFar;
    S_VECTOR4 plane{0, 0, 0, 1};
    const auto* w2p =
        static_cast<const S_MATRIX*>(CShaderParameterBlock::StoragePointer(transform->Record(kTransformW2P)));
    if (f > n && w2p != nullptr) {
        const f32 scale = -1.0f / (f - n);
        const S_MATRIX& m = *w2p;
        plane = {m[0].w * scale, m[1].w * scale, m[2].w * scale, (m[3].w - f) * scale};
    }
    const auto* w2s =
        static_cast<const S_MATRIX*>(CShaderParameterBlock::StoragePointer(transform->Record(kTransformW2S)));
    if (w2s != nullptr) {
        S_MATRIX inverse;
        MatrixInverseTo(&inverse, w2s);
        plane = Vector4Transform(plane, &inverse);
    }
    m_blocks[E_CONTEXT_BLOCK_GLOBAL]->SetVector4(kGlobalShadowPlane, &plane.x);
}

} // namespace qhgl
