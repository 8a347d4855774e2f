// Tests of input requests: the value checks in their order, and the refusals while no stream channel group
// can carry an input voice.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/sound/core/system.h"
#include "testing/sound/test_heap.h"

namespace qhgl {
namespace {

QHSLInputRequest ValidRequest() {
    QHSLInputRequest request{};
    request.kind = 2;
    request.channels = 2;
    request.format = 1;
    request.channelMask = 0x3;
    request.sampleRate = 48000;
    request.bufferCount = 3;
    request.bufferFrames = 480;
    request.channelGroupId = 0x77;
    request.levels[0] = request.levels[1] = request.levels[2] = 1.0f;
    request.levels[3] = -1.0f;
    request.lowPass = 23500.0f;
    request.mixEntryId = 0x10;
    return request;
}

TEST(SoundInputVoices, RequestsAreCheckedBeforeAnyLookUp) {
    constexpr std::uint32_t kBothKinds = 0x4 | 0x8;
    struct Case {
        const char* what;
        void (*change)(QHSLInputRequest&);
        std::uint32_t options;
        QHSLResult expected;
    };
    const Case cases[] = {
        {"valid", [](QHSLInputRequest&) {}, kBothKinds, kQHSLOk},
        {"kind 2 not enabled", [](QHSLInputRequest&) {}, 0x8, kQHSLUnsupportedFormat},
        {"kind 36 enabled", [](QHSLInputRequest& r) { r.kind = 36; }, 0x8, kQHSLOk},
        {"unknown kind", [](QHSLInputRequest& r) { r.kind = 3; }, kBothKinds, kQHSLUnsupportedFormat},
        {"six channels", [](QHSLInputRequest& r) { r.channels = 6, r.channelMask = 0x3f; }, kBothKinds,
         kQHSLOk},
        {"three channels", [](QHSLInputRequest& r) { r.channels = 3, r.channelMask = 0; }, kBothKinds,
         kQHSLChannelCount},
        {"nine channels", [](QHSLInputRequest& r) { r.channels = 9, r.channelMask = 0; }, kBothKinds,
         kQHSLChannelCount},
        {"mask of other width", [](QHSLInputRequest& r) { r.channelMask = 0x7; }, kBothKinds,
         kQHSLChannelCount},
        {"no mask", [](QHSLInputRequest& r) { r.channelMask = 0; }, kBothKinds, kQHSLOk},
        {"no format", [](QHSLInputRequest& r) { r.format = 0; }, kBothKinds, kQHSLBadArgument},
        {"one buffer", [](QHSLInputRequest& r) { r.bufferCount = 1; }, kBothKinds, kQHSLBadArgument},
        {"no buffer length", [](QHSLInputRequest& r) { r.bufferFrames = 0; }, kBothKinds, kQHSLBadArgument},
        {"level above 1", [](QHSLInputRequest& r) { r.levels[1] = 1.5f; }, kBothKinds, kQHSLBadArgument},
        {"NaN pan", [](QHSLInputRequest& r) { r.levels[3] = std::nanf(""); }, kBothKinds, kQHSLBadArgument},
        {"low-pass below 20", [](QHSLInputRequest& r) { r.lowPass = 10.0f; }, kBothKinds, kQHSLBadArgument},
        {"high-pass above 23500", [](QHSLInputRequest& r) { r.highPass = 24000.0f; }, kBothKinds,
         kQHSLBadArgument},
    };
    for (const Case& c : cases) {
        QHSLInputRequest request = ValidRequest();
        c.change(request);
        EXPECT_EQ(QHSLValidateInputRequest(request, c.options), c.expected) << c.what;
    }
}

TEST(SoundInputVoices, NoGroupCarriesAnInputYet) {
    test::CTestSoundHeap heap;
    QHSLCreateDesc desc;
    desc.mainHeap = &heap;
    desc.options = 0x4;
    std::vector<std::uint8_t> block(GetSystemSize());
    CQHSLSystem* system = nullptr;
    ASSERT_EQ(CreateSystem(desc, block.data(), static_cast<std::uint32_t>(block.size()), &system), kQHSLOk);
    IQHSLSystem& api = *system;
    const QHSLInputRequest request = ValidRequest();
    std::uint32_t handle = 0;
    EXPECT_EQ(api.PlayInput(nullptr, &handle), kQHSLBadArgument);
    EXPECT_EQ(api.PlayInput(&request, nullptr), kQHSLBadArgument);
    QHSLInputRequest disabled = request;
    disabled.kind = 36; // option bit 3 is clear
    EXPECT_EQ(api.PlayInput(&disabled, nullptr), kQHSLUnsupportedFormat);
    EXPECT_EQ(api.PlayInput(&request, &handle), kQHSLBadArgument);
    EXPECT_EQ(handle, 0u);
    EXPECT_EQ(api.SubmitInputFrames(0, 480, false), kQHSLNoSuchObject);
    EXPECT_EQ(api.SubmitInputFrames(0x30000001, 480, true), kQHSLNoSuchObject);
    DestroySystem(system, nullptr);
}

} // namespace
} // namespace qhgl
