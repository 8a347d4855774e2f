// Debugger output sink: standard error unless replaced.
#include "platform/kernel/debug_output.h"

#include <cstdio>

#include "platform/kernel/critical_section.h"

namespace plat {

namespace {

void WriteToStandardError(void*, const char* text) {
    std::fputs(text, stderr);
}

// The one sink of the process. Re-entrant so that a sink may itself write debug output.
struct S_DEBUG_OUTPUT_STATE {
    CCriticalSection lock;
    S_DEBUG_OUTPUT_SINK sink{&WriteToStandardError, nullptr};
};

S_DEBUG_OUTPUT_STATE& State() {
    static S_DEBUG_OUTPUT_STATE state;
    return state;
}

} // namespace

void WriteDebugOutput(const char* text) {
    if (text == nullptr) {
        return;
    }
    S_DEBUG_OUTPUT_STATE& state = State();
    CCriticalSectionGuard guard(state.lock);
    state.sink.function(state.sink.context, text);
}

S_DEBUG_OUTPUT_SINK SetDebugOutputSink(DebugOutputSink function, void* context) {
    S_DEBUG_OUTPUT_STATE& state = State();
    CCriticalSectionGuard guard(state.lock);
    const S_DEBUG_OUTPUT_SINK previous = state.sink;
    if (function == nullptr) {
        state.sink = S_DEBUG_OUTPUT_SINK{&WriteToStandardError, nullptr};
    } else {
        state.sink = S_DEBUG_OUTPUT_SINK{function, context};
    }
    return previous;
}

S_DEBUG_OUTPUT_SINK GetDebugOutputSink() {
    S_DEBUG_OUTPUT_STATE& state = State();
    CCriticalSectionGuard guard(state.lock);
    return state.sink;
}

CDebugOutputCapture::CDebugOutputCapture() : m_previous(SetDebugOutputSink(&Collect, this)) {}

CDebugOutputCapture::~CDebugOutputCapture() {
    SetDebugOutputSink(m_previous.function, m_previous.context);
}

void CDebugOutputCapture::Collect(void* context, const char* text) {
    // Called with the output lock held.
    static_cast<CDebugOutputCapture*>(context)->m_text += text;
}

std::string CDebugOutputCapture::Text() const {
    CCriticalSectionGuard guard(State().lock);
    return m_text;
}

void CDebugOutputCapture::Clear() {
    CCriticalSectionGuard guard(State().lock);
    m_text.clear();
}

} // namespace plat
