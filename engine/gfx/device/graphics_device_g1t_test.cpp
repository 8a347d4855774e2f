// Texture containers written by the test writer, loaded into texture sets: every kind, trimming, extra
// records, descriptions only, reloads, and truncated or corrupted containers refused without leaks.
#include "testing/gfx/device_test.h"

#include "engine/core/io/memory_input_stream.h"
#include "engine/gfx/device/g1t_container.h"
#include "engine/gfx/device/texture_set.h"
#include "testing/core/test_allocator.h"
#include "testing/gfx/g1t_writer.h"

#include <cstring>

namespace qhgl::test {
namespace {

using namespace qhgl::test;
using plat::d3d11::CTestFace;
namespace d = plat::d3d11;

constexpr s32 kBGRA = 1; // 32 bits per pixel
constexpr s32 kBC1 = 6;  // 4 bits per pixel, 4x4 blocks

class G1TTest : public DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        ASSERT_TRUE(Start());
    }
    void TearDown() override {
        if (m_device) {
            EXPECT_EQ(m_device->m_memory.staticTexture.load(), 0) << "a set was not released or miscounted";
        }
        DeviceTest::TearDown();
    }
    CTextureSet* Load(const std::vector<uint8_t>& bytes, u32 drop = 0, u32 maxLog2 = 0x7fffffff) {
        CMemoryInputStream stream;
        stream.Open(bytes.data(), 0, bytes.size());
        return m_device->LoadG1TTextureSetRange(&stream, drop, maxLog2);
    }
    static S_G1T_FILE_SPEC One(const S_G1T_TEXTURE_SPEC& t, u32 version = kG1TVersion0600) {
        S_G1T_FILE_SPEC f;
        f.version = version;
        f.textures.push_back(t);
        return f;
    }
    static uint8_t FirstByte(d::ID3D11Resource* resource, u32 subresource) {
        const auto bytes = d::ResourceBytes(resource, subresource);
        return bytes.empty() ? 0 : bytes[0];
    }
};

struct S_KIND_CASE {
    const char* name;
    S_G1T_TEXTURE_SPEC spec;
    u32 width, height, depth;
};

S_G1T_TEXTURE_SPEC Spec(u32 kind, s32 format, u32 mips, u32 lw, u32 lh, u32 ld, u32 slices = 0) {
    S_G1T_TEXTURE_SPEC t;
    t.kind = kind;
    t.format = format;
    t.mips = mips;
    t.log2Width = lw;
    t.log2Height = lh;
    t.log2Depth = ld;
    if (slices) {
        t.extended = true;
        t.ext.x = slices << 4;
    }
    return t;
}

class G1TKindTest : public G1TTest, public ::testing::WithParamInterface<S_KIND_CASE> {};

TEST_P(G1TKindTest, LoadsIntoATextureWithItsPixelData) {
    const S_KIND_CASE c = GetParam();
    CTextureSet* set = Load(WriteG1T(One(c.spec)));
    ASSERT_NE(set, nullptr);
    ASSERT_EQ(set->m_count, 1);
    const S_TEXTURE* r = set->Entry(0);
    ASSERT_NE(r, nullptr);
    ASSERT_NE(r->resource, nullptr);
    EXPECT_NE(r->linearView, nullptr);
    EXPECT_EQ(r->Kind(), c.spec.kind);
    EXPECT_EQ(r->Format(), c.spec.format);
    EXPECT_EQ(r->MipCount(), c.spec.mips);
    EXPECT_EQ(r->width, c.width);
    EXPECT_EQ(r->height, c.height);
    EXPECT_EQ(r->depth, c.depth);
    EXPECT_EQ(r->overrideFormat, kNoOverrideFormat);
    // Subresource mip + slice x mips holds the fill of that level and slice (faces count over cubes).
    const u32 faces = c.spec.kind == 1 || c.spec.kind == 4 ? 6 : 1;
    const u32 slices = c.spec.kind == 2 ? 1 : c.depth * faces;
    for (u32 s = 0; s < slices; ++s)
        for (u32 m = 0; m < c.spec.mips; ++m)
            EXPECT_EQ(FirstByte(r->resource, m + s * c.spec.mips), G1TFillByte(m, s)) << s << "," << m;
    EXPECT_EQ(s64(set->m_totalBytes), m_device->m_memory.staticTexture.load());
    EXPECT_GT(set->m_totalBytes, 0u);
    EXPECT_TRUE(m_errors.Results().empty());
    set->Release();
}

INSTANTIATE_TEST_SUITE_P(EveryKind, G1TKindTest,
                         ::testing::Values(S_KIND_CASE{"Plain2D", Spec(0, kBGRA, 3, 3, 2, 0), 8, 4, 1},
                                           S_KIND_CASE{"Compressed2D", Spec(0, kBC1, 4, 3, 3, 0), 8, 8, 1},
                                           S_KIND_CASE{"Cube", Spec(1, kBGRA, 2, 2, 2, 0), 4, 4, 1},
                                           S_KIND_CASE{"CompressedCube", Spec(1, kBC1, 2, 2, 2, 0), 4, 4, 1},
                                           S_KIND_CASE{"Volume", Spec(2, kBGRA, 2, 2, 2, 2), 4, 4, 4},
                                           S_KIND_CASE{"Array", Spec(3, kBGRA, 2, 2, 2, 0, 3), 4, 4, 3},
                                           S_KIND_CASE{"CubeArray", Spec(4, kBGRA, 2, 2, 2, 0, 2), 4, 4, 2}),
                         [](const ::testing::TestParamInfo<S_KIND_CASE>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(G1TTest, VolumeSlicesFollowEachOtherInOneSubresource) {
    CTextureSet* set = Load(WriteG1T(One(Spec(2, kBGRA, 1, 1, 1, 2))));
    ASSERT_NE(set, nullptr);
    const auto bytes = d::ResourceBytes(set->Entry(0)->resource, 0);
    ASSERT_EQ(bytes.size(), 2u * 2 * 4 * 4);
    for (u32 z = 0; z < 4; ++z)
        EXPECT_EQ(bytes[z * 16], G1TFillByte(0, z)) << z;
    set->Release();
}

TEST_F(G1TTest, SamplerKeyAndSrgbFromTheHeaders) {
    S_G1T_TEXTURE_SPEC t = Spec(3, kBGRA, 2, 2, 2, 0, 2);
    t.h1 = 2 | 3u << 4 | 1u << 8 | 1u << 12 | 2u << 16 | 1u << 20 | 5u << 24;
    t.ext.x |= 7 | 1u << 24;
    float bias = -0.5f;
    std::memcpy(&t.ext.lodBiasWord, &bias, 4);
    CTextureSet* set = Load(WriteG1T(One(t)));
    ASSERT_NE(set, nullptr);
    const S_TEXTURE* r = set->Entry(0);
    const u32 wordA = 2 | 3u << 2 | 1u << 4 | 7u << 6 | 1u << 10 | 2u << 12 | 1u << 14;
    EXPECT_EQ(r->samplerKey & 0xFFFF, wordA);
    EXPECT_EQ((r->samplerKey >> 16) & 0xFFFF, 5u | 3u << 4);
    EXPECT_EQ(u32(r->samplerKey >> 32), t.ext.lodBiasWord);
    EXPECT_TRUE(r->SrgbSelected());
    EXPECT_NE(r->srgbView, nullptr);
    set->Release();
    // A 2D texture takes address W 1 and, with one level, no mip filter.
    t = Spec(0, kBGRA, 1, 2, 2, 0);
    t.h1 = 3u << 8 | 2u << 20;
    set = Load(WriteG1T(One(t)));
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->Entry(0)->samplerKey & 0xFFFF, 1u << 4);
    set->Release();
}

TEST_F(G1TTest, OldVersionsHaveAShortHeaderAndNoExtendedTextureHeader) {
    S_G1T_TEXTURE_SPEC t = Spec(0, kBGRA, 1, 2, 2, 0);
    t.h1 = 1u << 28; // ignored before version 0600
    for (const char* v : {"0200", "0400"}) {
        S_G1T_FILE_SPEC f = One(t, MakeG1TVersion(v));
        f.headerPadding = 8;
        const auto bytes = WriteG1T(f);
        ASSERT_EQ(bytes[12], 28); // 20-byte header plus the padding
        CTextureSet* set = Load(bytes);
        ASSERT_NE(set, nullptr) << v;
        EXPECT_EQ(set->Entry(0)->width, 4u);
        set->Release();
    }
}

TEST_F(G1TTest, ExtendedSizesAreKeptAndHalvedPerLevel) {
    S_G1T_TEXTURE_SPEC t = Spec(0, kBGRA, 10, 10, 10, 0);
    t.extended = true;
    t.ext.size = 20;
    t.ext.width = 1000;
    t.ext.height = 600;
    CTextureSet* set = Load(WriteG1T(One(t)));
    ASSERT_NE(set, nullptr);
    const S_TEXTURE* r = set->Entry(0);
    EXPECT_EQ(r->width, 1000u);
    EXPECT_EQ(r->height, 600u);
    for (u32 k : {0u, 3u, 9u}) {
        const auto bytes = d::ResourceBytes(r->resource, k);
        EXPECT_EQ(bytes.size(), u64(std::max(1u, 1000u >> k)) * std::max(1u, 600u >> k) * 4) << k;
    }
    set->Release();
}

TEST_F(G1TTest, TrimmingToAMaximumSizeSkipsTheTopLevels) {
    CTextureSet* set = Load(WriteG1T(One(Spec(0, kBGRA, 11, 10, 10, 0))), 0, 8);
    ASSERT_NE(set, nullptr);
    const S_TEXTURE* r = set->Entry(0);
    EXPECT_EQ(r->width, 256u);
    EXPECT_EQ(r->height, 256u);
    EXPECT_EQ(r->MipCount(), 9u);
    EXPECT_EQ(r->droppedMips, 2);
    EXPECT_EQ(FirstByte(r->resource, 0), G1TFillByte(2, 0)); // the 1024 and 512 levels were skipped
    EXPECT_EQ(FirstByte(r->resource, 8), G1TFillByte(10, 0));
    set->Release();
    // A fixed drop and a maximum together.
    set = Load(WriteG1T(One(Spec(0, kBGRA, 4, 3, 2, 0))), 1, 1);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->Entry(0)->width, 2u);
    EXPECT_EQ(set->Entry(0)->height, 1u);
    EXPECT_EQ(set->Entry(0)->MipCount(), 2u);
    set->Release();
}

TEST(G1TTrim, NeverLeavesFewerThanOneLevel) {
    struct S_CASE {
        u32 mips, lw, lh, drop, maxLog2, keptMips, dropped;
    } cases[] = {{2, 3, 3, 5, 0x7fffffff, 1, 1},
                 {1, 3, 3, 1, 0, 1, 0},
                 {3, 2, 0, 0, 0, 1, 2},
                 {5, 4, 1, 1, 2, 3, 2},
                 {4, 3, 3, 0, 3, 4, 0}};
    for (const S_CASE& c : cases) {
        u32 h0 = c.mips << 4 | 1u << 8 | c.lw << 16 | c.lh << 20;
        EXPECT_EQ(CGraphicsDevice::TrimMipLevels(&h0, c.drop, c.maxLog2, nullptr), c.dropped) << c.mips;
        EXPECT_EQ(G1TMips(h0), c.keptMips);
        EXPECT_EQ(G1TFormat(h0), 1);
    }
    // With extended sizes the size test rounds up: 600 needs 10 bits.
    u32 h0 = 11u << 4 | 10u << 16 | 10u << 20;
    S_G1T_EXTENDED ext;
    ext.width = 1000;
    ext.height = 600;
    EXPECT_EQ(CGraphicsDevice::TrimMipLevels(&h0, 0, 8, &ext), 2u);
    EXPECT_EQ(ext.width, 250u);
    EXPECT_EQ(ext.height, 150u);
}

TEST_F(G1TTest, PlatformTenLoadsOtherPlatformsFail) {
    S_G1T_FILE_SPEC f = One(Spec(0, kBGRA, 1, 2, 2, 0));
    f.platform = 10;
    CTextureSet* set = Load(WriteG1T(f));
    ASSERT_NE(set, nullptr);
    set->Release();
    f.platform = 3;
    EXPECT_EQ(Load(WriteG1T(f)), nullptr);
}

TEST_F(G1TTest, UnknownKindLeavesAnEmptyRecordAndTheLoadGoesOn) {
    S_G1T_FILE_SPEC f;
    f.textures.push_back(Spec(7, kBGRA, 1, 2, 2, 0));
    f.textures.push_back(Spec(0, kBGRA, 1, 2, 2, 0));
    CTextureSet* set = Load(WriteG1T(f));
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->Entry(0)->resource, nullptr);
    EXPECT_EQ(set->Entry(0)->formatWord, 0u);
    EXPECT_NE(set->Entry(1)->resource, nullptr);
    set->Release();
}

TEST_F(G1TTest, ExtraRecordsAreFoundAndFlagged) {
    S_G1T_FILE_SPEC f;
    S_G1T_TEXTURE_SPEC a = Spec(0, kBGRA, 1, 2, 2, 0), b = a, c = a;
    a.extraRecords = {{3, {0x11, 0x22}}, {9, {}}};
    c.extraRecords = {{-2, {0x33}}};
    f.textures = {a, b, c};
    CTextureSet* set = Load(WriteG1T(f));
    ASSERT_NE(set, nullptr);
    const void* data = nullptr;
    u32 bytes = 0;
    ASSERT_TRUE(CTexture::FindExtraData(set->Entry(0), 3, &data, &bytes));
    EXPECT_EQ(bytes, 8u);
    EXPECT_EQ(static_cast<const u32*>(data)[1], 0x22u);
    EXPECT_TRUE(CTexture::FindExtraData(set->Entry(0), 9, nullptr, &bytes));
    EXPECT_FALSE(CTexture::FindExtraData(set->Entry(0), -2, nullptr, nullptr)); // the next texture's
    EXPECT_EQ(set->Entry(1)->extraData, nullptr);
    ASSERT_TRUE(CTexture::FindExtraData(set->Entry(2), -2, &data, &bytes));
    EXPECT_EQ(*static_cast<const u32*>(data), 0x33u);
    set->Release();
}

TEST_F(G1TTest, DescriptionsOnlyUseTheOffsetTable) {
    S_G1T_FILE_SPEC f;
    S_G1T_TEXTURE_SPEC a = Spec(0, kBGRA, 3, 4, 3, 0), b = Spec(1, kBC1, 2, 3, 3, 0);
    a.extraRecords = {{1, {5}}};
    b.extended = true;
    b.ext.size = 24; // four bytes beyond the sizes
    b.ext.width = b.ext.height = 8;
    f.textures = {a, b, Spec(0, kBGRA, 1, 1, 1, 0)};
    const auto bytes = WriteG1T(f);
    CMemoryInputStream stream;
    stream.Open(bytes.data(), 0, bytes.size());
    CTextureSet* set = nullptr;
    ASSERT_TRUE(m_device->LoadG1TTextureDescriptions(&set, &stream, 1, 0x7fffffff));
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->Entry(0)->width, 8u);
    EXPECT_EQ(set->Entry(0)->MipCount(), 2u);
    EXPECT_EQ(set->Entry(0)->resource, nullptr);
    EXPECT_EQ(set->Entry(0)->extraData, nullptr);
    EXPECT_EQ(set->Entry(1)->Kind(), 1u);
    EXPECT_EQ(set->Entry(1)->width, 4u);
    EXPECT_EQ(set->Entry(2)->width, 2u);
    EXPECT_EQ(set->m_totalBytes, 0u);
    set->Release();
    // An offset table whose neighbours are closer than a texture header fails and releases the set.
    auto broken = bytes;
    const u32 firstOffset = u32(broken[28]) | u32(broken[29]) << 8;
    broken[32] = u8(firstOffset + 4);
    broken[33] = u8((firstOffset + 4) >> 8);
    broken[34] = broken[35] = 0;
    stream.Open(broken.data(), 0, broken.size());
    EXPECT_FALSE(m_device->LoadG1TTextureDescriptions(&set, &stream, 0, 0x7fffffff));
    EXPECT_EQ(set, nullptr);
}

TEST_F(G1TTest, ReloadKeepsDescriptionsAndSkipsSurplusCubes) {
    S_G1T_TEXTURE_SPEC one = Spec(4, kBGRA, 2, 2, 2, 0, 1);
    S_G1T_TEXTURE_SPEC two = Spec(4, kBGRA, 2, 2, 2, 0, 2);
    CTextureSet* set = Load(WriteG1T(One(one)), 0, 1); // 2x2 with one level
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->Entry(0)->MipCount(), 1u);
    const auto bytes = WriteG1T(One(two));
    CMemoryInputStream stream;
    stream.Open(bytes.data(), 0, bytes.size());
    d::ID3D11Resource* before = set->Entry(0)->resource;
    ASSERT_EQ(m_device->ReloadG1TTextureSet(set, &stream), set);
    const S_TEXTURE* r = set->Entry(0);
    EXPECT_NE(r->resource, before);
    EXPECT_EQ(r->depth, 1u);
    EXPECT_EQ(r->droppedMips, 1);
    // Six faces of the record's one cube, from level 1; the second cube of the file was skipped.
    for (u32 face = 0; face < 6; ++face)
        EXPECT_EQ(FirstByte(r->resource, face), G1TFillByte(1, face)) << face;
    EXPECT_EQ(s64(set->m_totalBytes), m_device->m_memory.staticTexture.load());
    // A reload from a container with another texture count fails and releases the set.
    S_G1T_FILE_SPEC pair;
    pair.textures = {one, one};
    const auto other = WriteG1T(pair);
    stream.Open(other.data(), 0, other.size());
    EXPECT_EQ(m_device->ReloadG1TTextureSet(set, &stream), nullptr);
}

// Every truncation of a valid container fails cleanly: no set, nothing counted, no object left behind.
TEST_F(G1TTest, TruncatedContainersAreRefused) {
    S_G1T_FILE_SPEC f;
    S_G1T_TEXTURE_SPEC a = Spec(3, kBC1, 2, 3, 3, 0, 2);
    a.extraRecords = {{4, {1, 2}}};
    a.ext.size = 20;
    a.ext.width = a.ext.height = 8;
    f.textures = {a, Spec(1, kBGRA, 2, 1, 1, 0), Spec(2, kBGRA, 1, 1, 1, 1)};
    const auto bytes = WriteG1T(f);
    CTextureSet* whole = Load(bytes);
    ASSERT_NE(whole, nullptr);
    whole->Release();
    for (size_t size = 0; size < bytes.size(); ++size) {
        std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + ptrdiff_t(size));
        EXPECT_EQ(Load(cut), nullptr) << size;
        const E_G1T_ERROR reason = CGraphicsDevice::LastG1TError();
        EXPECT_TRUE(reason == E_G1T_ERROR::HeaderTruncated || reason == E_G1T_ERROR::OffsetTableTruncated ||
                    reason == E_G1T_ERROR::ExtraBlockTruncated ||
                    reason == E_G1T_ERROR::TextureHeaderTruncated || reason == E_G1T_ERROR::DataTruncated)
            << size << ": " << G1TErrorText(reason);
    }
    whole = Load(bytes);
    ASSERT_NE(whole, nullptr) << "the whole container loads again";
    EXPECT_EQ(CGraphicsDevice::LastG1TError(), E_G1T_ERROR::None);
    whole->Release();
}

struct S_CORRUPTION {
    const char* name;
    size_t offset;
    uint32_t value;
    E_G1T_ERROR reason;
};
class G1TCorruptionTest : public G1TTest, public ::testing::WithParamInterface<S_CORRUPTION> {};

// Container: 28-byte header, one offset, an 8-byte extra block, then the texture header at 40, its
// extended header at 48 (size, bias, x, width, height) and the data.
TEST_P(G1TCorruptionTest, CorruptedFieldsAreRefused) {
    S_G1T_TEXTURE_SPEC t = Spec(0, kBGRA, 2, 2, 2, 0);
    t.extended = true;
    t.ext.size = 20;
    t.ext.width = t.ext.height = 4;
    t.extraRecords = {{1, {7}}};
    auto bytes = WriteG1T(One(t));
    ASSERT_EQ(bytes.size(), 40u + 8 + 20 + 64 + 16);
    CTextureSet* good = Load(bytes);
    ASSERT_NE(good, nullptr);
    good->Release();
    const S_CORRUPTION c = GetParam();
    for (int i = 0; i < 4; ++i)
        bytes[c.offset + size_t(i)] = uint8_t(c.value >> (8 * i));
    EXPECT_EQ(Load(bytes), nullptr);
    EXPECT_EQ(CGraphicsDevice::LastG1TError(), c.reason) << G1TErrorText(CGraphicsDevice::LastG1TError());
}

INSTANTIATE_TEST_SUITE_P(
    Fields, G1TCorruptionTest,
    ::testing::Values(S_CORRUPTION{"Magic", 0, 0x47315448u, E_G1T_ERROR::BadMagic},
                      S_CORRUPTION{"Version", 4, 0x30303730u, E_G1T_ERROR::UnsupportedVersion},
                      S_CORRUPTION{"HeaderSizeTooSmall", 12, 20, E_G1T_ERROR::BadHeaderSize},
                      S_CORRUPTION{"HugeTextureCount", 16, 0x7fffffffu, E_G1T_ERROR::TooManyTextures},
                      S_CORRUPTION{"ExtraBlockPastTheEnd", 24, 0x100000u, E_G1T_ERROR::ExtraBlockTruncated},
                      S_CORRUPTION{"ExtraRecordOverrunsItsBlock", 32, 0x00050001u,
                                   E_G1T_ERROR::ExtraRecordOutsideBlock},
                      S_CORRUPTION{"NoMipLevels", 40, 0x00220100u, E_G1T_ERROR::NoMipLevels},
                      S_CORRUPTION{"FormatWithoutResource", 40, 0x00227F20u, E_G1T_ERROR::UnknownFormat},
                      S_CORRUPTION{"ExtendedSizeBelowTwelve", 48, 8, E_G1T_ERROR::BadExtendedHeader},
                      S_CORRUPTION{"HugeExtendedSize", 48, 0x7fffffffu, E_G1T_ERROR::BadExtendedHeader},
                      S_CORRUPTION{"ZeroWidth", 60, 0, E_G1T_ERROR::SizeOutOfRange},
                      S_CORRUPTION{"TooWide", 60, 20000, E_G1T_ERROR::SizeOutOfRange}),
    [](const ::testing::TestParamInfo<S_CORRUPTION>& info) { return std::string(info.param.name); });

TEST_F(G1TTest, DeviceRefusalIsReportedAndFailsTheLoad) {
    const auto bytes = WriteG1T(One(Spec(0, kBGRA, 1, 2, 2, 0)));
    CTestFace::Get().FailNext("CreateTexture2D", 1, d::E_OUTOFMEMORY);
    EXPECT_EQ(Load(bytes), nullptr);
    EXPECT_EQ(CGraphicsDevice::LastG1TError(), E_G1T_ERROR::DeviceRefused);
    ASSERT_FALSE(m_errors.Results().empty());
    EXPECT_EQ(m_errors.Results().back(), d::E_OUTOFMEMORY);
    CTestFace::Get().FailNext("CreateShaderResourceView", 1, d::E_OUTOFMEMORY);
    EXPECT_EQ(Load(bytes), nullptr);
}

} // namespace
} // namespace qhgl::test

namespace qhgl::test {
namespace {

// Compressed faces smaller than a block store fewer bytes than the device reads: the loader hands the device
// a whole, zero-padded block instead of reading past what it allocated.
TEST_F(G1TTest, CompressedFacesBelowABlockArePadded) {
    CTextureSet* set = Load(WriteG1T(One(Spec(1, kBC1, 3, 2, 2, 0))));
    ASSERT_NE(set, nullptr);
    const auto bytes = d::ResourceBytes(set->Entry(0)->resource, 2); // face 0, the 1x1 level: 0 bytes stored
    EXPECT_EQ(bytes.size(), 8u);
    EXPECT_EQ(bytes[0], 0);
    set->Release();
}

// A format whose device format has 32 bits per pixel loads whole rows of pixel data: the engine's table
// once said 0 bits for it, and the device then copied rows out of empty level buffers.
TEST_F(G1TTest, EveryLevelHoldsTheRowsTheDeviceReads) {
    constexpr s32 kR16G16 = 36;
    CTextureSet* set = Load(WriteG1T(One(Spec(0, kR16G16, 2, 2, 1, 0))));
    ASSERT_NE(set, nullptr);
    for (u32 mip = 0; mip < 2; ++mip) {
        const auto bytes = d::ResourceBytes(set->Entry(0)->resource, mip);
        ASSERT_EQ(bytes.size(), u64(4 >> mip) * (2 >> mip) * 4) << mip;
        for (u8 b : bytes)
            ASSERT_EQ(b, G1TFillByte(mip, 0)) << mip;
    }
    set->Release();
}

class G1THeaderClaimTest : public DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        // A loader that trusts a header does not really take gigabytes here.
        m_allocator.RefuseAbove(256ull << 20);
        S_DEVICE_DESC desc = Description();
        desc.loadAllocator = &m_allocator;
        m_device = CreateGraphicsDevice(&desc, &m_allocator);
        ASSERT_NE(m_device, nullptr);
        ASSERT_TRUE(m_device->CreateOrReset(S_DEVICE_CREATE_PARAMS{}, &desc.settings));
        m_allocator.ResetLargestRequest();
    }
    CTextureSet* Load(const std::vector<uint8_t>& bytes) {
        CMemoryInputStream stream;
        stream.Open(bytes.data(), 0, bytes.size());
        return m_device->LoadG1TTextureSetRange(&stream, 0, 0x7fffffff);
    }
    CTestAllocator m_allocator;
};

// Tiny containers whose headers claim huge textures or blocks: each is refused for the data it lacks (or
// a pitch the device cannot take) before anything of the claimed size is allocated.
TEST_F(G1THeaderClaimTest, SizesAreCheckedAgainstTheBytesPresentBeforeAllocating) {
    constexpr s32 kRGBA16F = 3, kRGBA32F = 4;
    auto tiny = [](S_G1T_TEXTURE_SPEC t) {
        t.data = {1, 2, 3, 4}; // a few bytes where gigabytes are announced
        return WriteG1T(S_G1T_FILE_SPEC{kG1TVersion0600, 0, 0, {t}});
    };
    std::vector<uint8_t> extraClaim =
        WriteG1T(S_G1T_FILE_SPEC{kG1TVersion0600, 0, 0, {Spec(0, kBGRA, 1, 1, 1, 0)}});
    const u32 claimed = u32(kG1TMaxExtraBytes);
    std::memcpy(extraClaim.data() + 24, &claimed, 4);
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        E_G1T_ERROR reason;
    } cases[] = {
        {"2 GiB level", tiny(Spec(0, kRGBA16F, 1, 14, 14, 0)), E_G1T_ERROR::DataTruncated},
        {"4 GiB level", tiny(Spec(0, kRGBA32F, 1, 14, 14, 0)), E_G1T_ERROR::PitchTooLarge},
        {"2048 slices", tiny(Spec(3, kBGRA, 1, 10, 10, 0, 2047)), E_G1T_ERROR::DataTruncated},
        {"volume", tiny(Spec(2, kRGBA16F, 1, 11, 11, 11)), E_G1T_ERROR::DataTruncated},
        {"volume above the device limit", tiny(Spec(2, kBGRA, 1, 12, 2, 2)), E_G1T_ERROR::SizeOutOfRange},
        {"64 MiB extra block", extraClaim, E_G1T_ERROR::ExtraBlockTruncated},
    };
    for (const auto& c : cases) {
        ASSERT_LE(c.bytes.size(), 80u) << c.name;
        m_allocator.ResetLargestRequest();
        EXPECT_EQ(Load(c.bytes), nullptr) << c.name;
        EXPECT_EQ(CGraphicsDevice::LastG1TError(), c.reason)
            << c.name << ": " << G1TErrorText(CGraphicsDevice::LastG1TError());
        EXPECT_LE(m_allocator.LargestRequest(), 1u << 20) << c.name;
    }
}

} // namespace
} // namespace qhgl::test
