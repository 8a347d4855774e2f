// Buffered devices: events only while acquired, buffer overflow, lost devices; layout tables.
#include "platform/input/buffered_device.h"

#include <gtest/gtest.h>

#include "platform/input/input_root.h"
#include "platform/window/display.h"

namespace plat {
namespace {

TEST(BufferedDevice, EventsFlowWhileAcquiredAndOverflowKeepsTheOldest) {
    ForceHeadlessDisplay();
    CInputRoot* root = CInputRoot::Create(kInputInterfaceVersion);
    CBufferedInputDevice* keyboard = CBufferedInputDevice::Create(root, E_SYSTEM_DEVICE::KEYBOARD);
    ASSERT_NE(keyboard, nullptr);
    keyboard->SetBufferSize(3);
    PushKeyboardEvent(0x1E, true); // not acquired: lost
    S_DEVICE_EVENT events[8];
    uint32_t count = 8;
    EXPECT_EQ(keyboard->GetDeviceData(events, &count), E_DEVICE_RESULT::NOT_ACQUIRED);
    ASSERT_EQ(keyboard->Acquire(), E_DEVICE_RESULT::OK);
    for (uint32_t scan : {0x10u, 0x11u, 0x12u, 0x13u}) {
        PushKeyboardEvent(scan, true);
    }
    PushMouseEvent(kMouseOffsetX, 5); // another kind
    count = 8;
    EXPECT_EQ(keyboard->GetDeviceData(events, &count), E_DEVICE_RESULT::BUFFER_OVERFLOW);
    ASSERT_EQ(count, 3u);
    EXPECT_EQ(events[0].offset, 0x10u);
    EXPECT_EQ(events[0].data, 0x80u);
    EXPECT_EQ(events[2].offset, 0x12u);
    LoseDevices(E_SYSTEM_DEVICE::KEYBOARD);
    count = 8;
    EXPECT_EQ(keyboard->GetDeviceData(events, &count), E_DEVICE_RESULT::NOT_ACQUIRED);
    EXPECT_FALSE(keyboard->IsAcquired());
    keyboard->Release();
    root->Release();
}

TEST(BufferedDevice, LayoutsMapScanCodesToVirtualKeys) {
    EXPECT_EQ(MapScanCodeToVirtualKey(0x1E, "00000409"), static_cast<uint32_t>('A'));
    EXPECT_EQ(MapScanCodeToVirtualKey(0x1A, "00000409"), 0xDBu);
    EXPECT_EQ(MapScanCodeToVirtualKey(0x1A, "00000411"), 0xC0u);
    EXPECT_EQ(MapScanCodeToVirtualKey(0x1E, "00000407"), static_cast<uint32_t>('A'));
    EXPECT_EQ(MapScanCodeToVirtualKey(0xC8, "00000409"), 0u); // extended codes map to nothing
    EXPECT_EQ(GetKeyboardLayoutName(), "00000409");
    SetKeyboardLayoutNameForTest("00000411");
    EXPECT_EQ(GetKeyboardLayoutName(), "00000411");
    SetKeyboardLayoutNameForTest("00000409");
}

} // namespace
} // namespace plat
