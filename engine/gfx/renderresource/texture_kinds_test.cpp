// Tests of the sampled texture kinds and the device target kinds on the recording device: defaults and
// masks of the texture settings, deferred release of the texture, and the targets the holders name.
#include "engine/gfx/renderresource/texture_kinds.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/hash.h"
#include "engine/framework/object.h"
#include "engine/gfx/device/render_target.h"
#include "engine/gfx/device/texture.h"
#include "testing/gfx/render_kind_test.h"

namespace wexo::impl_qhgl {
namespace {

class TextureKindsTest : public test::RenderKindTest {
protected:
    void RegisterKinds(CEngine& engine) override {
        ASSERT_TRUE(test::RegisterTextureCategories(engine));
        ASSERT_TRUE(IsSuccess(RegisterTextureKinds(&engine)));
    }
    static CTextureResource* Holder(CObject* object) {
        return static_cast<CTextureResource*>(object->m_instance);
    }
};

S_PARAMETER_RECORD Byte(const char* name, const std::uint8_t* value) {
    return S_PARAMETER_RECORD{kByteProperty, qhgl::ComputeNameHash(name), name, 0, value};
}

TEST_F(TextureKindsTest, PlaneDefaultsAndMasks) {
    CObject* plain = Make(kPlaneTextureKindHash, {});
    ASSERT_NE(plain, nullptr);
    auto* texture = static_cast<qhgl::CTexture*>(Holder(plain)->GetTexture());
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->m_record.width, 16);
    EXPECT_EQ(texture->m_record.height, 16);
    EXPECT_EQ(texture->m_record.MipCount(), 1u);
    EXPECT_EQ(texture->m_record.Format(), 1);
    EXPECT_TRUE(texture->m_record.SrgbSelected());
    // Clamp on U and V, linear filters, linear mip filter, anisotropy level 0, no bias; W is the device's.
    EXPECT_EQ(texture->m_record.samplerKey & 0xFFCFu,
              0x1u | 0x1u << 2 | 0x1u << 10 | 0x1u << 12 | 0x2u << 14);
    EXPECT_EQ((texture->m_record.samplerKey >> 16) & 7u, 0u);
    EXPECT_EQ(Holder(plain)->GetTargetCount(), 0u);

    const std::uint8_t minMip = 20, addressU = 6, colorSpace = 2;
    CObject* masked = Make(kPlaneTextureKindHash, {Byte("MinMipLevel", &minMip), Byte("AddressU", &addressU),
                                                   Byte("ColorSpace", &colorSpace)});
    ASSERT_NE(masked, nullptr);
    auto* second = static_cast<qhgl::CTexture*>(Holder(masked)->GetTexture());
    EXPECT_EQ((second->m_record.samplerKey >> 6) & 15u, 4u); // low four bits of 20
    EXPECT_EQ(second->m_record.samplerKey & 3u, 2u);         // mirror
    EXPECT_FALSE(second->m_record.SrgbSelected());

    // Released: the texture is queued once and goes after the fences.
    const std::int64_t live = plat::d3d11::CTestFace::Get().LiveObjects();
    Release(plain);
    Release(masked);
    m_renderer->DrainDeferredReleases(true);
    m_device->FlushReleaseQueue();
    EXPECT_LT(plat::d3d11::CTestFace::Get().LiveObjects(), live);
}

TEST_F(TextureKindsTest, CubeVolumeAndRefusedSizes) {
    CObject* cube = Make(kCubeTextureKindHash, {});
    ASSERT_NE(cube, nullptr);
    CObject* volume = Make(kVolumeTextureKindHash, {});
    ASSERT_NE(volume, nullptr);
    const std::int32_t zero = 0;
    const S_PARAMETER_RECORD width{kIntProperty, qhgl::ComputeNameHash("Width"), "Width", 0, &zero};
    EXPECT_EQ(Make(kPlaneTextureKindHash, {width}), nullptr);
    Release(cube);
    Release(volume);
    m_renderer->DrainDeferredReleases(true);
}

TEST_F(TextureKindsTest, DeviceTargetKinds) {
    CObject* defaultColor = Make(kDefaultColorKindHash, {});
    CObject* currentColor = Make(kCurrentColorKindHash, {});
    ASSERT_NE(defaultColor, nullptr);
    ASSERT_NE(currentColor, nullptr);
    EXPECT_EQ(Holder(defaultColor)->GetTarget(0), m_device->m_mainColorTarget);
    EXPECT_EQ(Holder(defaultColor)->GetTarget(1), nullptr);
    EXPECT_EQ(Holder(defaultColor)->GetTexture(), nullptr);
    EXPECT_EQ(Holder(currentColor)->GetTarget(0), nullptr); // nothing pushed
    ASSERT_TRUE(m_device->BeginScene(0, 0, 1.0f, 0));
    EXPECT_EQ(Holder(currentColor)->GetTarget(0), m_device->GetCurrentRenderTarget(0));
    m_device->EndScene(1);
    EXPECT_TRUE(m_engine->FindTypeInfo(kDefaultColorKindHash) != nullptr);
    EXPECT_FALSE(dynamic_cast<IObjectTypeInfo*>(m_engine->FindTypeInfo(kCurrentColorKindHash))
                     ->RefreshContents(nullptr, m_engine.get(), currentColor));
    EXPECT_EQ(Holder(currentColor)->TakeDeviceObject(), nullptr);
}

} // namespace
} // namespace wexo::impl_qhgl
