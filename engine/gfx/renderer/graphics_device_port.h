// The graphics device as the renderer's device: each renderer call mapped onto the device's own
// operations. Operations the device does not have answer neutrally (one output mode, no GPU queries, no
// cached binding slots to reset).
#pragma once

#include "engine/gfx/renderer/render_device.h"

namespace qhgl {
class CGraphicsDevice;
}

namespace wexo::impl_qhgl {

class CGraphicsDevicePort final : public IRenderDevice {
public:
    explicit CGraphicsDevicePort(qhgl::CGraphicsDevice* device) : m_device(device) {}

    bool BeginBackBuffer(std::uint32_t clearFlags, std::uint32_t clearColour, float clearDepth,
                         std::uint32_t clearStencil) override;
    void BeginFrame(std::uint32_t argument) override;
    std::int32_t Present() override;
    std::uint32_t FramesInFlight() const override;
    std::uint32_t OutputMode() const override { return 0; }
    bool ChangeOutputMode(std::uint32_t) override { return false; }
    void RecordClear(std::uint32_t clearFlags, std::uint32_t clearColour, float clearDepth) override;
    void InvalidateShaderCacheForPartialClear(std::uint32_t clearFlags) override;
    void ClearPendingWord() override {}
    std::uint64_t IssueFence() override;
    void WaitForFence(std::uint64_t fence) override;
    void UnbindCachedObjects() override;
    void ResetCachedBindings() override {}
    void EnterResourceLock() override;
    void LeaveResourceLock() override;
    bool BeginProfileEvent(const char* text) override;
    void EndProfileEvent() override;
    bool IssueQuery(std::uint32_t) override { return false; }
    std::uint64_t QueryResult(std::uint32_t) const override { return 0; }
    std::uint64_t QueryBase() const override { return 0; }
    std::uint32_t DeviceWord() const override { return 0; }
    qhgl::CResource* CreateReadbackBuffer(bool staging, float initialValue) override;
    bool ReadStagingWord(qhgl::CResource* buffer, std::uint32_t* word) override;
    qhgl::CResource* CreateFilledTexture(E_DEFAULT_TEXTURE_SHAPE shape, std::int32_t format,
                                         std::uint32_t fill) override;
    std::uint32_t BackBufferWidth() const override;
    std::uint32_t BackBufferHeight() const override;

private:
    qhgl::CGraphicsDevice* m_device;
};

} // namespace wexo::impl_qhgl
