// Draws and dispatches of a render context: refused kinds, the whole-buffer instanced draw, inline vertex
// data through the 2D batch's ring buffer, dispatch, and the counters.
#include "engine/gfx/device/render_context_test_support.h"

#include "engine/gfx/device/gpu_buffer.h"
#include "engine/gfx/device/shader_program.h"
#include "platform/shaderbytecode/shader_container.h"

namespace qhgl::test {
namespace {

namespace d = plat::d3d11;

class DrawTest : public ContextTest {
protected:
    std::vector<d::S_CALL> BatchMaps() {
        std::vector<d::S_CALL> out;
        for (auto& c : Calls("Map"))
            if (c.args[0] == d::ObjectId(m_context->m_batchVertexBuffer))
                out.push_back(c);
        return out;
    }
    void SetUp() override {
        ContextTest::SetUp();
        m_context->SetVertexShader(m_device->m_builtin2DVertexShader);
        m_context->SetVertexDeclaration(m_device->m_builtin2DVertexDeclaration);
        ClearLog();
    }
};

TEST_F(DrawTest, RefusedKindsAndMissingIndexBufferDrawNothing) {
    for (s32 kind : {5, 6, 7, 9, -1}) {
        m_context->Draw(kind, 0, 4);
        m_context->DrawIndexed(kind, 0, 6);
    }
    m_context->DrawIndexedAllInstanced(3, 4); // no index buffer bound
    EXPECT_TRUE(Calls("Draw").empty());
    EXPECT_TRUE(Calls("DrawIndexed").empty());
    EXPECT_TRUE(Calls("DrawIndexedInstanced").empty());
    EXPECT_EQ(m_context->m_drawCount3D, 0u);
    m_context->Draw(3, 0, 3);
    EXPECT_EQ(Calls("Draw").size(), 1u);
    EXPECT_EQ(m_context->m_drawCount3D, 1u);
}

TEST_F(DrawTest, NothingIsDrawnWithoutAVertexProgramOrDeclaration) {
    m_context->SetVertexDeclaration(nullptr);
    m_context->Draw(3, 0, 3);
    m_context->SetVertexDeclaration(m_device->m_builtin2DVertexDeclaration);
    m_context->SetVertexShader(nullptr);
    m_context->Draw(3, 0, 3);
    EXPECT_TRUE(Calls("Draw").empty());
    EXPECT_EQ(m_context->m_drawCount3D, 0u);
}

TEST_F(DrawTest, AllInstancedUsesTheIndexCountOfTheBoundBuffer) {
    u16 indices[36] = {};
    CIndexBuffer* ib = m_device->CreateIndexBuffer(indices, sizeof indices, 1, 0);
    ASSERT_NE(ib, nullptr);
    ASSERT_EQ(ib->m_indexCount, 36u);
    m_context->SetIndexBuffer(ib);
    m_context->DrawIndexedAllInstanced(3, 4);
    const auto draws = Calls("DrawIndexedInstanced");
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].args, (std::vector<uint64_t>{36, 4, 0, 0, 0}));
    m_context->SetIndexBuffer(nullptr);
    ib->Release();
}

TEST_F(DrawTest, UserPrimitivesShareTheBatchBufferAsARing) {
    ASSERT_GT(m_context->m_batchVertexCapacity, 8u);
    std::vector<u8> data(28 * 3, 0xAB);
    m_context->DrawUserPrimitive(3, 3, data.data(), 28); // 84 bytes: 4 units
    auto maps = BatchMaps();
    ASSERT_EQ(maps.size(), 1u);
    EXPECT_EQ(maps[0].args[2], u64(d::D3D11_MAP_WRITE_DISCARD));
    auto streams = Calls("IASetVertexBuffers");
    ASSERT_EQ(streams.size(), 1u);
    EXPECT_EQ(streams[0].args[3], 28u); // stride
    EXPECT_EQ(streams[0].args[4], 0u);  // byte offset
    EXPECT_EQ(m_context->m_batchVertexEnd, 4u);
    ClearLog();
    m_context->DrawUserPrimitive(3, 3, data.data(), 28);
    maps = BatchMaps();
    ASSERT_EQ(maps.size(), 1u);
    EXPECT_EQ(maps[0].args[2], u64(d::D3D11_MAP_WRITE_NO_OVERWRITE));
    streams = Calls("IASetVertexBuffers");
    ASSERT_EQ(streams.size(), 1u);
    EXPECT_EQ(streams[0].args[4], 96u);
    EXPECT_EQ(m_context->m_drawCount3D, 2u);

    // Data that does not fit behind the last restarts at position 0 with a discard.
    const u32 capacity = m_context->m_batchVertexCapacity;
    std::vector<S_VERTEX_2D> big(capacity - 4);
    ClearLog();
    m_context->DrawUserPrimitive(3, u32(big.size()), big.data(), sizeof(S_VERTEX_2D));
    maps = BatchMaps();
    ASSERT_EQ(maps.size(), 1u);
    EXPECT_EQ(maps[0].args[2], u64(d::D3D11_MAP_WRITE_DISCARD));
    EXPECT_EQ(m_context->m_batchVertexEnd, capacity - 4);

    // More than the whole buffer draws nothing.
    std::vector<S_VERTEX_2D> tooBig(capacity + 1);
    ClearLog();
    m_context->DrawUserPrimitive(3, u32(tooBig.size()), tooBig.data(), sizeof(S_VERTEX_2D));
    EXPECT_TRUE(CallNames().empty());
}

TEST_F(DrawTest, FailedUserPrimitiveMapIsReported) {
    std::vector<u8> data(48);
    d::CTestFace::Get().FailNext("Map", 1, d::E_OUTOFMEMORY);
    ExpectValidation("Map refused");
    m_context->DrawUserPrimitive(3, 2, data.data(), 24);
    EXPECT_TRUE(Calls("Draw").empty());
    const auto errors = m_errors.Results();
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors.back(), d::E_OUTOFMEMORY);
}

TEST_F(DrawTest, DispatchNeedsAProgramAndCounts) {
    m_context->Dispatch(1, 1, 1);
    EXPECT_TRUE(Calls("Dispatch").empty());
    plat::sbc::S_SHADER_INTERFACE cs;
    cs.programType = plat::sbc::E_PROGRAM_COMPUTE;
    cs.threadGroup[0] = cs.threadGroup[1] = cs.threadGroup[2] = 1;
    const auto blob = plat::sbc::WriteContainer(cs);
    CComputeShaderProgram* program = m_device->CreateComputeShader(blob.data(), u32(blob.size()));
    ASSERT_NE(program, nullptr);
    m_context->SetComputeShader(program);
    ClearLog();
    m_context->Dispatch(2, 3, 4);
    EXPECT_EQ(CallNames(), std::vector<std::string>{"Dispatch"});
    EXPECT_EQ(m_context->m_dispatchCount, 1u);
    m_context->BeginComputeSection();
    EXPECT_EQ(m_context->m_computeSectionOpen, 1);
    m_context->EndComputeSection();
    EXPECT_EQ(m_context->m_computeSectionOpen, 0);
    m_context->SetComputeShader(nullptr);
    program->Release();
}

} // namespace
} // namespace qhgl::test
