// The process-wide listener for output endpoint notices: it tells the started output engine when a device
// was removed, disabled, unplugged or changed its format. It only reports; the engine decides whether the
// notice concerns its device.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "engine/sound/core/lock.h"
#include "engine/sound/core/result.h"
#include "platform/audio/device_notifications.h"

namespace qhgl {

using QHSLDeviceGoneHandler = void (*)(void* context, const char16_t* deviceId);

class CQHSLDeviceWatcher final : public plat::IMMNotificationClient {
public:
    // The one watcher, constructed on first use and destroyed at process exit.
    static CQHSLDeviceWatcher* Instance();

    plat::HRESULT QueryInterface(const plat::S_GUID& iid, void** object) override;
    std::uint32_t AddRef() override { return m_refs.fetch_add(1) + 1; }
    std::uint32_t Release() override { return m_refs.fetch_sub(1) - 1; } // static storage: never freed
    plat::HRESULT OnDeviceStateChanged(const char16_t* deviceId, std::uint32_t newState) override;
    plat::HRESULT OnDeviceAdded(const char16_t*) override { return plat::kS_OK; }
    plat::HRESULT OnDeviceRemoved(const char16_t* deviceId) override;
    // A new default device is not a loss.
    plat::HRESULT OnDefaultDeviceChanged(std::uint32_t, std::uint32_t, const char16_t*) override {
        return plat::kS_OK;
    }
    plat::HRESULT OnPropertyValueChanged(const char16_t* deviceId, const plat::S_PROPERTYKEY& key) override;

    // 1 when already registered, 0 when registered now, else the platform's failure (nothing held).
    plat::HRESULT Register();
    // Register as the library reports it: -6 for a failure, else 0.
    QHSLResult RegisterForLibrary();
    QHSLResult Unregister();
    void SetHandler(QHSLDeviceGoneHandler handler, void* context);
    void ClearHandler() { SetHandler(nullptr, nullptr); }
    bool IsRegistered() const { return m_enumerator != nullptr; }

    ~CQHSLDeviceWatcher();

private:
    CQHSLDeviceWatcher() = default;
    void Notify(const char16_t* deviceId);

    CQHSLCriticalSectionLock m_lock;
    std::unique_ptr<plat::CDeviceEnumerator> m_enumerator;
    QHSLDeviceGoneHandler m_handler = nullptr;
    void* m_context = nullptr;
    std::atomic<std::uint32_t> m_refs{1};
};

} // namespace qhgl
