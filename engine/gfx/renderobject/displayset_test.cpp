// Tests of the display-set frame: base behaviour of the operations, entry copies, the build-step presets
// of the kinds and the kind tests along registered base kinds.
#include "engine/gfx/renderobject/displayset.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "engine/framework/engine.h"
#include "engine/framework/type_info.h"
#include "engine/gfx/renderobject/kind_tests.h"
#include "engine/gfx/renderobject/render_object_kinds.h"
#include "testing/core/test_allocator.h"

namespace wexo::impl_qhgl {
namespace {

// A display set that keeps three entries in group 0 and none elsewhere.
class CThreeEntries final : public CDisplayset {
public:
    CThreeEntries() {
        for (std::uint32_t i = 0; i < 3; ++i) {
            m_items[i].parts[SDrawItem::DrawRecords] = &m_items[i];
        }
    }
    float GetDrawLevel(std::uint32_t, float) const override { return 0.0f; }
    void GetDrawEntries(std::uint32_t group, float, const SDrawItem** entries,
                        std::uint32_t* count) const override {
        *entries = group == 0 ? m_items : nullptr;
        *count = group == 0 ? 3 : 0;
    }

private:
    SDrawItem m_items[3] = {};
};

TEST(Displayset, BaseOperations) {
    const CThreeEntries set;
    SDrawItem copy[3] = {};
    EXPECT_EQ(set.CopyDrawEntries(0, 0.0f, copy, 2), 2u);
    EXPECT_NE(copy[1].parts[SDrawItem::DrawRecords], nullptr);
    EXPECT_EQ(copy[2].parts[SDrawItem::DrawRecords], nullptr);
    EXPECT_EQ(set.CopyDrawEntries(3, 0.0f, copy, 3), 0u);
    float minimum[4] = {7, 7, 7, 7}, maximum[4] = {7, 7, 7, 7};
    EXPECT_FALSE(set.GetLocalBounds(minimum, maximum));
    EXPECT_EQ(minimum[0], 7.0f); // untouched
    EXPECT_EQ(set.GetForceRegisterNormalZDistance(), -3.4028235e38f);
    EXPECT_EQ(set.GetRegisterNormalZDistanceBias(), 0.0f);
    EXPECT_FALSE(set.IsLevelOfDetailGroup());
}

TEST(Displayset, KindTableAndBuildStepPresets) {
    const auto kinds = GetRenderObjectKinds();
    ASSERT_EQ(kinds.size(), 19u);
    int displaysets = 0;
    for (const SRenderObjectKind& kind : kinds) {
        displaysets += kind.baseTypeHash == kDisplaysetTypeHash ? 1 : 0;
        EXPECT_EQ(FindRenderObjectKind(kind.typeHash), &kind);
    }
    EXPECT_EQ(displaysets, 18);
    EXPECT_EQ(FindRenderObjectKind(0xD40B3C8Fu)->openBuildSteps, 5u);
    EXPECT_EQ(FindRenderObjectKind(0), nullptr);
    // As build-word bits (steps start at bit 20).
    const struct {
        std::uint32_t open;
        std::uint32_t set;
    } cases[] = {{1, 0x0FE00000u}, {2, 0x0FC00000u}, {3, 0x0F800000u}, {5, 0x0E000000u}};
    for (const auto& c : cases) {
        EXPECT_EQ(ClosedBuildStepMask(c.open) << 20, c.set) << c.open;
    }
}

// A type info with fixed bases for the kind tests.
class CKind final : public ITypeInfo {
public:
    CKind(std::uint32_t hash, std::vector<std::uint32_t> bases) : m_hash(hash), m_bases(std::move(bases)) {}
    const char* GetKindName() const override { return "Kind"; }
    std::uint32_t GetTypeHash() const override { return m_hash; }
    std::uint32_t GetParentCount() const override { return std::uint32_t(m_bases.size()); }
    std::uint32_t GetParentTypeHash(std::uint32_t i) const override {
        return i < m_bases.size() ? m_bases[i] : 0;
    }

private:
    std::uint32_t m_hash;
    std::vector<std::uint32_t> m_bases;
};

TEST(Displayset, KindTestsWalkTheBaseKinds) {
    qhgl::test::CTestAllocator heap;
    CEngine engine{S_ENGINE_SETUP{&heap, nullptr, nullptr, nullptr, 0}};
    CKind middle(0x100, {kTexturesTypeHash});
    CKind upper(0x200, {0x100});
    CKind unrelated(0x300, {kTypeInfoRootHash});
    ASSERT_TRUE(IsSuccess(engine.BeginTypeRegistration(8)));
    for (CKind* kind : {&middle, &upper, &unrelated}) {
        ASSERT_TRUE(IsSuccess(engine.RegisterTypeInfo(kind->GetTypeHash(), kind)));
    }
    engine.EndTypeRegistration();
    // The second base derives from "Textures" through two further levels.
    const CKind probe(0x400, {0x300, 0x200});
    EXPECT_TRUE(IsTextures(&probe, &engine));
    EXPECT_TRUE(DerivesFromTextures(&middle, &engine)); // first base, no lookup needed
    EXPECT_FALSE(IsTextures(&unrelated, &engine));
    const CKind unregisteredBase(0x500, {0x999});
    const CKind noBases(0x600, {});
    EXPECT_FALSE(IsTextures(&noBases, &engine));
    EXPECT_FALSE(DerivesFromTextures(&unregisteredBase, &engine));
    const CKind textures(kTexturesTypeHash, {});
    EXPECT_TRUE(IsTextures(&textures, &engine));
    EXPECT_FALSE(DerivesFromTextures(&textures, &engine));
    const CKind ies(kIesTypeHash, {});
    EXPECT_TRUE(IsExactlyIES(&ies));
    EXPECT_FALSE(IsExactlyIES(nullptr));
    const CKind texture(kTextureCategoryTypeHash, {});
    EXPECT_TRUE(IsTextureOrDerived(&texture, &engine));
    EXPECT_FALSE(IsDerivedFromTexture(&texture, &engine));
    engine.Shutdown();
}

} // namespace
} // namespace wexo::impl_qhgl
