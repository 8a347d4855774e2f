// The device operations the renderer calls, as one interface: the graphics device answers them through
// its port (graphics_device_port.h); tests put a recorder in its place.
#pragma once

#include <cstdint>

namespace qhgl {
class CResource;
}

namespace wexo::impl_qhgl {

// Shapes of the renderer's default textures.
enum E_DEFAULT_TEXTURE_SHAPE : std::uint32_t {
    E_DEFAULT_TEXTURE_2D = 0,
    E_DEFAULT_TEXTURE_CUBE = 1,
    E_DEFAULT_TEXTURE_2D_ARRAY = 2,
    E_DEFAULT_TEXTURE_CUBE_ARRAY = 3,
    E_DEFAULT_TEXTURE_VOLUME = 4,
};

class IRenderDevice {
public:
    virtual ~IRenderDevice() = default;

    // Frame boundaries.
    // Selects the back buffer with a full viewport and records the clear; false when there is no target.
    virtual bool BeginBackBuffer(std::uint32_t clearFlags, std::uint32_t clearColour, float clearDepth,
                                 std::uint32_t clearStencil) = 0;
    virtual void BeginFrame(std::uint32_t argument) = 0;
    virtual std::int32_t Present() = 0;
    virtual std::uint32_t FramesInFlight() const = 0;
    // Output mode: bit 12 of an output target's flags is compared with it.
    virtual std::uint32_t OutputMode() const = 0;
    virtual bool ChangeOutputMode(std::uint32_t mode) = 0;
    // The clear command that closes a node, and the cache invalidation that follows it.
    virtual void RecordClear(std::uint32_t clearFlags, std::uint32_t clearColour, float clearDepth) = 0;
    virtual void InvalidateShaderCacheForPartialClear(std::uint32_t clearFlags) = 0;
    // Clears the device's pending 64-bit word, when it has one.
    virtual void ClearPendingWord() = 0;

    // Fences and cached bindings.
    virtual std::uint64_t IssueFence() = 0;
    virtual void WaitForFence(std::uint64_t fence) = 0;
    virtual void UnbindCachedObjects() = 0;
    // Resets each cached binding that holds an object or an identifier, recording its reset command.
    virtual void ResetCachedBindings() = 0;
    // The lock under which counts of device-shared objects change.
    virtual void EnterResourceLock() = 0;
    virtual void LeaveResourceLock() = 0;

    // Events and queries.
    virtual bool BeginProfileEvent(const char* text) = 0;
    virtual void EndProfileEvent() = 0;
    virtual bool IssueQuery(std::uint32_t index) = 0;
    virtual std::uint64_t QueryResult(std::uint32_t index) const = 0;
    virtual std::uint64_t QueryBase() const = 0;
    virtual std::uint32_t DeviceWord() const = 0;

    // Readback channels: 4-byte buffers holding one float. A staging buffer is CPU-readable; the other is
    // GPU-writable. Null when the device refuses.
    virtual qhgl::CResource* CreateReadbackBuffer(bool staging, float initialValue) = 0;
    // Maps a staging buffer and reads its first word; false when it cannot be mapped.
    virtual bool ReadStagingWord(qhgl::CResource* buffer, std::uint32_t* word) = 0;

    // A one-texel (one level, one slice) texture of the device format, every face filled with `fill`.
    virtual qhgl::CResource* CreateFilledTexture(E_DEFAULT_TEXTURE_SHAPE shape, std::int32_t format,
                                                 std::uint32_t fill) = 0;
    virtual std::uint32_t BackBufferWidth() const = 0;
    virtual std::uint32_t BackBufferHeight() const = 0;
};

} // namespace wexo::impl_qhgl
