// Cluster light culling: the camera check of activation, grid constants of each pass for perspective and
// orthographic cameras, dispatch sizes and the buffers each pass binds.
#include "engine/gfx/shaders/cluster_light_culling_shader.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/math/matrix.h"
#include "engine/gfx/device/gpu_buffer.h"
#include "engine/gfx/device/graphics_device.h"
#include "engine/gfx/shader/shader_context.h"
#include "engine/gfx/shaders/shader_inputs.h"

namespace qhgl {

namespace {

constexpr u8 C = kParameterStageCompute;
constexpr u32 kFormatUint32 = 24;
constexpr u32 kViewUnordered = 0x80;

const S_SHADER_PARAMETER_DECL kDecls[] = {{"nPntLightNum", C, E_SHADER_PARAMETER_INT, 0},
                                          {"nSptLightNum", C, E_SHADER_PARAMETER_INT, 0},
                                          {"vFrustum", C, E_SHADER_PARAMETER_FLOAT4, 6},
                                          {"vScrnSize", C, E_SHADER_PARAMETER_FLOAT2, 0},
                                          {"nClrBuf", C, E_SHADER_PARAMETER_INT, 0},
                                          {"mP2V", C, E_SHADER_PARAMETER_MATRIX, 0},
                                          {"fClstZ", C, E_SHADER_PARAMETER_FLOAT, kClusterSliceTableEntries}};
const S_SHADER_PARAMETER_TABLE kTable{nullptr, 0, 7, kDecls};

u32 CameraFlags(const S_SHADER_CAMERA& camera) {
    u32 flags;
    std::memcpy(&flags, &camera.extra[2], 4);
    return flags;
}

} // namespace

const S_SHADER_PARAMETER_TABLE* CClusterLightCullingShader::ParameterList() {
    return &kTable;
}

CClusterLightCullingShader::~CClusterLightCullingShader() {
    ReleaseBuffers();
}

void CClusterLightCullingShader::ReleaseBuffers() {
    for (CGPUBuffer*& buffer : m_buffers)
        SwapCounted(&buffer, nullptr);
}

void CClusterLightCullingShader::DeleteThis() {
    ReleaseBuffers();
    CShader::DeleteThis();
}

s32 CClusterLightCullingShader::Switch(u32 byteOffset) const {
    return RequestedSwitchWord(this, byteOffset / 4);
}

void CClusterLightCullingShader::SetSwitchWord(u32 byteOffset, s32 value) {
    RequestSwitchWord(this, byteOffset / 4, value);
}

bool CClusterLightCullingShader::AcceptsVariation(const void* candidate, const void* requested) {
    // Ten words, the eleventh (the orthographic switch) when the rows hold it; never past a row.
    const u32 rowSize = SwitchRowSize(this);
    return std::memcmp(candidate, requested, rowSize >= 44 ? 44 : std::min(rowSize, 40u)) == 0;
}

bool CClusterLightCullingShader::InitializeParameters() {
    if (!CShader::InitializeParameters())
        return false;
    m_projectionToView = MatrixIdentity();
    CShaderParameterBlock* block = m_mainParameters;
    if (block != nullptr) {
        block->BindExternalArray(kRowFrustum, m_planes, sizeof(m_planes));
        block->BindExternalArray(kRowSliceTable, m_sliceTable, sizeof(m_sliceTable));
        block->BindExternalData(kRowProjectionToView, &m_projectionToView, sizeof(m_projectionToView));
    }
    SwapCounted(&m_buffers[kCounter], nullptr);
    m_buffers[kCounter] =
        m_device != nullptr ? m_device->CreateTypedBuffer(nullptr, 4, kFormatUint32, 0, kViewUnordered, false)
                            : nullptr;
    if (m_buffers[kCounter] == nullptr)
        return false;
    if (block != nullptr) {
        block->SetInt(kRowPointLightCount, 0);
        block->SetInt(kRowSpotLightCount, 0);
    }
    return true;
}

bool CClusterLightCullingShader::PrepareCamera() {
    const S_SHADER_CAMERA* camera = m_context != nullptr ? m_context->m_camera : nullptr;
    if (camera == nullptr)
        return false;
    const s32 orthographic = s32(CameraFlags(*camera) & 1);
    if (SwitchRowSize(this) >= 44)
        SetSwitchWord(kSwitchOrthographic, orthographic);
    else if (orthographic != 0)
        return false;
    return true;
}

bool CClusterLightCullingShader::Activate() {
    return PrepareCamera() && CShader::Activate();
}

bool CClusterLightCullingShader::BeginCompute(void* list, void* b, void* c) {
    return PrepareCamera() && CShader::BeginCompute(list, b, c);
}

void CClusterLightCullingShader::SetSliceTable(const f32* distances, u32 n) {
    n = CopyClusterSliceTable(m_sliceTable, distances, n, m_mainParameters, kRowSliceTable);
    SetSwitchWord(kSwitchSliceCount, s32(n));
}

void CClusterLightCullingShader::CommitConstants() {
    if (m_flags & kShaderFlagVariationPending)
        ResolveVariation();
    RefreshShaderVariationIfDirty();
    CShaderParameterBlock* block = m_mainParameters;
    const S_SHADER_CAMERA* camera = m_context != nullptr ? m_context->m_camera : nullptr;
    if (block == nullptr || camera == nullptr)
        return;
    if (m_currentPass == 1) {
        S_MATRIX inverse;
        MatrixInverseTo(&inverse, &camera->projection);
        if (std::memcmp(&inverse, &m_projectionToView, sizeof(S_MATRIX)) != 0) {
            m_projectionToView = inverse;
            block->m_dirtyMask |= CShaderParameterBlock::Bit(kRowProjectionToView);
        }
        return;
    }
    if (m_currentPass != 0)
        return;
    const u32 slices = u32(Switch(kSwitchSliceCount));
    if (Switch(kSwitchVolumePass) != 0) {
        const f32 farDistance = std::min(camera->farDistance, ClusterSliceEnd(m_sliceTable, slices));
        S_MATRIX projection;
        if (CameraFlags(*camera) & 1) {
            const f32 dx = camera->axis.x - camera->eye.x, dy = camera->axis.y - camera->eye.y,
                      dz = camera->axis.z - camera->eye.z;
            const f32 distance = std::sqrt(dx * dx + dy * dy + dz * dz);
            projection = ClusterOrthographicProjection(distance, camera->fieldOfView, camera->aspect,
                                                       camera->nearDistance, farDistance, camera->extra[1]);
        } else {
            projection = ClusterPerspectiveProjection(camera->fieldOfView, camera->aspect,
                                                      camera->nearDistance, farDistance);
        }
        S_MATRIX m;
        MatrixMultiply(&m, &camera->view, &projection);
        ExtractClusterPlanes(m, m_planes);
        WidenExternalRow(block, kRowFrustum, 6);
    }
    u32 width, height;
    ReadIntegerPair(block, kRowScreenSize, &width, &height);
    const u32 perCluster = Switch(kSwitchWideEntries) != 0 ? 2 : 4;
    block->SetInt(kRowHeaderEntries, s32(ClusterHeaderEntryCount(width, height, u32(Switch(kSwitchTileSize)),
                                                                 perCluster, slices)));
}

void CClusterLightCullingShader::RecordBindings(s32 pass, bool unbind) {
    const auto resource = [&](s32 slot, E_BUFFER b) {
        RecordBufferResource(m_device, kDeviceStageCompute, slot, unbind ? nullptr : m_buffers[b]);
    };
    const auto unordered = [&](u32 slot, E_BUFFER b) {
        RecordComputeUnorderedView(m_device, slot, unbind ? nullptr : m_buffers[b]);
    };
    const bool volumes = Switch(kSwitchVolumePass) != 0;
    const s32 kinds = Switch(kSwitchLightKinds);
    if (pass == 0) {
        if (unbind) {
            if (volumes)
                unordered(0, kClusterVolume);
            return;
        }
        if (volumes) {
            if (kinds & 1)
                resource(0, kPointLights);
            if (kinds & 2)
                resource(1, kSpotLights);
            unordered(0, kClusterVolume);
        }
        unordered(1, kCounter);
    } else if (pass == 1) {
        if (volumes)
            resource(2, kClusterVolume);
        // The unbinding clears both light slots whatever kinds were bound.
        if (unbind || (kinds & 1))
            resource(0, kPointLights);
        if (unbind || (kinds & 2))
            resource(1, kSpotLights);
        unordered(0, kOutput);
        unordered(1, kCounter);
    }
}

void CClusterLightCullingShader::InvalidatePass() {
    const s32 pass = m_currentPass;
    CShader::InvalidatePass();
    RecordBindings(pass, true);
}

void CClusterLightCullingShader::CommitCompute(void* list) {
    CommitConstants();
    CShader::CommitCompute(list);
}

s32 CClusterLightCullingShader::CommitParameters() {
    CommitConstants();
    RecordBindings(m_currentPass, false);
    return CShader::CommitParameters();
}

bool CClusterLightCullingShader::GetDispatchSize(u32* x, u32* y, u32* z) {
    if (m_currentPass == 0) {
        *x = *y = *z = 1;
    } else if (m_currentPass == 1) {
        u32 width, height;
        ReadIntegerPair(m_mainParameters, kRowScreenSize, &width, &height);
        const u32 tile = u32(Switch(kSwitchTileSize));
        *x = ClusterTileCount(width, tile);
        *y = ClusterTileCount(height, tile);
        *z = u32(Switch(kSwitchSliceCount));
    }
    return true;
}

void CClusterLightCullingShader::SetPointLightList(CGPUBuffer* buffer) {
    SwapCounted(&m_buffers[kPointLights], buffer);
}
void CClusterLightCullingShader::SetSpotLightList(CGPUBuffer* buffer) {
    SwapCounted(&m_buffers[kSpotLights], buffer);
}
void CClusterLightCullingShader::SetClusterVolumeBuffer(CGPUBuffer* buffer) {
    SwapCounted(&m_buffers[kClusterVolume], buffer);
}
void CClusterLightCullingShader::SetOutputList(CGPUBuffer* buffer) {
    SwapCounted(&m_buffers[kOutput], buffer);
}

} // namespace qhgl
