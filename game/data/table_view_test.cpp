// Container views: the six layouts, entries at their bounds, ownership, header-only opening, and
// mutated containers.
#include "game/data/table_view.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "game/data/file_threads.h"
#include "platform/fs/temp_folder_test_support.h"
#include "testing/gamedata/container_writer.h"
#include "testing/gamedata/link_archive_writer.h"

namespace {

using qhgl::test::BuildContainer;

std::vector<uint8_t> Words(std::initializer_list<uint32_t> words, bool bigEndian) {
    std::vector<uint8_t> bytes;
    for (uint32_t w : words) {
        for (int i = 0; i < 4; ++i) {
            bytes.push_back(static_cast<uint8_t>(bigEndian ? w >> (24 - 8 * i) : w >> (8 * i)));
        }
    }
    return bytes;
}

TEST(TableViewTest, SixLayoutsReadTheirWords) {
    // count 2; words after the count: 16, 4, 20, 4; then 8 bytes of entries.
    for (int32_t layout = 0; layout < 6; ++layout) {
        const bool big = layout >= 3;
        std::vector<uint8_t> file = Words({2, 20, 4, 24, 4, 0xAABBCCDD, 0x11223344}, big);
        CXLSTableView view;
        ASSERT_TRUE(CU32TableReader::Init(&view, layout, file.data(), static_cast<uint32_t>(file.size())))
            << layout;
        EXPECT_EQ(CU32TableReader::GetCount(&view), 2u);
        EXPECT_EQ(CU32TableReader::Get(&view, 2), 0u); // past the count
        switch (layout % 3) {
        case 0: // pairs from word 1
            EXPECT_EQ(view.GetEntry(1), file.data() + 24);
            EXPECT_EQ(CU32TableReader::Get(&view, 1), 4u);
            break;
        case 1: // single words from word 1
            EXPECT_EQ(view.GetEntry(1), file.data() + 4);
            EXPECT_EQ(CU32TableReader::Get(&view, 0), 4u);
            break;
        default: // pairs from word 0
            EXPECT_EQ(CU32TableReader::Get(&view, 0), 20u);
            break;
        }
        EXPECT_EQ(view.GetEntry(2), nullptr);
        view.Release();
        EXPECT_TRUE(view.IsLoaded()); // a borrowed image stays bound
        EXPECT_EQ(view.GetFileId(), -1);
    }
    CXLSTableView view;
    const std::vector<uint8_t> file = Words({1, 4, 4}, false);
    EXPECT_FALSE(view.Bind(6, file.data(), 12));
    EXPECT_EQ(view.GetRefusal(), E_TABLE_VIEW_REFUSAL::BAD_LAYOUT);
    EXPECT_FALSE(view.Bind(0, file.data(), 8)); // the size word of entry 0 is missing
    EXPECT_EQ(view.GetRefusal(), E_TABLE_VIEW_REFUSAL::TOO_SHORT);
    EXPECT_FALSE(view.IsLoaded());
    ASSERT_TRUE(view.Bind(0, file.data(), 12));
    EXPECT_NE(view.GetEntry(0), nullptr); // 4 bytes at 4 lie inside
    const std::vector<uint8_t> past = Words({1, 8, 8}, false);
    ASSERT_TRUE(view.Bind(0, past.data(), 12));
    EXPECT_EQ(view.GetEntry(0), nullptr); // 8 bytes at 8 pass the end
    EXPECT_EQ(view.GetRefusal(), E_TABLE_VIEW_REFUSAL::ENTRY_PAST_END);
}

TEST(TableViewTest, LoadOpenAndReadEntries) {
    plat::testing_support::CTempFolder temp;
    const std::vector<uint8_t> first = {1, 2, 3};
    const std::vector<uint8_t> second = {4, 5, 6, 7, 8};
    qhgl::test::CLinkArchiveWriter archive(4);
    archive.AddFile(0, BuildContainer({first, second}), true);
    ASSERT_TRUE(archive.WriteTo(temp / "LINKDATA.BIN"));
    ASSERT_TRUE(StartFileThreadsAt(temp / "LINKDATA.BIN"));

    CXLSTableView view;
    EXPECT_FALSE(view.LoadById(0, 1));
    EXPECT_FALSE(view.IsLoaded());
    ASSERT_TRUE(view.LoadById(0, 0));
    EXPECT_EQ(view.GetFileId(), 0);
    const uint8_t* entry = view.GetEntry(1);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(std::memcmp(entry, second.data(), second.size()), 0);
    view.Release();
    EXPECT_FALSE(view.IsLoaded());

    CXLSTableView header;
    ASSERT_TRUE(header.Open(0, 0));
    EXPECT_EQ(header.GetSize(), 4u + 2 * 8);
    uint8_t buffer[5] = {};
    ASSERT_EQ(header.ReadEntry(1, buffer, 0), buffer);
    EXPECT_EQ(std::memcmp(buffer, second.data(), 5), 0);
    EXPECT_EQ(header.ReadEntry(2, buffer, 0), nullptr);
    EXPECT_EQ(header.ReadEntry(0, buffer, 4), nullptr); // more than the entry holds
    // GetEntry on a header-only view reads the whole file once.
    entry = header.GetEntry(0);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry[2], 3);
    StopFileThreads();
}

TEST(TableViewTest, MutatedContainersNeverReadOutside) {
    const std::vector<uint8_t> base = BuildContainer({{1, 2, 3, 4}, {5, 6, 7, 8, 9}, {}});
    std::mt19937 random(3);
    for (int round = 0; round < 4000; ++round) {
        std::vector<uint8_t> file = base;
        file[random() % 28] ^= static_cast<uint8_t>(1u << (random() % 8));
        file.resize(random() % (file.size() + 1));
        CXLSTableView view;
        if (!view.Bind(static_cast<int32_t>(random() % 6), file.data(), static_cast<uint32_t>(file.size()))) {
            continue;
        }
        const uint32_t count = view.GetCount();
        for (uint32_t n = 0; n < count && n < 8; ++n) {
            if (const uint8_t* entry = view.GetEntry(n)) {
                const uint32_t size = view.GetWord(n);
                uint32_t sum = 0;
                for (uint32_t i = 0; i < size && entry + i < file.data() + file.size(); ++i) {
                    sum += entry[i];
                }
                (void)sum;
            }
        }
    }
}

} // namespace
