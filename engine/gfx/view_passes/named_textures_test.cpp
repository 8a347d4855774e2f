// Tests of the named texture slots.
#include "engine/gfx/view_passes/named_textures.h"

#include <gtest/gtest.h>

#include "engine/core/resource.h"

namespace wexo::impl_qhgl {
namespace {

struct CTexture final : qhgl::CResource {
    bool* gone;
    explicit CTexture(bool* g) : gone(g) { SetReferenceCount(1); }
    void DeleteThis() override {
        *gone = true;
        delete this;
    }
};

TEST(NamedTextures, HashCountsTheFirstCharacterTwice) {
    EXPECT_EQ(HashTextureSlotName(nullptr), 0u);
    EXPECT_EQ(HashTextureSlotName("A"), 65u + 65u * 31u);
    EXPECT_EQ(HashTextureSlotName("AB"), 65u + 65u * 31u + 66u * 31u * 31u);
    EXPECT_EQ(HashTextureSlotName("\xff"), 0xFFFFFFFFu + 0xFFFFFFFFu * 31u) << "signed characters";
}

TEST(NamedTextures, ReplacementKeepsReferencesRight) {
    bool goneA = false;
    bool goneB = false;
    auto* a = new CTexture(&goneA);
    auto* b = new CTexture(&goneB);
    S_NAMED_TEXTURE_SLOT slots[2] = {{HashTextureSlotName("texOther"), nullptr},
                                     {HashTextureSlotName("texLookupForWEXO"), nullptr}};
    S_NAMED_TEXTURE_TABLE table{slots, 2};
    EXPECT_EQ(ReplaceNamedTexture(&table, "texMissing", a), nullptr);
    EXPECT_EQ(a->GetReferenceCount(), 1) << "no slot of that name: nothing changes";
    EXPECT_EQ(ReplaceNamedTexture(&table, "texLookupForWEXO", a), nullptr);
    EXPECT_EQ(ReplaceNamedTexture(&table, "texLookupForWEXO", a), a);
    EXPECT_EQ(a->GetReferenceCount(), 2) << "the same texture twice keeps one reference for the slot";
    EXPECT_EQ(ReplaceNamedTexture(&table, "texLookupForWEXO", b), a);
    EXPECT_EQ(a->GetReferenceCount(), 1);
    EXPECT_EQ(ClearLookupTextureSlot(&table, 0), &table) << "switch off: nothing cleared";
    b->Release();
    EXPECT_FALSE(goneB) << "the slot still holds it";
    EXPECT_EQ(ClearLookupTextureSlot(&table, 1), b);
    EXPECT_TRUE(goneB);
    EXPECT_EQ(slots[1].texture, nullptr);
    a->Release();
    EXPECT_TRUE(goneA);
}

} // namespace
} // namespace wexo::impl_qhgl
