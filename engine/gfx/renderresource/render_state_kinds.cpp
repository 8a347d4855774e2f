// The render-state kinds: their properties, key packing and the type infos that intern the keys.
#include "engine/gfx/renderresource/render_state_kinds.h"

#include <cmath>
#include <cstring>
#include <new>
#include <string_view>

#include "engine/core/allocator.h"
#include "engine/core/hash.h"
#include "engine/framework/engine.h"
#include "engine/framework/object.h"
#include "engine/gfx/renderer/render_value.h"
#include "engine/gfx/renderer/renderer.h"

namespace wexo::impl_qhgl {

std::uint64_t MakeBlendKey(const SBlendProperties& p) {
    const std::uint64_t mask = std::uint64_t(p.writeMask) << 56;
    if (p.enable == 0) {
        return mask;
    }
    // The 4-bit operation fields are ORed in unmasked, as stored: a value of 16 or more spills upwards.
    return std::uint64_t(p.enable) << 8 | std::uint64_t(p.srcBlend) << 16 | std::uint64_t(p.destBlend) << 24 |
           std::uint64_t(p.blendOp) << 32 | std::uint64_t(p.srcBlendAlpha) << 36 |
           std::uint64_t(p.destBlendAlpha) << 44 | std::uint64_t(p.blendOpAlpha) << 52 | mask;
}

std::uint64_t MakeDepthStencilKey(const SDepthStencilProperties& p) {
    const bool depthTest = (p.flag & 2) != 0;
    const bool stencilTest = (p.flag & 4) != 0;
    const std::uint64_t depthWrite = (p.flag & 1) != 0 ? 2u : 0u;
    if (!stencilTest) {
        const std::uint64_t base =
            depthTest ? 0x7000700000000001ull | std::uint64_t(p.depthFunc) << 3 : 0x7000700000000018ull;
        return base | depthWrite;
    }
    const std::uint64_t stencil =
        0x80ull | std::uint64_t(p.stencilReadMask) << 8 | std::uint64_t(p.stencilWriteMask) << 16 |
        std::uint64_t(p.stencilRef) << 24 | std::uint64_t(p.frontFail & 15) << 32 |
        std::uint64_t(p.frontDepthFail & 15) << 36 | std::uint64_t(p.frontPass & 15) << 40 |
        std::uint64_t(p.frontFunc & 15) << 44 | std::uint64_t(p.backFail & 15) << 48 |
        std::uint64_t(p.backDepthFail & 15) << 52 | std::uint64_t(p.backPass & 15) << 56 |
        std::uint64_t(p.backFunc & 15) << 60;
    const std::uint64_t depth = depthTest ? 1u | std::uint64_t(p.depthFunc) << 3 : 3u << 3;
    return stencil | depth | depthWrite;
}

namespace {

// A float as a fixed-point value with 20 fractional bits, truncated toward zero; out-of-range and NaN
// values saturate (NaN counts as 0) instead of converting undefinedly.
std::int64_t ToFixed20(float value) {
    const double scaled = double(value) * 1048576.0;
    if (!(scaled == scaled)) {
        return 0;
    }
    if (scaled >= 9.2233720368547758e18) {
        return INT64_MAX;
    }
    if (scaled <= -9.2233720368547758e18) {
        return INT64_MIN;
    }
    return std::int64_t(scaled);
}

} // namespace

std::uint64_t MakeRasterizerKey(const SRasterizerProperties& p) {
    const std::uint64_t bias = std::uint64_t(ToFixed20(p.depthBias)) & 0xFFFFFFu;
    const std::uint64_t slope = std::uint64_t(ToFixed20(p.slopeScaledDepthBias)) << 40;
    return std::uint64_t(p.fillMode & 15) | std::uint64_t(p.cullMode) << 4 | bias << 16 | slope;
}

void MakeMaterialRecord(const SMaterialProperties& p, std::uint8_t out[kMaterialRecordSize]) {
    std::memset(out, 0, kMaterialRecordSize);
    std::memcpy(out + 0, p.diffuse, 12);
    std::memcpy(out + 12, &p.transparency, 4);
    std::memcpy(out + 16, p.ambient, 12);
    std::memcpy(out + 28, &p.materialFlag, 4);
    std::memcpy(out + 32, p.specular, 16);
    std::memcpy(out + 48, p.emission, 12);
    const float scaled = p.alphaThreshold * 255.0f;
    const std::uint8_t threshold = scaled >= 255.0f ? 255 : scaled > 0.0f ? std::uint8_t(scaled) : 0;
    out[62] = threshold;
    out[64] = threshold;
    RehashMaterialRecord(out);
}

void RehashMaterialRecord(std::uint8_t record[kMaterialRecordSize]) {
    std::size_t length = 0;
    while (length < 66 && record[length] != 0) {
        ++length;
    }
    const std::uint32_t hash =
        qhgl::ComputeNameHash(std::string_view(reinterpret_cast<const char*>(record), length));
    std::memcpy(record + 68, &hash, 4);
}

namespace {

constexpr std::uint32_t kStateBases[] = {kStateKindHash};

constexpr SResourceProperty kBlendProperties[] = {
    {"BlendEnable", kByteProperty},   {"SrcBlend", kByteProperty},
    {"DestBlend", kByteProperty},     {"BlendOp", kByteProperty},
    {"SrcBlendAlpha", kByteProperty}, {"DestBlendAlpha", kByteProperty},
    {"BlendOpAlpha", kByteProperty},  {"RenderTargetWriteMask", kByteProperty},
};
constexpr SResourceProperty kDepthStencilProperties[] = {
    {"Flag", kByteProperty},
    {"DepthFunc", kByteProperty},
    {"StencilReadMask", kByteProperty},
    {"StencilWriteMask", kByteProperty},
    {"StencilRef", kByteProperty},
    {"StencilFrontFaceFailOp", kByteProperty},
    {"StencilFrontFaceDepthFailOp", kByteProperty},
    {"StencilFrontFacePassOp", kByteProperty},
    {"StencilFrontFaceFunc", kByteProperty},
    {"StencilBackFaceFailOp", kByteProperty},
    {"StencilBackFaceDepthFailOp", kByteProperty},
    {"StencilBackFacePassOp", kByteProperty},
    {"StencilBackFaceFunc", kByteProperty},
};
constexpr SResourceProperty kRasterizerProperties[] = {
    {"FillMode", kByteProperty},
    {"CullMode", kByteProperty},
    {"DepthBias", kFloatProperty},
    {"SlopeScaledDepthBias", kFloatProperty},
};
constexpr SResourceProperty kMrtProperties[] = {{"MRTType", kThreeBytesProperty}};
constexpr SResourceProperty kMaterialProperties[] = {
    {"Diffuse", kFloat3Property},    {"Transparency", kFloatProperty}, {"Ambient", kFloat3Property},
    {"Specular", kFloat4Property},   {"Emission", kFloat3Property},    {"AlphaThreshold", kFloatProperty},
    {"MaterialFlag", kHashProperty},
};

// The value a kind interns, built from its properties.
struct SStateKey {
    std::uint32_t kind;
    std::uint8_t bytes[kMaterialRecordSize];
};

class CRenderStateTypeInfo : public CRenderResourceTypeInfo {
public:
    using CRenderResourceTypeInfo::CRenderResourceTypeInfo;

    ResultWord Create(CWorkerContext* context, CEngine* engine, CObject* object,
                      const CParameterList* list) override {
        SStateKey key{};
        MakeKey(list, &key);
        CRenderer* renderer = GetEngineRenderer(engine);
        qhgl::IMemoryAllocator* allocator = engine->GetObjectAllocator();
        void* memory = allocator->Allocate(sizeof(CRenderValueHandle), &kFrameworkTag);
        if (memory == nullptr) {
            return FailCreation(engine, object);
        }
        auto* handle = new (memory) CRenderValueHandle();
        const S_RENDER_RESOURCE_VALUE value{0, MakeRenderValueType(key.kind, 1), key.bytes};
        handle->m_value =
            renderer != nullptr ? renderer->AcquireRenderResource(engine, context, value) : nullptr;
        if (handle->m_value == nullptr) {
            handle->~CRenderValueHandle();
            allocator->Free(memory);
            return FailCreation(engine, object);
        }
        return CompleteCreation(object, handle);
    }

    void ReleaseContents(CWorkerContext* context, CEngine* engine, CObject* object) override {
        auto* handle = static_cast<CRenderValueHandle*>(object->m_instance);
        if (handle != nullptr) {
            if (handle->m_value != nullptr) {
                if (CRenderer* renderer = GetEngineRenderer(engine)) {
                    renderer->ReleaseRenderResource(engine, context, handle->m_value);
                }
            }
            handle->~CRenderValueHandle();
            engine->GetObjectAllocator()->Free(handle);
        }
        object->ClearInstance();
        CObjectList::Clear(object, engine);
    }

protected:
    virtual void MakeKey(const CParameterList* list, SStateKey* key) const = 0;
};

class CBlendTypeInfo final : public CRenderStateTypeInfo {
public:
    CBlendTypeInfo() : CRenderStateTypeInfo("Blend", kBlendKindHash, kStateBases, kBlendProperties) {}

protected:
    void MakeKey(const CParameterList* list, SStateKey* key) const override {
        SBlendProperties p;
        void* const destinations[] = {&p.enable,        &p.srcBlend,       &p.destBlend,    &p.blendOp,
                                      &p.srcBlendAlpha, &p.destBlendAlpha, &p.blendOpAlpha, &p.writeMask};
        const std::uint32_t sizes[] = {1, 1, 1, 1, 1, 1, 1, 1};
        ReadProperties(list, destinations, sizes);
        const std::uint64_t word = MakeBlendKey(p);
        key->kind = E_RENDER_VALUE_BLEND_KEY;
        std::memcpy(key->bytes, &word, 8);
    }
};

class CDepthStencilTypeInfo final : public CRenderStateTypeInfo {
public:
    CDepthStencilTypeInfo()
        : CRenderStateTypeInfo("DepthStencil", kDepthStencilKindHash, kStateBases, kDepthStencilProperties) {}

protected:
    void MakeKey(const CParameterList* list, SStateKey* key) const override {
        SDepthStencilProperties p;
        void* const destinations[] = {&p.flag,       &p.depthFunc, &p.stencilReadMask, &p.stencilWriteMask,
                                      &p.stencilRef, &p.frontFail, &p.frontDepthFail,  &p.frontPass,
                                      &p.frontFunc,  &p.backFail,  &p.backDepthFail,   &p.backPass,
                                      &p.backFunc};
        const std::uint32_t sizes[13] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
        ReadProperties(list, destinations, sizes);
        const std::uint64_t word = MakeDepthStencilKey(p);
        key->kind = E_RENDER_VALUE_DEPTH_STENCIL_KEY;
        std::memcpy(key->bytes, &word, 8);
    }
};

class CRasterizerTypeInfo final : public CRenderStateTypeInfo {
public:
    CRasterizerTypeInfo()
        : CRenderStateTypeInfo("Rasterizer", kRasterizerKindHash, kStateBases, kRasterizerProperties) {}

protected:
    void MakeKey(const CParameterList* list, SStateKey* key) const override {
        SRasterizerProperties p;
        void* const destinations[] = {&p.fillMode, &p.cullMode, &p.depthBias, &p.slopeScaledDepthBias};
        const std::uint32_t sizes[] = {1, 1, 4, 4};
        ReadProperties(list, destinations, sizes);
        const std::uint64_t word = MakeRasterizerKey(p);
        key->kind = E_RENDER_VALUE_RASTERIZER_KEY;
        std::memcpy(key->bytes, &word, 8);
    }
};

class CMrtTypeInfo final : public CRenderStateTypeInfo {
public:
    CMrtTypeInfo() : CRenderStateTypeInfo("MRT", kMrtKindHash, kStateBases, kMrtProperties) {}

protected:
    // No defaults are given for an MRT object; one without "MRTType" holds the zero key.
    void MakeKey(const CParameterList* list, SStateKey* key) const override {
        std::uint8_t type[3] = {};
        void* const destinations[] = {type};
        const std::uint32_t sizes[] = {3};
        ReadProperties(list, destinations, sizes);
        key->kind = E_RENDER_VALUE_MRT_WORD;
        std::memcpy(key->bytes, type, 3);
        key->bytes[3] = 0;
    }
};

class CMaterialTypeInfo final : public CRenderStateTypeInfo {
public:
    CMaterialTypeInfo()
        : CRenderStateTypeInfo("Material", kMaterialKindHash, kStateBases, kMaterialProperties) {}

protected:
    // No defaults are given for a Material object; properties it is not given read as zero.
    void MakeKey(const CParameterList* list, SStateKey* key) const override {
        SMaterialProperties p;
        void* const destinations[] = {p.diffuse,  &p.transparency,   p.ambient,      p.specular,
                                      p.emission, &p.alphaThreshold, &p.materialFlag};
        const std::uint32_t sizes[] = {12, 4, 12, 16, 12, 4, 4};
        ReadProperties(list, destinations, sizes);
        key->kind = E_RENDER_VALUE_MATERIAL_COLOUR;
        MakeMaterialRecord(p, key->bytes);
    }
};

template <class Info> ResultWord RegisterStatic(CEngine* engine) {
    static Info info;
    return engine->RegisterTypeInfo(info.GetTypeHash(), &info);
}

} // namespace

ResultWord RegisterRenderStateKinds(CEngine* engine) {
    for (ResultWord (*step)(CEngine*) :
         {&RegisterStatic<CBlendTypeInfo>, &RegisterStatic<CDepthStencilTypeInfo>,
          &RegisterStatic<CRasterizerTypeInfo>, &RegisterStatic<CMrtTypeInfo>,
          &RegisterStatic<CMaterialTypeInfo>}) {
        const ResultWord result = step(engine);
        if (!IsSuccess(result)) {
            return result;
        }
    }
    return MakeResult(true);
}

} // namespace wexo::impl_qhgl
