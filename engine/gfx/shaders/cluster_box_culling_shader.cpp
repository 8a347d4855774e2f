// Cluster box culling: pass list, grid constants of each pass, dispatch sizes, the buffers each pass binds,
// and the buffer creators and record writers its callers use.
#include "engine/gfx/shaders/cluster_box_culling_shader.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "engine/core/math/matrix.h"
#include "engine/gfx/device/gpu_buffer.h"
#include "engine/gfx/device/graphics_device.h"
#include "engine/gfx/shader/shader_binary.h"
#include "engine/gfx/shader/shader_context.h"
#include "engine/gfx/shaders/shader_inputs.h"

namespace qhgl {

namespace {

constexpr u8 C = kParameterStageCompute;

const S_SHADER_PARAMETER_DECL kDecls[] = {{"nBox", C, E_SHADER_PARAMETER_INT, 0},
                                          {"vFrustum", C, E_SHADER_PARAMETER_FLOAT4, 6},
                                          {"vScrnSize", C, E_SHADER_PARAMETER_FLOAT2, 0},
                                          {"nClrBuf", C, E_SHADER_PARAMETER_INT, 0},
                                          {"mP2V", C, E_SHADER_PARAMETER_MATRIX, 0},
                                          {"fClstZ", C, E_SHADER_PARAMETER_FLOAT, kClusterSliceTableEntries},
                                          {"fGpuBoxMaxZ", C, E_SHADER_PARAMETER_FLOAT, 0}};
const S_SHADER_PARAMETER_TABLE kTable{nullptr, 0, 7, kDecls};

s32 InlineInt(const CShaderParameterBlock* block, s32 row) {
    s32 v = 0;
    if (block != nullptr && block->IsValidIndex(row))
        std::memcpy(&v, block->Record(row).value, 4);
    return v;
}

void WriteRecordRow(f32* row, const S_VECTOR4& axis, f32 scale, f32 last) {
    row[0] = axis.x * scale;
    row[1] = axis.y * scale;
    row[2] = axis.z * scale;
    row[3] = last;
}

} // namespace

CClusterBoxCullingShader::CClusterBoxCullingShader() {
    m_flags |= kShaderFlagDerived0001;
}

const S_SHADER_PARAMETER_TABLE* CClusterBoxCullingShader::ParameterList() {
    return &kTable;
}

CClusterBoxCullingShader::~CClusterBoxCullingShader() {
    ReleaseBuffers();
}

void CClusterBoxCullingShader::ReleaseBuffers() {
    for (CGPUBuffer*& buffer : m_buffers)
        SwapCounted(&buffer, nullptr);
}

void CClusterBoxCullingShader::DeleteThis() {
    ReleaseBuffers();
    CShader::DeleteThis();
}

s32 CClusterBoxCullingShader::Switch(u32 byteOffset) const {
    return RequestedSwitchWord(this, byteOffset / 4);
}

void CClusterBoxCullingShader::SetSwitchWord(u32 byteOffset, s32 value) {
    RequestSwitchWord(this, byteOffset / 4, value);
}

bool CClusterBoxCullingShader::AcceptsVariation(const void* candidate, const void* requested) {
    // The first eleven words, as far as the rows hold them.
    return std::memcmp(candidate, requested, std::min(SwitchRowSize(this), 44u)) == 0;
}

bool CClusterBoxCullingShader::InitializeParameters() {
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
    m_buffers[kCounter] = CreateCounter(m_device);
    if (m_buffers[kCounter] == nullptr)
        return false;
    if (block != nullptr) {
        block->SetInt(kRowBoxCount, 0);
        block->SetFloat(kRowMaxDepth, FLT_MAX);
    }
    m_passListCount = 0;
    return true;
}

void CClusterBoxCullingShader::BuildPassList() {
    // Without boxes a three-pass binary only clears the lists (pass 2).
    if (CShader::GetPassCount() == 3 && InlineInt(m_mainParameters, kRowBoxCount) == 0) {
        m_passList[0] = 2;
        m_passListCount = 1;
    } else {
        m_passList[0] = 0;
        m_passList[1] = 1;
        m_passListCount = 2;
    }
}

u32 CClusterBoxCullingShader::GetComputePassCount() {
    BuildPassList();
    return m_passListCount;
}

u32 CClusterBoxCullingShader::GetPassCount() {
    BuildPassList();
    return m_passListCount;
}

void CClusterBoxCullingShader::EndCompute() {
    m_passListCount = 0;
    CShader::EndCompute();
}

void CClusterBoxCullingShader::DisableTessellation() {
    m_passListCount = 0;
}

bool CClusterBoxCullingShader::SetComputePass(void* list, s32 n) {
    if (n < 0 || u32(n) >= m_passListCount)
        return false;
    return CShader::SetComputePass(list, m_passList[n]);
}

bool CClusterBoxCullingShader::SetPass(s32 n) {
    if (n < 0 || u32(n) >= m_passListCount)
        return false;
    return CShader::SetPass(m_passList[n]);
}

void CClusterBoxCullingShader::InvalidatePass() {
    const s32 pass = m_currentPass;
    CShader::InvalidatePass();
    RecordBindings(pass, true);
}

void CClusterBoxCullingShader::SetSliceTable(const f32* distances, u32 n) {
    n = CopyClusterSliceTable(m_sliceTable, distances, n, m_mainParameters, kRowSliceTable);
    if (SwitchRowSize(this) > 4)
        SetSwitchWord(kSwitchSliceCount, s32(n));
}

void CClusterBoxCullingShader::CommitConstants() {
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
        const S_MATRIX projection = ClusterPerspectiveProjection(camera->fieldOfView, camera->aspect,
                                                                 camera->nearDistance, farDistance);
        S_MATRIX m;
        MatrixMultiply(&m, &camera->view, &projection);
        ExtractClusterPlanes(m, m_planes);
        WidenExternalRow(block, kRowFrustum, 6);
    }
    u32 width, height;
    ReadIntegerPair(block, kRowScreenSize, &width, &height);
    const u32 perCluster = Switch(kSwitchThreeWords) != 0 ? 3 : 2;
    block->SetInt(kRowHeaderEntries, s32(ClusterHeaderEntryCount(width, height, u32(Switch(kSwitchTileSize)),
                                                                 perCluster, slices)));
}

void CClusterBoxCullingShader::RecordBindings(s32 pass, bool unbind) {
    const auto resource = [&](s32 slot, E_BUFFER b) {
        RecordBufferResource(m_device, kDeviceStageCompute, slot, unbind ? nullptr : m_buffers[b]);
    };
    const auto unordered = [&](u32 slot, E_BUFFER b) {
        RecordComputeUnorderedView(m_device, slot, unbind ? nullptr : m_buffers[b]);
    };
    const bool volumes = Switch(kSwitchVolumePass) != 0;
    if (pass == 0) {
        if (volumes) {
            resource(0, kBoxList);
            if (Switch(kSwitchInputB) != 0)
                resource(2, kInputB);
            if (Switch(kSwitchInputG) != 0)
                resource(4, kInputG);
            unordered(0, kClusterVolume);
        }
        unordered(1, kCounter);
    } else if (pass == 1) {
        if (volumes) {
            resource(1, kClusterVolume);
        } else {
            if (Switch(kSwitchInputB) != 0)
                resource(2, kInputB);
            if (Switch(kSwitchInputG) != 0)
                resource(4, kInputG);
        }
        if (Switch(kSwitchInputC) != 0)
            resource(3, kInputC);
        resource(0, kBoxList);
        unordered(0, kOutput);
        unordered(1, kCounter);
    } else if (pass == 2) {
        unordered(0, kOutput);
    }
}

void CClusterBoxCullingShader::CommitCompute(void* list) {
    CommitConstants();
    CShader::CommitCompute(list);
}

s32 CClusterBoxCullingShader::CommitParameters() {
    CommitConstants();
    RecordBindings(m_currentPass, false);
    return CShader::CommitParameters();
}

bool CClusterBoxCullingShader::GetDispatchSize(u32* x, u32* y, u32* z) {
    u32 width, height;
    ReadIntegerPair(m_mainParameters, kRowScreenSize, &width, &height);
    const u32 tile = u32(Switch(kSwitchTileSize));
    const u32 slices = u32(Switch(kSwitchSliceCount));
    if (m_currentPass == 0) {
        *x = *y = *z = 1;
    } else if (m_currentPass == 1) {
        *x = ClusterTileCount(width, tile);
        *y = ClusterTileCount(height, tile);
        *z = slices;
    } else if (m_currentPass == 2) {
        *x = ClusterTileCount(ClusterTileCount(width, tile), 32);
        *y = ClusterTileCount(ClusterTileCount(height, tile), 2);
        *z = slices;
    }
    return true;
}

void CClusterBoxCullingShader::SetBoxList(CGPUBuffer* buffer) {
    SwapCounted(&m_buffers[kBoxList], buffer);
}
void CClusterBoxCullingShader::SetInputB(CGPUBuffer* buffer) {
    SwapCounted(&m_buffers[kInputB], buffer);
}
void CClusterBoxCullingShader::SetInputC(CGPUBuffer* buffer) {
    SwapCounted(&m_buffers[kInputC], buffer);
}
void CClusterBoxCullingShader::SetInputG(CGPUBuffer* buffer) {
    SwapCounted(&m_buffers[kInputG], buffer);
}
void CClusterBoxCullingShader::SetClusterVolumeBuffer(CGPUBuffer* buffer) {
    SwapCounted(&m_buffers[kClusterVolume], buffer);
}
void CClusterBoxCullingShader::SetOutput(CGPUBuffer* buffer) {
    SwapCounted(&m_buffers[kOutput], buffer);
}

CGPUBuffer* CClusterBoxCullingShader::CreateBitArray(CGraphicsDevice* device, u32 bits, u32 viewFlags) {
    return device->CreateTypedBuffer(nullptr, (bits + 31) / 32 * 4, kFormatUint32, 0, viewFlags, false);
}

CGPUBuffer* CClusterBoxCullingShader::CreateBoxList(CGraphicsDevice* device, u32 boxes, u32 viewFlags) {
    return device->CreateTypedBuffer(nullptr, boxes * kBoxRecordFloats * 4, kFormatFloat4, 0, viewFlags,
                                     false);
}

CGPUBuffer* CClusterBoxCullingShader::CreateCounter(CGraphicsDevice* device) {
    if (device == nullptr)
        return nullptr;
    const u32 zero = 0;
    return device->CreateTypedBuffer(&zero, 4, kFormatUint32, 0, kViewShaderResource | kViewUnordered, false);
}

CGPUBuffer* CClusterBoxCullingShader::CreateClusterIndexList(CGraphicsDevice* device, u32 across, u32 down,
                                                             u32 slices, u32 extraEntries, bool threeWords) {
    const u32 entries = extraEntries + (threeWords ? 3 : 2) * across * down * slices;
    return device->CreateTypedBuffer(nullptr, entries * 2, kFormatUint16, 0,
                                     kViewShaderResource | kViewUnordered, false);
}

CGPUBuffer* CClusterBoxCullingShader::CreateOffsetsList(CGraphicsDevice* device, u32 n) {
    return device->CreateTypedBuffer(nullptr, (n + 1) * 4, kFormatUint32, 0,
                                     kViewShaderResource | kViewUnordered, false);
}

CGPUBuffer* CClusterBoxCullingShader::Create16BitList(CGraphicsDevice* device, u32 n, u32 viewFlags) {
    return device->CreateTypedBuffer(nullptr, n * 2, kFormatUint16, 0, viewFlags, false);
}

void CClusterBoxCullingShader::WriteBox(f32* records, u32 index, const S_VECTOR4& centre,
                                        const S_VECTOR4& halfSize, const S_MATRIX& rotation) {
    f32* r = records + u64(index) * kBoxRecordFloats;
    WriteRecordRow(r, rotation[0], halfSize.x, centre.x);
    WriteRecordRow(r + 4, rotation[1], halfSize.y, centre.y);
    WriteRecordRow(r + 8, rotation[2], halfSize.z, centre.z);
}

void CClusterBoxCullingShader::WriteBox(f32* records, u32 index, const S_VECTOR4& centre,
                                        const S_VECTOR4& halfSize, const S_QUATERNION& rotation) {
    S_MATRIX m;
    MatrixFromQuaternion(&m, &rotation);
    WriteBox(records, index, centre, halfSize, m);
}

f32 CClusterBoxCullingShader::WriteShape(f32* records, u32 kind, u32 index, const S_VECTOR4& centre,
                                         const S_VECTOR4& halfSize, const S_MATRIX& rotation) {
    if (kind == 0) {
        WriteBox(records, index, centre, halfSize, rotation);
        return 0;
    }
    if (kind != 1)
        return 0;
    f32* r = records + u64(index) * kBoxRecordFloats;
    const f32 radius = std::sqrt(halfSize.x * halfSize.x + halfSize.y * halfSize.y + halfSize.z * halfSize.z);
    r[0] = centre.x;
    r[1] = centre.y;
    r[2] = centre.z;
    r[3] = radius;
    // A flat box has no depth ratio to give: 0 in place of a division by zero.
    const f32 area = halfSize.y * halfSize.x;
    WriteRecordRow(r + 4, rotation[0], halfSize.x, area != 0 ? halfSize.z / area : 0.0f);
    WriteRecordRow(r + 8, rotation[1], halfSize.y, 0.0f);
    return radius;
}

void CClusterBoxCullingShader::FillBits(u32* words, u32 bits, bool on) {
    std::fill(words, words + (bits + 31) / 32, on ? ~0u : 0u);
}

} // namespace qhgl
