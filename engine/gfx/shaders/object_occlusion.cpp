// Object occlusion: the occluder ring and its upload, cluster buffers, depth slices, and the compute
// shader's constants, bindings and dispatch sizes.
#include "engine/gfx/shaders/object_occlusion.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "engine/core/allocator.h"
#include "engine/core/math/matrix.h"
#include "engine/core/system.h"
#include "engine/gfx/device/display_list_commands.h"
#include "engine/gfx/device/gpu_buffer.h"
#include "engine/gfx/device/graphics_device.h"
#include "engine/gfx/device/texture.h"
#include "engine/gfx/shader/shader_context.h"
#include "engine/gfx/shaders/shader_inputs.h"

namespace qhgl {

namespace {

constexpr u8 PC = kParameterStagePixel | kParameterStageCompute, C = kParameterStageCompute;
const S_SHADER_PARAMETER_DECL kDecls[] = {{"mP2W", PC, E_SHADER_PARAMETER_MATRIX, 0},
                                          {"mV2W", PC, E_SHADER_PARAMETER_MATRIX, 0},
                                          {"vEye", PC, E_SHADER_PARAMETER_FLOAT4, 0},
                                          {"vTargetSize", PC, E_SHADER_PARAMETER_FLOAT4, 0},
                                          {"mP2V", C, E_SHADER_PARAMETER_MATRIX, 0},
                                          {"vCullParam", C, E_SHADER_PARAMETER_FLOAT4, 0},
                                          {"fClstZ", C, E_SHADER_PARAMETER_FLOAT, kClusterSliceTableEntries}};
const S_SHADER_PARAMETER_TABLE kTable{nullptr, 0, 7, kDecls};
constexpr s32 kSlotKinds[6] = {35, 3, 63, 128, 129, 130};
constexpr AllocationTag kArrayTag(48);

void RecordUnordered(CGraphicsDevice* device, u32 slot, const void* view) {
    u32 words[2];
    WritePointer(words, view);
    device->WriteCommand(dl::SetComputeUAV, slot, words, 2);
}

} // namespace

// ---- Shader ----

using Shader = CObjectOcclusionShader;

const S_SHADER_PARAMETER_TABLE* Shader::ParameterList() {
    return &kTable;
}

Shader::~CObjectOcclusionShader() {
    ReleaseAll();
}

void Shader::ReleaseAll() {
    for (CTexture** t : {&m_kind35, &m_kind3, &m_kind63, &m_target, &m_inputs[0], &m_inputs[1], &m_inputs[2]})
        SwapCounted(t, nullptr);
    SwapCounted(&m_indexList, nullptr);
    SwapCounted(&m_counter, nullptr);
}

void Shader::DeleteThis() {
    ReleaseAll();
    CShader::DeleteThis();
}

bool Shader::InitializeParameters() {
    if (!CShader::InitializeParameters())
        return false;
    m_projectionToWorld = m_viewToWorld = m_projectionToView = MatrixIdentity();
    if (CShaderParameterBlock* block = m_mainParameters) {
        block->BindExternalArray(kRowProjectionToWorld, &m_projectionToWorld, sizeof(S_MATRIX));
        block->BindExternalArray(kRowViewToWorld, &m_viewToWorld, sizeof(S_MATRIX));
        block->BindExternalArray(kRowProjectionToView, &m_projectionToView, sizeof(S_MATRIX));
        block->BindExternalArray(kRowSliceDepths, m_sliceDepths, sizeof(m_sliceDepths));
    }
    for (u32 i = 0; i < 6; ++i) {
        const s32 slot = GetComputeSamplerRegister(kSlotKinds[i]);
        m_slots[i] = slot < 0 || slot > 16 ? 16 : slot;
    }
    return true;
}

bool Shader::AcceptsVariation(const void* candidate, const void* requested) {
    return SwitchRowSize(this) == kKeyBytes && std::memcmp(candidate, requested, kKeyBytes) == 0;
}

u32 Shader::KeyWord(u32 word, u32 fallback) const {
    if (SwitchRowSize(this) != kKeyBytes || m_requestedVariation == nullptr)
        return fallback;
    return u32(RequestedSwitchWord(this, word));
}

u32 Shader::GetTileSize() const {
    return KeyWord(3, kDefaultTileSize);
}
u32 Shader::GetSliceCount() const {
    return KeyWord(4, kDefaultSlices);
}
u32 Shader::GetMaxPerCluster() const {
    return KeyWord(5, kDefaultMaxPerCluster);
}

u32 Shader::GetClusterCount() const {
    const u32 w = m_target != nullptr ? m_target->m_record.width : 0;
    const u32 h = m_target != nullptr ? m_target->m_record.height : 0;
    return ClusterTileCount(h, GetTileSize()) * GetSliceCount() * ClusterTileCount(w, GetTileSize());
}

void Shader::SetKeyByte(u32 word, s8 value) {
    if (SwitchRowSize(this) != kKeyBytes)
        return;
    RequestSwitchWord(this, word, value);
    if (m_flags & kShaderFlagVariationPending)
        ResolveVariation();
}

void Shader::SetClusterDepths(const f32* depths, u32 slices) {
    CopyClusterSliceTable(m_sliceDepths, depths, slices, m_mainParameters, kRowSliceDepths);
}

void Shader::SetTarget(CTexture* target) {
    SwapCounted(&m_target, target);
}
void Shader::SetKind63Texture(CTexture* texture) {
    SwapCounted(&m_kind63, texture);
}
void Shader::SetDepthInputs(CTexture* kind35, CTexture* kind3) {
    SwapCounted(&m_kind35, kind35);
    SwapCounted(&m_kind3, kind3);
}
void Shader::SetInputTriple(CTexture* a, CTexture* b, CTexture* c) {
    SwapCounted(&m_inputs[0], a);
    SwapCounted(&m_inputs[1], b);
    SwapCounted(&m_inputs[2], c);
}
void Shader::SetClusterBuffers(CGPUBuffer* indexList, CGPUBuffer* counter) {
    SwapCounted(&m_indexList, indexList);
    SwapCounted(&m_counter, counter);
}

void Shader::WriteParameters() {
    CShaderParameterBlock* block = m_mainParameters;
    const S_SHADER_CAMERA* camera = m_context != nullptr ? m_context->m_camera : nullptr;
    if (block == nullptr)
        return;
    if (camera != nullptr) {
        MatrixInverseTo(&m_projectionToWorld, &camera->viewProjection);
        MatrixInverseTo(&m_viewToWorld, &camera->view);
        MatrixInverseTo(&m_projectionToView, &camera->projection);
        for (s32 row : {s32(kRowProjectionToWorld), s32(kRowViewToWorld), s32(kRowProjectionToView)})
            block->m_dirtyMask |= CShaderParameterBlock::Bit(row);
        const f32 eye[4] = {camera->eye.x, camera->eye.y, camera->eye.z, camera->eye.w};
        block->SetVector4(kRowEye, eye);
    }
    const u32 w = m_target != nullptr ? m_target->m_record.width : 0;
    const u32 h = m_target != nullptr ? m_target->m_record.height : 0;
    const f32 size[4] = {f32(w), f32(h), 0, 0};
    block->SetVector4(kRowTargetSize, size);
    const f32 cull[4] = {3.0f * f32(GetClusterCount()), f32(ClusterTileCount(w, GetTileSize())),
                         f32(ClusterTileCount(h, GetTileSize())), 0};
    block->SetVector4(kRowCullParam, cull);
}

void Shader::CommitCompute(void* list) {
    if (m_flags & kShaderFlagVariationPending)
        ResolveVariation();
    RefreshShaderVariationIfDirty();
    WriteParameters();
    CShader::CommitCompute(list);
}

s32 Shader::CommitParameters() {
    if (m_flags & kShaderFlagVariationPending)
        ResolveVariation();
    RefreshShaderVariationIfDirty();
    WriteParameters();
    const s32 pass = m_currentPass;
    if (m_device != nullptr) {
        const auto bind = [&](u32 i, const CTexture* t) {
            if (t != nullptr && m_slots[i] < s32(kShaderSamplerSlots))
                CmdSetTextureAndSampler(m_device, E_STAGE_COMPUTE, u32(m_slots[i]), &t->m_record);
        };
        if (pass == 0) {
            bind(0, m_kind35);
            bind(1, m_kind3);
            bind(2, m_kind63);
            for (u32 i = 0; i < 3; ++i)
                bind(3 + i, m_inputs[i]);
            RecordUnordered(m_device, 0, m_target != nullptr ? m_target->m_record.unorderedView : nullptr);
        } else if (pass == 1) {
            RecordUnordered(m_device, 1, m_counter != nullptr ? m_counter->m_uav : nullptr);
        } else if (pass == 2) {
            RecordUnordered(m_device, 2, m_indexList != nullptr ? m_indexList->m_uav : nullptr);
            RecordUnordered(m_device, 1, m_counter != nullptr ? m_counter->m_uav : nullptr);
            RecordBufferResource(m_device, kDeviceStageCompute, 16, m_occluderBuffer);
        }
    }
    return CShader::CommitParameters();
}

void Shader::InvalidatePass() {
    const s32 pass = m_currentPass;
    CShader::InvalidatePass();
    if (m_device == nullptr)
        return;
    if (pass == 0) {
        for (u32 i = 0; i < 6; ++i) {
            if ((i == 2 && m_kind63 == nullptr) || m_slots[i] >= s32(kShaderSamplerSlots))
                continue;
            CmdSetTextureAndSampler(m_device, E_STAGE_COMPUTE, u32(m_slots[i]), nullptr);
        }
        RecordUnordered(m_device, 0, nullptr);
    } else if (pass == 1) {
        RecordUnordered(m_device, 1, nullptr);
    } else if (pass == 2) {
        RecordUnordered(m_device, 1, nullptr);
        RecordUnordered(m_device, 2, nullptr);
    }
}

bool Shader::GetDispatchSize(u32* x, u32* y, u32* z) {
    const s32 pass = m_currentPass;
    if (pass == 0 && m_target != nullptr) {
        *x = ClusterTileCount(m_target->m_record.width, 8);
        *y = ClusterTileCount(m_target->m_record.height, 8);
        *z = 1;
    } else if (pass == 1) {
        *x = *y = *z = 1;
    } else if (pass == 2) {
        const u32 w = m_target != nullptr ? m_target->m_record.width : 0;
        const u32 h = m_target != nullptr ? m_target->m_record.height : 0;
        *x = ClusterTileCount(w, GetTileSize());
        *y = ClusterTileCount(h, GetTileSize());
        *z = GetSliceCount();
    }
    return true;
}

// ---- Occluder set ----

CObjectOcclusionOccluderSet::CObjectOcclusionOccluderSet(CGraphicsDevice* device, IMemoryAllocator* allocator)
    : m_allocator(allocator), m_device(device) {}

CObjectOcclusionOccluderSet::~CObjectOcclusionOccluderSet() {
    ReleaseBuffers();
    SwapCounted(&m_indexList, nullptr);
    SwapCounted(&m_counter, nullptr);
    SwapCounted(&m_shader, nullptr);
}

CObjectOcclusionOccluderSet* CObjectOcclusionOccluderSet::Create(CGraphicsDevice* device,
                                                                 IMemoryAllocator* allocator) {
    allocator = ResolveAllocator(allocator);
    if (allocator == nullptr)
        return nullptr;
    void* memory = allocator->AllocateAligned(sizeof(CObjectOcclusionOccluderSet),
                                              alignof(CObjectOcclusionOccluderSet), &kArrayTag);
    if (memory == nullptr)
        return nullptr;
    auto* set = new (memory) CObjectOcclusionOccluderSet(device, allocator);
    set->AddReference();
    return set;
}

void CObjectOcclusionOccluderSet::DeleteThis() {
    IMemoryAllocator* allocator = m_allocator;
    this->~CObjectOcclusionOccluderSet();
    allocator->Free(this);
}

void CObjectOcclusionOccluderSet::ReleaseBuffers() {
    for (CGPUBuffer*& b : m_buffers)
        SwapCounted(&b, nullptr);
    if (m_allocator != nullptr) {
        m_allocator->Free(m_spheres);
        m_allocator->Free(m_capsules);
    }
    m_spheres = m_capsules = nullptr;
    m_sphereCapacity = m_capsuleCapacity = 0;
}

bool CObjectOcclusionOccluderSet::CreateBuffers(CGraphicsDevice* device, u32 sphereCapacity,
                                                u32 capsuleCapacity) {
    ReleaseBuffers();
    m_device = device;
    if (device == nullptr)
        return false;
    const u32 bytes = (sphereCapacity + 2 * capsuleCapacity) * 16;
    for (u32 i = 0; i < kRingSize; ++i) {
        m_buffers[i] = device->CreateTypedBuffer(nullptr, bytes, 0, 2, 0x08, false);
        if (m_buffers[i] == nullptr)
            return false;
        char name[32];
        std::snprintf(name, sizeof(name), "OOccOccluderBuffer%d", int(i));
        SetDebugObjectName(reinterpret_cast<d3d::ID3D11DeviceChild*>(m_buffers[i]->m_buffer), name);
    }
    m_spheres =
        static_cast<S_VECTOR4*>(m_allocator->AllocateAligned(u64(sphereCapacity) * 16, 16, &kArrayTag));
    m_capsules =
        static_cast<S_VECTOR4*>(m_allocator->AllocateAligned(u64(capsuleCapacity) * 32, 16, &kArrayTag));
    // An array that could not be had takes no occluders of its kind.
    m_sphereCapacity = m_spheres != nullptr ? sphereCapacity : 0;
    m_capsuleCapacity = m_capsules != nullptr ? capsuleCapacity : 0;
    return true;
}

bool CObjectOcclusionOccluderSet::CreateClusterBuffers(u32 nx, u32 ny, u32 nz, u32 indexCount,
                                                       bool threeWords) {
    if (m_device == nullptr)
        return false;
    const u64 bytes = (u64(threeWords ? 3 : 2) * nx * ny * nz + indexCount) * 2;
    if (m_indexList != nullptr && m_indexList->m_size == bytes)
        return true;
    CGPUBuffer* list = m_device->CreateTypedBuffer(nullptr, u32(bytes), 32, 0, 0x88, false);
    const u32 zero = 0;
    CGPUBuffer* counter = m_device->CreateTypedBuffer(&zero, 4, 24, 0, 0x88, false);
    if (list == nullptr || counter == nullptr) {
        SwapCounted(&list, nullptr);
        SwapCounted(&counter, nullptr);
        return false;
    }
    SetDebugObjectName(reinterpret_cast<d3d::ID3D11DeviceChild*>(list->m_buffer), "OOccIndexListBuffer");
    SetDebugObjectName(reinterpret_cast<d3d::ID3D11DeviceChild*>(counter->m_buffer), "OOccCountBuffer");
    SwapCounted(&m_indexList, list);
    SwapCounted(&m_counter, counter);
    list->Release();
    counter->Release();
    return true;
}

bool CObjectOcclusionOccluderSet::EnsureClusterBuffers(u32 screenSize) {
    const u32 tile = m_shader != nullptr ? m_shader->GetTileSize() : CObjectOcclusionShader::kDefaultTileSize;
    const u32 slices =
        m_shader != nullptr ? m_shader->GetSliceCount() : CObjectOcclusionShader::kDefaultSlices;
    const u32 perCluster =
        m_shader != nullptr ? m_shader->GetMaxPerCluster() : CObjectOcclusionShader::kDefaultMaxPerCluster;
    const u32 n = ClusterTileCount(screenSize, tile);
    return CreateClusterBuffers(n, n, slices, slices * perCluster * n * n, true);
}

void CObjectOcclusionOccluderSet::BeginFrame() {
    m_current = (m_lastUploaded + 1) % kRingSize;
    m_sphereCount[m_current] = m_capsuleCount[m_current] = 0;
    m_boundsMin[m_current] = S_VECTOR4{FLT_MAX, FLT_MAX, FLT_MAX, FLT_MAX};
    m_boundsMax[m_current] = S_VECTOR4{-FLT_MAX, -FLT_MAX, -FLT_MAX, -FLT_MAX};
}

void CObjectOcclusionOccluderSet::Grow(const S_VECTOR4& s) {
    S_VECTOR4& mn = m_boundsMin[m_current];
    S_VECTOR4& mx = m_boundsMax[m_current];
    for (int i = 0; i < 3; ++i) {
        mn[i] = std::min(mn[i], s[i] - s.w);
        mx[i] = std::max(mx[i], s[i] + s.w);
    }
}

bool CObjectOcclusionOccluderSet::AddSphere(const S_VECTOR4& sphere) {
    u32& count = m_sphereCount[m_current];
    if (count >= m_sphereCapacity)
        return false;
    m_spheres[count++] = sphere;
    Grow(sphere);
    return true;
}

bool CObjectOcclusionOccluderSet::AddCapsule(const S_VECTOR4& a, const S_VECTOR4& b) {
    u32& count = m_capsuleCount[m_current];
    if (count >= m_capsuleCapacity)
        return false;
    if (a.x == b.x && a.y == b.y && a.z == b.z)
        return AddSphere(a.w >= b.w ? a : b);
    m_capsules[2 * count] = a;
    m_capsules[2 * count + 1] = b;
    ++count;
    Grow(a);
    Grow(b);
    return true;
}

void CObjectOcclusionOccluderSet::Upload() {
    const u32 spheres = m_sphereCount[m_current], capsules = m_capsuleCount[m_current];
    if (spheres + capsules != 0 && m_buffers[m_current] != nullptr) {
        void* memory = nullptr;
        const u32 size = m_buffers[m_current]->Lock(&memory, 3);
        if (memory != nullptr) {
            std::memset(memory, 0, size);
            const u64 sphereBytes = std::min<u64>(u64(spheres) * 16, size);
            std::memcpy(memory, m_spheres, sphereBytes);
            std::memcpy(static_cast<u8*>(memory) + sphereBytes, m_capsules,
                        std::min<u64>(u64(capsules) * 32, size - sphereBytes));
            m_buffers[m_current]->Unlock();
        }
    }
    m_lastUploaded = m_current;
}

u32 CObjectOcclusionOccluderSet::GetOccluderCount() const {
    return m_sphereCount[m_lastUploaded] + m_capsuleCount[m_lastUploaded];
}

void CObjectOcclusionOccluderSet::SetShader(CObjectOcclusionShader* shader) {
    SwapCounted(&m_shader, shader);
}

void CObjectOcclusionOccluderSet::SetThirdSwitch(s8 on) {
    if (m_shader != nullptr)
        m_shader->SetThirdSwitch(on);
}

void CObjectOcclusionOccluderSet::SetDepthSlices(const S_VECTOR4& eye, const S_VECTOR4& target,
                                                 f32 nearDistance, f32 farDistance, f32 value) {
    const S_VECTOR4& mn = m_boundsMin[m_lastUploaded];
    const S_VECTOR4& mx = m_boundsMax[m_lastUploaded];
    f32 c[3], half[3], dir[3];
    for (int i = 0; i < 3; ++i) {
        c[i] = (mn[i] + mx[i]) * 0.5f;
        half[i] = (mx[i] - mn[i]) * 0.5f;
        dir[i] = target[i] - eye[i];
    }
    const f32 r = std::sqrt(half[0] * half[0] + half[1] * half[1] + half[2] * half[2]);
    const f32 length = std::sqrt(dir[0] * dir[0] + dir[1] * dir[1] + dir[2] * dir[2]);
    f32 d = 0;
    for (int i = 0; i < 3; ++i)
        d += (length > 0 ? dir[i] / length : 0.0f) * (c[i] - eye[i]);
    // The occlusion material feature's margin: no such module exists yet, so none.
    const f32 m = 0;
    const auto clamp = [&](f32 z) { return z >= farDistance ? farDistance : std::max(z, nearDistance); };
    f32 z0 = clamp(d - r - m), z1 = clamp(d + r + m);
    if (z0 == z1) {
        z0 = nearDistance;
        z1 = farDistance;
    }
    const u32 slices =
        m_shader != nullptr ? m_shader->GetSliceCount() : CObjectOcclusionShader::kDefaultSlices;
    const u32 n = std::min(slices, kClusterSliceTableEntries - 1);
    const f32 mid = (z1 - z0) / (2.0f * f32(n)) + z0;
    f32 depths[kClusterSliceTableEntries] = {};
    depths[0] = z0;
    // The slices between the middle of the first and the far end grow exponentially.
    for (u32 i = 1; i <= n; ++i)
        depths[i] = n > 1 ? mid * std::pow(z1 / mid, f32(i - 1) / f32(n - 1)) : z1;
    depths[n] = z1;
    if (m_shader != nullptr)
        m_shader->SetClusterDepths(depths, n);
    m_sliceRange[0] = mid;
    m_sliceRange[1] = z1;
    m_sliceRange[2] = value;
}

void CObjectOcclusionOccluderSet::Run(CTexture* target, CTexture* kind63, CTexture* kind128,
                                      CTexture* kind129, CTexture* kind130, CTexture* kind35,
                                      CTexture* kind3) {
    if (m_shader == nullptr)
        return;
    m_shader->SetTarget(target);
    m_shader->SetKind63Texture(kind63);
    m_shader->SetInputTriple(kind128, kind129, kind130);
    m_shader->SetDepthInputs(kind35, kind3);
    m_shader->SetKind63Present(kind63 != nullptr ? 1 : 0);
    Execute();
    m_shader->SetTarget(nullptr);
    m_shader->SetKind63Texture(nullptr);
}

void CObjectOcclusionOccluderSet::Execute() {
    // The passes need the occlusion material feature's shared state; a shader without it runs nothing.
    if (GetOccluderCount() == 0 || m_shader->FindFeature("ObjectOcclusion") == nullptr ||
        !m_shader->Activate())
        return;
    m_shader->SetOccluderBuffer(m_buffers[m_lastUploaded]);
    const u32 passes = m_shader->GetPassCount();
    m_shader->SetClusterPasses(s8(m_clusterPasses));
    const auto dispatch = [&] {
        m_shader->CommitParameters();
        u32 size[3] = {0, 0, 0};
        m_shader->GetDispatchSize(&size[0], &size[1], &size[2]);
        const u32 words[3] = {size[0], size[1], size[2]};
        m_device->WriteCommand(dl::Dispatch, 0, words, 3);
        m_shader->InvalidatePass();
    };
    if (passes > 1 && m_clusterPasses != 0) {
        if (m_shader->SetPass(1)) {
            m_shader->SetClusterBuffers(m_indexList, m_counter);
            dispatch();
        }
        if (m_shader->SetPass(2))
            dispatch();
    }
    if (m_shader->SetPass(0))
        dispatch();
    m_shader->UnbindResources();
}

} // namespace qhgl
