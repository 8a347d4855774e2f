// The game's log line format, the level gate and the cut at 1023 characters.
#include "app/game/debug_log_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using wexo::impl_qhgl::internal::CWEXODebugLogWriter;

std::vector<std::pair<int, std::string>> g_lines;

void Collect(const char*, int, int severity, const char* text) {
    g_lines.emplace_back(severity, text);
}

TEST(DebugLogWriter, LinesAreComposedAndGatedByTheWritersOwnFlags) {
    g_lines.clear();
    CWEXODebugLogWriter writer(&Collect, wexo::impl_qhgl::internal::kDebugLogWriterInstalledFlags);
    writer.Write(12, 0, "main", 40, nullptr, "load failed");
    writer.Write(9, 0, "a.cpp", 1, "tag", nullptr);
    writer.Write(7, 0, "a.cpp", 2, nullptr, "log is off");
    writer.Write(8, 0, "a.cpp", 3, nullptr, "info is off");
    writer.Write(13, 1, "a.cpp", 4, nullptr, "suppressed");
    writer.Write(38, 0, "a.cpp", 5, nullptr, "no name for level 38"); // bit 6 of the flags, but no level
    ASSERT_EQ(g_lines.size(), 2u);
    EXPECT_EQ(g_lines[0], std::make_pair(4, std::string("main(40): - err1_r - load failed")));
    EXPECT_EQ(g_lines[1], std::make_pair(3, std::string("a.cpp(1): - war1_r - ")));

    g_lines.clear();
    writer.SetFlags(0x7u | (1u << 6));
    writer.Write(6, 0, "f", 9, "T", "m");
    ASSERT_EQ(g_lines.size(), 1u);
    EXPECT_EQ(g_lines[0], std::make_pair(1, std::string("f(9):(TID:0):(T) - wexolog - m")));
}

TEST(DebugLogWriter, LongMessagesAreCutAndNullCallbacksDropTheLine) {
    g_lines.clear();
    CWEXODebugLogWriter writer(&Collect, 1u << 9);
    const std::string longText(2000, 'x');
    writer.Write(9, 0, nullptr, 0, nullptr, longText.c_str());
    ASSERT_EQ(g_lines.size(), 1u);
    EXPECT_EQ(g_lines[0].second.size(), 1023u);
    EXPECT_EQ(g_lines[0].second.substr(0, 12), " - war1_r - ");

    CWEXODebugLogWriter silent(nullptr, 1u << 12);
    silent.Write(12, 0, "f", 1, nullptr, "dropped");
    EXPECT_EQ(g_lines.size(), 1u);
    EXPECT_EQ(CWEXODebugLogWriter::GetSeverity(5), -1);
    EXPECT_EQ(CWEXODebugLogWriter::GetLevelName(20), nullptr);
}

} // namespace
