// Debugger output: replaceable sink and capture.
#include "platform/kernel/debug_output.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace plat {
namespace {

TEST(DebugOutputTest, CaptureSeesExactTextAndRestoresTheSink) {
    const S_DEBUG_OUTPUT_SINK before = GetDebugOutputSink();
    {
        CDebugOutputCapture capture;
        WriteDebugOutput("CBresenham is not initialized.\n");
        WriteDebugOutput("a(1):");
        WriteDebugOutput(nullptr);
        WriteDebugOutput("");
        EXPECT_EQ(capture.Text(), "CBresenham is not initialized.\na(1):");
        capture.Clear();
        EXPECT_EQ(capture.Text(), "");
        {
            CDebugOutputCapture inner;
            WriteDebugOutput("x");
            EXPECT_EQ(inner.Text(), "x");
        }
        WriteDebugOutput("y");
        EXPECT_EQ(capture.Text(), "y") << "the outer capture is back after the inner one";
    }
    EXPECT_EQ(GetDebugOutputSink().function, before.function);
}

struct S_RECORDER {
    int calls = 0;
};

void Record(void* context, const char* text) {
    static_cast<S_RECORDER*>(context)->calls += text[0] == 'n' ? 1 : 0;
    if (text[0] == 'n') {
        WriteDebugOutput("re-entered"); // a sink may write output itself
    }
}

TEST(DebugOutputTest, CustomSinkReentryAndStandardErrorDefault) {
    S_RECORDER recorder;
    const S_DEBUG_OUTPUT_SINK previous = SetDebugOutputSink(&Record, &recorder);
    WriteDebugOutput("n");
    EXPECT_EQ(recorder.calls, 1);
    SetDebugOutputSink(nullptr, nullptr);
    EXPECT_NE(GetDebugOutputSink().function, nullptr) << "null restores standard error";
    SetDebugOutputSink(previous.function, previous.context);

    testing::internal::CaptureStderr();
    WriteDebugOutput("to stderr\n");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "to stderr\n");
}

TEST(DebugOutputTest, WholeWritesFromSeveralThreadsStayWhole) {
    CDebugOutputCapture capture;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([] {
            for (int i = 0; i < 200; ++i) {
                WriteDebugOutput("[abcdefgh]");
            }
        });
    }
    for (std::thread& t : threads) {
        t.join();
    }
    const std::string text = capture.Text();
    ASSERT_EQ(text.size(), 4u * 200u * 10u);
    for (size_t i = 0; i < text.size(); i += 10) {
        ASSERT_EQ(text.compare(i, 10, "[abcdefgh]"), 0) << "at " << i;
    }
}

} // namespace
} // namespace plat
