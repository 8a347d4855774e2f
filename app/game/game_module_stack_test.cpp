// Module stack: one change per frame, push/pop/replace precedence, results, depths and ownership.
#include "app/game/game_module_stack.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/game/main_game.h"

namespace {

std::vector<std::string> g_log;

// Logs every call as "<name>:<operation>"; sets its result in Update when told to.
class CRecordingModule : public IGameModule {
public:
    explicit CRecordingModule(std::string name, int32_t resultOnUpdate = 0)
        : m_name(std::move(name)), m_resultOnUpdate(resultOnUpdate) {}
    ~CRecordingModule() override { g_log.push_back(m_name + ":delete"); }
    void Enter(uint64_t argument) override { g_log.push_back(m_name + ":enter" + std::to_string(argument)); }
    void Exit() override { g_log.push_back(m_name + ":exit"); }
    void Suspend() override { g_log.push_back(m_name + ":suspend"); }
    void Resume(uint32_t depth) override { g_log.push_back(m_name + ":resume" + std::to_string(depth)); }
    void Update(void*) override {
        g_log.push_back(m_name + ":update");
        if (m_resultOnUpdate != 0) {
            SetResult(m_resultOnUpdate);
        }
    }

private:
    std::string m_name;
    int32_t m_resultOnUpdate;
};

class ModuleStackTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_log.clear();
        CMain::GetInstance().ResetForTest();
        m_stack.Init(&CMain::GetInstance());
        ASSERT_TRUE(m_stack.SetRootModule(&m_root));
    }
    void TearDown() override {
        m_stack.Teardown();
        m_stack.Release();
        CMain::GetInstance().ResetForTest();
    }
    // One frame as the main game object runs it.
    void Frame() {
        m_stack.ApplyPendingChange();
        m_stack.Update(nullptr);
    }
    std::vector<std::string> TakeLog() { return std::exchange(g_log, {}); }

    CRecordingModule m_root{"root"};
    CGameModuleStack m_stack;
};

using Log = std::vector<std::string>;

TEST_F(ModuleStackTest, ModuleFinishingInFrameNIsPoppedAtTheStartOfFrameNPlusOne) {
    EXPECT_EQ(TakeLog(), Log{"root:enter0"});
    m_stack.RequestPush(new CRecordingModule("a", 2), 7);
    EXPECT_EQ(m_stack.GetLastResult(), -1);
    Frame();
    EXPECT_EQ(TakeLog(), (Log{"root:suspend", "a:enter7", "a:update"}));
    EXPECT_EQ(m_stack.GetStackedCount(), 1u);
    Frame();
    EXPECT_EQ(TakeLog(), (Log{"a:exit", "a:delete", "root:resume0", "root:update"}));
    EXPECT_EQ(m_stack.GetLastResult(), 2);
    EXPECT_EQ(m_stack.GetCurrentModule(), &m_root);
    EXPECT_EQ(m_stack.GetFrameCount(), 2u);
}

TEST_F(ModuleStackTest, PopBeforePushAndReplaceBeforePop) {
    auto* a = new CRecordingModule("a");
    m_stack.RequestPush(a, 0);
    Frame();
    EXPECT_EQ(a->GetResult(), 0);
    TakeLog();
    // A push and a pop in one frame: the pop runs and discards the pending module unentered.
    m_stack.RequestPush(new CRecordingModule("b"), 0);
    m_stack.RequestPop();
    m_stack.ApplyPendingChange();
    EXPECT_EQ(TakeLog(), (Log{"b:delete", "a:exit", "a:delete", "root:resume0"}));
    EXPECT_FALSE(m_stack.HasPendingModule());

    m_stack.RequestPush(new CRecordingModule("c"), 0);
    m_stack.ApplyPendingChange();
    TakeLog();
    // A replacement and a pop in one frame: the replacement runs, the pop request is dropped.
    m_stack.RequestReplace(new CRecordingModule("d"), 3);
    m_stack.RequestPop();
    m_stack.ApplyPendingChange();
    EXPECT_EQ(TakeLog(), (Log{"c:suspend", "c:exit", "c:delete", "d:enter3"}));
    m_stack.ApplyPendingChange();
    EXPECT_TRUE(TakeLog().empty());
    EXPECT_EQ(m_stack.GetStackedCount(), 1u);
}

TEST_F(ModuleStackTest, BottomModuleCannotBePoppedAndReplacingItOnlySuspendsIt) {
    m_root.Finish(1);
    EXPECT_EQ(m_root.GetResult(), 1);
    m_stack.ApplyPendingChange();
    EXPECT_EQ(m_stack.GetCurrentModule(), &m_root);
    m_root.SetResult(9); // out of range: ignored
    EXPECT_EQ(m_root.GetResult(), 1);
    TakeLog();
    m_stack.RequestReplace(new CRecordingModule("r"), 0);
    m_stack.ApplyPendingChange();
    EXPECT_EQ(TakeLog(), (Log{"root:suspend", "r:enter0"}));
    EXPECT_EQ(m_stack.GetStackedCount(), 0u);
}

TEST_F(ModuleStackTest, ResumeReceivesTheDepthAndAFullStackRefusesPushes) {
    for (int i = 0; i < 34; ++i) {
        m_stack.RequestPush(new CRecordingModule("m" + std::to_string(i)), 0);
        m_stack.ApplyPendingChange();
    }
    // Root and m0..m30 are stacked below m31; the two later pushes were discarded unentered.
    EXPECT_EQ(m_stack.GetStackedCount(), 32u);
    const Log log = TakeLog();
    EXPECT_EQ(Log(log.end() - 2, log.end()), (Log{"m32:delete", "m33:delete"}));
    m_stack.RequestPop();
    m_stack.ApplyPendingChange();
    EXPECT_EQ(TakeLog(), (Log{"m31:exit", "m31:delete", "m30:resume31"}));
    m_stack.Teardown();
    const Log teardown = TakeLog();
    EXPECT_EQ(teardown.front(), "m30:exit");
    EXPECT_EQ(teardown.back(), "root:exit");
}

TEST_F(ModuleStackTest, ASecondRequestInAFrameWinsAndTheFirstModuleIsDeleted) {
    TakeLog(); // the root's entry
    m_stack.RequestPush(new CRecordingModule("first"), 0);
    m_stack.RequestPush(new CRecordingModule("second"), 2);
    EXPECT_EQ(TakeLog(), (Log{"first:delete"}));
    m_stack.RequestReplace(new CRecordingModule("third"), 3);
    EXPECT_EQ(TakeLog(), (Log{"second:delete"}));
    m_stack.ApplyPendingChange();
    EXPECT_EQ(TakeLog(), (Log{"root:suspend", "third:enter3"}));
}

TEST_F(ModuleStackTest, QuitBeforeTheRootGivesItResultFiveUnentered) {
    m_stack.Teardown();
    TakeLog();
    CRecordingModule root("late");
    CMain::GetInstance().RequestQuit();
    EXPECT_FALSE(m_stack.SetRootModule(&root));
    EXPECT_EQ(root.GetResult(), 5);
    EXPECT_TRUE(TakeLog().empty());
    EXPECT_FALSE(m_stack.SetRootModule(nullptr));
    m_stack.Teardown();
}

} // namespace
