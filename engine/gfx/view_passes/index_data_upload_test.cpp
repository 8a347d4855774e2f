// Pending index data upload on the recording device: the copy and the range, pairs already current, stamp
// 0, and the registration order of a chain of two chunks.
#include "engine/gfx/view_passes/index_data_upload.h"

#include <cstring>
#include <numeric>
#include <vector>

#include "engine/gfx/device/gpu_buffer.h"
#include "testing/gfx/device_test.h"

namespace qhgl::test {
namespace {

using namespace wexo::impl_qhgl;

class IndexDataUpload : public DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        ASSERT_TRUE(Start());
    }
    void TearDown() override {
        for (CIndexBuffer* b : m_buffers) {
            b->Release();
        }
        DeviceTest::TearDown();
    }
    CIndexBuffer* Make(const std::vector<u16>& indices, bool dynamic) {
        CIndexBuffer* b = m_device->CreateIndexBuffer(dynamic ? nullptr : indices.data(),
                                                      u32(indices.size() * 2), 1, dynamic ? 1 : 0);
        EXPECT_NE(b, nullptr);
        m_buffers.push_back(b);
        return b;
    }
    std::vector<u16> Read(CIndexBuffer* b) {
        void* data = nullptr;
        b->Lock(&data, BUFFER_LOCK_READ);
        EXPECT_NE(data, nullptr);
        std::vector<u16> out(b->m_indexCount);
        std::memcpy(out.data(), data, out.size() * 2);
        b->Unlock();
        return out;
    }
    std::vector<CIndexBuffer*> m_buffers;
};

TEST_F(IndexDataUpload, OutOfDatePairsAreCopiedOnceWithTheirRange) {
    std::vector<u16> indices(300, 7);
    indices[0] = 5;
    indices[1] = 9;
    CIndexBuffer* source = Make(indices, false);
    CIndexBuffer* destination = Make(std::vector<u16>(300, 0), true);
    EXPECT_EQ(source->ByteSize(), 600u);

    S_PENDING_INDEX_BLOCK block{};
    block.pendingCount = 2;
    block.sources[0] = block.sources[1] = source;
    block.destinations[0] = block.destinations[1] = destination;
    block.stamps[0] = block.stamps[1] = 42;
    UploadEntryIndexData(block);
    EXPECT_EQ(Read(destination), indices);
    EXPECT_EQ(destination->m_vertexCount, 42);
    EXPECT_EQ(destination->m_minIndex, 5u);
    EXPECT_EQ(destination->m_indexRange, 5u);
    // The second slot named the same pair: it is current now and copies nothing.
    EXPECT_FALSE(UploadIndexPair(source, destination, 42));
    EXPECT_FALSE(UploadIndexPair(source, destination, 0)) << "stamp 0 holds no data";
    EXPECT_FALSE(UploadIndexPair(nullptr, destination, 43));
    EXPECT_TRUE(UploadIndexPair(source, destination, 43));

    // A destination smaller than its source gets only what fits.
    CIndexBuffer* small = Make(std::vector<u16>(4, 0), true);
    EXPECT_TRUE(UploadIndexPair(source, small, 7));
    EXPECT_EQ(Read(small), (std::vector<u16>{5, 9, 7, 7}));
}

TEST_F(IndexDataUpload, ChainsAreUploadedInRegistrationOrder) {
    // Entries 1 to 4 in the older chunk and 5 in the newest all feed one destination with rising stamps:
    // the last one handled decides what it holds.
    std::vector<CIndexBuffer*> sources;
    for (u16 i = 1; i <= 5; ++i) {
        sources.push_back(Make(std::vector<u16>(8, i), false));
    }
    CIndexBuffer* destination = Make(std::vector<u16>(8, 0), true);
    const u32 bytes = GetChunkBytes(kStageStaticChunk);
    std::vector<std::uint8_t> older(bytes, 0), newest(bytes, 0);
    auto fill = [&](std::vector<std::uint8_t>& chunk, u32 entry, u32 source) {
        S_PENDING_INDEX_BLOCK block{};
        block.pendingCount = 1;
        block.sources[0] = sources[source];
        block.destinations[0] = destination;
        block.stamps[0] = source + 1;
        std::memcpy(GetChunkEntry(chunk.data(), kStageStaticChunk, entry) + kStageStaticIndexBlockOffset,
                    &block, sizeof(block));
    };
    for (u32 i = 0; i < 4; ++i) {
        fill(older, i, i);
    }
    fill(newest, 0, 4);
    SetChunkCount(older.data(), kStageStaticChunk, 4);
    SetChunkCount(newest.data(), kStageStaticChunk, 1);
    std::uint8_t* link = older.data();
    std::memcpy(newest.data() + kStageStaticChunk.entryBytes * kStageStaticChunk.capacity, &link,
                sizeof(link));
    UploadStageStaticChainIndexData(newest.data());
    EXPECT_EQ(destination->m_vertexCount, 5);
    EXPECT_EQ(Read(destination), std::vector<u16>(8, 5));
}

} // namespace
} // namespace qhgl::test
