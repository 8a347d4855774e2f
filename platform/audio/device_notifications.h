// Output endpoint notifications: the client interface the sound library's device watcher implements, the
// enumerator it registers with, and the event source that the sinks and the platform's event pump post
// device removals, state and format changes to.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/audio/xapo.h"

namespace plat {

inline constexpr std::uint32_t kDEVICE_STATE_ACTIVE = 0x1;
inline constexpr std::uint32_t kDEVICE_STATE_DISABLED = 0x2;
inline constexpr std::uint32_t kDEVICE_STATE_NOTPRESENT = 0x4;
inline constexpr std::uint32_t kDEVICE_STATE_UNPLUGGED = 0x8;

struct S_PROPERTYKEY {
    S_GUID fmtid;
    std::uint32_t pid;
    bool operator==(const S_PROPERTYKEY&) const = default;
};
// The key of a device's engine format.
extern const S_PROPERTYKEY kPKEY_AudioEngine_DeviceFormat;
extern const S_GUID kIID_IMMNotificationClient;

class IMMNotificationClient {
public:
    virtual HRESULT QueryInterface(const S_GUID& iid, void** object) = 0;
    virtual std::uint32_t AddRef() = 0;
    virtual std::uint32_t Release() = 0;
    virtual HRESULT OnDeviceStateChanged(const char16_t* deviceId, std::uint32_t newState) = 0;
    virtual HRESULT OnDeviceAdded(const char16_t* deviceId) = 0;
    virtual HRESULT OnDeviceRemoved(const char16_t* deviceId) = 0;
    virtual HRESULT OnDefaultDeviceChanged(std::uint32_t flow, std::uint32_t role,
                                           const char16_t* deviceId) = 0;
    virtual HRESULT OnPropertyValueChanged(const char16_t* deviceId, const S_PROPERTYKEY& key) = 0;

protected:
    ~IMMNotificationClient() = default;
};

class CDeviceEnumerator {
public:
    // kE_FAIL (or the failure injected by the test face) when no enumerator can be made.
    static HRESULT Create(std::unique_ptr<CDeviceEnumerator>* out);
    // Unregisters every client it registered.
    ~CDeviceEnumerator();
    CDeviceEnumerator(const CDeviceEnumerator&) = delete;
    CDeviceEnumerator& operator=(const CDeviceEnumerator&) = delete;

    // kE_INVALIDARG for null or a client already registered; the client hears every later notice.
    HRESULT RegisterEndpointNotificationCallback(IMMNotificationClient* client);
    HRESULT UnregisterEndpointNotificationCallback(IMMNotificationClient* client);

    // Test face: the next creations fail with this result (kS_OK: they succeed again).
    static void InjectCreateFailure(HRESULT result);

private:
    CDeviceEnumerator() = default;
};

// The event source. Notices reach every registered client on the posting thread, one notice at a time.
void PostDeviceRemoved(const char16_t* deviceId);
void PostDeviceStateChanged(const char16_t* deviceId, std::uint32_t newState);
void PostDevicePropertyChanged(const char16_t* deviceId, const S_PROPERTYKEY& key);
// flow 0 render, 1 capture; role 0 console, 1 multimedia, 2 communications.
void PostDefaultDeviceChanged(std::uint32_t flow, std::uint32_t role, const char16_t* deviceId);

} // namespace plat
