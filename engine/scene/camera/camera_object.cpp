// Camera object: construction, placement, commit into the framework camera, saved state and view set-up.
#include "engine/scene/camera/camera_object.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <new>

#include "engine/core/allocator.h"
#include "engine/core/math/matrix.h"
#include "engine/core/math/quaternion.h"
#include "engine/core/math/vector.h"
#include "engine/core/spin_lock.h"
#include "engine/framework/engine.h"
#include "engine/framework/object.h"
#include "engine/framework/type_info.h"
#include "engine/scene/camera/camera_type_info.h"
#include "engine/scene/camera/camera_variant.h"
#include "engine/scene/camera/post_effect_params.h"
#include "engine/scene/camera/sky_derivation.h"

namespace wexo::impl_qhgl {
namespace {

using qhgl::S_MATRIX;
using qhgl::S_QUATERNION;
using qhgl::S_VECTOR4;

constexpr qhgl::AllocationTag kCameraTag{0x3069};
constexpr float kEpsilon = 1.1920929e-05f;

S_VECTOR4 RotatedAxis(const S_QUATERNION& q, const S_VECTOR4& axis) {
    S_VECTOR4 out;
    qhgl::QuaternionRotateVector(&out, &q, &axis);
    out = qhgl::Vector3Normalize(out);
    out.w = 0.0f;
    return out;
}

S_QUATERNION LoadQuaternion(const float q[4]) {
    return S_QUATERNION{q[0], q[1], q[2], q[3]};
}

// The saved copy holds every field except the viewport rectangle and the two flag words.
void CopySavedFields(CameraParameterBlock& destination, const CameraParameterBlock& source) {
    const float viewport[4] = {destination.ViewportX, destination.ViewportY, destination.ViewportWidth,
                               destination.ViewportHeight};
    const u32 stateFlags = destination.StateFlags;
    const u32 optionFlags = destination.OptionFlags;
    destination = source;
    destination.ViewportX = viewport[0];
    destination.ViewportY = viewport[1];
    destination.ViewportWidth = viewport[2];
    destination.ViewportHeight = viewport[3];
    destination.StateFlags = stateFlags;
    destination.OptionFlags = optionFlags;
}

template <typename T, std::size_t N> void CopyArray(T (&destination)[N], const T (&source)[N]) {
    std::memcpy(destination, source, sizeof(T) * N);
}

} // namespace

namespace {

constexpr E_CAMERA_ROW kPublishedRows[CAMERA_REF_COUNT] = {
    CAMERA_ROW_CloudDecalMap,
    CAMERA_ROW_CloudDensityMap,
    CAMERA_ROW_CloudDensityNoiseMap,
    CAMERA_ROW_CloudHeightNoiseMap,
    CAMERA_ROW_CloudCircleNoiseMap,
    CAMERA_ROW_CloudCircleNormalMap,
    CAMERA_ROW_CloudParticleNormalMap,
    CAMERA_ROW_VolumetricCloudNoiseMap,
    CAMERA_ROW_VolumetricCloudCirrusMap,
    CAMERA_ROW_Sky2PlaneSTATableMap,
    CAMERA_ROW_SkylightSTATableMap,
    CAMERA_ROW_Sky2Controller,
    CAMERA_ROW_Sky2EarthSurfaceMap,
    CAMERA_ROW_Sky2MoonSurfaceMap,
    CAMERA_ROW_Sky2MilkyWayMap,
    CAMERA_ROW_Sky2StarMap,
    CAMERA_ROW_StatisticalOceanSurfaceMap,
    CAMERA_ROW_StatisticalOceanReflectMap,
    CAMERA_ROW_StatisticalOceanWaveMap,
    CAMERA_ROW_StatisticalOceanBubbleMap,
    CAMERA_ROW_StatisticalOceanBubbleReflectanceMap,
    CAMERA_ROW_StatisticalOceanHeightMap,
    CAMERA_ROW_StatisticalOceanWaveAndBubbleMaskMap,
    CAMERA_ROW_StatisticalOceanRippleTexture,
    CAMERA_ROW_CausticsMap,
    CAMERA_ROW_StarsMap0,
    CAMERA_ROW_StarsMap1,
    CAMERA_ROW_StarsMap2,
    CAMERA_ROW_StarsMap3,
    CAMERA_ROW_LightShaftNoiseMap,
    CAMERA_ROW_SkyDomeDisplaysetFactory,
    CAMERA_ROW_SnowNormalMap,
    CAMERA_ROW_SnowMaskMap,
    CAMERA_ROW_RippleNormalMap,
    CAMERA_ROW_RippleHeightMaskMap,
    CAMERA_ROW_RippleFadeInSpotMaskMap,
    CAMERA_ROW_RippleFadeOutSpotMaskMap,
    CAMERA_ROW_RainDropMap,
    CAMERA_ROW_RainDropSplashMap,
    CAMERA_ROW_RainDropHeightMaskMap,
    CAMERA_ROW_SnowDropFragmentMap,
    CAMERA_ROW_EffectCustomRefractionMap,
    CAMERA_ROW_ShIrradianceVolume,
    CAMERA_ROW_MultiProjectionMap,
    CAMERA_ROW_MultiProjectionNormalMap,
    CAMERA_ROW_MultiProjectionReflectanceMap,
    CAMERA_ROW_MultiProjectionGlossinessMap,
    CAMERA_ROW_MultiProjectionEmissiveMap,
    CAMERA_ROW_DecalAlbedoMap,
    CAMERA_ROW_DecalNormalMap,
    CAMERA_ROW_DecalReflectanceMap,
    CAMERA_ROW_DecalGlossinessMap,
    CAMERA_ROW_DecalEmissiveMap,
    CAMERA_ROW_EffectDecalAlbedoMap,
    CAMERA_ROW_EffectDecalNormalMap,
    CAMERA_ROW_EffectDecalReflectanceMap,
    CAMERA_ROW_EffectDecalGlossinessMap,
    CAMERA_ROW_EffectDecalEmissiveMap,
    CAMERA_ROW_GrassPigmentMap,
    CAMERA_ROW_LocalAmbientSpecularMap,
    CAMERA_ROW_PostEffect3LensPreset,
    CAMERA_ROW_PostEffect3HdrLut,
    CAMERA_ROW_PostEffect3LdrLut,
    CAMERA_ROW_NONE, // HdrLutCurrent
    CAMERA_ROW_NONE, // LdrLutCurrent
    CAMERA_ROW_NONE, // HdrLutNext
    CAMERA_ROW_NONE, // LdrLutNext
    CAMERA_ROW_PostEffect3ExternalDiaphragmImage,
    CAMERA_ROW_PostEffect3ExternalStarBurstImage,
    CAMERA_ROW_PostEffect2ColorCorrectionTexture,
    CAMERA_ROW_IESLightProfilesMap,
    CAMERA_ROW_CubicArrayShadowMap,
    CAMERA_ROW_PlanarArrayShadowMap,
    CAMERA_ROW_CubicArrayExponentialShadowMap,
    CAMERA_ROW_PlanarArrayExponentialShadowMap,
    CAMERA_ROW_MergedPatternMap,
    CAMERA_ROW_OfflinePatternMap,
    CAMERA_ROW_VideoStreamset,
    CAMERA_ROW_SkylightDependingParamsObjectNameHash,
    CAMERA_ROW_SDFTerrainHeightMap,
    CAMERA_ROW_PlaceableLocationManagerObjectNameHash,
};

constexpr const char* kRowNames[CAMERA_ROW_COUNT] = {
    "ListContainerObjectNameHash",
    "LocalizedSkylightObjectNameHash",
    "LocalizedPostEffect3ParamsObjectNameHash",
    "SkylightDependingParamsObjectNameHash",
    "IllusionParamsObjectNameHash",
    "CloudDecalMap",
    "CloudDensityMap",
    "CloudDensityNoiseMap",
    "CloudHeightNoiseMap",
    "CloudCircleNoiseMap",
    "CloudCircleNormalMap",
    "CloudParticleNormalMap",
    "VolumetricCloudNoiseMap",
    "VolumetricCloudCirrusMap",
    "Sky2PlaneSTATableMap",
    "SkylightSTATableMap",
    "Sky2Controller",
    "Sky2EarthSurfaceMap",
    "Sky2MoonSurfaceMap",
    "Sky2MilkyWayMap",
    "Sky2StarMap",
    "StatisticalOceanSurfaceMap",
    "StatisticalOceanReflectMap",
    "StatisticalOceanWaveMap",
    "StatisticalOceanBubbleMap",
    "StatisticalOceanBubbleReflectanceMap",
    "StatisticalOceanHeightMap",
    "StatisticalOceanWaveAndBubbleMaskMap",
    "StatisticalOceanRippleTexture",
    "CausticsMap",
    "StarsMap0",
    "StarsMap1",
    "StarsMap2",
    "StarsMap3",
    "LightShaftNoiseMap",
    "SkyDomeDisplaysetFactory",
    "SnowNormalMap",
    "SnowMaskMap",
    "RippleNormalMap",
    "RippleHeightMaskMap",
    "RippleFadeInSpotMaskMap",
    "RippleFadeOutSpotMaskMap",
    "RainDropMap",
    "RainDropSplashMap",
    "RainDropHeightMaskMap",
    "SnowDropFragmentMap",
    "EffectDecalAlbedoMap",
    "EffectDecalNormalMap",
    "EffectDecalReflectanceMap",
    "EffectDecalGlossinessMap",
    "EffectDecalEmissiveMap",
    "EffectCustomRefractionMap",
    "ShIrradianceVolume",
    "MultiProjectionMap",
    "MultiProjectionNormalMap",
    "MultiProjectionReflectanceMap",
    "MultiProjectionGlossinessMap",
    "MultiProjectionEmissiveMap",
    "DecalAlbedoMap",
    "DecalNormalMap",
    "DecalReflectanceMap",
    "DecalGlossinessMap",
    "DecalEmissiveMap",
    "GrassPigmentMap",
    "LocalAmbientSpecularMap",
    "PostEffect3LensPreset",
    "PostEffect3HdrLut",
    "PostEffect3LdrLut",
    "PostEffect3ExternalDiaphragmImage",
    "PostEffect3ExternalStarBurstImage",
    "PostEffect2ColorCorrectionTexture",
    "IESLightProfilesMap",
    "CubicArrayShadowMap",
    "PlanarArrayShadowMap",
    "CubicArrayExponentialShadowMap",
    "PlanarArrayExponentialShadowMap",
    "MergedPatternMap",
    "OfflinePatternMap",
    "VideoStreamset",
    "SDFTerrainHeightMap",
    "PlaceableLocationManagerObjectNameHash",
};

} // namespace

const char* GetCameraRowName(E_CAMERA_ROW row) {
    return row < CAMERA_ROW_COUNT ? kRowNames[row] : nullptr;
}

E_CAMERA_ROW FindCameraRow(std::string_view name) {
    for (u32 row = 0; row < CAMERA_ROW_COUNT; ++row) {
        if (name == kRowNames[row]) {
            return static_cast<E_CAMERA_ROW>(row);
        }
    }
    return CAMERA_ROW_NONE;
}

E_CAMERA_ROW GetPublishedRow(E_CAMERA_REFERENCE reference) {
    return reference < CAMERA_REF_COUNT ? kPublishedRows[reference] : CAMERA_ROW_NONE;
}

S_VECTOR4 GetQuaternionForwardAxis(const S_QUATERNION& q) {
    return RotatedAxis(q, S_VECTOR4{0.0f, 0.0f, 1.0f, 0.0f});
}

S_VECTOR4 GetQuaternionUpAxis(const S_QUATERNION& q) {
    return RotatedAxis(q, S_VECTOR4{0.0f, 1.0f, 0.0f, 0.0f});
}

namespace {
S_LENS_INPUTS MakeLensInputs(const CameraParameterBlock& b) {
    return S_LENS_INPUTS{b.LensSimulationObjectDistance,
                         b.LensSimulationInfiniteFocalLength,
                         std::sqrt(b.Aspect * b.Aspect + 1.0f),
                         b.Aspect,
                         b.LensSimulationFStop,
                         b.LensSimulationExposureDial,
                         b.LightAdaptedScale,
                         b.DarkAdaptedScale};
}
} // namespace

void CCameraObject::ComputeLensFieldOfView(const CEngine* /*engine*/, float* out,
                                           const u32* flagOverride) const {
    if (out == nullptr || IsOrthographic()) {
        return;
    }
    const u32 flag =
        flagOverride != nullptr ? *flagOverride : static_cast<u32>(m_working.LensSimulationExtensionFlag);
    const CObject* hdrLut = m_held[CAMERA_ROW_PostEffect3HdrLut];
    const CObject* lensPreset = m_held[CAMERA_ROW_PostEffect3LensPreset];
    if ((flag & 1u) != 0 || (hdrLut == nullptr && lensPreset == nullptr)) {
        *out = m_working.FieldOfView;
        return;
    }
    const S_LENS_INPUTS inputs = MakeLensInputs(m_working);
    if (hdrLut != nullptr) {
        *out = ComputeLensFovDefault(inputs);
    } else if (const S_LENS_DATA* lens = GetLensPresetLensData(lensPreset)) {
        *out = ComputeLensFovFromPreset(inputs, *lens);
    }
    // A preset without lens data leaves the output as it was.
}

u32 GetRenderSettingsOptionWord(const CEngine* /*engine*/) {
    return 0;
}

CCameraObject::CCameraObject(bool orthographic) {
    SetCameraParameterDefaults(m_working);
    // The framework camera starts from cleared storage; its constructor sets only what it owns.
    m_frameworkCamera.~CWEXOCamera();
    std::memset(static_cast<void*>(&m_frameworkCamera), 0, sizeof(m_frameworkCamera));
    new (&m_frameworkCamera) CWEXOCamera();
    ClearSavedParameters(SavedParameters);
    m_frameworkCamera.SetOrthographic(orthographic);
    PublishReferences(*this);
}

void CCameraObject::Lock() {
    qhgl::SpinLockAcquireBits(&LockWord, kCameraLockBit);
}

void CCameraObject::Unlock() {
    qhgl::SpinLockReleaseBits(&LockWord, kCameraLockBit);
}

// ---- placement ----

bool CCameraObject::Attach(qhgl::IMemoryAllocator& objectAllocator, s32 attachIndex, s32 index,
                           const S_VECTOR4 transform[3]) {
    if (attachIndex != -1) {
        return false;
    }
    if (m_attachment == nullptr) {
        void* storage = objectAllocator.Allocate(sizeof(CSecondaryAttachment), &kCameraTag);
        if (storage == nullptr) {
            return false;
        }
        m_attachment = new (storage) CSecondaryAttachment{};
    }
    m_attachment->attachType = -1;
    m_attachment->index = index;
    m_attachment->scale = transform[0];
    m_attachment->rotation = transform[1];
    m_attachment->translation = transform[2];
    return true;
}

bool CCameraObject::Detach(qhgl::IMemoryAllocator& objectAllocator) {
    if (m_attachment != nullptr) {
        m_attachment->~CSecondaryAttachment();
        objectAllocator.Free(m_attachment);
        m_attachment = nullptr;
    }
    return true;
}

void CCameraObject::AddWorldPosition(const float delta[3]) {
    for (int i = 0; i < 3; ++i) {
        m_working.WorldPosition[i] += delta[i];
    }
}

void CCameraObject::AddWorldRotation(const float delta[4]) {
    const S_QUATERNION d = LoadQuaternion(delta);
    const S_QUATERNION current = LoadQuaternion(m_working.WorldQuaternion);
    S_QUATERNION q;
    qhgl::QuaternionMultiply(&q, &d, &current);
    qhgl::QuaternionNormalize(&q, &q);
    SetLocalQuaternion(&q.x);
}

void CCameraObject::SetWorldPosition(const float position[4]) {
    if (m_attachment == nullptr) {
        SetLocalPosition(position);
        return;
    }
    // Carry the point into the parent's frame, then undo the parent's scale.
    float rotation[4];
    GetWorldQuaternion(rotation);
    const S_QUATERNION r = LoadQuaternion(rotation);
    const S_VECTOR4 p{position[0], position[1], position[2], 1.0f};
    S_MATRIX m1;
    qhgl::MatrixFromQuaternionTranslation(&m1, &r, &p);
    S_MATRIX m2;
    qhgl::MatrixFromQuaternionTranslation(&m2, &m_attachment->rotation, &m_attachment->translation);
    qhgl::MatrixInverseRigid(&m2, &m2);
    const S_MATRIX product = qhgl::MatrixMultiply4x4(m1, &m2);
    const S_VECTOR4 t = product.r[3];
    float scale[3];
    GetWorldScale(scale);
    m_working.WorldPosition[0] = t.x / scale[0];
    m_working.WorldPosition[1] = t.y / scale[1];
    m_working.WorldPosition[2] = t.z / scale[2];
}

void CCameraObject::SetWorldQuaternion(const float rotation[4]) {
    if (m_attachment == nullptr) {
        SetLocalQuaternion(rotation);
        return;
    }
    S_QUATERNION parentInverse;
    qhgl::QuaternionConjugate(&parentInverse, &m_attachment->rotation);
    const S_QUATERNION r = LoadQuaternion(rotation);
    S_QUATERNION q;
    qhgl::QuaternionMultiply(&q, &parentInverse, &r);
    qhgl::QuaternionNormalize(&q, &q);
    SetLocalQuaternion(&q.x);
}

void CCameraObject::GetWorldPosition(float out[4]) const {
    const float* p = m_working.WorldPosition;
    if (m_attachment == nullptr) {
        out[0] = p[0];
        out[1] = p[1];
        out[2] = p[2];
        out[3] = 1.0f;
        return;
    }
    const CSecondaryAttachment& a = *m_attachment;
    const S_VECTOR4 scaled{p[0] * a.scale.x, p[1] * a.scale.y, p[2] * a.scale.z, 0.0f};
    S_VECTOR4 rotated;
    qhgl::QuaternionRotateVector(&rotated, &a.rotation, &scaled);
    out[0] = rotated.x + a.translation.x;
    out[1] = rotated.y + a.translation.y;
    out[2] = rotated.z + a.translation.z;
    out[3] = 1.0f;
}

void CCameraObject::GetWorldQuaternion(float out[4]) const {
    const S_QUATERNION stored = LoadQuaternion(m_working.WorldQuaternion);
    if (m_attachment == nullptr) {
        std::memcpy(out, &stored, sizeof(float) * 4);
        return;
    }
    S_QUATERNION q;
    qhgl::QuaternionMultiply(&q, &m_attachment->rotation, &stored);
    qhgl::QuaternionNormalize(&q, &q);
    std::memcpy(out, &q, sizeof(float) * 4);
}

void CCameraObject::GetWorldScale(float out[3]) const {
    if (m_attachment == nullptr) {
        out[0] = out[1] = out[2] = 1.0f;
        return;
    }
    out[0] = m_attachment->scale.x;
    out[1] = m_attachment->scale.y;
    out[2] = m_attachment->scale.z;
}

void CCameraObject::SetLocalPosition(const float position[3]) {
    std::copy(position, position + 3, m_working.WorldPosition);
}

void CCameraObject::SetLocalQuaternion(const float rotation[4]) {
    std::copy(rotation, rotation + 4, m_working.WorldQuaternion);
}

void CCameraObject::GetLocalPosition(float out[4]) const {
    std::copy(m_working.WorldPosition, m_working.WorldPosition + 3, out);
    out[3] = 1.0f;
}

void CCameraObject::GetLocalQuaternion(float out[4]) const {
    std::copy(m_working.WorldQuaternion, m_working.WorldQuaternion + 4, out);
}

void CCameraObject::GetLocalScale(float out[3]) const {
    out[0] = out[1] = out[2] = 1.0f;
}

bool CCameraObject::GetLocalBounds(float minimum[3], float maximum[3]) const {
    float hx;
    float hy;
    if (IsOrthographic()) {
        hx = std::fabs(m_working.Width * 0.5f);
        hy = std::fabs(m_working.Height * 0.5f);
    } else {
        // The tangent of the whole stored angle, as the inspection views have always drawn it.
        hy = std::tan(m_working.FieldOfView) * m_working.Far;
        hx = hy * m_working.Aspect;
    }
    minimum[0] = -hx;
    minimum[1] = -hy;
    minimum[2] = 0.0f;
    maximum[0] = hx;
    maximum[1] = hy;
    maximum[2] = m_working.Far;
    return true;
}

// ---- commit ----

void CCameraObject::CommitChanges(const CEngine* engine) {
    Lock();
    UpdateFrameworkCamera(engine);
    Unlock();
}

void CCameraObject::CommitFieldOfView(const CEngine* engine, float fieldOfView) {
    Lock();
    float scale[3];
    GetWorldScale(scale);
    if (!IsOrthographic()) {
        m_working.FieldOfView = fieldOfView;
    }
    UpdateLens(engine, scale, scale[2] * m_working.FocalLength);
    Unlock();
}

void CCameraObject::UpdateFrameworkCamera(const CEngine* engine) {
    CWEXOCamera& c = m_frameworkCamera;
    const CameraParameterBlock& b = m_working;
    float scale[3];
    GetWorldScale(scale);
    float position[4];
    GetWorldPosition(position);

    // The parameter section takes the block whole, except the words the commit does not own.
    const u32 stateWord = c.Params.StateFlags;
    const float centreX = c.Params.RadialBlurCenterX;
    const float centreY = c.Params.RadialBlurCenterY;
    c.Params = b;
    c.Params.AuxFlag = b.AuxFlag;
    c.Params.StateFlags = stateWord;
    c.Params.RadialBlurCenterX = centreX;
    c.Params.RadialBlurCenterY = centreY;
    c.CommitStamp = -1;
    c.RollAngle = b.Roll;
    c.LensAperture = b.Aperture;

    c.Eye = S_VECTOR4{position[0], position[1], position[2], position[3]};
    c.NearDistance = scale[2] * b.Near;
    c.FarDistance = scale[2] * b.Far;
    if (const S_LENS_DATA* lens = GetLensPresetLensData(m_held[CAMERA_ROW_PostEffect3LensPreset])) {
        EvaluateLensState(c.LensState, MakeLensInputs(b), *lens);
    }

    const float focalLength = scale[2] * b.FocalLength;
    float rotation[4];
    GetWorldQuaternion(rotation);
    const S_QUATERNION q = LoadQuaternion(rotation);
    const S_VECTOR4 forward = GetQuaternionForwardAxis(q);
    c.At = qhgl::Vector4Add(c.Eye, qhgl::Vector4Scale(forward, focalLength));
    c.Up = GetQuaternionUpAxis(q);
    if ((static_cast<u32>(b.LensSimulationExtensionFlag) & 1u) != 0) {
        // The focus follows the look-at distance.
        c.Params.LensSimulationObjectDistance = focalLength;
    }
    UpdateLens(engine, scale, focalLength);
}

void CCameraObject::UpdateLens(const CEngine* engine, const float scale[3], float focalLength) {
    CWEXOCamera& c = m_frameworkCamera;
    const CameraParameterBlock& b = m_working;
    if (!IsOrthographic()) {
        c.FovY = b.FieldOfView;
        c.AspectRatio = (scale[0] / scale[1]) * b.Aspect;
    } else {
        // The orthographic projection spans |At - Eye| tan(FovY / 2) 2 in height, which is h.
        const float h = b.Scale * b.Height * scale[1];
        const float w = b.Scale * b.Width * scale[0];
        c.FovY = 2.0f * std::atan(h / focalLength * 0.5f);
        c.OrthoScale = 1.0f;
        c.AspectRatio = w / h;
    }
    if ((GetRenderSettingsOptionWord(engine) & kRenderOptionReversedDepth) != 0) {
        c.CameraFlags |= qhgl::kCameraReversedDepth;
    } else {
        c.CameraFlags &= ~qhgl::kCameraReversedDepth;
    }
    c.Update(true, true);
}

void CCameraObject::GetLastCommitCamera(CWEXOCamera& out) {
    Lock();
    out = m_frameworkCamera;
    Unlock();
}

void CCameraObject::GetLastCommitCameraRecord(qhgl::S_CAMERA& out) {
    Lock();
    out = static_cast<const qhgl::S_CAMERA&>(m_frameworkCamera);
    Unlock();
}

void CCameraObject::CopyLastCommitCamera(ICameraObject& source) {
    // One lock at a time: the source's for the copy out, then this camera's for the store.
    CWEXOCamera copy;
    source.GetLastCommitCamera(copy);
    Lock();
    m_frameworkCamera = copy;
    Unlock();
}

void CCameraObject::FinishBlendedCamera(const CEngine* engine, CCameraObject& blended) const {
    CameraParameterBlock& b = blended.m_working;
    CopyArray(b.WorldPosition, m_working.WorldPosition);
    CopyArray(b.WorldQuaternion, m_working.WorldQuaternion);
    b.FocalLength = std::max(b.FocalLength, kEpsilon);
    b.Aspect = m_working.Aspect;
    b.FieldOfView = m_working.FieldOfView;
    blended.UpdateFrameworkCamera(engine);
    blended.PublishReferences(blended);
}

void CCameraObject::SetUpView(const CEngine* /*engine*/, CWEXOCamera& v, float elapsed) {
    CWEXOCamera& e = m_frameworkCamera;
    const bool skyModel = v.References[CAMERA_REF_SkylightSTATableMap] != nullptr;
    if (skyModel) {
        Lock();
        CopyArray(v.HeldSunDirection, e.HeldSunDirection);
        CopyArray(v.SunFadeStartColor, e.SunFadeStartColor);
        CopyArray(v.HeldMoonDirection, e.HeldMoonDirection);
        CopyArray(v.MoonFadeStartColor, e.MoonFadeStartColor);
        v.AtmosphereFog = e.AtmosphereFog;
        v.KeyLightState = e.KeyLightState;
        v.KeyLightTimer = e.KeyLightTimer;
        v.VolumetricCloudCoverage = e.VolumetricCloudCoverage;
        v.VolumetricCloudWetness = e.VolumetricCloudWetness;
        v.VolumetricCloudDensity = e.VolumetricCloudDensity;
        v.VolumetricCloudType = e.VolumetricCloudType;
        CopyArray(v.VolumetricCloudDetailTexSize, e.VolumetricCloudDetailTexSize);
        CopyArray(v.VolumetricCloudDetailTexSpeed, e.VolumetricCloudDetailTexSpeed);
        v.VolumetricCloudCirrusCoverage = e.VolumetricCloudCirrusCoverage;
        v.VolumetricCloudCirrusDensity = e.VolumetricCloudCirrusDensity;
        v.Precipitation = e.Precipitation;
        v.Temperature = e.Temperature;
        v.RippleAmount = e.RippleAmount;
        v.RippleRateFactor = e.RippleRateFactor;
        v.RipplePaintRatio = e.RipplePaintRatio;
        v.SnowEnabled = e.SnowEnabled;
        v.SnowDirFadeStartValue = e.SnowDirFadeStartValue;
        v.SnowDirFadeEndValue = e.SnowDirFadeEndValue;
        v.VolumetricFogScatterAmount = e.VolumetricFogScatterAmount;
        if (e.Params.SkylightDateTime >= 0.0f) {
            switch (v.Params.SkylightAutoDateTimeStepType) {
            case 1:
                v.Params.SkylightDateTime = e.Params.SkylightDateTime;
                break;
            case 2:
                v.Params.SkylightMonthDay = e.Params.SkylightMonthDay;
                v.Params.SkylightMoonAge = e.Params.SkylightMoonAge;
                v.Params.SkylightDateTime = e.Params.SkylightDateTime;
                break;
            default:
                break;
            }
        }
        Unlock();
    }

    DeriveSkyAndWeather(v, elapsed, GetSkyServices());

    Lock();
    CObject** vr = v.References;
    CObject* const* er = e.References;
    vr[CAMERA_REF_HdrLutCurrent] = er[CAMERA_REF_HdrLutCurrent];
    vr[CAMERA_REF_HdrLutNext] = er[CAMERA_REF_HdrLutNext];
    vr[CAMERA_REF_LdrLutCurrent] = er[CAMERA_REF_LdrLutCurrent];
    vr[CAMERA_REF_LdrLutNext] = er[CAMERA_REF_LdrLutNext];
    v.HdrLutFadeTime = e.HdrLutFadeTime;
    v.LdrLutFadeTime = e.LdrLutFadeTime;
    Unlock();

    AdvanceLutFades(v, elapsed);

    Lock();
    if (skyModel) {
        CopyArray(e.HeldSunDirection, v.HeldSunDirection);
        CopyArray(e.SunLightColor, v.SunLightColor);
        CopyArray(e.SunFadeStartColor, v.SunFadeStartColor);
        CopyArray(e.HeldMoonDirection, v.HeldMoonDirection);
        CopyArray(e.MoonLightColor, v.MoonLightColor);
        CopyArray(e.MoonFadeStartColor, v.MoonFadeStartColor);
        e.AmbientSaturationAttenuation = v.AmbientSaturationAttenuation;
        // The fog run of the skylight group, SkylightFogStartHumidity through SkylightFogMaxDistanceToSky.
        const std::size_t fogBegin = offsetof(CameraParameterBlock, SkylightFogStartHumidity);
        const std::size_t fogEnd =
            offsetof(CameraParameterBlock, SkylightFogMaxDistanceToSky) + sizeof(float);
        std::memcpy(reinterpret_cast<unsigned char*>(&e.Params) + fogBegin,
                    reinterpret_cast<const unsigned char*>(&v.Params) + fogBegin, fogEnd - fogBegin);
        e.AtmosphereFog = v.AtmosphereFog;
        e.KeyLightState = v.KeyLightState;
        e.KeyLightTimer = v.KeyLightTimer;
        e.VolumetricCloudCoverage = v.VolumetricCloudCoverage;
        e.VolumetricCloudWetness = v.VolumetricCloudWetness;
        e.VolumetricCloudDensity = v.VolumetricCloudDensity;
        e.VolumetricCloudType = v.VolumetricCloudType;
        CopyArray(e.VolumetricCloudDetailTexSize, v.VolumetricCloudDetailTexSize);
        CopyArray(e.VolumetricCloudDetailTexSpeed, v.VolumetricCloudDetailTexSpeed);
        e.VolumetricCloudCirrusCoverage = v.VolumetricCloudCirrusCoverage;
        e.VolumetricCloudCirrusDensity = v.VolumetricCloudCirrusDensity;
        e.Precipitation = v.Precipitation;
        e.Temperature = v.Temperature;
        e.RippleAmount = v.RippleAmount;
        e.RippleRateFactor = v.RippleRateFactor;
        e.RipplePaintRatio = v.RipplePaintRatio;
        e.SnowEnabled = v.SnowEnabled;
        e.SnowDirFadeStartValue = v.SnowDirFadeStartValue;
        e.SnowDirFadeEndValue = v.SnowDirFadeEndValue;
        e.VolumetricFogScatterAmount = v.VolumetricFogScatterAmount;
        // The calendar the derivation advanced also survives the next commit.
        e.Params.SkylightMonthDay = m_working.SkylightMonthDay = v.Params.SkylightMonthDay;
        e.Params.SkylightDateTime = m_working.SkylightDateTime = v.Params.SkylightDateTime;
        e.Params.SkylightMoonAge = m_working.SkylightMoonAge = v.Params.SkylightMoonAge;
    }
    CObject** ew = e.References;
    ew[CAMERA_REF_HdrLutCurrent] = vr[CAMERA_REF_HdrLutCurrent];
    ew[CAMERA_REF_LdrLutCurrent] = vr[CAMERA_REF_LdrLutCurrent];
    ew[CAMERA_REF_HdrLutNext] = vr[CAMERA_REF_HdrLutNext];
    ew[CAMERA_REF_LdrLutNext] = vr[CAMERA_REF_LdrLutNext];
    e.HdrLutFadeTime = v.HdrLutFadeTime;
    e.LdrLutFadeTime = v.LdrLutFadeTime;
    // The fifteen effect render-level words, EffectRenderLevelTableIsEnableDependsAppSetting through
    // EffectMixResoThreshold3.
    const std::size_t effectBegin =
        offsetof(CameraParameterBlock, EffectRenderLevelTableIsEnableDependsAppSetting);
    const std::size_t effectEnd = offsetof(CameraParameterBlock, EffectMixResoThreshold3) + sizeof(float);
    static_assert(offsetof(CameraParameterBlock, EffectMixResoThreshold3) + sizeof(float) -
                      offsetof(CameraParameterBlock, EffectRenderLevelTableIsEnableDependsAppSetting) ==
                  15 * 4);
    std::memcpy(reinterpret_cast<unsigned char*>(&e.Params) + effectBegin,
                reinterpret_cast<const unsigned char*>(&v.Params) + effectBegin, effectEnd - effectBegin);
    ew[CAMERA_REF_SkylightDependingParams] = nullptr;
    Unlock();
}

// ---- working block ----

void CCameraObject::GetTimeOfDay(float* timeOfDay, float* weather) const {
    *timeOfDay = m_working.TimeOfDay;
    *weather = m_working.Weather;
}

void CCameraObject::SaveParameters() {
    CopySavedFields(SavedParameters, m_working);
}

void CCameraObject::Reset() {
    Lock();
    CopySavedFields(m_working, SavedParameters);
    PublishReferences(*this);
    Unlock();
}

u32 CCameraObject::DisableSceneFeatures(u32 mask) {
    if ((mask & 1u) != 0) {
        m_working.HeightFogLayer0Mode = 0;
        m_working.HeightFogLayer1Mode = 0;
        m_working.HeightFogLayer2Mode = 0;
    }
    if ((mask & 2u) != 0) {
        m_working.RLRMaxRaySamples = 0;
    }
    if ((mask & 4u) != 0) {
        m_working.SSAOContrast = 0.0f;
    }
    return 0;
}

void CCameraObject::SetProjection(bool orthographic, const float fieldOfViewAndAspect[2],
                                  const float widthHeightScale[3]) {
    if (orthographic) {
        if (widthHeightScale != nullptr) {
            m_working.Width = widthHeightScale[0];
            m_working.Height = widthHeightScale[1];
            m_working.Scale = widthHeightScale[2];
        }
    } else if (fieldOfViewAndAspect != nullptr) {
        m_working.FieldOfView = fieldOfViewAndAspect[0];
        m_working.Aspect = fieldOfViewAndAspect[1];
    }
    m_frameworkCamera.SetOrthographic(orthographic);
}

bool CCameraObject::SetFromCameraRecord(const qhgl::S_CAMERA& record, bool withAspect) {
    Lock();
    const bool orthographic = (record.CameraFlags & qhgl::kCameraOrthographic) != 0;
    const S_VECTOR4 d = qhgl::Vector4Subtract(record.At, record.Eye);
    const float length = qhgl::Vector3Length(d);
    // A record whose eye is its target has no direction: refused like one of the other projection.
    if (orthographic != IsOrthographic() || !(length > 0.0f)) {
        Unlock();
        return false;
    }
    const S_VECTOR4 f = qhgl::Vector4Scale(d, 1.0f / length);
    const S_VECTOR4 right = qhgl::Vector3Normalize(S_VECTOR4{f.z, 0.0f, -f.x, 0.0f});
    const S_VECTOR4 up = qhgl::Vector3Normalize(qhgl::Vector3Cross(f, right));
    const S_MATRIX rotation{{{right.x, right.y, right.z, 0.0f},
                             {up.x, up.y, up.z, 0.0f},
                             {f.x, f.y, f.z, 0.0f},
                             {0.0f, 0.0f, 0.0f, 1.0f}}};
    S_QUATERNION q;
    qhgl::QuaternionFromMatrix(&q, &rotation);
    const float eye[4] = {record.Eye.x, record.Eye.y, record.Eye.z, 1.0f};
    SetWorldPosition(eye);
    SetWorldQuaternion(&q.x);
    m_working.Near = record.NearDistance;
    m_working.Far = record.FarDistance;
    m_working.FocalLength = length;
    m_working.Roll = record.RollAngle;
    if (orthographic) {
        m_working.Scale = record.OrthoScale;
    } else {
        m_working.FieldOfView = record.FovY;
        if (withAspect) {
            m_working.Aspect = record.AspectRatio;
        }
    }
    Unlock();
    return true;
}

void CCameraObject::SetStateFlagBit0(bool value) {
    m_working.StateFlags = (m_working.StateFlags & ~kStateFlagBit0) | (value ? kStateFlagBit0 : 0u);
}

void CCameraObject::ClearStateFlags() {
    m_working.StateFlags = 0;
}

bool CCameraObject::GetStateFlagBit0() const {
    return (m_working.StateFlags & kStateFlagBit0) != 0;
}

bool CCameraObject::GetStateFlagBit1() const {
    return (m_working.StateFlags & kStateFlagFieldOfViewMoved) != 0;
}

void CCameraObject::SetLensFieldOfViewOption(bool value) {
    m_working.OptionFlags =
        (m_working.OptionFlags & ~kOptionLensFieldOfView) | (value ? kOptionLensFieldOfView : 0u);
}

bool CCameraObject::GetLensFieldOfViewOption() const {
    return (m_working.OptionFlags & kOptionLensFieldOfView) != 0;
}

void CCameraObject::FinishCreation(bool perspective) {
    CWEXOCamera& c = m_frameworkCamera;
    CObject* skyParameters = m_held[CAMERA_ROW_SkylightDependingParamsObjectNameHash];
    c.References[CAMERA_REF_SkylightDependingParams] = skyParameters;
    // The derivation re-decides any state above 5.
    c.KeyLightState = 0xFFFFFFFFu;
    DeriveSkyAndWeather(c, 0.0f, GetSkyServices());
    if (perspective && skyParameters != nullptr) {
        m_working.LensSimulationExposureDial = c.Params.LensSimulationExposureDial;
    }
    c.HdrLutFadeTime = -1.0f;
    c.LdrLutFadeTime = -1.0f;
    if (perspective) {
        c.VariantSelector = -1;
        c.VariantSecondIndex = -1;
        c.VariantPairWeight = 0.0f;
    }
}

void CCameraObject::SetCommittedReference(E_CAMERA_REFERENCE reference, CObject* object) {
    Lock();
    m_frameworkCamera.References[reference] = object;
    Unlock();
}

namespace {

// The reference assignment rule: the same object keeps its count; else the old one is released and the
// new one gains one strong reference.
void AssignHeld(CWorkerContext* context, CEngine* engine, CObject*& field, CObject* object) {
    if (field == object) {
        return;
    }
    if (field != nullptr) {
        if (field->m_heldReference != nullptr) {
            CObjectReference::ReleaseStrong(field->m_heldReference, context, engine);
        } else {
            field->Release(context, engine);
        }
    }
    if (object != nullptr) {
        object->AddRef();
    }
    field = object;
}

// Snaps value to a grid of (extent / count) steps (integer division towards zero); 0 without steps.
float SnapToGridStep(float value, float extent, u32 count) {
    const u32 step = static_cast<u32>(extent) / count;
    if (step == 0) {
        return 0.0f;
    }
    const auto s = static_cast<s32>(step);
    return static_cast<float>(static_cast<s32>(value) / s * s);
}

} // namespace

u32 CCameraObject::ClearEffectRenderLevelTables() {
    m_working.EffectRenderLevelTable0 = 0;
    m_working.EffectRenderLevelTable1 = 0;
    m_working.EffectRenderLevelTable2 = 0;
    m_working.EffectRenderLevelTable3 = 0;
    return 0;
}

void CCameraObject::SetVideoStreamset(CWorkerContext* context, CEngine* engine, CObject* object) {
    Lock();
    AssignHeld(context, engine, m_held[CAMERA_ROW_VideoStreamset], object);
    m_frameworkCamera.References[CAMERA_REF_VideoStreamset] = object;
    Unlock();
}

void CCameraObject::SetVideoStreamsetUnlocked(CWorkerContext* context, CEngine* engine, CObject* object) {
    AssignHeld(context, engine, m_held[CAMERA_ROW_VideoStreamset], object);
}

bool SetUpHeightCapture(const CEngine* engine, CObject* target, const float centre[3], float size,
                        float bottom, float top) {
    if (target == nullptr || target->m_instance == nullptr) {
        return false;
    }
    // Only full camera objects carry the lens fields this sets.
    auto* camera = dynamic_cast<CCameraObject*>(static_cast<ICameraObject*>(target->m_instance));
    if (camera == nullptr) {
        return false;
    }
    const float half = size * 0.5f;
    const float x = half + SnapToGridStep(centre[0] - half, size, 1024);
    const float z = half + SnapToGridStep(centre[2] - half, size, 1024);
    const float position[4] = {x, bottom - 1.0f, z, 1.0f};
    camera->SetWorldPosition(position);
    // The view axis turns from +z to +y.
    const S_VECTOR4 angles{-1.5707964f, 0.0f, 0.0f, 0.0f};
    S_QUATERNION q;
    qhgl::QuaternionFromEulerXYZ(&q, &angles);
    camera->SetWorldQuaternion(&q.x);
    CameraParameterBlock& b = camera->Working();
    b.Width = size;
    b.Height = size;
    b.Scale = 1.0f;
    b.Near = 1.0f;
    b.Far = top + 1.0f - bottom;
    camera->CommitChanges(engine);
    return false;
}

void CCameraObject::PublishReferences(const CCameraObject& source) {
    CObject** out = m_frameworkCamera.References;
    for (u32 i = 0; i < CAMERA_REF_COUNT; ++i) {
        const E_CAMERA_ROW row = kPublishedRows[i];
        out[i] = row != CAMERA_ROW_NONE ? source.m_held[row] : nullptr;
    }
    // The cross-fade starts from the LUTs the source shows, with nothing incoming.
    out[CAMERA_REF_HdrLutCurrent] = source.m_held[CAMERA_ROW_PostEffect3HdrLut];
    out[CAMERA_REF_LdrLutCurrent] = source.m_held[CAMERA_ROW_PostEffect3LdrLut];
    out[CAMERA_REF_HdrLutNext] = nullptr;
    out[CAMERA_REF_LdrLutNext] = nullptr;
}

namespace {

std::atomic<SkylightGroundTableReader> g_groundTables{nullptr};
std::atomic<RenderSizeMatchesDisplay> g_sizesMatch{nullptr};

} // namespace

void SetLocationCheckServices(SkylightGroundTableReader groundTables, RenderSizeMatchesDisplay sizes) {
    g_groundTables.store(groundTables, std::memory_order_release);
    g_sizesMatch.store(sizes, std::memory_order_release);
}

void CCameraObject::CheckLocation(CWorkerContext* context, CEngine* engine, u32 flags,
                                  const LocationCheckSettings* settings, s32 selector) {
    float position[4];
    GetWorldPosition(position);
    position[3] = 1.0f;
    s32 variantSelector = -1, secondIndex = -1;
    float pairWeight = 0.0f;
    bool keepSkyTables = true;
    if (settings != nullptr) {
        CameraParameterBlock& b = m_working;
        b.EffectLowResoRenderLevel = std::clamp(settings->lowResoRenderLevel, 1, 3);
        u32* tables[4] = {&b.EffectRenderLevelTable0, &b.EffectRenderLevelTable1, &b.EffectRenderLevelTable2,
                          &b.EffectRenderLevelTable3};
        for (int i = 0; i < 4; ++i) {
            *tables[i] = std::min(settings->renderLevelTables[i], 3u);
        }
        b.EffectLowResoCustomFlags1 = settings->lowResoCustomFlags[0];
        b.EffectLowResoCustomFlags2 = settings->lowResoCustomFlags[1];
        b.EffectLowResoCustomFlags3 = settings->lowResoCustomFlags[2];
        b.RadialBlurAmount = settings->radialBlur[0];
        b.RadialBlurCenterX = settings->radialBlur[1];
        b.RadialBlurCenterY = settings->radialBlur[2];
        b.RadialBlurDistanceExp = settings->radialBlur[3];
        b.RadialBlurWeightDecay = settings->radialBlur[4];
        b.RadialBlurSampleNum = settings->radialBlurSampleNum;
        const RenderSizeMatchesDisplay sizesMatch = g_sizesMatch.load(std::memory_order_acquire);
        if (sizesMatch != nullptr && sizesMatch(engine)) {
            b.RenderResolutionRatio = settings->resolutionRatio >= 2.0f
                                          ? 2.0f
                                          : std::max(settings->resolutionRatio, 1.1920929e-05f);
        } else {
            b.RenderResolutionRatio = 1.0f;
        }
        b.AuxWord0 = settings->auxWord;
        if (settings->auxRectangle[2] >= 0.0f && settings->auxRectangle[3] >= 0.0f) {
            std::memcpy(&b.AuxWord1, &settings->auxRectangle[0], 4);
            std::memcpy(&b.AuxWord2, &settings->auxRectangle[1], 4);
            std::memcpy(&b.AuxWord3, &settings->auxRectangle[2], 4);
            std::memcpy(&b.AuxWord4, &settings->auxRectangle[3], 4);
        }
        b.AuxFlag = settings->auxFlag != 0;
        keepSkyTables = (settings->keepSkyTables & 1u) != 0;
        variantSelector = settings->selector;
        secondIndex = settings->secondIndex;
        pairWeight = settings->pairWeight;
    }
    if (selector >= 0) {
        variantSelector = selector;
    }
    CObjectReference* reference = engine->FindObjectByNameHash(context, kMainCameraNameHash);
    if (reference == nullptr) {
        return;
    }
    CObject* main = CObjectReference::Get(reference);
    auto* mainCamera = main != nullptr && IsSuccess(main->Build(context, engine)) &&
                               main->m_instance != nullptr &&
                               IsOrIsKindOf(main->m_typeInfo, engine, kCameraCategoryTypeHash)
                           ? dynamic_cast<CCameraObject*>(static_cast<ICameraObject*>(main->m_instance))
                           : nullptr;
    if (mainCamera != nullptr) {
        const bool lensDecides = GetLensFieldOfViewOption();
        const float timeOfDay =
            (flags & UseOwnTimeOfDay) != 0 ? m_working.TimeOfDay : mainCamera->m_working.TimeOfDay;
        const float weather =
            (flags & UseOwnWeather) != 0 ? m_working.Weather : mainCamera->m_working.Weather;
        const u32 lensFlag =
            (flags & KeepLensExtensionFlag) != 0 ? u32(m_working.LensSimulationExtensionFlag) : 0u;
        CCameraObject blend(false);
        blend.m_working.FocalLength = 1.1920929e-05f;
        blend.m_working.FieldOfView = m_working.FieldOfView;
        blend.m_working.Aspect = m_working.Aspect;
        ICameraObject* selected = SelectCameraVariant(mainCamera, engine, position, timeOfDay, weather, -1,
                                                      &blend, variantSelector, secondIndex, pairWeight);
        auto* variant = dynamic_cast<CCameraObject*>(selected);
        variant = variant != nullptr ? variant : mainCamera;
        float fieldOfView = 0.0f;
        variant->ComputeLensFieldOfView(engine, lensDecides ? &fieldOfView : nullptr, &lensFlag);
        m_working.Aperture = variant->m_working.Aperture;
        m_working.TimeOfDay = timeOfDay;
        m_working.Weather = weather;
        const SkylightGroundTableReader groundTables = g_groundTables.load(std::memory_order_acquire);
        const CObject* skylight = mainCamera->m_held[CAMERA_ROW_LocalizedSkylightObjectNameHash];
        CopySceneParameters(m_working, variant->m_working,
                            groundTables != nullptr && skylight != nullptr ? groundTables(skylight) : nullptr,
                            position);
        CObject** refs = m_frameworkCamera.References;
        CObject* const luts[4] = {refs[CAMERA_REF_HdrLutCurrent], refs[CAMERA_REF_LdrLutCurrent],
                                  refs[CAMERA_REF_HdrLutNext], refs[CAMERA_REF_LdrLutNext]};
        PublishReferences(*variant);
        if (variantSelector < 0) {
            refs[CAMERA_REF_HdrLutCurrent] = luts[0];
            refs[CAMERA_REF_LdrLutCurrent] = luts[1];
            refs[CAMERA_REF_HdrLutNext] = luts[2];
            refs[CAMERA_REF_LdrLutNext] = luts[3];
        } else {
            m_frameworkCamera.HdrLutFadeTime = -1.0f;
        }
        refs[CAMERA_REF_VideoStreamset] = mainCamera->m_held[CAMERA_ROW_VideoStreamset];
        m_working.VideoFrames = mainCamera->m_working.VideoFrames;
        if (!keepSkyTables) {
            refs[CAMERA_REF_Sky2PlaneSTATableMap] = nullptr;
            refs[CAMERA_REF_SkylightSTATableMap] = nullptr;
        }
        refs[CAMERA_REF_SkylightDependingParams] =
            variant->m_held[CAMERA_ROW_SkylightDependingParamsObjectNameHash];
        const bool clear = (flags & ClearVariantState) != 0;
        m_frameworkCamera.VariantSelector = clear ? -1 : variantSelector;
        m_frameworkCamera.VariantSecondIndex = clear ? -1 : secondIndex;
        m_frameworkCamera.VariantPairWeight = clear ? 0.0f : pairWeight;
        if ((flags & KeepLensExtensionFlag) == 0) {
            m_working.LensSimulationExtensionFlag = 0;
        }
        if ((flags & RaiseEventCustomFlag) != 0) {
            m_working.EventCustomFlag |= 1u;
        }
        if (lensDecides && (lensFlag & 1u) == 0) {
            CommitFieldOfView(engine, fieldOfView);
        }
    }
    CObjectReference::Release(reference, context, engine);
}

} // namespace wexo::impl_qhgl
