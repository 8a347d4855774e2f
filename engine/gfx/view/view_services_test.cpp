// Tests of the entry chunks and the small view services.
#include "engine/gfx/view/view_services.h"

#include <gtest/gtest.h>

#include <cmath>

#include <vector>

#include "engine/gfx/view/entry_chunk.h"
#include "engine/gfx/view/view_frame.h"

namespace wexo::impl_qhgl {
namespace {

TEST(EntryChunk, FifthEntryStartsANewChunkAndAFullWindowDropsIt) {
    alignas(16) static std::uint8_t memory[2 * 5584 + 100];
    S_FRAME_WINDOW window;
    window.Open(memory, static_cast<std::int32_t>(sizeof(memory)));
    std::uint8_t* chain = nullptr;
    bool appended = false;
    for (std::uint32_t i = 0; i < 9; ++i) {
        std::uint8_t* before = chain;
        chain = AppendEntryChunk(
            window, chain, kEditTerrainChunk,
            [i](std::uint8_t* entry) {
                std::memcpy(entry, &i, 4);
                return true;
            },
            &appended);
        if (i < 8) {
            EXPECT_TRUE(appended) << i;
        } else {
            EXPECT_FALSE(appended) << "no room for a third chunk";
            EXPECT_EQ(chain, before);
        }
        if (i == 4) {
            EXPECT_NE(chain, before);
            EXPECT_EQ(GetChunkLink(chain, kEditTerrainChunk), before);
        }
    }
    std::vector<std::uint32_t> seen;
    ForEachChunkEntry(chain, kEditTerrainChunk, [&seen](std::uint8_t* entry) {
        std::uint32_t v;
        std::memcpy(&v, entry, 4);
        seen.push_back(v);
    });
    EXPECT_EQ(seen, (std::vector<std::uint32_t>{0, 1, 2, 3, 4, 5, 6, 7})) << "oldest chunk first";
}

TEST(ViewServices, KindCodesTriplesAndCounters) {
    for (std::uint32_t kind = 0; kind < 256; ++kind) {
        const bool coded = kind == 1 || kind == 2 || kind == 3 || kind == 8 || kind == 9 || kind == 108;
        EXPECT_EQ(GetCodedKind(static_cast<std::uint8_t>(kind)), coded ? kind : 0u);
    }
    S_VALUE_TRIPLE_TABLE table{};
    for (std::uint32_t i = 0; i < 32; ++i) {
        EXPECT_TRUE(AppendValueTriple(&table, i, i, i));
    }
    EXPECT_FALSE(AppendValueTriple(&table, 0, 0, 0));

    CRenderGraphContext context;
    EXPECT_EQ(GetFrameCounter(&context, 0), 0u);
    CWEXOCamera camera;
    camera.NearDistance = 1.0f;
    camera.FarDistance = 2.0f;
    CViewFrame frame(camera, 0.0f, nullptr, 0, nullptr, nullptr);
    context.m_views[0] = &frame;
    frame.m_drawItemCapacity = 3;
    frame.m_drawItemCounter = -5;
    EXPECT_EQ(GetFrameCounter(&context, 0), 3u);
    frame.m_drawItemCounter = 2;
    EXPECT_EQ(GetFrameCounter(&context, 0), 2u);
    EXPECT_EQ(GetFrameCounter(&context, 40), 0u);
    context.m_views[0] = nullptr;
}

TEST(ViewServices, SortKeyChainAndBoundsBox) {
    auto entry = [](std::uint32_t mode, std::uint32_t next, std::uint32_t priority) {
        return static_cast<std::uint16_t>(mode << 13 | next << 8 | priority);
    };
    std::uint16_t none[15] = {};
    std::uint8_t keys[15];
    EXPECT_EQ(ReadSortKeyChain(none, 15, keys), 0u);
    std::uint16_t chain[15] = {};
    chain[3] = entry(1, 7, 0); // 3 -> 7 -> 1
    chain[7] = entry(2, 1, 0);
    chain[1] = entry(1, 1, 0);
    ASSERT_EQ(ReadSortKeyChain(chain, 15, keys), 3u);
    EXPECT_EQ(keys[0], 3);
    EXPECT_EQ(keys[1], 7);
    EXPECT_EQ(keys[2], 1);

    const qhgl::S_VECTOR4 minimum{0, 0, 0, 1};
    const qhgl::S_VECTOR4 maximum{2, 4, 6, 1};
    const S_BOUNDS_BOX plain = MakeBoundsBox(minimum, maximum, nullptr);
    EXPECT_EQ(plain.axis[1][1], 2.0f);
    EXPECT_EQ(plain.centre[2], 3.0f);
    EXPECT_EQ(plain.centre[3], 1.0f);
    qhgl::S_MATRIX moved{};
    moved.r[0][0] = moved.r[1][1] = moved.r[2][2] = moved.r[3][3] = 1.0f;
    moved.r[3][0] = 10.0f;
    const S_BOUNDS_BOX carried = MakeBoundsBox(minimum, maximum, &moved);
    EXPECT_EQ(carried.centre[0], 11.0f);
    EXPECT_EQ(carried.axis[2][2], 3.0f);
}

} // namespace
} // namespace wexo::impl_qhgl

namespace wexo::impl_qhgl {
namespace {

// v rotated by the unit quaternion q.
void Rotate(const qhgl::S_QUATERNION& q, const float v[3], float out[3]) {
    const float t[3] = {2.0f * (q.y * v[2] - q.z * v[1]), 2.0f * (q.z * v[0] - q.x * v[2]),
                        2.0f * (q.x * v[1] - q.y * v[0])};
    out[0] = v[0] + q.w * t[0] + (q.y * t[2] - q.z * t[1]);
    out[1] = v[1] + q.w * t[1] + (q.z * t[0] - q.x * t[2]);
    out[2] = v[2] + q.w * t[2] + (q.x * t[1] - q.y * t[0]);
}

TEST(ViewServices, UpToDirectionRotationTurnsUpOntoTheDirection) {
    const float up[3] = {0.0f, 1.0f, 0.0f};
    const float directions[][3] = {{1, 0, 0}, {0, 0, -3}, {1, 1, 1}, {0, 2, 0}, {0.1f, -1, 0}, {0, -1, 0}};
    for (const auto& d : directions) {
        const qhgl::S_QUATERNION q = GetUpToDirectionRotation(d);
        EXPECT_NEAR(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w, 1.0f, 1e-5f);
        float turned[3];
        Rotate(q, up, turned);
        const float length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(turned[i], d[i] / length, 1e-5f) << d[0] << " " << d[1] << " " << d[2];
        }
    }
    const float zero[3] = {0, 0, 0};
    const qhgl::S_QUATERNION identity = GetUpToDirectionRotation(zero);
    EXPECT_EQ(identity.w, 1.0f);
}

} // namespace
} // namespace wexo::impl_qhgl
