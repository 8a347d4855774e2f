// Object occlusion: the occluder ring (capacities, capsules of one centre, empty frames), cluster buffers,
// the depth slice range, and the shader's dispatch sizes with the default key.
#include "engine/gfx/shaders/object_occlusion.h"

#include <cmath>

#include "engine/gfx/device/gpu_buffer.h"
#include "engine/gfx/device/texture.h"
#include "engine/gfx/shaders/shaders_test_support.h"

namespace qhgl {
namespace {

using test::S_S2G_SPEC;
using Set = CObjectOcclusionOccluderSet;

S_S2G_SPEC OcclusionSpec() {
    const auto cb = test::PackedBuffer("cbO", {"vEye", "vTargetSize", "vCullParam"}, {16, 16, 16});
    S_S2G_SPEC spec;
    spec.name = "object_occlusion";
    spec.passCount = 3;
    spec.programs[E_SHADER_BINARY_STAGE_COMPUTE] = {
        test::MakeProgramBlob(E_SHADER_BINARY_STAGE_COMPUTE, "o.cs", {cb}, {test::CBufferAt("cbO", 0)})};
    spec.switchRowSize = 16; // not a 32-byte key: the defaults hold
    spec.switchRows = {test::SwitchRow(4, {})};
    return spec;
}

class ObjectOcclusionTest : public test::ShaderClassTest {};

TEST_F(ObjectOcclusionTest, OccluderRingCapacitiesAndUpload) {
    Set* set = Set::Create(m_device, &m_allocator);
    ASSERT_NE(set, nullptr);
    ASSERT_TRUE(set->CreateBuffers(m_device, 2, 1));
    EXPECT_EQ(set->m_buffers[3]->m_size, 64u);
    set->BeginFrame();
    EXPECT_EQ(set->m_current, 1u);
    EXPECT_TRUE(set->AddCapsule(S_VECTOR4{1, 2, 3, 1}, S_VECTOR4{1, 2, 3, 2}));
    EXPECT_EQ(set->m_sphereCount[1], 1u) << "a capsule of one centre is a sphere";
    EXPECT_EQ(set->m_spheres[0].w, 2.0f);
    EXPECT_TRUE(set->AddSphere(S_VECTOR4{0, 0, 0, 1}));
    EXPECT_FALSE(set->AddSphere(S_VECTOR4{5, 0, 0, 1})) << "capacity reached";
    EXPECT_TRUE(set->AddCapsule(S_VECTOR4{0, 0, 0, 1}, S_VECTOR4{0, 4, 0, 1}));
    EXPECT_FALSE(set->AddCapsule(S_VECTOR4{0, 0, 0, 1}, S_VECTOR4{0, 5, 0, 1}));
    EXPECT_EQ(set->m_boundsMin[1].x, -1.0f);
    EXPECT_EQ(set->m_boundsMax[1].y, 5.0f);
    set->Upload();
    EXPECT_EQ(set->m_lastUploaded, 1u);
    EXPECT_EQ(set->GetOccluderCount(), 3u);

    // An empty frame uploads nothing; the next frame still moves on around the ring.
    set->BeginFrame();
    set->Upload();
    EXPECT_EQ(set->GetOccluderCount(), 0u);
    set->BeginFrame();
    EXPECT_EQ(set->m_current, 3u);

    ASSERT_TRUE(set->CreateClusterBuffers(4, 4, 2, 10, true));
    CGPUBuffer* list = set->m_indexList;
    EXPECT_EQ(list->m_size, (3u * 32 + 10) * 2);
    ASSERT_TRUE(set->CreateClusterBuffers(4, 4, 2, 10, true));
    EXPECT_EQ(set->m_indexList, list) << "the same size keeps the list";
    set->Release();
}

TEST_F(ObjectOcclusionTest, SliceRangeBehindTheFarPlaneFallsBackToTheWholeRange) {
    Set* set = Set::Create(m_device, &m_allocator);
    ASSERT_NE(set, nullptr);
    ASSERT_TRUE(set->CreateBuffers(m_device, 4, 0));
    set->BeginFrame();
    set->AddSphere(S_VECTOR4{0, 0, -500, 1});
    set->Upload();
    set->SetDepthSlices(S_VECTOR4{0, 0, 0, 1}, S_VECTOR4{0, 0, -1, 1}, 1, 100, 0.5f);
    EXPECT_EQ(set->m_sliceRange[1], 100.0f);
    EXPECT_FLOAT_EQ(set->m_sliceRange[0], 99.0f / 32 + 1) << "mid of the first of 16 slices from near";
    set->BeginFrame();
    set->AddSphere(S_VECTOR4{0, 0, -20, 2});
    set->Upload();
    set->SetDepthSlices(S_VECTOR4{0, 0, 0, 1}, S_VECTOR4{0, 0, -1, 1}, 1, 100, 0.5f);
    EXPECT_FLOAT_EQ(set->m_sliceRange[1], 20 + 2 * std::sqrt(3.0f));
    set->Release();
}

TEST_F(ObjectOcclusionTest, DispatchSizesWithTheDefaultKeyAndNoFeatureRunsNothing) {
    auto* shader = MakeCompute<CObjectOcclusionShader>(OcclusionSpec());
    ASSERT_NE(shader, nullptr);
    CTexture* target = m_device->CreateUnorderedTexture2D(1920, 1080, 1, 1, 0);
    ASSERT_NE(target, nullptr);
    shader->SetTarget(target);
    target->Release();
    EXPECT_EQ(shader->GetTileSize(), 32u);
    shader->SetClusterPasses(1);
    EXPECT_EQ(Word(shader, 1), 0) << "rows of 16 bytes take no switch";
    u32 size[3];
    ASSERT_TRUE(shader->Activate());
    for (const auto& [pass, x, y, z] :
         {std::tuple{0, 240u, 135u, 1u}, std::tuple{1, 1u, 1u, 1u}, std::tuple{2, 60u, 34u, 16u}}) {
        ASSERT_TRUE(shader->SetPass(pass));
        shader->CommitParameters();
        ASSERT_TRUE(shader->GetDispatchSize(&size[0], &size[1], &size[2]));
        EXPECT_EQ(size[0], x) << pass;
        EXPECT_EQ(size[1], y) << pass;
        EXPECT_EQ(size[2], z) << pass;
        shader->InvalidatePass();
    }
    shader->UnbindResources();
    EXPECT_EQ(Value<f32>(shader, CObjectOcclusionShader::kRowCullParam, 0), 3.0f * 34 * 16 * 60);

    Set* set = Set::Create(m_device, &m_allocator);
    ASSERT_TRUE(set->CreateBuffers(m_device, 2, 0));
    set->SetShader(shader);
    set->BeginFrame();
    set->AddSphere(S_VECTOR4{0, 0, -5, 1});
    set->Upload();
    const u32* from = m_device->WritePosition();
    set->Run(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    for (const auto& c : test::Commands(from, m_device->WritePosition()))
        EXPECT_NE(c.opcode, u32(dl::Dispatch)) << "without the occlusion feature nothing runs";
    set->Release();
}

} // namespace
} // namespace qhgl
