// Texture and render-target objects of the renderer's kinds through the render graph's object access.
#include "engine/gfx/rendergraph/bridge/render_resource_object_access.h"

#include "engine/gfx/device/render_target.h"
#include "engine/gfx/device/texture.h"
#include "engine/gfx/renderresource/render_target_kinds.h"
#include "engine/gfx/renderresource/texture_kinds.h"
#include "testing/gfx/render_kind_test.h"

namespace wexo::impl_qhgl {
namespace {

class ObjectAccessTest : public test::RenderKindTest {
protected:
    void RegisterKinds(CEngine& engine) override {
        ASSERT_TRUE(test::RegisterTextureCategories(engine));
        ASSERT_TRUE(IsSuccess(RegisterRenderTargetKinds(&engine)));
        ASSERT_TRUE(IsSuccess(RegisterTextureKinds(&engine)));
    }
    CObject* Built(std::uint32_t kind, const std::vector<S_PARAMETER_RECORD>& records) {
        CObject* object = Make(kind, records);
        if (object != nullptr) {
            EXPECT_TRUE(IsSuccess(object->Build(nullptr, m_engine.get())));
        }
        return object;
    }
};

S_PARAMETER_RECORD Int(const char* name, const std::int32_t* value) {
    return S_PARAMETER_RECORD{kIntProperty, qhgl::ComputeNameHash(name), name, 0, value};
}
S_PARAMETER_RECORD Byte(const char* name, const std::uint8_t* value) {
    return S_PARAMETER_RECORD{kByteProperty, qhgl::ComputeNameHash(name), name, 0, value};
}

TEST_F(ObjectAccessTest, TargetsAreSurfacesAndTexturesAreRecords) {
    const std::int32_t width = 64, height = 32;
    const std::uint8_t levels = 3;
    CObject* target = Built(kPlaneTargetKindHash,
                            {Int("Width", &width), Int("Height", &height), Byte("LevelNum", &levels)});
    ASSERT_NE(target, nullptr);
    CObject* texture = Built(kPlaneTextureKindHash, {Int("Width", &width), Int("Height", &height)});
    ASSERT_NE(texture, nullptr);

    CRenderResourceObjectAccess access;
    EXPECT_EQ(access.GetSurfaceCount(target), 3u) << "one target per level";
    qhgl::CRenderTarget* level1 = access.GetSurface(nullptr, nullptr, target, 1, 1.0f);
    ASSERT_NE(level1, nullptr);
    EXPECT_EQ(level1->m_width, 32);
    EXPECT_EQ(access.GetSurface(nullptr, nullptr, target, 3, 1.0f), nullptr);
    EXPECT_TRUE(access.IsRenderTargetTexture(target));
    const qhgl::S_TEXTURE* targetTexture = access.GetTexture(nullptr, target, 0, nullptr);
    ASSERT_NE(targetTexture, nullptr);
    EXPECT_EQ(targetTexture->width, 64);
    EXPECT_EQ(access.GetTextureLevelCount(target), 3u);

    EXPECT_EQ(access.GetSurfaceCount(texture), 0u) << "a sampled texture has no surfaces";
    EXPECT_FALSE(access.IsRenderTargetTexture(texture));
    const qhgl::S_TEXTURE* sampled = access.GetTexture(nullptr, texture, 0, nullptr);
    ASSERT_NE(sampled, nullptr);
    EXPECT_EQ(sampled->height, 32);

    EXPECT_EQ(access.GetSurfaceCount(nullptr), 0u);
    EXPECT_EQ(access.GetTexture(nullptr, nullptr, 0, nullptr), nullptr);
}

} // namespace
} // namespace wexo::impl_qhgl
