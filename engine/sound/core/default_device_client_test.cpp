// Tests of the default-device client through the platform's endpoint notices.
#include "engine/sound/core/default_device_client.h"

#include <gtest/gtest.h>

#include <memory>

namespace qhgl {
namespace {

TEST(SoundDefaultDeviceClient, OnlyTheConsoleRenderDefaultRaisesTheFlag) {
    CQHSLDefaultDeviceClient client;
    std::unique_ptr<plat::CDeviceEnumerator> enumerator;
    ASSERT_EQ(plat::CDeviceEnumerator::Create(&enumerator), plat::kS_OK);
    ASSERT_EQ(enumerator->RegisterEndpointNotificationCallback(&client), plat::kS_OK);
    plat::PostDefaultDeviceChanged(1, 0, u"mic");
    plat::PostDefaultDeviceChanged(0, 1, u"speakers");
    plat::PostDefaultDeviceChanged(0, 2, u"speakers");
    plat::PostDeviceRemoved(u"speakers");
    EXPECT_FALSE(client.DefaultChanged());
    plat::PostDefaultDeviceChanged(0, 0, u"speakers");
    plat::PostDefaultDeviceChanged(0, 0, u"headphones");
    EXPECT_TRUE(client.TakeDefaultChanged());
    EXPECT_FALSE(client.DefaultChanged());
    EXPECT_EQ(enumerator->UnregisterEndpointNotificationCallback(&client), plat::kS_OK);

    void* object = nullptr;
    EXPECT_EQ(client.QueryInterface(plat::kIID_IXAPO, &object), plat::kE_NOINTERFACE);
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(client.QueryInterface(plat::kIID_IMMNotificationClient, &object), plat::kS_OK);
    EXPECT_EQ(object, static_cast<plat::IMMNotificationClient*>(&client));
    EXPECT_EQ(client.Release(), 1u);
    EXPECT_EQ(client.Release(), 0u); // frees nothing: the object is still usable
    EXPECT_EQ(client.AddRef(), 1u);
}

} // namespace
} // namespace qhgl
