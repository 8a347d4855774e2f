// The system's mixer thread paced by the output engine's passes on the headless sink's pacing thread, and
// the shutdown order that joins both.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "engine/sound/core/system.h"
#include "engine/sound/output/xaudio2_engine.h"
#include "platform/audio/headless_sink.h"
#include "testing/sound/test_heap.h"

namespace qhgl {
namespace {

TEST(SoundSystemOutput, PassesWakeTheMixerThreadUntilShutdownJoinsEverything) {
    test::CTestSoundHeap heap;
    QHSLCreateDesc desc;
    desc.mainHeap = &heap;
    std::vector<std::uint8_t> block(GetSystemSize());
    CQHSLSystem* system = nullptr;
    ASSERT_EQ(CreateSystem(desc, block.data(), static_cast<std::uint32_t>(block.size()), &system), kQHSLOk);
    ASSERT_EQ(system->StartCommitThread(), kQHSLOk);
    EXPECT_EQ(system->StartCommitThread(), kQHSLAlreadyDone);

    plat::CHeadlessSink sink(2, 48000);
    QHSLEngineHooks hooks;
    hooks.passStart = &CQHSLSystem::RequestCommit;
    hooks.passStartContext = system;
    hooks.passEnd = &CQHSLSystem::CountPass;
    hooks.passEndContext = system;
    std::vector<std::uint8_t> engineBlock(CQHSLXAudio2Engine::QuerySize());
    CQHSLXAudio2Engine* engine = nullptr;
    ASSERT_EQ(CQHSLXAudio2Engine::Create({0, 0, 48000, 0, 0, 2}, 1.0f, &sink, engineBlock.data(),
                                         static_cast<std::uint32_t>(engineBlock.size()), hooks, &engine),
              kQHSLOk);
    system->SetOutputRunning(true);
    ASSERT_EQ(engine->Platform()->StartEngine(), plat::kS_OK);
    ASSERT_TRUE(sink.StartRealTime(480, nullptr));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while ((system->PassCount() < 5 || system->StepBlocks() < 5) &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_GE(system->PassCount(), 5u);
    EXPECT_GE(system->StepBlocks(), 5u);

    // Shutdown: the output first (joining the pacing thread), then the mixer thread.
    CQHSLXAudio2Engine::Destroy(engine, nullptr);
    const std::uint32_t passes = system->PassCount();
    EXPECT_EQ(system->StopCommitThread(), kQHSLOk);
    EXPECT_EQ(system->StopCommitThread(), kQHSLNoOutput);
    EXPECT_EQ(system->PassCount(), passes);
    DestroySystem(system, nullptr);
}

} // namespace
} // namespace qhgl
