// Graph-file resource kinds: header rules, node tables and malformed files.
#include "engine/framework/graph_file.h"

#include <gtest/gtest.h>

#include "engine/core/io/memory_input_stream.h"
#include "engine/framework/engine.h"
#include "engine/framework/load_refusal.h"
#include "testing/core/test_allocator.h"
#include "testing/resource/package_writer.h"

namespace wexo::internal {
namespace {

struct S_Graph {
    qhgl::test::CTestAllocator heap;
    CEngine engine{S_ENGINE_SETUP{&heap, nullptr, nullptr, nullptr, 0}};
    CRenderGraphFileTypeInfo render;
    CTaskGraphFileTypeInfo task;

    CGraphFileResource* Create(IResourceTypeInfo& info, const qhgl::test::Bytes& bytes) {
        qhgl::CMemoryInputStream stream;
        stream.Open(bytes.data(), 0, bytes.size());
        ClearLoadRefusal();
        return static_cast<CGraphFileResource*>(info.CreateResource(engine, &stream));
    }
    // The reason a refused file gives; kNone when the file was accepted (and released again).
    ELoadRefusal Refusal(IResourceTypeInfo& info, const qhgl::test::Bytes& bytes) {
        CGraphFileResource* resource = Create(info, bytes);
        if (resource != nullptr) {
            info.ReleaseResource(engine, resource);
            return ELoadRefusal::kNone;
        }
        return GetLastLoadRefusal();
    }
};

TEST(GraphFile, KindsAndHashes) {
    CRenderGraphFileTypeInfo render;
    CTaskGraphFileTypeInfo task;
    EXPECT_STREQ(render.GetKindName(), "RenderGraphFile");
    EXPECT_STREQ(task.GetKindName(), "TaskGraphFile");
    EXPECT_EQ(render.GetParentTypeHash(0), TypeHash("TypeInfo::Resource::System"));
    EXPECT_EQ(render.GetParentTypeHash(1), 0u);
    EXPECT_FALSE(render.IsResourceQuery());
    EXPECT_EQ(kTaskGraphFileTag, 0x4E47545Fu);
}

TEST(GraphFile, NodeTableFollowsRecordSizes) {
    S_Graph g;
    qhgl::test::S_GRAPH_FILE file;
    file.extraHeader = 8;
    file.userWord0 = 7;
    file.nodes = {qhgl::test::Bytes(13, 0xAA), qhgl::test::Bytes(12, 0xBB), qhgl::test::Bytes(20, 0xCC)};
    CGraphFileResource* resource = g.Create(g.render, qhgl::test::WriteGraphFile(file));
    ASSERT_NE(resource, nullptr);
    EXPECT_EQ(resource->m_header.headerSize, 40u);
    EXPECT_EQ(resource->m_header.userWord0, 7u);
    EXPECT_EQ(resource->m_header.userWord1, 0xFFFFFFFFu);
    ASSERT_EQ(resource->m_header.nodeCount, 3u);
    EXPECT_EQ(resource->m_nodeTable[1].record - resource->m_nodeTable[0].record, 16) << "13 rounds up to 16";
    EXPECT_EQ(resource->m_nodeTable[2].record - resource->m_nodeTable[1].record, 12);
    EXPECT_EQ(resource->m_nodeTable[2].index, 2u);
    EXPECT_EQ(resource->m_nodeTable[0].record[0], 0xAA);
    g.render.ReleaseResource(g.engine, resource);
    g.render.ReleaseResource(g.engine, nullptr);
    EXPECT_EQ(g.heap.LiveBlocks(), 0);

    qhgl::test::S_GRAPH_FILE taskFile;
    taskFile.tag = 0x4E47545Fu;
    CGraphFileResource* empty = g.Create(g.task, qhgl::test::WriteGraphFile(taskFile));
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->m_header.nodeCount, 0u);
    g.task.ReleaseResource(g.engine, empty);
}

TEST(GraphFile, RefusedFiles) {
    S_Graph g;
    qhgl::test::S_GRAPH_FILE good;
    good.nodes = {qhgl::test::Bytes(16, 1), qhgl::test::Bytes(16, 2)};
    const qhgl::test::Bytes goodBytes = qhgl::test::WriteGraphFile(good);
    EXPECT_EQ(g.Refusal(g.task, goodBytes), ELoadRefusal::kBadTag)
        << "render graph offered to the task-graph kind";
    auto edited = [&](void (*edit)(qhgl::test::S_GRAPH_FILE&)) {
        qhgl::test::S_GRAPH_FILE f = good;
        edit(f);
        return qhgl::test::WriteGraphFile(f);
    };
    EXPECT_EQ(g.Refusal(g.render, edited([](qhgl::test::S_GRAPH_FILE& f) { f.version = 0x31303030; })),
              ELoadRefusal::kBadTag);
    EXPECT_EQ(g.Refusal(g.render, edited([](qhgl::test::S_GRAPH_FILE& f) { f.formatNumber = 9; })),
              ELoadRefusal::kBadTag);
    // Every truncation fails and frees its block.
    for (std::size_t cut = 0; cut < goodBytes.size(); ++cut) {
        const ELoadRefusal why =
            g.Refusal(g.render, qhgl::test::Bytes(goodBytes.begin(),
                                                  goodBytes.begin() + static_cast<std::ptrdiff_t>(cut)));
        EXPECT_EQ(why, cut < 32 ? ELoadRefusal::kShortHeader : ELoadRefusal::kTruncated) << cut;
    }
    // A record whose size runs past the node data, and a node count the data cannot hold.
    qhgl::test::Bytes runaway = goodBytes;
    runaway[32 + 8] = 0xFF;
    EXPECT_EQ(g.Refusal(g.render, runaway), ELoadRefusal::kBadRecordSize);
    qhgl::test::Bytes tooMany = goodBytes;
    tooMany[16] = 0xFF;
    tooMany[17] = 0xFF;
    EXPECT_EQ(g.Refusal(g.render, tooMany), ELoadRefusal::kSizeBeyondData);
    EXPECT_EQ(g.heap.LiveBlocks(), 0);

    // A total size of 2.67 GB in a 32-byte file: nothing is allocated for it.
    qhgl::test::S_GRAPH_FILE huge;
    huge.totalSize = 0xA0000000u;
    const qhgl::test::Bytes hugeBytes = qhgl::test::WriteGraphFile(huge);
    ASSERT_EQ(hugeBytes.size(), 32u);
    g.heap.RefuseAbove(64u << 20);
    EXPECT_EQ(g.Refusal(g.render, hugeBytes), ELoadRefusal::kTruncated);
    EXPECT_LT(g.heap.LargestRequest(), 1u << 20);
    g.heap.RefuseAbove(0);
    EXPECT_EQ(g.heap.LiveBlocks(), 0);

    S_Graph unchecked;
    CEngine lax{S_ENGINE_SETUP{&unchecked.heap, nullptr, nullptr, nullptr, kEngineOptionUncheckedFormats}};
    qhgl::CMemoryInputStream stream;
    stream.Open(goodBytes.data(), 0, goodBytes.size());
    void* resource = unchecked.task.CreateResource(lax, &stream);
    EXPECT_NE(resource, nullptr) << "header checks off";
    unchecked.task.ReleaseResource(lax, resource);
}

} // namespace
} // namespace wexo::internal
