// Morph target files written by the test writer and read back, their refusals, and the processor blend.
#include "engine/layout/morph_target.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "engine/core/io/memory_input_stream.h"
#include "testing/layout/morph_file_writer.h"

namespace qhgl {
namespace {

SMorphTargetData Target(std::vector<S_VECTOR4> positions, std::vector<S_VECTOR4> normals) {
    SMorphTargetData data;
    data.flags = (positions.empty() ? 0u : 1u) | (normals.empty() ? 0u : 2u);
    data.positions = std::move(positions);
    data.normals = std::move(normals);
    return data;
}

CMorphTargetFile* Load(const std::vector<u8>& bytes, EMorphRefusal* reason, bool withReader = true) {
    CMemoryInputStream stream;
    stream.Open(bytes.data(), 0, bytes.size());
    testing::CTestMorphModelReader reader;
    return LoadMorphFile(&stream, withReader ? &reader : nullptr, false, reason);
}

TEST(MorphFile, EveryVersionReadsBackItsMeshesTargetsAndGroups) {
    const std::vector<testing::SMorphMeshSpec> meshes = {
        {3, {Target({{1, 2, 3, 0}, {4, 5, 6, 0}}, {}), Target({}, {{0, 1, 0, 0}, {0, 0, 1, 0}})}},
        {7, {}},
    };
    for (u32 version : {kMorphFileVersion0, kMorphFileVersion1, kMorphFileVersion2}) {
        const std::vector<u8> bytes = testing::WriteMorphFile(version, meshes, {2, 5, 1});
        CMemoryInputStream probe;
        probe.Open(bytes.data(), 0, bytes.size());
        EXPECT_TRUE(ProbeMorphFile(&probe)) << std::hex << version;
        EMorphRefusal reason;
        CMorphTargetFile* file = Load(bytes, &reason);
        ASSERT_NE(file, nullptr) << GetMorphRefusalText(reason);
        ASSERT_EQ(file->GetMeshCount(), 2u);
        EXPECT_EQ(file->GetMesh(0)->GetMeshIndex(), 3);
        ASSERT_EQ(file->GetMesh(0)->GetTargetCount(), 2);
        EXPECT_FLOAT_EQ(file->GetMesh(0)->GetTarget(0).positions[1].y, 5.0f);
        EXPECT_EQ(file->GetMesh(0)->GetTarget(1).flags, 2u);
        EXPECT_EQ(file->GetMesh(1)->GetTargetCount(), 0);
        if (version == kMorphFileVersion2) {
            EXPECT_EQ(file->GetGroupStarts(), (std::vector<u32>{0, 2, 7}));
        } else {
            EXPECT_TRUE(file->GetGroupCounts().empty());
        }
        file->Release();
    }
}

TEST(MorphFile, DamagedFilesAreRefusedWithTheirReason) {
    const std::vector<testing::SMorphMeshSpec> meshes = {{0, {Target({{1, 1, 1, 0}}, {})}}};
    const std::vector<u8> good = testing::WriteMorphFile(kMorphFileVersion1, meshes);
    struct SCase {
        size_t offset;
        u32 value;
        EMorphRefusal reason;
    } cases[] = {
        {0, 0x12345678u, EMorphRefusal::kBadMagic},  {4, 0x30303233u, EMorphRefusal::kBadVersion},
        {20, 0x10000u, EMorphRefusal::kBadOffset}, // the mesh offset past the total size
        {20, 4u, EMorphRefusal::kBadOffset},       // behind the reading position
        {32, 0x11111111u, EMorphRefusal::kBadMagic}, {36, 0x30303131u, EMorphRefusal::kBadVersion},
    };
    for (const SCase& c : cases) {
        std::vector<u8> bytes = good;
        std::memcpy(bytes.data() + c.offset, &c.value, 4);
        EMorphRefusal reason = EMorphRefusal::kNone;
        EXPECT_EQ(Load(bytes, &reason), nullptr) << c.offset;
        EXPECT_EQ(reason, c.reason) << c.offset;
    }
    for (size_t cut : {size_t{8}, size_t{22}, size_t{40}, good.size() - 4}) {
        std::vector<u8> bytes(good.begin(), good.begin() + static_cast<long>(cut));
        EMorphRefusal reason = EMorphRefusal::kNone;
        EXPECT_EQ(Load(bytes, &reason), nullptr) << cut;
        EXPECT_TRUE(reason == EMorphRefusal::kShortRead || reason == EMorphRefusal::kBadTarget) << cut;
    }
    EMorphRefusal reason = EMorphRefusal::kNone;
    EXPECT_EQ(Load(good, &reason, false), nullptr);
    EXPECT_EQ(reason, EMorphRefusal::kNoModelReader);
}

struct SVertex {
    float position[3];
    float normal[3];
};

class MorphBlend : public ::testing::Test {
protected:
    void SetUp() override {
        const std::vector<testing::SMorphMeshSpec> meshes = {
            {0,
             {Target({{1, 0, 0, 0}, {0, 2, 0, 0}}, {}),
              Target({{0, 0, 10, 0}, {0, 0, 10, 0}}, {{1, 0, 0, 0}, {1, 0, 0, 0}})}}};
        EMorphRefusal reason;
        m_file = Load(testing::WriteMorphFile(kMorphFileVersion0, meshes), &reason);
        ASSERT_NE(m_file, nullptr);
        m_mesh = m_file->GetMesh(0);
    }
    void TearDown() override { m_file->Release(); }
    static SMorphTargetData Base() {
        return Target({{0, 0, 0, 0}, {5, 5, 5, 0}}, {{0, 1, 0, 0}, {0, 1, 0, 0}});
    }

    CMorphTargetFile* m_file = nullptr;
    CMorphMesh* m_mesh = nullptr;
    SVertex m_vertices[2] = {};
};

TEST_F(MorphBlend, WeightedOffsetsAndNormalDifferencesWithTheThreshold) {
    ASSERT_TRUE(m_mesh->Prepare(Base(), sizeof(SVertex), 0, 12));
    EXPECT_FALSE(m_mesh->Prepare(Base(), sizeof(SVertex), 0, 12));
    const float weights[2] = {0.5f, 0.001f}; // the second is within the threshold
    ASSERT_TRUE(BlendMorphCpu(*m_mesh, reinterpret_cast<u8*>(m_vertices), sizeof(m_vertices), weights, 2));
    EXPECT_FLOAT_EQ(m_vertices[0].position[0], 0.5f);
    EXPECT_FLOAT_EQ(m_vertices[1].position[1], 6.0f);
    EXPECT_FLOAT_EQ(m_vertices[1].position[2], 5.0f);
    EXPECT_FLOAT_EQ(m_vertices[0].normal[1], 1.0f); // no normal weight counted: the base normal

    const float both[2] = {0.0f, 1.0f};
    ASSERT_TRUE(BlendMorphCpu(*m_mesh, reinterpret_cast<u8*>(m_vertices), sizeof(m_vertices), both, 2));
    EXPECT_FLOAT_EQ(m_vertices[0].position[2], 10.0f);
    EXPECT_NEAR(m_vertices[0].normal[0], 1.0f, 1e-6f); // base + (target - base), normalised
    EXPECT_NEAR(m_vertices[0].normal[1], 0.0f, 1e-6f);

    EXPECT_FALSE(BlendMorphCpu(*m_mesh, reinterpret_cast<u8*>(m_vertices), sizeof(m_vertices) - 1, both, 2));
}

TEST_F(MorphBlend, FilesArePreparedFromTheirModelUntilOneFails) {
    struct SModel : IMorphBaseSource {
        bool GetBase(u32 meshIndex, SMorphTargetData* base, u32* stride, s32* position,
                     s32* normal) override {
            ++calls;
            *base = MorphBlend::Base();
            *stride = sizeof(SVertex);
            *position = 0;
            *normal = 12;
            return meshIndex == 0;
        }
        int calls = 0;
    } model;
    EXPECT_TRUE(PrepareMorphFile(m_file, &model));
    EXPECT_TRUE(m_mesh->IsPrepared());
    EXPECT_FALSE(PrepareMorphMesh(m_mesh, &model)); // once only
    EXPECT_EQ(model.calls, 1);
    EXPECT_FALSE(PrepareMorphMesh(m_mesh, nullptr));
}

TEST_F(MorphBlend, MeshesWithoutANormalElementBlendPositionsOnly) {
    ASSERT_TRUE(m_mesh->Prepare(Base(), sizeof(SVertex), 0, -1));
    m_vertices[0].normal[0] = 42.0f;
    const float weights[2] = {1.0f, 1.0f};
    ASSERT_TRUE(BlendMorphCpu(*m_mesh, reinterpret_cast<u8*>(m_vertices), sizeof(m_vertices), weights, 2));
    EXPECT_FLOAT_EQ(m_vertices[0].position[0], 1.0f);
    EXPECT_FLOAT_EQ(m_vertices[0].normal[0], 42.0f);
}

} // namespace
} // namespace qhgl
