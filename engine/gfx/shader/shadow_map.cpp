// Shadow-map objects: construction defaults, the two parameter tables and the one-allocation creators.
#include "engine/gfx/shader/shadow_map.h"

#include <new>

#include "engine/core/allocator.h"
#include "engine/core/system.h"

namespace qhgl {

namespace {

const S_SHADER_PARAMETER_DECL kShadowDecl{"sbias", kParameterStagePixel, E_SHADER_PARAMETER_FLOAT4, 0};
const S_SHADER_PARAMETER_TABLE kShadowTable{nullptr, 0, 1, &kShadowDecl};
const S_SHADER_PARAMETER_DECL kCubeDecls[] = {
    {"vLit", kParameterStageVertex, E_SHADER_PARAMETER_FLOAT4, 0},
    {"mMfW2P", kParameterStageVertex | kParameterStageGeometry, E_SHADER_PARAMETER_MATRIX, 6},
    {"nMfFlg", kParameterStageVertex | kParameterStageGeometry, E_SHADER_PARAMETER_INT, 0}};

template <class T>
T* CreateShadowMapObject(IMemoryAllocator* allocator, const S_SHADER_PARAMETER_TABLE* table) {
    allocator = ResolveAllocator(allocator);
    if (allocator == nullptr || table == nullptr)
        return nullptr;
    constexpr u64 objectBytes = (sizeof(T) + 15) & ~u64(15);
    static constexpr AllocationTag kTag(kTagShader);
    void* memory = allocator->AllocateAlignedCleared(
        objectBytes + CShaderParameterBlock::GetStorageSize(table), 16, &kTag);
    if (memory == nullptr)
        return nullptr;
    CShaderParameterBlock* block =
        CShaderParameterBlock::Construct(static_cast<u8*>(memory) + objectBytes, table);
    return new (memory) T(allocator, block);
}

} // namespace

CShadowMap::CShadowMap(IMemoryAllocator* allocator, CShaderParameterBlock* parameters)
    : m_allocator(allocator), m_parameters(parameters) {
    m_referenceCount = 1;
    const f32 bias[4] = {0.5f, 0.0f, 1.0f, 0.8f};
    if (m_parameters != nullptr)
        m_parameters->SetVector4(0, bias);
}

void CShadowMap::DeleteThis() {
    IMemoryAllocator* allocator = m_allocator;
    this->~CShadowMap();
    if (allocator != nullptr)
        allocator->Free(this);
}

void CShadowMap::OnShadowShaderActivated(CShader* /*shader*/) {
    // The shadow-map passes that write the per-kind shadow parameters are not built yet.
}

const S_SHADER_PARAMETER_TABLE* GetShadowMapParameterTable() {
    return &kShadowTable;
}

const S_SHADER_PARAMETER_TABLE* GetShadowMapCubeParameterList() {
    // Built once: builds on several threads ask for it at the same time.
    static const S_SHADER_PARAMETER_TABLE kCubeTable{&kShadowTable, 1, 3, kCubeDecls};
    return &kCubeTable;
}

CShadowMap* CreateShadowMapGeneral(IMemoryAllocator* allocator, const S_SHADER_PARAMETER_TABLE* table) {
    return CreateShadowMapObject<CShadowMap>(allocator, table);
}
CShadowMapGeneralLSP* CreateShadowMapGeneralLSP(IMemoryAllocator* allocator,
                                                const S_SHADER_PARAMETER_TABLE* table) {
    return CreateShadowMapObject<CShadowMapGeneralLSP>(allocator, table);
}
CShadowMapCube* CreateShadowMapCube(IMemoryAllocator* allocator, const S_SHADER_PARAMETER_TABLE* table) {
    return CreateShadowMapObject<CShadowMapCube>(allocator, table);
}
CShadowMapLSP* CreateShadowMapLSP(IMemoryAllocator* allocator, const S_SHADER_PARAMETER_TABLE* table) {
    return CreateShadowMapObject<CShadowMapLSP>(allocator, table);
}
CShadowmapObject* CreateShadowmapObject(IMemoryAllocator* allocator, const S_SHADER_PARAMETER_TABLE* table) {
    return CreateShadowMapObject<CShadowmapObject>(allocator, table);
}

S_MATRIX* MakeClipToTextureMatrix(S_MATRIX* out, const S_MATRIX* matrix, f32 /*halfTexelX*/,
                                  f32 /*halfTexelY*/) {
    const S_MATRIX m = *matrix;
    for (int row = 0; row < 4; ++row) {
        const S_VECTOR4& r = m.r[row];
        out->r[row] = S_VECTOR4{0.5f * r.x + 0.5f * r.w, -0.5f * r.y + 0.5f * r.w, r.z, r.w};
    }
    return out;
}

} // namespace qhgl
