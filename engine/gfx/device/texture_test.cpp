// Texture creation, views, clones, video-memory accounting, texture records and locks, against the
// recording device.
#include "engine/gfx/device/gpu_buffer.h"
#include "engine/gfx/device/texture.h"
#include "engine/gfx/device/texture_set.h"
#include "testing/gfx/device_test.h"

#include <cstring>

namespace qhgl::test {
namespace {

namespace d = plat::d3d11;
using d::CTestFace;

struct S_TEXTURE_COUNTS {
    s64 staticTexture, dynamicTexture;
    bool operator==(const S_TEXTURE_COUNTS&) const = default;
};

class TextureTest : public DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        ASSERT_TRUE(Start());
        CTestFace::Get().ClearLog();
    }
    S_TEXTURE_COUNTS Counts() const {
        return {m_device->m_memory.staticTexture.load(), m_device->m_memory.dynamicTexture.load()};
    }
    static d::D3D11_SHADER_RESOURCE_VIEW_DESC ViewDesc(d::ID3D11ShaderResourceView* v) {
        d::D3D11_SHADER_RESOURCE_VIEW_DESC desc{};
        v->GetDesc(&desc);
        return desc;
    }
};

// Every family of the pixel-format table: the record, the linear and sRGB views and the counted size.
TEST_F(TextureTest, RecordsAndViewsForEachFormatFamily) {
    const s32 codes[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 15, 42, 66, 70, 92, 93, 94, 95, 108};
    for (s32 code : codes) {
        SCOPED_TRACE("format " + std::to_string(code));
        const S_FORMAT_VIEWS views = GetFormatViews(code);
        ASSERT_NE(views.resource, 0u);
        const S_TEXTURE_COUNTS before = Counts();
        CTexture* t = m_device->CreateEmptyTexture2D(16, 8, 2, code, 0);
        ASSERT_NE(t, nullptr);
        const S_TEXTURE& r = t->m_record;
        EXPECT_EQ(r.Format(), code);
        EXPECT_EQ(r.Kind(), u32(TEXTURE_KIND_2D));
        EXPECT_EQ(r.MipCount(), 2u);
        EXPECT_FALSE(r.SrgbSelected());
        EXPECT_EQ(r.width, 16);
        EXPECT_EQ(r.height, 8);
        EXPECT_EQ(r.depth, 1);
        EXPECT_EQ(r.samplerKey, 0x00309415ull);
        EXPECT_EQ(r.overrideFormat, kNoOverrideFormat);
        ASSERT_NE(r.linearView, nullptr);
        EXPECT_EQ(u32(ViewDesc(r.linearView).Format), views.shaderView);
        EXPECT_EQ(ViewDesc(r.linearView).Texture2D.MipLevels, 2u);
        // The device keeps both views by default; codes without an sRGB form get none.
        if (views.shaderViewSrgb) {
            ASSERT_NE(r.srgbView, nullptr);
            EXPECT_EQ(u32(ViewDesc(r.srgbView).Format), views.shaderViewSrgb);
        } else {
            EXPECT_EQ(r.srgbView, nullptr);
        }
        const u64 bpp = GetBitsPerPixel(code);
        EXPECT_EQ(t->GetMemorySize(), bpp * 128 / 8 + bpp * 32 / 8);
        EXPECT_EQ(Counts().staticTexture, before.staticTexture + s64(t->GetMemorySize()));
        t->Release();
        EXPECT_EQ(Counts(), before);
    }
    EXPECT_TRUE(m_errors.Results().empty());
}

TEST_F(TextureTest, CodesWithoutAFormatCreateNothing) {
    s32 code = 0;
    while (code < kPixelFormatCount && GetFormatViews(code).resource)
        ++code;
    ASSERT_LT(code, kPixelFormatCount);
    EXPECT_EQ(m_device->CreateEmptyTexture2D(4, 4, 1, code, 0), nullptr);
    EXPECT_EQ(m_device->CreateCubeTexture(4, 1, code, 0), nullptr);
    EXPECT_EQ(m_device->CreateVolumeTexture(4, 4, 4, 1, code, 0), nullptr);
    EXPECT_EQ(m_device->CreateEmptyTexture2D(4, 4, 1, 999, 0), nullptr);
    EXPECT_TRUE(CTestFace::Get().CallsNamed("CreateTexture2D").empty());
    EXPECT_TRUE(CTestFace::Get().CallsNamed("CreateTexture3D").empty());
    EXPECT_TRUE(m_errors.Results().empty());
}

TEST_F(TextureTest, KindsUsageAndCountersOfEachCreator) {
    const S_TEXTURE_COUNTS before = Counts();
    CTexture* array = m_device->CreateEmptyTexture2DArray(8, 8, 4, 3, 0, 0);
    ASSERT_NE(array, nullptr);
    EXPECT_EQ(array->m_record.Kind(), u32(TEXTURE_KIND_2D_ARRAY));
    EXPECT_EQ(array->LockCount(), 12u); // 3 mips x 4 slices
    EXPECT_EQ(ViewDesc(array->m_record.linearView).ViewDimension, d::D3D11_SRV_DIMENSION_TEXTURE2DARRAY);
    EXPECT_EQ(ViewDesc(array->m_record.linearView).Texture2DArray.ArraySize, 4u);
    EXPECT_EQ(array->GetMemorySize(), u64(4) * 4 * (64 + 16 + 4));

    CTexture* dynamic = m_device->CreateEmptyTexture2D(4, 4, 1, 0, 1);
    ASSERT_NE(dynamic, nullptr);
    EXPECT_EQ(dynamic->m_dynamic, 1);

    // A cube with usage flag 1 keeps default usage but is counted as dynamic.
    CCubeTexture* cube = m_device->CreateCubeTexture(4, 1, 0, 1);
    ASSERT_NE(cube, nullptr);
    d::D3D11_TEXTURE2D_DESC td{};
    static_cast<d::ID3D11Texture2D*>(cube->m_record.resource)->GetDesc(&td);
    EXPECT_EQ(td.Usage, d::D3D11_USAGE_DEFAULT);
    EXPECT_EQ(td.ArraySize, 6u);
    EXPECT_EQ(td.MiscFlags, u32(d::D3D11_RESOURCE_MISC_TEXTURECUBE));
    EXPECT_EQ(cube->m_record.Kind(), u32(TEXTURE_KIND_CUBE));
    EXPECT_EQ(cube->GetMemorySize(), u64(4 * 4 * 6 * 4));
    CCubeTexture* cubes = m_device->CreateCubeTextureArray(4, 2, 1, 0, 0);
    ASSERT_NE(cubes, nullptr);
    EXPECT_EQ(cubes->m_record.Kind(), u32(TEXTURE_KIND_CUBE_ARRAY));
    EXPECT_EQ(ViewDesc(cubes->m_record.linearView).TextureCubeArray.NumCubes, 2u);
    EXPECT_EQ(cubes->LockCount(), 12u);

    CVolumeTexture* volume = m_device->CreateVolumeTexture(4, 4, 2, 1, 0, 0);
    ASSERT_NE(volume, nullptr);
    EXPECT_EQ(volume->m_record.Kind(), u32(TEXTURE_KIND_VOLUME));
    EXPECT_EQ(volume->GetMemorySize(), u64(4 * 4 * 2 * 4));

    EXPECT_EQ(
        Counts(),
        (S_TEXTURE_COUNTS{before.staticTexture +
                              s64(array->GetMemorySize() + cubes->GetMemorySize() + volume->GetMemorySize()),
                          before.dynamicTexture + s64(dynamic->GetMemorySize() + cube->GetMemorySize())}));
    // Through the release queue as well as directly.
    m_device->EnqueueRelease(E_RELEASE_CUBE_TEXTURE, cube);
    m_device->EnqueueRelease(E_RELEASE_VOLUME_TEXTURE, volume);
    m_device->EnqueueRelease(E_RELEASE_TEXTURE_2D, array);
    m_device->FlushReleaseQueue();
    dynamic->Release();
    cubes->Release();
    EXPECT_EQ(Counts(), before);
}

TEST_F(TextureTest, UnorderedTexturesHaveOneViewPerMip) {
    const S_TEXTURE_COUNTS before = Counts();
    CVolumeTexture* volume = m_device->CreateVolumeTextureUnordered(16, 16, 8, 4, 4, 0);
    ASSERT_NE(volume, nullptr);
    ASSERT_NE(volume->m_mipViews, nullptr);
    EXPECT_EQ(volume->m_mipViews[0], volume->m_record.unorderedView);
    const u32 slices[] = {8, 4, 2, 1};
    for (u32 i = 0; i < 4; ++i) {
        d::D3D11_UNORDERED_ACCESS_VIEW_DESC ud{};
        volume->m_mipViews[i]->GetDesc(&ud);
        EXPECT_EQ(ud.Texture3D.MipSlice, i);
        EXPECT_EQ(ud.Texture3D.WSize, slices[i]);
    }
    // Unordered textures are counted as dynamic.
    EXPECT_EQ(Counts().dynamicTexture, before.dynamicTexture + s64(volume->GetMemorySize()));

    CTexture* flat = m_device->CreateUnorderedTexture2DArray(8, 8, 2, 2, 4, 0);
    ASSERT_NE(flat, nullptr);
    d::D3D11_UNORDERED_ACCESS_VIEW_DESC ud{};
    flat->m_mipViews[1]->GetDesc(&ud);
    EXPECT_EQ(ud.ViewDimension, d::D3D11_UAV_DIMENSION_TEXTURE2DARRAY);
    EXPECT_EQ(ud.Texture2DArray.MipSlice, 1u);
    EXPECT_EQ(ud.Texture2DArray.ArraySize, 2u);
    volume->Release();
    flat->Release();
    EXPECT_EQ(Counts(), before);
}

// A failure at each Direct3D step: null, the result reported, nothing left alive or counted.
TEST_F(TextureTest, EachFailingStepLeavesNothingBehind) {
    struct S_CASE {
        const char* call;
        u32 n;
        int creator;
    };
    const S_CASE cases[] = {
        {"CreateTexture2D", 1, 0},           {"CreateShaderResourceView", 1, 0},
        {"CreateUnorderedAccessView", 1, 0}, {"CreateUnorderedAccessView", 2, 0},
        {"CreateTexture2D", 1, 1},           {"CreateShaderResourceView", 1, 1},
        {"CreateTexture3D", 1, 2},           {"CreateShaderResourceView", 1, 2},
        {"CreateUnorderedAccessView", 1, 2}, {"CreateUnorderedAccessView", 3, 2},
    };
    const int64_t live = CTestFace::Get().LiveObjects();
    const S_TEXTURE_COUNTS before = Counts();
    for (const S_CASE& c : cases) {
        SCOPED_TRACE(std::string(c.call) + " #" + std::to_string(c.n) + " of creator " +
                     std::to_string(c.creator));
        CTestFace::Get().FailNext(c.call, c.n, d::E_OUTOFMEMORY);
        const size_t reports = m_errors.Results().size();
        CResource* made = c.creator == 0
                              ? static_cast<CResource*>(m_device->CreateUnorderedTexture2D(8, 8, 3, 4, 0))
                          : c.creator == 1 ? static_cast<CResource*>(m_device->CreateCubeTexture(8, 2, 0, 0))
                                           : m_device->CreateVolumeTextureUnordered(8, 8, 8, 3, 4, 0);
        EXPECT_EQ(made, nullptr);
        const auto results = m_errors.Results();
        ASSERT_EQ(results.size(), reports + 1);
        EXPECT_EQ(results.back(), d::E_OUTOFMEMORY);
        EXPECT_EQ(CTestFace::Get().LiveObjects(), live);
        EXPECT_EQ(Counts(), before);
    }
}

TEST_F(TextureTest, ClonesShareTheDirect3DObjectsAndAreNeverCounted) {
    const S_TEXTURE_COUNTS before = Counts();
    CTexture* source = m_device->CreateUnorderedTexture2D(8, 8, 2, 4, 0);
    ASSERT_NE(source, nullptr);
    const S_TEXTURE_COUNTS withSource = Counts();
    d::ID3D11Resource* resource = source->m_record.resource;
    const u32 references = d::ReferenceCount(resource);
    CTexture* clone = m_device->CloneTexture2D(source);
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->m_clone, 1);
    EXPECT_EQ(clone->m_record.resource, resource);
    EXPECT_EQ(clone->m_record.linearView, source->m_record.linearView);
    EXPECT_EQ(clone->m_mipViews[1], source->m_mipViews[1]);
    EXPECT_EQ(d::ReferenceCount(resource), references + 1);
    EXPECT_EQ(Counts(), withSource);
    source->Release();
    EXPECT_EQ(Counts(), before);
    EXPECT_EQ(d::ReferenceCount(resource), references); // alive through the clone
    clone->Release();
    EXPECT_EQ(Counts(), before);

    CCubeTexture* cube = m_device->CreateCubeTexture(4, 1, 0, 0);
    ASSERT_NE(cube, nullptr);
    CCubeTexture* cubeClone = m_device->CloneCubeTexture(cube);
    ASSERT_NE(cubeClone, nullptr);
    EXPECT_EQ(cubeClone->m_record.Kind(), u32(TEXTURE_KIND_CUBE));
    cubeClone->Release();
    cube->Release();
    EXPECT_EQ(Counts(), before);
}

TEST_F(TextureTest, MipRangeViews) {
    CTexture* t = m_device->CreateEmptyTexture2D(16, 16, 4, 0, 0);
    ASSERT_NE(t, nullptr);
    d::ID3D11ShaderResourceView* range = m_device->CreateShaderViewMipRange(t->m_record.linearView, 1, 2);
    ASSERT_NE(range, nullptr);
    EXPECT_EQ(ViewDesc(range).Texture2D.MostDetailedMip, 1u);
    EXPECT_EQ(ViewDesc(range).Texture2D.MipLevels, 2u);
    range->Release();
    // A buffer view has no mips.
    CGPUBuffer* buffer =
        m_device->CreateTypedBuffer(nullptr, 64, 23, 0, d::D3D11_BIND_SHADER_RESOURCE, false);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(m_device->CreateShaderViewMipRange(buffer->m_view, 0, 0), nullptr);
    buffer->Release();
    // The record keeps both views restricted.
    ASSERT_TRUE(CTexture::SetMipRange(&t->m_record, m_device, 2, 3));
    EXPECT_EQ(ViewDesc(t->m_record.linearView).Texture2D.MostDetailedMip, 2u);
    EXPECT_EQ(ViewDesc(t->m_record.srgbView).Texture2D.MipLevels, 2u);
    t->Release();
}

TEST_F(TextureTest, SrgbSwitchWithBothViewsOnlyFlipsTheBit) {
    CTexture* t = m_device->CreateEmptyTexture2D(4, 4, 1, 0, 0);
    ASSERT_NE(t, nullptr);
    d::ID3D11ShaderResourceView* linear = t->m_record.linearView;
    t->m_record.overrideFormat = 3; // as if an override view had been made
    t->SetSRGBRead(0);              // already linear: nothing changes
    EXPECT_EQ(t->m_record.overrideFormat, 3);
    t->SetSRGBRead(1);
    EXPECT_TRUE(t->m_record.SrgbSelected());
    EXPECT_EQ(t->m_record.View(), t->m_record.srgbView);
    EXPECT_EQ(t->m_record.linearView, linear);
    EXPECT_EQ(t->m_record.overrideFormat, kNoOverrideFormat);
    t->Release();
}

class OneViewTextureTest : public TextureTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        S_DEVICE_DESC desc = Description();
        desc.textureFlags = 0; // the device keeps one view per texture
        ASSERT_TRUE(Start(desc, S_DEVICE_CREATE_PARAMS{}));
    }
};

TEST_F(OneViewTextureTest, SrgbSwitchMakesTheViewOfTheOtherMode) {
    CTexture* t = m_device->CreateEmptyTexture2D(4, 4, 1, 0, 0);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->m_record.srgbView, nullptr);
    t->SetSRGBRead(1);
    ASSERT_NE(t->m_record.srgbView, nullptr);
    EXPECT_EQ(ViewDesc(t->m_record.srgbView).Format, d::DXGI_FORMAT_R8G8B8A8_UNORM_SRGB);
    EXPECT_NE(t->m_record.linearView, nullptr); // the other slot keeps its view
    // With the current view missing nothing happens and the bit stays.
    CTexture::ReleaseViews(&t->m_record);
    t->m_record.resource = nullptr;
    t->SetSRGBRead(0);
    EXPECT_TRUE(t->m_record.SrgbSelected());
    // Mip ranges: only the view of the current mode remains.
    CTexture* u = m_device->CreateEmptyTexture2D(8, 8, 3, 0, 0);
    ASSERT_NE(u, nullptr);
    ASSERT_TRUE(CTexture::SetMipRange(&u->m_record, m_device, 1, 1));
    EXPECT_EQ(ViewDesc(u->m_record.linearView).Texture2D.MostDetailedMip, 1u);
    EXPECT_EQ(u->m_record.srgbView, nullptr);
    t->Release();
    u->Release();
}

TEST(TextureRecord, ExtraDataBlocksEndAtTheLastFlag) {
    // Blocks {id 7, 1 word}, {id -2, 2 words, last}, then a stray block {id 9} after the last one.
    const u8 blocks[] = {7, 0, 1, 0, 0xA1, 0xA2, 0xA3, 0xA4, 0xFE, 0xFF, 2, 1, 1, 2,
                         3, 4, 5, 6, 7,    8,    9,    0,    1,    1,    0, 0, 0, 0};
    S_TEXTURE r = MakeTextureRecord(nullptr, nullptr, nullptr, nullptr, 1, 1, 1, 0, 0, 1, false);
    const void* data = nullptr;
    u32 bytes = 0;
    EXPECT_FALSE(CTexture::FindExtraData(&r, 7, &data, &bytes));
    r.extraData = blocks;
    ASSERT_TRUE(CTexture::FindExtraData(&r, -2, &data, &bytes));
    EXPECT_EQ(data, blocks + 12);
    EXPECT_EQ(bytes, 8u);
    EXPECT_EQ(CTexture::FindExtraDataPointer(&r, 7), blocks + 4);
    EXPECT_FALSE(CTexture::FindExtraData(&r, 9, &data, &bytes));
    EXPECT_EQ(CTexture::FindExtraDataPointer(&r, 9), nullptr);
}

TEST(TextureRecord, MemorySizeRules) {
    // A 1x1 texture of 5 mips counts five 1x1 levels in every rule.
    S_TEXTURE r =
        MakeTextureRecord(nullptr, nullptr, nullptr, nullptr, 1, 1, 1, 0, TEXTURE_KIND_2D, 5, false);
    EXPECT_EQ(CTexture::GetMemorySize2D(&r, 0), 5u * 4);
    EXPECT_EQ(CTexture::GetMemorySizeCube(&r, 0), 5u * 6 * 4);
    EXPECT_EQ(CTexture::GetMemorySizeVolume(&r), 5u * 4);
    EXPECT_EQ(CTexture::GetMemorySize2D(&r, 2), 5u * 16); // four samples
    // Block-compressed: 4 bits per texel, one integer division per level.
    S_TEXTURE bc =
        MakeTextureRecord(nullptr, nullptr, nullptr, nullptr, 8, 4, 3, 6, TEXTURE_KIND_VOLUME, 2, false);
    EXPECT_EQ(CTexture::GetMemorySizeVolume(&bc), 4u * 96 / 8 + 4u * 8 / 8);
    EXPECT_EQ(CTexture::GetMemorySizeByKind(&bc), CTexture::GetMemorySizeVolume(&bc));
    bc.formatWord = MakeFormatWord(6, 5, 2, false);
    EXPECT_EQ(CTexture::GetMemorySizeByKind(&bc), 0u);
    bc.formatWord = MakeFormatWord(6, TEXTURE_KIND_CUBE_ARRAY, 1, false);
    EXPECT_EQ(CTexture::GetMemorySizeByKind(&bc), (3u * 64 * 6 * 4) >> 3);
}

TEST_F(TextureTest, LocksOfSubresources) {
    // Dynamic discard maps the texture itself.
    CTexture* dynamic = m_device->CreateEmptyTexture2D(4, 4, 1, 0, 1);
    ASSERT_NE(dynamic, nullptr);
    CTestFace::Get().ClearLog();
    void* p = nullptr;
    EXPECT_EQ(dynamic->Lock(&p, 0, BUFFER_LOCK_WRITE_DISCARD), 16u);
    ASSERT_NE(p, nullptr);
    std::memset(p, 0x7F, 64);
    dynamic->Unlock(0);
    EXPECT_TRUE(CTestFace::Get().CallsNamed("CreateTexture2D").empty());
    EXPECT_EQ(d::ResourceBytes(dynamic->m_record.resource, 0), std::vector<u8>(64, 0x7F));

    // A static array slice: staging copy of mip 1 of slice 1, written back there.
    CTexture* array = m_device->CreateEmptyTexture2DArray(8, 8, 2, 2, 0, 0);
    ASSERT_NE(array, nullptr);
    EXPECT_EQ(array->LockSubresource(&p, 1, 1, BUFFER_LOCK_WRITE), 16u);
    ASSERT_NE(p, nullptr);
    std::memset(p, 0x22, 64);
    EXPECT_EQ(array->LockSubresource(&p, 1, 1, BUFFER_LOCK_WRITE), 0u); // already locked
    EXPECT_EQ(p, nullptr);
    array->UnlockSubresource(1, 1);
    EXPECT_EQ(d::ResourceBytes(array->m_record.resource, 3), std::vector<u8>(64, 0x22));
    EXPECT_EQ(array->LockSubresource(&p, 2, 0, BUFFER_LOCK_READ), 0u); // no such slice
    EXPECT_EQ(array->m_locks[3].staging, nullptr);

    // A mode-0 lock of a cube face does not write back.
    CCubeTexture* cube = m_device->CreateCubeTexture(4, 1, 0, 0);
    ASSERT_NE(cube, nullptr);
    CTestFace::Get().ClearLog();
    EXPECT_EQ(cube->Lock(&p, 3, 0, BUFFER_LOCK_READ), 16u);
    ASSERT_NE(p, nullptr);
    cube->Unlock(3, 0);
    const auto copies = CTestFace::Get().CallsNamed("CopySubresourceRegion");
    ASSERT_EQ(copies.size(), 1u);                                       // only the copy in
    EXPECT_NE(copies[0].args[0], d::ObjectId(cube->m_record.resource)); // into the staging copy
    EXPECT_EQ(cube->m_locks[3].staging, nullptr);

    // A volume lock points at the corner texel and reports both pitches.
    CVolumeTexture* volume = m_device->CreateVolumeTexture(4, 4, 4, 1, 0, 0);
    ASSERT_NE(volume, nullptr);
    u32 pitches[2] = {};
    ASSERT_TRUE(volume->Lock(pitches, &p, 0, 1, 2, 3, BUFFER_LOCK_WRITE));
    EXPECT_EQ(pitches[0], 16u);
    EXPECT_EQ(pitches[1], 64u);
    static_cast<u8*>(p)[0] = 0x99;
    volume->Unlock(0);
    const auto bytes = d::ResourceBytes(volume->m_record.resource, 0);
    ASSERT_EQ(bytes.size(), 256u);
    EXPECT_EQ(bytes[3 * 64 + 2 * 16 + 1 * 4], 0x99);
    EXPECT_FALSE(volume->Lock(pitches, &p, 0, 4, 0, 0, BUFFER_LOCK_WRITE)); // corner outside the mip
    EXPECT_EQ(p, nullptr);

    for (CResource* r : std::initializer_list<CResource*>{dynamic, array, cube, volume})
        r->Release();
    EXPECT_TRUE(m_errors.Results().empty());
}

TEST_F(TextureTest, TextureSetsShareTheirBlock) {
    EXPECT_EQ(CTextureBlock::GetObjectSize(3, 10), sizeof(CTextureBlock) + 3 * sizeof(S_TEXTURE) + 10);
    EXPECT_EQ(CTextureSet::GetObjectSize(2), sizeof(CTextureSet) + 2 * sizeof(S_TEXTURE*));
    CTextureSet* set = m_device->CreateTextureSetWithStorage(2, 2, 16);
    ASSERT_NE(set, nullptr);
    CTextureBlock* block = set->m_block;
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(m_device->m_textureBlocks, block);
    EXPECT_EQ(block->GetTrailingData(), reinterpret_cast<u8*>(block->Records() + 2));
    EXPECT_EQ(block->Records()[1].overrideFormat, kNoOverrideFormat);
    EXPECT_EQ(set->Entry(0), nullptr);
    set->BindRecords();
    EXPECT_EQ(set->Entry(1), &block->Records()[1]);
    EXPECT_EQ(set->Entry(2), nullptr); // past the count

    // A record owning a real texture: the block releases it.
    CTexture* t = m_device->CreateEmptyTexture2D(4, 4, 1, 0, 0);
    ASSERT_NE(t, nullptr);
    S_TEXTURE& r = block->Records()[0];
    CTexture::CopyRecord(&t->m_record, &r);
    EXPECT_TRUE(CTexture::AssignViews(&r, &t->m_record, true, false));
    CTextureSet::SetSRGBRead(set, 0, 1);
    EXPECT_TRUE(r.SrgbSelected());
    EXPECT_FALSE(t->m_record.SrgbSelected());

    CTextureSet* over = CTextureSet::CreateOverBlock(set);
    ASSERT_NE(over, nullptr);
    EXPECT_EQ(over->m_block, block);
    EXPECT_EQ(over->Entry(0), &block->Records()[0]);
    CTextureSet* copy = CTextureSet::Clone(set);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->Entry(1), set->Entry(1));
    EXPECT_EQ(block->GetReferenceCount(), 3);

    // The static counter loses a set's stored total with the set.
    const s64 before = m_device->m_memory.staticTexture.load();
    m_device->m_memory.staticTexture += 100;
    set->m_totalBytes = 100;
    set->Release();
    EXPECT_EQ(m_device->m_memory.staticTexture.load(), before);
    m_device->EnqueueRelease(E_RELEASE_TEXTURE_SET, over);
    m_device->FlushReleaseQueue();
    EXPECT_EQ(m_device->m_textureBlocks, block);
    copy->Release(); // the last reference to the block unlinks it
    EXPECT_EQ(m_device->m_textureBlocks, nullptr);
    t->Release();
}

} // namespace
} // namespace qhgl::test
