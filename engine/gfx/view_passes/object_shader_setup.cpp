// Object shader set-up. The material-scale values are read from the key light's block at the positions of
// its layout; each group is skipped when its neutral bit is set.
#include "engine/gfx/view_passes/object_shader_setup.h"

#include <cmath>
#include <cstring>

#include "engine/core/math/matrix.h"
#include "engine/gfx/device/graphics_device.h"
#include "engine/gfx/view/common_view_setting.h"
#include "engine/gfx/view/material_scale_masks.h"
#include "engine/gfx/view_passes/pass_helpers.h"
#include "engine/scene/camera/framework_camera.h"

namespace wexo::impl_qhgl {

namespace {

// Render-state control bits.
constexpr std::uint32_t kRsEyeRotation = 1u << 0;
constexpr std::uint32_t kRsGBufferInputs = 1u << 1;
constexpr std::uint32_t kRsLateInput35 = 1u << 2;
constexpr std::uint32_t kRsStencilClass = 1u << 3;
constexpr std::uint32_t kRsSubsurfaceClass = 1u << 5;
constexpr std::uint32_t kRsMaterialClassA = 1u << 6;
constexpr std::uint32_t kRsMaterialClassB = 1u << 7;
constexpr std::uint32_t kRsClass40 = 1u << 9;
constexpr std::uint32_t kRsSubsurfaceReference = 1u << 10;
constexpr std::uint32_t kRsExposure = 1u << 11;
constexpr std::uint32_t kRsControl = 1u << 12;
constexpr std::uint32_t kRsKind69 = 1u << 13;
constexpr std::uint32_t kRsFrameFlag = 1u << 14;

constexpr std::int32_t kStencilAlways = 7;
constexpr float kTwoPi = 6.2831855f;

bool StartsWith(const char* name, const char* prefix) {
    return name != nullptr && std::strncmp(name, prefix, std::strlen(prefix)) == 0;
}

// The key light block and its masks.
struct S_BLOCK {
    const std::uint8_t* bytes = nullptr;
    std::uint32_t m1 = ~0u;
    std::uint32_t m2 = ~0u;

    bool Open1(std::uint32_t bit) const { return bytes != nullptr && (m1 >> bit & 1u) == 0; }
    bool Open2(std::uint32_t bit) const { return bytes != nullptr && (m2 >> bit & 1u) == 0; }
    float F(std::uint32_t offset) const {
        float v;
        std::memcpy(&v, bytes + offset, 4);
        return v;
    }
    void Floats(std::uint32_t offset, float* out, std::uint32_t count) const {
        std::memcpy(out, bytes + offset, count * 4);
    }
};

struct S_SETUP {
    S_SETUP(ObjectDrawState& drawState, IObjectShader& objectShader, const S_OBJECT_SHADER_INPUTS& inputs)
        : state(drawState), shader(objectShader), in(inputs) {}
    ObjectDrawState& state;
    IObjectShader& shader;
    const S_OBJECT_SHADER_INPUTS& in;
    const char* kind = nullptr;
    bool pb2 = false;
    std::uint32_t rs = 0;
    bool hasRs = false;
    bool exposure = false;
    bool boundBase = false;
    S_BLOCK block;
    float lightDirection[3] = {0, -1, 0};
};

void Bind(S_SETUP& s, std::uint32_t kind, const void* texture, bool addressOne = false) {
    s.shader.SetTexture(kind, texture, nullptr, addressOne);
}

bool VariationSelected(S_SETUP& s) {
    const S_RENDER_STATE_KEY* wanted = s.in.renderStateKey;
    bool stateChanged = false;
    S_RENDER_STATE_KEY current{};
    if (wanted != nullptr && s.shader.GetCurrentRenderStateKey(&current)) {
        stateChanged =
            std::memcmp(current.words, wanted->words, sizeof(current.words)) != 0 ||
            current.ninth != wanted->ninth ||
            (wanted->ninth != 0 && std::memcmp(current.extra, wanted->extra, sizeof(current.extra)) != 0);
    }
    bool switchChanged = false;
    const std::uint8_t none[3] = {0, 0, 0};
    const std::uint8_t* key = s.in.switchKey != nullptr ? s.in.switchKey : none;
    std::uint8_t held[3];
    if (s.shader.GetCurrentSwitchKey(held)) {
        switchChanged = std::memcmp(held, key, 3) != 0;
    } else {
        switchChanged = key[0] != 0 || key[1] != 0 || key[2] != 0;
    }
    if (!stateChanged && !switchChanged) {
        return true;
    }
    s.shader.UnbindIfCurrent();
    if (stateChanged) {
        s.shader.SelectRenderStateVariation(*wanted);
    }
    return !switchChanged || s.shader.SelectSwitchVariation(key);
}

void BindGBufferInputs(S_SETUP& s, std::uint32_t& frameFlags) {
    std::uint32_t rs = s.rs;
    if ((rs & (kRsMaterialClassA | kRsMaterialClassB)) != 0 && s.shader.HasFeature("GBuffer") &&
        (rs & kRsLateInput35) == 0) {
        rs |= kRsGBufferInputs | kRsStencilClass | kRsSubsurfaceClass;
    }
    if ((rs & (kRsGBufferInputs | kRsStencilClass | kRsSubsurfaceClass)) == 0) {
        return;
    }
    const std::int32_t fromOwnSource = s.in.gbufferInputs[0] == nullptr ? 1 : 0;
    s.shader.SetParameter("nTnsSpcSrc", 5, 1, &fromOwnSource);
    Bind(s, TEXTURE_GBUFFER_A, s.in.gbufferInputs[0]);
    Bind(s, TEXTURE_GBUFFER_B, s.in.gbufferInputs[1]);
    const void* input35 = s.in.gbufferInputs[2];
    bool stencilStep = true;
    if ((rs & kRsLateInput35) == 0 && input35 != nullptr) {
        if ((rs & (kRsStencilClass | kRsSubsurfaceClass)) != 0) {
            Bind(s, TEXTURE_GBUFFER_C, input35);
        } else {
            stencilStep = false;
        }
    }
    qhgl::CGraphicsDevice* device = s.state.device;
    if (stencilStep && (rs & kRsStencilClass) != 0 && device != nullptr && device->m_stencilEnable != 0) {
        std::uint32_t stencilClass = 0x10;
        std::uint32_t flag = 0x20000000u;
        if ((rs & kRsClass40) != 0) {
            stencilClass = 0x40;
            flag = 0x4000000u;
        } else if ((rs & kRsMaterialClassB) != 0 && (rs & kRsLateInput35) == 0) {
            stencilClass = 0x30;
            flag = 0x8000000u;
        } else if ((rs & kRsMaterialClassA) != 0) {
            stencilClass = 0x20;
            flag = 0x10000000u;
        }
        if ((rs & kRsSubsurfaceClass) != 0 &&
            (s.in.settings == nullptr || (s.in.settings->SelectedObjectsVisiblityFlag & (1u << 2)) != 0 ||
             (rs & (kRsMaterialClassA | kRsMaterialClassB)) != 0)) {
            stencilClass |= 0x80;
            flag |= 1u;
        }
        frameFlags |= flag;
        RecordStencilFunction(device, kStencilAlways, device->m_stencilRef | stencilClass,
                              device->m_stencilReadMask);
        s.state.flags.GBufferStencilSet = 1;
    }
    if ((rs & kRsLateInput35) != 0 && input35 != nullptr) {
        Bind(s, TEXTURE_GBUFFER_C, input35);
    }
}

void BindTextures(S_SETUP& s, std::uint32_t& frameFlags) {
    const ObjectTextureTable empty{};
    const ObjectTextureTable& t = s.in.textures != nullptr ? *s.in.textures : empty;
    S_OBJECT_BINDING_FLAGS& f = s.state.flags;
    if (s.pb2) {
        if (s.in.sceneTexture != nullptr) {
            Bind(s, TEXTURE_SCENE, s.in.sceneTexture);
        }
        s.hasRs = s.shader.GetRenderStateFlags(&s.rs);
        if (!s.hasRs) {
            s.rs = 0;
        } else {
            BindGBufferInputs(s, frameFlags);
        }
    }
    if (s.shader.HasFeature("GBuffer")) {
        frameFlags |= s.shader.HasFeature("PB2IndexedRamp") ? 0x4000u : 0u;
        frameFlags |= s.shader.HasFeature("IndexedRim") ? 0x8000u : 0u;
        frameFlags |= (s.rs & kRsFrameFlag) != 0 ? 0x10000u : 0u;
    }
    // Entry 0, or without it the settings' default base texture (none is kept by the settings yet).
    if (const void* base = t.Ready(0)) {
        Bind(s, s.pb2 ? TEXTURE_PB2_BASE : TEXTURE_BASE, base, s.pb2);
        s.boundBase = true;
    }
    struct S_PLAIN {
        std::uint32_t entry, kind;
    };
    for (const S_PLAIN& p : {S_PLAIN{2, TEXTURE_ENTRY2}}) {
        if (const void* tex = t.Ready(p.entry)) {
            Bind(s, p.kind, tex);
        }
    }
    if (s.in.patternTexture != nullptr) {
        Bind(s, TEXTURE_PATTERN, s.in.patternTexture);
    }
    if (s.in.auxiliaryTexture != nullptr) {
        Bind(s, TEXTURE_AUXILIARY, s.in.auxiliaryTexture);
    }
    if (const void* tex = t.Ready(3)) {
        Bind(s, TEXTURE_ENTRY3, tex);
    }
    if (const void* tex = t.Ready(4)) {
        Bind(s, TEXTURE_ENTRY4, tex);
    }
    const std::int32_t rampType = s.in.settings != nullptr ? s.in.settings->IndexedRampType : 0;
    if (t.Present(5) && rampType > 1) {
        if (const void* tex = t.Ready(5)) {
            Bind(s, TEXTURE_INDEXED_RAMP, tex);
        }
    } else {
        s.shader.BindIndexedRampTable();
        f.IndexedRampTablePending = 1;
    }
    if (s.in.outlinePass && StartsWith(s.kind, "OL")) {
        if (const void* tex = t.Ready(6)) {
            Bind(s, TEXTURE_OUTLINE, tex);
            f.OutlineTextureSet = 1;
        }
        if (s.block.bytes != nullptr && s.block.bytes[2441] != 0) {
            s.exposure = true; // "OutlineAutoHDRScaleExposure"
        }
    }
    if (const void* tex = t.Ready(7)) {
        Bind(s, TEXTURE_ENTRY7, tex);
    }
    if (s.shader.HasFeature("PB2Weathering")) {
        for (std::uint32_t layer = 0; layer < 4; ++layer) {
            if (const void* mask = t.Ready(10 + layer)) {
                s.shader.SetFeatureTexture("PB2Weathering", TEXTURE_ENTRY7, layer, mask);
                f.LayerTexturesSet = 1;
            }
            if (const void* mask = t.Ready(14 + layer)) {
                s.shader.SetFeatureTexture("PB2Weathering", TEXTURE_LAYER_MASK, layer, mask);
                f.LayerTexturesSet = 1;
            }
        }
    }
    if (const void* tex = t.Ready(8); tex != nullptr && s.shader.HasFeature("AlbedoRetouch")) {
        s.shader.SetFeatureTexture("AlbedoRetouch", TEXTURE_BASE, 0, tex);
        f.AlbedoRetouchSet = 1;
    }
    if (const void* tex = t.Ready(9); tex != nullptr && s.shader.HasFeature("Illustration")) {
        s.shader.SetFeatureTexture("Illustration", TEXTURE_ILLUSTRATION, 0, tex);
        f.IllustrationTextureSet = 1;
    }
    if (const void* tex = t.Ready(18); tex != nullptr && s.shader.HasFeature("EyeTwinkle")) {
        Bind(s, TEXTURE_EYE_TWINKLE, tex);
        f.EyeTwinkleTextureSet = 1;
        s.exposure = true;
    }
    if ((s.rs & kRsKind69) != 0) {
        if (const void* tex = t.Ready(19)) {
            Bind(s, TEXTURE_KIND69, tex);
            f.Kind69TextureSet = 1;
        }
    }
    if ((s.rs & kRsExposure) != 0 || s.exposure) {
        if (const void* tex = s.shader.GetSharedExposureTexture()) {
            Bind(s, TEXTURE_EXPOSURE, tex);
            f.ExposureTextureSet = 1;
        }
    }
    if (s.in.extraTexture22 != nullptr) {
        Bind(s, TEXTURE_EXTRA_A, s.in.extraTexture22);
    }
    if (s.in.extraTexture23 != nullptr) {
        Bind(s, TEXTURE_EXTRA_B, s.in.extraTexture23);
    }
    if (s.in.customSampler != nullptr) {
        s.shader.SetTexture(TEXTURE_SAMPLER_ONLY, nullptr, s.in.customSampler, false);
        f.CustomSamplerSet = 1;
    }
    if (s.block.Open2(8)) {
        float colours[8] = {};
        s.block.Floats(3352, colours, 3);
        s.block.Floats(3364, colours + 4, 3);
        if (s.shader.WriteFeatureRecord("HeightAmbient", colours, 8)) {
            f.HeightAmbientSet = 1;
        }
    }
}

// What a failed activation leaves: every texture of the binding step unbound again.
void UndoBindings(S_SETUP& s) {
    S_OBJECT_BINDING_FLAGS& f = s.state.flags;
    Bind(s, s.pb2 ? TEXTURE_PB2_BASE : TEXTURE_BASE, nullptr);
    if (s.pb2) {
        for (std::uint32_t kind : {TEXTURE_SCENE, TEXTURE_GBUFFER_A, TEXTURE_GBUFFER_B, TEXTURE_GBUFFER_C}) {
            Bind(s, kind, nullptr);
        }
    }
    for (std::uint32_t kind : {TEXTURE_ENTRY2, TEXTURE_PATTERN, TEXTURE_AUXILIARY, TEXTURE_ENTRY3,
                               TEXTURE_ENTRY4, TEXTURE_INDEXED_RAMP}) {
        Bind(s, kind, nullptr);
    }
    if (f.IndexedRampTablePending != 0) {
        s.shader.ReleaseIndexedRampTable();
        f.IndexedRampTablePending = 0;
    }
    Bind(s, TEXTURE_OUTLINE, nullptr);
    Bind(s, TEXTURE_ENTRY7, nullptr);
    if (f.LayerTexturesSet != 0) {
        for (std::uint32_t layer = 0; layer < 4; ++layer) {
            s.shader.SetFeatureTexture("PB2Weathering", TEXTURE_ENTRY7, layer, nullptr);
            s.shader.SetFeatureTexture("PB2Weathering", TEXTURE_LAYER_MASK, layer, nullptr);
        }
        f.LayerTexturesSet = 0;
    }
    if (f.AlbedoRetouchSet != 0) {
        s.shader.SetFeatureTexture("AlbedoRetouch", TEXTURE_BASE, 0, nullptr);
        f.AlbedoRetouchSet = 0;
    }
    if (f.IllustrationTextureSet != 0) {
        s.shader.SetFeatureTexture("Illustration", TEXTURE_ILLUSTRATION, 0, nullptr);
        f.IllustrationTextureSet = 0;
    }
    Bind(s, TEXTURE_EYE_TWINKLE, nullptr);
    Bind(s, TEXTURE_KIND69, nullptr);
    if (f.ExposureTextureSet != 0) {
        Bind(s, TEXTURE_EXPOSURE, nullptr);
        f.ExposureTextureSet = 0;
    }
    Bind(s, TEXTURE_EXTRA_A, nullptr);
    Bind(s, TEXTURE_EXTRA_B, nullptr);
    if (f.CustomSamplerSet != 0) {
        s.shader.SetTexture(TEXTURE_SAMPLER_ONLY, nullptr, nullptr, false);
        f.CustomSamplerSet = 0;
    }
    if (f.HeightAmbientSet != 0) {
        s.shader.ResetFeatureRecord("HeightAmbient");
        f.HeightAmbientSet = 0;
    }
}

void WriteKeyLightValues(S_SETUP& s) {
    const S_BLOCK& b = s.block;
    S_OBJECT_BINDING_FLAGS& f = s.state.flags;
    IObjectShader& sh = s.shader;
    if (b.Open1(2) && sh.HasFeature("Rim")) {
        const float scale = b.F(192);
        float g[3];
        b.Floats(196, g, 3);
        sh.SetParameter("rmScale", 1, 1, &scale);
        sh.SetParameter("rmGScale3", 3, 1, g);
        f.RimSet = 1;
    }
    if (b.Open1(17)) {
        const float rgb = b.F(208), alpha = b.F(212);
        const float fades[2] = {b.F(216), b.F(220)};
        sh.SetParameter("mTwinkleRGBScale", 1, 1, &rgb);
        sh.SetParameter("mTwinkleAlphaScale", 1, 1, &alpha);
        sh.SetParameter("mTwLtSdEfFade", 2, 1, fades);
    }
    if (b.Open2(4) && sh.HasFeature("EyeTwinkle")) {
        const float scale[2] = {b.F(3340), b.F(3344)};
        sh.SetParameter("etGScale", 2, 1, scale);
        const float fade = b.F(3348);
        sh.SetParameter("etGSdwFd", 1, 1, &fade);
        f.EyeTwinkleSet = 1;
    }
    if (b.Open1(5) && sh.HasFeature("AmbientOcc")) {
        const float scale = b.F(284), albedo = b.F(328);
        sh.SetParameter("fOccScaler", 1, 1, &scale);
        sh.SetParameter("fOccAlbScl", 1, 1, &albedo);
        f.OcclusionSet = 1;
    }
    if (sh.HasFeature("EmiMap")) {
        float scale = 0.0f;
        bool write = false;
        if (s.in.reflectiveShadowMapPass) {
            write = b.Open1(20);
            scale = std::fabs(b.bytes != nullptr ? b.F(444) : 0.0f);
        } else if (b.Open1(14)) {
            write = true;
            scale = s.in.absoluteEmission ? std::fabs(b.F(440)) : b.F(440);
        }
        if (write) {
            sh.SetParameter("emGScl", 1, 1, &scale);
            f.EmissionSet = 1;
        }
    }
    if (b.Open2(5)) {
        const float values[2] = {b.F(448), b.F(452)};
        if (sh.WriteFeatureRecord("AlbedoEmissive", values, 2)) {
            f.AlbedoEmissiveSet = 1;
        }
    }
    if (b.Open1(24) && sh.HasFeature("ShadowMask")) {
        const float fade = b.F(2452);
        sh.SetParameter("fSdmFade", 1, 1, &fade);
        f.ShadowMaskSet = 1;
    }
    if (b.Open1(26) && sh.HasFeature("Weathering")) {
        // Fades and wet scaler, the debug values, the dirt mask fades and repeats, the light direction.
        float record[21];
        record[0] = b.F(2460);
        record[1] = b.F(2464);
        record[2] = b.F(2468);
        record[3] = b.F(2480);
        record[4] = b.F(2472);
        const std::int32_t wetType = b.bytes[2476];
        std::memcpy(&record[5], &wetType, 4);
        std::memcpy(&record[6], b.bytes + 2772, 4);
        record[7] = b.F(2776);
        b.Floats(2484, record + 8, 8);
        std::memcpy(record + 16, s.lightDirection, 12);
        record[19] = record[20] = 0.0f;
        if (sh.WriteFeatureRecord("Weathering", record, 19)) {
            float dirt[64];
            b.Floats(2516, dirt, 64);
            for (int set = 0; set < 4; ++set) {
                dirt[set * 16 + 15] = 0.0f;
            }
            sh.SetParameter("wtDtPrms", 4, 16, dirt);
            f.WeatheringSet = 1;
        }
    }
    if (b.Open2(3)) {
        float fades[48];
        b.Floats(3148, fades, 48);
        sh.WriteFeatureRecord("PB2Weathering", fades, 48);
        f.LayerFadesSet = 1;
    }
    if (b.Open1(29) && sh.HasFeature("EnvMap")) {
        float scale[3];
        b.Floats(3068, scale, 3);
        sh.SetParameter("cScl", 3, 1, scale);
        f.EnvMapSet = 1;
    }
    if (b.Open1(31) && sh.HasFeature("Illustration")) {
        const float scale[2] = {b.F(3096), b.F(3100)};
        float fog[4];
        b.Floats(3104, fog, 4);
        sh.SetParameter("ilaScale", 2, 1, scale);
        sh.SetParameter("ilaFogColor", 4, 1, fog);
        f.IllustrationSet = 1;
    }
    if (b.Open2(2) && (s.rs & kRsEyeRotation) != 0) {
        float angles[3];
        b.Floats(3136, angles, 3);
        for (float& a : angles) {
            a = a < -kTwoPi ? -kTwoPi : (a > kTwoPi ? kTwoPi : a);
        }
        qhgl::S_MATRIX rotation;
        qhgl::MatrixFromEulerAngles(&rotation, angles[0], angles[1], angles[2]);
        float rows[12];
        for (int r = 0; r < 3; ++r) {
            rows[r * 4 + 0] = rotation.r[r].x;
            rows[r * 4 + 1] = rotation.r[r].y;
            rows[r * 4 + 2] = rotation.r[r].z;
            rows[r * 4 + 3] = 0.0f;
        }
        sh.SetParameter("mW2E", 4, 3, rows);
        f.EyeRotationSet = 1;
    }
    if (b.Open2(6)) {
        float record[13];
        b.Floats(2292, record, 13);
        record[9] *= 0.017453292f; // "HatchingShadow_UVRot" in degrees
        if (sh.WriteFeatureRecord("HatchingShadow", record, 13)) {
            f.HatchingShadowSet = 1;
        }
    }
    if (b.Open1(25) && IsFurKindName(s.kind)) {
        f.FurSet = 1;
        sh.SetSharedFurZWriteThreshold(b.F(2456));
    }
}

void WriteFrameValues(S_SETUP& s) {
    S_OBJECT_BINDING_FLAGS& f = s.state.flags;
    IObjectShader& sh = s.shader;
    if (s.in.settings != nullptr && (s.in.settings->LightDiffuseOcclusion & 1) == 0 &&
        sh.HasFeature("AmbientOcc")) {
        const float zero[2] = {0.0f, 0.0f};
        sh.SetParameter("fDiffuseOcclusion", 2, 1, zero);
        f.OcclusionSet = 1;
    }
    f.TessellationActive = sh.HasTessellationPrograms() ? 1 : 0;
    if (sh.HasFeature("PNTriangles")) {
        if (s.block.Open2(0)) {
            const float height = s.block.F(3120);
            sh.SetParameter("fHeightScale", 1, 1, &height);
            f.HeightScaleSet = 1;
        }
        const float factor = f.HeightScaleSet != 0 ? 32.0f : 1.0f;
        const float factors[4] = {factor, factor, factor, factor};
        sh.SetParameter("vTessFactors", 4, 1, factors);
    }
    if (sh.WriteFeatureRecord("AlbedoRetouch2", s.lightDirection, 3)) {
        f.AlbedoRetouch2Set = 1;
    }
    if (sh.WriteFeatureRecord("OcclusionRetouch", s.lightDirection, 3)) {
        f.OcclusionRetouchSet = 1;
    }
}

} // namespace

bool IsFurKindName(const char* name) {
    if (name == nullptr) {
        return false;
    }
    const std::size_t length = std::strlen(name);
    return (length >= 5 && (StartsWith(name, "PBFUR") || StartsWith(name, "FURUT"))) ||
           (length >= 6 && StartsWith(name, "PB2FUR"));
}

bool SetupObjectShader(ObjectDrawState& state, IObjectShader& shader, const S_OBJECT_SHADER_INPUTS& in) {
    S_SETUP s(state, shader, in);
    s.kind = shader.GetKindName();
    s.pb2 = StartsWith(s.kind, "PB2");
    if (in.keyLightBlock != nullptr) {
        s.block.bytes = in.keyLightBlock;
        std::memcpy(&s.block.m1, in.keyLightBlock + MaterialScaleBlock::MaterialScaleNeutralMask, 4);
        std::memcpy(&s.block.m2, in.keyLightBlock + MaterialScaleBlock::MaterialScaleNeutralMask2, 4);
    }
    if (in.keyLightDirection != nullptr) {
        std::memcpy(s.lightDirection, in.keyLightDirection, sizeof(s.lightDirection));
    }
    // 1. Variation.
    if (!VariationSelected(s)) {
        return false;
    }
    // 2. Textures.
    std::uint32_t ownFlags = 0;
    std::uint32_t& frameFlags = state.frameDrawFlags != nullptr ? *state.frameDrawFlags : ownFlags;
    BindTextures(s, frameFlags);
    if (!s.pb2) {
        std::uint32_t rs = 0;
        s.rs = shader.GetRenderStateFlags(&rs) ? rs & kRsSubsurfaceReference : 0u;
        if (shader.HasFeature("RenderStateControl") && shader.IsRenderStateControlActive()) {
            state.flags.RenderStateControl = 1;
        }
    } else if ((s.rs & kRsControl) != 0) {
        state.flags.RenderStateControl = 1;
    }
    // 3. Activation.
    if (!shader.Activate()) {
        UndoBindings(s);
        return false;
    }
    // 4. Depth writes, the subsurface stencil reference and the per-shader integers.
    qhgl::CGraphicsDevice* device = state.device;
    if (device != nullptr) {
        state.flags.DepthWriteWasOn = device->m_depthWriteEnable != 0 ? 1 : 0;
        if (device->m_stencilEnable != 0 &&
            (shader.HasFeature("SSSTransmit") || (s.rs & kRsSubsurfaceReference) != 0)) {
            RecordStencilFunction(device, kStencilAlways, device->m_stencilRef | 0x80u, 0xFF);
        }
    }
    if (in.settings != nullptr && shader.HasFeature("ParallaxMap")) {
        const std::int32_t samples = in.settings->ParallaxShowType;
        shader.SetParameter("nPlxExtraSampleNum", 5, 1, &samples);
    }
    if (in.attenuationCurveType > 0 && shader.HasFeature("BranchCurveType")) {
        shader.SetParameter("nAttCurvType", 5, 1, &in.attenuationCurveType);
        shader.SetParameter("nIESIndex", 5, 1, &in.iesIndex);
    }
    // 5-6. Key light and frame values.
    WriteKeyLightValues(s);
    WriteFrameValues(s);
    return true;
}

} // namespace wexo::impl_qhgl
