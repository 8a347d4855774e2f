// Machine values: the system's store answers, size limits, the test face, GUID shape.
#include "platform/sysinfo/system_info.h"

#include <gtest/gtest.h>

namespace plat {
namespace {

TEST(SystemInfo, StoreAnswersKnownKeysWithinTheSizeLimit) {
    SetMachineValues({{std::string(kBiosKey) + "\\BIOSVersion", "1.2.3"}}, 4096);
    std::string value;
    EXPECT_TRUE(ReadMachineString(kBiosKey, "BIOSVersion", &value, 512));
    EXPECT_EQ(value, "1.2.3");
    EXPECT_FALSE(ReadMachineString(kBiosKey, "BIOSVersion", &value, 5)); // no room for the terminator
    EXPECT_FALSE(ReadMachineString(kBiosKey, "BIOSReleaseDate", &value, 512));
    EXPECT_EQ(GetTotalPhysicalMemory(), 4096u);
    ResetMachineValues();
    EXPECT_GT(GetTotalPhysicalMemory(), 0u);
}

TEST(SystemInfo, GuidsAreRandomVersionFour) {
    S_GUID a, b;
    ASSERT_TRUE(CreateGuid(&a));
    ASSERT_TRUE(CreateGuid(&b));
    EXPECT_EQ(a.data3 >> 12, 4);
    EXPECT_EQ(a.data4[0] & 0xC0, 0x80);
    EXPECT_FALSE(a.data1 == b.data1 && a.data2 == b.data2 && a.data3 == b.data3);
    EXPECT_FALSE(CreateGuid(nullptr));
}

} // namespace
} // namespace plat
