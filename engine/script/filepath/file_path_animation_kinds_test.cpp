// The file-path animation-data kinds: objects without a resource are ready at once with no data, the model
// option word and its alternative-form bit, and the data held until the contents go.
#include "engine/script/filepath/file_path_animation_kinds.h"

#include <gtest/gtest.h>

#include "engine/framework/engine.h"
#include "engine/framework/object.h"
#include "testing/core/test_allocator.h"

namespace wexo::impl_qhgl {
namespace {

class CCounted final : public qhgl::CResource {
public:
    void DeleteThis() override { deleted = true; }
    bool deleted = false;
};

class AnimationKinds : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(IsSuccess(m_engine.BeginTypeRegistration(4)));
        m_engine.RegisterTypeInfo(m_camera.GetTypeHash(), &m_camera);
        m_engine.RegisterTypeInfo(m_model.GetTypeHash(), &m_model);
        m_engine.EndTypeRegistration();
    }
    void TearDown() override {
        m_engine.Shutdown();
        EXPECT_EQ(m_heap.LiveBlocks(), 0);
    }
    CObject* Make(IObjectTypeInfo* kind, std::uint32_t hash, std::uint32_t option) {
        const S_PARAMETER_RECORD records[2] = {
            {0x5000001u, TypeHash("G1AFileResourceHash"), "", 0, &hash},
            {0x5000001u, TypeHash("OptionFlag"), "", 0, &option},
        };
        const CParameterList list{2, records};
        return m_engine.CreateObject(nullptr, kind, &list);
    }
    qhgl::test::CTestAllocator m_heap;
    CG1ACameraAnimationDataTypeInfo m_camera;
    CG1AModelAnimationDataTypeInfo m_model;
    CEngine m_engine{S_ENGINE_SETUP{&m_heap, nullptr, nullptr, nullptr, 0}};
};

TEST_F(AnimationKinds, WithoutAResourceTheObjectIsReadyWithNoData) {
    EXPECT_EQ(m_camera.GetParentTypeHash(0), kG1ACameraAnimationDataHash);
    EXPECT_STREQ(m_model.GetKindName(), "ZevraFilePathBased");
    for (const std::uint32_t hash : {0u, 0x12345678u}) {
        CObject* object = Make(&m_camera, hash, 0);
        ASSERT_NE(object, nullptr);
        EXPECT_TRUE(object->IsBuildComplete()) << hash;
        EXPECT_EQ(static_cast<CG1ACameraAnimationDataObject*>(object->m_instance)->GetAnimationData(),
                  nullptr);
        object->Release(nullptr, &m_engine);
    }
}

TEST_F(AnimationKinds, TheModelOptionWordKeepsTheAlternativeFormBit) {
    CObject* object = Make(&m_model, 0, 5);
    ASSERT_NE(object, nullptr);
    auto* contents = static_cast<CG1AModelAnimationDataObject*>(object->m_instance);
    EXPECT_EQ(contents->GetOption(), 5u);
    CCounted data;
    data.SetReferenceCount(1);
    contents->SetModelAnimationData(&data, true);
    EXPECT_EQ(contents->GetOption(), 5u | kAlternativeAnimationForm);
    EXPECT_EQ(contents->GetAnimationData(), &data);
    object->Release(nullptr, &m_engine);
    EXPECT_TRUE(data.deleted) << "the data's reference goes with the contents";
}

} // namespace
} // namespace wexo::impl_qhgl
