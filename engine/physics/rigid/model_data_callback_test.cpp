// Model-data callbacks on the recording device: shared offsets and references, 32-bit indices in buffers of
// their own, bounded writes, the deferred form's staging and attach, and the name hash.
#include "engine/physics/rigid/model_data_callback.h"

#include <numeric>

#include "engine/core/io/memory_input_stream.h"
#include "engine/gfx/device/gpu_buffer.h"
#include "testing/core/test_allocator.h"
#include "testing/gfx/device_test.h"

namespace qhgl::test {
namespace {

std::vector<u8> Ramp(std::size_t n, u8 start) {
    std::vector<u8> bytes(n);
    std::iota(bytes.begin(), bytes.end(), start);
    return bytes;
}

class ModelDataCallbacks : public DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        ASSERT_TRUE(Start());
    }
    bool Vertex(ICreateModelDataCallBack& callback, u32 stride, u32 count, const std::vector<u8>& bytes,
                S_MODEL_VERTEX_STREAM_RESULT* result) {
        CMemoryInputStream stream;
        stream.Open(bytes.data(), 0, bytes.size());
        const S_MODEL_VERTEX_STREAM_DESC desc{stride, count, 0};
        u64 read = 0;
        return callback.CreateVertexBuffer(result, &read, &desc, &stream, m_device);
    }
    bool Index(ICreateModelDataCallBack& callback, u32 bits, u32 count, const std::vector<u8>& bytes,
               S_MODEL_INDEX_RESULT* result) {
        CMemoryInputStream stream;
        stream.Open(bytes.data(), 0, bytes.size());
        const S_MODEL_INDEX_DESC desc{count, bits, 0};
        u64 read = 0;
        return callback.CreateIndexBuffer(result, &read, &desc, &stream, m_device);
    }
};

TEST_F(ModelDataCallbacks, SharedBuffersHandOutOffsetsAndAReferencePerStream) {
    CSharedBufferModelDataCallBack callback;
    callback.m_vertexUsage = 0;
    callback.m_indexUsage = 0;
    ASSERT_TRUE(callback.BeginSharedBuffers(8192, 2400, m_device));
    ASSERT_TRUE(callback.LockSharedBuffers());
    S_MODEL_VERTEX_STREAM_RESULT v1, v2;
    ASSERT_TRUE(Vertex(callback, 32, 128, Ramp(4096, 1), &v1));
    ASSERT_TRUE(Vertex(callback, 16, 128, Ramp(2048, 7), &v2));
    EXPECT_EQ(v1.byteOffset, 0u);
    EXPECT_EQ(v2.byteOffset, 4096u);
    EXPECT_EQ(v2.stride, 16u);
    EXPECT_EQ(v1.buffer, v2.buffer);
    EXPECT_EQ(v1.buffer->GetReferenceCount(), 3); // the callback's and one per stream

    S_MODEL_INDEX_RESULT i1, i2, wide;
    ASSERT_TRUE(Index(callback, 16, 300, Ramp(600, 0), &i1));
    ASSERT_TRUE(Index(callback, 16, 300, Ramp(600, 3), &i2));
    EXPECT_EQ(i1.firstIndex, 0u);
    EXPECT_EQ(i2.firstIndex, 300u);
    EXPECT_EQ(i1.buffer, i2.buffer);
    // 32-bit indices cannot share the 16-bit buffer: a buffer of their own.
    ASSERT_TRUE(Index(callback, 32, 10, Ramp(40, 0), &wide));
    EXPECT_NE(wide.buffer, i1.buffer);
    EXPECT_EQ(wide.firstIndex, 0u);
    EXPECT_EQ(wide.buffer->Format(), d3d::DXGI_FORMAT_R32_UINT);

    // Data past the totals of the file fails its model and writes nothing.
    S_MODEL_VERTEX_STREAM_RESULT past;
    EXPECT_FALSE(Vertex(callback, 16, 200, Ramp(3200, 0), &past));
    S_MODEL_INDEX_RESULT pastIndex;
    EXPECT_FALSE(Index(callback, 16, 1000, Ramp(2000, 0), &pastIndex));
    // Short data fails too, for indices as for vertices.
    S_MODEL_INDEX_RESULT shortIndex;
    EXPECT_FALSE(Index(callback, 16, 100, Ramp(20, 0), &shortIndex));

    ASSERT_TRUE(callback.EndSharedBuffers());
    const std::vector<u8> written = plat::d3d11::ResourceBytes(v1.buffer->m_buffer, 0);
    ASSERT_GE(written.size(), 6144u);
    EXPECT_EQ(written[0], 1);
    EXPECT_EQ(written[4096], 7);
    EXPECT_EQ(written[4097], 8);

    for (CResource* r : {static_cast<CResource*>(v1.buffer), static_cast<CResource*>(v2.buffer),
                         static_cast<CResource*>(i1.buffer), static_cast<CResource*>(i2.buffer),
                         static_cast<CResource*>(wide.buffer)}) {
        r->Release();
    }
}

TEST_F(ModelDataCallbacks, ABufferTheDeviceCannotMakeLeavesNothingBehind) {
    CSharedBufferModelDataCallBack callback;
    callback.m_vertexUsage = 0;
    // Usage 2 is no buffer usage the device knows: the index buffer fails after the vertex buffer exists.
    callback.m_indexUsage = 2;
    EXPECT_FALSE(callback.BeginSharedBuffers(256, 64, m_device));
    EXPECT_EQ(callback.m_vertexBuffer, nullptr);
    EXPECT_EQ(callback.m_indexBuffer, nullptr);
    S_MODEL_VERTEX_STREAM_RESULT result;
    EXPECT_FALSE(Vertex(callback, 16, 1, Ramp(16, 0), &result)) << "nothing mapped";
}

TEST_F(ModelDataCallbacks, DeferredBuffersComeFromTheStagingBlockAndFillOnlyEmptyEntries) {
    CTestAllocator staging;
    {
        CDeferredSharedBufferModelDataCallBack callback(&staging);
        callback.m_vertexUsage = 0;
        callback.m_indexUsage = 0;
        ASSERT_TRUE(callback.BeginSharedBuffers(96, 12, m_device));
        EXPECT_EQ(callback.m_vertexBuffer, nullptr) << "nothing created before the end";
        ASSERT_TRUE(callback.LockSharedBuffers());
        EXPECT_EQ(staging.GetUsedBlockCount(), 1u);
        S_MODEL_VERTEX_STREAM_RESULT v;
        S_MODEL_INDEX_RESULT i1, i2;
        ASSERT_TRUE(Vertex(callback, 12, 8, Ramp(96, 40), &v));
        ASSERT_TRUE(Index(callback, 16, 3, Ramp(6, 0), &i1));
        ASSERT_TRUE(Index(callback, 16, 3, Ramp(6, 9), &i2));
        EXPECT_EQ(v.buffer, nullptr);
        EXPECT_EQ(i2.buffer, nullptr);
        EXPECT_EQ(i2.firstIndex, 3u);
        ASSERT_TRUE(callback.EndSharedBuffers());
        EXPECT_EQ(staging.GetUsedBlockCount(), 0u) << "the block goes once the buffers exist";
        ASSERT_NE(callback.m_vertexBuffer, nullptr);
        EXPECT_EQ(plat::d3d11::ResourceBytes(callback.m_vertexBuffer->m_buffer, 0)[0], 40);
        EXPECT_EQ(plat::d3d11::ResourceBytes(callback.m_indexBuffer->m_buffer, 0)[6], 9);

        CVertexBuffer* own = m_device->CreateVertexBuffer(nullptr, 16, 0);
        CVertexBuffer* vertexTable[2] = {nullptr, own};
        CIndexBuffer* indexTable[1] = {nullptr};
        S_MODEL_BUFFER_TABLES tables{2, vertexTable, 1, indexTable};
        callback.AttachSharedBuffersToTables(&tables);
        EXPECT_EQ(vertexTable[0], callback.m_vertexBuffer);
        EXPECT_EQ(vertexTable[1], own) << "a buffer the model holds stays";
        EXPECT_EQ(indexTable[0], callback.m_indexBuffer);
        EXPECT_EQ(callback.m_vertexBuffer->GetReferenceCount(), 2);
        vertexTable[0]->Release();
        indexTable[0]->Release();
        own->Release();
    }
    // A staging block that cannot be had fails the lock.
    CDeferredSharedBufferModelDataCallBack callback(&staging);
    ASSERT_TRUE(callback.BeginSharedBuffers(64, 64, m_device));
    staging.FailAfter(0);
    EXPECT_FALSE(callback.LockSharedBuffers());
}

TEST(ModelDataNames, HashAndCompare) {
    CDefaultModelDataCallBack callback;
    // 'a' + 'a' * 31 + 'b' * 31^2, then the terminator adds nothing.
    EXPECT_EQ(callback.HashName("ab", 16), 97u + 97u * 31u + 98u * 961u);
    EXPECT_EQ(callback.HashName("abc", 2), 97u + 97u * 31u + 98u * 961u) << "stops at the maximum length";
    EXPECT_EQ(callback.HashName("", 8), 0u);
    // Characters are signed bytes.
    EXPECT_EQ(callback.HashName("\xff", 4), static_cast<u32>(-1) + static_cast<u32>(-31));
    EXPECT_TRUE(callback.IsSameName("joint", "joint"));
    EXPECT_FALSE(callback.IsSameName("joint", "joints"));
}

} // namespace
} // namespace qhgl::test
