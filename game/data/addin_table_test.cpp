// In-place tables: binding with counts 0, 1 and capacity, dropped and duplicate ids, lookups at their
// bounds, removal, ownership, load by file id, short and malformed files, the catalogue's filters and
// constants, and mutated table files.
#include "game/data/addin_table.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "engine/core/engine_heap.h"
#include "game/data/addin_tables.h"
#include "game/data/file_threads.h"
#include "game/data/link_archive_format.h"
#include "platform/fs/temp_folder_test_support.h"
#include "testing/gamedata/addin_table_writer.h"
#include "testing/gamedata/link_archive_writer.h"

namespace {

using qhgl::test::CAddInTableWriter;

struct S_TEST_RECORD {
    static constexpr uint32_t kSize = 8; // s16 id at 0, s32 text offset at 4
};

class CTestRow : public IAddInDataBase<S_TEST_RECORD, int32_t> {
public:
    int32_t GetId() const override { return Field<int16_t>(0); }
    int32_t GetTextOffset() const { return Field<int32_t>(4); }
};

class CTestTable : public IAllAddInDataBase<CTestRow, int32_t, 5, 5> {
public:
    void OnBound() override { ++m_bound; }
    int m_bound = 0;
};

// Rows with the given ids, each with a text "t<id>".
std::vector<uint8_t> TableFile(const std::vector<int16_t>& ids, uint32_t stride = 8) {
    CAddInTableWriter writer(stride);
    for (int16_t id : ids) {
        const uint32_t row = writer.AddRow();
        writer.Set<int16_t>(row, 0, id);
        writer.Set<int32_t>(row, 4, writer.AddText("t" + std::to_string(id)));
    }
    return writer.Build();
}

TEST(AddInTableTest, CountsZeroOneAndCapacity) {
    for (const std::vector<int16_t>& ids : {std::vector<int16_t>{}, {3}, {0, 1, 2, 3, 4}}) {
        const std::vector<uint8_t> file = TableFile(ids);
        CTestTable table;
        EXPECT_TRUE(table.Bind(file.data(), static_cast<uint32_t>(file.size())));
        EXPECT_EQ(table.m_bound, 1);
        EXPECT_EQ(table.GetCount(), static_cast<int32_t>(ids.size()));
        EXPECT_EQ(table.GetBindRefusal(), E_ADDIN_BIND_REFUSAL::NONE);
        int walked = 0;
        for (auto it = table.begin(); !(it == table.end()); ++it) {
            ASSERT_NE(*it, nullptr);
            EXPECT_EQ((*it)->GetId(), ids[walked]);
            ++walked;
        }
        EXPECT_EQ(walked, static_cast<int>(ids.size()));
        for (int16_t id : ids) {
            const CTestRow* row = table.FindById(id);
            ASSERT_NE(row, nullptr);
            EXPECT_STREQ(table.GetText(row->GetTextOffset()), ("t" + std::to_string(id)).c_str());
        }
        EXPECT_EQ(table.GetAt(table.GetCount()), nullptr);
    }
}

TEST(AddInTableTest, RowsBeyondCapacityAreNotLookedAtButTheirBytesPrecedeTheStrings) {
    const std::vector<uint8_t> file = TableFile({0, 1, 2, 3, 4, 4, 4});
    CTestTable table;
    table.Bind(file.data(), static_cast<uint32_t>(file.size()));
    EXPECT_EQ(table.GetCount(), 5);
    // The text of row 4 is still found: the string area starts after all seven rows.
    EXPECT_STREQ(table.GetText(table.FindById(4)->GetTextOffset()), "t4");
}

TEST(AddInTableTest, DroppedAndDuplicateIdsAndLookupBounds) {
    const std::vector<uint8_t> file = TableFile({-1, 2, 5, 2, 1});
    CTestTable table;
    table.Bind(file.data(), static_cast<uint32_t>(file.size()));
    ASSERT_EQ(table.GetCount(), 3); // -1 and 5 (= id range) dropped, the next rows take their slots
    EXPECT_EQ(table.GetAt(0)->GetId(), 2);
    EXPECT_EQ(table.GetAt(1)->GetId(), 2);
    EXPECT_EQ(table.GetAt(2)->GetId(), 1);
    EXPECT_EQ(table.FindById(2), table.GetAt(1)); // the later of two equal ids
    EXPECT_EQ(table.FindById(-1), nullptr);
    EXPECT_EQ(table.FindById(5), nullptr);
    EXPECT_EQ(table.FindById(0), nullptr);
    EXPECT_EQ(table.GetAt(3), nullptr);
    EXPECT_EQ(table.GetAt(-1), nullptr);

    CTestTable empty;
    EXPECT_TRUE(empty.begin() == empty.end());
    EXPECT_STREQ(empty.GetClassName(), "");
}

TEST(AddInTableTest, RemoveMovesLaterRowsDown) {
    const std::vector<uint8_t> file = TableFile({0, 1, 2, 3, 4});
    CTestTable table;
    table.Bind(file.data(), static_cast<uint32_t>(file.size()));
    EXPECT_TRUE(table.Remove(2));
    EXPECT_EQ(table.GetCount(), 4);
    EXPECT_EQ(table.FindById(3), table.GetAt(2));
    EXPECT_EQ(table.FindById(4), table.GetAt(3));
    EXPECT_EQ(table.FindById(2), nullptr);
    EXPECT_FALSE(table.Remove(2));
    EXPECT_FALSE(table.Remove(-1));
    EXPECT_FALSE(table.Remove(5));
}

TEST(AddInTableTest, ShortAndMalformedFilesBindWhatLiesInside) {
    const std::vector<uint8_t> full = TableFile({0, 1, 2});
    struct S_CASE {
        const char* name;
        std::vector<uint8_t> file;
        int32_t count;
        E_ADDIN_BIND_REFUSAL refusal;
    };
    CAddInTableWriter narrow(4);
    narrow.AddRow();
    CAddInTableWriter wide(8);
    for (int i = 0; i < 3; ++i) {
        wide.Set<int16_t>(wide.AddRow(), 0, static_cast<int16_t>(i));
    }
    const S_CASE cases[] = {
        {"no header", std::vector<uint8_t>(full.begin(), full.begin() + 63), 0,
         E_ADDIN_BIND_REFUSAL::NO_HEADER},
        {"last row cut", std::vector<uint8_t>(full.begin(), full.begin() + 64 + 8 * 2 + 5), 2,
         E_ADDIN_BIND_REFUSAL::ROWS_PAST_END},
        {"stride too small", narrow.Build(), 0, E_ADDIN_BIND_REFUSAL::STRIDE_TOO_SMALL},
        {"count lies", wide.Build(0x40000000u), 3, E_ADDIN_BIND_REFUSAL::ROWS_PAST_END},
    };
    for (const S_CASE& c : cases) {
        CTestTable table;
        EXPECT_TRUE(table.Bind(c.file.data(), static_cast<uint32_t>(c.file.size()))) << c.name;
        EXPECT_EQ(table.GetCount(), c.count) << c.name;
        EXPECT_EQ(table.GetBindRefusal(), c.refusal) << c.name;
        EXPECT_EQ(table.m_bound, 1) << c.name;
        EXPECT_STREQ(table.GetText(0), "") << c.name;
    }

    // Text offsets outside the string area, or a string without its terminator, read as empty.
    std::vector<uint8_t> file = TableFile({0});
    CTestTable table;
    file.pop_back(); // drop the terminator of "t0"
    table.Bind(file.data(), static_cast<uint32_t>(file.size()));
    EXPECT_STREQ(table.GetText(0), "");
    EXPECT_STREQ(table.GetText(-1), "");
    EXPECT_STREQ(table.GetText(1 << 30), "");
}

TEST(AddInTableTest, LoadReadsFromTheArchiveAndOwnsTheImage) {
    plat::testing_support::CTempFolder temp;
    qhgl::test::CLinkArchiveWriter archive(8);
    archive.AddFile(1, TableFile({0, 1}), true);
    archive.AddFile(2, TableFile({4}), false);
    ASSERT_TRUE(archive.WriteTo(temp / "LINKDATA.BIN"));
    ASSERT_TRUE(StartFileThreadsAt(temp / "LINKDATA.BIN"));

    CTestTable table;
    EXPECT_TRUE(table.Load(1));
    EXPECT_TRUE(table.IsOwner());
    EXPECT_EQ(table.GetCount(), 2);
    EXPECT_TRUE(table.Load(2)); // frees the first image
    EXPECT_EQ(table.GetCount(), 1);
    EXPECT_NE(table.FindById(4), nullptr);
    EXPECT_EQ(table.FindById(0), nullptr);
    EXPECT_FALSE(table.Load(3)); // no file: the table is left empty
    EXPECT_EQ(table.GetCount(), 0);
    EXPECT_EQ(table.FindById(4), nullptr);
    EXPECT_FALSE(table.Load(kLinkFileNone));
    StopFileThreads();

    // A borrowed image survives Clear and the table.
    const std::vector<uint8_t> file = TableFile({1});
    {
        CTestTable borrowed;
        borrowed.Bind(file.data(), static_cast<uint32_t>(file.size()));
        EXPECT_FALSE(borrowed.IsOwner());
        borrowed.Clear();
        EXPECT_FALSE(borrowed.IsBound());
    }
    EXPECT_EQ(file[64], 1);
}

TEST(AddInCatalogueTest, FiltersConstantsAndNames) {
    CAddInTableWriter requests(P0100_request01::kSize);
    for (int8_t filter : {0, -1, 5}) {
        const uint32_t row = requests.AddRow();
        requests.Set<int8_t>(row, 30, static_cast<int8_t>(row));
        requests.Set<int8_t>(row, 31, filter);
    }
    const std::vector<uint8_t> requestFile = requests.Build();
    auto requestTable = std::make_unique<CAllRequestFixData>();
    requestTable->Bind(requestFile.data(), static_cast<uint32_t>(requestFile.size()));
    EXPECT_EQ(requestTable->GetCount(), 2);
    EXPECT_NE(requestTable->FindById(E_REQUEST_ID{0}), nullptr);
    EXPECT_EQ(requestTable->FindById(E_REQUEST_ID{1}), nullptr); // byte 31 is -1
    EXPECT_NE(requestTable->FindById(E_REQUEST_ID{2}), nullptr);

    CAddInTableWriter terms(P0100_request02::kSize);
    const int8_t owners[] = {0, 99, 100, -1};
    for (int8_t owner : owners) {
        const uint32_t row = terms.AddRow();
        terms.Set<int16_t>(row, 0, static_cast<int16_t>(row));
        terms.Set<int8_t>(row, 18, owner);
    }
    const std::vector<uint8_t> termFile = terms.Build();
    auto termTable = std::make_unique<CAllRequestTermsFixData>();
    termTable->Bind(termFile.data(), static_cast<uint32_t>(termFile.size()));
    EXPECT_EQ(termTable->GetCount(), 2);

    EXPECT_EQ(std::make_unique<CAllBattleCommonGroupFixData>()->GetConstantValue(), 38);
    EXPECT_EQ(std::make_unique<CAllGunFixData>()->GetConstantValue(), 16);
    EXPECT_EQ(std::make_unique<CAllItemModelResourceTable>()->GetConstantValue(), 16);
    EXPECT_STREQ(std::make_unique<CAllItemModelResourceTable>()->GetClassName(), "CAllModelResourceData");
    EXPECT_STREQ(std::make_unique<CAllAccessPointFixData>()->GetClassName(), "CAllAccessPointFixData");
    auto movies = std::make_unique<CAllMovieBgmCtrlFixData>();
    EXPECT_EQ(movies->GetAtVirtual(movies->GetCount()), nullptr);
}

TEST(AddInCatalogueTest, TalkRowsReadTheirSharedFields) {
    CAddInTableWriter writer(P0002_txtspeech_n03::kSize);
    const uint32_t row = writer.AddRow();
    writer.Set<int16_t>(row, 0, 7);
    writer.Set<int16_t>(row, 10, 70);
    writer.Set<int16_t>(row, 12, -1);
    writer.Set<int16_t>(row, 14, 3);
    writer.Set<int16_t>(row, 16, 9);
    const std::vector<uint8_t> file = writer.Build();
    auto real = std::make_unique<CAllRealSpeechTalkFixData>();
    real->Bind(file.data(), static_cast<uint32_t>(file.size()));
    const ITalkFixDataConvCommon* talk = real->FindById(E_SPEECH_TALK_ID{7});
    ASSERT_NE(talk, nullptr);
    EXPECT_FALSE(talk->HasNext());
    EXPECT_EQ(talk->GetNextId(), -1);
    EXPECT_EQ(talk->GetSecondaryId(), 70);
    EXPECT_EQ(talk->GetKind(), 3);
    EXPECT_EQ(talk->GetKindParam(), 9);
    auto plain = std::make_unique<CAllSpeechTalkFixData>();
    plain->Bind(file.data(), static_cast<uint32_t>(file.size()));
    EXPECT_EQ(
        static_cast<const ITalkFixDataConvCommon*>(plain->FindById(E_SPEECH_TALK_ID{7}))->GetSecondaryId(),
        -1);
}

TEST(AddInTableTest, MutatedTableFilesNeverCrashTheBinder) {
    std::vector<uint8_t> base = TableFile({0, 1, 2, 3, 4, 2});
    std::mt19937 random(5);
    for (int round = 0; round < 4000; ++round) {
        std::vector<uint8_t> file = base;
        const int edits = 1 + static_cast<int>(random() % 4);
        for (int e = 0; e < edits; ++e) {
            file[random() % file.size()] ^= static_cast<uint8_t>(1u << (random() % 8));
        }
        if (random() % 3 == 0) {
            file.resize(random() % (file.size() + 1));
        }
        CTestTable table;
        table.Bind(file.data(), static_cast<uint32_t>(file.size()));
        for (auto it = table.begin(); !(it == table.end()); ++it) {
            if (const CTestRow* row = *it) {
                const char* text = table.GetText(row->GetTextOffset());
                ASSERT_NE(text, nullptr);
                (void)std::strlen(text);
            }
        }
    }
}

} // namespace
