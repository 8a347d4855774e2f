// Tests of the kinds that take their texture from other objects: the texture-set lookup of "Static" and its
// refused creations, "StaticForSLE" without a colour resource, and "Video" from its source texture object
// and from a player.
#include "engine/gfx/renderresource/static_texture_kinds.h"

#include <gtest/gtest.h>

#include <atomic>
#include <new>
#include <vector>

#include "engine/core/hash.h"
#include "engine/framework/engine.h"
#include "engine/framework/object.h"
#include "engine/framework/scene_database.h"
#include "engine/framework/type_info.h"
#include "engine/gfx/device/texture.h"
#include "engine/gfx/device/texture_set.h"
#include "engine/gfx/renderer/render_value.h"
#include "engine/gfx/renderresource/texture_kinds.h"
#include "testing/gfx/render_kind_test.h"
#include "testing/resource/naming_layer_test_support.h"

namespace wexo::impl_qhgl {
namespace {

TEST(StaticTexture, SetLookup) {
    // A set of four textures, each told apart by its width.
    alignas(16) static std::byte storage[256];
    ASSERT_LE(qhgl::CTextureSet::GetObjectSize(4), sizeof storage);
    auto* set = new (storage) qhgl::CTextureSet(nullptr, 4);
    qhgl::S_TEXTURE textures[4] = {};
    for (int i = 0; i < 4; ++i) {
        textures[i].width = std::uint16_t(100 + i);
        set->Entries()[i] = &textures[i];
    }
    qhgl::CResource* element = set;
    S_RENDER_RESOURCE value{};
    value.m_typeWord = MakeRenderValueType(E_RENDER_VALUE_OWNED_OBJECT, 1);
    value.m_elements = &element;
    const STextureSetResource resource{&value};

    struct SCase {
        std::uint32_t index;
        int width; // 0: none
    };
    for (const SCase& c :
         {SCase{0, 100}, SCase{0x80000002u, 102}, SCase{3, 103}, SCase{4, 0}, SCase{0x80000004u, 0}}) {
        const qhgl::S_TEXTURE* found = FindSetTexture(&resource, c.index);
        EXPECT_EQ(found != nullptr ? found->width : 0, c.width) << std::hex << c.index;
    }
    EXPECT_EQ(FindSetTexture(nullptr, 0), nullptr);
    const STextureSetResource empty{nullptr};
    EXPECT_EQ(FindSetTexture(&empty, 0), nullptr);
    value.m_typeWord = MakeRenderValueType(E_RENDER_VALUE_COUNTED_OBJECT, 1);
    EXPECT_EQ(FindSetTexture(&resource, 0), nullptr);
}

class StaticTextureKindsTest : public test::RenderKindTest {
protected:
    void RegisterKinds(CEngine& engine) override {
        ASSERT_TRUE(test::RegisterTextureCategories(engine));
        ASSERT_TRUE(IsSuccess(RegisterTextureKinds(&engine)));
        ASSERT_TRUE(IsSuccess(engine.RegisterTypeInfo(kSceneDatabaseHash, &m_scene)));
    }
    void AfterRegistration() override { ASSERT_TRUE(test_support::PushNamingLayer(*m_engine)); }
    void AfterObjectsReleased() override { m_engine->PopSceneDatabase(nullptr); }
    static CTextureResource* Holder(CObject* object) {
        return static_cast<CTextureResource*>(object->m_instance);
    }
    // Runs the staged build to its end.
    bool BuildAll(CObject* object) {
        for (int i = 0; i < 16; ++i) {
            if (IsSuccess(object->Build(nullptr, m_engine.get()))) {
                return true;
            }
        }
        return false;
    }
    void Name(CObject* object, std::uint32_t nameHash) {
        ASSERT_NE(m_engine->AcquireObjectFromRoot(nullptr, object, nullptr, nameHash), nullptr);
    }
    CSceneDatabaseTypeInfo m_scene;
};

S_PARAMETER_RECORD Int(const char* name, const std::int32_t* value) {
    return S_PARAMETER_RECORD{kIntProperty, qhgl::ComputeNameHash(name), name, 0, value};
}
S_PARAMETER_RECORD Byte(const char* name, const std::uint8_t* value) {
    return S_PARAMETER_RECORD{kByteProperty, qhgl::ComputeNameHash(name), name, 0, value};
}

TEST_F(StaticTextureKindsTest, StaticRefusesMissingSets) {
    EXPECT_EQ(Make(kStaticTextureKindHash, {}), nullptr); // "TID" 0
    const std::int32_t tid = 0x1234;
    EXPECT_EQ(Make(kStaticTextureKindHash, {Int("TID", &tid)}), nullptr); // no such resource
    EXPECT_TRUE(m_engine->IsKindOf(m_engine->FindTypeInfo(kStaticForSLEKindHash), kStaticTextureKindHash));
}

TEST_F(StaticTextureKindsTest, StaticForSLEWithoutColourResource) {
    const std::int32_t size = 8;
    CObject* object = Make(kStaticForSLEKindHash, {Int("Width", &size), Int("Height", &size)});
    ASSERT_NE(object, nullptr);
    ASSERT_TRUE(BuildAll(object));
    auto* holder = static_cast<CStaticForSLETextureResource*>(object->m_instance);
    ASSERT_NE(Holder(object)->GetTextureRecord(), nullptr);
    EXPECT_EQ(Holder(object)->GetTextureRecord()->width, 8);
    EXPECT_FALSE(IsStaticForSLEFilled(holder));
    EXPECT_EQ(FillStaticForSLE(m_engine.get(), holder), E_SLE_FILL_RESULT::SourceNotReady);
    EXPECT_FALSE(IsStaticForSLEFilled(holder));
    Release(object);
    m_renderer->DrainDeferredReleases(true);
}

class CTestPlayer final : public IVideoFramePlayer {
public:
    const qhgl::S_TEXTURE* GetCurrentFrameRecord() override { return frame; }
    void SetHolderSlot(std::uint64_t* given) override { slot = given; }
    const qhgl::S_TEXTURE* frame = nullptr;
    std::uint64_t* slot = nullptr;
};

TEST_F(StaticTextureKindsTest, VideoFromSourceAndPlayer) {
    // No source object: refused.
    EXPECT_EQ(Make(kVideoTextureKindHash, {}), nullptr);

    const std::int32_t width = 32;
    CObject* source = Make(kPlaneTextureKindHash, {Int("Width", &width)});
    ASSERT_NE(source, nullptr);
    Name(source, kVideoSourceObjectNameHash);
    const std::uint8_t wrap = 0, colourSpace = 0;
    CObject* video = Make(kVideoTextureKindHash, {Byte("AddressU", &wrap), Byte("ColorSpace", &colourSpace)});
    ASSERT_NE(video, nullptr);
    ASSERT_TRUE(BuildAll(video));
    qhgl::S_TEXTURE* record = Holder(video)->GetTextureRecord();
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->width, 32);
    EXPECT_EQ(record->linearView, Holder(source)->GetTextureRecord()->linearView);
    EXPECT_EQ(record->samplerKey & 3u, 0u);         // address U from the settings
    EXPECT_EQ((record->samplerKey >> 2) & 3u, 1u);  // address V at its default
    EXPECT_EQ((record->samplerKey >> 14) & 3u, 0u); // no mip filter
    EXPECT_FALSE(record->SrgbSelected());
    EXPECT_EQ(Holder(video)->TakeDeviceObject(), nullptr); // the views are the source's

    // Without a player and no refresh due, nothing changes.
    auto* holder = static_cast<CVideoTextureResource*>(video->m_instance);
    record->width = 1;
    RefreshVideoTexture(holder, nullptr);
    EXPECT_EQ(record->width, 1);
    // A player's frame is taken and the player learns the slot; the next refresh without a player goes back
    // to the source.
    qhgl::S_TEXTURE frame{};
    frame.width = 640;
    CTestPlayer player;
    player.frame = &frame;
    RefreshVideoTexture(holder, &player);
    EXPECT_EQ(record->width, 640);
    EXPECT_NE(player.slot, nullptr);
    RefreshVideoTexture(holder, nullptr);
    EXPECT_EQ(record->width, 32);
    Release(video);
    Release(source);
    m_renderer->DrainDeferredReleases(true);
}

} // namespace
} // namespace wexo::impl_qhgl
