// The shared shader context: creation with its six parameter blocks and their outside storage, shader
// binding, the stage binders with their location-table rebinding, and the per-draw upload.
#include "engine/gfx/shader/shader_context.h"

#include <cmath>
#include <cstring>
#include <new>

#include "engine/core/allocator.h"
#include "engine/core/global_lock.h"
#include "engine/core/math/matrix.h"
#include "engine/core/system.h"
#include "engine/gfx/device/display_list_commands.h"
#include "engine/gfx/device/graphics_device.h"
#include "engine/gfx/shader/shader.h"
#include "engine/gfx/shader/shader_binary.h"

namespace qhgl {

namespace {

constexpr u8 V = kParameterStageVertex, P = kParameterStagePixel;
constexpr u8 kF1 = E_SHADER_PARAMETER_FLOAT, kF4 = E_SHADER_PARAMETER_FLOAT4, kI = E_SHADER_PARAMETER_INT,
             kB = E_SHADER_PARAMETER_BOOL, kM = E_SHADER_PARAMETER_MATRIX;

const S_SHADER_PARAMETER_DECL kTransformDecls[] = {{"mL2W", V, kF4, 1536},
                                                   {"mW2P", 0x1f, kM, 0},
                                                   {"mW2S", 0x0b, kM, 4},
                                                   {"mP2S", 0x03, kM, 4},
                                                   {"mL2WPrev", V, kF4, 1536}};
const S_SHADER_PARAMETER_DECL kMaterialDecls[] = {
    {"cDiff", 3, kF4, 0},    {"cAmb", 3, kF4, 0},    {"cSpec", 3, kF4, 0}, {"cEmis", 3, kF4, 0},
    {"vDiffSrc", 3, kF4, 0}, {"vMatSrc", 3, kF4, 0}, {"bSpec", 3, kB, 0}};
const S_SHADER_PARAMETER_DECL kLightDecls[] = {{"ambLit", 0x23, kF4, 0},  {"fog", 0x33, kF4, 0},
                                               {"cFog", 0x23, kF4, 0},    {"litDir", 0x33, kF4, 24},
                                               {"litPos", 0x23, kF4, 16}, {"litCol", 0x23, kF4, 32},
                                               {"litAmb", 0x23, kF4, 24}, {"litAtt", 0x23, kF4, 16},
                                               {"litCos", 0x23, kF4, 8},  {"litOcc", 0x22, kF4, 6}};
const S_SHADER_PARAMETER_DECL kCameraDecls[] = {{"vEye", 0x3f, kF4, 0}, {"vCamD", 0x03, kF4, 0}};
constexpr u8 VP = V | P;
const S_SHADER_PARAMETER_DECL kGlobalDecls[] = {{"mL2P", V, kM, 0},
                                                {"mL2WT", V, kF4, 3},
                                                {"bSkin", V, kB, 3},
                                                {"nBLoop", V, kI, 0},
                                                {"wmask", V, kF4, 2},
                                                {"nStageNum", VP, kF1, 0},
                                                {"texIdx", VP, kF4, 3},
                                                {"texBlend", P, kF4, 21},
                                                {"vSpMap", P, kF4, 0},
                                                {"vSAMap", P, kF4, 0},
                                                {"bSM", P, kB, 3},
                                                {"bMatIdx", V, kF1, 0},
                                                {"bNN", V, kB, 0},
                                                {"vCtrl", V, kF4, 1},
                                                {"txTrs01", V, kF4, 0},
                                                {"txTrs23", V, kF4, 0},
                                                {"txTrs45", V, kF4, 0},
                                                {"txTrs67", V, kF4, 0},
                                                {"vDithAlp", P, kF4, 0},
                                                {"nDirLit", VP, kI, 0},
                                                {"nPtLit", VP, kI, 0},
                                                {"nSpotLit", VP, kI, 0},
                                                {"nHemiLit", VP, kI, 0},
                                                {"nSSLoop", P, kI, 0},
                                                {"jitter", P, kF4, 0},
                                                {"Scat", 0x33, kF4, 4},
                                                {"sdplane", P, kF4, 0},
                                                {"scSM", P, kF4, 0},
                                                {"scSM2", P, kF4, 0},
                                                {"vLPlane", P, kF4, 12},
                                                {"vTimer", 0, kF4, 0},
                                                {"vS2VZ", P, kF4, 0},
                                                {"vSMDF", P, kF4, 0},
                                                {"vSMOf", P, kF4, 4},
                                                {"vCbW2S", VP, kF4, 2},
                                                {"mWV", 0x23, kF4, 3},
                                                {"vATest", P, kF1, 0},
                                                {"vS2LZ", P, kF4, 8},
                                                {"fLSize", P, kF1, 0},
                                                {"scSMD", P, kF4, 4},
                                                {"scSM2D", P, kF4, 4},
                                                {"nSFilter", P, kI, 0},
                                                {"fogParam1For3PL", VP, kF4, 0},
                                                {"fogParam2For3PL", P, kF4, 0}};
static_assert(sizeof(kGlobalDecls) / sizeof(kGlobalDecls[0]) == 44);
const S_SHADER_PARAMETER_DECL kLightArrayDecls[] = {{"DirLit", 0, kF4, 16},
                                                    {"PointLit", 0, kF4, 32},
                                                    {"SpotLit", 0, kF4, 48},
                                                    {"HemiLit", 0, kF4, 24},
                                                    {"MainLit", 0, kF4, 6}};

template <size_t N> constexpr S_SHADER_PARAMETER_TABLE Table(const S_SHADER_PARAMETER_DECL (&decls)[N]) {
    return {nullptr, 0, u32(N), decls};
}
const S_SHADER_PARAMETER_TABLE kTables[6] = {Table(kTransformDecls), Table(kMaterialDecls),
                                             Table(kLightDecls),     Table(kCameraDecls),
                                             Table(kGlobalDecls),    Table(kLightArrayDecls)};

// Outside storage of the parameters whose values do not fit a record, as one area behind the blocks.
struct alignas(16) S_CONTEXT_STORAGE {
    S_VECTOR4 l2wt[4];
    S_VECTOR4 l2w[1536];
    S_MATRIX l2p;
    S_MATRIX w2p;
    S_MATRIX w2s[4];
    S_MATRIX p2s[4];
    S_VECTOR4 wv[7];
    S_VECTOR4 texIdx[2];
    S_VECTOR4 texBlend[21];
    S_VECTOR4 scat[4];
    S_VECTOR4 wmask[2];
};

u64 Align16(u64 v) {
    return (v + 15) & ~u64(15);
}

CShaderContext* g_context = nullptr; // the one context; guarded by the engine's global lock

} // namespace

CShaderContext* CShaderContext::Get() {
    return g_context;
}

CShaderContext* CShaderContext::GetOrCreate(CGraphicsDevice* device, IMemoryAllocator* allocator) {
    CEngineGlobalLockGuard guard;
    if (g_context != nullptr) {
        g_context->AddReference(); // already inside the global lock
        return g_context;
    }
    allocator = ResolveAllocator(allocator);
    if (allocator == nullptr)
        return nullptr;
    u64 size = Align16(sizeof(CShaderContext));
    for (u32 i = 0; i < 6; ++i)
        size +=
            Align16(i == E_CONTEXT_BLOCK_GLOBAL ? CShaderParameterBlock::GetActiveSetStorageSize(&kTables[i])
                                                : CShaderParameterBlock::GetStorageSize(&kTables[i]));
    size += sizeof(S_CONTEXT_STORAGE);
    static constexpr AllocationTag kShaderTag(kTagShader);
    void* memory = allocator->AllocateAligned(size, 16, &kShaderTag);
    if (memory == nullptr)
        return nullptr;
    auto* context = new (memory) CShaderContext();
    context->m_allocator = allocator;
    context->m_device = device;
    if (device)
        device->AddReference(); // inside the global lock
    context->Build();
    context->SetReferenceCount(1);
    g_context = context;
    return context;
}

bool CShaderContext::Build() {
    // Built-in camera: looking down +z from the origin, 45 degrees, square, depth 0 to 1.
    S_SHADER_CAMERA& c = m_builtinCamera;
    c.eye = {0, 0, 0, 1};
    c.axis = {0, 0, 1, 0};
    c.up = {0, 1, 0, 0};
    const S_VECTOR4 direction{c.eye.x - c.axis.x, c.eye.y - c.axis.y, c.eye.z - c.axis.z, 0};
    c.view0 = MatrixLookAt(&c.eye, &direction, &c.up);
    c.view = c.view0;
    c.nearDistance = 0.01f;
    c.farDistance = 1.0f;
    c.fieldOfView = 0.7853982f;
    c.aspect = 1.0f;
    const f32 f = 1.0f / std::tan(c.fieldOfView / 2);
    c.projection = S_MATRIX{};
    c.projection[0].x = f / c.aspect;
    c.projection[1].y = f;
    c.projection[2].z = c.farDistance / (c.nearDistance - c.farDistance);
    c.projection[2].w = -1.0f;
    c.projection[3].z = c.nearDistance * c.farDistance / (c.nearDistance - c.farDistance);
    c.viewProjection = MatrixMultiply(c.view, &c.projection);
    c.extra[0] = 0;
    c.extra[1] = 1.0f;
    c.extra[2] = 0;
    c.extra[3] = 2.0f;
    m_camera = &m_builtinCamera;
    m_environment = &m_defaultEnvironment;
    m_environmentData = &m_defaultEnvironment;

    u8* at = reinterpret_cast<u8*>(this) + Align16(sizeof(CShaderContext));
    for (u32 i = 0; i < 6; ++i) {
        if (i == E_CONTEXT_BLOCK_GLOBAL) {
            m_blocks[i] = CShaderParameterBlock::ConstructWithActiveSet(at, &kTables[i]);
            at += Align16(CShaderParameterBlock::GetActiveSetStorageSize(&kTables[i]));
        } else {
            m_blocks[i] = CShaderParameterBlock::Construct(at, &kTables[i]);
            at += Align16(CShaderParameterBlock::GetStorageSize(&kTables[i]));
        }
    }
    auto* s = new (at) S_CONTEXT_STORAGE{};
    m_globalStorage = s;
    CShaderParameterBlock* transform = m_blocks[E_CONTEXT_BLOCK_TRANSFORM];
    CShaderParameterBlock* global = m_blocks[E_CONTEXT_BLOCK_GLOBAL];
    transform->BindExternalData(kTransformL2W, s->l2w, sizeof(s->l2w));
    global->BindExternalArray(kGlobalL2P, &s->l2p, 64);
    global->BindExternalArray(kGlobalL2WT, s->l2wt, 64);
    transform->BindExternalArray(kTransformP2S, s->p2s, 256);
    transform->BindExternalData(kTransformW2P, &s->w2p, 64);
    transform->BindExternalData(kTransformW2S, s->w2s, 256);
    global->BindExternalArray(global->FindParameter("mWV"), s->wv, 64);
    global->BindExternalData(global->FindParameter("texIdx"), s->texIdx, 32);
    global->BindExternalData(global->FindParameter("texBlend"), s->texBlend, 336);
    global->BindExternalData(global->FindParameter("Scat"), s->scat, 64);
    global->BindExternalData(global->FindParameter("wmask"), s->wmask, 32);
    global->BindExternalData(global->FindParameter("vCtrl"), nullptr, 0);
    for (u32 i = 4; i < 7; ++i)
        s->wv[i] = {1.0f, 1.0f, 1.0f, 1.0f};
    // The light assembly writes these straight into the display list.
    for (s32 n = kLightLitDir; n <= kLightLitOcc; ++n)
        m_blocks[E_CONTEXT_BLOCK_LIGHT]->Record(n).source = E_SHADER_PARAMETER_SOURCE_DIRECT;

    const s32 zeros[3] = {};
    global->SetInt(global->FindParameter("nBLoop"), 0);
    global->SetValues(global->FindParameter("bSkin"), 0, 3, zeros);
    global->SetValues(global->FindParameter("bSM"), 0, 3, zeros);
    const f32 timer[4] = {0, 0, 3600, 0}, ones[4] = {1, 1, 1, 1}, diffSrc[4] = {0, 0, 1, 1},
              black[4] = {0, 0, 0, 1};
    global->SetVector4(global->FindParameter("vTimer"), timer);
    global->SetVector4(global->FindParameter("jitter"), ones);
    CShaderParameterBlock* material = m_blocks[E_CONTEXT_BLOCK_MATERIAL];
    material->SetVector4(4, diffSrc);
    material->SetVector4(0, ones);
    material->SetVector4(1, ones);
    material->SetVector4(2, black);
    material->SetVector4(3, black);
    material->SetBool(6, 0);
    const S_MATRIX identity = MatrixIdentity();
    const S_MATRIX four[4] = {identity, identity, identity, identity};
    global->SetMatrix(kGlobalL2P, &identity[0].x);
    global->SetMatrixRange(kGlobalL2WT, 0, 1, &identity[0].x);
    transform->SetMatrix(kTransformW2P, &identity[0].x);
    transform->SetMatrixRange(kTransformW2S, 0, 4, &four[0][0].x);
    transform->SetMatrixRange(kTransformP2S, 0, 4, &four[0][0].x);
    global->SetMatrixRange(global->FindParameter("mWV"), 0, 1, &identity[0].x);
    return true;
}

void CShaderContext::DeleteThis() {
    {
        CEngineGlobalLockGuard guard;
        if (g_context == this)
            g_context = nullptr;
    }
    if (m_device)
        ReleaseEngineObjectRef(m_device);
    if (m_stageOverride)
        m_stageOverride->Release();
    IMemoryAllocator* allocator = m_allocator;
    this->~CShaderContext();
    allocator->Free(this);
}

void CShaderContext::SetBlockSlot(u32 index, CShaderParameterBlock* block) {
    if (index >= E_SHADER_CONTEXT_BLOCK_COUNT || m_blocks[index] == block)
        return;
    m_blocks[index] = block;
    if (block)
        block->InvalidateAll();
}

void CShaderContext::BindShader(CShader* shader) {
    if (shader == m_currentShader)
        return;
    CShaderParameterBlock* global = m_blocks[E_CONTEXT_BLOCK_GLOBAL];
    if (shader != nullptr) {
        SetBlockSlot(E_CONTEXT_BLOCK_SHADER_MAIN, shader->m_mainParameters);
        for (u32 i = 0; i < 4; ++i)
            SetBlockSlot(E_CONTEXT_BLOCK_SHADER_MAIN + 1 + i, shader->m_extraParameters[i]);
        global->SetActiveMask(shader->m_shaderBinary ? shader->m_shaderBinary->Header().usedContextParameters
                                                     : 0);
        if (shader->m_stateGroups & 1) {
            u8 counts[4];
            const s32 limits[4] = {shader->GetLightLimit(0), shader->GetLightLimit(1),
                                   shader->GetLightLimit(2), shader->GetLightLimit(3)};
            ComputeEffectiveLightCounts(limits, counts);
            if (std::memcmp(counts, m_effectiveLightCounts, 4) != 0) {
                std::memcpy(m_effectiveLightCounts, counts, 4);
                CShaderParameterBlock* lights = m_blocks[E_CONTEXT_BLOCK_LIGHT_ARRAY];
                MarkParameterRangeDirty(lights, kLightArrayDirLit, 0,
                                        lights->Record(kLightArrayDirLit).arrayLength);
                lights->m_dirtyMask |= CShaderParameterBlock::Bit(kLightArrayDirLit);
            }
        }
    } else {
        for (u32 i = E_CONTEXT_BLOCK_SHADER_MAIN; i < E_SHADER_CONTEXT_BLOCK_COUNT; ++i)
            m_blocks[i] = nullptr;
        global->SetActiveMask(0);
    }
    m_currentShader = shader;
}

void CShaderContext::SelectMainLight(s32 selector) {
    if (selector == 4)
        selector = 0;
    if (selector == m_mainLightKind)
        return;
    CShaderParameterBlock* global = m_blocks[E_CONTEXT_BLOCK_GLOBAL];
    const s32 previous = m_mainLightKind;
    m_mainLightKind = selector;
    if (previous >= 1 && previous <= 3)
        global->SetInt(kGlobalDirLitCount + previous - 1, m_environment->lightCounts[previous - 1]);
    if (selector >= 1 && selector <= 3)
        global->SetInt(kGlobalDirLitCount + selector - 1,
                       std::max(m_environment->lightCounts[selector - 1] - 1, 0));
}

s32 CShaderContext::UploadDirtyBlocks() {
    CShaderParameterBlock* global = m_blocks[E_CONTEXT_BLOCK_GLOBAL];
    const u64 used = global->ActiveSet()->activeMask;
    const u64 transformBits = CShaderParameterBlock::Bit(kTransformL2W) |
                              CShaderParameterBlock::Bit(kTransformW2P) |
                              CShaderParameterBlock::Bit(kTransformW2S);
    if ((used & (CShaderParameterBlock::Bit(kGlobalL2P) | CShaderParameterBlock::Bit(kGlobalL2WT))) &&
        (m_blocks[E_CONTEXT_BLOCK_TRANSFORM]->m_dirtyMask & transformBits))
        UpdateDerivedTransforms();
    if (m_fogUpdatePending && (m_fogMode == 4 || m_fogMode == 7)) {
        if (m_fogMode == 4)
            UpdateScatteringWithAmbient();
        else
            UpdateScattering();
        m_fogUpdatePending = 0;
    }
    CDisplayListContext* writer = m_device;
    s32 uploads = 0;
    auto upload = [&](CShaderParameterBlock* block, bool active) {
        if (block == nullptr)
            return;
        const u64 mask = block->m_dirtyMask & block->m_boundMask;
        if (mask != 0 && writer != nullptr) {
            if (active)
                block->UploadActive(writer, mask);
            else
                block->UploadAll(writer, mask);
            ++uploads;
        }
        block->m_dirtyMask = 0;
    };
    for (u32 i :
         {E_CONTEXT_BLOCK_TRANSFORM, E_CONTEXT_BLOCK_MATERIAL, E_CONTEXT_BLOCK_LIGHT, E_CONTEXT_BLOCK_CAMERA})
        upload(m_blocks[i], false);
    upload(m_blocks[E_CONTEXT_BLOCK_GLOBAL], true);
    for (u32 i = E_CONTEXT_BLOCK_SHADER_MAIN; i < E_SHADER_CONTEXT_BLOCK_COUNT; ++i)
        upload(m_blocks[i], false);
    return uploads;
}

void CShaderContext::WriteArrayParameterDirect(CShaderParameterBlock* block, s32 n, u32 count,
                                               const S_VECTOR4* data) {
    if (block == nullptr || !block->IsValidIndex(n) || m_device == nullptr)
        return;
    static constexpr u32 kRowsOpcode[E_PARAMETER_STAGE_COUNT] = {
        dl::SetVertexConstantRows, dl::SetPixelConstantRows,    dl::SetHullConstantRows,
        dl::SetDomainConstantRows, dl::SetGeometryConstantRows, dl::SetComputeConstantRows};
    const S_SHADER_PARAMETER& r = block->Record(n);
    for (u32 s = 0; s < E_PARAMETER_STAGE_COUNT; ++s) {
        if (s == E_PARAMETER_STAGE_HULL && r.extendedStageMask == 0)
            break;
        const u32 location = r.location[s] ? r.location[s] : r.registerLocation[s];
        if (location == 0)
            continue;
        const u32 k = std::min<u32>(count, r.boundCount[s]);
        u32* w = m_device->Reserve(3 + 4 * k);
        w[0] = MakeToken(kRowsOpcode[s], 16);
        w[1] = location;
        w[2] = k << 16;
        std::memcpy(w + 3, data, 16 * u64(k));
    }
}

void CShaderContext::MarkParameterRangeDirty(CShaderParameterBlock* block, s32 n, u32 first, u32 count) {
    if (block == nullptr || !block->IsValidIndex(n))
        return;
    S_SHADER_PARAMETER& r = block->Record(n);
    if (CShaderParameterBlock::StoragePointer(r) == nullptr)
        return;
    block->m_dirtyMask |= CShaderParameterBlock::Bit(n);
    const u32 end = std::max<u32>(u32(r.dirtyFirst) + r.dirtyCount, first + count);
    r.dirtyFirst = u16(std::min<u32>(r.dirtyFirst, first));
    r.dirtyCount = u16(end - r.dirtyFirst);
}

void CShaderContext::SetStageProgram(u32 stage, S_SHADER_STAGE_PROGRAM* program) {
    if (stage >= E_PARAMETER_STAGE_COUNT)
        return;
    const bool changed = m_programs[stage] != program;
    m_programs[stage] = program;
    if (changed || m_forceRebind) {
        m_forceRebind = 0;
        const S_STAGE_CONSTANT_TABLE* table = program ? &program->table : nullptr;
        u32 start = 0;
        for (u32 i : kContextProgramBlocks) {
            CShaderParameterBlock* block = m_blocks[i];
            block->BindLocations(stage, table, start, false, block->HasActiveSet());
            start += u32(block->m_stageCount[stage]);
        }
        for (u32 i = E_CONTEXT_BLOCK_SHADER_MAIN; i < E_SHADER_CONTEXT_BLOCK_COUNT; ++i) {
            if (CShaderParameterBlock* block = m_blocks[i]) {
                block->BindLocations(stage, table, start, false, false);
                start += u32(block->m_stageCount[stage]);
            }
        }
    }
    if (m_device == nullptr)
        return;
    // The device's recorded bindings (reset with its other bindings at scene end) say what the list binds.
    CShaderProgram* object = program ? program->program : nullptr;
    CShaderProgram** recorded = nullptr;
    switch (stage) {
    case E_PARAMETER_STAGE_VERTEX:
        recorded = reinterpret_cast<CShaderProgram**>(&m_device->m_boundVertexShader);
        break;
    case E_PARAMETER_STAGE_PIXEL:
        recorded = reinterpret_cast<CShaderProgram**>(&m_device->m_boundPixelShader);
        break;
    case E_PARAMETER_STAGE_HULL:
        recorded = reinterpret_cast<CShaderProgram**>(&m_device->m_boundHullShader);
        break;
    case E_PARAMETER_STAGE_DOMAIN:
        recorded = reinterpret_cast<CShaderProgram**>(&m_device->m_boundDomainShader);
        break;
    case E_PARAMETER_STAGE_GEOMETRY:
        recorded = reinterpret_cast<CShaderProgram**>(&m_device->m_boundGeometryShader);
        break;
    default:
        recorded = reinterpret_cast<CShaderProgram**>(&m_device->m_boundComputeShader);
        break;
    }
    if (*recorded == object)
        return;
    static constexpr u32 kOpcode[E_PARAMETER_STAGE_COUNT] = {dl::SetVertexShader,   dl::SetPixelShader,
                                                             dl::SetHullShader,     dl::SetDomainShader,
                                                             dl::SetGeometryShader, dl::SetComputeShader};
    u32* w = m_device->Reserve(3);
    w[0] = MakeToken(kOpcode[stage], 0);
    WritePointer(w + 1, object);
    *recorded = object;
}

void CShaderContext::ForgetRecordedProgram(const CShaderProgram* program) {
    if (m_device == nullptr || program == nullptr)
        return;
    auto forget = [&](auto*& bound) {
        if (static_cast<const void*>(bound) == static_cast<const void*>(program))
            bound = nullptr;
    };
    forget(m_device->m_boundVertexShader);
    forget(m_device->m_boundPixelShader);
    forget(m_device->m_boundHullShader);
    forget(m_device->m_boundDomainShader);
    forget(m_device->m_boundGeometryShader);
    forget(m_device->m_boundComputeShader);
}

void CShaderContext::SetMaterialTextureCodes(const u16 codes[16]) {
    std::memcpy(m_materialTextureCodes, codes, sizeof(m_materialTextureCodes));
}

bool CShaderContext::IsInComputeSection() const {
    return m_device != nullptr && m_device->m_computeSectionOpen != 0;
}

void CShaderContext::SetComputeSection(bool open) {
    if (m_device == nullptr || open == (m_device->m_computeSectionOpen != 0))
        return;
    m_device->m_computeSectionOpen = open ? 1 : 0;
    *m_device->Reserve(1) = MakeToken(open ? dl::BeginComputeSection : dl::EndComputeSection, 0);
}

void CShaderContext::ReleaseCurrentShader(CShader* shader) {
    if (shader == nullptr || m_currentShader != shader)
        return;
    BindShader(nullptr);
    for (u32 stage : {E_PARAMETER_STAGE_VERTEX, E_PARAMETER_STAGE_HULL, E_PARAMETER_STAGE_DOMAIN,
                      E_PARAMETER_STAGE_GEOMETRY, E_PARAMETER_STAGE_COMPUTE, E_PARAMETER_STAGE_PIXEL})
        SetStageProgram(stage, nullptr);
}

} // namespace qhgl
