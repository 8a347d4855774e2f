// The endpoint notification hub behind the device enumerators: registered clients and the posting of
// notices to them.
#include "platform/audio/device_notifications.h"

#include <algorithm>
#include <atomic>
#include <vector>

#include "platform/kernel/critical_section.h"

namespace plat {

const S_PROPERTYKEY kPKEY_AudioEngine_DeviceFormat = {
    {0xf19f064d, 0x082c, 0x4e27, {0xbc, 0x73, 0x68, 0x82, 0xa1, 0xbb, 0x8e, 0x4c}}, 0};
const S_GUID kIID_IMMNotificationClient = {
    0x51a4a6c2, 0x5d0e, 0x4c7e, {0x9a, 0x2f, 0x1b, 0x6e, 0x22, 0x90, 0x41, 0x07}};

namespace {

// The operating system's side of endpoint notifications: one per process, like the system's own service.
struct S_HUB {
    CCriticalSection lock;
    std::vector<IMMNotificationClient*> clients;
    std::atomic<HRESULT> createFailure{kS_OK};
};

S_HUB& Hub() {
    static S_HUB hub;
    return hub;
}

template <class Notice> void Post(Notice&& notice) {
    S_HUB& hub = Hub();
    CCriticalSectionGuard guard(hub.lock);
    for (IMMNotificationClient* client : hub.clients) {
        notice(client);
    }
}

} // namespace

HRESULT CDeviceEnumerator::Create(std::unique_ptr<CDeviceEnumerator>* out) {
    if (out == nullptr) {
        return kE_INVALIDARG;
    }
    if (const HRESULT failure = Hub().createFailure.load(); failure != kS_OK) {
        return failure;
    }
    out->reset(new CDeviceEnumerator());
    return kS_OK;
}

CDeviceEnumerator::~CDeviceEnumerator() = default;

HRESULT CDeviceEnumerator::RegisterEndpointNotificationCallback(IMMNotificationClient* client) {
    S_HUB& hub = Hub();
    CCriticalSectionGuard guard(hub.lock);
    if (client == nullptr || std::find(hub.clients.begin(), hub.clients.end(), client) != hub.clients.end()) {
        return kE_INVALIDARG;
    }
    client->AddRef();
    hub.clients.push_back(client);
    return kS_OK;
}

HRESULT CDeviceEnumerator::UnregisterEndpointNotificationCallback(IMMNotificationClient* client) {
    S_HUB& hub = Hub();
    CCriticalSectionGuard guard(hub.lock);
    const auto found = std::find(hub.clients.begin(), hub.clients.end(), client);
    if (found == hub.clients.end()) {
        return kE_INVALIDARG;
    }
    hub.clients.erase(found);
    client->Release();
    return kS_OK;
}

void CDeviceEnumerator::InjectCreateFailure(HRESULT result) {
    Hub().createFailure.store(result);
}

void PostDeviceRemoved(const char16_t* deviceId) {
    Post([&](IMMNotificationClient* client) { client->OnDeviceRemoved(deviceId); });
}

void PostDeviceStateChanged(const char16_t* deviceId, std::uint32_t newState) {
    Post([&](IMMNotificationClient* client) { client->OnDeviceStateChanged(deviceId, newState); });
}

void PostDevicePropertyChanged(const char16_t* deviceId, const S_PROPERTYKEY& key) {
    Post([&](IMMNotificationClient* client) { client->OnPropertyValueChanged(deviceId, key); });
}

void PostDefaultDeviceChanged(std::uint32_t flow, std::uint32_t role, const char16_t* deviceId) {
    Post([&](IMMNotificationClient* client) { client->OnDefaultDeviceChanged(flow, role, deviceId); });
}

} // namespace plat
