// Blackboard store: setters, extras, erasing, growth, copies sharing the lock, and the "BB1G" file form.
#include "engine/script/behavior/behavior_tree_blackboard.h"

#include <cstring>

#include "engine/core/lock_object.h"
#include "engine/script/behavior/behavior_tree_test_support.h"

namespace bt_test {
namespace {

using Blackboard = BehaviorTreeFixture;

std::uint32_t GetU32(const qhgl::test::TreeBytes& bytes, std::size_t at) {
    std::uint32_t value;
    std::memcpy(&value, bytes.data() + at, 4);
    return value;
}

TEST_F(Blackboard, UniqueKeysReplaceOtherwiseAppend) {
    for (std::uint8_t unique : {0, 1}) {
        CBehaviorTreeBlackboard blackboard;
        S_BT_BLACKBOARD_SETTINGS settings;
        settings.uniqueKeys = unique;
        ASSERT_TRUE(blackboard.Initialise(settings));
        const float first[4] = {1, 2, 3, 4};
        const float second[4] = {5, 6, 7, 8};
        EXPECT_TRUE(blackboard.SetVector("Target", first));
        EXPECT_TRUE(blackboard.SetExtra("Target", 9, 0));
        EXPECT_TRUE(blackboard.SetVector("Target", second));
        ASSERT_EQ(blackboard.GetCount(), unique != 0 ? 1u : 2u);
        const S_BT_BLACKBOARD_ENTRY& last = blackboard.GetEntries()[blackboard.GetCount() - 1];
        EXPECT_EQ(last.key, BlackboardKey("Target"));
        EXPECT_EQ(last.type, BT_BLACKBOARD_VECTOR);
        EXPECT_EQ(std::memcmp(last.value, second, 16), 0);
        EXPECT_EQ(last.extra, 0) << "a setter clears the extra of what it writes";
    }
}

TEST_F(Blackboard, ExtraChangesTheOccurrenceOrClearsTheValue) {
    CBehaviorTreeBlackboard blackboard;
    ASSERT_TRUE(blackboard.Initialise({}));
    ASSERT_TRUE(blackboard.SetPointer("Self", 0x1234));
    ASSERT_TRUE(blackboard.SetInt(BlackboardKey("Other"), 5));
    EXPECT_TRUE(blackboard.SetExtra("Self", 3, 0));
    EXPECT_EQ(blackboard.GetEntries()[0].type, BT_BLACKBOARD_POINTER);
    EXPECT_EQ(blackboard.GetEntries()[0].extra, 3);
    EXPECT_EQ(blackboard.GetEntries()[1].extra, 0);
    EXPECT_TRUE(blackboard.SetExtra("Self", 4, 1));
    ASSERT_EQ(blackboard.GetCount(), 2u);
    EXPECT_EQ(blackboard.GetEntries()[0].type, BT_BLACKBOARD_NONE);
    EXPECT_EQ(blackboard.GetEntries()[0].extra, 4);
    EXPECT_TRUE(blackboard.SetExtra("New", 6, 0));
    EXPECT_EQ(blackboard.GetCount(), 3u);
    EXPECT_FALSE(blackboard.Erase(2, 5));
    EXPECT_FALSE(blackboard.Erase(1, 1));
    EXPECT_TRUE(blackboard.Erase(0, 2));
    ASSERT_EQ(blackboard.GetCount(), 1u);
    EXPECT_EQ(blackboard.GetEntries()[0].key, BlackboardKey("New"));
}

TEST_F(Blackboard, GrowthModes) {
    for (std::uint8_t mode : {0, 1, 2, 7}) {
        SCOPED_TRACE(mode);
        CBehaviorTreeBlackboard blackboard;
        S_BT_BLACKBOARD_SETTINGS settings;
        settings.growthMode = mode;
        ASSERT_TRUE(blackboard.Initialise(settings));
        for (std::uint32_t i = 0; i < CBehaviorTreeBlackboard::kArrayStep; ++i) {
            ASSERT_TRUE(blackboard.SetFloat(i, 0.5f));
        }
        EXPECT_EQ(blackboard.SetFloat(1000, 1.0f), mode != 2);
        EXPECT_EQ(blackboard.GetCount(), mode != 2 ? 65u : 64u);
    }
}

TEST_F(Blackboard, WritesItsFileFormAndReadsItBack) {
    CBehaviorTreeBlackboard empty;
    ASSERT_TRUE(empty.Initialise({}));
    EXPECT_TRUE(qhgl::test::WriteBlackboard(empty).empty()) << "a store without entries writes nothing";

    CBehaviorTreeBlackboard blackboard;
    S_BT_BLACKBOARD_SETTINGS settings;
    settings.uniqueKeys = 1;
    settings.listParameter = 7;
    settings.growthMode = 1;
    ASSERT_TRUE(blackboard.Initialise(settings));
    const float vector[4] = {1.5f, -2, 0, 8};
    blackboard.SetVector("Goal", vector);
    blackboard.SetPointer("Owner", 0x1122334455667788ull);
    blackboard.SetInt(BlackboardKey("Count"), -3);
    blackboard.SetExtra("Count", 12, 0);
    const qhgl::test::TreeBytes bytes = qhgl::test::WriteBlackboard(blackboard);
    ASSERT_EQ(bytes.size(), 172u);
    EXPECT_EQ(GetU32(bytes, 0), qhgl::test::TreeTag("BB1G"));
    EXPECT_EQ(GetU32(bytes, 8), 172u);
    EXPECT_EQ(GetU32(bytes, 12), 32u);
    EXPECT_EQ(GetU32(bytes, 32), qhgl::test::TreeTag("IZSG"));
    EXPECT_EQ(GetU32(bytes, 48), 1u);
    EXPECT_EQ(GetU32(bytes, 52), qhgl::test::TreeTag("IBBG"));
    EXPECT_EQ(GetU32(bytes, 60), 120u);
    EXPECT_EQ(bytes[68], 1);
    EXPECT_EQ(bytes[69], 7);
    EXPECT_EQ(bytes[70], 1);
    EXPECT_EQ(GetU32(bytes, 72), 3u);

    qhgl::CMemoryInputStream stream;
    stream.Open(bytes.data(), 0, bytes.size());
    CBehaviorTreeBlackboard copy;
    ASSERT_TRUE(copy.Read(&stream));
    ASSERT_EQ(copy.GetCount(), 3u);
    EXPECT_EQ(std::memcmp(copy.GetEntries(), blackboard.GetEntries(), 3 * sizeof(S_BT_BLACKBOARD_ENTRY)), 0);
    EXPECT_EQ(copy.GetSettings().uniqueKeys, 1);
    EXPECT_EQ(copy.GetSettings().listParameter, 7);
    EXPECT_EQ(copy.GetSettings().growthMode, 1);
    stream.Open(bytes.data(), 0, bytes.size());
    EXPECT_FALSE(copy.Read(&stream));
    EXPECT_EQ(copy.GetLastRefusal(), EBlackboardRefusal::kNotEmpty);
}

TEST_F(Blackboard, RefusesBadFilesWithAReason) {
    CBehaviorTreeBlackboard source;
    ASSERT_TRUE(source.Initialise({}));
    source.SetInt(1, 1);
    source.SetInt(2, 2);
    const qhgl::test::TreeBytes good = qhgl::test::WriteBlackboard(source);
    struct S_CASE {
        const char* name;
        std::size_t offset;
        std::uint32_t value;
        std::size_t size;
        EBlackboardRefusal reason;
    };
    const S_CASE cases[] = {
        {"tag", 0, 0x47314242u + 1, good.size(), EBlackboardRefusal::kBadTag},
        {"info tag", 32, 0, good.size(), EBlackboardRefusal::kBadTag},
        {"chunk count", 48, 2, good.size(), EBlackboardRefusal::kBadChunkCount},
        {"huge count", 72, 0x40000000u, good.size(), EBlackboardRefusal::kTooManyEntries},
        {"count beyond chunk", 72, 3, good.size(), EBlackboardRefusal::kTooManyEntries},
        {"truncated header", 0, 0x47314242u, 40, EBlackboardRefusal::kShortRead},
        {"truncated entry", 0, 0x47314242u, good.size() - 1, EBlackboardRefusal::kShortRead},
    };
    for (const S_CASE& c : cases) {
        SCOPED_TRACE(c.name);
        qhgl::test::TreeBytes bytes = good;
        std::memcpy(bytes.data() + c.offset, &c.value, 4);
        bytes.resize(c.size);
        qhgl::CMemoryInputStream stream;
        stream.Open(bytes.data(), 0, bytes.size());
        CBehaviorTreeBlackboard blackboard;
        EXPECT_FALSE(blackboard.Read(&stream));
        EXPECT_EQ(blackboard.GetLastRefusal(), c.reason);
    }
}

TEST_F(Blackboard, CopiesShareTheTemplatesLock) {
    CBehaviorTreeBlackboard source;
    S_BT_BLACKBOARD_SETTINGS settings;
    settings.uniqueKeys = 1;
    ASSERT_TRUE(source.Initialise(settings));
    source.SetInt(1, 10);
    source.SetFloat(2, 0.25f);
    source.SetExtra("Marker", 5, 0);
    {
        CBehaviorTreeBlackboard copy;
        ASSERT_TRUE(copy.CopyFrom(source));
        EXPECT_EQ(copy.GetLock(), source.GetLock());
        EXPECT_EQ(source.GetLock()->GetLockedReferenceCount(), 2);
        EXPECT_EQ(copy.GetCount(), 2u) << "an entry without a value has nothing to copy";
        EXPECT_EQ(copy.GetSettings().uniqueKeys, 1);
    }
    EXPECT_EQ(source.GetLock()->GetLockedReferenceCount(), 1);
}

} // namespace
} // namespace bt_test
