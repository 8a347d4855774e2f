// The output monitor's endpoint client: it raises a flag when the default render device of the console
// role changes, for the monitor to notice and clear when it is configured again.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/audio/device_notifications.h"

namespace qhgl {

class CQHSLDefaultDeviceClient final : public plat::IMMNotificationClient {
public:
    plat::HRESULT QueryInterface(const plat::S_GUID& iid, void** object) override;
    std::uint32_t AddRef() override { return m_refs.fetch_add(1) + 1; }
    // Part of its owner: reaching 0 frees nothing.
    std::uint32_t Release() override { return m_refs.fetch_sub(1) - 1; }
    plat::HRESULT OnDeviceStateChanged(const char16_t*, std::uint32_t) override { return plat::kS_OK; }
    plat::HRESULT OnDeviceAdded(const char16_t*) override { return plat::kS_OK; }
    plat::HRESULT OnDeviceRemoved(const char16_t*) override { return plat::kS_OK; }
    plat::HRESULT OnDefaultDeviceChanged(std::uint32_t flow, std::uint32_t role,
                                         const char16_t* deviceId) override;
    plat::HRESULT OnPropertyValueChanged(const char16_t*, const plat::S_PROPERTYKEY&) override {
        return plat::kS_OK;
    }

    // The monitor's read-and-clear of the flag.
    bool TakeDefaultChanged() { return m_defaultChanged.exchange(0) != 0; }
    bool DefaultChanged() const { return m_defaultChanged.load() != 0; }
    std::uint32_t References() const { return m_refs.load(); }

private:
    std::atomic<std::uint32_t> m_refs{1};
    std::atomic<std::uint32_t> m_defaultChanged{0};
};

} // namespace qhgl
