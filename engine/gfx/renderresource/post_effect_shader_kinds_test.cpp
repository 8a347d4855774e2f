// Tests of the post-effect shader kinds with stand-in builders of the post-effect layer: effects and
// pipelines built with the shader object as owner, effect textures by role, resource clears, copies for
// other sizes and the failures that leave nothing in the value table.
#include "engine/gfx/renderresource/post_effect_shader_kinds.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/hash.h"
#include "engine/core/io/input_stream.h"
#include "engine/gfx/device/texture.h"
#include "engine/gfx/renderer/render_value_table.h"
#include "engine/gfx/renderresource/render_target_kinds.h"
#include "engine/gfx/renderresource/texture_kinds.h"
#include "testing/gfx/render_kind_test.h"

namespace wexo::impl_qhgl {
namespace {

// A counted stand-in that deletes itself and counts its deletions.
template <typename Base> class CCounted : public Base {
public:
    explicit CCounted(int* deleted) : m_deleted(deleted) { this->SetReferenceCount(1); }
    void DeleteThis() override {
        ++*m_deleted;
        delete this;
    }
    int* m_deleted;
};

class CStage final : public qhgl::CResource {
public:
    void DeleteThis() override { delete this; }
};

class CEffect final : public CCounted<IPostEffect> {
public:
    using CCounted::CCounted;
    qhgl::CResource* GetStage(std::uint32_t) override {
        auto* stage = new CStage();
        stage->SetReferenceCount(1);
        return stage;
    }
};

class CPipeline final : public CCounted<IPostEffectPipeline> {
public:
    CPipeline(int* deleted, std::uint32_t w) : CCounted(deleted), width(w) {}
    qhgl::CResource* GetStage(std::uint32_t, qhgl::IMemoryAllocator*) override {
        auto* stage = new CStage();
        stage->SetReferenceCount(1);
        return stage;
    }
    std::uint32_t width;
};

// Reads the first byte of the description: 0 builds nothing; otherwise asks the owner for textures.
class CEffectSet final : public CCounted<IPostEffectSet> {
public:
    using CCounted::CCounted;
    IPostEffect* BuildEffect(qhgl::IInputStream* stream, std::uint32_t, std::uint32_t) override {
        std::uint8_t first = 0;
        stream->ReadByte(&first);
        owner = dynamic_cast<CPostEffectShaderObjectBase*>(m_currentOwner);
        if (first == 0 || owner == nullptr) {
            return nullptr;
        }
        texture = owner->CreateEffectTexture(64, 32, 3, 5, false, false, 1);
        return new CEffect(m_deleted);
    }
    CPostEffectShaderObjectBase* owner = nullptr;
    qhgl::CResource* texture = nullptr;
};

class CPipelineBuilder final : public CCounted<IPostEffectPipelineBuilder> {
public:
    using CCounted::CCounted;
    IPostEffectPipeline* BuildPipeline(qhgl::IInputStream*, qhgl::CGraphicsDevice*, std::uint32_t width,
                                       std::uint32_t) override {
        return new CPipeline(m_deleted, width);
    }
    IPostEffectPipeline* ClonePipeline(IPostEffectPipeline*, qhgl::CGraphicsDevice*, std::uint32_t width,
                                       std::uint32_t) override {
        return new CPipeline(m_deleted, width);
    }
};

class CProxy final : public CCounted<IPostEffectAllocatorProxy> {
public:
    using CCounted::CCounted;
    qhgl::CResource* CreateResource(qhgl::CGraphicsDevice*, const SPostEffectResourceDescriptor& descriptor,
                                    void*) override {
        seen = descriptor;
        return nullptr;
    }
    SPostEffectResourceDescriptor seen{};
};

int g_deleted = 0;
CProxy* g_lastProxy = nullptr;
IPostEffectAllocatorProxy* MakeProxy(qhgl::IMemoryAllocator*) {
    return g_lastProxy = new CProxy(&g_deleted);
}

class PostEffectShaderKindsTest : public test::RenderKindTest {
protected:
    void SetUp() override {
        g_deleted = 0;
        test::RenderKindTest::SetUp();
        // A renderer with the stand-in builders in place of the fixture's.
        SRendererCreateParams params;
        params.valueAllocator = &m_heap;
        params.nodeAllocator = &m_heap;
        params.blockAllocator = &m_heap;
        params.device = m_port.get();
        params.valueCapacity = 64;
        params.postEffectSet = m_set;
        params.postEffectPipelineBuilder = m_builder;
        auto renderer = std::make_unique<CRenderer>(params);
        renderer->SetScreenSize(1920, 1080);
        m_engine->SetRenderer(renderer.get());
        m_renderer = std::move(renderer);
        m_set->Release();
        m_builder->Release();
    }
    // Shader objects holding effect textures go while the engine that made the textures lives.
    void AfterObjectsReleased() override { m_renderer->DrainDeferredReleases(true); }
    void TearDown() override {
        SetPostEffectAllocatorProxyFactory(nullptr);
        test::RenderKindTest::TearDown();
    }
    void RegisterKinds(CEngine& engine) override {
        ASSERT_TRUE(test::RegisterTextureCategories(engine));
        const S_TYPE_REGISTRATION_STEP steps[] = {
            NamedStep(&RegisterCategory<kStateKindHash, kRenderKindHash>, "State")};
        ASSERT_TRUE(RunTypeRegistrationSteps(&engine, steps));
        ASSERT_TRUE(IsSuccess(RegisterTextureKinds(&engine)));
        ASSERT_TRUE(IsSuccess(RegisterRenderTargetKinds(&engine)));
        ASSERT_TRUE(IsSuccess(RegisterPostEffectShaderKinds(&engine)));
    }
    CObject* Shader(std::uint32_t kind, std::vector<std::uint8_t> bytes) {
        m_bytes = std::move(bytes);
        const S_PARAMETER_RECORD record{0x1000000u | std::uint32_t(m_bytes.size()),
                                        qhgl::ComputeNameHash("ByteCode"), "ByteCode", 0, m_bytes.data()};
        return Make(kind, m_bytes.empty() ? std::vector<S_PARAMETER_RECORD>{}
                                          : std::vector<S_PARAMETER_RECORD>{record});
    }
    template <typename T> static T* ObjectOf(CObject* object) {
        const S_RENDER_RESOURCE* value = static_cast<CRenderValueHandle*>(object->m_instance)->GetValue();
        return static_cast<T*>(*static_cast<qhgl::CResource* const*>(value->m_elements));
    }

    CEffectSet* m_set = new CEffectSet(&g_deleted);
    CPipelineBuilder* m_builder = new CPipelineBuilder(&g_deleted);
    std::vector<std::uint8_t> m_bytes;
};

TEST_F(PostEffectShaderKindsTest, EffectBuiltWithTheObjectAsOwner) {
    CObject* object = Shader(kPostEffectShaderHash, {1, 2, 3});
    ASSERT_NE(object, nullptr);
    auto* shader = ObjectOf<CPostEffectShaderObject>(object);
    EXPECT_EQ(m_set->owner, shader);
    EXPECT_EQ(m_set->m_currentOwner, nullptr); // given back after the build
    ASSERT_NE(shader->GetEffect(), nullptr);
    EXPECT_NE(shader->GetEffectStage(), nullptr);
    EXPECT_EQ(shader->GetReferenceCount(), 1); // the value table's only
    // Role 1 reads its texture in colour space 0 whatever was asked.
    ASSERT_NE(m_set->texture, nullptr);
    EXPECT_FALSE(static_cast<qhgl::CTexture*>(m_set->texture)->m_record.SrgbSelected());
    m_set->texture->Release();
    ASSERT_NE(shader->GetRoleTexture(1), nullptr);

    // Extra roles fill the 32 slots in order; the 33rd gets nothing.
    for (std::uint32_t i = 0; i < 32; ++i) {
        qhgl::CResource* texture = shader->CreateEffectTexture(8, 8, 3, 0, false, false, 3 + (i & 1));
        ASSERT_NE(texture, nullptr) << i;
        texture->Release();
    }
    EXPECT_EQ(shader->CreateEffectTexture(8, 8, 3, 0, false, false, 4), nullptr);
    EXPECT_EQ(shader->CreateEffectTexture(8, 8, 3, 0, false, false, 5), nullptr);
    EXPECT_NE(shader->GetExtraTexture(31), nullptr);

    const int before = g_deleted;
    Release(object);
    EXPECT_EQ(g_deleted, before); // the table's entry goes to the deferred release first
    m_renderer->DrainDeferredReleases(true);
    EXPECT_EQ(g_deleted, before + 1); // the effect went with the shader object
}

TEST_F(PostEffectShaderKindsTest, NothingBuiltLeavesNothingBehind) {
    const std::uint32_t values = m_renderer->ValueTable().EntryCount();
    EXPECT_EQ(Shader(kPostEffectShaderHash, {0}), nullptr);  // the builder makes no effect
    EXPECT_EQ(Shader(kPostEffectShaderHash, {}), nullptr);   // no byte code
    EXPECT_EQ(Shader(kPostEffect3ShaderHash, {1}), nullptr); // no allocator proxy maker
    EXPECT_EQ(m_renderer->ValueTable().EntryCount(), values);
}

TEST_F(PostEffectShaderKindsTest, PipelinesResourcesAndCopies) {
    SetPostEffectAllocatorProxyFactory(&MakeProxy);
    CObject* object = Shader(kPostEffect3ShaderHash, {1});
    ASSERT_NE(object, nullptr);
    auto* shader = ObjectOf<CPostEffect3ShaderObject>(object);
    ASSERT_NE(shader->GetPipeline(), nullptr);
    EXPECT_EQ(static_cast<CPipeline*>(shader->GetPipeline())->width, 1920u);
    EXPECT_NE(shader->GetPipelineStage(), nullptr);

    SPostEffectResourceDescriptor descriptor{};
    descriptor.clear[0] = 1;
    EXPECT_EQ(shader->CreateResource(nullptr, descriptor, nullptr), nullptr);
    EXPECT_EQ(static_cast<CProxy*>(shader->GetAllocatorProxy())->seen.clear[1], 1);

    CRenderValueHandle* copy =
        CPostEffect3ShaderObject::CloneForSize(m_engine.get(), m_renderer.get(), shader, 640, 360);
    ASSERT_NE(copy, nullptr);
    auto* copied = static_cast<CPostEffect3ShaderObject*>(
        *static_cast<qhgl::CResource* const*>(copy->GetValue()->m_elements));
    EXPECT_NE(copied, shader);
    EXPECT_EQ(static_cast<CPipeline*>(copied->GetPipeline())->width, 640u);
    CRenderValueHandle::Release(m_engine.get(), nullptr, copy);
}

} // namespace
} // namespace wexo::impl_qhgl
