// Tests of the render-target texture kinds on the recording device: screen-relative sizes, derived level
// counts, the target lists of each kind and the refusal of an array without targets.
#include "engine/gfx/renderresource/render_target_kinds.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/hash.h"
#include "engine/gfx/device/render_target.h"
#include "engine/gfx/device/texture.h"
#include "testing/gfx/render_kind_test.h"

namespace wexo::impl_qhgl {
namespace {

class RenderTargetKindsTest : public test::RenderKindTest {
protected:
    void RegisterKinds(CEngine& engine) override {
        ASSERT_TRUE(test::RegisterTextureCategories(engine));
        ASSERT_TRUE(IsSuccess(RegisterRenderTargetKinds(&engine)));
    }
    // A built object's holder, or null when the kind refused the object.
    CTextureResource* MakeHolder(std::uint32_t kind, const std::vector<S_PARAMETER_RECORD>& records) {
        CObject* object = test::RenderKindTest::Make(kind, records);
        if (object == nullptr) {
            return nullptr;
        }
        EXPECT_TRUE(IsSuccess(object->Build(nullptr, m_engine.get())));
        return static_cast<CTextureResource*>(object->m_instance);
    }
    CRenderTargetTextureResource* Make(std::uint32_t kind, const std::vector<S_PARAMETER_RECORD>& records) {
        return static_cast<CRenderTargetTextureResource*>(MakeHolder(kind, records));
    }
};

S_PARAMETER_RECORD Int(const char* name, const std::int32_t* value) {
    return S_PARAMETER_RECORD{kIntProperty, qhgl::ComputeNameHash(name), name, 0, value};
}
S_PARAMETER_RECORD Byte(const char* name, const std::uint8_t* value) {
    return S_PARAMETER_RECORD{kByteProperty, qhgl::ComputeNameHash(name), name, 0, value};
}

TEST(RenderTargetSizes, Rules) {
    EXPECT_EQ(ResolveScreenRelativeSize(-1, 1920), 960);
    EXPECT_EQ(ResolveScreenRelativeSize(-2, 1080), 270);
    EXPECT_EQ(ResolveScreenRelativeSize(0, 1080), 1080);
    EXPECT_EQ(ResolveScreenRelativeSize(64, 1080), 64);
    EXPECT_EQ(ResolveScreenRelativeSize(-40, 1080), 0);
    EXPECT_EQ(DerivedLevelCount(256, 64), 9u);
    EXPECT_EQ(DerivedLevelCount(1, 1), 1u);
    EXPECT_EQ(OutputColourMode(0, 1), 0u);
    EXPECT_EQ(OutputColourMode(2, 1), 1u);
    EXPECT_EQ(OutputColourMode(7, 9), 2u);
}

TEST_F(RenderTargetKindsTest, PlaneSizesAndLevels) {
    const std::int32_t half = -1;
    CRenderTargetTextureResource* relative =
        Make(kPlaneTargetKindHash, {Int("Width", &half), Int("Height", &half)});
    ASSERT_NE(relative, nullptr);
    auto* texture = static_cast<qhgl::CTexture*>(relative->GetTexture());
    EXPECT_EQ(texture->m_record.width, 960);
    EXPECT_EQ(texture->m_record.height, 540);
    EXPECT_NE(relative->m_flags & kTargetHolderScreenRelative, 0u);
    EXPECT_EQ(relative->GetTargetCount(), 1u);

    const std::int32_t width = 256, height = 64;
    const std::uint8_t derive = 0;
    CRenderTargetTextureResource* mipped =
        Make(kPlaneTargetKindHash, {Int("Width", &width), Int("Height", &height), Byte("LevelNum", &derive)});
    ASSERT_NE(mipped, nullptr);
    EXPECT_EQ(mipped->GetTargetCount(), 9u);
    EXPECT_NE(mipped->m_flags & kTargetHolderDerivedLevels, 0u);
    EXPECT_EQ(static_cast<qhgl::CRenderTarget*>(mipped->GetTarget(8))->m_width, 1);
    EXPECT_EQ(mipped->GetTarget(9), nullptr);
}

TEST_F(RenderTargetKindsTest, TargetListsOfArraysAndCubes) {
    const std::int32_t depth = 4;
    const std::uint8_t two = 2, one = 1;
    CRenderTargetTextureResource* array =
        Make(kArrayTargetKindHash, {Int("Depth", &depth), Byte("LevelNum", &two),
                                    Byte("NeedAllTargets", &one), Byte("NeedSliceTargets", &one)});
    ASSERT_NE(array, nullptr);
    EXPECT_EQ(array->GetTargetCount(), 10u);
    auto* arrayTexture = static_cast<qhgl::CTexture*>(array->GetTexture());
    EXPECT_EQ(array->GetTarget(0), &arrayTexture->m_renderTargets[0]);
    EXPECT_EQ(array->GetTarget(2), &arrayTexture->m_renderTargets[2]); // slice 0, level 0
    CRenderTargetTextureResource* wholeOnly = Make(
        kArrayTargetKindHash, {Int("Depth", &depth), Byte("LevelNum", &two), Byte("NeedAllTargets", &one)});
    ASSERT_NE(wholeOnly, nullptr);
    EXPECT_EQ(wholeOnly->GetTargetCount(), 2u);
    EXPECT_EQ(Make(kArrayTargetKindHash, {Int("Depth", &depth)}), nullptr); // no targets asked for

    const std::uint8_t three = 3;
    CRenderTargetTextureResource* cube = Make(kCubeTargetKindHash, {Byte("LevelNum", &three)});
    ASSERT_NE(cube, nullptr);
    EXPECT_EQ(cube->GetTargetCount(), 18u);
    auto* face = static_cast<qhgl::CRenderTarget*>(cube->GetTarget(7)); // face 2, level 1
    EXPECT_EQ(face->m_width, 8);
    const std::int32_t cubes = 2;
    CRenderTargetTextureResource* cubeArray = Make(kCubeArrayTargetKindHash, {Int("Depth", &cubes)});
    ASSERT_NE(cubeArray, nullptr);
    EXPECT_EQ(cubeArray->GetTargetCount(), 12u);
}

TEST_F(RenderTargetKindsTest, SurfaceTakesTheScreenSize) {
    const std::int32_t zero = 0;
    CTextureResource* holder = MakeHolder(kSurfaceKindHash, {Int("Width", &zero)});
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(holder->GetTargetCount(), 1u);
    EXPECT_EQ(holder->GetTexture(), nullptr);
    auto* target = static_cast<qhgl::CRenderTarget*>(holder->GetTarget(0));
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(target->m_width, 1920);
    EXPECT_EQ(target->m_height, 16);
    EXPECT_EQ(holder->GetTarget(1), nullptr);
}

} // namespace
} // namespace wexo::impl_qhgl
