// Cluster light culling: dispatch sizes and header counts of the reference grid, the camera check of
// activation, orthographic grid planes against hand-computed planes, and the bindings of each pass.
#include "engine/gfx/shaders/cluster_light_culling_shader.h"

#include <algorithm>
#include <cmath>

#include "engine/core/math/matrix.h"
#include "engine/gfx/device/gpu_buffer.h"
#include "engine/gfx/shaders/shaders_test_support.h"
#include "platform/d3d11/test_face.h"

namespace qhgl {
namespace {

using test::S_S2G_SPEC;
using Shader = CClusterLightCullingShader;

// Two compute passes; rows of `rowWords` words with both light kinds, tile 64 and 16 slices.
S_S2G_SPEC LightSpec(uint32_t rowWords, std::initializer_list<std::pair<uint32_t, int32_t>> words) {
    const auto cb = test::PackedBuffer(
        "cbLights", {"nPntLightNum", "nSptLightNum", "vFrustum", "vScrnSize", "nClrBuf", "mP2V", "fClstZ"},
        {4, 4, 96, 8, 4, 64, 1040});
    S_S2G_SPEC spec;
    spec.name = "light_cull";
    spec.passCount = 2;
    for (u32 i = 0; i < 2; ++i) {
        spec.programs[E_SHADER_BINARY_STAGE_COMPUTE].push_back(
            test::MakeProgramBlob(E_SHADER_BINARY_STAGE_COMPUTE, "lights" + std::to_string(i) + ".cs", {cb},
                                  {test::CBufferAt("cbLights", 0)}));
        test::S_S2G_ENTRY entry;
        entry.programs[E_SHADER_BINARY_STAGE_COMPUTE] = int16_t(i);
        spec.entries.push_back(entry);
    }
    spec.switchRowSize = rowWords * 4;
    auto row = test::SwitchRow(rowWords, {{0, 3}, {1, 64}, {2, 16}});
    for (const auto& [index, value] : words)
        std::memcpy(row.data() + 4 * index, &value, 4);
    spec.switchRows = {row};
    if (rowWords >= 11) {
        auto orthographic = row;
        const s32 one = 1;
        std::memcpy(orthographic.data() + 40, &one, 4);
        spec.switchRows.push_back(orthographic);
        // Each row selects its own pass entries: the same programs again.
        spec.entries.push_back(spec.entries[0]);
        spec.entries.push_back(spec.entries[1]);
    }
    return spec;
}

class ClusterLightCullingTest : public test::ShaderClassTest {
protected:
    static void SetScreen(Shader* shader, s32 w, s32 h) {
        const s32 size[2] = {w, h};
        shader->m_mainParameters->SetValues(Shader::kRowScreenSize, 0, 2, size);
    }
    static void SetOrthographic(S_SHADER_CAMERA* camera, f32 wScale) {
        camera->view = MatrixIdentity();
        camera->eye = {0, 0, 0, 1};
        camera->axis = {0, 0, -10, 1};
        camera->fieldOfView = 1.5707964f;
        camera->aspect = 1;
        camera->nearDistance = 1;
        camera->farDistance = 100;
        camera->extra[1] = wScale;
        const u32 flags = 1;
        std::memcpy(&camera->extra[2], &flags, 4);
    }
    // Runs pass `pass` and answers its dispatch size.
    std::array<u32, 3> Run(Shader* shader, s32 pass) {
        std::array<u32, 3> size{};
        EXPECT_TRUE(shader->Activate());
        EXPECT_TRUE(shader->SetPass(pass));
        shader->CommitParameters();
        shader->GetDispatchSize(&size[0], &size[1], &size[2]);
        shader->InvalidatePass();
        shader->UnbindResources();
        return size;
    }
};

TEST_F(ClusterLightCullingTest, ReferenceGridDispatchAndHeaderCounts) {
    for (const bool wide : {false, true}) {
        Shader* shader = MakeCompute<Shader>(LightSpec(10, {{4, wide ? 1 : 0}}));
        ASSERT_NE(shader, nullptr);
        EXPECT_NE(shader->m_buffers[Shader::kCounter], nullptr);
        SetScreen(shader, 1920, 1080);
        EXPECT_EQ(Run(shader, 0), (std::array<u32, 3>{1, 1, 1}));
        EXPECT_EQ(Value<s32>(shader, Shader::kRowHeaderEntries), wide ? 16320 : 32640);
        EXPECT_EQ(Run(shader, 1), (std::array<u32, 3>{30, 17, 16}));
    }
}

TEST_F(ClusterLightCullingTest, WithoutTheVolumePassPassZeroBindsTheCounterOnlyAndComputesNoPlanes) {
    Shader* shader = MakeCompute<Shader>(LightSpec(10, {}));
    ASSERT_NE(shader, nullptr);
    SetScreen(shader, 128, 64);
    const u32* from = m_device->WritePosition();
    Run(shader, 0);
    const auto commands = test::Commands(from, m_device->WritePosition());
    std::vector<std::pair<u32, u32>> bindings;
    for (const auto& c : commands)
        if (c.opcode == dl::SetShaderResource || c.opcode == dl::SetComputeUAV)
            bindings.push_back({c.opcode, c.opcode == dl::SetComputeUAV ? c.argument : c.argument >> 8});
    EXPECT_EQ(bindings, (std::vector<std::pair<u32, u32>>{{dl::SetComputeUAV, 1}}));
    for (const auto& plane : shader->m_planes)
        EXPECT_EQ(plane[3], 0.0f);
    EXPECT_EQ(Value<s32>(shader, Shader::kRowHeaderEntries), 2 * 1 * 4 * 16);
}

TEST_F(ClusterLightCullingTest, AnOrthographicCameraNeedsTheOrthographicSwitch) {
    Shader* shader = MakeCompute<Shader>(LightSpec(10, {{5, 1}}));
    ASSERT_NE(shader, nullptr);
    SetOrthographic(&shader->m_context->m_builtinCamera, 1);
    const u32* from = m_device->WritePosition();
    EXPECT_FALSE(shader->Activate());
    EXPECT_FALSE(shader->BeginCompute(nullptr, nullptr, nullptr));
    EXPECT_EQ(m_device->WritePosition(), from) << "nothing is bound";
}

TEST_F(ClusterLightCullingTest, OrthographicPlanesFollowTheViewBoxAndTheWScale) {
    struct S_CASE {
        f32 wScale;
        f32 side; // distance of the side planes from the axis
        f32 far;  // the depth range shrinks with the w scale too: n + (f - n) / scale
    };
    for (const S_CASE c : {S_CASE{1, 10, 100}, S_CASE{2, 5, 50.5f}}) {
        Shader* shader = MakeCompute<Shader>(LightSpec(11, {{5, 1}}));
        ASSERT_NE(shader, nullptr);
        SetOrthographic(&shader->m_context->m_builtinCamera, c.wScale);
        f32 table[17];
        for (u32 i = 0; i <= 16; ++i)
            table[i] = 1000;
        shader->SetSliceTable(table, 16);
        SetScreen(shader, 64, 64);
        Run(shader, 0);
        EXPECT_EQ(Word(shader, 10), 1) << "the orthographic switch follows the camera";
        EXPECT_EQ(shader->m_selectedState[6], 1u);
        const f32 expected[6][4] = {{-1, 0, 0, -c.side}, {1, 0, 0, -c.side}, {0, -1, 0, -c.side},
                                    {0, 1, 0, -c.side},  {0, 0, 1, 1},       {0, 0, -1, -c.far}};
        for (u32 p = 0; p < 6; ++p)
            for (u32 i = 0; i < 4; ++i)
                EXPECT_NEAR(shader->m_planes[p][i], expected[p][i],
                            1e-4f * std::max(1.0f, std::fabs(expected[p][i])))
                    << "w scale " << c.wScale << " plane " << p << " lane " << i;
    }
}

TEST_F(ClusterLightCullingTest, PassBindingsWithTheVolumePassAndTheirUnbinding) {
    Shader* shader = MakeCompute<Shader>(LightSpec(10, {{5, 1}}));
    ASSERT_NE(shader, nullptr);
    CGPUBuffer* buffers[4];
    for (CGPUBuffer*& b : buffers)
        b = m_device->CreateTypedBuffer(nullptr, 64, 24, 0, 0x88, false);
    shader->SetPointLightList(buffers[0]);
    shader->SetSpotLightList(buffers[1]);
    shader->SetClusterVolumeBuffer(buffers[2]);
    shader->SetOutputList(buffers[3]);
    CGPUBuffer* counter = shader->m_buffers[Shader::kCounter];
    using Binding = std::tuple<u32, u32, const void*>;
    const auto bindings = [&](s32 pass) {
        const u32* from = m_device->WritePosition();
        Run(shader, pass);
        std::vector<Binding> out;
        for (const auto& c : test::Commands(from, m_device->WritePosition()))
            if (c.opcode == dl::SetShaderResource || c.opcode == dl::SetComputeUAV)
                out.push_back({c.opcode, c.opcode == dl::SetComputeUAV ? c.argument : c.argument >> 8,
                               test::PointerOf(c)});
        return out;
    };
    const std::vector<Binding> pass0 = {{dl::SetShaderResource, 0, buffers[0]},
                                        {dl::SetShaderResource, 1, buffers[1]},
                                        {dl::SetComputeUAV, 0, buffers[2]->m_uav},
                                        {dl::SetComputeUAV, 1, counter->m_uav},
                                        {dl::SetComputeUAV, 0, nullptr}};
    EXPECT_EQ(bindings(0), pass0);
    const std::vector<Binding> pass1 = {
        {dl::SetShaderResource, 2, buffers[2]}, {dl::SetShaderResource, 0, buffers[0]},
        {dl::SetShaderResource, 1, buffers[1]}, {dl::SetComputeUAV, 0, buffers[3]->m_uav},
        {dl::SetComputeUAV, 1, counter->m_uav}, {dl::SetShaderResource, 2, nullptr},
        {dl::SetShaderResource, 0, nullptr},    {dl::SetShaderResource, 1, nullptr},
        {dl::SetComputeUAV, 0, nullptr},        {dl::SetComputeUAV, 1, nullptr}};
    EXPECT_EQ(bindings(1), pass1);
    for (CGPUBuffer* b : buffers)
        b->Release();
}

TEST_F(ClusterLightCullingTest, CreationFailsWhenTheCounterCannotBeMade) {
    ASSERT_NE(MakeCompute<Shader>(LightSpec(10, {})), nullptr);
    plat::d3d11::CTestFace::Get().FailNext("CreateBuffer", 1, plat::d3d11::E_OUTOFMEMORY);
    EXPECT_EQ(MakeCompute<Shader>(LightSpec(10, {})), nullptr);
}

} // namespace
} // namespace qhgl
