// The renderer's device calls on the graphics device.
#include "engine/gfx/renderer/graphics_device_port.h"

#include <cstring>

#include "engine/core/global_lock.h"
#include "engine/gfx/device/gpu_buffer.h"
#include "engine/gfx/device/graphics_device.h"
#include "engine/gfx/device/texture.h"

namespace wexo::impl_qhgl {

namespace {

// Typed-buffer element format of a readback channel: one 32-bit float.
constexpr qhgl::u32 kReadbackFormat = 23;
constexpr qhgl::u32 kUsageDefault = 0;
constexpr qhgl::u32 kUsageStaging = 3;
constexpr qhgl::u32 kBindUnorderedAccess = 0x80;

// Fills the one texel of a mapped level; false when the level cannot be mapped.
template <class Lock, class Unlock> bool FillTexel(std::uint32_t fill, Lock lock, Unlock unlock) {
    void* texel = nullptr;
    if (lock(&texel) == 0 || texel == nullptr) {
        return false;
    }
    std::memcpy(texel, &fill, sizeof fill);
    unlock();
    return true;
}

} // namespace

bool CGraphicsDevicePort::BeginBackBuffer(std::uint32_t clearFlags, std::uint32_t clearColour,
                                          float clearDepth, std::uint32_t clearStencil) {
    return m_device != nullptr && m_device->BeginScene(clearFlags, clearColour, clearDepth, clearStencil);
}

void CGraphicsDevicePort::BeginFrame(std::uint32_t argument) {
    if (m_device != nullptr) {
        m_device->EndScene(argument);
    }
}

std::int32_t CGraphicsDevicePort::Present() {
    if (m_device != nullptr) {
        m_device->EndFrame(nullptr);
    }
    return 0;
}

std::uint32_t CGraphicsDevicePort::FramesInFlight() const {
    return m_device != nullptr ? m_device->FrameSlotCount() : 0;
}

void CGraphicsDevicePort::RecordClear(std::uint32_t clearFlags, std::uint32_t clearColour, float clearDepth) {
    if (m_device != nullptr) {
        m_device->Clear(clearFlags, clearColour, clearDepth, 0);
    }
}

void CGraphicsDevicePort::InvalidateShaderCacheForPartialClear(std::uint32_t clearFlags) {
    if (m_device != nullptr) {
        m_device->InvalidateShaderCacheForPartialClear(clearFlags);
    }
}

std::uint64_t CGraphicsDevicePort::IssueFence() {
    return m_device != nullptr ? m_device->IssueFence() : 0;
}

void CGraphicsDevicePort::WaitForFence(std::uint64_t fence) {
    if (m_device != nullptr) {
        m_device->WaitForFence(fence);
    }
}

void CGraphicsDevicePort::UnbindCachedObjects() {
    if (m_device != nullptr) {
        m_device->UnbindAll();
    }
}

void CGraphicsDevicePort::EnterResourceLock() {
    qhgl::EnterEngineGlobalLock();
}

void CGraphicsDevicePort::LeaveResourceLock() {
    qhgl::LeaveEngineGlobalLock();
}

bool CGraphicsDevicePort::BeginProfileEvent(const char* text) {
    return m_device != nullptr && m_device->BeginProfileEventPlain("%s", text);
}

void CGraphicsDevicePort::EndProfileEvent() {
    if (m_device != nullptr) {
        m_device->EndProfileEvent();
    }
}

qhgl::CResource* CGraphicsDevicePort::CreateReadbackBuffer(bool staging, float initialValue) {
    if (m_device == nullptr) {
        return nullptr;
    }
    return m_device->CreateTypedBuffer(&initialValue, sizeof initialValue, kReadbackFormat,
                                       staging ? kUsageStaging : kUsageDefault,
                                       staging ? 0 : kBindUnorderedAccess, false);
}

bool CGraphicsDevicePort::ReadStagingWord(qhgl::CResource* buffer, std::uint32_t* word) {
    auto* gpuBuffer = static_cast<qhgl::CGPUBuffer*>(buffer);
    void* mapped = nullptr;
    if (gpuBuffer == nullptr || gpuBuffer->Lock(&mapped, qhgl::BUFFER_LOCK_READ) < sizeof *word ||
        mapped == nullptr) {
        return false;
    }
    std::memcpy(word, mapped, sizeof *word);
    gpuBuffer->Unlock();
    return true;
}

qhgl::CResource* CGraphicsDevicePort::CreateFilledTexture(E_DEFAULT_TEXTURE_SHAPE shape, std::int32_t format,
                                                          std::uint32_t fill) {
    if (m_device == nullptr) {
        return nullptr;
    }
    constexpr qhgl::u32 kWrite = qhgl::BUFFER_LOCK_WRITE;
    switch (shape) {
    case E_DEFAULT_TEXTURE_2D:
    case E_DEFAULT_TEXTURE_2D_ARRAY: {
        qhgl::CTexture* texture = shape == E_DEFAULT_TEXTURE_2D
                                      ? m_device->CreateEmptyTexture2D(1, 1, 1, format, 0)
                                      : m_device->CreateEmptyTexture2DArray(1, 1, 1, 1, format, 0);
        if (texture != nullptr) {
            FillTexel(
                fill, [&](void** out) { return texture->Lock(out, 0, kWrite); }, [&] { texture->Unlock(0); });
        }
        return texture;
    }
    case E_DEFAULT_TEXTURE_CUBE:
    case E_DEFAULT_TEXTURE_CUBE_ARRAY: {
        qhgl::CCubeTexture* texture = shape == E_DEFAULT_TEXTURE_CUBE
                                          ? m_device->CreateCubeTexture(1, 1, format, 0)
                                          : m_device->CreateCubeTextureArray(1, 1, 1, format, 0);
        if (texture != nullptr) {
            for (qhgl::u32 face = 0; face < 6; ++face) {
                FillTexel(
                    fill, [&](void** out) { return texture->Lock(out, face, 0, kWrite); },
                    [&] { texture->Unlock(face, 0); });
            }
        }
        return texture;
    }
    case E_DEFAULT_TEXTURE_VOLUME: {
        qhgl::CVolumeTexture* texture = m_device->CreateVolumeTexture(1, 1, 1, 1, format, 0);
        if (texture != nullptr) {
            qhgl::u32 pitches[2] = {};
            FillTexel(
                fill, [&](void** out) { return texture->Lock(pitches, out, 0, 0, 0, 0, kWrite) ? 1u : 0u; },
                [&] { texture->Unlock(0); });
        }
        return texture;
    }
    }
    return nullptr;
}

std::uint32_t CGraphicsDevicePort::BackBufferWidth() const {
    return m_device != nullptr ? std::uint32_t(m_device->CommittedParams().width) : 0;
}

std::uint32_t CGraphicsDevicePort::BackBufferHeight() const {
    return m_device != nullptr ? std::uint32_t(m_device->CommittedParams().height) : 0;
}

} // namespace wexo::impl_qhgl
