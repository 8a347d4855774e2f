// The system's mixer thread paced by the output engine's passes on the headless sink's pacing thread, and
// the shutdown order that joins both.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "engine/sound/core/bank.h"
#include "engine/sound/core/system.h"
#include "engine/sound/output/bus_map_instance.h"
#include "engine/sound/output/bus_ramp.h"
#include "engine/sound/output/mixer_graph.h"
#include "engine/sound/output/system_output.h"
#include "engine/sound/output/xaudio2_engine.h"
#include "platform/audio/headless_sink.h"
#include "testing/sound/bank_writer.h"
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

namespace qhgl {
namespace {

TEST(SoundSystemOutput, StartingTheOutputFromTheMainBankPacesBothLibraryThreads) {
    test::CTestSoundHeap heap;
    const std::vector<std::uint8_t> bank =
        test::CQHSRBankWriter(kQHSRMixingBank).AddOutputSetup(2, 2, {{0, 1, {1}}, {7, 0, {}}}).Build();
    QHSLCreateDesc desc;
    desc.mainHeap = &heap;
    desc.mainBank = bank.data();
    desc.mainBankSize = static_cast<std::uint32_t>(bank.size());
    std::vector<std::uint8_t> block(GetSystemSize());
    CQHSLSystem* system = nullptr;
    ASSERT_EQ(CreateSystem(desc, block.data(), static_cast<std::uint32_t>(block.size()), &system), kQHSLOk);
    struct Listener final : IQHSLOutputListener {
        void OnOutputStarted() override { ++started; }
        void OnOutputStopped() override { ++stopped; }
        int started = 0;
        int stopped = 0;
    } listener;
    ASSERT_TRUE(system->AddOutputListener(&listener));
    std::atomic<std::uint32_t> frames{0};
    ASSERT_EQ(system->SetEventCallback(
                  [](CQHSLSystem*, std::uint64_t user, std::uint32_t n) {
                      reinterpret_cast<std::atomic<std::uint32_t>*>(user)->fetch_add(n);
                  },
                  reinterpret_cast<std::uint64_t>(&frames)),
              kQHSLOk);
    ASSERT_EQ(system->StartCommitThread(), kQHSLOk);
    ASSERT_EQ(system->StartUpdateThread(), kQHSLOk);

    IQHSLSystem& api = *system;
    EXPECT_EQ(api.GetOutputState(), kQHSLNoOutput);
    plat::CHeadlessSink sink(2, 48000);
    {
        CQHSLSystemOutput output(system);
        ASSERT_EQ(output.Start(&sink), kQHSLOk);
        EXPECT_EQ(api.GetOutputState(), kQHSLOk);
        EXPECT_EQ(output.Start(&sink), kQHSLAlreadyDone);
        EXPECT_EQ(listener.started, 1);
        ASSERT_NE(output.Graph(), nullptr);
        EXPECT_EQ(output.Graph()->GetBusCount(), 2u);
        EXPECT_NE(output.SamplePool(), nullptr);
        EXPECT_EQ(output.Monitor().MonitorCount(CQHSLOutputMonitor::EKind::Mix), 1u);
        std::atomic<int> batchCalls{0};
        QHSLStepCallback batch[2] = {
            {&batchCalls,
             [](void* user, CQHSLMixerGraph*) { static_cast<std::atomic<int>*>(user)->fetch_add(1); }},
            {nullptr, nullptr}};
        // The output's own buffer waits free for the update pass; the test's batch stands in for a filled
        // one.
        ASSERT_NE(output.Callbacks().TakeFree(), nullptr);
        output.Callbacks().Publish(batch);
        ASSERT_TRUE(sink.StartRealTime(480, nullptr));
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (frames.load() < 5 * 480 && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        EXPECT_GE(frames.load(), 5u * 480u);        // passes -> mixer steps -> update passes -> the host
        EXPECT_GE(output.TotalFrames(), 5u * 480u); // the mixer thread ran the output's step
        EXPECT_EQ(batchCalls.load(), 1);            // the batch ran once and went back free
        EXPECT_EQ(output.Stop(), kQHSLOk);
        EXPECT_EQ(output.Callbacks().TakeFree(), batch);
        EXPECT_EQ(listener.stopped, 1);
        EXPECT_EQ(api.GetOutputState(), kQHSLNoOutput);
    }
    EXPECT_EQ(system->StopUpdateThread(), kQHSLOk);
    EXPECT_EQ(system->StopCommitThread(), kQHSLOk);
    EXPECT_EQ(heap.LiveBlocks(), 1u); // the copied main bank; the output's blocks went back
    DestroySystem(system, nullptr);
}

} // namespace
} // namespace qhgl

namespace qhgl {
namespace {

TEST(SoundSystemOutput, BlocksRenderedByHandAreExactlyTheOnesAskedFor) {
    test::CTestSoundHeap heap;
    const std::vector<std::uint8_t> bank =
        test::CQHSRBankWriter(kQHSRMixingBank).AddOutputSetup(2, 2, {{0, 1, {1}}, {7, 0, {}}}).Build();
    QHSLCreateDesc desc;
    desc.mainHeap = &heap;
    desc.mainBank = bank.data();
    desc.mainBankSize = static_cast<std::uint32_t>(bank.size());
    std::vector<std::uint8_t> block(GetSystemSize());
    CQHSLSystem* system = nullptr;
    ASSERT_EQ(CreateSystem(desc, block.data(), static_cast<std::uint32_t>(block.size()), &system), kQHSLOk);
    IQHSLSystem& api = *system;
    std::uint64_t played = 0;
    EXPECT_EQ(api.BeginManualRender(), kQHSLNoOutput);
    EXPECT_EQ(api.EndManualRender(), kQHSLNoOutput);
    EXPECT_EQ(api.AddManualRenderBlocks(1), kQHSLNoOutput);
    EXPECT_EQ(api.GetPlayedFrames(&played), kQHSLNotStepped);
    ASSERT_EQ(system->StartCommitThread(), kQHSLOk);
    ASSERT_EQ(system->StartUpdateThread(), kQHSLOk);

    plat::CHeadlessSink sink(2, 48000);
    {
        CQHSLSystemOutput output(system);
        ASSERT_EQ(output.Start(&sink), kQHSLOk);
        EXPECT_EQ(api.AddManualRenderBlocks(1), kQHSLNotStepped);
        ASSERT_EQ(api.BeginManualRender(), kQHSLOk);
        EXPECT_EQ(api.BeginManualRender(), kQHSLAlreadyStepped);
        // The device keeps pulling, but hears silence: no paced step runs.
        ASSERT_TRUE(sink.StartRealTime(480, nullptr));
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        EXPECT_EQ(output.TotalFrames(), 0u);
        EXPECT_EQ(api.AddManualRenderBlocks(0), kQHSLOk);

        ASSERT_EQ(api.AddManualRenderBlocks(3), kQHSLOk); // returns once the three are rendered
        EXPECT_EQ(output.TotalFrames(), 3u * 480u);
        ASSERT_EQ(api.GetPlayedFrames(&played), kQHSLOk);
        EXPECT_EQ(played, 3u * 480u);
        ASSERT_EQ(api.AddManualRenderBlocks(2), kQHSLOk);
        EXPECT_EQ(output.TotalFrames(), 5u * 480u);

        // Ending gives the pacing back to the device.
        ASSERT_EQ(api.EndManualRender(), kQHSLOk);
        EXPECT_EQ(api.EndManualRender(), kQHSLOk);
        EXPECT_EQ(api.AddManualRenderBlocks(1), kQHSLNotStepped);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (output.TotalFrames() < 8u * 480u && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        EXPECT_GE(output.TotalFrames(), 8u * 480u);

        // Stopping the output while rendering by hand ends that rendering.
        ASSERT_EQ(api.BeginManualRender(), kQHSLOk);
        sink.StopRealTime();
        EXPECT_EQ(output.Stop(), kQHSLOk);
        EXPECT_FALSE(system->IsManualRender());
        EXPECT_EQ(api.BeginManualRender(), kQHSLNoOutput);
    }
    EXPECT_EQ(system->StopUpdateThread(), kQHSLOk);
    EXPECT_EQ(system->StopCommitThread(), kQHSLOk);
    DestroySystem(system, nullptr);
}

// An effect module over a running output: the host's update starts its tasks, the pass admits it to mixing
// and steps its ramp into the mixer's callback batch, and once the mixer ran the last item the module
// retires, leaving its definition's id on the bus.
TEST(SoundSystemOutput, ModulesMixThroughTheCallbackBatchAndRetire) {
    test::CTestSoundHeap heap;
    test::CTestSoundHeap objects;
    const std::vector<std::uint8_t> bank =
        test::CQHSRBankWriter(kQHSRMixingBank).AddOutputSetup(2, 2, {{0, 1, {1}}, {7, 0, {}}}).Build();
    test::CQHSRBankWriter writer(kQHSRMixingBank);
    writer.Add(
        test::CQHSRChunk(0x6d8c8f46, 40).Word(8, 0x51).Word(16, kQHSLRampDetector).Word(20, 32).Word(24, 8));
    const std::vector<std::uint8_t> modules = writer.Build();
    QHSLCreateDesc desc;
    desc.mainHeap = &heap;
    desc.objectHeap = &objects;
    desc.mainBank = bank.data();
    desc.mainBankSize = static_cast<std::uint32_t>(bank.size());
    std::vector<std::uint8_t> block(GetSystemSize());
    CQHSLSystem* system = nullptr;
    ASSERT_EQ(CreateSystem(desc, block.data(), static_cast<std::uint32_t>(block.size()), &system), kQHSLOk);
    const QHSLBusRecord buses[2] = {{0x100, 0, {}}, {0x101, 0, {}}};
    system->SetOutputTables(buses, 2, nullptr, 0);
    CQHSLBank* loaded = nullptr;
    ASSERT_EQ(system->LoadBank(modules.data(), static_cast<std::uint32_t>(modules.size()), &loaded, nullptr),
              kQHSLOk);
    ASSERT_NE(system->FindBusMapEntry(0x51), nullptr);
    system->FindBusMapEntry(0x51)->slots[0] = 1;
    ASSERT_EQ(system->StartCommitThread(), kQHSLOk);
    ASSERT_EQ(system->StartUpdateThread(), kQHSLOk);
    plat::CHeadlessSink sink(2, 48000);
    {
        CQHSLSystemOutput output(system);
        ASSERT_EQ(output.Start(&sink), kQHSLOk);
        std::uint32_t handle = 0;
        ASSERT_EQ(system->CreateModule(0x51, 0.0f, &handle), kQHSLOk);
        EXPECT_EQ(system->FindBusMapInstance(handle)->list, EQHSLModuleList::Waiting);
        ASSERT_EQ(system->Update(), kQHSLOk); // starts the module's tasks
        ASSERT_TRUE(sink.StartRealTime(480, nullptr));
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (system->FinishedBusEntry(1) == 0 && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        EXPECT_EQ(system->FinishedBusEntry(1), 0x51u);
        EXPECT_EQ(system->FinishedBusEntry(0), 0u);
        EXPECT_EQ(output.Stop(), kQHSLOk);
        EXPECT_EQ(system->StopUpdateThread(), kQHSLOk);
        EXPECT_EQ(system->FindBusMapInstance(handle)->list, EQHSLModuleList::Retired);
    }
    EXPECT_EQ(system->StopCommitThread(), kQHSLOk);
    DestroySystem(system, nullptr);
    EXPECT_EQ(objects.LiveBlocks(), 0u);
}

// Releasing a mixing module while its ramp waits in the callback batch: its entry leaves the batch, the
// other module's entry moves up (the batch is not cut short), and the mixer's next run touches only live
// ramps. Then releases racing the mixer's own runs,
// with the device pacing the steps.
TEST(SoundSystemOutput, ReleasingAMixingModuleTakesItsRampsOutOfTheCallbackBatch) {
    test::CTestSoundHeap heap;
    test::CTestSoundHeap objects;
    const std::vector<std::uint8_t> bank =
        test::CQHSRBankWriter(kQHSRMixingBank).AddOutputSetup(2, 2, {{0, 1, {1}}, {7, 0, {}}}).Build();
    test::CQHSRBankWriter writer(kQHSRMixingBank);
    for (const std::uint32_t id : {0x51u, 0x52u}) {
        writer.Add(test::CQHSRChunk(0x6d8c8f46, 40)
                       .Word(8, id)
                       .Word(16, kQHSLRampDetector)
                       .Word(20, 32)
                       .Word(24, 8));
    }
    const std::vector<std::uint8_t> modules = writer.Build();
    QHSLCreateDesc desc;
    desc.mainHeap = &heap;
    desc.objectHeap = &objects;
    desc.mainBank = bank.data();
    desc.mainBankSize = static_cast<std::uint32_t>(bank.size());
    std::vector<std::uint8_t> block(GetSystemSize());
    CQHSLSystem* system = nullptr;
    ASSERT_EQ(CreateSystem(desc, block.data(), static_cast<std::uint32_t>(block.size()), &system), kQHSLOk);
    const QHSLBusRecord buses[2] = {{0x100, 0, {}}, {0x101, 0, {}}};
    system->SetOutputTables(buses, 2, nullptr, 0);
    CQHSLBank* loaded = nullptr;
    ASSERT_EQ(system->LoadBank(modules.data(), static_cast<std::uint32_t>(modules.size()), &loaded, nullptr),
              kQHSLOk);
    ASSERT_NE(system->FindBusMapEntry(0x51), nullptr);
    ASSERT_NE(system->FindBusMapEntry(0x52), nullptr);
    system->FindBusMapEntry(0x51)->slots[0] = 1;
    system->FindBusMapEntry(0x52)->slots[0] = 0;
    static std::atomic<std::uint32_t> passes{0};
    passes.store(0);
    ASSERT_EQ(
        system->SetEventCallback([](CQHSLSystem*, std::uint64_t, std::uint32_t) { passes.fetch_add(1); }, 0),
        kQHSLOk);
    ASSERT_EQ(system->StartCommitThread(), kQHSLOk);
    ASSERT_EQ(system->StartUpdateThread(), kQHSLOk);
    plat::CHeadlessSink sink(2, 48000);
    {
        CQHSLSystemOutput output(system);
        ASSERT_EQ(output.Start(&sink), kQHSLOk);
        ASSERT_EQ(system->BeginManualRender(), kQHSLOk);
        ASSERT_TRUE(sink.StartRealTime(480, nullptr));
        std::uint32_t handles[2] = {};
        ASSERT_EQ(system->CreateModule(0x51, 0.0f, &handles[0]), kQHSLOk);
        ASSERT_EQ(system->CreateModule(0x52, 0.0f, &handles[1]), kQHSLOk);
        ASSERT_EQ(system->Update(), kQHSLOk); // starts both modules' tasks

        // One step, and the pass after it fills the batch; the mixer runs it only at the next step.
        const std::uint32_t before = passes.load();
        ASSERT_EQ(system->AddManualRenderBlocks(1), kQHSLOk);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (passes.load() == before && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_GT(passes.load(), before);
        QHSLStepCallback* batch = output.Callbacks().TakeFilled();
        ASSERT_NE(batch, nullptr);
        ASSERT_NE(batch[0].user, nullptr);
        ASSERT_NE(batch[1].user, nullptr);
        // The module whose entry comes first goes; the other one's entry must move up.
        const CQHSLBusMapInstanceBase* modulesNow[2] = {system->FindBusMapInstance(handles[0]),
                                                        system->FindBusMapInstance(handles[1])};
        ASSERT_NE(modulesNow[0], nullptr);
        ASSERT_NE(modulesNow[1], nullptr);
        const int gone = modulesNow[0]->OwnsWorkItem(batch[0].user) ? 0 : 1;
        const CQHSLBusMapInstanceBase* kept = modulesNow[1 - gone];
        ASSERT_EQ(kept->list, EQHSLModuleList::Mixing);
        ASSERT_TRUE(kept->OwnsWorkItem(batch[1].user));
        void* keptItem = batch[1].user;
        output.Callbacks().Publish(batch);

        ASSERT_EQ(system->HaltModule(handles[gone], 1), kQHSLOk);
        EXPECT_EQ(system->FindBusMapInstance(handles[gone]), nullptr);
        batch = output.Callbacks().TakeFilled();
        ASSERT_NE(batch, nullptr);
        EXPECT_EQ(batch[0].user, keptItem);
        EXPECT_EQ(batch[1].user, nullptr);
        output.Callbacks().Publish(batch);

        ASSERT_EQ(system->AddManualRenderBlocks(2), kQHSLOk); // the mixer runs what is left
        EXPECT_EQ(system->HaltModule(handles[1 - gone], 1), kQHSLOk);
        ASSERT_EQ(system->EndManualRender(), kQHSLOk);

        // Paced by the device: each release lands wherever the batch happens to be.
        for (int round = 0; round < 20; ++round) {
            std::uint32_t handle = 0;
            ASSERT_EQ(system->CreateModule(0x51, 0.0f, &handle), kQHSLOk);
            ASSERT_EQ(system->Update(), kQHSLOk);
            std::this_thread::sleep_for(std::chrono::microseconds(500 * (round % 5) + 10000));
            EXPECT_GE(system->HaltModule(handle, 1), kQHSLNoSuchObject); // retired and gone is fine too
        }
        sink.StopRealTime();
        EXPECT_EQ(output.Stop(), kQHSLOk);
    }
    EXPECT_EQ(system->StopUpdateThread(), kQHSLOk);
    EXPECT_EQ(system->StopCommitThread(), kQHSLOk);
    EXPECT_EQ(system->SetEventCallback(nullptr, 0), kQHSLOk);
    DestroySystem(system, nullptr);
    EXPECT_EQ(objects.LiveBlocks(), 0u);
}

} // namespace
} // namespace qhgl
