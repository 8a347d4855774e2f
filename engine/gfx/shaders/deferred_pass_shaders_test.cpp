// Deferred-shading pass shaders: the occlusion texture at its register, the shadow pass's inputs and
// camera inverses, the shadow slot cleared without shadows (kept by the variant form), and the variation
// rules.
#include "engine/gfx/shaders/deferred_pass_shaders.h"

#include <cstring>

#include "engine/core/math/matrix.h"
#include "engine/gfx/device/texture.h"
#include "engine/gfx/shaders/shaders_test_support.h"

namespace wexo::impl_qhgl {
namespace {

using namespace qhgl;

test::S_S2G_SPEC PassSpec(uint32_t rowSize) {
    test::S_S2G_SPEC spec;
    spec.name = "deferred pass";
    spec.programs[E_SHADER_BINARY_STAGE_VERTEX] = {
        test::MakeProgramBlob(E_SHADER_BINARY_STAGE_VERTEX, "d.vs")};
    spec.programs[E_SHADER_BINARY_STAGE_PIXEL] = {test::MakeProgramBlob(E_SHADER_BINARY_STAGE_PIXEL, "d.ps")};
    spec.switchRowSize = rowSize;
    if (rowSize != 0)
        spec.switchRows = {std::vector<uint8_t>(rowSize, 0)};
    spec.bindingLists = {{0, {{17, 0, 5, 8, "tAO"}, {8, 0, 1, 8, "tIn"}, {129, 0, 2, 8, "tIn1"}}}};
    return spec;
}

class DeferredPassTest : public test::ShaderClassTest {
protected:
    void TearDown() override {
        for (CTexture* t : m_textures)
            t->Release();
        test::ShaderClassTest::TearDown();
    }
    CTexture* Texture() {
        m_textures.push_back(m_device->CreateEmptyTexture2D(4, 4, 1, 1, 0));
        return m_textures.back();
    }
    std::vector<CTexture*> m_textures;
};

TEST_F(DeferredPassTest, TheOcclusionTextureGoesToItsRegister) {
    auto* shader = Make<CApplySSAOShader>(PassSpec(8));
    ASSERT_NE(shader, nullptr);
    EXPECT_EQ(Value<f32>(shader, CApplySSAOShader::kRowStrength), 1.0f);
    CTexture* occlusion = Texture();
    shader->SetTexture(17, &occlusion->m_record, occlusion);
    EXPECT_EQ(occlusion->GetReferenceCount(), 2);
    ASSERT_TRUE(shader->Activate());
    ASSERT_TRUE(shader->SetPass(0));
    shader->CommitParameters();
    EXPECT_EQ(shader->m_samplerTextures[5], &occlusion->m_record);
    // More than seven switch bytes: the second word must agree too.
    const s32 a[2] = {0, 1}, b[2] = {0, 2};
    EXPECT_FALSE(shader->AcceptsVariation(a, b));
    shader->SetTexture(17, nullptr, nullptr);
    EXPECT_EQ(occlusion->GetReferenceCount(), 1);
}

TEST_F(DeferredPassTest, TheShadowPassPlacesItsInputsAndTheCameraInverses) {
    S_SHADER_CAMERA camera{};
    camera.view = MatrixIdentity();
    camera.view.r[3] = {1, 2, 3, 1};
    camera.viewProjection = MatrixIdentity();
    auto* shader = Make<CWritefShadowPassShader>(PassSpec(4));
    auto* variant = Make<CShadowPassVariantShader>(PassSpec(4));
    ASSERT_NE(shader, nullptr);
    ASSERT_NE(variant, nullptr);
    const S_SHADER_CAMERA* previous = shader->m_context->m_camera;
    shader->m_context->m_camera = &camera;
    CTexture* input = Texture();
    CTexture* second = Texture();
    shader->SetTexture(8, &input->m_record, input);
    shader->SetTexture(129, &second->m_record, second);
    for (auto* s : {shader, static_cast<CWritefShadowPassShader*>(variant)}) {
        ASSERT_TRUE(s->Activate());
        EXPECT_EQ(s->m_samplerTextures[7], kSamplerSlotUnchanged);
        ASSERT_TRUE(s->SetPass(0));
        s->m_firstShadowSlot = 7; // a shadow slot, while the view has no shadows
        s->m_samplerTextures[7] = &input->m_record;
        s->CommitParameters();
    }
    EXPECT_EQ(shader->m_samplerTextures[1], &input->m_record);
    EXPECT_EQ(shader->m_samplerTextures[2], &second->m_record);
    EXPECT_EQ(shader->m_samplerTextures[7], nullptr) << "cleared without shadows";
    EXPECT_EQ(variant->m_samplerTextures[7], &input->m_record) << "the variant keeps it";
    EXPECT_EQ(shader->m_viewToWorld.r[3].x, -1.0f);
    EXPECT_EQ(shader->m_viewToWorld.r[3].z, -3.0f);

    const u8 rowA[4] = {1, 2, 3, 4}, rowB[4] = {1, 2, 3, 5};
    EXPECT_FALSE(shader->AcceptsVariation(rowA, rowB));
    EXPECT_TRUE(shader->AcceptsVariation(rowA, rowA));
    auto* plain = Make<CWritefShadowPassShader>(PassSpec(0));
    ASSERT_NE(plain, nullptr);
    EXPECT_FALSE(plain->AcceptsVariation(rowA, rowA)) << "no switches: nothing matches";
    shader->m_context->m_camera = previous;
    shader->SetTexture(8, nullptr, nullptr);
    shader->SetTexture(129, nullptr, nullptr);
}

} // namespace
} // namespace wexo::impl_qhgl
