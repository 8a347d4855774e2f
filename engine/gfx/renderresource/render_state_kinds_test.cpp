// Tests of the render-state kinds: key packing against the documented cases, and objects created through
// the engine sharing interned values in the renderer's table.
#include "engine/gfx/renderresource/render_state_kinds.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/core/hash.h"
#include "engine/framework/engine.h"
#include "engine/framework/object.h"
#include "engine/framework/type_categories.h"
#include "engine/framework/type_registration.h"
#include "engine/gfx/renderer/renderer.h"
#include "engine/gfx/renderer/test_render_device.h"
#include "testing/core/test_allocator.h"

namespace wexo::impl_qhgl {
namespace {

TEST(RenderStateKeys, Blend) {
    EXPECT_EQ(MakeBlendKey({}), 0u); // writes nothing to any target
    SBlendProperties factorsOnly;
    factorsOnly.srcBlend = 4;
    factorsOnly.destBlend = 5;
    factorsOnly.writeMask = 1;
    SBlendProperties maskOnly;
    maskOnly.writeMask = 1;
    EXPECT_EQ(MakeBlendKey(factorsOnly), MakeBlendKey(maskOnly));
    SBlendProperties enabled = factorsOnly;
    enabled.enable = 1;
    enabled.blendOp = 1;
    EXPECT_EQ(MakeBlendKey(enabled), 0x0100000105040100ull);
}

TEST(RenderStateKeys, DepthStencil) {
    const struct {
        std::uint8_t flag;
        std::uint8_t depthFunc;
        std::uint64_t key;
    } cases[] = {
        {0, 3, 0x7000700000000018ull}, {1, 3, 0x700070000000001Aull}, {2, 1, 0x7000700000000009ull},
        {3, 6, 0x7000700000000033ull}, {4, 6, 0x7000700000000098ull}, // stencil only keeps comparison 3
    };
    for (const auto& c : cases) {
        SDepthStencilProperties p;
        p.flag = c.flag;
        p.depthFunc = c.depthFunc;
        EXPECT_EQ(MakeDepthStencilKey(p), c.key) << int(c.flag);
    }
    SDepthStencilProperties both;
    both.flag = 6;
    both.stencilRef = 0x22;
    both.frontPass = 2;
    EXPECT_EQ(MakeDepthStencilKey(both), 0x7000720022000099ull);
}

TEST(RenderStateKeys, RasterizerAndMaterial) {
    EXPECT_EQ(MakeRasterizerKey({}), 0x1000000000000033ull);
    SRasterizerProperties biased;
    biased.depthBias = 0.5f;
    EXPECT_EQ(MakeRasterizerKey(biased), 0x1000000000000033ull + 0x800000000ull);
    SRasterizerProperties negative;
    negative.depthBias = -1.0f;
    negative.slopeScaledDepthBias = 0.0f;
    EXPECT_EQ(MakeRasterizerKey(negative), 0x000000F000000033ull); // -2^20 cut to 24 bits

    std::uint8_t record[kMaterialRecordSize];
    for (const auto& [threshold, byte] : {std::pair{1.5f, 255}, {-0.2f, 0}, {0.5f, 127}}) {
        SMaterialProperties p;
        p.alphaThreshold = threshold;
        MakeMaterialRecord(p, record);
        EXPECT_EQ(record[62], byte);
        EXPECT_EQ(record[64], byte);
    }
    // The record hash covers the bytes up to the first zero: none here, so 0.
    std::uint32_t hash = 1;
    std::memcpy(&hash, record + 68, 4);
    EXPECT_EQ(hash, 0u);
}

struct S_RenderStates {
    qhgl::test::CTestAllocator heap;
    test::CRecordingRenderDevice device;
    CEngine engine{S_ENGINE_SETUP{&heap, nullptr, nullptr, nullptr, 0}};
    std::unique_ptr<CRenderer> renderer;

    S_RenderStates() {
        SRendererCreateParams params;
        params.valueAllocator = &heap;
        params.nodeAllocator = &heap;
        params.blockAllocator = &heap;
        params.device = &device;
        params.valueCapacity = 64;
        renderer = std::make_unique<CRenderer>(params);
        engine.SetRenderer(renderer.get());
        EXPECT_TRUE(IsSuccess(engine.BeginTypeRegistration(32)));
        std::size_t count = 0;
        const S_TYPE_REGISTRATION_STEP* steps = GetShaderCategoryChainSteps(&count);
        EXPECT_EQ(RunTypeRegistrationSteps(&engine, steps, count), count);
        EXPECT_TRUE(IsSuccess(RegisterRenderStateKinds(&engine)));
        engine.EndTypeRegistration();
    }
    ~S_RenderStates() {
        engine.Shutdown();
        engine.SetRenderer(nullptr);
        renderer.reset();
        EXPECT_EQ(heap.LiveBlocks(), 0);
    }
    CObject* Make(std::uint32_t kind, const std::vector<S_PARAMETER_RECORD>& records) {
        CParameterList list;
        list.m_count = std::uint32_t(records.size());
        list.m_records = records.data();
        auto* info = dynamic_cast<IObjectTypeInfo*>(engine.FindTypeInfo(kind));
        CObject* made = info != nullptr ? engine.CreateObject(nullptr, info, &list) : nullptr;
        if (made != nullptr) {
            EXPECT_TRUE(IsSuccess(made->Build(nullptr, &engine)));
        }
        return made;
    }
    static const S_RENDER_RESOURCE* Value(const CObject* object) {
        return object->m_instance != nullptr ? static_cast<CRenderValueHandle*>(object->m_instance)->m_value
                                             : nullptr;
    }
};

S_PARAMETER_RECORD Record(const char* name, std::uint32_t typeCode, const void* value) {
    return S_PARAMETER_RECORD{typeCode, qhgl::ComputeNameHash(name), name, 0, value};
}

TEST(RenderStateKinds, EqualSettingsShareOneValue) {
    S_RenderStates states;
    const std::uint8_t enable = 1, src = 4, mask = 0xF;
    const std::vector<S_PARAMETER_RECORD> records = {Record("BlendEnable", kByteProperty, &enable),
                                                     Record("SrcBlend", kByteProperty, &src),
                                                     Record("RenderTargetWriteMask", kByteProperty, &mask)};
    CObject* a = states.Make(kBlendKindHash, records);
    CObject* b = states.Make(kBlendKindHash, records);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    ASSERT_NE(S_RenderStates::Value(a), nullptr);
    EXPECT_EQ(S_RenderStates::Value(a), S_RenderStates::Value(b));
    EXPECT_EQ(S_RenderStates::Value(a)->m_typeWord & 0xFFFFFF3Fu, 0x10Cu);
    EXPECT_EQ(S_RenderStates::Value(a)->m_referenceCount.load(), 2u);
    a->Release(nullptr, &states.engine);
    EXPECT_EQ(S_RenderStates::Value(b)->m_referenceCount.load(), 1u);
    EXPECT_EQ(states.renderer->ValueTable().EntryCount(), 1u);
    b->Release(nullptr, &states.engine);
    EXPECT_EQ(states.renderer->ValueTable().EntryCount(), 0u);
}

TEST(RenderStateKinds, DefaultsWrongTypesAndMissingRenderer) {
    S_RenderStates states;
    // An int where a byte is declared is ignored: the defaults stay.
    const std::int32_t fill = 2;
    CObject* rasterizer = states.Make(kRasterizerKindHash, {Record("FillMode", kIntProperty, &fill)});
    ASSERT_NE(S_RenderStates::Value(rasterizer), nullptr);
    std::uint64_t key = 0;
    std::memcpy(&key, S_RenderStates::Value(rasterizer)->m_elements, 8);
    EXPECT_EQ(key, 0x1000000000000033ull);
    const std::uint8_t type[3] = {1, 2, 3};
    CObject* mrt = states.Make(kMrtKindHash, {Record("MRTType", kThreeBytesProperty, type)});
    ASSERT_NE(S_RenderStates::Value(mrt), nullptr);
    EXPECT_EQ(S_RenderStates::Value(mrt)->m_typeWord & 0xFFFFFF3Fu, 0x119u);
    EXPECT_EQ(std::memcmp(S_RenderStates::Value(mrt)->m_elements, "\x01\x02\x03\x00", 4), 0);
    CObject* material = states.Make(kMaterialKindHash, {});
    ASSERT_NE(S_RenderStates::Value(material), nullptr);
    EXPECT_EQ(S_RenderStates::Value(material)->m_typeWord & 0xFFFFFF3Fu, 0x112u);
    // Without a renderer nothing can be interned: the creation fails and leaves no instance.
    states.engine.SetRenderer(nullptr);
    CParameterList empty;
    auto* info = dynamic_cast<IObjectTypeInfo*>(states.engine.FindTypeInfo(kDepthStencilKindHash));
    CObject* refused = states.engine.CreateObject(nullptr, info, &empty);
    EXPECT_EQ(refused, nullptr);
    states.engine.SetRenderer(states.renderer.get());
    for (CObject* object : {rasterizer, mrt, material}) {
        object->Release(nullptr, &states.engine);
    }
    // Property enumeration: all of a kind's descriptors, then nothing past the end.
    S_PROPERTY_DESCRIPTOR descriptors[20];
    EXPECT_EQ(info->EnumerateProperties(descriptors, 20, 0), 13u);
    EXPECT_EQ(descriptors[12].nameHash, qhgl::ComputeNameHash("StencilBackFaceFunc"));
    EXPECT_EQ(info->EnumerateProperties(descriptors, 5, 13), 0u);
    EXPECT_EQ(info->GetParentTypeHash(0), kStateKindHash);
    EXPECT_EQ(info->GetParentTypeHash(1), 0u);
}

} // namespace
} // namespace wexo::impl_qhgl
