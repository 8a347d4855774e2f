// Tests of the output engine over the headless sink: speaker maps, the master connection's matrices,
// operation sets, pass hooks on the pacing thread, device loss and the start and stop sequences.
#include "engine/sound/output/xaudio2_engine.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "engine/sound/output/device_watcher.h"
#include "platform/audio/headless_sink.h"

namespace qhgl {
namespace {

TEST(SoundSpeakerMap, DevicesAndRequestedLayouts) {
    struct Case {
        std::uint32_t mask, channels, requested;
        std::int32_t expected[kQHSLSpeakerCount];
    };
    const Case cases[] = {
        {0, 6, 6, {0, 1, 2, 3, -1, -1, 4, 5}},         // derived 0x60F: the side pair stands in for the back
        {0x4, 1, 8, {-1, -1, -1, -1, -1, -1, -1, -1}}, // no front pair: nothing
        {0x63F, 8, 8, {0, 1, 2, 3, 6, 7, 4, 5}},       {0x63F, 8, 2, {0, 1, -1, -1, -1, -1, -1, -1}},
        {0x63F, 8, 3, {0, 1, -1, 3, -1, -1, -1, -1}},  {0x63F, 8, 5, {0, 1, 2, -1, -1, -1, 4, 5}},
        {0x21B, 5, 8, {0, 1, -1, 2, -1, -1, -1, -1}}, // a lone side-left and back-left count for nothing
    };
    for (const Case& c : cases) {
        std::int32_t map[kQHSLSpeakerCount];
        QHSLBuildSpeakerMap(c.mask, c.channels, c.requested, map);
        for (int i = 0; i < kQHSLSpeakerCount; ++i) {
            EXPECT_EQ(map[i], c.expected[i]) << std::hex << c.mask << " " << c.requested << " speaker " << i;
        }
    }
}

TEST(SoundOperationSets, AdvanceWithBit31AndSkipTheReservedValues) {
    EXPECT_EQ(QHSLNextOperationSet(kQHSLFirstOperationSet), 0x80000001u);
    EXPECT_EQ(QHSLNextOperationSet(0xFFFFFFFEu), 0x80000000u);
    EXPECT_EQ(QHSLNextOperationSet(0x7FFFFFFFu), 0x80000000u);
}

struct EngineBlock {
    std::vector<std::uint8_t> bytes = std::vector<std::uint8_t>(CQHSLXAudio2Engine::QuerySize() + 3);
};

QHSLEngineDesc Desc(std::uint32_t speakers) {
    return {0, 0, 48000, 0, 0, speakers};
}

TEST(SoundOutputEngine, SixChannelBusFoldsIntoTwoRequestedSpeakersOfASevenOneDevice) {
    plat::CHeadlessSink sink(8, 48000);
    EngineBlock block;
    CQHSLXAudio2Engine* engine = nullptr;
    ASSERT_EQ(CQHSLXAudio2Engine::Create(Desc(2), 0.5f, &sink, block.bytes.data() + 3,
                                         static_cast<std::uint32_t>(block.bytes.size() - 3), {}, &engine),
              kQHSLOk);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(engine) % 8, 0u);
    EXPECT_EQ(engine->MasteringDetails().inputChannels, 8u);
    EXPECT_EQ(engine->ProcessorUsed(), 0xFFFFFFFFu);
    plat::IXAudio2SubmixVoice* bus = nullptr;
    ASSERT_EQ(engine->Platform()->CreateSubmixVoice(&bus, 6, 48000, 0, 0, nullptr, nullptr), plat::kS_OK);
    ASSERT_EQ(engine->ConnectMasterBus(bus, 6), kQHSLOk);
    float matrix[8 * 6] = {};
    ASSERT_EQ(bus->GetOutputMatrix(engine->MasteringVoice(), 6, 8, matrix), plat::kS_OK);
    auto at = [&](int speaker, int source) { return matrix[speaker * 6 + source]; };
    for (int side = 0; side < 2; ++side) {
        EXPECT_EQ(at(side, side), 1.0f);
        EXPECT_EQ(at(side, 2), 0.7071f);
        EXPECT_EQ(at(side, 3), 0.5f * 0.7071f);
        EXPECT_EQ(at(side, 4 + side), 0.7071f);
        EXPECT_EQ(at(side, 5 - side), 0.0f);
    }
    for (int speaker = 2; speaker < 8; ++speaker) {
        for (int source = 0; source < 6; ++source) {
            EXPECT_EQ(at(speaker, source), 0.0f);
        }
    }
    EXPECT_EQ(engine->ConnectMasterBus(nullptr, 6), kQHSLBadArgument);
    bus->DestroyVoice();
    void* storage = nullptr;
    EXPECT_EQ(CQHSLXAudio2Engine::Destroy(engine, &storage), kQHSLOk);
    EXPECT_EQ(storage, block.bytes.data() + 3);
}

TEST(SoundOutputEngine, StartStopAndRefusals) {
    plat::CHeadlessSink sink(2, 48000);
    EngineBlock block;
    const auto size = static_cast<std::uint32_t>(block.bytes.size());
    CQHSLXAudio2Engine* engine = nullptr;
    EXPECT_EQ(CQHSLXAudio2Engine::Create(Desc(2), 1.0f, &sink, nullptr, size, {}, &engine), kQHSLBadArgument);
    EXPECT_EQ(CQHSLXAudio2Engine::Create(Desc(2), 1.0f, &sink, block.bytes.data(), 8, {}, &engine),
              kQHSLBadArgument);
    sink.SetDevicePresent(false);
    EXPECT_EQ(CQHSLXAudio2Engine::Create(Desc(2), 1.0f, &sink, block.bytes.data(), size, {}, &engine),
              kQHSLPlatformFailed);
    sink.SetDevicePresent(true);
    ASSERT_EQ(CQHSLXAudio2Engine::Create(Desc(2), 1.0f, &sink, block.bytes.data(), size, {}, &engine),
              kQHSLOk);
    EXPECT_TRUE(engine->IsHealthy());
    EXPECT_EQ(engine->Start(), kQHSLAlreadyDone);
    const std::uint32_t set = engine->OperationSet();
    EXPECT_EQ(set, kQHSLFirstOperationSet);
    EXPECT_EQ(engine->CommitPendingChanges(), kQHSLOk);
    EXPECT_EQ(engine->OperationSet(), set + 1);
    EXPECT_EQ(engine->Stop(), kQHSLOk);
    EXPECT_FALSE(engine->IsHealthy());
    EXPECT_EQ(engine->CommitPendingChanges(), kQHSLNoOutput);
    EXPECT_EQ(engine->ConnectMasterBus(reinterpret_cast<plat::IXAudio2Voice*>(&sink), 2), kQHSLNoOutput);
    EXPECT_EQ(engine->Stop(), kQHSLOk);
    CQHSLXAudio2Engine::Destroy(engine, nullptr);
}

// Passes on the sink's pacing thread reach the hooks; a lost device silences the output and stops the
// passes; stopping joins the thread.
TEST(SoundOutputEngine, PassHooksRunOnThePacingThreadUntilTheDeviceGoes) {
    plat::CHeadlessSink sink(2, 48000);
    std::atomic<int> starts{0};
    std::atomic<int> ends{0};
    QHSLEngineHooks hooks;
    hooks.passStart = [](void* context, std::uint32_t) {
        static_cast<std::atomic<int>*>(context)->fetch_add(1);
    };
    hooks.passStartContext = &starts;
    hooks.passEnd = [](void* context) { static_cast<std::atomic<int>*>(context)->fetch_add(1); };
    hooks.passEndContext = &ends;
    EngineBlock block;
    CQHSLXAudio2Engine* engine = nullptr;
    ASSERT_EQ(CQHSLXAudio2Engine::Create(Desc(2), 1.0f, &sink, block.bytes.data(),
                                         static_cast<std::uint32_t>(block.bytes.size()), hooks, &engine),
              kQHSLOk);
    plat::CAudioEngine& platform = *engine->Platform();
    const plat::S_WAVEFORMATEX format{plat::kWaveFormatIeeeFloat, 1, 48000, 192000, 4, 32, 0};
    plat::IXAudio2SourceVoice* voice = nullptr;
    ASSERT_EQ(platform.CreateSourceVoice(&voice, &format, 0, 1.0f, nullptr, nullptr, nullptr), plat::kS_OK);
    const std::vector<float> ones(48000, 1.0f);
    plat::S_XAUDIO2_BUFFER buffer{};
    buffer.audioData = reinterpret_cast<const std::uint8_t*>(ones.data());
    buffer.audioBytes = 48000 * 4;
    ASSERT_EQ(voice->SubmitSourceBuffer(&buffer), plat::kS_OK);
    ASSERT_EQ(voice->Start(), plat::kS_OK);
    ASSERT_EQ(platform.StartEngine(), plat::kS_OK);

    std::atomic<float> last{0.0f};
    ASSERT_TRUE(sink.StartRealTime(240, [&](const float* frames, std::uint32_t) { last.store(frames[0]); }));
    while (starts.load() < 3) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(last.load(), 1.0f);
    CQHSLXAudio2Engine::DeviceGone(engine, u"another device");
    EXPECT_TRUE(engine->IsHealthy());
    CQHSLXAudio2Engine::DeviceGone(engine, u"headless");
    EXPECT_FALSE(engine->IsHealthy());
    EXPECT_TRUE(engine->IsDeviceLost());
    std::this_thread::sleep_for(std::chrono::milliseconds(15));
    const int passes = starts.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(15));
    EXPECT_EQ(starts.load(), passes);
    EXPECT_EQ(last.load(), 0.0f);
    EXPECT_EQ(engine->PassCount(), static_cast<std::uint32_t>(passes));
    voice->DestroyVoice();
    CQHSLXAudio2Engine::Destroy(engine, nullptr); // closes the sink, joining its thread
    EXPECT_FALSE(sink.IsOpen());
    EXPECT_EQ(ends.load(), starts.load());
}

} // namespace
} // namespace qhgl

namespace qhgl {
namespace {

TEST(SoundDeviceWatcher, OnlyLossesOfTheDeviceInUseReachTheEngine) {
    CQHSLDeviceWatcher* watcher = CQHSLDeviceWatcher::Instance();
    plat::CDeviceEnumerator::InjectCreateFailure(plat::kE_FAIL);
    EXPECT_EQ(watcher->Register(), plat::kE_FAIL);
    EXPECT_EQ(watcher->RegisterForLibrary(), kQHSLWatcherFailed);
    EXPECT_FALSE(watcher->IsRegistered());
    plat::CDeviceEnumerator::InjectCreateFailure(plat::kS_OK);
    ASSERT_EQ(watcher->Register(), plat::kS_OK);
    EXPECT_EQ(watcher->Register(), 1);

    plat::CHeadlessSink sink(2, 48000);
    EngineBlock block;
    CQHSLXAudio2Engine* engine = nullptr;
    ASSERT_EQ(CQHSLXAudio2Engine::Create(Desc(2), 1.0f, &sink, block.bytes.data(),
                                         static_cast<std::uint32_t>(block.bytes.size()), {}, &engine),
              kQHSLOk);
    plat::S_PROPERTYKEY otherKey = plat::kPKEY_AudioEngine_DeviceFormat;
    otherKey.pid = 1;
    plat::PostDeviceStateChanged(u"headless", plat::kDEVICE_STATE_ACTIVE);
    plat::PostDeviceStateChanged(u"headless", plat::kDEVICE_STATE_DISABLED | plat::kDEVICE_STATE_UNPLUGGED);
    plat::PostDevicePropertyChanged(u"headless", otherKey);
    plat::PostDefaultDeviceChanged(0, 0, u"headless");
    plat::PostDeviceRemoved(u"elsewhere");
    EXPECT_TRUE(engine->IsHealthy());
    sink.SetDevicePresent(false); // the sink posts the removal
    EXPECT_FALSE(engine->IsHealthy());
    EXPECT_TRUE(engine->IsDeviceLost());
    CQHSLXAudio2Engine::Destroy(engine, nullptr);
    // No engine: a notice finds no handler.
    plat::PostDevicePropertyChanged(u"headless", plat::kPKEY_AudioEngine_DeviceFormat);
    EXPECT_EQ(watcher->Unregister(), kQHSLOk);
    EXPECT_FALSE(watcher->IsRegistered());
}

} // namespace
} // namespace qhgl
