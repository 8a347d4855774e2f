// Model presentation functions: rig-bin queries and their missing-object answers, the property queue,
// render parts, illusions, the rig debug list and its printed form, voices and attachment.
#include "engine/script/scenehost/model_presentation_functions.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "engine/script/scenehost/model_simulation_functions.h"
#include "engine/script/scenehost/scene_host_call.h"
#include "engine/script/scenehost/scene_placeable.h"
#include "engine/script/tasknodes/tasknodes_test_support.h"
#include "testing/core/test_allocator.h"
#include "testing/script/host_call_harness.h"

namespace wexo::placeable::model {
namespace {

using base::test::B;
using base::test::D;
using base::test::I;
using impl_qhgl::ISceneModel;

class CTestModel final : public ISceneModel {
public:
    bool HasClothController() override { return false; }
    void SetClothCategory(std::uint32_t, bool) override {}
    void SetClothWarpTime(float) override {}
    void RunClothWarp() override {}
    void SetClothResetTime(float) override {}
    void SetClothControllerResetType(std::int32_t) override {}
    bool HasStrandController() override { return false; }
    void RunStrandWarp(float) override {}
    void ResetStrand(float) override {}
    void SetSwingEnabled(bool) override {}
    void SetWarpTime(float) override {}
    void SetClothResetType(std::int32_t) override {}
    void SetSelfWind(float, float) override {}
    bool SetSimpleWind(float, float, float, std::int32_t) override { return true; }
    void SetWindPowerScaler(float) override {}
    void SetFlagBit(std::uint32_t, bool) override {}
    std::uint32_t GetCollisionObjectCount() override { return 0; }
    qhgl::CCollisionObject* GetCollisionObject(std::uint32_t) override { return nullptr; }
    void RefitCollisionObject(std::uint32_t) override {}
    ISceneModel* GetFirstSubModel() override { return nullptr; }
    void InitSimulationCollision(CEngine*, CObject*, std::uint32_t, std::int32_t) override {}
    void TermSimulationCollision() override {}
    void ResetPosePhysics() override {}
    void RegisterPhysicsBody(CEngine*, bool, std::int32_t, std::int32_t, bool, bool, std::int32_t,
                             const qhgl::S_VECTOR4&, const qhgl::S_VECTOR4&) override {}
    bool IsDestructionRegistered() override { return false; }
    void SetDestructionRegistration(CEngine*, std::int32_t, bool, bool, bool) override {}
    void SetDestructionFrame(CEngine*, std::int32_t, std::int32_t) override {}
    void SetDestructionRange(CEngine*, std::int32_t, std::int32_t, std::int32_t) override {}

    bool RecordDrawCommandLazy(CEngine*, std::uint32_t p, std::uint32_t v, std::int32_t g) override {
        if (queue.size() >= impl_qhgl::kMaxQueuedProperties) {
            return false;
        }
        queue.push_back({p, v, static_cast<std::uint32_t>(g)});
        return true;
    }
    bool HasRenderParts() override { return true; }
    void SetRenderPartSelection(float value, std::int32_t index) override {
        selection = value;
        selected = index;
    }
    void SwitchRenderPart(std::uint32_t hash, bool on) override { parts[hash] = on; }
    bool HasPose() override { return true; }
    qhgl::S_VECTOR4* GetLocalTransformEntries(std::uint32_t* slots) override {
        *slots = static_cast<std::uint32_t>(localTransforms.size() / 3);
        return localTransforms.empty() ? nullptr : localTransforms.data();
    }
    std::vector<qhgl::S_VECTOR4> localTransforms;
    void SetMirror(bool on) override { mirror = on; }
    void PlayVoice(CWorkerContext*, CEngine*, std::uint32_t hash, std::int32_t joint, std::int32_t v5,
                   std::int32_t v8, std::int32_t v9) override {
        voice = {hash, static_cast<std::uint32_t>(joint), static_cast<std::uint32_t>(v5),
                 static_cast<std::uint32_t>(v8), static_cast<std::uint32_t>(v9)};
    }

    std::vector<std::vector<std::uint32_t>> queue;
    float selection = 0;
    std::int32_t selected = 0;
    std::map<std::uint32_t, bool> parts;
    bool mirror = false;
    std::vector<std::uint32_t> voice;
};

class CTestIllusions final : public impl_qhgl::ISceneIllusionManager {
public:
    std::int32_t GetIllusionId(CObject* model) override { return ids.count(model) ? ids[model] : -1; }
    void Register(CObject* model, std::int32_t id) override {
        ids[model] = id;
        ++registrations;
    }
    void Unregister(CObject* model) override { ids.erase(model); }
    void Generate(std::int32_t id, const float* p) override {
        generated = id;
        parameters.assign(p, p + 8);
    }
    std::map<CObject*, std::int32_t> ids;
    int registrations = 0;
    std::int32_t generated = -1;
    std::vector<float> parameters;
};

class CTestServices final : public impl_qhgl::ISceneObjectServices {
public:
    impl_qhgl::IScenePlaceable* FindPlaceable(CEngine*, CObject*) override { return nullptr; }
    impl_qhgl::IVisibilitySet* FindVisibilitySet(CEngine*, CObject*) override { return nullptr; }
    ISceneModel* FindModel(CEngine*, CObject* o) override { return o == modelObject ? &model : nullptr; }
    const impl_qhgl::S_RIG_BIN* FindRigBin(CEngine*, CObject* o) override {
        return o == rigObject ? &bin : nullptr;
    }
    impl_qhgl::ISceneIllusionManager* FindIllusionManager(CEngine*, CObject* o) override {
        return o == camera ? &illusions : nullptr;
    }
    impl_qhgl::CRigDebugInfo* FindRigDebugInfo(CEngine*, CObject* o) override {
        return o == debugObject ? &debug : nullptr;
    }

    CObject *modelObject = nullptr, *rigObject = nullptr, *camera = nullptr, *debugObject = nullptr;
    CTestModel model;
    impl_qhgl::S_RIG_BIN bin;
    CTestIllusions illusions;
    qhgl::test::CTestAllocator heap;
    impl_qhgl::CRigDebugInfo debug{&heap};
};

template <std::uint32_t Hash, std::uint32_t Parent> class CKind final : public IObjectTypeInfo {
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

class ModelPresentation : public ::testing::Test {
protected:
    ModelPresentation()
        : m_rig({&m_modelKind, &m_renderKind, &m_cameraKind},
                {impl_qhgl::kModelPlaceableKindHash, impl_qhgl::kModelRenderObjectKindHash,
                 impl_qhgl::script::kCameraCategoryHash}) {
        m_services.modelObject = m_rig.Make(&m_modelKind, 0);
        m_services.rigObject = m_rig.Make(&m_renderKind, 0);
        m_services.camera = m_rig.Make(&m_cameraKind, 0);
        m_services.debugObject = m_rig.MakeParallel(impl_qhgl::kRigDebugInfoNameHash, 0);
        m_entries[0] = m_ints;
        m_entries[1] = m_floats;
        m_entries[2] = m_vectors;
        m_services.bin = impl_qhgl::S_RIG_BIN{3, 0xC0FFEE, m_entries};
        impl_qhgl::SetSceneObjectServices(&m_services);
        m_objects = h.Objects({m_services.modelObject, m_services.rigObject, m_services.camera});
        m_floatArray = h.External(m_outFloats, MakeScriptArrayType(SCRIPT_ARRAY_DECIMAL, 4));
        m_vectorArray = h.External(m_outVectors, MakeScriptArrayType(SCRIPT_ARRAY_VECTOR, 2));
    }
    ~ModelPresentation() override { impl_qhgl::SetSceneObjectServices(nullptr); }

    CKind<impl_qhgl::kModelPlaceableKindHash, kObjectCategoryHash> m_modelKind;
    CKind<impl_qhgl::kModelRenderObjectKindHash, kObjectCategoryHash> m_renderKind;
    CKind<impl_qhgl::script::kCameraCategoryHash, kObjectCategoryHash> m_cameraKind;
    test::CTaskNodeEngine m_rig;
    CTestServices m_services;
    std::int32_t m_ints[3] = {7, -2, 0};
    float m_floats[4] = {1.5f, 2.5f, 3.5f, 4.5f};
    qhgl::S_VECTOR4 m_vectors[2] = {{1, 2, 3, 4}, {5, 6, 7, 8}};
    const void* m_entries[3] = {};
    float m_outFloats[4] = {};
    qhgl::S_VECTOR4 m_outVectors[2] = {};
    base::test::CHostCallHarness h{&m_rig.Engine()};
    std::int32_t m_objects = 0, m_floatArray = 0, m_vectorArray = 0;
};

TEST_F(ModelPresentation, RigBinValuesAndTheirMissingAnswers) {
    ASSERT_EQ(h.Call(&GetRigBinInteger, {I(m_objects), I(1), I(0)}), 1);
    EXPECT_EQ(h.Integer(0), 7);
    ASSERT_EQ(h.Call(&GetRigBinInteger, {I(m_objects), I(1), I(3)}), 1);
    EXPECT_EQ(h.Integer(0), 0) << "index equal to the count";
    EXPECT_EQ(h.Call(&GetRigBinInteger, {I(m_objects), I(0), I(0)}), 0)
        << "not a render model: no value at all";
    ASSERT_EQ(h.Call(&GetRigBinFloat, {I(m_objects), I(1), I(1)}), 1);
    EXPECT_EQ(h.Decimal(0), 1.5f);
    ASSERT_EQ(h.Call(&GetRigBinBoolean, {I(m_objects), I(1), I(0)}), 1);
    EXPECT_TRUE(h.Boolean(0));
    ASSERT_EQ(h.Call(&IsRigBinCompatible, {I(m_objects), I(1), I(0xC0FFEE)}), 1);
    EXPECT_TRUE(h.Boolean(0));
    ASSERT_EQ(h.Call(&GetRigBinFloatArray, {I(3), I(m_floatArray), I(1), I(m_objects), I(1), I(1)}), 0);
    EXPECT_EQ(m_outFloats[0], 0.0f);
    EXPECT_EQ(m_outFloats[3], 3.5f);
    ASSERT_EQ(h.Call(&GetRigBinVector, {I(2), I(m_vectorArray), I(0), I(m_objects), I(1), I(2)}), 0);
    EXPECT_EQ(m_outVectors[1].w, 8.0f);
}

TEST_F(ModelPresentation, LocalTransformArraysReferToThePose) {
    // Without a pose: a zero handle.
    ASSERT_EQ(h.Call(&Vector4ArrayWithLocalSRT, {I(m_objects), I(0), B(false)}), 1);
    EXPECT_EQ(h.Integer(0), 0);
    // Not a model: nothing pushed.
    EXPECT_EQ(h.Call(&Vector4ArrayWithLocalSRT, {I(m_objects), I(1), B(false)}), 0);

    m_services.model.localTransforms.assign(60, qhgl::S_VECTOR4{});
    for (const bool flag : {false, true}) {
        SCOPED_TRACE(flag);
        ASSERT_EQ(h.Call(&Vector4ArrayWithLocalSRT, {I(m_objects), I(0), B(flag)}), 1);
        const S_SCRIPT_ARRAY* array = h.Array(h.Integer(0));
        ASSERT_NE(array, nullptr);
        EXPECT_EQ(array->m_typeCode & kScriptArrayCountMask, 60u);
        EXPECT_EQ((array->m_typeCode >> 24) & 0x7Fu, std::uint32_t{SCRIPT_ARRAY_VECTOR});
        EXPECT_EQ((array->m_typeCode & 0x80000000u) != 0, flag);
        // Writing through the array changes joint 7's translation in the pose itself.
        static_cast<qhgl::S_VECTOR4*>(array->m_data)[7 * 3 + 2] = qhgl::S_VECTOR4{1, 2, 3, 1};
        EXPECT_EQ(m_services.model.localTransforms[23].y, 2.0f);
    }
}

TEST_F(ModelPresentation, PropertyChangesQueueUpToThirtyTwo) {
    CTestModel& m = m_services.model;
    ASSERT_EQ(h.Call(&EnqProperties, {I(m_objects), I(0), I(0x10)}), 0);
    EXPECT_EQ(m.queue.back(), (std::vector<std::uint32_t>{0x10, 0x10, 0xFFFFFFFFu}));
    ASSERT_EQ(h.Call(&EnqProperties, {I(m_objects), I(0), I(0)}), 0);
    EXPECT_EQ(m.queue.size(), 1u) << "p = 0 queues nothing";
    ASSERT_EQ(h.Call(&EnqPropertiesWithMaterialGroupID, {I(m_objects), I(0), I(0x20), I(3), I(0x21)}), 0);
    EXPECT_EQ(m.queue.back(), (std::vector<std::uint32_t>{0x20, 0x21, 3}));
    for (int i = 0; i < 40; ++i) {
        h.Call(&EnqProperties, {I(m_objects), I(0), I(0x30 + i)});
    }
    EXPECT_EQ(m.queue.size(), 32u);
}

TEST_F(ModelPresentation, RenderPartsMirrorAndVoice) {
    CTestModel& m = m_services.model;
    ASSERT_EQ(h.Call(&SelectRenderParts, {I(m_objects), I(0), I(4)}), 0);
    EXPECT_EQ(m.selection, -1.0f);
    EXPECT_EQ(m.selected, 4);
    ASSERT_EQ(h.Call(&SelectRenderPartsByHashArray, {I(m_objects), I(0), B(true), I(0xA), I(0xB)}), 0);
    EXPECT_TRUE(m.parts[0xA] && m.parts[0xB]);
    ASSERT_EQ(h.Call(&EnableHorizontalMirror, {I(m_objects), I(0), B(true)}), 0);
    EXPECT_TRUE(m.mirror);
    ASSERT_EQ(h.Call(&PlayVoice, {I(m_objects), I(0), I(0x77), I(-1), I(5), I(6), I(7), I(8), I(9)}), 0);
    EXPECT_EQ(m.voice, (std::vector<std::uint32_t>{0x77, 0xFFFFFFFFu, 5, 8, 9}));
}

TEST_F(ModelPresentation, IllusionsRegisterOnceAndUseTheirDefaults) {
    CTestIllusions& ill = m_services.illusions;
    ASSERT_EQ(h.Call(&SetIllusionID, {I(m_objects), I(0), I(m_objects), I(2), I(4)}), 0);
    ASSERT_EQ(h.Call(&SetIllusionID, {I(m_objects), I(0), I(m_objects), I(2), I(4)}), 0);
    EXPECT_EQ(ill.registrations, 1);
    // Integers where decimals are expected keep the defaults.
    ASSERT_EQ(h.Call(&GenerateIllusion, {I(m_objects), I(0), I(m_objects), I(2), I(9), D(5), I(9), D(2), I(3),
                                         D(0.5f), D(0.25f), D(0.125f)}),
              0);
    EXPECT_EQ(ill.generated, 4);
    EXPECT_EQ(ill.parameters, (std::vector<float>{1.0f, 5.0f, 0.5f, 0.25f, 0.125f, 0.1f, 2.0f, 3.0f}));
    ASSERT_EQ(h.Call(&SetIllusionID, {I(m_objects), I(0), I(m_objects), I(2), I(-1)}), 0);
    EXPECT_TRUE(ill.ids.empty());
}

TEST_F(ModelPresentation, TheRigDebugListPrintsNewestFirst) {
    ASSERT_EQ(h.Call(&RegisterBoolToDebugVisualizer, {B(true), I(7), I(0)}), 0);
    ASSERT_EQ(h.Call(&RegisterFloatToDebugVisualizer, {D(0.5f), I(8), I(0)}), 0);
    ASSERT_EQ(h.Call(&RegisterVectorToDebugVisualizer, {I(m_vectorArray), I(0), I(9), I(0)}), 0);
    EXPECT_EQ(m_services.debug.Print(), "AutomatonRigDebugInfo:\n"
                                        "[Vector: 9]\n\t0.000, 0.000, 0.000, 0.000\n\n"
                                        "[Float: 8]\n\t0.500\n\n"
                                        "[Bool: 7]\n\ttrue\n\n");
    m_services.debug.Clear();
    EXPECT_EQ(m_services.heap.LiveBlocks(), 0);
}

} // namespace
} // namespace wexo::placeable::model
