// The debug HUD: registration order and the current entry, the input combination, which objects a page is
// given, and the title line drawn after the device's statistics text.
#include "engine/gfx/device/debug_hud.h"

#include <gtest/gtest.h>

#include "engine/gfx/device/debug_text_writer.h"
#include "testing/gfx/device_test.h"

namespace qhgl::test {
namespace {

struct S_DRAW_CALL {
    CDebugHudEntry* entry;
    DebugInputState* input;
    CResource* first;
    CResource* second;
};
S_DRAW_CALL g_lastDraw{};
int g_draws = 0;

class CPage final : public CDebugHudEntry {
public:
    CPage(const char* name, CGraphicsDevice* device, bool wants)
        : m_name(name), m_device(device), m_wants(wants) {
        m_drawCallback = [](CDebugHudEntry* entry, CDebugTextWriter*, DebugInputState* input,
                            CResource* first, CResource* second) {
            g_lastDraw = {entry, input, first, second};
            ++g_draws;
        };
    }
    const char* GetName() override { return m_name; }
    CGraphicsDevice* GetDevice() override { return m_device; }
    bool WantsInput() override { return m_wants; }
    bool WantsFirstObject() override { return m_wants; }
    bool WantsSecondObject() override { return m_wants; }
    void DeleteThis() override {}

    const char* m_name;
    CGraphicsDevice* m_device;
    bool m_wants;
};

class CInput final : public DebugInputState {
public:
    void DeleteThis() override {}
};
class CContextObject final : public CLockedResource {
public:
    void DeleteThis() override {}
};

class DebugHudTest : public DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        ASSERT_TRUE(Start());
        m_hud = CDebugHud::GetOrCreate(nullptr);
        ASSERT_NE(m_hud, nullptr);
        m_writer.InitWithFont16x8(m_device, 0, 0, 200, 16, nullptr, 0);
        g_draws = 0;
    }
    void TearDown() override {
        m_hud->SetDevice(nullptr);
        ReleaseEngineObjectRef(m_hud);
        EXPECT_EQ(CDebugHud::GetInstance(), nullptr);
        DeviceTest::TearDown();
    }
    void Frame(DebugInputState* input) {
        m_writer.Home();
        CDebugHud::Draw(m_hud, &m_writer, input, m_hud->GetFirstObject(), m_hud->GetSecondObject());
    }
    CDebugHud* m_hud = nullptr;
    CDebugTextWriter m_writer;
};

TEST_F(DebugHudTest, EntriesRegisterOnceAndTheCurrentOneHandsOverWhenItGoes) {
    EXPECT_EQ(CDebugHud::GetOrCreate(nullptr), m_hud);
    CPage a("A", m_device, false), b("B", m_device, false), c("C", m_device, false);
    EXPECT_EQ(m_hud->GetEntryCount(), 3);
    m_hud->Register(&b);
    EXPECT_EQ(m_hud->GetEntryCount(), 3);
    EXPECT_EQ(m_hud->GetCurrent(), &a);
    m_hud->SetCurrent(&b);
    m_hud->SetEnabled(true);
    m_hud->Unregister(&b);
    EXPECT_EQ(m_hud->GetCurrent(), &c);
    EXPECT_FALSE(m_hud->IsEnabled());
    m_hud->Unregister(&c); // no successor: back to the first
    EXPECT_EQ(m_hud->GetCurrent(), &a);
    EXPECT_EQ(m_hud->GetEntryCount(), 1);
}

TEST_F(DebugHudTest, TheButtonCombinationTogglesAndStepsAndKeepsTheInputFromThePage) {
    CPage a("A", m_device, true), b("B", m_device, true), c("C", m_device, true);
    CInput input;
    CContextObject first, second;
    m_hud->SetDevice(m_device);
    m_hud->SetInputObject(&input);
    m_hud->SetFirstObject(&first);
    m_hud->SetSecondObject(&second);
    EXPECT_EQ(first.GetLockedReferenceCount(), 1);
    input.m_valid = 1;
    input.m_heldButtons = 0x5;
    input.m_toggle = 1;
    Frame(&input);
    EXPECT_TRUE(m_hud->IsEnabled());
    EXPECT_EQ(m_writer.Row(), 1); // the title line
    // Held combination: the page draws without input and objects.
    EXPECT_EQ(g_draws, 1);
    EXPECT_EQ(g_lastDraw.entry, &a);
    EXPECT_EQ(g_lastDraw.input, nullptr);
    EXPECT_EQ(g_lastDraw.first, nullptr);
    input.m_toggle = 0;
    input.m_previous = 1; // previous of the first is the last
    Frame(&input);
    EXPECT_EQ(m_hud->GetCurrent(), &c);
    input.m_previous = 0;
    input.m_next = 1;
    Frame(&input);
    EXPECT_EQ(m_hud->GetCurrent(), &a);
    // Without the combination the page gets what it asks for.
    input.m_heldButtons = 0x1;
    Frame(&input);
    EXPECT_EQ(g_lastDraw.input, &input);
    EXPECT_EQ(g_lastDraw.first, &first);
    EXPECT_EQ(g_lastDraw.second, &second);
    EXPECT_TRUE(m_hud->CurrentWantsInput());
    // A page of another device is not drawn.
    a.m_device = nullptr;
    const int before = g_draws;
    Frame(&input);
    EXPECT_EQ(g_draws, before);
    m_hud->SetInputObject(nullptr);
    m_hud->SetFirstObject(nullptr);
    m_hud->SetSecondObject(nullptr);
    EXPECT_EQ(first.GetLockedReferenceCount(), 0);
}

TEST_F(DebugHudTest, TheAttachedHudDrawsAfterTheStatisticsText) {
    m_device->SetStatisticsOutput(&m_writer, 0);
    m_device->PrintPlatformInfo();
    EXPECT_EQ(m_writer.Row(), 1);
    m_hud->SetDevice(m_device);
    m_hud->SetEnabled(true); // no entry: "NO_ENTRY"
    m_writer.Home();
    m_device->PrintPlatformInfo();
    EXPECT_EQ(m_writer.Row(), 2);
    m_hud->SetDevice(nullptr);
    m_writer.Home();
    m_device->PrintPlatformInfo();
    EXPECT_EQ(m_writer.Row(), 1);
    m_device->SetStatisticsOutput(nullptr, 0);
}

} // namespace
} // namespace qhgl::test
