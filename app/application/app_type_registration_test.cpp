// The application's registration pass on a fresh engine: it runs whole, puts each kind under the name hash of
// its type path (literal values, so a wrong hash rule cannot hide), and stops at the first refusal.
#include "app/application/app_type_registration.h"

#include <gtest/gtest.h>

#include "app/application/zevra_application.h"
#include "engine/core/engine_heap.h"
#include "engine/framework/engine.h"
#include "engine/framework/param_kinds.h"
#include "engine/framework/type_info.h"
#include "engine/script/tasknodes/application_callback_node.h"
#include "engine/script/tasknodes/frame_sync_node.h"
#include "engine/script/tasknodes/task_node_registration.h"
#include "testing/resource/engine_services.h"

namespace {

using wexo::CEngine;
using wexo::S_ENGINE_SETUP;
using wexo::TypeHash;

class AppTypeRegistrationTest : public ::testing::Test {
protected:
    qhgl::CEngineHeap m_heap;
    qhgl::test::CEngineServices m_services;
    CEngine m_engine{S_ENGINE_SETUP{&m_heap, nullptr, nullptr, &m_services.Files(), 0}};
};

// A kind that occupies a hash of the pass before the pass runs.
class COccupyingKind final : public wexo::ITypeInfo {
public:
    explicit COccupyingKind(std::uint32_t hash) : m_hash(hash) {}
    const char* GetKindName() const override { return "Occupying"; }
    std::uint32_t GetTypeHash() const override { return m_hash; }
    std::uint32_t GetParentCount() const override { return 1; }
    std::uint32_t GetParentTypeHash(std::uint32_t index) const override {
        return index == 0 ? wexo::kTypeInfoRootHash : 0;
    }

private:
    std::uint32_t m_hash;
};

TEST_F(AppTypeRegistrationTest, PassRegistersEveryBuiltKindUnderItsPathHash) {
    ASSERT_TRUE(wexo::IsSuccess(CZevraApplication::GetInstance().RegisterTypes(&m_engine)));
    // Registration is closed again.
    static COccupyingKind late(0x12345678u);
    EXPECT_FALSE(wexo::IsSuccess(m_engine.RegisterTypeInfo(late.GetTypeHash(), &late)));

    struct S_PINNED {
        std::uint32_t hash;
        const char* kindName;
    };
    // Hash values computed independently of the rule the code uses.
    const S_PINNED pinned[] = {
        {0x81333C33u, nullptr},       // TypeInfo::Object::Script::HostFunction::wexo::math::AbsF
        {0x60985F9Eu, "RenderGraph"}, // TypeInfo::Object::System::RenderGraph
        {0xADC31EB6u, "Shader"},      // TypeInfo::Object::Render::State::3D::Shader
        {0xE0D88E3Fu, "Code"},        // TypeInfo::Object::Script::Code
        {0x70567B58u, "IDebugLogWriter"},
        {0x09DEEE27u, "RenderTarget"},           // TypeInfo::RenderNode::RenderTarget
        {0xC0783D31u, "3D"},                     // TypeInfo::RenderNode::3D
        {0xC476AE52u, "2D"},                     // TypeInfo::RenderNode::2D
        {0xF211D022u, "Util"},                   // TypeInfo::RenderNode::Util
        {0xFF7DBFD4u, "Static"},                 // TypeInfo::Object::Render::Texture::Static
        {0xA51E3D31u, "StaticForSLE"},           // TypeInfo::Object::Render::Texture::StaticForSLE
        {0xD40B3C8Fu, "Model"},                  // TypeInfo::Object::3D::Displayset::Model
        {0xF8686CA4u, "Box"},                    // TypeInfo::Object::Physics::EntityUnit::Box
        {0x26965570u, "G1PFile"},                // TypeInfo::Resource::QHGL::G1PFile
        {0x00B2100Au, "FilePathBasedModelData"}, // TypeInfo::Object::ZevraUtil::FilePathBasedModelData
        {0x8CCADB83u, "ZevraFilePathBased"},     // ...::Animation::Data::Camera::G1A::ZevraFilePathBased
    };
    for (const S_PINNED& entry : pinned) {
        const wexo::ITypeInfo* info = m_engine.FindTypeInfo(entry.hash);
        ASSERT_NE(info, nullptr) << std::hex << entry.hash;
        if (entry.kindName != nullptr) {
            EXPECT_STREQ(info->GetKindName(), entry.kindName);
        }
        EXPECT_EQ(info->GetTypeHash(), entry.hash);
    }
    // What a first frame needs, and one kind of each library block.
    const char* const paths[] = {
        "TypeInfo::Object::Param::Frame",
        "TypeInfo::Object::Param::Parallel",
        "TypeInfo::Object::UserInterface::StandardManager",
        "TypeInfo::Object::3D::View",
        "TypeInfo::Object::3D::ViewParam",
        "TypeInfo::Object::System::TaskGraph",
        "TypeInfo::Resource::System::TaskGraphFile",
        "TypeInfo::TaskNode::Util::FrameSync",
        "TypeInfo::TaskNode::Util::ApplicationCallback",
        "TypeInfo::TaskNode::View::3D::BeginRegisterLight",
        "TypeInfo::TaskNode::View::CommitToNextRender",
        "TypeInfo::Object::Render::State::Rasterizer",
        "TypeInfo::Object::Render::Texture::RenderTarget::DefaultColor",
        "TypeInfo::Object::Video::Streamset::Resource",
        "TypeInfo::Object::3D::Placeable::Camera::Perspective",
        "TypeInfo::Object::3D::Placeable::Collision::Box",
        "TypeInfo::Object::Render::State::3D::Shader::ScreenLayout",
        "TypeInfo::Object::Render::State::2D",
        "TypeInfo::Object::Render::State::3D::Shader::Voxelize",
        "TypeInfo::Object::Render::State::3D::Shader::Standard",
        "TypeInfo::Object::Timeline::Script",
        "TypeInfo::Object::Physics::EntityUnit",
        "TypeInfo::RenderNode::RenderTarget::BeginScene",
        "TypeInfo::RenderNode::PostEffect::Apply",
        "TypeInfo::Object::Param::DOFParams",
        "TypeInfo::Object::Render::State::PostEffectShader",
        "TypeInfo::Object::Render::NoiseParameter",
        "TypeInfo::Object::3D::Displayset::FracturePattern",
        "TypeInfo::Object::AI::BehaviorTree::Manager",
        "TypeInfo::Object::AI::BehaviorTree::RootNode",
    };
    for (const char* path : paths) {
        EXPECT_NE(m_engine.FindTypeInfo(TypeHash(path)), nullptr) << path;
    }
    // The task-node categories are registered once, the root one by the application.
    EXPECT_NE(m_engine.FindTypeInfo(TypeHash("TypeInfo::TaskNode")), nullptr);
    EXPECT_EQ(m_engine.FindTypeInfo(wexo::kFrameSyncNodeHash), wexo::GetFrameSyncNodeTypeInfo());
    // A category with a second parent.
    const wexo::ITypeInfo* entityUnit =
        m_engine.FindTypeInfo(TypeHash("TypeInfo::Object::Physics::EntityUnit"));
    ASSERT_EQ(entityUnit->GetParentCount(), 2u);
    EXPECT_EQ(entityUnit->GetParentTypeHash(1), TypeHash("TypeInfo::Object::3D::Placeable"));
    // A kind with a second parent: the behaviour tree's root node is also a behaviour.
    const wexo::ITypeInfo* rootNode =
        m_engine.FindTypeInfo(TypeHash("TypeInfo::Object::AI::BehaviorTree::RootNode"));
    ASSERT_NE(rootNode, nullptr);
    ASSERT_EQ(rootNode->GetParentCount(), 2u);
    EXPECT_EQ(rootNode->GetParentTypeHash(1), TypeHash("TypeInfo::Object::Behavior"));
    EXPECT_GT(m_engine.GetTypeCount(), 600u);
}

TEST_F(AppTypeRegistrationTest, FirstRefusalEndsThePass) {
    ASSERT_TRUE(wexo::IsSuccess(m_engine.BeginTypeRegistration(wexo::kApplicationTypeCapacity)));
    // The root's hash is taken: the pass ends at its first registration.
    static wexo::CNullTypeInfo<wexo::kTypeInfoRootHash, 0, 0> occupyingRoot("TypeInfo", "");
    ASSERT_TRUE(wexo::IsSuccess(m_engine.RegisterTypeInfo(wexo::kTypeInfoRootHash, &occupyingRoot)));
    const std::uint32_t before = m_engine.GetTypeCount();
    EXPECT_FALSE(wexo::IsSuccess(RegisterApplicationTypes(&m_engine, nullptr, nullptr)));
    // Nothing after the refused root ran.
    EXPECT_EQ(m_engine.GetTypeCount(), before);
    m_engine.EndTypeRegistration();
}

TEST_F(AppTypeRegistrationTest, RefusalInTheMiddleKeepsWhatCameBeforeAndNothingAfter) {
    ASSERT_TRUE(wexo::IsSuccess(m_engine.BeginTypeRegistration(wexo::kApplicationTypeCapacity)));
    static COccupyingKind occupying(wexo::kFrameSyncNodeHash);
    ASSERT_TRUE(wexo::IsSuccess(m_engine.RegisterTypeInfo(wexo::kFrameSyncNodeHash, &occupying)));
    EXPECT_FALSE(wexo::IsSuccess(RegisterApplicationTypes(&m_engine, nullptr, nullptr)));
    m_engine.EndTypeRegistration();
    EXPECT_NE(m_engine.FindTypeInfo(TypeHash("TypeInfo::Object::Param::Frame")), nullptr);
    EXPECT_NE(m_engine.FindTypeInfo(TypeHash("TypeInfo::Object::UserInterface::StandardManager")), nullptr);
    EXPECT_EQ(m_engine.FindTypeInfo(TypeHash("TypeInfo::TaskNode::View::CommitToNextRender")), nullptr);
    EXPECT_EQ(m_engine.FindTypeInfo(TypeHash("TypeInfo::Object::Script::Code")), nullptr);
    EXPECT_EQ(m_engine.FindTypeInfo(TypeHash("TypeInfo::Object::Render::State::3D::Shader::Standard")),
              nullptr);
}

} // namespace
