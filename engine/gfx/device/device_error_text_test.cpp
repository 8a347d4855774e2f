// Error texts of device result codes and the profile-event library of the device.
#include "engine/gfx/device/device_error_text.h"

#include "testing/gfx/device_test.h"

#include <cstring>
#include <string>
#include <thread>

namespace qhgl::test {
namespace {

using plat::d3d11::CTestFace;
namespace d = plat::d3d11;

struct S_TEXT_CASE {
    u32 code;
    const char* text;
};

TEST(DeviceErrorText, TableTextsForTheListedCodes) {
    CTestFace::Get().Reset();
    const S_TEXT_CASE cases[] = {
        {0x087A0002u, "Target window is clipped."},
        {0x087A0004u, ""},
        {0x087A0006u, ""},
        {0x087A0008u, "Display mode is changing"},
        {0x887A0005u, "Hardware device removed."},
        {0x887A0007u, "Device reset due to a badly formed commant."},
        {0x887A000Bu, "The requested functionality is not supported by the device or the driver."},
        {0x887A0022u, "The requested functionality is not supported by the device or the driver."},
        {0x887A0024u, "Remote desktop client is out of memory."},
        {0x887C0003u, "Therea are too many unique view objects."},
        {0x887C0004u, "Deferred context requires Map-Discard usage pattern"},
        {0x887A0008u, "Unknown Error"}, // between listed codes
        {0x80004005u, "Unknown Error"},
    };
    for (const S_TEXT_CASE& c : cases)
        EXPECT_STREQ(GetErrorText(d::HRESULT(c.code)), c.text) << std::hex << c.code;
    // Long texts are kept whole in the thread's buffer.
    const std::string erroneous = GetErrorText(d::HRESULT(0x887A0001u));
    EXPECT_EQ(erroneous.rfind("The application has made an erroneous API call", 0), 0u);
    EXPECT_EQ(erroneous.substr(erroneous.size() - 21), " further information.");
}

TEST(DeviceErrorText, SystemTextWinsAndBuffersAreCut) {
    CTestFace::Get().Reset();
    CTestFace::Get().SetSystemMessage(d::HRESULT(0x887A0005u), "The system's own text.");
    EXPECT_STREQ(GetErrorText(d::HRESULT(0x887A0005u)), "The system's own text.");
    char small[8];
    std::memset(small, 'x', sizeof small);
    EXPECT_EQ(FormatErrorText(d::HRESULT(0x12345678), small, sizeof small), small);
    EXPECT_STREQ(small, "Unknown");
    char one[1] = {'x'};
    FormatErrorText(d::HRESULT(0x887A0002u), one, 1);
    EXPECT_EQ(one[0], '\0');
    EXPECT_EQ(FormatErrorText(d::HRESULT(0x887A0002u), nullptr, 0), nullptr);
    CTestFace::Get().Reset();
}

TEST(DeviceErrorText, EachThreadHasItsOwnBuffer) {
    const char* mine = GetErrorText(d::HRESULT(0x887A0004u));
    const char* theirs = nullptr;
    std::thread other([&] { theirs = GetErrorText(d::HRESULT(0x887A0005u)); });
    other.join();
    EXPECT_NE(mine, theirs);
    EXPECT_STREQ(mine, "Unsupported.");
}

TEST_F(DeviceTest, ProfileEventFunctionsLoadOnceAndRetryAfterFailure) {
    ASSERT_TRUE(Start());
    d::ProfileBeginEventFunction begin = nullptr;
    d::ProfileEndEventFunction end = nullptr;
    CTestFace::Get().m_profileLibraryMissing = true;
    EXPECT_FALSE(m_device->LoadProfileEventFunctions(&begin, &end));
    EXPECT_EQ(begin, nullptr);
    CTestFace::Get().m_profileLibraryMissing = false;
    ASSERT_TRUE(m_device->LoadProfileEventFunctions(&begin, &end));
    ASSERT_NE(begin, nullptr);
    ASSERT_NE(end, nullptr);
    EXPECT_TRUE(m_device->LoadProfileEventFunctions(&begin, &end));
    EXPECT_EQ(CTestFace::Get().m_loadedLibraries.load(), 1); // loaded once, kept
    begin(0xFFFFFFFFu, L"frame");
    end();
    EXPECT_EQ(CTestFace::Get().CallsNamed("D3DPERF_EndEvent").size(), 1u);
    ReleaseEngineObjectRef(m_device);
    m_device = nullptr;
    EXPECT_EQ(CTestFace::Get().m_loadedLibraries.load(), 0); // freed with the device
}

} // namespace
} // namespace qhgl::test
