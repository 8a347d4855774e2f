// Tests of the model part views over a hand-made "Model" payload: counts of a selection, the entries and
// index values each view copies, the reversed record order of the blended and opaque passes, and the
// members of a counted view.
#include "engine/gfx/renderobject/model_part_views.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/gfx/renderobject/model_displayset.h"

namespace wexo::impl_qhgl {
namespace {

// Entries are told apart by the low word of their first position.
SDrawItem Tagged(std::uintptr_t tag) {
    SDrawItem entry{};
    entry.parts[0] = reinterpret_cast<const void*>(tag);
    return entry;
}
std::vector<std::uintptr_t> Tags(const std::vector<SDrawItem>& entries, std::uint32_t n) {
    std::vector<std::uintptr_t> tags;
    for (std::uint32_t i = 0; i < n; ++i) {
        tags.push_back(reinterpret_cast<std::uintptr_t>(entries[i].parts[0]));
    }
    return tags;
}

class CParts final : public IModelPartsTableView {
public:
    std::uint32_t GetPartCount() const override { return std::uint32_t(counts.size()); }
    void GetPartWords(std::uint32_t part, std::uint32_t* c, std::uint32_t* e) const override {
        *c = counts[part];
        *e = ends[part];
    }
    static std::uint32_t Pack(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
        return a | b << 10 | c << 20;
    }
    std::vector<std::uint32_t> counts, ends;
};

class CData final : public IModelDataView {
public:
    std::uint8_t GetLevelCount() const override { return 1; }
    std::uint8_t GetBindSlotCount() const override { return 0; }
    std::uint16_t GetDrawEntryCount() const override { return std::uint16_t(entries.size()); }
    const std::uint32_t* GetBindSlotHashes() const override { return nullptr; }
    const std::uint32_t* GetGroupCounts() const override { return groups; }
    const SDrawItem* GetDrawEntries() const override { return entries.data(); }
    std::uint32_t GetObjectIdTableNameHash() const override { return 0; }
    std::uint32_t GetMaterialCount() const override { return 0; }
    std::uint8_t GetMaterialId(std::uint32_t) const override { return 0; }
    void GetBounds(float h[4], float c[4]) const override {
        std::fill_n(h, 4, 0.0f);
        std::fill_n(c, 4, 0.0f);
    }
    std::uint16_t GetJointCount() const override { return 0; }
    const S_MODEL_JOINT* GetJoints() const override { return nullptr; }
    const S_MODEL_RECORD_LIST* GetRecordList(std::uint32_t, bool) const override { return &list; }

    std::uint32_t groups[3] = {};
    std::vector<SDrawItem> entries;
    S_MODEL_RECORD_LIST list{};
};

CParts* g_parts = nullptr;
const IModelPartsTableView* ReadParts(void*) {
    return g_parts;
}

class ModelPartViewsTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_parts = &m_parts;
        m_readers.partsTable = &ReadParts;
        SetModelResourceReaders(&m_readers);
        // Three parts: group-0 counts (2, 3, 1), group-1 counts (1, 0, 2); ranges of lengths (1, 2, 1) in
        // group 0 and (1, 0, 1) in group 1.
        m_parts.counts = {CParts::Pack(2, 1, 0), CParts::Pack(3, 0, 0), CParts::Pack(1, 2, 1)};
        m_parts.ends = {CParts::Pack(1, 1, 0), CParts::Pack(3, 1, 0), CParts::Pack(4, 2, 1)};
        m_data.groups[0] = 6;
        m_data.groups[1] = 3;
        m_data.groups[2] = 1;
        for (std::uintptr_t i = 0; i < 10; ++i) {
            m_data.entries.push_back(Tagged(100 + i));
        }
        m_model.m_modelView = &m_data;
        m_model.m_drawEntries = m_data.entries.data();
        m_model.m_partsModelGroupTable = &m_parts;
    }
    void TearDown() override {
        SetModelResourceReaders(nullptr);
        g_parts = nullptr;
    }

    CParts m_parts;
    CData m_data;
    CModelDisplayset m_model;
    S_MODEL_RESOURCE_READERS m_readers;
    std::vector<SDrawItem> m_out = std::vector<SDrawItem>(16);
};

TEST_F(ModelPartViewsTest, SelectionCountsEntriesAndIndexes) {
    const std::uint32_t mask = 0b101;
    std::uint16_t indexes[8] = {};
    CModelPartSelectionView view;
    ASSERT_TRUE(SelectParts(&view, &m_model, &mask, indexes));
    EXPECT_EQ(view.m_count0, 3u);
    EXPECT_EQ(view.m_count1, 3u);
    EXPECT_EQ(view.m_count2, 1u);
    EXPECT_EQ(view.m_extraCount, 4u);
    EXPECT_EQ(view.m_totalCount, 6u);
    EXPECT_FALSE(view.m_allSelected);
    const SDrawItem* entries = &m_out[0];
    std::uint32_t count = 0;
    view.GetDrawEntries(0, 0.0f, &entries, &count);
    EXPECT_EQ(entries, nullptr);
    EXPECT_EQ(count, 3u);
    // Parts 0 and 2 of group 0: source entries 0-1 and 5.
    ASSERT_EQ(view.CopyDrawEntries(0, 0.0f, m_out.data(), 16), 3u);
    EXPECT_EQ(Tags(m_out, 3), (std::vector<std::uintptr_t>{100, 101, 105}));
    EXPECT_EQ(std::vector<std::uint16_t>(indexes, indexes + 2), (std::vector<std::uint16_t>{0, 3}));
    // Group 1 starts at the model's group-1 entries; its index values at extraCount.
    ASSERT_EQ(view.CopyDrawEntries(1, 0.0f, m_out.data(), 16), 3u);
    EXPECT_EQ(Tags(m_out, 3), (std::vector<std::uintptr_t>{106, 107, 108}));
    EXPECT_EQ(std::vector<std::uint16_t>(indexes + 4, indexes + 6), (std::vector<std::uint16_t>{0, 1}));
    // The capacity bounds the copy.
    EXPECT_EQ(view.CopyDrawEntries(0, 0.0f, m_out.data(), 2), 2u);

    const std::uint32_t all = 0b111;
    ASSERT_TRUE(SelectParts(&view, &m_model, &all, nullptr));
    EXPECT_TRUE(view.m_allSelected);
    m_model.m_partsModelGroupTable = nullptr;
    EXPECT_FALSE(SelectParts(&view, &m_model, &all, nullptr));
    EXPECT_EQ(view.CopyDrawEntries(0, 0.0f, m_out.data(), 16), 0u);
}

TEST_F(ModelPartViewsTest, BlendedAndOpaqueReverseTheRecordBlocks) {
    // One part: group-0 entries 0-4 in records of 2 and 3 entries; group-1 entry 5 in one record.
    m_parts.counts = {CParts::Pack(5, 1, 0)};
    m_parts.ends = {CParts::Pack(2, 1, 0)};
    m_data.groups[0] = 5;
    m_data.groups[1] = 1;
    m_data.groups[2] = 0;
    const S_MODEL_ENTRY_RECORD r0{2, nullptr}, r1{3, nullptr}, r2{1, nullptr};
    const S_MODEL_ENTRY_RECORD* records[] = {&r0, &r1, &r2};
    m_data.list = {2, 1, records};
    const std::uint32_t mask = 1;
    std::uint16_t indexes[8] = {};

    CModelAllBlendedView blended;
    ASSERT_TRUE(SelectParts(&blended, &m_model, &mask, indexes));
    blended.m_extraCount = 0x102; // only the low byte offsets the second pass
    const SDrawItem* entries = nullptr;
    std::uint32_t count = 0;
    blended.GetDrawEntries(1, 0.0f, &entries, &count);
    EXPECT_EQ(count, 6u);
    blended.GetDrawEntries(0, 0.0f, &entries, &count);
    EXPECT_EQ(count, 0u);
    ASSERT_EQ(blended.CopyDrawEntries(1, 0.0f, m_out.data(), 16), 6u);
    EXPECT_EQ(Tags(m_out, 6), (std::vector<std::uintptr_t>{102, 103, 104, 100, 101, 105}));
    EXPECT_EQ(std::vector<std::uint16_t>(indexes, indexes + 3), (std::vector<std::uint16_t>{1, 0, 2}));
    EXPECT_EQ(blended.CopyDrawEntries(0, 0.0f, m_out.data(), 16), 0u);

    CModelAllOpaqueView opaque;
    ASSERT_TRUE(SelectParts(&opaque, &m_model, &mask, indexes));
    opaque.GetDrawEntries(0, 0.0f, &entries, &count);
    EXPECT_EQ(count, 6u);
    ASSERT_EQ(opaque.CopyDrawEntries(0, 0.0f, m_out.data(), 16), 6u);
    EXPECT_EQ(Tags(m_out, 6), (std::vector<std::uintptr_t>{100, 101, 102, 103, 104, 105}));
    EXPECT_EQ(std::vector<std::uint16_t>(indexes, indexes + 3), (std::vector<std::uint16_t>{0, 1, 2}));
}

TEST_F(ModelPartViewsTest, RecordSelectionByEntryBits) {
    m_data.groups[0] = 3;
    m_data.groups[1] = 2;
    m_data.groups[2] = 0;
    const std::uint32_t bits0[] = {0, 1}, bits1[] = {1}, bits2[] = {0, 1};
    const S_MODEL_ENTRY_RECORD r0{2, bits0}, r1{1, bits1}, r2{2, bits2};
    const S_MODEL_ENTRY_RECORD* records[] = {&r0, &r1, &r2};
    m_data.list = {2, 1, records};
    const std::uint32_t mask = 0b10; // part bit 1 only
    CModelRecordSelectionView view;
    view.m_model = &m_model;
    view.m_partMask = &mask;
    std::uint32_t owners[8] = {};
    view.m_entryOutput = owners;
    ASSERT_EQ(view.CopyDrawEntries(0, 0.0f, m_out.data(), 16), 2u);
    EXPECT_EQ(Tags(m_out, 2), (std::vector<std::uintptr_t>{101, 102}));
    EXPECT_EQ(std::vector<std::uint32_t>(owners, owners + 2), (std::vector<std::uint32_t>{0, 1}));
    ASSERT_EQ(view.CopyDrawEntries(1, 0.0f, m_out.data(), 16), 1u);
    EXPECT_EQ(Tags(m_out, 1), (std::vector<std::uintptr_t>{104}));
    EXPECT_EQ(owners[2], 2u); // after the two group-0 record numbers
    EXPECT_EQ(view.CopyDrawEntries(2, 0.0f, m_out.data(), 16), 0u);
}

TEST_F(ModelPartViewsTest, CountedMembersAndFading) {
    const std::uint32_t mask = 0b1;
    const S_MODEL_MEMBER_RECORD members[] = {
        {&m_model, 0x300u, nullptr}, // groups 0 and 1, all entries
        {&m_model, 0x308u, &mask},   // fading, groups 0 and 1, part 0 only
    };
    CModelCountedView view;
    view.m_members = members;
    view.m_memberCount = 2;
    view.m_counts[0] = 6;
    view.m_counts[1] = 3 + 3;
    const S_MODEL_MEMBER_RECORD* owners[16] = {};
    view.m_entryOwners = owners;
    // Group 0: the fading member takes no part.
    ASSERT_EQ(view.CopyDrawEntries(0, 0.0f, m_out.data(), 16), 6u);
    EXPECT_EQ(owners[5], &members[0]);
    // Group 1: member 0's three entries, then the fading member's group-0 part entries before its group-1
    // one.
    ASSERT_EQ(view.CopyDrawEntries(1, 0.0f, m_out.data(), 16), 6u);
    EXPECT_EQ(Tags(m_out, 6), (std::vector<std::uintptr_t>{106, 107, 108, 100, 101, 106}));
    EXPECT_EQ(owners[6], &members[0]);
    EXPECT_EQ(owners[6 + 3], &members[1]);
}

TEST(ModelPayloadHelpers, GroupedEntriesAndStripSizes) {
    const int values[6] = {0, 1, 2, 3, 4, 5};
    const void* array[6] = {&values[0], &values[1], &values[2], &values[3], &values[4], &values[5]};
    const std::uint32_t counts[3] = {2, 3, 1};
    EXPECT_EQ(GetGroupedEntry(array, counts, 1, 0), &values[2]);
    EXPECT_EQ(GetGroupedEntry(array, counts, 2, 0), &values[5]);
    EXPECT_EQ(GetGroupedEntry(array, counts, 0, 1), GetGroupedEntry(array, counts, 5, 1));
    EXPECT_EQ(StripVertexCount(4, 2), 22u);
    EXPECT_EQ(StripIndexCount(4, 2), 60u);
}

} // namespace
} // namespace wexo::impl_qhgl
