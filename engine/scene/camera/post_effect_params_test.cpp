// Tests of the post-effect parameter kinds' registration, the functors' defaults and resource release
// order, and the parameter context's teardown.
#include "engine/scene/camera/post_effect_params.h"

#include <gtest/gtest.h>

#include <memory>
#include <new>
#include <vector>

#include "engine/framework/engine.h"
#include "testing/core/test_allocator.h"

namespace wexo::impl_qhgl {
namespace {

std::vector<int> g_releases;

class CTracked final : public qhgl::CResource {
public:
    explicit CTracked(int id, int count = 1) : m_id(id) { SetReferenceCount(count); }
    qhgl::s32 Release() override {
        g_releases.push_back(m_id);
        return qhgl::CResource::Release();
    }
    void DeleteThis() override {}
    int m_id;
};

TEST(PostEffectParams, KindsRegisterUnderParam) {
    qhgl::test::CTestAllocator heap;
    CEngine engine{S_ENGINE_SETUP{&heap, nullptr, nullptr, nullptr, 0}};
    ASSERT_TRUE(IsSuccess(engine.BeginTypeRegistration(8)));
    for (ResultWord (*registrar)(CEngine*) :
         {&RegisterPostEffectParamKind, &RegisterPostEffect3LensPresetKind, &RegisterPostEffect3LocalizedKind,
          &RegisterPostEffect3LutKind, &RegisterRadialBlurParamsKind, &RegisterDOFParamsKind}) {
        ASSERT_TRUE(IsSuccess(registrar(&engine)));
    }
    EXPECT_FALSE(IsSuccess(RegisterDOFParamsKind(&engine))); // once only
    engine.EndTypeRegistration();
    const ITypeInfo* lut = engine.FindTypeInfo(kPostEffect3LutHash);
    ASSERT_NE(lut, nullptr);
    EXPECT_STREQ(lut->GetKindName(), "PostEffect3Lut");
    EXPECT_EQ(lut->GetParentTypeHash(0), kParamCategoryHash);
    engine.Shutdown();
}

TEST(PostEffectParams, FunctorDefaultsAndReleaseOrder) {
    alignas(CPostEffectFunctorRenderStarForWexo) unsigned char
        storage[sizeof(CPostEffectFunctorRenderStarForWexo)];
    auto* star = new (storage) CPostEffectFunctorRenderStarForWexo();
    EXPECT_EQ(star->GetReferenceCount(), 0);
    EXPECT_EQ(star->m_limits[0], 2147483647);
    EXPECT_EQ(star->m_index, -1);
    EXPECT_EQ(star->m_counts[1], 4);
    EXPECT_FLOAT_EQ(star->m_values[1], 0.95f);
    EXPECT_EQ(star->m_first[7], nullptr);

    CTracked a(1), b(2), c(3, 2), base(4);
    star->m_first[0] = &a;
    star->m_second[0] = &b;
    star->m_first[1] = &c;
    star->m_held = &base;
    g_releases.clear();
    star->AddReference();
    star->Release(); // the count reaches 0: the functor destroys itself in place
    EXPECT_EQ(g_releases, (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(c.GetReferenceCount(), 1); // held elsewhere too: one reference fewer

    CPostEffect3LensPresetObject preset;
    EXPECT_EQ(preset.m_preset, nullptr);
}

TEST(PostEffectParams, ContextReleasesItsConstantBuffer) {
    CTracked buffer(9, 2);
    auto context = std::make_unique<CPostEffectParameterContext>();
    EXPECT_EQ(context->m_parameters[0], 0);
    context->m_constantBuffer = &buffer;
    context.reset();
    EXPECT_EQ(buffer.GetReferenceCount(), 1);
}

} // namespace
} // namespace wexo::impl_qhgl
