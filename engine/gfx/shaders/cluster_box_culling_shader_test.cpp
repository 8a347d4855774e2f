// Cluster box culling: pass list, dispatch sizes and header count of the reference grid, the grid planes
// against hand-computed planes and a brute-force clip test, the bindings each pass records, buffer
// creation and the box record writers.
#include "engine/gfx/shaders/cluster_box_culling_shader.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <random>

#include "engine/core/math/matrix.h"
#include "engine/gfx/device/gpu_buffer.h"
#include "engine/gfx/shaders/shaders_test_support.h"
#include "platform/d3d11/test_face.h"

namespace qhgl {
namespace {

using test::S_S2G_SPEC;
using Shader = CClusterBoxCullingShader;

// A compute binary of `passes` passes (program i in pass i) reading every parameter, one row of eleven
// words: tile 64, 16 slices, then the given words.
S_S2G_SPEC BoxSpec(u32 passes, std::initializer_list<std::pair<uint32_t, int32_t>> words) {
    const auto cb = test::PackedBuffer(
        "cbCull", {"nBox", "vFrustum", "vScrnSize", "nClrBuf", "mP2V", "fClstZ", "fGpuBoxMaxZ"},
        {4, 96, 8, 4, 64, 1040, 4});
    S_S2G_SPEC spec;
    spec.name = "box_cull";
    spec.passCount = passes;
    for (u32 i = 0; i < passes; ++i) {
        spec.programs[E_SHADER_BINARY_STAGE_COMPUTE].push_back(
            test::MakeProgramBlob(E_SHADER_BINARY_STAGE_COMPUTE, "cull" + std::to_string(i) + ".cs", {cb},
                                  {test::CBufferAt("cbCull", 0)}));
        test::S_S2G_ENTRY entry;
        entry.programs[E_SHADER_BINARY_STAGE_COMPUTE] = int16_t(i);
        spec.entries.push_back(entry);
    }
    spec.switchRowSize = 44;
    auto row = test::SwitchRow(11, {{0, 64}, {1, 16}});
    for (const auto& [index, value] : words)
        std::memcpy(row.data() + 4 * index, &value, 4);
    spec.switchRows = {row};
    return spec;
}

class ClusterBoxCullingTest : public test::ShaderClassTest {
protected:
    Shader* MakeBox(const S_S2G_SPEC& spec) { return MakeCompute<Shader>(spec); }
    static void SetScreen(Shader* shader, s32 w, s32 h) {
        const s32 size[2] = {w, h};
        shader->m_mainParameters->SetValues(Shader::kRowScreenSize, 0, 2, size);
    }
};

TEST_F(ClusterBoxCullingTest, CreationBindsTheTablesCreatesTheCounterAndWritesTheDefaults) {
    Shader* shader = MakeBox(BoxSpec(2, {}));
    ASSERT_NE(shader, nullptr);
    const CShaderParameterBlock* block = shader->m_mainParameters;
    ASSERT_EQ(block->m_paramCount, 7);
    EXPECT_EQ(block->GetDeclaration(Shader::kRowSliceTable)->arrayLength, 65);
    EXPECT_EQ(CShaderParameterBlock::StoragePointer(block->Record(Shader::kRowFrustum)), shader->m_planes);
    EXPECT_EQ(CShaderParameterBlock::StorageBytes(block->Record(Shader::kRowSliceTable)), 260u);
    EXPECT_EQ(CShaderParameterBlock::StoragePointer(block->Record(Shader::kRowProjectionToView)),
              &shader->m_projectionToView);
    ASSERT_NE(shader->m_buffers[Shader::kCounter], nullptr);
    EXPECT_EQ(shader->m_buffers[Shader::kCounter]->m_size, 4u);
    EXPECT_NE(shader->m_buffers[Shader::kCounter]->m_uav, nullptr);
    EXPECT_EQ(Value<f32>(shader, Shader::kRowMaxDepth), FLT_MAX);
    EXPECT_EQ(Value<s32>(shader, Shader::kRowBoxCount), 0);
    EXPECT_TRUE(shader->m_flags & kShaderFlagDerived0001);
}

TEST_F(ClusterBoxCullingTest, CreationFailsWhenTheCounterCannotBeMade) {
    ASSERT_NE(MakeBox(BoxSpec(2, {})), nullptr); // the shader context and its buffers exist now
    plat::d3d11::CTestFace::Get().FailNext("CreateBuffer", 1, plat::d3d11::E_OUTOFMEMORY);
    EXPECT_EQ(MakeBox(BoxSpec(2, {})), nullptr);
}

TEST_F(ClusterBoxCullingTest, PassListDependsOnThePassCountAndTheBoxCount) {
    Shader* three = MakeBox(BoxSpec(3, {}));
    ASSERT_NE(three, nullptr);
    EXPECT_EQ(three->GetPassCount(), 1u);
    EXPECT_EQ(three->m_passList[0], 2);
    three->m_mainParameters->SetInt(Shader::kRowBoxCount, 5);
    EXPECT_EQ(three->GetComputePassCount(), 2u);
    EXPECT_EQ(three->m_passList[1], 1);
    EXPECT_FALSE(three->SetPass(2));
    three->DisableTessellation();
    EXPECT_FALSE(three->SetPass(0)) << "the list ended with the passes";
    Shader* two = MakeBox(BoxSpec(2, {}));
    ASSERT_NE(two, nullptr);
    EXPECT_EQ(two->GetPassCount(), 2u) << "a two-pass binary runs both passes even without boxes";
}

TEST_F(ClusterBoxCullingTest, DispatchSizesAndHeaderCountOfTheReferenceGrid) {
    Shader* shader = MakeBox(BoxSpec(3, {}));
    ASSERT_NE(shader, nullptr);
    SetScreen(shader, 1920, 1080);
    shader->m_mainParameters->SetInt(Shader::kRowBoxCount, 3);
    ASSERT_TRUE(shader->Activate());
    ASSERT_EQ(shader->GetPassCount(), 2u);
    u32 size[3];
    ASSERT_TRUE(shader->SetPass(0));
    shader->CommitParameters();
    ASSERT_TRUE(shader->GetDispatchSize(&size[0], &size[1], &size[2]));
    EXPECT_EQ(size[0] * size[1] * size[2], 1u);
    EXPECT_EQ(Value<s32>(shader, Shader::kRowHeaderEntries), 30 * 17 * 2 * 16);
    shader->InvalidatePass();
    ASSERT_TRUE(shader->SetPass(1));
    shader->GetDispatchSize(&size[0], &size[1], &size[2]);
    EXPECT_EQ(size[0], 30u);
    EXPECT_EQ(size[1], 17u);
    EXPECT_EQ(size[2], 16u);
    shader->InvalidatePass();
    shader->UnbindResources();

    shader->m_mainParameters->SetInt(Shader::kRowBoxCount, 0);
    ASSERT_TRUE(shader->Activate());
    ASSERT_EQ(shader->GetPassCount(), 1u);
    ASSERT_TRUE(shader->SetPass(0));
    shader->GetDispatchSize(&size[0], &size[1], &size[2]);
    EXPECT_EQ(size[0], 1u);
    EXPECT_EQ(size[1], 9u);
    EXPECT_EQ(size[2], 16u);
    shader->InvalidatePass();
    shader->UnbindResources();
}

// The camera at the origin looking down -z with a 90-degree field of view and an aspect of 1.
void SetCamera(S_SHADER_CAMERA* camera, f32 farDistance) {
    camera->view = MatrixIdentity();
    camera->fieldOfView = 1.5707964f;
    camera->aspect = 1;
    camera->nearDistance = 1;
    camera->farDistance = farDistance;
}

TEST_F(ClusterBoxCullingTest, GridPlanesFollowTheCameraAndTheSliceTable) {
    Shader* shader = MakeBox(BoxSpec(2, {{3, 1}}));
    ASSERT_NE(shader, nullptr);
    S_SHADER_CAMERA& camera = shader->m_context->m_builtinCamera;
    SetCamera(&camera, 1000);
    f32 table[17];
    for (u32 i = 0; i <= 16; ++i)
        table[i] = 100.0f * f32(i) / 16;
    shader->SetSliceTable(table, 16);
    EXPECT_EQ(Word(shader, 1), 16);
    SetScreen(shader, 640, 480);
    ASSERT_TRUE(shader->Activate());
    shader->GetPassCount();
    ASSERT_TRUE(shader->SetPass(0));
    shader->CommitParameters();
    shader->InvalidatePass();
    shader->UnbindResources();

    // The slice table ends at 100, nearer than the far plane: the grid ends there.
    const f32 s = 1.0f / std::sqrt(2.0f);
    const f32 expected[6][4] = {{-s, 0, s, 0}, {s, 0, s, 0}, {0, -s, s, 0},
                                {0, s, s, 0},  {0, 0, 1, 1}, {0, 0, -1, -100}};
    for (u32 p = 0; p < 6; ++p)
        for (u32 i = 0; i < 4; ++i)
            EXPECT_NEAR(shader->m_planes[p][i], expected[p][i],
                        1e-5f * std::max(1.0f, std::fabs(expected[p][i])))
                << "plane " << p << " lane " << i;

    // Brute force: a point is inside the six planes exactly when its clip coordinates are in the box.
    std::mt19937 random(13);
    std::uniform_real_distribution<f32> lateral(-150, 150), depth(-130, 5);
    const S_MATRIX projection = ClusterPerspectiveProjection(camera.fieldOfView, camera.aspect, 1, 100);
    for (int i = 0; i < 2000; ++i) {
        const f32 p[4] = {lateral(random), lateral(random), depth(random), 1};
        f32 clip[4] = {};
        for (int c = 0; c < 4; ++c)
            for (int r = 0; r < 4; ++r)
                clip[c] += p[r] * projection[r][c];
        const f32 margin = 1e-3f * std::fabs(clip[3]);
        const bool inClip = clip[0] >= -clip[3] && clip[0] <= clip[3] && clip[1] >= -clip[3] &&
                            clip[1] <= clip[3] && clip[2] >= 0 && clip[2] <= clip[3];
        bool inPlanes = true, nearEdge = false;
        for (const auto& plane : shader->m_planes) {
            const f32 d = p[0] * plane[0] + p[1] * plane[1] + p[2] * plane[2] + plane[3];
            inPlanes = inPlanes && d <= 0;
            nearEdge = nearEdge || std::fabs(d) < 1e-3f;
        }
        if (!nearEdge && margin > 0) {
            EXPECT_EQ(inPlanes, inClip) << p[0] << " " << p[1] << " " << p[2];
        }
    }

    // Pass 1 takes the inverse of the camera's projection.
    ASSERT_TRUE(shader->Activate());
    shader->GetPassCount();
    ASSERT_TRUE(shader->SetPass(1));
    shader->CommitParameters();
    shader->InvalidatePass();
    shader->UnbindResources();
    const S_MATRIX inverse = MatrixInverse(camera.projection);
    EXPECT_EQ(std::memcmp(&inverse, &shader->m_projectionToView, sizeof(S_MATRIX)), 0);
}

TEST_F(ClusterBoxCullingTest, EachPassRecordsItsBindingsAndInvalidationUnbindsThem) {
    Shader* shader = MakeBox(BoxSpec(3, {{3, 1}, {4, 1}, {8, 1}}));
    ASSERT_NE(shader, nullptr);
    CGPUBuffer* boxes = Shader::CreateBoxList(m_device, 4, Shader::kViewShaderResource);
    CGPUBuffer* inputB = Shader::CreateBitArray(m_device, 40, Shader::kViewShaderResource);
    CGPUBuffer* inputC = Shader::Create16BitList(m_device, 8, Shader::kViewShaderResource);
    CGPUBuffer* volumes = Shader::CreateOffsetsList(m_device, 15);
    CGPUBuffer* output = Shader::CreateClusterIndexList(m_device, 30, 17, 16, 8, false);
    ASSERT_TRUE(boxes && inputB && inputC && volumes && output);
    EXPECT_EQ(boxes->m_size, 4u * 48);
    EXPECT_EQ(inputB->m_size, 8u);
    EXPECT_EQ(volumes->m_size, 64u);
    EXPECT_EQ(output->m_size, (8u + 2 * 30 * 17 * 16) * 2);
    shader->SetBoxList(boxes);
    shader->SetInputB(inputB);
    shader->SetInputC(inputC);
    shader->SetClusterVolumeBuffer(volumes);
    shader->SetOutput(output);
    shader->m_mainParameters->SetInt(Shader::kRowBoxCount, 4);
    CGPUBuffer* counter = shader->m_buffers[Shader::kCounter];

    using Binding = std::tuple<u32, u32, const void*>; // opcode, slot, object
    const auto record = [&](s32 pass) {
        const u32* from = m_device->WritePosition();
        EXPECT_TRUE(shader->SetPass(pass));
        shader->CommitParameters();
        shader->InvalidatePass();
        std::vector<Binding> bound, unbound;
        for (const auto& c : test::Commands(from, m_device->WritePosition())) {
            if (c.opcode != dl::SetShaderResource && c.opcode != dl::SetComputeUAV)
                continue;
            const u32 slot = c.opcode == dl::SetShaderResource ? c.argument >> 8 : c.argument;
            if (c.opcode == dl::SetShaderResource) {
                EXPECT_EQ(c.argument & 0xFF, 5u) << "compute stage";
            }
            (test::PointerOf(c) != nullptr ? bound : unbound).push_back({c.opcode, slot, test::PointerOf(c)});
        }
        return std::pair{bound, unbound};
    };
    ASSERT_TRUE(shader->Activate());
    ASSERT_EQ(shader->GetPassCount(), 2u);
    const auto [bound0, unbound0] = record(0);
    const std::vector<Binding> expected0 = {{dl::SetShaderResource, 0, boxes},
                                            {dl::SetShaderResource, 2, inputB},
                                            {dl::SetComputeUAV, 0, volumes->m_uav},
                                            {dl::SetComputeUAV, 1, counter->m_uav}};
    EXPECT_EQ(bound0, expected0);
    EXPECT_EQ(unbound0.size(), expected0.size());
    const auto [bound1, unbound1] = record(1);
    const std::vector<Binding> expected1 = {{dl::SetShaderResource, 1, volumes},
                                            {dl::SetShaderResource, 3, inputC},
                                            {dl::SetShaderResource, 0, boxes},
                                            {dl::SetComputeUAV, 0, output->m_uav},
                                            {dl::SetComputeUAV, 1, counter->m_uav}};
    EXPECT_EQ(bound1, expected1);
    EXPECT_EQ(unbound1.size(), expected1.size());
    shader->UnbindResources();

    shader->m_mainParameters->SetInt(Shader::kRowBoxCount, 0);
    ASSERT_TRUE(shader->Activate());
    ASSERT_EQ(shader->GetPassCount(), 1u);
    const auto [bound2, unbound2] = record(0);
    EXPECT_EQ(bound2, (std::vector<Binding>{{dl::SetComputeUAV, 0, output->m_uav}}));
    shader->UnbindResources();

    for (CGPUBuffer* b : {boxes, inputB, inputC, volumes, output})
        b->Release();
}

TEST(ClusterBoxRecords, BoxAndSphereFormsFromCentreHalfSizeAndRotation) {
    f32 records[24] = {};
    const S_VECTOR4 centre{1, 2, 3, 1}, half{2, 3, 4, 0};
    S_MATRIX rotation{};
    rotation[0] = {0, 1, 0, 0};
    rotation[1] = {-1, 0, 0, 0};
    rotation[2] = {0, 0, 1, 0};
    rotation[3] = {0, 0, 0, 1};
    CClusterBoxCullingShader::WriteBox(records, 1, centre, half, rotation);
    const f32 box[12] = {0, 2, 0, 1, -3, 0, 0, 2, 0, 0, 4, 3};
    for (u32 i = 0; i < 12; ++i)
        EXPECT_EQ(records[12 + i], box[i]) << i;
    EXPECT_EQ(records[0], 0.0f) << "record 0 untouched";

    // The quaternion form agrees with the matrix form (a quarter turn about z).
    f32 fromQuaternion[12] = {};
    const f32 h = std::sqrt(0.5f);
    CClusterBoxCullingShader::WriteBox(fromQuaternion, 0, centre, half, S_QUATERNION{0, 0, h, h});
    for (u32 i = 0; i < 12; ++i)
        EXPECT_NEAR(fromQuaternion[i], box[i], 1e-6f) << i;

    const f32 radius = CClusterBoxCullingShader::WriteShape(records, 1, 0, centre, half, rotation);
    EXPECT_FLOAT_EQ(radius, std::sqrt(29.0f));
    const f32 sphere[12] = {1, 2, 3, std::sqrt(29.0f), 0, 2, 0, 4.0f / 6, -3, 0, 0, 0};
    for (u32 i = 0; i < 12; ++i)
        EXPECT_FLOAT_EQ(records[i], sphere[i]) << i;
    f32 untouched[12] = {7};
    EXPECT_EQ(CClusterBoxCullingShader::WriteShape(untouched, 2, 0, centre, half, rotation), 0.0f);
    EXPECT_EQ(untouched[0], 7.0f);

    u32 bits[3] = {5, 5, 5};
    CClusterBoxCullingShader::FillBits(bits, 33, true);
    EXPECT_EQ(bits[0], ~0u);
    EXPECT_EQ(bits[1], ~0u);
    EXPECT_EQ(bits[2], 5u);
    CClusterBoxCullingShader::FillBits(bits, 32, false);
    EXPECT_EQ(bits[0], 0u);
    EXPECT_EQ(bits[1], ~0u);
}

TEST(ClusterGrid, TileCountsAndOrthographicScale) {
    EXPECT_EQ(ClusterTileCount(1920, 64), 30u);
    EXPECT_EQ(ClusterTileCount(1080, 64), 17u);
    EXPECT_EQ(ClusterTileCount(64, 64), 1u);
    EXPECT_EQ(ClusterTileCount(100, 0), 0u);
    EXPECT_EQ(ClusterHeaderEntryCount(1920, 1080, 64, 4, 16), 32640u);
    EXPECT_EQ(ClusterOrthographicProjection(10, 1, 1, 1, 5, 1)[3].w, 1.0f);
    EXPECT_EQ(ClusterOrthographicProjection(10, 1, 1, 1, 5, 2)[3].w, 0.5f);
    EXPECT_TRUE(std::isnan(ClusterOrthographicProjection(10, 1, 1, 1, 5, NAN)[3].w));
    f32 table[kClusterSliceTableEntries] = {};
    table[64] = 9;
    EXPECT_EQ(ClusterSliceEnd(table, 1000), 9.0f) << "the index is clamped to the table";
    std::vector<f32> many(100, 3.0f);
    EXPECT_EQ(CopyClusterSliceTable(table, many.data(), 99, nullptr, 0), 64u);
}

} // namespace
} // namespace qhgl
