// Debug log: level gating, prefixes of the default writer one part at a time, installed writer and hook.
#include "engine/core/debug_log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/kernel/debug_output.h"

namespace qhgl {
namespace {

struct S_PARTS {
    std::vector<std::string> parts;
    static void Collect(void* context, const char* text) {
        static_cast<S_PARTS*>(context)->parts.emplace_back(text);
    }
};

class DebugLogTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_previousSink = plat::SetDebugOutputSink(&S_PARTS::Collect, &m_output);
        m_previousMask = GetDebugLogLevelMask();
        m_previousWriter = GetDebugLogWriter();
        SetDebugLogWriter(nullptr);
    }
    void TearDown() override {
        plat::SetDebugOutputSink(m_previousSink.function, m_previousSink.context);
        SetDebugLogLevelMask(m_previousMask);
        SetDebugLogWriter(m_previousWriter);
        SetDebugLogHook(nullptr);
    }

    S_PARTS m_output;
    plat::S_DEBUG_OUTPUT_SINK m_previousSink;
    u32 m_previousMask = 0;
    IDebugLogWriter* m_previousWriter = nullptr;
};

TEST_F(DebugLogTest, DefaultWriterPrintsEachPrefixAsItsOwnPart) {
    struct S_CASE {
        u32 prefixBits;
        std::vector<std::string> expected;
    };
    const S_CASE cases[] = {
        {0, {" - war1_r - ", "hit 7"}},
        {1, {"unit.cpp(42):", " - war1_r - ", "hit 7"}},
        {2, {"(TID:0x0):", " - war1_r - ", "hit 7"}},
        {4, {"(AI)", " - war1_r - ", "hit 7"}},
        {7, {"unit.cpp(42):", "(TID:0x0):", "(AI)", " - war1_r - ", "hit 7"}},
    };
    for (const S_CASE& c : cases) {
        m_output.parts.clear();
        SetDebugLogLevelMask((1u << E_DEBUG_LOG_LEVEL_WAR1_R) | c.prefixBits);
        DebugLog(E_DEBUG_LOG_LEVEL_WAR1_R, 0, "unit.cpp", 42, "AI", "hit %d", 7);
        EXPECT_EQ(m_output.parts, c.expected) << c.prefixBits;
    }
}

TEST_F(DebugLogTest, LevelMaskAndSuppressGateMessages) {
    SetDebugLogLevelMask(1u << E_DEBUG_LOG_LEVEL_ERR2_F);
    DebugLog(E_DEBUG_LOG_LEVEL_LOG, 0, "f", 1, "t", "dropped");
    DebugLog(E_DEBUG_LOG_LEVEL_ERR2_F, 1, "f", 1, "t", "suppressed");
    EXPECT_TRUE(m_output.parts.empty());
    // The gate uses the level modulo 32.
    DebugLog(E_DEBUG_LOG_LEVEL_ERR2_F + 32, 0, "f", 1, "t", "wrapped");
    ASSERT_EQ(m_output.parts.size(), 2u);
    EXPECT_EQ(m_output.parts[0], " -  - "); // level 51 has no name
    EXPECT_EQ(m_output.parts[1], "wrapped");
}

TEST_F(DebugLogTest, LevelNamesCoverSevenToNineteen) {
    const char* names[] = {"log",    "info_r", "war1_r", "war2_r", "war3_r", "err1_r", "err2_r",
                           "info_f", "war1_f", "war2_f", "war3_f", "err1_f", "err2_f"};
    for (s32 level = 7; level <= 19; ++level) {
        EXPECT_STREQ(GetDebugLogLevelName(level), names[level - 7]);
    }
    EXPECT_STREQ(GetDebugLogLevelName(6), "");
    EXPECT_STREQ(GetDebugLogLevelName(20), "");
    EXPECT_STREQ(GetDebugLogLevelName(-1), "");
}

struct CRecordingWriter : IDebugLogWriter {
    struct S_CALL {
        s32 level, suppress, line;
        std::string file, tag, message;
    };
    std::vector<S_CALL> calls;
    void Write(s32 level, s32 suppress, const char* file, s32 line, const char* tag,
               const char* message) override {
        calls.push_back({level, suppress, line, file, tag, message});
    }
};

std::vector<s32> g_hookPhases;
void RecordHook(s32 phase) {
    g_hookPhases.push_back(phase);
}

TEST_F(DebugLogTest, InstalledWriterReceivesTheFormattedMessageBetweenHookCalls) {
    CRecordingWriter writer;
    SetDebugLogWriter(&writer);
    EXPECT_EQ(GetDebugLogWriter(), &writer);
    g_hookPhases.clear();
    SetDebugLogHook(&RecordHook);
    SetDebugLogLevelMask(1u << E_DEBUG_LOG_LEVEL_INFO_F);
    DebugLog(E_DEBUG_LOG_LEVEL_INFO_F, 0, "a.cpp", 9, "tag", "%s=%u", "x", 5u);
    ASSERT_EQ(writer.calls.size(), 1u);
    EXPECT_EQ(writer.calls[0].level, E_DEBUG_LOG_LEVEL_INFO_F);
    EXPECT_EQ(writer.calls[0].suppress, 0);
    EXPECT_EQ(writer.calls[0].file, "a.cpp");
    EXPECT_EQ(writer.calls[0].line, 9);
    EXPECT_EQ(writer.calls[0].tag, "tag");
    EXPECT_EQ(writer.calls[0].message, "x=5");
    EXPECT_EQ(g_hookPhases, (std::vector<s32>{0, 1}));
    EXPECT_TRUE(m_output.parts.empty());
}

TEST_F(DebugLogTest, LongMessagesAreCutAtTheBufferSize) {
    CRecordingWriter writer;
    SetDebugLogWriter(&writer);
    SetDebugLogLevelMask(1u << E_DEBUG_LOG_LEVEL_LOG);
    const std::string longText(3000, 'q');
    DebugLog(E_DEBUG_LOG_LEVEL_LOG, 0, "f", 1, "t", "%s", longText.c_str());
    ASSERT_EQ(writer.calls.size(), 1u);
    EXPECT_EQ(writer.calls[0].message.size(), kDebugLogMessageCapacity - 1);

    SetDebugLogWriter(nullptr);
    DebugPrintf("CBresenham is not initialized.\n");
    DebugPrintf("%s", longText.c_str());
    ASSERT_EQ(m_output.parts.size(), 2u);
    EXPECT_EQ(m_output.parts[0], "CBresenham is not initialized.\n");
    EXPECT_EQ(m_output.parts[1].size(), kDebugLogMessageCapacity - 1);
}

} // namespace
} // namespace qhgl
