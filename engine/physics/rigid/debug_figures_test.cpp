// Debug figures on the recording device: the cone's rings, normals and fans, its clamped counts, the mesh
// figure's argument checks and index formats, and the draw that binds only what changed.
#include "engine/physics/rigid/debug_figures.h"

#include <cmath>
#include <cstring>
#include <set>
#include <vector>

#include "engine/gfx/device/display_list_commands.h"
#include "engine/gfx/device/gpu_buffer.h"
#include "engine/gfx/device/shader_program.h"
#include "testing/core/test_allocator.h"
#include "testing/gfx/device_test.h"

namespace qhgl::test {
namespace {

float At(const std::vector<u8>& v, u32 vertex, u32 component) {
    float f;
    std::memcpy(&f, v.data() + vertex * CFigureCone::kVertexBytes + component * 4, 4);
    return f;
}

TEST(FigureCone, RingsNormalsAndFansOfTheUnitCone) {
    const u32 s = 16, r = 16;
    std::vector<u8> vertices(CFigureCone::VertexCount(s, r) * CFigureCone::kVertexBytes);
    CFigureCone::FillVertices(vertices.data(), 0xFFFFFFFFu, 1.0f, 1.0f, s, r);
    EXPECT_EQ(At(vertices, 0, 1), 0.5f) << "apex";
    EXPECT_NEAR(At(vertices, 0, 4), 1.0f / std::sqrt(2.0f), 1e-6f) << "side normal";
    const u32 base = (r + 1) * s;
    EXPECT_EQ(At(vertices, base, 1), -0.5f);
    EXPECT_EQ(At(vertices, base, 4), -1.0f);
    EXPECT_NEAR(At(vertices, base + 4, 2), 1.0f, 1e-6f) << "a quarter turn round the base";
    EXPECT_EQ(At(vertices, s * (r + 2), 0), 0.0f) << "base centre";
    u32 colour = 0;
    std::memcpy(&colour, vertices.data() + 24, 4);
    EXPECT_EQ(colour, 0xFFFFFFFFu);

    std::vector<u32> indices(CFigureCone::IndexCount(s, r));
    CFigureCone::FillIndices(indices.data(), s, r);
    for (const u32 i : indices) {
        ASSERT_LT(i, CFigureCone::VertexCount(s, r));
    }
    // Every triangle has three distinct corners.
    for (std::size_t t = 0; t < indices.size(); t += 3) {
        ASSERT_EQ(std::set<u32>({indices[t], indices[t + 1], indices[t + 2]}).size(), 3u) << t;
    }
}

class Figures : public DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        ASSERT_TRUE(Start());
    }
    void TearDown() override {
        EXPECT_EQ(m_heap.LiveBlocks(), 0);
        DeviceTest::TearDown();
    }
    CTestAllocator m_heap;
};

TEST_F(Figures, ConesClampTheirCountsWithOrWithoutScratch) {
    CTestAllocator scratch;
    for (IMemoryAllocator* s :
         {static_cast<IMemoryAllocator*>(&scratch), static_cast<IMemoryAllocator*>(nullptr)}) {
        CFigureCone* cone = CFigureCone::Create(m_device, &m_heap, 0xFF00FF00u, 1.0f, 2.0f, 2, 0, s);
        ASSERT_NE(cone, nullptr);
        EXPECT_EQ(cone->m_segments, 3u);
        EXPECT_EQ(cone->m_rings, 1u);
        EXPECT_EQ(cone->m_vertexBuffer->m_size, 10u * 28u);
        EXPECT_EQ(cone->m_indexBuffer->m_indexCount, 18u);
        EXPECT_EQ(cone->GetTopology(), 3u);
        EXPECT_EQ(scratch.LiveBlocks(), 0);
        cone->Release();
    }
}

TEST_F(Figures, MeshFiguresCheckTheirArguments) {
    const S_VERTEX_ELEMENT elements[1] = {{0, 0, 2, 0, 0, 0}};
    const float quad[12] = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
    const std::uint16_t indices[6] = {0, 1, 2, 2, 3, 0};
    const std::uint8_t bytes[6] = {0, 1, 2, 2, 3, 0};
    CFigureMesh* mesh = CFigureMesh::Create(m_device, &m_heap, elements, 1, quad, 4, 12, indices, 6, 1, 3);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->m_indexBuffer->m_indexCount, 6u);
    mesh->Release();
    EXPECT_EQ(CFigureMesh::Create(m_device, &m_heap, elements, 1, quad, 4, 12, indices, 6, 3, 3), nullptr);
    EXPECT_EQ(CFigureMesh::Create(m_device, &m_heap, elements, 0, quad, 4, 12, indices, 6, 1, 3), nullptr);
    EXPECT_EQ(CFigureMesh::Create(m_device, &m_heap, elements, 1, quad, 4, 0, indices, 6, 1, 3), nullptr);
    // One byte per index has no device index buffer: refused with nothing left behind.
    EXPECT_EQ(CFigureMesh::Create(m_device, &m_heap, elements, 1, quad, 4, 12, bytes, 6, 0, 3), nullptr);
}

TEST_F(Figures, DrawingTwiceBindsTheBuffersOnce) {
    CFigureCone* cone = CFigureCone::Create(m_device, &m_heap, 0xFFFFFFFFu, 1.0f, 1.0f, 16, 16, nullptr);
    ASSERT_NE(cone, nullptr);
    const auto record = [&] {
        const u32* from = m_device->WritePosition();
        cone->Draw();
        std::vector<u32> opcodes;
        for (const u32* at = from; at < m_device->WritePosition();) {
            const u32 opcode = *at & 0xFFFF;
            opcodes.push_back(opcode);
            at += 1 + (opcode == dl::SetVertexBuffer ? 3 : 2);
        }
        return opcodes;
    };
    EXPECT_EQ(record(), (std::vector<u32>{dl::SetIndexBuffer, dl::SetVertexDeclaration, dl::SetVertexBuffer,
                                          dl::DrawIndexed}));
    EXPECT_EQ(record(), (std::vector<u32>{dl::SetVertexBuffer, dl::DrawIndexed}));
    const u32* last = m_device->WritePosition() - 3;
    EXPECT_EQ(last[0] >> 16, 3u) << "triangle list";
    EXPECT_EQ(last[2], 16u * 16u * 6u);
    m_device->m_boundIndexBuffer = nullptr;
    m_device->m_vertexDeclaration = nullptr;
    cone->Release();
}

} // namespace
} // namespace qhgl::test
