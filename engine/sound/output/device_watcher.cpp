// The device watcher's notices, registration and handler slot.
#include "engine/sound/output/device_watcher.h"

namespace qhgl {

CQHSLDeviceWatcher* CQHSLDeviceWatcher::Instance() {
    static CQHSLDeviceWatcher watcher;
    return &watcher;
}

CQHSLDeviceWatcher::~CQHSLDeviceWatcher() {
    Unregister();
}

plat::HRESULT CQHSLDeviceWatcher::QueryInterface(const plat::S_GUID& iid, void** object) {
    if (object == nullptr) {
        return plat::kE_INVALIDARG;
    }
    if (iid == plat::kIID_IUnknown || iid == plat::kIID_IMMNotificationClient) {
        AddRef();
        *object = static_cast<plat::IMMNotificationClient*>(this);
        return plat::kS_OK;
    }
    *object = nullptr;
    return plat::kE_NOINTERFACE;
}

void CQHSLDeviceWatcher::Notify(const char16_t* deviceId) {
    CQHSLScopedLock lock(&m_lock);
    if (m_handler != nullptr) {
        m_handler(m_context, deviceId);
    }
}

plat::HRESULT CQHSLDeviceWatcher::OnDeviceStateChanged(const char16_t* deviceId, std::uint32_t newState) {
    if (newState == plat::kDEVICE_STATE_DISABLED || newState == plat::kDEVICE_STATE_NOTPRESENT ||
        newState == plat::kDEVICE_STATE_UNPLUGGED) {
        Notify(deviceId);
    }
    return plat::kS_OK;
}

plat::HRESULT CQHSLDeviceWatcher::OnDeviceRemoved(const char16_t* deviceId) {
    Notify(deviceId);
    return plat::kS_OK;
}

plat::HRESULT CQHSLDeviceWatcher::OnPropertyValueChanged(const char16_t* deviceId,
                                                         const plat::S_PROPERTYKEY& key) {
    if (key == plat::kPKEY_AudioEngine_DeviceFormat) {
        Notify(deviceId);
    }
    return plat::kS_OK;
}

plat::HRESULT CQHSLDeviceWatcher::Register() {
    if (m_enumerator != nullptr) {
        return 1;
    }
    std::unique_ptr<plat::CDeviceEnumerator> enumerator;
    if (const plat::HRESULT result = plat::CDeviceEnumerator::Create(&enumerator); result != plat::kS_OK) {
        return result;
    }
    if (const plat::HRESULT result = enumerator->RegisterEndpointNotificationCallback(this);
        result != plat::kS_OK) {
        return result;
    }
    m_enumerator = std::move(enumerator);
    return plat::kS_OK;
}

QHSLResult CQHSLDeviceWatcher::RegisterForLibrary() {
    return Register() < 0 ? kQHSLWatcherFailed : kQHSLOk;
}

QHSLResult CQHSLDeviceWatcher::Unregister() {
    if (m_enumerator != nullptr) {
        m_enumerator->UnregisterEndpointNotificationCallback(this);
        m_enumerator.reset();
    }
    return kQHSLOk;
}

void CQHSLDeviceWatcher::SetHandler(QHSLDeviceGoneHandler handler, void* context) {
    CQHSLScopedLock lock(&m_lock);
    m_handler = handler;
    m_context = context;
}

} // namespace qhgl
