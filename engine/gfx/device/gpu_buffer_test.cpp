// Buffer creation, video-memory accounting and the lock protocol, against the recording device.
#include "engine/gfx/device/gpu_buffer.h"
#include "testing/gfx/device_test.h"

#include <cstring>
#include <numeric>
#include <thread>

namespace qhgl::test {
namespace {

namespace d = plat::d3d11;
using d::CTestFace;

struct S_COUNTS {
    s64 staticBuffer, dynamicBuffer;
    bool operator==(const S_COUNTS&) const = default;
};

class BufferTest : public DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        ASSERT_TRUE(Start());
        CTestFace::Get().ClearLog();
    }
    S_COUNTS Counts() const {
        return {m_device->m_memory.staticBuffer.load(), m_device->m_memory.dynamicBuffer.load()};
    }
    size_t CallCount(const char* name) const { return CTestFace::Get().CallsNamed(name).size(); }
    static d::D3D11_BUFFER_DESC DescOf(d::ID3D11Buffer* b) {
        d::D3D11_BUFFER_DESC desc{};
        b->GetDesc(&desc);
        return desc;
    }
    static std::vector<u8> Bytes(d::ID3D11Buffer* b) { return d::ResourceBytes(b, 0); }
};

// ---------------------------------------------------------------- creation and accounting

TEST_F(BufferTest, CountersRiseByWhatEachCreatorMadeAndFallBackExactly) {
    const S_COUNTS before = Counts();
    CConstantBuffer* constant = m_device->CreateConstantBuffer(20);
    ASSERT_NE(constant, nullptr);
    EXPECT_EQ(DescOf(constant->m_buffer).ByteWidth, 32u); // rounded up to 16 bytes
    EXPECT_EQ(Counts(), (S_COUNTS{before.staticBuffer, before.dynamicBuffer + 20}));
    EXPECT_EQ(constant->GetReferenceCount(), 1);

    CVertexBuffer* staticVb = m_device->CreateVertexBuffer(nullptr, 100, 0);
    CVertexBuffer* dynamicVb = m_device->CreateVertexBuffer(nullptr, 64, 1);
    CIndexBuffer* indices = m_device->CreateIndexBuffer(nullptr, 60, 2, 0);
    ASSERT_TRUE(staticVb && dynamicVb && indices);
    EXPECT_EQ(DescOf(staticVb->m_buffer).Usage, d::D3D11_USAGE_DEFAULT);
    EXPECT_EQ(DescOf(dynamicVb->m_buffer).CPUAccessFlags, u32(d::D3D11_CPU_ACCESS_WRITE));
    EXPECT_EQ(indices->m_indexCount, 15u);
    EXPECT_EQ(indices->Format(), d::DXGI_FORMAT_R32_UINT);
    EXPECT_EQ(Counts(), (S_COUNTS{before.staticBuffer + 160, before.dynamicBuffer + 84}));

    // A general buffer with the vertex bind flag owns a vertex wrapper but is counted once.
    CGPUBuffer* general = m_device->CreateRawBuffer(
        nullptr, 256, 0, d::D3D11_BIND_VERTEX_BUFFER | d::D3D11_BIND_SHADER_RESOURCE, false);
    ASSERT_NE(general, nullptr);
    ASSERT_NE(general->m_vertexWrapper, nullptr);
    EXPECT_EQ(general->m_vertexWrapper->m_buffer, general->m_buffer);
    EXPECT_EQ(Counts(), (S_COUNTS{before.staticBuffer + 160, before.dynamicBuffer + 340}));

    // An append buffer counts its vertices twice: once in its inner vertex buffer, once itself.
    CAppendVertexBuffer* append = m_device->CreateAppendVertexBuffer(4, 10, 1);
    ASSERT_NE(append, nullptr);
    EXPECT_EQ(Counts(), (S_COUNTS{before.staticBuffer + 160, before.dynamicBuffer + 340 + 480}));

    for (CResource* r :
         std::initializer_list<CResource*>{constant, staticVb, dynamicVb, indices, general, append})
        EXPECT_EQ(r->Release(), 0);
    EXPECT_EQ(Counts(), before);
    EXPECT_TRUE(m_errors.Results().empty());
}

TEST_F(BufferTest, ReleaseQueueDestroysEveryBufferKind) {
    const S_COUNTS before = Counts();
    m_device->EnqueueRelease(E_RELEASE_VERTEX_BUFFER, m_device->CreateVertexBuffer(nullptr, 48, 0));
    m_device->EnqueueRelease(E_RELEASE_INDEX_BUFFER, m_device->CreateIndexBuffer(nullptr, 48, 1, 1));
    m_device->EnqueueRelease(E_RELEASE_APPEND_VERTEX_BUFFER, m_device->CreateAppendVertexBuffer(0, 4, 0));
    m_device->EnqueueRelease(E_RELEASE_GPU_BUFFER, m_device->CreateStructuredBuffer(
                                                       nullptr, 64, 16, 0, d::D3D11_BIND_SHADER_RESOURCE));
    m_device->EnqueueRelease(E_RELEASE_CONSTANT_BUFFER, m_device->CreateConstantBuffer(nullptr, 40));
    EXPECT_NE(Counts(), before);
    m_device->FlushReleaseQueue();
    EXPECT_EQ(Counts(), before);
}

TEST_F(BufferTest, RefusedParametersCreateNothingAndReportNothing) {
    EXPECT_EQ(m_device->CreateIndexBuffer(nullptr, 64, 1, 2), nullptr);
    EXPECT_EQ(m_device->CreateIndexBuffer(nullptr, 64, 0, 0), nullptr);
    EXPECT_EQ(m_device->CreateIndexBuffer(nullptr, 64, 3, 0), nullptr);
    EXPECT_EQ(m_device->CreateVertexBuffer(nullptr, 64, 2), nullptr);
    EXPECT_EQ(m_device->CreateAppendVertexBuffer(0, 8, 2), nullptr);
    EXPECT_EQ(m_device->CreateTypedBuffer(nullptr, 64, 39, 0, d::D3D11_BIND_SHADER_RESOURCE, false), nullptr);
    EXPECT_EQ(m_device->CreateRawBuffer(nullptr, 64, 4, d::D3D11_BIND_SHADER_RESOURCE, false), nullptr);
    EXPECT_EQ(CallCount("CreateBuffer"), 0u);
    EXPECT_TRUE(m_errors.Results().empty());
}

TEST_F(BufferTest, GeneralBuffersDescribeTheirViews) {
    const u32 bind = d::D3D11_BIND_SHADER_RESOURCE | d::D3D11_BIND_UNORDERED_ACCESS;
    // 100 bytes of 12-byte elements: 8 whole elements.
    CGPUBuffer* typed = m_device->CreateTypedBuffer(nullptr, 100, 3, 0, bind, true);
    ASSERT_NE(typed, nullptr);
    EXPECT_EQ(DescOf(typed->m_buffer).MiscFlags, u32(d::D3D11_RESOURCE_MISC_DRAWINDIRECT_ARGS));
    d::D3D11_SHADER_RESOURCE_VIEW_DESC sv{};
    d::D3D11_UNORDERED_ACCESS_VIEW_DESC uv{};
    typed->m_view->GetDesc(&sv);
    typed->m_uav->GetDesc(&uv);
    EXPECT_EQ(sv.Format, d::DXGI_FORMAT_R32G32B32_FLOAT);
    EXPECT_EQ(sv.Buffer.NumElements, 8u);
    EXPECT_EQ(uv.Buffer.NumElements, 8u);

    CGPUBuffer* raw = m_device->CreateRawBuffer(nullptr, 64, 0, bind, true);
    ASSERT_NE(raw, nullptr);
    EXPECT_EQ(DescOf(raw->m_buffer).MiscFlags, 0x30u);
    raw->m_view->GetDesc(&sv);
    raw->m_uav->GetDesc(&uv);
    EXPECT_EQ(sv.ViewDimension, d::D3D11_SRV_DIMENSION_BUFFEREX);
    EXPECT_EQ(sv.BufferEx.NumElements, 16u);
    EXPECT_EQ(sv.BufferEx.Flags, u32(d::D3D11_BUFFEREX_SRV_FLAG_RAW));
    EXPECT_EQ(uv.Format, d::DXGI_FORMAT_R32_TYPELESS);
    EXPECT_EQ(uv.Buffer.Flags, u32(d::D3D11_BUFFER_UAV_FLAG_RAW));

    CGPUBuffer* structured =
        m_device->CreateStructuredBuffer(nullptr, 96, 32, 2, d::D3D11_BIND_SHADER_RESOURCE);
    ASSERT_NE(structured, nullptr);
    EXPECT_EQ(structured->m_uav, nullptr);
    EXPECT_EQ(DescOf(structured->m_buffer).StructureByteStride, 32u);
    structured->m_view->GetDesc(&sv);
    EXPECT_EQ(sv.Buffer.NumElements, 3u);

    // Typed views over an existing buffer share it and are not counted again.
    const S_COUNTS before = Counts();
    CGPUBuffer* views = m_device->CreateTypedBufferViews(raw, 24, d::D3D11_BIND_SHADER_RESOURCE);
    ASSERT_NE(views, nullptr);
    EXPECT_EQ(views->m_buffer, raw->m_buffer);
    EXPECT_EQ(views->m_uav, nullptr);
    views->m_view->GetDesc(&sv);
    EXPECT_EQ(sv.Format, d::DXGI_FORMAT_R32_UINT);
    EXPECT_EQ(sv.Buffer.NumElements, 16u);
    EXPECT_EQ(Counts(), before);
    views->Release();
    EXPECT_EQ(Counts(), before);
    for (CGPUBuffer* b : {typed, raw, structured})
        b->Release();
}

// A failure at every Direct3D step of a creator: null, the result reported, nothing left behind.
TEST_F(BufferTest, EachFailingStepLeavesNothingBehind) {
    struct S_CASE {
        const char* call;
        u32 n;
        int creator;
    };
    const S_CASE cases[] = {
        {"CreateBuffer", 1, 0},
        {"CreateBuffer", 1, 1},
        {"CreateBuffer", 1, 2},
        {"CreateBuffer", 1, 3},
        {"CreateShaderResourceView", 1, 3},
        {"CreateUnorderedAccessView", 1, 3},
        {"CreateBuffer", 1, 4},
    };
    const int64_t live = CTestFace::Get().LiveObjects();
    const S_COUNTS before = Counts();
    for (const S_CASE& c : cases) {
        SCOPED_TRACE(std::string(c.call) + " of creator " + std::to_string(c.creator));
        CTestFace::Get().FailNext(c.call, c.n, d::E_OUTOFMEMORY);
        const size_t reports = m_errors.Results().size();
        CResource* made = nullptr;
        switch (c.creator) {
        case 0:
            made = m_device->CreateVertexBuffer(nullptr, 64, 1);
            break;
        case 1:
            made = m_device->CreateIndexBuffer(nullptr, 64, 1, 0);
            break;
        case 2:
            made = m_device->CreateConstantBuffer(nullptr, 64);
            break;
        case 3:
            made = m_device->CreateTypedBuffer(
                nullptr, 64, 23, 0, d::D3D11_BIND_SHADER_RESOURCE | d::D3D11_BIND_UNORDERED_ACCESS, false);
            break;
        default:
            made = m_device->CreateAppendVertexBuffer(0, 8, 1);
            break;
        }
        EXPECT_EQ(made, nullptr);
        const auto results = m_errors.Results();
        ASSERT_EQ(results.size(), reports + 1);
        EXPECT_EQ(results.back(), d::E_OUTOFMEMORY);
        EXPECT_EQ(CTestFace::Get().LiveObjects(), live);
        EXPECT_EQ(Counts(), before);
    }
}

// ---------------------------------------------------------------- lock protocol

TEST_F(BufferTest, WholeDiscardOfADynamicBufferMapsItDirectly) {
    CVertexBuffer* vb = m_device->CreateVertexBuffer(nullptr, 64, 1);
    ASSERT_NE(vb, nullptr);
    CTestFace::Get().ClearLog();
    void* p = nullptr;
    vb->Lock(&p, BUFFER_LOCK_WRITE_DISCARD);
    ASSERT_NE(p, nullptr);
    std::memset(p, 0x5A, 64);
    vb->Unlock();
    const auto maps = CTestFace::Get().CallsNamed("Map");
    ASSERT_EQ(maps.size(), 1u);
    EXPECT_EQ(maps[0].args[0], d::ObjectId(vb->m_buffer));
    EXPECT_EQ(maps[0].args[2], u64(d::D3D11_MAP_WRITE_DISCARD));
    EXPECT_EQ(CallCount("CreateBuffer"), 0u);
    EXPECT_EQ(Bytes(vb->m_buffer), std::vector<u8>(64, 0x5A));
    vb->Release();
}

TEST_F(BufferTest, StagingLocksCopyInAndWriteBackAsTheModeSays) {
    std::vector<u8> initial(64);
    std::iota(initial.begin(), initial.end(), u8(0));
    CIndexBuffer* ib = m_device->CreateIndexBuffer(initial.data(), 64, 1, 0);
    ASSERT_NE(ib, nullptr);
    CTestFace::Get().ClearLog();

    // Read: a staging copy filled from the buffer, nothing written back.
    void* p = nullptr;
    ib->Lock(&p, BUFFER_LOCK_READ);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(std::memcmp(p, initial.data(), 64), 0);
    static_cast<u8*>(p)[0] = 0xEE;
    ib->Unlock();
    EXPECT_EQ(CallCount("CopyResource"), 1u);
    EXPECT_EQ(CallCount("CopySubresourceRegion"), 0u);
    EXPECT_EQ(Bytes(ib->m_buffer), initial);
    EXPECT_EQ(ib->m_lock.staging, nullptr);

    // Write of a range: the pointer is at the offset and only the range goes back.
    CTestFace::Get().ClearLog();
    ib->LockRange(&p, BUFFER_LOCK_WRITE, 16, 8);
    ASSERT_NE(p, nullptr);
    std::memset(p, 0xAB, 8);
    ib->Unlock();
    auto copies = CTestFace::Get().CallsNamed("CopySubresourceRegion");
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(copies[0].args[0], d::ObjectId(ib->m_buffer));
    std::vector<u8> expected = initial;
    std::fill(expected.begin() + 16, expected.begin() + 24, 0xAB);
    EXPECT_EQ(Bytes(ib->m_buffer), expected);

    // Write-discard of a static buffer: staging without copying the old bytes in, then written back.
    CTestFace::Get().ClearLog();
    ib->Lock(&p, BUFFER_LOCK_WRITE_DISCARD);
    ASSERT_NE(p, nullptr);
    std::memset(p, 0x11, 64);
    ib->Unlock();
    EXPECT_EQ(CallCount("CopyResource"), 0u);
    EXPECT_EQ(CallCount("CopySubresourceRegion"), 1u);
    EXPECT_EQ(Bytes(ib->m_buffer), std::vector<u8>(64, 0x11));

    // A second Unlock does nothing.
    CTestFace::Get().ClearLog();
    ib->Unlock();
    EXPECT_TRUE(CTestFace::Get().Calls().empty());
    ib->Release();
}

TEST_F(BufferTest, RefusedLocksLeaveTheStateUnchanged) {
    CVertexBuffer* vb = m_device->CreateVertexBuffer(nullptr, 64, 0);
    ASSERT_NE(vb, nullptr);
    CTestFace::Get().ClearLog();
    void* p = reinterpret_cast<void*>(1);
    vb->LockRange(&p, BUFFER_LOCK_WRITE, 8, 0); // size 0 with an offset
    EXPECT_EQ(p, nullptr);
    vb->LockRange(&p, BUFFER_LOCK_WRITE, 60, 8); // past the end
    EXPECT_EQ(p, nullptr);
    EXPECT_TRUE(CTestFace::Get().Calls().empty());
    EXPECT_EQ(vb->m_lock.size, 0u);

    // A second lock while one is open is refused; the first stays usable.
    void* first = nullptr;
    vb->Lock(&first, BUFFER_LOCK_WRITE);
    ASSERT_NE(first, nullptr);
    vb->Lock(&p, BUFFER_LOCK_READ);
    EXPECT_EQ(p, nullptr);
    vb->Unlock();

    // A failing Map is reported; its staging copy is released and no lock is recorded.
    CTestFace::Get().FailNext("Map", 1, d::E_INVALIDARG);
    vb->Lock(&p, BUFFER_LOCK_READ);
    CTestFace::Get().ClearValidation(); // the refused Map is listed there too
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(vb->m_lock.size, 0u);
    EXPECT_EQ(vb->m_lock.staging, nullptr);
    ASSERT_EQ(m_errors.Results().size(), 1u);
    EXPECT_EQ(m_errors.Results()[0], d::E_INVALIDARG);
    vb->Release();
}

TEST_F(BufferTest, GeneralBufferLocksFollowTheirUsage) {
    // Staging usage maps the buffer itself for a whole lock, with the mode's map type.
    CGPUBuffer* staging = m_device->CreateTypedBuffer(nullptr, 64, 24, 3, 0, false);
    ASSERT_NE(staging, nullptr);
    void* p = nullptr;
    EXPECT_EQ(staging->Lock(&p, BUFFER_LOCK_READ_WRITE), 64u);
    ASSERT_NE(p, nullptr);
    staging->Unlock();
    auto maps = CTestFace::Get().CallsNamed("Map");
    ASSERT_EQ(maps.size(), 1u);
    EXPECT_EQ(maps[0].args[0], d::ObjectId(staging->m_buffer));
    EXPECT_EQ(maps[0].args[2], u64(d::D3D11_MAP_READ_WRITE));

    // Dynamic usage: only a whole discard maps directly; a range goes through a staging copy.
    CGPUBuffer* dynamic = m_device->CreateRawBuffer(nullptr, 64, 2, d::D3D11_BIND_SHADER_RESOURCE, false);
    ASSERT_NE(dynamic, nullptr);
    CTestFace::Get().ClearLog();
    EXPECT_EQ(dynamic->Lock(&p, BUFFER_LOCK_WRITE_DISCARD), 64u);
    dynamic->Unlock();
    EXPECT_EQ(CallCount("CreateBuffer"), 0u);
    EXPECT_EQ(dynamic->LockRange(&p, BUFFER_LOCK_WRITE, 4, 0), 0u);
    EXPECT_EQ(p, nullptr);
    u32 size = 0;
    EXPECT_EQ(dynamic->GetSize(&size), 64u);
    EXPECT_EQ(size, 64u);
    staging->Release();
    dynamic->Release();
}

TEST_F(BufferTest, IndexRangeComparesUnsigned) {
    const u32 wide[] = {7, 0x80000000u, 3, 9};
    CIndexBuffer* ib32 = m_device->CreateIndexBuffer(wide, sizeof wide, 2, 0);
    ASSERT_NE(ib32, nullptr);
    EXPECT_EQ(ib32->m_vertexCount, 1);
    ASSERT_TRUE(ib32->UpdateIndexRange(100, 0));
    EXPECT_EQ(ib32->m_vertexCount, 100);
    EXPECT_EQ(ib32->m_minIndex, 3u);
    EXPECT_EQ(ib32->m_indexRange, 0x80000000u - 3 + 1);
    EXPECT_EQ(ib32->GetMaxInstanceCount(), 0xFFFFFFFFu / 4);

    const u16 narrow[] = {0xFFFF, 5, 0x8000};
    CIndexBuffer* ib16 = m_device->CreateIndexBuffer(narrow, sizeof narrow, 1, 1);
    ASSERT_NE(ib16, nullptr);
    ASSERT_TRUE(ib16->UpdateIndexRange(3, 0));
    EXPECT_EQ(ib16->m_minIndex, 5u);
    EXPECT_EQ(ib16->m_indexRange, 0xFFFFu - 5 + 1);

    CTestFace::Get().FailNext("CreateBuffer", 1, d::E_OUTOFMEMORY);
    EXPECT_FALSE(ib16->UpdateIndexRange(50, 0));
    EXPECT_EQ(ib16->m_vertexCount, 3);
    ib32->Release();
    ib16->Release();
}

TEST_F(BufferTest, AppendBufferWritesVerticesAndCopiesOnlyThePushedRange) {
    // Dynamic: discard from 0, no-overwrite from a later start.
    CAppendVertexBuffer* dynamic = m_device->CreateAppendVertexBuffer(3, 4, 1);
    ASSERT_NE(dynamic, nullptr);
    ASSERT_TRUE(dynamic->Lock(0, 0, 0));
    dynamic->PushVertex(1.0f, 2.0f, 0.25f, 0.75f, 0xFF00FF00u, 0.5f);
    dynamic->Unlock();
    EXPECT_EQ(dynamic->m_endIndex, -1);
    ASSERT_TRUE(dynamic->Lock(1, 0, 0));
    for (int i = 0; i < 6; ++i) // three past the capacity are dropped
        dynamic->PushVertex(float(i), 0, 0, 0, 0, 0);
    EXPECT_EQ(dynamic->m_endIndex, 4);
    dynamic->Unlock();
    const auto maps = CTestFace::Get().CallsNamed("Map");
    ASSERT_EQ(maps.size(), 2u);
    EXPECT_EQ(maps[0].args[2], u64(d::D3D11_MAP_WRITE_DISCARD));
    EXPECT_EQ(maps[1].args[2], u64(d::D3D11_MAP_WRITE_NO_OVERWRITE));
    const auto bytes = Bytes(dynamic->m_vertexBuffer->m_buffer);
    ASSERT_EQ(bytes.size(), 96u);
    S_APPEND_VERTEX v{};
    std::memcpy(&v, bytes.data(), sizeof v);
    EXPECT_EQ(v.x, 1.0f);
    EXPECT_EQ(v.y, 2.0f);
    EXPECT_EQ(v.z, 0.5f);
    EXPECT_EQ(v.colour, 0xFF00FF00u);
    EXPECT_EQ(v.u, 0.25f);
    EXPECT_EQ(v.v, 0.75f);
    std::memcpy(&v, bytes.data() + 72, sizeof v);
    EXPECT_EQ(v.x, 2.0f);

    // Static: a staging copy; nothing pushed copies nothing back, pushes copy their range only.
    CAppendVertexBuffer* still = m_device->CreateAppendVertexBuffer(3, 4, 0);
    ASSERT_NE(still, nullptr);
    CTestFace::Get().ClearLog();
    ASSERT_TRUE(still->Lock(2, 0, 0));
    still->Unlock();
    EXPECT_EQ(CallCount("CopySubresourceRegion"), 0u);
    ASSERT_TRUE(still->Lock(2, 0, 0));
    still->PushVertex(9.0f, 0, 0, 0, 0, 0);
    still->Unlock();
    const auto copies = CTestFace::Get().CallsNamed("CopySubresourceRegion");
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(copies[0].args[2], 48u); // destination x
    EXPECT_EQ(still->m_staging, nullptr);
    dynamic->Release();
    still->Release();
}

TEST_F(BufferTest, ConstantBufferLocksOnlyTouchTheCpuCopy) {
    CConstantBuffer* cb = m_device->CreateConstantBuffer(24);
    ASSERT_NE(cb, nullptr);
    CTestFace::Get().ClearLog();
    EXPECT_EQ(cb->m_mapMode, kConstantBufferUnlocked);
    void* p = nullptr;
    EXPECT_EQ(cb->Lock(&p, BUFFER_LOCK_WRITE), 24u);
    EXPECT_EQ(p, cb->m_cpuCopy);
    EXPECT_EQ(static_cast<u8*>(p), reinterpret_cast<u8*>(cb + 1));
    std::memset(p, 0x42, 24);
    EXPECT_EQ(cb->m_mapMode, u32(BUFFER_LOCK_WRITE));
    EXPECT_TRUE(cb->HasUnsentChange());
    cb->Unlock();
    EXPECT_EQ(cb->m_mapMode, kConstantBufferUnlocked);
    EXPECT_TRUE(CTestFace::Get().Calls().empty());
    cb->Release();
}

// With the context lock in use, locks on many threads never meet inside the immediate context.
TEST_F(DeviceTest, LocksOnSeveralThreadsTakeTheContextLock) {
    S_DEVICE_DESC desc = Description();
    desc.settings.useContextLock = 1;
    ASSERT_TRUE(Start(desc, S_DEVICE_CREATE_PARAMS{}));
    constexpr int kThreads = 4;
    CVertexBuffer* buffers[kThreads] = {};
    for (auto& b : buffers)
        ASSERT_NE(b = m_device->CreateVertexBuffer(nullptr, 256, 0), nullptr);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([b = buffers[t], t] {
            for (int i = 0; i < 50; ++i) {
                void* p = nullptr;
                b->LockRange(&p, BUFFER_LOCK_READ_WRITE, 16, 32);
                if (p)
                    std::memset(p, t + 1, 32);
                b->Unlock();
            }
        });
    for (auto& th : threads)
        th.join();
    for (int t = 0; t < kThreads; ++t) {
        const auto bytes = d::ResourceBytes(buffers[t]->m_buffer, 0);
        ASSERT_EQ(bytes.size(), 256u);
        EXPECT_EQ(bytes[16], u8(t + 1));
        EXPECT_EQ(bytes[47], u8(t + 1));
        EXPECT_EQ(bytes[48], 0u);
        buffers[t]->Release();
    }
    EXPECT_TRUE(CTestFace::Get().Validation().empty());
    EXPECT_TRUE(m_errors.Results().empty());
}

} // namespace
} // namespace qhgl::test
