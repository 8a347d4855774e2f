// Tests of the pose operator's call-in (native callback, script function, follow-up, world-placed targets)
// and of the part updates: inline and as scheduler tasks, the shared matrix array and the result bits.
#include "engine/gfx/renderobject/model_part_updates.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "engine/core/math/math_types.h"
#include "engine/framework/engine.h"
#include "engine/framework/object.h"
#include "engine/framework/task_scheduler.h"
#include "engine/gfx/renderobject/model_resource_views.h"
#include "testing/core/test_allocator.h"

namespace wexo::impl_qhgl {
namespace {

struct S_PART_MODEL {
    float rows[12 * 2] = {};
    std::uint32_t joints = 2;
    std::vector<S_MODEL_JOINT> alternate, current;
};

class CFrame final : public IModelPlaceableFrame {
public:
    CFrame() { SetModelPlaceableFrame(this); }
    ~CFrame() override { SetModelPlaceableFrame(nullptr); }
    void* GetModel(void* instance) override { return instance; }
    float* GetPoseRows(void* model, std::uint32_t* joints) override {
        auto* m = static_cast<S_PART_MODEL*>(model);
        *joints = m->joints;
        return m->rows;
    }
    std::uint32_t GetLocalPoseCount(void* model) override {
        return std::uint32_t(static_cast<S_PART_MODEL*>(model)->alternate.size());
    }
    const S_MODEL_JOINT* GetLocalPose(void* model, bool current) override {
        auto* m = static_cast<S_PART_MODEL*>(model);
        return current ? m->current.data() : m->alternate.data();
    }
    void ApplyMotion(void*, CObject*, CObject*) override { log += "M"; }
    void* GetHostContext(CEngine*) override { return &hostContext; }
    void InvokeScript(CEngine*, CObject*, const char* name, const char* signature,
                      const S_SCRIPT_ARGUMENT arguments[3]) override {
        log += "S";
        EXPECT_EQ(std::string(name), "zop::from_wexohost::UpdatePoseOperatorWithScript");
        EXPECT_EQ(std::string(signature), "AAA_");
        types = {arguments[0].type, arguments[1].type, arguments[2].type};
    }
    void RunFollowUp(CObject*, CEngine*, CObject*, std::uint32_t value,
                     const S_SCRIPT_ARGUMENT& objects) override {
        log += "F";
        EXPECT_EQ(value, 60u);
        EXPECT_EQ(objects.type, 0x01000001u);
    }
    void UpdateFrame(void*, CEngine*, CObject*, std::uint32_t, bool) override { updates.fetch_add(1); }
    void PostUpdate(void*, S_JOINT_MATRIX_BLOCK* first, S_JOINT_MATRIX_BLOCK* second, void*, void*, bool* a,
                    bool* b) override {
        firstBlocks.push_back(first->matrices);
        secondBlocks.push_back(second != nullptr ? second->matrices : nullptr);
        *a = true;
        *b = false;
    }

    int hostContext = 0;
    std::string log;
    std::vector<std::uint32_t> types;
    std::atomic<int> updates{0};
    std::vector<qhgl::S_MATRIX*> firstBlocks, secondBlocks;
};

int g_callbackCalls = 0;
void Callback(float* rows, void* host, void* user) {
    ++g_callbackCalls;
    rows[0] = 5.0f;
    EXPECT_NE(host, nullptr);
    EXPECT_EQ(user, nullptr);
}

TEST(PoseOperator, NativeCallbackScriptFallbackAndFollowUp) {
    CFrame frame;
    S_PART_MODEL model;
    CObject target, holder, followUp, callbackHolder;
    target.m_instance = &model;
    PoseCallback callback = &Callback;
    callbackHolder.m_instance = &callback;
    void* user = nullptr;
    S_POSE_OPERATOR op{&holder, &followUp, nullptr, &user, &callbackHolder};

    // A target without a kind is not world-placed: no motion, but its pose is updated.
    EXPECT_TRUE(CallUpdatePoseOperatorWithScript(&op, nullptr, nullptr, &target, nullptr));
    EXPECT_EQ(frame.log, "F");
    EXPECT_EQ(g_callbackCalls, 1);
    EXPECT_EQ(model.rows[0], 5.0f);

    // A callback holder whose function pointer is null falls back to the script function.
    callback = nullptr;
    frame.log.clear();
    EXPECT_TRUE(CallUpdatePoseOperatorWithScript(&op, nullptr, nullptr, &target, nullptr));
    EXPECT_EQ(frame.log, "SF");
    EXPECT_EQ(frame.types, (std::vector<std::uint32_t>{0x01000002u, 0x83000006u, 0x03000006u}));

    // Without a script holder only the follow-up runs.
    op.scriptHolder = nullptr;
    frame.log.clear();
    EXPECT_TRUE(CallUpdatePoseOperatorWithScript(&op, nullptr, nullptr, &target, nullptr));
    EXPECT_EQ(frame.log, "F");
}

class ModelPartUpdates : public ::testing::Test {
protected:
    void SetUp() override {
        S_MODEL_JOINT joint{{1, 1, 1, 0}, {0, 0, 0, 1}, {0, 0, 0, 0}};
        for (std::uint32_t i = 0; i < 3; ++i) {
            joint.translation[0] = float(i + 1);
            m_models[i].alternate.assign(2, joint);
            joint.translation[0] = float(10 * (i + 1));
            m_models[i].current.assign(2, joint);
            m_objects[i].m_instance = &m_models[i];
            m_parts[i] = S_MODEL_PART_ENTRY{&m_objects[i], {}, {}, nullptr, 0, nullptr, 0};
        }
        m_parts[0].flags = S_MODEL_PART_ENTRY::kSecondMatrixSet;
    }
    void CheckMatrices() {
        // Part 0 takes two sets (matrices 0-1 and 2-3); parts 1 and 2 one each.
        ASSERT_EQ(m_frame.firstBlocks.size(), 3u);
        EXPECT_EQ(m_frame.firstBlocks[0], m_matrices + 0);
        EXPECT_EQ(m_frame.secondBlocks[0], m_matrices + 2);
        EXPECT_EQ(m_frame.firstBlocks[1], m_matrices + 4);
        EXPECT_EQ(m_frame.secondBlocks[1], nullptr);
        EXPECT_EQ(m_frame.firstBlocks[2], m_matrices + 6);
        EXPECT_EQ(m_matrices[0].r[3][0], 1.0f) << "the first set from the alternate pose";
        EXPECT_EQ(m_matrices[2].r[3][0], 10.0f) << "the second from the current one";
        EXPECT_EQ(m_matrices[6].r[3][0], 3.0f);
        for (const S_MODEL_PART_ENTRY& part : m_parts) {
            EXPECT_EQ(part.flags & 0x6u, S_MODEL_PART_ENTRY::kFirstResult);
        }
    }

    CFrame m_frame;
    S_PART_MODEL m_models[3];
    CObject m_objects[3];
    S_MODEL_PART_ENTRY m_parts[3];
    qhgl::S_MATRIX m_matrices[8] = {};
};

TEST_F(ModelPartUpdates, InlineUpdateThenMatrixSets) {
    UpdateParts(m_parts, 3, nullptr, nullptr, nullptr, 0, m_matrices, 1);
    EXPECT_EQ(m_frame.updates.load(), 3);
    CheckMatrices();
}

TEST_F(ModelPartUpdates, TasksOnTheSchedulerThenMatrixSets) {
    qhgl::test::CTestAllocator heap;
    CEngine engine{S_ENGINE_SETUP{&heap, nullptr, nullptr, nullptr, 0}};
    CTaskScheduler scheduler(&engine);
    // No workers: the waiting caller runs the pushed tasks itself.
    CWorkerContext context;
    context.m_scheduler = &scheduler;
    context.m_engine = &engine;
    struct CParent final : CTask {
        void Execute(CWorkerContext*) override {}
    } parent;
    parent.m_context = &context;
    UpdateParts(m_parts, 3, &parent, &engine, nullptr, 0, m_matrices, 0);
    EXPECT_EQ(m_frame.updates.load(), 3);
    EXPECT_EQ(parent.m_pendingChildren.load(), 0u);
    CheckMatrices();
}

} // namespace
} // namespace wexo::impl_qhgl
