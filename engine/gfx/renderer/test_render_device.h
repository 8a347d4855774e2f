// A render device for the renderer's tests: records every call in order as text, answers from settable
// fields, and hands out counted stand-in objects whose releases it counts.
#pragma once

#include "engine/core/resource.h"
#include "engine/gfx/renderer/render_device.h"

#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace wexo::impl_qhgl::test {

// A counted object that notes its destruction.
class CCountedObject final : public qhgl::CResource {
public:
    explicit CCountedObject(std::atomic<int>* destroyed = nullptr) : m_destroyed(destroyed) {
        SetReferenceCount(1);
    }
    void DeleteThis() override {
        if (m_destroyed != nullptr) {
            m_destroyed->fetch_add(1);
        }
        delete this;
    }
    std::uint32_t m_word = 0;

private:
    std::atomic<int>* m_destroyed;
};

class CRecordingRenderDevice final : public IRenderDevice {
public:
    bool BeginBackBuffer(std::uint32_t clearFlags, std::uint32_t, float, std::uint32_t) override {
        Note("BeginBackBuffer " + std::to_string(clearFlags));
        return m_backBufferReady;
    }
    void BeginFrame(std::uint32_t argument) override { Note("BeginFrame " + std::to_string(argument)); }
    std::int32_t Present() override {
        Note("Present");
        return 0;
    }
    std::uint32_t FramesInFlight() const override { return m_framesInFlight; }
    std::uint32_t OutputMode() const override { return m_outputMode; }
    bool ChangeOutputMode(std::uint32_t mode) override {
        Note("ChangeOutputMode " + std::to_string(mode));
        return m_outputModeChanges;
    }
    void RecordClear(std::uint32_t clearFlags, std::uint32_t, float) override {
        Note("Clear " + std::to_string(clearFlags));
    }
    void InvalidateShaderCacheForPartialClear(std::uint32_t clearFlags) override {
        Note("Invalidate " + std::to_string(clearFlags));
    }
    void ClearPendingWord() override { Note("ClearPendingWord"); }
    std::uint64_t IssueFence() override {
        Note("IssueFence");
        return ++m_fence;
    }
    void WaitForFence(std::uint64_t fence) override { Note("WaitForFence " + std::to_string(fence)); }
    void UnbindCachedObjects() override { Note("UnbindCachedObjects"); }
    void ResetCachedBindings() override { Note("ResetCachedBindings"); }
    void EnterResourceLock() override { m_resourceLock.lock(); }
    void LeaveResourceLock() override { m_resourceLock.unlock(); }
    bool BeginProfileEvent(const char* text) override {
        Note(std::string("BeginEvent ") + text);
        return true;
    }
    void EndProfileEvent() override { Note("EndEvent"); }
    bool IssueQuery(std::uint32_t) override { return false; }
    std::uint64_t QueryResult(std::uint32_t) const override { return 0; }
    std::uint64_t QueryBase() const override { return 0; }
    std::uint32_t DeviceWord() const override { return 0; }
    qhgl::CResource* CreateReadbackBuffer(bool staging, float initialValue) override {
        Note(staging ? "CreateStaging" : "CreateReadback");
        auto* buffer = new CCountedObject(&m_destroyed);
        std::memcpy(&buffer->m_word, &initialValue, 4);
        return buffer;
    }
    bool ReadStagingWord(qhgl::CResource* buffer, std::uint32_t* word) override {
        *word = static_cast<CCountedObject*>(buffer)->m_word;
        return true;
    }
    qhgl::CResource* CreateFilledTexture(E_DEFAULT_TEXTURE_SHAPE shape, std::int32_t format,
                                         std::uint32_t fill) override {
        Note("CreateTexture " + std::to_string(shape) + " " + std::to_string(format) + " " +
             std::to_string(fill));
        return new CCountedObject(&m_destroyed);
    }
    std::uint32_t BackBufferWidth() const override { return 1280; }
    std::uint32_t BackBufferHeight() const override { return 720; }

    void Note(const std::string& call) {
        std::lock_guard<std::mutex> hold(m_callLock);
        m_calls.push_back(call);
    }
    std::vector<std::string> TakeCalls() {
        std::lock_guard<std::mutex> hold(m_callLock);
        std::vector<std::string> calls;
        calls.swap(m_calls);
        return calls;
    }

    bool m_backBufferReady = true;
    bool m_outputModeChanges = false;
    std::uint32_t m_outputMode = 0;
    std::uint32_t m_framesInFlight = 2;
    std::uint64_t m_fence = 0;
    std::atomic<int> m_destroyed{0};

private:
    std::mutex m_callLock;
    std::vector<std::string> m_calls;
    std::recursive_mutex m_resourceLock;
};

} // namespace wexo::impl_qhgl::test
