// Tests of the per-frame parameter allocation: slot replacement, tables, streams, index bindings, named
// parameters, colours and matrices, against a frame arena and temporary pools.
#include "engine/gfx/view/frame_parameters.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/gfx/device/gpu_buffer.h"
#include "engine/gfx/view/render_graph_context.h"

namespace wexo::impl_qhgl {
namespace {

struct S_Frame {
    alignas(16) std::uint8_t arena[16384] = {};
    alignas(16) std::uint8_t pools[4][4096] = {};
    CRenderGraphContext context;
    TempBufferSet set;
    qhgl::CVertexBuffer vertices{nullptr, 4096, true, false};
    qhgl::CVertexBuffer instances{nullptr, 4096, true, false};
    qhgl::CIndexBuffer index16{nullptr, 4096, 1, true};
    qhgl::CIndexBuffer index32{nullptr, 4096, 2, true};
    SDrawParameterContext draw;
    S_Frame() {
        context.m_arena.Open(arena, sizeof(arena));
        for (int i = 0; i < 4; ++i) {
            set.buffers[i].data = pools[i];
            set.buffers[i].capacity = sizeof(pools[i]);
        }
        context.m_tempBuffers = &set;
        context.m_gpuVertexBuffer = &vertices;
        context.m_gpuInstanceBuffer = &instances;
        context.m_gpuIndex16Buffer = &index16;
        context.m_gpuIndex32Buffer = &index32;
        draw.Init(nullptr, &context, nullptr);
    }
};

// A resource-held value over caller storage.
SParameterValue Held(std::uint32_t kind, std::uint32_t count, void* data) {
    return SParameterValue{0, kind | kValueHeldByResource | (count << 8), data};
}

TEST(FrameParameters, SlotReplacement) {
    S_Frame f;
    SParameterEntry entry{};
    void* fresh = nullptr;
    void* old = nullptr;
    std::int32_t count = 0;
    ASSERT_TRUE(IsSuccess(AllocateFrameParameterArray(&f.draw, &entry, 10, 4, &count, 3, &fresh, &old)));
    EXPECT_EQ(entry.slots[10]->Count(), 3u);
    EXPECT_EQ(entry.slots[10]->StorageClass(), kValueFrameOwned);
    EXPECT_EQ(old, nullptr);
    EXPECT_EQ(count, 0);
    EXPECT_FALSE(IsSuccess(AllocateFrameParameterArray(&f.draw, &entry, 10, 4, &count, 3, &fresh, &old)))
        << "a slot is replaced once per submission";

    float rows[10][4] = {};
    SParameterValue held = Held(4, 10, rows);
    entry.slots[9] = &held;
    count = 4;
    ASSERT_TRUE(IsSuccess(AllocateFrameParameterArray(&f.draw, &entry, 9, 4, &count, -1, &fresh, &old)));
    EXPECT_EQ(count, 3) << "keeps 3";
    EXPECT_EQ(entry.slots[9]->Count(), 3u) << "allocates 3";
    EXPECT_EQ(old, rows);

    // An arena with exactly the bytes left succeeds; one byte less fails.
    const std::int32_t left = f.context.m_arena.capacity - f.context.m_arena.used.load();
    f.context.m_arena.used.store(f.context.m_arena.used.load() + left - 32);
    SParameterEntry other{};
    count = 0;
    EXPECT_TRUE(IsSuccess(AllocateFrameParameterArray(&f.draw, &other, 1, 1, &count, 4, &fresh, &old)));
    f.context.m_arena.used.store(f.context.m_arena.capacity - 31);
    SParameterEntry third{};
    EXPECT_FALSE(IsSuccess(AllocateFrameParameterArray(&f.draw, &third, 1, 1, &count, 4, &fresh, &old)));
    EXPECT_EQ(third.slots[1], nullptr);
}

class CSource final : public IParameterSource {
public:
    float MapKey(std::uint32_t, float key) override { return key < 1.0f ? 0.0f : 1.0f; }
    void GetPreparedTable(std::uint32_t, float key, const SParameterEntry** entries,
                          std::uint32_t* count) override {
        ++prepared;
        *entries = key == 0.0f ? &near : nullptr;
        *count = key == 0.0f ? 1 : 2;
    }
    std::uint32_t WriteTable(std::uint32_t, float, SParameterEntry* destination,
                             std::uint32_t count) override {
        std::memset(destination, 0, count * sizeof(SParameterEntry));
        return count;
    }
    SParameterEntry near{};
    int prepared = 0;
};

TEST(FrameParameters, TablesAreCachedPerKeyInAscendingOrder) {
    S_Frame f;
    CSource source;
    SParameterEntry* entries = nullptr;
    std::uint32_t count = 0;
    ASSERT_TRUE(IsSuccess(f.draw.GetParameterTable(0, &source, 5.0f, &entries, &count)));
    EXPECT_EQ(count, 2u);
    ASSERT_TRUE(IsSuccess(f.draw.GetParameterTable(0, &source, 0.5f, &entries, &count)));
    EXPECT_EQ(count, 1u);
    ASSERT_TRUE(IsSuccess(f.draw.GetParameterTable(0, &source, 0.25f, &entries, &count)));
    EXPECT_EQ(source.prepared, 2) << "two views with the same key share one table";
    EXPECT_EQ(f.draw.heads[0]->key, 0.0f);
    EXPECT_EQ(f.draw.heads[0]->next->key, 1.0f);
    ASSERT_TRUE(f.draw.NextTable(0));
    EXPECT_EQ(f.draw.iterators[0]->key, 0.0f);
    ASSERT_TRUE(f.draw.NextTable(0));
    EXPECT_FALSE(f.draw.NextTable(0));
    EXPECT_FALSE(f.draw.NextTable(1)) << "an empty set ends at once";
}

// One table of one entry for set 0, made current.
SParameterEntry* CurrentEntry(S_Frame& f, SParameterEntry* entry) {
    EXPECT_TRUE(IsSuccess(f.draw.InsertParameterTable(0, 0.0f, 1, entry)));
    EXPECT_TRUE(f.draw.NextTable(0));
    return f.draw.CurrentEntry(0, 0);
}

TEST(FrameParameters, StreamsMoveOncePerPool) {
    S_Frame f;
    SParameterEntry entry{};
    qhgl::CVertexBuffer resource{nullptr, 960, false, false};
    SVertexStreamBinding bindings[1] = {{&resource, 32, 0, 30, 0}};
    SParameterValue streams = Held(15, 1, bindings);
    entry.slots[SLOT_VERTEX_STREAMS] = &streams;
    CurrentEntry(f, &entry);
    std::int32_t count = 0;
    void* old = nullptr;
    ASSERT_TRUE(IsSuccess(AllocateFrameParameterRecords(&f.draw, 0, 0, &count, 1, &old)));
    EXPECT_EQ(count, 1);
    auto* fresh = static_cast<SVertexStreamBinding*>(entry.slots[SLOT_VERTEX_STREAMS]->data);
    EXPECT_EQ(fresh[0].buffer, &resource);
    EXPECT_EQ(fresh[1].buffer, nullptr);
    std::uint32_t stride = 0;
    std::int32_t vertices = 0;
    void* data = nullptr;
    ASSERT_TRUE(IsSuccess(AllocateFrameParameterBuffer(&f.draw, SLOT_VERTEX_STREAMS, 0, 0, 0, &stride,
                                                       &vertices, 0, &data, false)));
    EXPECT_EQ(stride, 32u);
    EXPECT_EQ(vertices, 30) << "960 bytes / 32";
    EXPECT_EQ(fresh[0].buffer, &f.vertices);
    EXPECT_EQ(data, f.pools[2]);
    EXPECT_EQ(f.set.buffers[2].used.load(), 1024u) << "rounded up to 128";
    stride = 0;
    vertices = 0;
    EXPECT_FALSE(IsSuccess(AllocateFrameParameterBuffer(&f.draw, SLOT_VERTEX_STREAMS, 0, 0, 0, &stride,
                                                        &vertices, 0, &data, false)))
        << "the same stream moves once";
    stride = 16;
    vertices = 4;
    EXPECT_TRUE(IsSuccess(AllocateFrameParameterBuffer(&f.draw, SLOT_VERTEX_STREAMS, 0, 0, 1, &stride,
                                                       &vertices, 0, &data, true)));
    EXPECT_EQ(fresh[1].buffer, &f.instances);
}

TEST(FrameParameters, IndexBindings) {
    S_Frame f;
    SParameterEntry entry{};
    qhgl::CIndexBuffer resource{nullptr, 600, 1, false};
    qhgl::CIndexBuffer* bindings[1] = {&resource};
    SParameterValue indices = Held(13, 1, bindings);
    entry.slots[SLOT_INDEX_BUFFERS] = &indices;
    CurrentEntry(f, &entry);
    std::uint32_t format = 3;
    std::int32_t count = 0;
    void* data = nullptr;
    void* old = nullptr;
    std::uint32_t start = 9;
    ASSERT_TRUE(IsSuccess(AllocateFrameIndexBuffer(&f.draw, 0, 0, &format, &count, 0, &data, &old, &start)));
    EXPECT_EQ(format, 1u) << "16-bit resource buffer";
    EXPECT_EQ(count, 300);
    EXPECT_EQ(start, 0u);
    EXPECT_EQ(*static_cast<qhgl::CIndexBuffer**>(entry.slots[0]->data), &f.index16);

    // The pool cannot take it: the draw keeps the resource's indices.
    SParameterEntry second{};
    SParameterValue again = Held(13, 1, bindings);
    second.slots[SLOT_INDEX_BUFFERS] = &again;
    f.draw.Init(nullptr, &f.context, nullptr);
    CurrentEntry(f, &second);
    format = 2;
    count = 5000;
    EXPECT_FALSE(IsSuccess(AllocateFrameIndexBuffer(&f.draw, 0, 0, &format, &count, 0, &data, &old, &start)));
    EXPECT_EQ(*static_cast<qhgl::CIndexBuffer**>(second.slots[0]->data), &resource);
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(count, 0);
}

TEST(FrameParameters, NamedParametersGrowAndValuesReplace) {
    S_Frame f;
    SParameterEntry entry{};
    std::uint64_t shaders[2] = {};
    SParameterValue materialSet = Held(16, 2, shaders); // R = 2
    std::uint32_t table[2][1] = {{7}, {8}};
    SParameterValue tableValue = Held(5, 2, table);
    std::uint32_t hashes[1] = {0xAA};
    SParameterValue hashValue = Held(5, 1, hashes);
    float first[4] = {1, 2, 3, 4};
    SParameterValue firstValue = Held(4, 1, first);
    SParameterValue* elements[3] = {&tableValue, &hashValue, &firstValue};
    SParameterValue list = Held(21, 3, elements);
    entry.slots[SLOT_MATERIAL_SET] = &materialSet;
    entry.slots[SLOT_NAMED_PARAMETERS] = &list;
    CurrentEntry(f, &entry);
    std::int32_t count = 0;
    void* oldList = nullptr;
    std::uint32_t* cells = nullptr;
    std::uint32_t* names = nullptr;
    ASSERT_TRUE(IsSuccess(PrepareNamedParameterList(&f.draw, 0, 0, &count, 1, &oldList, &cells, &names)));
    EXPECT_EQ(count, 1);
    ASSERT_NE(cells, nullptr);
    EXPECT_EQ(cells[0], 7u);
    EXPECT_EQ(cells[2], 8u) << "row 1 starts at column 0 of a two-column row";
    EXPECT_EQ(names[0], 0xAAu);
    EXPECT_EQ(entry.slots[SLOT_NAMED_PARAMETERS]->Count(), 4u);
    auto** fresh = static_cast<SParameterValue**>(entry.slots[SLOT_NAMED_PARAMETERS]->data);
    EXPECT_EQ(fresh[2], &firstValue);
    EXPECT_EQ(fresh[3], nullptr);

    void* data = nullptr;
    void* old = nullptr;
    count = 0;
    ASSERT_TRUE(IsSuccess(AllocateFrameParameterValue(&f.draw, 0, 0, 0, 4, &count, 0, &data, &old)));
    EXPECT_EQ(old, first);
    EXPECT_NE(fresh[2], &firstValue);
    count = 0;
    EXPECT_FALSE(IsSuccess(AllocateFrameParameterValue(&f.draw, 0, 0, 2, 4, &count, 1, &data, &old)))
        << "parameter 2 is beyond the list";
}

TEST(FrameParameters, ColoursAndMatrices) {
    S_Frame f;
    SParameterEntry entry{};
    SMaterialRecord material{};
    material.stateKey = 0x20;
    material.stencilMode = 0xFF;
    material.emissionWord = 0x1234;
    SParameterValue materials = Held(18, 1, &material);
    float joints[6][4] = {{1, 0, 0, 5}, {0, 1, 0, 6}, {0, 0, 1, 7}, {2, 0, 0, 0}, {0, 2, 0, 0}, {0, 0, 2, 0}};
    SParameterValue matrices = Held(4, 6, joints);
    entry.slots[SLOT_MATERIALS] = &materials;
    entry.slots[SLOT_JOINT_MATRICES] = &matrices;
    CurrentEntry(f, &entry);
    const std::uint8_t diffuse[4] = {255, 0, 51, 255};
    const std::uint8_t emission[3] = {0, 255, 0};
    ASSERT_TRUE(IsSuccess(OverrideMaterialColours(nullptr, &f.draw, 0, diffuse, emission)));
    const auto& record = *static_cast<const SMaterialRecord*>(entry.slots[SLOT_MATERIALS]->data);
    EXPECT_FLOAT_EQ(record.diffuse[2], 0.2f);
    EXPECT_EQ(record.emission[1], 1.0f);
    EXPECT_EQ(record.emissionWord, 0x1234u);
    EXPECT_EQ(record.stateKey, 0x1021u);
    EXPECT_EQ(record.stencilMode, 0x7F);
    EXPECT_EQ(record.keyHash, ComputeMaterialKeyHash(record));
    EXPECT_EQ(material.stateKey, 0x20u) << "the resource's record is untouched";

    // Doubling: each joint's rows scaled by 2.
    const float scale[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1};
    ASSERT_TRUE(IsSuccess(TransformFrameMatrices(nullptr, &f.draw, 0, 0, scale)));
    const auto* rows = static_cast<const float*>(entry.slots[SLOT_JOINT_MATRICES]->data);
    EXPECT_EQ(rows[0], 2.0f);
    EXPECT_EQ(rows[3], 10.0f);
    EXPECT_EQ(rows[12], 4.0f);
    EXPECT_FALSE(IsSuccess(TransformFrameMatrices(nullptr, &f.draw, 0, 0, scale))) << "once per submission";
}

} // namespace
} // namespace wexo::impl_qhgl
