// Tests of system creation from its descriptor (heap defaults, listener counts, the copied main bank,
// placement in the caller's block), the monitor's slot reports and the library's lock objects.
#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

#include "engine/sound/core/lock.h"
#include "engine/sound/core/system.h"
#include "testing/sound/test_heap.h"

namespace qhgl {
namespace {

using test::CTestSoundHeap;

struct SystemBlock {
    std::vector<std::uint8_t> bytes = std::vector<std::uint8_t>(GetSystemSize() + 1);
    // An odd start, so the placement has to round up.
    void* Start() { return bytes.data() + 1; }
    std::uint32_t Size() const { return static_cast<std::uint32_t>(bytes.size() - 1); }
};

TEST(SoundSystemCreation, HeapsDefaultToTheMainHeapAndTheMainBankIsCopiedUnregistered) {
    CTestSoundHeap main;
    CTestSoundHeap banks;
    const std::uint8_t image[] = {'Q', 'H', 'S', 'R', 1, 2, 3, 4};
    QHSLCreateDesc desc;
    desc.mainHeap = &main;
    desc.bankHeap = &banks;
    desc.mainBank = image;
    desc.mainBankSize = sizeof(image);
    desc.listenerCount = 4;
    desc.options = kQHSLOptionLowPass | kQHSLOptionFoldLfe;
    SystemBlock block;
    CQHSLSystem* system = nullptr;
    ASSERT_EQ(CreateSystem(desc, block.Start(), block.Size(), &system), kQHSLOk);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(system) % 8, 0u);
    EXPECT_EQ(system->ObjectHeap(), &main);
    EXPECT_EQ(system->OverrideHeap(), &main);
    EXPECT_EQ(system->BankHeap(), &banks);
    EXPECT_EQ(system->ListenerCount(), 4u);
    EXPECT_EQ(system->Seed(), 1u); // the random state of a new system
    EXPECT_EQ(system->Options(), kQHSLOptionLowPass | kQHSLOptionFoldLfe);
    EXPECT_EQ(system->UpdateThreadStackSize(), kQHSLDefaultUpdateStack);
    ASSERT_NE(system->MainBank(), nullptr);
    EXPECT_EQ(system->MainBank()->Flags(), CQHSLBank::kFlagCopied);
    EXPECT_EQ(std::memcmp(system->MainBank()->Image(), image, sizeof(image)), 0);
    EXPECT_EQ(system->Banks().Count(), 0u);
    EXPECT_EQ(banks.LiveBlocks(), 1u);
    EXPECT_EQ(main.LiveBlocks(), 0u);

    void* handedBack = nullptr;
    EXPECT_EQ(DestroySystem(system, &handedBack), kQHSLOk);
    EXPECT_EQ(handedBack, block.Start());
    EXPECT_EQ(banks.LiveBlocks(), 0u);
}

TEST(SoundSystemCreation, RefusesBadDescriptorsAndSmallBlocks) {
    CTestSoundHeap heap;
    SystemBlock block;
    CQHSLSystem* system = nullptr;
    QHSLCreateDesc good;
    good.mainHeap = &heap;
    struct Case {
        std::uint32_t listeners;
        bool heap;
        std::uint32_t size;
        QHSLResult expected;
    };
    for (const Case& c :
         {Case{0, true, block.Size(), kQHSLBadArgument}, Case{5, true, block.Size(), kQHSLBadArgument},
          Case{1, false, block.Size(), kQHSLBadArgument},
          Case{1, true, GetSystemSize() - 1, kQHSLBlockTooSmall}}) {
        QHSLCreateDesc desc = good;
        desc.listenerCount = c.listeners;
        desc.mainHeap = c.heap ? &heap : nullptr;
        EXPECT_EQ(CreateSystem(desc, block.Start(), c.size, &system), c.expected) << c.listeners;
    }
    EXPECT_EQ(CreateSystem(good, nullptr, block.Size(), &system), kQHSLBadArgument);
    EXPECT_EQ(CreateSystem(good, block.Start(), block.Size(), nullptr), kQHSLBadArgument);

    const std::uint8_t image[16] = {};
    QHSLCreateDesc withBank = good;
    withBank.mainBank = image;
    EXPECT_EQ(CreateSystem(withBank, block.Start(), block.Size(), &system), kQHSLBadArgument); // size 0
    withBank.mainBankSize = sizeof(image);
    heap.FailAfter(0);
    EXPECT_EQ(CreateSystem(withBank, block.Start(), block.Size(), &system), kQHSLOutOfMemory);
    EXPECT_EQ(heap.LiveBlocks(), 0u);
}

TEST(SoundSystemCreation, SlotsReportArgumentsAndResultsToTheMonitor) {
    struct Recorder final : IQHSLMonitor {
        void ReportCall(std::uint32_t entry, const std::uint64_t* arguments, std::uint32_t count,
                        QHSLResult result) override {
            calls.push_back({entry, count != 0 ? arguments[0] : ~0ull, count, result});
        }
        struct Call {
            std::uint32_t entry;
            std::uint64_t first;
            std::uint32_t count;
            QHSLResult result;
            bool operator==(const Call&) const = default;
        };
        std::vector<Call> calls;
    } monitor;
    CTestSoundHeap heap;
    QHSLCreateDesc desc;
    desc.mainHeap = &heap;
    desc.monitor = &monitor;
    SystemBlock block;
    CQHSLSystem* system = nullptr;
    ASSERT_EQ(CreateSystem(desc, block.Start(), block.Size(), &system), kQHSLOk);
    CQHSLBank* bank = nullptr;
    EXPECT_EQ(system->LoadBank(nullptr, 0, &bank, nullptr), kQHSLBadArgument);
    EXPECT_EQ(system->SetSoundMute(77, 1), kQHSLOk);
    EXPECT_EQ(system->RemovePatches(0), kQHSLBadArgument);
    using Call = Recorder::Call;
    const std::vector<Call> expected = {
        {31, 0, 4, kQHSLBadArgument}, {144, 77, 2, kQHSLOk}, {38, 0, 1, kQHSLBadArgument}};
    EXPECT_EQ(monitor.calls, expected);
    DestroySystem(system, nullptr);
}

TEST(SoundLocks, ScopedLockReleasesOnceAndTheLockIsReentrant) {
    CQHSLCriticalSectionLock lock;
    int counter = 0;
    {
        CQHSLScopedLock outer(&lock);
        CQHSLScopedLock inner(&lock); // same thread: re-entrant
        inner.ReleaseScopedLock();
        EXPECT_FALSE(inner.IsHeld());
        inner.ReleaseScopedLock(); // a second release does nothing
        std::thread other([&] {
            CQHSLScopedLock taken(&lock);
            ++counter;
        });
        // The other thread waits on the outer hold; counter stays 0 while it is held.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        EXPECT_EQ(counter, 0);
        outer.ReleaseScopedLock();
        other.join();
    }
    EXPECT_EQ(counter, 1);
    CQHSLScopedLock none(nullptr);
    EXPECT_FALSE(none.IsHeld());
}

} // namespace
} // namespace qhgl

namespace qhgl {
namespace {

TEST(SoundSystemLifetime, CreatedInItsMainHeapListedAndDestroyedOnce) {
    test::CTestSoundHeap main;
    test::CTestSoundHeap objects;
    QHSLCreateDesc desc;
    desc.mainHeap = &main;
    CQHSLSystem* system = nullptr;
    EXPECT_EQ(QHSLCreateSystem(&desc, nullptr), kQHSLBadArgument);
    desc.objectHeap = &main; // the main heap named again
    EXPECT_EQ(QHSLCreateSystem(&desc, &system), kQHSLBadArgument);
    desc.objectHeap = &objects;
    desc.listenerCount = 5;
    EXPECT_EQ(QHSLCreateSystem(&desc, &system), kQHSLBadArgument);
    EXPECT_EQ(main.LiveBlocks(), 0u);
    desc.listenerCount = 2;
    main.FailAfter(0);
    EXPECT_EQ(QHSLCreateSystem(&desc, &system), kQHSLOutOfMemory);
    main.FailAfter(-1);

    ASSERT_EQ(QHSLCreateSystem(&desc, &system), kQHSLOk);
    EXPECT_EQ(main.LiveBlocks(), 1u);
    EXPECT_EQ(system->ObjectHeap(), &objects);
    EXPECT_TRUE(system->IsSuspended());                       // no output yet
    EXPECT_EQ(system->StartUpdateThread(), kQHSLAlreadyDone); // running
    std::uint32_t emitter = 0;
    ASSERT_EQ(system->CreateEmitter(&emitter), kQHSLOk);
    ASSERT_EQ(QHSLDestroySystem(system), kQHSLOk);
    EXPECT_EQ(QHSLDestroySystem(system), kQHSLBadArgument);
    EXPECT_EQ(main.LiveBlocks(), 0u);
    EXPECT_EQ(objects.LiveBlocks(), 0u);
}

} // namespace
} // namespace qhgl
