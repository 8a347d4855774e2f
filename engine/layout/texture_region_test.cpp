// Texture regions: pixel sizes measured once from the corners, region and texture coordinates mapped both
// ways, one allocation for the region and its name; references and sources holding their counts.
#include "engine/layout/texture_region.h"

#include <gtest/gtest.h>

#include "testing/core/test_allocator.h"

namespace qhgl::scl {
namespace {

class CFakeTexture final : public ILayoutTexture {
public:
    CFakeTexture(u16 width, u16 height) : m_width(width), m_height(height) {}
    u16 GetWidth() const override { return m_width; }
    u16 GetHeight() const override { return m_height; }

private:
    u16 m_width;
    u16 m_height;
};

class CFakeHolder final : public CTextureHolder {
public:
    explicit CFakeHolder(ILayoutTexture* texture) : m_texture(texture) { AddReference(); }
    ILayoutTexture* GetTexture() const override { return m_texture; }
    void DeleteThis() override { deleted = true; }
    bool deleted = false;

private:
    ILayoutTexture* m_texture;
};

const STexturePoint kQuarter[4] = {{0.25f, 0.0f}, {0.75f, 0.0f}, {0.25f, 0.5f}, {0.75f, 0.5f}};

TEST(TextureRegionTest, PixelSizeIsMeasuredOnceFromTheCorners) {
    test::CTestAllocator allocator;
    CFakeTexture texture(256, 128);
    CTextureRegion* region = CTextureRegion::Create(&allocator, "atlas_a", &texture, kQuarter);
    ASSERT_NE(region, nullptr);
    EXPECT_STREQ(region->GetName(), "atlas_a");
    EXPECT_EQ(allocator.LiveBlocks(), 1);
    EXPECT_EQ(region->GetTexture(), &texture);
    s32 w = 0, h = 0;
    region->GetPixelSize(&w, &h);
    EXPECT_EQ(w, 128);
    EXPECT_EQ(h, 64);
    region->SetCorner(CTextureRegion::kTopRight, {1.0f, 0.0f});
    region->GetPixelSize(&w, &h);
    EXPECT_EQ(w, 128); // cached

    // Corners right to left still measure a positive width.
    const STexturePoint mirrored[4] = {{0.75f, 0.0f}, {0.25f, 0.0f}, {0.75f, 0.5f}, {0.25f, 0.5f}};
    CTextureRegion* flipped = CTextureRegion::Create(&allocator, "b", &texture, mirrored);
    flipped->GetPixelSize(&w, &h);
    EXPECT_EQ(w, 128);

    flipped->Release();
    region->Release();
    EXPECT_EQ(allocator.LiveBlocks(), 0);
}

TEST(TextureRegionTest, CoordinatesMapBothWaysAndNamesOnlyShrink) {
    test::CTestAllocator allocator;
    CFakeTexture texture(64, 64);
    CTextureRegion* region = CTextureRegion::Create(&allocator, "name", &texture, kQuarter);
    const STexturePoint inTexture = region->RegionToTexture({0.5f, 0.5f});
    EXPECT_FLOAT_EQ(inTexture.u, 0.5f);
    EXPECT_FLOAT_EQ(inTexture.v, 0.25f);
    const STexturePoint back = region->TextureToRegion(inTexture);
    EXPECT_FLOAT_EQ(back.u, 0.5f);
    EXPECT_FLOAT_EQ(back.v, 0.5f);
    region->SetName("longer_name");
    EXPECT_STREQ(region->GetName(), "name");
    region->SetName("nm");
    EXPECT_STREQ(region->GetName(), "nm");
    region->Release(); // the region and its name go in one free
    EXPECT_EQ(allocator.LiveBlocks(), 0);
    allocator.FailAfter(0);
    EXPECT_EQ(CTextureRegion::Create(&allocator, "x", &texture, kQuarter), nullptr);
}

TEST(TextureRegionTest, ReferencesAndSourcesHoldTheirCounts) {
    test::CTestAllocator allocator;
    CFakeTexture texture(32, 32);
    CFakeHolder holder(&texture);
    CTextureRegion* region = CTextureRegion::Create(&allocator, "r", &holder, nullptr);
    ASSERT_NE(region, nullptr);
    EXPECT_EQ(holder.GetReferenceCount(), 2);
    EXPECT_EQ(region->GetTexture(), &texture);
    s32 w = 0, h = 0;
    region->GetPixelSize(&w, &h); // default corners: the whole texture
    EXPECT_EQ(w, 32);

    CTextureRef reference;
    reference.InitWithIndex(3);
    {
        CTextureSource empty;
        empty.MakeReference(&reference, nullptr);
        EXPECT_EQ(reference.kind, kTextureRefNone);
        EXPECT_EQ(reference.index, 3);

        CTextureSource source(region);
        EXPECT_EQ(region->GetReferenceCount(), 2);
        source.Assign(&texture); // already holds one: ignored
        EXPECT_EQ(source.holdsUncounted, 0);
        source.MakeReference(&reference, nullptr);
        EXPECT_EQ(reference.kind, kTextureRefRegion);
        EXPECT_EQ(region->GetReferenceCount(), 3);

        CTextureSource copy(reference);
        EXPECT_EQ(copy.holdsRegion, 1);
        EXPECT_EQ(region->GetReferenceCount(), 4);
    }
    EXPECT_EQ(region->GetReferenceCount(), 2);
    region->Release();
    reference.Release(); // the last count: the region goes and gives back its holder's count
    EXPECT_EQ(reference.kind, kTextureRefNone);
    EXPECT_EQ(reference.index, 0xFFFF);
    EXPECT_EQ(allocator.LiveBlocks(), 0);
    EXPECT_EQ(holder.GetReferenceCount(), 1);

    CTextureSource counted(static_cast<CTextureHolder*>(&holder));
    counted.MakeReference(&reference, nullptr);
    EXPECT_EQ(reference.kind, kTextureRefHolder);
    EXPECT_EQ(holder.GetReferenceCount(), 3);
    reference.Release();
    counted.Release();
    EXPECT_EQ(holder.GetReferenceCount(), 1);
    EXPECT_FALSE(holder.deleted);
}

} // namespace
} // namespace qhgl::scl
