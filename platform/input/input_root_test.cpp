// Input root on the headless backend: version check, keyboard and mouse present, no controllers.
#include "platform/input/input_root.h"

#include <gtest/gtest.h>

#include "platform/window/display.h"

namespace plat {
namespace {

TEST(InputRoot, HeadlessRootListsKeyboardAndMouseOnly) {
    ForceHeadlessDisplay();
    EXPECT_EQ(CInputRoot::Create(0x0700), nullptr);
    CInputRoot* root = CInputRoot::Create(kInputInterfaceVersion);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->EnumDevices(E_INPUT_DEVICE_KIND::KEYBOARD).size(), 1u);
    EXPECT_EQ(root->EnumDevices(E_INPUT_DEVICE_KIND::MOUSE).size(), 1u);
    EXPECT_TRUE(root->EnumDevices(E_INPUT_DEVICE_KIND::GAME_CONTROLLER).empty());
    root->Release();
}

} // namespace
} // namespace plat
