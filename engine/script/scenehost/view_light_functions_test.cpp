// View queries that validate and answer fixed values, light resets and location updates, fog resets by
// name, animation frame lengths, collision switches, wind masks and the ripple reset.
#include "engine/script/scenehost/view_light_functions.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/script/scenehost/scene_host_call.h"
#include "engine/script/tasknodes/tasknodes_test_support.h"
#include "testing/script/host_call_harness.h"

namespace wexo {
namespace {

using base::test::B;
using base::test::I;

template <std::uint32_t Hash, std::uint32_t Parent = kObjectCategoryHash>
class CKind final : public IObjectTypeInfo {
public:
    const char* GetKindName() const override { return "Kind"; }
    std::uint32_t GetTypeHash() const override { return Hash; }
    std::uint32_t GetParentCount() const override { return 1; }
    std::uint32_t GetParentTypeHash(std::uint32_t i) const override { return i == 0 ? Parent : 0; }
    ResultWord Create(CWorkerContext*, CEngine*, CObject* object, const CParameterList*) override {
        object->m_instance = object;
        object->PresetBuildSteps(0xFF);
        return MakeResult(true);
    }
    void ReleaseContents(CWorkerContext*, CEngine*, CObject* object) override {
        object->m_instance = nullptr;
    }
};

class CTestServices final : public impl_qhgl::IViewLightServices {
public:
    void ResetLight(CEngine*, CObject* light) override { resets.push_back(light); }
    void UpdateLightLocation(CEngine*, CObject*, const qhgl::S_VECTOR4&, float t0, float t1,
                             std::int32_t index) override {
        times = {t0, t1};
        updateIndex = index;
    }
    bool GetCameraLocation(CEngine*, CObject*, qhgl::S_VECTOR4*, float*) override { return false; }
    void ResetFog(CEngine*, CObject* fog) override { fogs.push_back(fog); }
    bool GetAnimationLength(CObject*, float* length, bool* scaled) override {
        *length = storedLength;
        *scaled = false;
        return true;
    }
    void SetCollisionEnabled(CEngine*, CObject*, bool enabled) override { collision.push_back(enabled); }
    void SetWindGroupMask(CObject*, std::uint32_t mask) override { windMask = mask; }
    void ResetOceanRipple(CEngine*) override { ++ripples; }

    std::vector<CObject*> resets, fogs;
    std::vector<float> times;
    std::int32_t updateIndex = 0;
    float storedLength = 29.5f;
    std::vector<bool> collision;
    std::uint32_t windMask = 0;
    int ripples = 0;
};

constexpr std::uint32_t kFogA = 0xC100, kFogB = 0xC101, kData = 0xC102;

class ViewLightFunctions : public ::testing::Test {
protected:
    ViewLightFunctions()
        : m_rig({&m_view, &m_lightCategory, &m_light, &m_fog, &m_data, &m_collision},
                {impl_qhgl::kViewKindHash, impl_qhgl::kLightCategoryHash, impl_qhgl::kParallelLightKindHash,
                 impl_qhgl::kFogCategoryHash, impl_qhgl::kAnimationDataCategoryHash,
                 impl_qhgl::kCollisionKindHash}) {
        m_viewObject = m_rig.Make(&m_view, 0);
        m_lightObject = m_rig.Make(&m_light, 0);
        m_fogs[0] = m_rig.Make(&m_fog, kFogA);
        m_fogs[1] = m_rig.Make(&m_fog, kFogB);
        m_rig.Make(&m_data, kData);
        m_collisionObject = m_rig.Make(&m_collision, 0);
        impl_qhgl::SetViewLightServices(&m_services);
        m_objects = h.Objects({m_viewObject, m_lightObject, m_collisionObject});
        m_vectors = h.External(m_vector, MakeScriptArrayType(SCRIPT_ARRAY_VECTOR, 1));
    }
    ~ViewLightFunctions() override { impl_qhgl::SetViewLightServices(nullptr); }

    CKind<impl_qhgl::kViewKindHash> m_view;
    CNullTypeInfo<impl_qhgl::kLightCategoryHash, kObjectCategoryHash, 0> m_lightCategory{"Light", ""};
    CKind<impl_qhgl::kParallelLightKindHash, impl_qhgl::kLightCategoryHash> m_light;
    CKind<impl_qhgl::kFogCategoryHash> m_fog;
    CKind<impl_qhgl::kAnimationDataCategoryHash> m_data;
    CKind<impl_qhgl::kCollisionKindHash> m_collision;
    test::CTaskNodeEngine m_rig;
    CTestServices m_services;
    CObject* m_viewObject = nullptr;
    CObject* m_lightObject = nullptr;
    CObject* m_fogs[2] = {};
    CObject* m_collisionObject = nullptr;
    base::test::CHostCallHarness h{&m_rig.Engine()};
    std::int32_t m_objects = 0;
    qhgl::S_VECTOR4 m_vector[1] = {};
    std::int32_t m_vectors = 0;
};

TEST_F(ViewLightFunctions, ViewQueriesAnswerOnlyForValidArguments) {
    ASSERT_EQ(h.Call(&view::GetLightParameters, {I(0), I(m_vectors), I(0), I(m_objects), I(0), I(31), I(0)}),
              1);
    EXPECT_EQ(h.Integer(0), 5);
    for (std::int32_t index : {32, -1}) {
        EXPECT_EQ(
            h.Call(&view::GetLightParameters, {I(0), I(m_vectors), I(0), I(m_objects), I(0), I(index), I(0)}),
            0)
            << index;
    }
    EXPECT_EQ(h.Call(&view::GetLightParameters, {I(0), I(m_vectors), I(0), I(m_objects), I(1), I(0), I(0)}),
              0)
        << "not a view";
    ASSERT_EQ(h.Call(&view::GetRegisteredLightNum, {I(m_objects), I(0), I(3), I(0)}), 1);
    EXPECT_EQ(h.Integer(0), 0);
    EXPECT_EQ(h.Call(&view::GetViewCameraW2V, {I(m_vectors), I(0), I(m_objects), I(0), I(0), I(0)}), 0);
}

TEST_F(ViewLightFunctions, LightsFogAnimationCollisionWindAndRipples) {
    ASSERT_EQ(h.Call(&placeable::light::CheckLocation, {I(m_objects), I(1), I(0x999)}), 0);
    EXPECT_EQ(m_services.times, (std::vector<float>{-1.0f, -1.0f})) << "no camera: no time of day";
    EXPECT_EQ(m_services.updateIndex, -1);

    ASSERT_EQ(h.Call(&placeable::light::ResetEx, {I(m_objects), I(1), I(kFogA), I(0x999), I(kFogB)}), 1);
    const std::vector<CObject*> entries = h.Entries(h.Integer(0));
    EXPECT_EQ(entries, (std::vector<CObject*>{m_fogs[0], nullptr, m_fogs[1]}));
    EXPECT_EQ(m_services.fogs, (std::vector<CObject*>{m_fogs[0], m_fogs[1]}));
    EXPECT_EQ(m_services.resets, std::vector<CObject*>{m_lightObject});
    ASSERT_EQ(h.Call(&placeable::light::ResetEx, {I(m_objects), I(1)}), 1);
    EXPECT_EQ(h.Integer(0), 0);
    EXPECT_EQ(m_services.resets.size(), 2u);

    ASSERT_EQ(h.Call(&animation::GetFrameLength, {I(kData), I(1)}), 1);
    EXPECT_EQ(h.Integer(0), 30);
    m_services.storedLength = 29.49f;
    ASSERT_EQ(h.Call(&animation::GetFrameLength, {I(kData), I(1)}), 1);
    EXPECT_EQ(h.Integer(0), 29);
    ASSERT_EQ(h.Call(&animation::GetFrameLength, {I(0), I(1)}), 1);
    EXPECT_EQ(h.Integer(0), -1);
    EXPECT_EQ(impl_qhgl::AnimationFrameCount(10.0f, true, 3), 30);

    ASSERT_EQ(h.Call(&placeable::collision::EnableCollision, {I(m_objects), I(2), B(true)}), 0);
    ASSERT_EQ(h.Call(&placeable::collision::EnableCollision, {I(m_objects), I(0), B(true)}), 0)
        << "not a collision";
    EXPECT_EQ(m_services.collision, std::vector<bool>{true});
    ASSERT_EQ(h.Call(&placeable::localwind::SetGroupMask, {I(m_objects), I(1), I(0x30)}), 0);
    EXPECT_EQ(m_services.windMask, 0x30u);
    ASSERT_EQ(h.Call(&placeable::oceanripple::Reset, {I(1), I(2)}), 0);
    EXPECT_EQ(m_services.ripples, 0) << "no common view settings registered";
}

} // namespace
} // namespace wexo
