// The application's renderer hooks around every rendered frame (the window kept alive while rendering is
// held, a pending display change, the application lock, the current module's render hook), the platform
// frame step of the loading loop and the shell's counted wrappers over the graphics device.
#pragma once

#include <atomic>
#include <cstdint>

namespace qhgl {
class CRenderTarget;
struct S_PRESENT_OVERRIDE;
} // namespace qhgl

// The framework renderer's own steps the application renderer wraps.
class IRendererSteps {
public:
    virtual ~IRendererSteps() = default;
    virtual bool BeginRender(void* context, void* frameParameter, void* frameRecord) = 0;
    virtual void RenderFrame(void* context, uint64_t first, uint64_t second, void* frameRecord) = 0;
    virtual void SubmitRecord(int32_t kind, uint64_t first, uint64_t second, const void* record,
                              void* pointer) = 0;
    // The display target's two size values; false without a display target.
    virtual bool DisplayTargetSize(uint32_t* width, uint32_t* height) {
        return (void)width, (void)height, false;
    }
};

class CAppZevraRenderer {
public:
    // Registers its render state word with the application's renderer pokes; the base steps are those of
    // the framework renderer (none: the pre-render step answers false and nothing is rendered).
    explicit CAppZevraRenderer(IRendererSteps* base = nullptr);
    ~CAppZevraRenderer();
    CAppZevraRenderer(const CAppZevraRenderer&) = delete;
    CAppZevraRenderer& operator=(const CAppZevraRenderer&) = delete;

    bool IsCapable() const { return true; }
    // Holds while rendering is held (pumping the window), applies a pending display change, takes the
    // application lock and runs the base's pre-render step.
    bool BeginRender(void* context, void* frameParameter, void* frameRecord);
    // The base's render step, the application lock released, the current module's render hook.
    void OnRenderFrame(void* context, uint64_t first, uint64_t second, void* frameRecord);
    void ForwardRecord(int32_t kind, uint64_t first, uint64_t second, const void* record, void* pointer);

    uint32_t GetState() const { return m_state.load(std::memory_order_acquire); }
    bool GetDisplayTargetSize(uint32_t* width, uint32_t* height) const {
        return m_base != nullptr && m_base->DisplayTargetSize(width, height);
    }
    std::atomic<uint32_t>& GetStateWord() { return m_state; }

private:
    IRendererSteps* m_base;
    std::atomic<uint32_t> m_state{0};
};

// Bit 31 set; the previous word.
uint32_t RequestRendererDisplayUpdate(CAppZevraRenderer* renderer);
// Bit 30 set or cleared; the previous word.
uint32_t SetRendererHold(CAppZevraRenderer* renderer, bool hold);
bool IsRendererPumping(const CAppZevraRenderer* renderer);

// One loading frame: at most one window message, the cursor steps, the store callbacks, then a present
// (the device's own present record when null). False without a graphics device.
bool PlatformFrameCallback(void* context, const qhgl::S_PRESENT_OVERRIDE* present);

// A frame on the back buffer that clears the selected targets; false when the device refused it.
bool BeginClearedFrame(uint32_t clearFlags, uint32_t colour, float depth, uint32_t stencil);
void EndClearedFrame();
bool IsClearedFrameOpen();

// Render-target pushes that count their depth (informational: a pop without a push goes below zero).
bool PushRenderTargetsCounted(qhgl::CRenderTarget* const* targets, uint32_t count, uint32_t clearFlags,
                              uint32_t clearColour);
bool PushRenderTargetsWithDepthCounted(qhgl::CRenderTarget* const* targets, qhgl::CRenderTarget* depth,
                                       uint32_t count, uint32_t clearFlags, uint32_t clearColour,
                                       float clearDepth, uint32_t clearStencil);
bool PushDepthTargetCounted(qhgl::CRenderTarget* depth, uint32_t clearFlags, float clearDepth,
                            uint32_t clearStencil);
void PopRenderTargetsCounted(uint32_t flags);
int32_t GetRenderTargetPushDepth();

// The two renderer switches the draw-list code tests.
void SetRenderSwitches(uint32_t value);
uint32_t GetRenderSwitch(int32_t index);
// The header in front of a motion resource's data.
inline constexpr uint32_t kMotionHeaderSize = 24;
inline uint32_t GetMotionHeaderSize() {
    return kMotionHeaderSize;
}
