// The byte ring of the phase queue, the pointer stack, the flag words and the small helpers.
#include "app/game/game_unit_helpers.h"

#include <gtest/gtest.h>

#include "app/game/main_game.h"

namespace {

TEST(GameUnitHelpers, RingPushPopInsertAndFrontPair) {
    uint8_t storage[4] = {9, 9, 9, 9};
    CRingBuffer<uint8_t> ring(storage, 4);
    ring.PopIntoCurrent(); // empty: the current value still becomes the head element
    EXPECT_EQ(ring.GetCurrent(), 9);
    EXPECT_EQ(ring.GetCount(), 0u);
    for (uint8_t v = 1; v <= 4; ++v) {
        EXPECT_TRUE(ring.Push(v));
    }
    EXPECT_TRUE(ring.IsFull());
    EXPECT_FALSE(ring.Push(5)); // full: unchanged
    EXPECT_EQ(ring.Peek(3), 4);
    ring.PopIntoCurrent();
    EXPECT_EQ(ring.GetCurrent(), 1);
    EXPECT_EQ(ring.Take(), 2);
    EXPECT_TRUE(ring.Push(5)); // wraps
    EXPECT_TRUE(ring.InsertAt(1, 7));
    EXPECT_EQ(ring.Peek(0), 3);
    EXPECT_EQ(ring.Peek(1), 7);
    EXPECT_EQ(ring.Peek(3), 5);
    EXPECT_FALSE(ring.InsertAt(0, 8)); // full

    uint8_t second[4] = {};
    CRingBuffer<uint8_t> queue(second, 4);
    queue.Push(3);
    queue.PopIntoCurrent(); // current 3
    queue.Push(4);
    queue.PushFrontPair(6);
    EXPECT_EQ(queue.Take(), 6);
    EXPECT_EQ(queue.Take(), 3);
    EXPECT_EQ(queue.Take(), 4);
}

TEST(GameUnitHelpers, PointerStackFlagsDifferenceAndLanguage) {
    int a = 0;
    int b = 0;
    int* storage[2] = {};
    CBoundedPointerArray<int> stack(storage, 2);
    EXPECT_EQ(stack.Push(&a), 0u);
    EXPECT_EQ(stack.Push(&b), 1u);
    EXPECT_EQ(stack.Push(&b), 2u); // full: nothing stored
    EXPECT_EQ(stack.Pop(), &b);
    EXPECT_EQ(stack.Pop(), &a);
    EXPECT_EQ(stack.Pop(), &a); // empty: the first element, nothing removed

    uint32_t words[8] = {};
    SetFlag255(words, 254, true);
    SetFlag255(words, 255, true);
    EXPECT_TRUE(TestFlag255(words, 254));
    EXPECT_FALSE(TestFlag255(words, 255));
    EXPECT_EQ(words[7], 1u << 30);
    SetFlag255(words, 254, false);
    EXPECT_EQ(words[7], 0u);

    EXPECT_EQ(SaturatingDifference(10, 3, 0), 7);
    EXPECT_EQ(SaturatingDifference(10, 12, 0), 0);
    EXPECT_EQ(SaturatingDifference(10, -5, 1), 1); // larger than a

    CMain& main = CMain::GetInstance();
    const int32_t language = main.GetLanguageIndex();
    const struct {
        int32_t index;
        bool western;
    } cases[] = {{0, true}, {1, true}, {2, true}, {3, true}, {4, false}, {5, false}, {6, true}, {7, false}};
    for (const auto& entry : cases) {
        main.SetLanguageIndex(entry.index);
        EXPECT_EQ(IsWesternLanguage(), entry.western) << entry.index;
    }
    main.SetLanguageIndex(language);
}

TEST(GameUnitHelpers, OwnedBuffersCallbacksAndRuntime) {
    COwnedBuffer owned;
    EXPECT_FALSE(owned.Init(0, 8));
    // No application heap in this test: nothing to allocate from, so nothing is owned.
    EXPECT_FALSE(owned.Init(4, 8));
    EXPECT_FALSE(owned.IsOwned());
    uint8_t caller[16];
    caller[3] = 7;
    ASSERT_TRUE(owned.Init(16, 1, caller));
    EXPECT_FALSE(owned.IsOwned());
    EXPECT_EQ(owned.GetCapacity(), 16);
    EXPECT_EQ(caller[3], 0);
    owned.Release();
    EXPECT_EQ(owned.GetData(), nullptr);

    plat::store::S_STORE_OPTIONS options = plat::store::DefaultStoreOptions();
    plat::store::SetStoreOptions(options);
    int32_t calls = 0;
    {
        CCallbackImpl<1> callback;
        callback.Register([&](int32_t, const void*) { ++calls; });
        EXPECT_TRUE(callback.IsRegistered());
    }
    EXPECT_EQ(calls, 0);

    EXPECT_EQ(GetScenarioRuntimeData(), nullptr);
    EXPECT_FALSE(IsScenarioRuntimeModeOne());
    FreeWithAllocator(nullptr, nullptr);
}

} // namespace
