// Debugger output: text written a part at a time to a replaceable sink (standard error by default), so
// tests can capture exactly what was written.
#pragma once

#include <string>

namespace plat {

using DebugOutputSink = void (*)(void* context, const char* text);

struct S_DEBUG_OUTPUT_SINK {
    DebugOutputSink function = nullptr;
    void* context = nullptr;
};

// Passes text unchanged to the sink (writes are serialised; a sink may itself write debug output).
// Null text is ignored.
void WriteDebugOutput(const char* text);

// Installs a sink; a null function restores the standard-error sink. Returns the previous sink.
S_DEBUG_OUTPUT_SINK SetDebugOutputSink(DebugOutputSink function, void* context);
S_DEBUG_OUTPUT_SINK GetDebugOutputSink();

// Collects all debug output while it lives, then puts the previous sink back.
class CDebugOutputCapture {
public:
    CDebugOutputCapture();
    ~CDebugOutputCapture();
    CDebugOutputCapture(const CDebugOutputCapture&) = delete;
    CDebugOutputCapture& operator=(const CDebugOutputCapture&) = delete;

    std::string Text() const;
    void Clear();

private:
    static void Collect(void* context, const char* text);

    S_DEBUG_OUTPUT_SINK m_previous;
    std::string m_text;
};

} // namespace plat
