// Grass shader: parameter defaults and setters, the derived wind constants, the wind snapshot under its
// lock, view-driven clip distances, and the vertex-stage textures and displacement resources.
#include "engine/gfx/shaders/grass_shader.h"

#include <algorithm>
#include <cfloat>
#include <cstring>

#include "engine/core/lock_object.h"
#include "engine/gfx/device/gpu_buffer.h"
#include "engine/gfx/device/graphics_device.h"
#include "engine/gfx/shader/shader_context.h"
#include "engine/gfx/shaders/shader_inputs.h"

namespace qhgl {

namespace {

constexpr u8 V = kParameterStageVertex;
constexpr u8 kF = E_SHADER_PARAMETER_FLOAT, kF4 = E_SHADER_PARAMETER_FLOAT4, kI = E_SHADER_PARAMETER_INT,
             kF2 = E_SHADER_PARAMETER_FLOAT2;

const S_SHADER_PARAMETER_DECL kDecls[] = {
    {"g_vWindCurrentDir", V, kF4, 0},
    {"g_fWindCurrentPower", V, kF, 0},
    {"g_vEyePosition", V, kF4, 0},
    {"g_fFarClipBegin", V, kF, 0},
    {"g_fFarClipEnd", V, kF, 0},
    {"g_fNearClip", V, kF, 0},
    {"g_fGrassNearThinOut", V, kF, 0},
    {"g_fFarScaleBegin", V, kF, 0},
    {"g_fFarScaleEnd", V, kF, 0},
    {"g_fWidthScale", V, kF, 0},
    {"g_fHeightScale", V, kF, 0},
    {"g_fPhase", V, kF, 0},
    {"g_fOscPhase", V, kF, 0},
    {"g_vAttribute", V, kF4, 0},
    {"g_vAttCache0", V, kF4, 0},
    {"g_fAttCache1", V, kF, 0},
    {"g_vFieldRange", V, kF4, 0},
    {"g_vDisplacementRange", V, kF4, 0},
    {"g_nDisplacementReso", V, kI, 0},
    {"g_fDisplacementBendRate", V, kF, 0},
    {"g_fDisplacementBendLimit", V, kF, 0},
    {"g_vPigmentMapScale", kParameterStageVertex | kParameterStagePixel, kF2, 0}};
const S_SHADER_PARAMETER_TABLE kTable{nullptr, 0, CGrassShader::kParameterCount, kDecls};

const S_SHADER_PARAMETER_DECL kDummyDecls[] = {{"fDummy", V, kF, 0}};
const S_SHADER_PARAMETER_TABLE kDummyTable{nullptr, 0, 1, kDummyDecls};

f32 ScaleFactor(f32 value) {
    return std::clamp(value - 1, -1.0f, FLT_MAX);
}

} // namespace

const S_SHADER_PARAMETER_TABLE* CGrassShader::ParameterList() {
    return &kTable;
}

CGrassShader::~CGrassShader() {
    ReleaseAll();
    if (m_extraBuffer != nullptr)
        m_extraBuffer->Release();
    m_extraBuffer = nullptr;
    if (m_snapshotLock != nullptr)
        m_snapshotLock->LockedRelease();
    m_snapshotLock = nullptr;
}

void CGrassShader::ReleaseAll() {
    for (u32 i = 0; i < 2; ++i) {
        SwapCounted(&m_owners[i], nullptr);
        m_records[i] = nullptr;
        SwapCounted(&m_displacement[i], nullptr);
    }
}

void CGrassShader::DeleteThis() {
    ReleaseAll();
    CShader::DeleteThis();
}

f32 CGrassShader::GetFloat(s32 row, u32 component) const {
    f32 v = 0;
    if (m_mainParameters != nullptr && m_mainParameters->IsValidIndex(row) && component < 4)
        std::memcpy(&v, m_mainParameters->Record(row).value + 4 * component, 4);
    return v;
}

bool CGrassShader::InitializeParameters() {
    if (!CShader::InitializeParameters())
        return false;
    const f32 direction[4] = {1, 0, 0, 0}, zero[4] = {0, 0, 0, 0}, attribute[4] = {10, 0.7f, 6, 0.5f};
    SetWindDirection(direction);
    SetWindPower(1);
    SetEyePosition(zero);
    SetFarClipBegin(10000);
    SetFarClipEnd(20000);
    SetNearClip(1000);
    SetNearThinOut(1000);
    if (CShaderParameterBlock* block = m_mainParameters) {
        block->SetFloat(kFarScaleBegin, 1000);
        block->SetFloat(kFarScaleEnd, 2000);
        block->SetFloat(kWidthScale, 0);
        block->SetFloat(kHeightScale, 0);
    }
    SetPhase(0);
    SetOscillationPhase(0);
    SetAttribute(attribute);
    if (CShaderParameterBlock* block = m_mainParameters) {
        block->SetVector4(kFieldRange, zero);
        block->SetVector4(kDisplacementRange, zero);
    }
    SetDisplacementResolution(512);
    SetDisplacementBendRate(1);
    SetDisplacementBendLimit(0.8f);
    SetPigmentMapScale(1, 1);
    if (m_extraBuffer == nullptr) {
        m_extraBuffer = FindExtraBlockByTable(&kDummyTable);
        if (m_extraBuffer != nullptr)
            m_extraBuffer->AddReference();
        else
            m_extraBuffer = CShaderParameterBlock::Create(m_ownerAllocator, &kDummyTable, 16);
        if (m_extraBuffer == nullptr)
            return false;
    }
    if (m_snapshotLock == nullptr)
        m_snapshotLock = CreateCriticalSectionLock(m_ownerAllocator);
    return m_snapshotLock != nullptr;
}

bool CGrassShader::AcceptsVariation(const void* candidate, const void* requested) {
    return std::memcmp(candidate, requested, std::min(SwitchRowSize(this), 4 * kKeyWords)) == 0;
}

void CGrassShader::SetFeatureTexture(s32 kind, const S_TEXTURE* record, CResource* owner) {
    if (kind != 128 && kind != 129)
        return;
    m_records[kind - 128] = record;
    SwapCounted(&m_owners[kind - 128], owner);
}

void CGrassShader::SetTexture(s32 kind, void* record, void* owner) {
    SetFeatureTexture(kind, static_cast<const S_TEXTURE*>(record), static_cast<CResource*>(owner));
}

// ---- Setters ----

void CGrassShader::UpdateAttributeCache() {
    CShaderParameterBlock* block = m_mainParameters;
    if (block == nullptr)
        return;
    const f32 dx = GetFloat(kWindDirection, 0), dz = GetFloat(kWindDirection, 2), p = GetFloat(kWindPower);
    const f32 ax = GetFloat(kAttribute, 0), ay = GetFloat(kAttribute, 1), az = GetFloat(kAttribute, 2),
              aw = GetFloat(kAttribute, 3);
    const f32 cache[4] = {dx * p * ay * ax, dz * p * ay * ax, az * dz * ax, -(az * dx * ax)};
    block->SetVector4(kAttributeCache0, cache);
    block->SetFloat(kAttributeCache1, aw);
}

void CGrassShader::SetWindDirection(const f32 direction[4]) {
    if (m_mainParameters != nullptr)
        m_mainParameters->SetVector4(kWindDirection, direction);
    UpdateAttributeCache();
}
void CGrassShader::SetWindPower(f32 power) {
    if (m_mainParameters != nullptr)
        m_mainParameters->SetFloat(kWindPower, power);
    UpdateAttributeCache();
}
void CGrassShader::SetAttribute(const f32 attribute[4]) {
    if (m_mainParameters != nullptr)
        m_mainParameters->SetVector4(kAttribute, attribute);
    UpdateAttributeCache();
}
void CGrassShader::SetEyePosition(const f32 eye[4]) {
    if (m_mainParameters != nullptr)
        m_mainParameters->SetVector4(kEyePosition, eye);
}

#define QH_GRASS_FLOAT_SETTER(name, row)                                                                     \
    void CGrassShader::name(f32 v) {                                                                         \
        if (m_mainParameters != nullptr)                                                                     \
            m_mainParameters->SetFloat(row, v);                                                              \
    }
QH_GRASS_FLOAT_SETTER(SetFarClipBegin, kFarClipBegin)
QH_GRASS_FLOAT_SETTER(SetFarClipEnd, kFarClipEnd)
QH_GRASS_FLOAT_SETTER(SetNearClip, kNearClip)
QH_GRASS_FLOAT_SETTER(SetNearThinOut, kNearThinOut)
QH_GRASS_FLOAT_SETTER(SetPhase, kPhase)
QH_GRASS_FLOAT_SETTER(SetOscillationPhase, kOscillationPhase)
QH_GRASS_FLOAT_SETTER(SetDisplacementBendRate, kDisplacementBendRate)
QH_GRASS_FLOAT_SETTER(SetDisplacementBendLimit, kDisplacementBendLimit)
#undef QH_GRASS_FLOAT_SETTER

void CGrassShader::SetFarScale(f32 begin, f32 end, f32 width, f32 height) {
    CShaderParameterBlock* block = m_mainParameters;
    if (block == nullptr)
        return;
    block->SetFloat(kFarScaleBegin, begin);
    block->SetFloat(kFarScaleEnd, end);
    block->SetFloat(kWidthScale, ScaleFactor(width));
    block->SetFloat(kHeightScale, ScaleFactor(height));
}

void CGrassShader::SetFieldRange(f32 a, f32 b, f32 c, f32 d) {
    const f32 v[4] = {a, b, std::max(c, 1.0f), std::max(d, 1.0f)};
    if (m_mainParameters != nullptr)
        m_mainParameters->SetVector4(kFieldRange, v);
}

void CGrassShader::SetDisplacementRange(f32 a, f32 b, f32 c, f32 d) {
    const f32 v[4] = {a, b, std::max(c, 1.0f), std::max(d, 1.0f)};
    if (m_mainParameters != nullptr)
        m_mainParameters->SetVector4(kDisplacementRange, v);
}

void CGrassShader::SetDisplacementResolution(s32 v) {
    if (m_mainParameters != nullptr)
        m_mainParameters->SetInt(kDisplacementResolution, v);
}

void CGrassShader::SetPigmentMapScale(f32 u, f32 v) {
    if (m_mainParameters != nullptr)
        m_mainParameters->SetVector2(kPigmentMapScale, u, v);
}

void CGrassShader::SetViewSwitches(bool eye, bool far, bool near) {
    m_takeEye = eye;
    m_takeFar = far;
    m_takeNear = near;
}

void CGrassShader::SetKeyWord(u32 word, s32 value) {
    if (word >= kKeyWords)
        return;
    const bool byte = word <= 4 || word == 7;
    RequestSwitchWord(this, word, byte ? s32(s8(value)) : value);
}

bool CGrassShader::IsKeyWord7Set() const {
    return RequestedSwitchWord(this, 7) != 0;
}

void CGrassShader::SetDisplacementResources(CGPUBuffer* a, CGPUBuffer* b) {
    SwapCounted(&m_displacement[0], a);
    SwapCounted(&m_displacement[1], b);
}

void CGrassShader::ApplyWindSnapshot(const S_GRASS_WIND_SNAPSHOT& s) {
    SetWindPower(s.power);
    SetWindDirection(s.direction);
    SetAttribute(s.attribute);
    SetPhase(s.phase);
    SetOscillationPhase(s.oscillationPhase);
}

void CGrassShader::ApplyWindState(const S_GRASS_WIND_STATE& state) {
    SetWindPower(state.power);
    SetWindDirection(state.direction);
    SetAttribute(state.attribute);
    SetPhase(state.phase);
    SetOscillationPhase(state.phase);
}

void CGrassShader::StoreWindSnapshot(const S_GRASS_WIND_SNAPSHOT& snapshot) {
    if (m_snapshotLock == nullptr)
        return;
    m_snapshotLock->Enter();
    m_snapshot = snapshot;
    m_snapshotPending = true;
    m_snapshotLock->Leave();
}

// ---- Commit ----

s32 CGrassShader::CommitParameters() {
    // The lock guards the snapshot and its pending flag against StoreWindSnapshot on another thread.
    const bool locked = m_snapshotLock != nullptr;
    if (locked)
        m_snapshotLock->Enter();
    const bool applying = m_snapshotPending;
    if (applying)
        ApplyWindSnapshot(m_snapshot);
    const S_SHADER_CAMERA* camera = m_context != nullptr ? m_context->m_camera : nullptr;
    if ((m_takeEye || m_takeFar || m_takeNear) && camera != nullptr) {
        if (m_takeEye) {
            const f32 eye[4] = {camera->eye.x, camera->eye.y, camera->eye.z, camera->eye.w};
            SetEyePosition(eye);
        }
        if (m_takeFar) {
            SetFarClipBegin(camera->farDistance);
            SetFarClipEnd(camera->farDistance);
        }
        if (m_takeNear)
            SetNearClip(camera->nearDistance);
        UpdateAttributeCache();
    }
    if (m_flags & kShaderFlagVariationPending)
        ResolveVariation();
    RefreshShaderVariationIfDirty();
    if (m_device != nullptr) {
        for (s32 i = 0; i < 2; ++i) {
            const s32 slot = SamplerSlotOfKind(this, 128 + i);
            if (slot < s32(kShaderSamplerSlots))
                CmdSetTextureAndSampler(m_device, E_STAGE_VERTEX, u32(slot), m_records[i]);
        }
        if (m_requestedVariation != nullptr)
            for (u32 i = 0; i < 2; ++i) {
                const s32 slot = RequestedSwitchWord(this, 5 + i);
                if (slot >= 0 && slot <= 127 && 4 * (5 + i) + 4 <= SwitchRowSize(this))
                    RecordBufferResource(m_device, 0, slot, m_displacement[i]);
            }
    }
    const s32 result = CShader::CommitParameters();
    // The pending flag is cleared by the commit that applied the snapshot, still under the lock.
    if (applying)
        m_snapshotPending = false;
    if (locked)
        m_snapshotLock->Leave();
    return result;
}

} // namespace qhgl
