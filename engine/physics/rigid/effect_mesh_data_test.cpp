// Effect mesh files on the recording device: meshes with their instanced declarations and buffers, subsets
// of both layouts, and refusals with their reasons leaving nothing allocated.
#include "engine/physics/rigid/effect_mesh_data.h"

#include "engine/core/io/memory_input_stream.h"
#include "engine/gfx/device/gpu_buffer.h"
#include "engine/gfx/device/shader_program.h"
#include "testing/core/test_allocator.h"
#include "testing/gfx/device_test.h"
#include "testing/rigid/effect_mesh_writer.h"

namespace qhgl::test {
namespace {

S_EFFECT_MESH_SPEC Triangle(std::uint32_t indexFormat = 1) {
    S_EFFECT_MESH_SPEC mesh;
    mesh.elements = {{5, 0, 2, 0, 0, 0}, {0, 12, 1, 0, 5, 0}};
    mesh.vertexCount = 3;
    mesh.stride = 20;
    mesh.indexCount = 3;
    mesh.indexFormat = indexFormat;
    return mesh;
}

S_EFFECT_MESH_SUBSET_SPEC Subset(std::uint32_t mesh) {
    S_EFFECT_MESH_SUBSET_SPEC s;
    s.mesh = mesh;
    s.values[0] = 70000;
    s.values[1] = 1;
    s.values[2] = 2;
    s.values[3] = 3;
    s.values[4] = 65535;
    return s;
}

class EffectMeshes : public DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        ASSERT_TRUE(Start());
    }
    CEffectMeshData* Load(const std::vector<std::uint8_t>& bytes) {
        CMemoryInputStream stream;
        stream.Open(bytes.data(), 0, bytes.size());
        CEffectMeshData* data = LoadEffectMeshData(m_device, &stream, &m_heap, nullptr, &m_reason);
        m_left = bytes.size() - stream.GetPosition();
        return data;
    }
    void TearDown() override {
        EXPECT_EQ(m_heap.LiveBlocks(), 0);
        DeviceTest::TearDown();
    }
    CTestAllocator m_heap;
    E_EFFECT_MESH_LOAD m_reason = E_EFFECT_MESH_LOAD::OK;
    std::uint64_t m_left = 0;
};

TEST_F(EffectMeshes, MeshesGetBuffersAndInstancedDeclarationsInBothSubsetLayouts) {
    for (const std::uint32_t version : {0x30303031u, 0x30303030u}) {
        CEffectMeshData* data =
            Load(WriteEffectMeshFile({Triangle(), Triangle(2)}, {Subset(1), Subset(0)}, version));
        ASSERT_NE(data, nullptr) << DescribeEffectMeshLoad(m_reason);
        EXPECT_EQ(m_left, 0u) << "16- or 24-byte subsets read to the end";
        ASSERT_EQ(data->m_meshCount, 2u);
        ASSERT_EQ(data->m_subsetCount, 2u);
        const S_EFFECT_MESH& mesh = data->m_meshes[0];
        EXPECT_EQ(mesh.vertexStride, 20u);
        ASSERT_NE(mesh.vertexBuffer, nullptr);
        EXPECT_EQ(mesh.vertexBuffer->m_size, 60u);
        EXPECT_EQ(mesh.indexBuffer->m_indexCount, 3u);
        EXPECT_EQ(data->m_meshes[1].indexBuffer->Format(), d3d::DXGI_FORMAT_R32_UINT)
            << "four bytes per index";
        ASSERT_NE(mesh.fullDeclaration, nullptr);
        EXPECT_EQ(mesh.fullDeclaration->m_elementCount, 12);
        EXPECT_EQ(mesh.shortDeclaration->m_elementCount, 7);
        const S_VERTEX_ELEMENT* full = mesh.fullDeclaration->Elements();
        EXPECT_EQ(full[9].offset, 104);
        EXPECT_EQ(full[9].stream, 1);
        EXPECT_EQ(full[10].stream, 0) << "the file's stream number is not kept";
        EXPECT_EQ(mesh.shortDeclaration->Elements()[5].usage, full[10].usage);
        EXPECT_EQ(data->m_subsets[0].mesh, &data->m_meshes[1]);
        EXPECT_EQ(data->m_subsets[0].values[0], 70000u);
        EXPECT_EQ(data->m_subsets[0].values[4], 65535u);
        data->Release();
    }
}

TEST_F(EffectMeshes, RefusalsNameTheirReason) {
    S_EFFECT_MESH_SPEC seven = Triangle();
    seven.elements.resize(7);
    std::vector<std::uint8_t> badTag = WriteEffectMeshFile({Triangle()}, {});
    badTag[0] = 'X';
    const std::vector<std::uint8_t> good = WriteEffectMeshFile({Triangle(), Triangle()}, {Subset(1)});
    S_EFFECT_MESH_SPEC badFormat = Triangle();
    badFormat.indexFormat = 3;
    struct SCase {
        const char* name;
        std::vector<std::uint8_t> bytes;
        E_EFFECT_MESH_LOAD reason;
    };
    const SCase cases[] = {
        {"version 2000", WriteEffectMeshFile({Triangle()}, {}, 0x30303032u), E_EFFECT_MESH_LOAD::BAD_VERSION},
        {"bad tag", badTag, E_EFFECT_MESH_LOAD::BAD_TAG},
        {"seven elements", WriteEffectMeshFile({Triangle(), seven}, {}),
         E_EFFECT_MESH_LOAD::TOO_MANY_ELEMENTS},
        {"subset names mesh 2 of 2", WriteEffectMeshFile({Triangle(), Triangle()}, {Subset(2)}),
         E_EFFECT_MESH_LOAD::BAD_MESH_INDEX},
        {"index format 3", WriteEffectMeshFile({badFormat}, {}), E_EFFECT_MESH_LOAD::BAD_INDEX_FORMAT},
        {"cut in the second mesh's vertices", std::vector<std::uint8_t>(good.begin(), good.begin() + 164),
         E_EFFECT_MESH_LOAD::BUFFER_FAILED},
        {"cut in the subset", std::vector<std::uint8_t>(good.begin(), good.end() - 1),
         E_EFFECT_MESH_LOAD::TRUNCATED},
        {"header only", std::vector<std::uint8_t>(good.begin(), good.begin() + 10),
         E_EFFECT_MESH_LOAD::TRUNCATED},
    };
    for (const SCase& c : cases) {
        EXPECT_EQ(Load(c.bytes), nullptr) << c.name;
        EXPECT_EQ(m_reason, c.reason) << c.name << ": " << DescribeEffectMeshLoad(m_reason);
    }
}

// A loader that records what the reader asks for and reads the bytes away.
class CRecordingLoader final : public IEffectMeshBufferLoader {
public:
    bool LoadVertexBuffer(CVertexBuffer** buffer, std::uint32_t* offset, std::uint64_t* read,
                          std::uint32_t count, std::uint32_t stride, IInputStream* stream,
                          CGraphicsDevice*) override {
        *buffer = nullptr;
        *offset = 0;
        *read = stream->Skip(std::uint64_t{count} * stride);
        return true;
    }
    bool LoadIndexBuffer(CIndexBuffer** buffer, std::uint32_t* offset, std::uint64_t* read,
                         std::uint32_t count, std::uint32_t format, IInputStream* stream,
                         CGraphicsDevice*) override {
        *buffer = nullptr;
        *offset = 8;
        formats.push_back(format);
        *read = stream->Skip(std::uint64_t{count} * (format == 0 ? 1u : format == 1 ? 2u : 4u));
        return true;
    }
    std::vector<std::uint32_t> formats;
};

TEST_F(EffectMeshes, TheBufferLoaderIsTheCallersChoice) {
    const std::vector<std::uint8_t> bytes = WriteEffectMeshFile({Triangle(0), Triangle(2)}, {Subset(0)});
    CMemoryInputStream stream;
    stream.Open(bytes.data(), 0, bytes.size());
    CRecordingLoader loader;
    CEffectMeshData* data = LoadEffectMeshData(m_device, &stream, &m_heap, &loader, &m_reason);
    ASSERT_NE(data, nullptr) << DescribeEffectMeshLoad(m_reason);
    EXPECT_EQ(loader.formats, (std::vector<std::uint32_t>{0, 2}));
    EXPECT_EQ(data->m_meshes[0].indexOffset, 8u);
    EXPECT_EQ(stream.GetPosition(), bytes.size()) << "one byte per index for format 0";
    data->Release();
}

} // namespace
} // namespace qhgl::test
