// The default-device client's identity and its one notice.
#include "engine/sound/core/default_device_client.h"

namespace qhgl {

plat::HRESULT CQHSLDefaultDeviceClient::QueryInterface(const plat::S_GUID& iid, void** object) {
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

plat::HRESULT CQHSLDefaultDeviceClient::OnDefaultDeviceChanged(std::uint32_t flow, std::uint32_t role,
                                                               const char16_t*) {
    constexpr std::uint32_t kRender = 0;
    constexpr std::uint32_t kConsole = 0;
    if (flow == kRender && role == kConsole) {
        m_defaultChanged.exchange(1);
    }
    return plat::kS_OK;
}

} // namespace qhgl
