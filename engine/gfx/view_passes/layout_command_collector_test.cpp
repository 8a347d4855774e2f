// The layout command collector: copies into the shared bytes when asked, nodes in order, ids for the
// commands that carry one, and no partial append when a copy does not fit.
#include "engine/gfx/view_passes/layout_command_collector.h"

#include <gtest/gtest.h>

#include <new>
#include <vector>

namespace wexo::impl_qhgl {
namespace {

class CCommand final : public ILayoutCommand {
public:
    CCommand(std::int32_t kind, std::int32_t mode, bool flag) : m_kind(kind), m_mode(mode), m_flag(flag) {}
    std::uint32_t GetCopySize() override { return 20; }
    ILayoutCommand* CloneTo(void* memory) override { return new (memory) CCommand(*this); }
    std::int32_t GetElementKind() override { return m_kind; }
    std::int32_t GetDrawMode() override { return m_mode; }
    bool HasIdFlag() override { return m_flag; }
    void SetId(std::uint32_t id) override { m_id = id; }
    std::int32_t m_kind, m_mode;
    bool m_flag;
    std::uint32_t m_id = 0;
};

class CData final : public ILayoutCommandData {
public:
    explicit CData(bool copyable) : m_copyable(copyable) {}
    std::uint32_t GetSize() override { return 40; }
    bool CanCopy() override { return m_copyable; }
    ILayoutCommandData* CloneTo(void* memory) override { return new (memory) CData(*this); }
    bool m_copyable;
};

struct S_Buffers {
    alignas(16) std::uint8_t bytes[160];
    alignas(16) std::uint8_t nodes[48 * 4];
    S_SHARED_BYTES byteBuffer, nodeBuffer;
    S_Buffers() {
        byteBuffer.base = bytes;
        byteBuffer.capacity = sizeof(bytes);
        nodeBuffer.base = nodes;
        nodeBuffer.capacity = sizeof(nodes);
    }
};

TEST(LayoutCommandCollector, CopiesNodesAndIds) {
    S_Buffers b;
    CLayoutCommandCollector collector(true, &b.byteBuffer, &b.nodeBuffer);
    CCommand idOnDraw(0, 2, false), plain(1, 0, false), flagged(6, 0, true);
    CData data(true);
    std::uint32_t id = 0;
    ASSERT_TRUE(collector.AddCommand(&data, &idOnDraw, true, &id));
    EXPECT_EQ(id, 0x40000000u);
    EXPECT_EQ(b.byteBuffer.used.load(), 32u + 48u) << "command and data, each rounded to 16";
    ASSERT_TRUE(collector.AddCommand(nullptr, &plain, false, &id));
    EXPECT_EQ(id, 0xFFFFFFFFu);
    ASSERT_TRUE(collector.AddCommand(nullptr, &flagged, false, &id));
    EXPECT_EQ(id, 0x40000001u);
    // The copies stand for the originals: the copy of the flagged command was told its id.
    const S_LAYOUT_COMMAND_NODE* node = collector.GetHead();
    ASSERT_NE(node, nullptr);
    EXPECT_NE(node->command, &idOnDraw);
    EXPECT_NE(node->data, &data);
    node = node->next->next;
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(static_cast<CCommand*>(node->command)->m_id, 0x40000001u);
    EXPECT_EQ(flagged.m_id, 0u);
    EXPECT_EQ(node->next, nullptr);

    // The byte buffer is full now: the next copy fails and nothing is appended.
    const std::uint32_t nodesBefore = b.nodeBuffer.used.load();
    EXPECT_FALSE(collector.AddCommand(nullptr, &plain, false, nullptr));
    EXPECT_EQ(b.nodeBuffer.used.load(), nodesBefore);
    // A data object that refuses its copy stops the append before anything is reserved.
    CLayoutCommandCollector noCopies(false, &b.byteBuffer, &b.nodeBuffer);
    CData refusing(false);
    EXPECT_FALSE(noCopies.AddCommand(&refusing, &plain, true, nullptr));
}

TEST(LayoutCommandCollector, WithoutCopiesOnlyTheNodeIsReserved) {
    S_Buffers b;
    CLayoutCommandCollector collector(false, &b.byteBuffer, &b.nodeBuffer);
    CCommand plain(1, 0, false);
    ASSERT_TRUE(collector.AddCommand(nullptr, &plain, false, nullptr));
    EXPECT_EQ(b.byteBuffer.used.load(), 0u);
    EXPECT_EQ(b.nodeBuffer.used.load(), 48u);
    EXPECT_EQ(collector.GetHead()->command, &plain);
    // Nodes run out after four.
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(collector.AddCommand(nullptr, &plain, false, nullptr));
    }
    EXPECT_FALSE(collector.AddCommand(nullptr, &plain, false, nullptr));
}

} // namespace
} // namespace wexo::impl_qhgl
