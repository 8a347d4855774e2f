// Tests of the silencer, capture and user effects.
#include "engine/sound/dsp/utility_effects.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace qhgl {
namespace {

void Lock(plat::IXAPO& effect, std::uint16_t channels) {
    const plat::S_WAVEFORMATEX format{plat::kWaveFormatIeeeFloat,
                                      channels,
                                      48000,
                                      48000u * channels * 4,
                                      static_cast<std::uint16_t>(channels * 4),
                                      32,
                                      0};
    plat::S_XAPO_LOCKFORPROCESS_PARAMETERS lock{&format, 256};
    ASSERT_EQ(effect.LockForProcess(1, &lock, 1, &lock), plat::kS_OK);
}

TEST(SoundUtilityEffects, SilencerFollowsItsFlag) {
    std::atomic<std::uint32_t> mute{0};
    CQHSLSilencerEffect silencer(&mute);
    Lock(silencer, 2);
    std::vector<float> samples(8, 0.5f);
    plat::S_XAPO_PROCESS_BUFFER_PARAMETERS buffer{samples.data(), plat::XAPO_BUFFER_VALID, 4};
    silencer.Process(1, &buffer, 1, &buffer, true);
    EXPECT_EQ(buffer.bufferFlags, plat::XAPO_BUFFER_VALID);
    mute = 1;
    silencer.Process(1, &buffer, 1, &buffer, true);
    EXPECT_EQ(buffer.bufferFlags, plat::XAPO_BUFFER_SILENT);
    EXPECT_EQ(samples[0], 0.5f);
}

TEST(SoundUtilityEffects, CaptureRingDropsWhenFullAndMarksSilence) {
    std::vector<std::uint8_t> memory(3 * (16 + 2 * 4 * 4));
    QHSLCaptureRing ring;
    ring.slots = memory.data();
    ring.slotCount = 3;
    ring.slotSize = 16 + 2 * 4 * 4;
    CQHSLCaptureEffect capture(&ring);
    Lock(capture, 2);
    std::vector<float> samples = {1, 2, 3, 4, 5, 6, 7, 8};
    auto pass = [&](std::uint32_t flags, std::uint32_t frames) {
        plat::S_XAPO_PROCESS_BUFFER_PARAMETERS buffer{samples.data(), flags, frames};
        capture.Process(1, &buffer, 1, &buffer, true);
        return buffer.bufferFlags;
    };
    pass(plat::XAPO_BUFFER_VALID, 4);
    EXPECT_EQ(pass(plat::XAPO_BUFFER_SILENT, 4), plat::XAPO_BUFFER_SILENT);
    pass(plat::XAPO_BUFFER_VALID, 4);
    pass(plat::XAPO_BUFFER_VALID, 4); // ring full: dropped
    EXPECT_EQ(ring.filled.load(), 3);
    QHSLCaptureSlotHeader header{};
    std::memcpy(&header, memory.data(), sizeof header);
    EXPECT_EQ(header.sequence, 1);
    EXPECT_EQ(header.byteCount, 32u);
    float first[8];
    std::memcpy(first, memory.data() + 16, sizeof first);
    EXPECT_EQ(first[7], 8.0f);
    std::memcpy(&header, memory.data() + ring.slotSize, sizeof header);
    EXPECT_EQ(header.byteCount, 0u);
    // The consumer frees one slot; the next slot's sequence shows the dropped pass.
    ring.filled.fetch_sub(1);
    pass(plat::XAPO_BUFFER_VALID, 4);
    std::memcpy(&header, memory.data(), sizeof header);
    EXPECT_EQ(header.sequence, 5);
    ring.filled.fetch_sub(1);
    pass(plat::XAPO_BUFFER_VALID, 8); // does not fit a slot: dropped
    EXPECT_EQ(ring.filled.load(), 2);
}

TEST(SoundUtilityEffects, UserCallbackGetsSamplesAndParameters) {
    struct Seen {
        float first = -1.0f;
        std::uint32_t channels = 0;
        std::uint32_t frames = 0;
        std::uint8_t parameter = 0;
    } seen;
    CQHSLUserFxEffect user(
        [](void* self, float* samples, std::uint32_t channels, std::uint32_t frames, const void* parameters) {
            auto* s = static_cast<Seen*>(self);
            s->first = samples[0];
            s->channels = channels;
            s->frames = frames;
            s->parameter = static_cast<const std::uint8_t*>(parameters)[63];
            samples[1] = 9.0f;
        },
        &seen);
    Lock(user, 2);
    std::uint8_t block[64] = {};
    block[63] = 42;
    user.SetParameters(block, sizeof block);
    std::vector<float> samples(8, 0.25f);
    plat::S_XAPO_PROCESS_BUFFER_PARAMETERS buffer{samples.data(), plat::XAPO_BUFFER_SILENT, 4};
    user.Process(1, &buffer, 1, &buffer, true);
    EXPECT_EQ(seen.first, 0.0f); // a silent pass arrives as zeros
    EXPECT_EQ(seen.channels, 2u);
    EXPECT_EQ(seen.frames, 4u);
    EXPECT_EQ(seen.parameter, 42);
    EXPECT_EQ(buffer.bufferFlags, plat::XAPO_BUFFER_VALID);
    EXPECT_EQ(samples[1], 9.0f);
}

} // namespace
} // namespace qhgl
