// Debug information: loading, the offset index, nearest lines, file and line lookups, and the machine's
// source position.
#include "engine/script/vm/debug_info.h"

#include "engine/script/vm/host_call_context.h"
#include "engine/script/vm/name_hash.h"
#include "engine/script/vm/stream.h"
#include "testing/script/module_image_writer.h"
#include "testing/script/script_rig.h"

#include <gtest/gtest.h>

namespace zop {
namespace {

using namespace zop::test;
using qhgl::test::CTestAllocator;

class DebugInfoTest : public ::testing::Test {
protected:
    void TearDown() override {
        if (info != nullptr) {
            info->Release();
        }
        EXPECT_EQ(allocator.LiveBlocks(), 0u);
    }
    CDebugInfo* Load(const std::vector<uint8_t>& bytes) {
        image = bytes;
        CMemoryInputStream stream(&allocator, image.data(), image.size());
        CDebugInfo* loaded = CDebugInfo::Create(&allocator, &stream, &reason);
        EXPECT_EQ(loaded != nullptr, reason == E_DEBUG_INFO_LOAD::OK);
        return loaded;
    }

    CTestAllocator allocator;
    std::vector<uint8_t> image;
    CDebugInfo* info = nullptr;
    E_DEBUG_INFO_LOAD reason = E_DEBUG_INFO_LOAD::NOT_LOADED;
};

TEST_F(DebugInfoTest, SingleEntryTable) {
    info = Load(CDebugInfoImageWriter().File("a.zs").Line(40, 0, 7).Build());
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->GetOffsetBucketMask(), 0u);
    S_LINE_ENTRY entry{};
    ASSERT_TRUE(info->FindLineByOffset(40, &entry));
    EXPECT_EQ(entry.m_line, 7);
    EXPECT_FALSE(info->FindLineByOffset(44, &entry));
    EXPECT_FALSE(info->FindLineByOffset(41, &entry));
}

TEST_F(DebugInfoTest, OffsetIndexAndNearestLine) {
    CDebugInfoImageWriter writer;
    writer.File("main.zs");
    for (uint32_t i = 0; i < 40; ++i) {
        writer.Line(100 + 6 * i, 0, static_cast<uint16_t>(i + 1));
    }
    info = Load(writer.Build());
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->GetOffsetBucketMask(), 63u);
    S_LINE_ENTRY entry{};
    for (uint32_t i = 0; i < 40; ++i) {
        ASSERT_TRUE(info->FindLineByOffset(100 + 6 * i, &entry)) << i;
        EXPECT_EQ(entry.m_line, i + 1);
        EXPECT_FALSE(info->FindLineByOffset(101 + 6 * i, &entry)) << i;
    }
    ASSERT_TRUE(info->FindLineNear(103, &entry)); // between two entries: the higher one
    EXPECT_EQ(entry.m_codeOffset, 106u);
    ASSERT_TRUE(info->FindLineNear(5000, &entry)); // above every entry: the last one
    EXPECT_EQ(entry.m_line, 40);
    ASSERT_TRUE(info->FindLineNear(0, &entry));
    EXPECT_EQ(entry.m_line, 1);
}

TEST_F(DebugInfoTest, FilesLinesAndNames) {
    info = Load(CDebugInfoImageWriter()
                    .File("lib/util.zs")
                    .File("util.zs")
                    .Line(10, 1, 10)
                    .Line(20, 1, 14)
                    .Line(30, 0, 12)
                    .Name("alpha")
                    .Name("beta")
                    .Build());
    ASSERT_NE(info, nullptr);
    // A suffix match finds the earlier file even when a later one equals the text.
    EXPECT_EQ(info->FindFile("util.zs"), 0);
    EXPECT_EQ(info->FindFile(""), 0);
    EXPECT_EQ(info->FindFile("other.zs"), 0xFFFF);
    EXPECT_TRUE(info->GetFileName(1).EqualsCString("util.zs"));
    EXPECT_TRUE(info->GetFileName(2).IsEmpty());
    S_LINE_ENTRY entry{};
    // "lib/util.zs" is file 0, whose only entry has line 12 (the entries of file 1 are skipped).
    EXPECT_TRUE(info->FindLineByFileAndLine("lib/util.zs", 12, &entry));
    EXPECT_EQ(entry.m_codeOffset, 30u);
    uint16_t index = 0;
    EXPECT_TRUE(info->FindName("beta", 4, HashName("beta"), &index));
    EXPECT_EQ(index, 1);
    EXPECT_FALSE(info->FindName("bet", 3, HashName("bet"), &index));
    S_STRING_VIEW name;
    EXPECT_TRUE(info->GetName(0, &name));
    EXPECT_TRUE(name.EqualsCString("alpha"));
    EXPECT_FALSE(info->GetName(2, &name));
}

TEST_F(DebugInfoTest, LineBetweenTwoEntriesGivesTheHigherOne) {
    info = Load(CDebugInfoImageWriter().File("m.zs").Line(0, 0, 10).Line(8, 0, 14).Line(16, 0, 20).Build());
    ASSERT_NE(info, nullptr);
    S_LINE_ENTRY entry{};
    ASSERT_TRUE(info->FindLineByFileAndLine("m.zs", 12, &entry));
    EXPECT_EQ(entry.m_line, 14);
    ASSERT_TRUE(info->FindLineByFileAndLine("m.zs", 10, &entry));
    EXPECT_EQ(entry.m_line, 10);
    EXPECT_FALSE(info->FindLineByFileAndLine("m.zs", 30, &entry));
}

TEST_F(DebugInfoTest, BadImagesFailWithoutLeaks) {
    const std::vector<uint8_t> good = CDebugInfoImageWriter().File("f").Line(4, 0, 1).Name("n").Build();
    // Cut inside each table, the refusal names that table, in the image's order.
    std::vector<E_DEBUG_INFO_LOAD> reasons;
    EXPECT_EQ(Load({}), nullptr); // no bytes, so no memory to keep names in
    for (size_t length = 1; length < good.size(); ++length) {
        EXPECT_EQ(Load(std::vector<uint8_t>(good.begin(), good.begin() + length)), nullptr) << length;
        if (reasons.empty() || reasons.back() != reason) {
            reasons.push_back(reason);
        }
    }
    EXPECT_EQ(reasons,
              (std::vector<E_DEBUG_INFO_LOAD>{E_DEBUG_INFO_LOAD::FILE_TABLE, E_DEBUG_INFO_LOAD::LINE_TABLE,
                                              E_DEBUG_INFO_LOAD::NAME_TABLE}));
    // A line count far beyond the image is refused before anything is reserved for it.
    std::vector<uint8_t> huge = {0, 0, 0xFF, 0xFF, 0xFF, 0x7F, 0, 0};
    EXPECT_EQ(Load(huge), nullptr);
    EXPECT_EQ(reason, E_DEBUG_INFO_LOAD::LINE_TABLE);
    EXPECT_EQ(allocator.LiveBlocks(), 0u);
    EXPECT_EQ(CDebugInfo::Create(&allocator, nullptr, &reason), nullptr);
    EXPECT_EQ(reason, E_DEBUG_INFO_LOAD::NO_STREAM);
    for (int64_t n = 0; n < 12; ++n) {
        allocator.FailAfter(n);
        CDebugInfo* loaded = Load(good);
        allocator.FailAfter(-1);
        EXPECT_EQ(reason, loaded != nullptr ? E_DEBUG_INFO_LOAD::OK : E_DEBUG_INFO_LOAD::OUT_OF_MEMORY) << n;
        if (loaded != nullptr) {
            loaded->Release();
            break;
        }
    }
}

TEST_F(DebugInfoTest, MachineSourcePosition) {
    CBuiltinTable* builtins = CBuiltinTable::Create(&allocator);
    {
        CModuleImageWriter writer;
        writer.Code().Op(E_OPCODE::ANCHOR).Yield().Yield();
        const uint32_t begin = writer.CodeBegin();
        CScriptRig rig(allocator, builtins, writer.Build());
        info = Load(CDebugInfoImageWriter().File("src/a.zs").Line(begin + 4, 0, 33).Build());
        ASSERT_NE(info, nullptr);
        CVirtualMachine& machine = *rig.Machine();
        EXPECT_EQ(machine.GetSourceLine(), 0); // no debug information yet
        machine.SetDebugInfo(info);
        ASSERT_TRUE(machine.Run()); // stops after the first yield, at begin + 4
        EXPECT_EQ(machine.GetSourceLine(), 33);
        EXPECT_TRUE(machine.GetSourceFileName().EqualsCString("src/a.zs"));
        EXPECT_EQ(machine.GetSourceFileIndex(), 0);
        EXPECT_EQ(machine.GetCachedCodeOffset(), begin + 4);
        CHostCallContext context(&allocator, &machine, false);
        EXPECT_EQ(context.GetSourceLine(), 33);
        EXPECT_STREQ(CVirtualMachine::GetUnknownPositionText(), "N/A : ");
    }
    CBuiltinTable::Destroy(builtins);
}

} // namespace
} // namespace zop
