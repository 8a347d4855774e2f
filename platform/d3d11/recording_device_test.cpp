// Recording device: creation and map rules with their result codes, deferred contexts and command
// lists, queries on the virtual GPU clock, shared state objects, swap chain rules, real bytes.
#include "platform/d3d11/graphics_api.h"
#include "platform/d3d11/png_writer.h"
#include "platform/d3d11/test_face.h"
#include "platform/shaderbytecode/shader_container.h"
#include "testing/gfx/validation_check.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <stdlib.h>
#include <unistd.h>

namespace plat::d3d11 {
namespace {

class RecordingDeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        CTestFace::Get().Reset();
        m_validation.Begin();
        m_live = CTestFace::Get().LiveObjects();
        ASSERT_EQ(D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, 0, nullptr, 0,
                                    D3D11_SDK_VERSION, &m_device, nullptr, &m_immediate),
                  S_OK);
        ASSERT_EQ(m_device->CreateDeferredContext(0, &m_deferred), S_OK);
    }
    void TearDown() override {
        m_deferred->Release();
        m_immediate->Release();
        EXPECT_EQ(m_device->Release(), 0u);
        EXPECT_EQ(CTestFace::Get().LiveObjects(), m_live);
        m_validation.Check();
        CTestFace::Get().Reset();
    }
    ID3D11Buffer* Buffer(UINT size, D3D11_USAGE usage, UINT bind, UINT cpu) {
        D3D11_BUFFER_DESC d;
        d.ByteWidth = size;
        d.Usage = usage;
        d.BindFlags = bind;
        d.CPUAccessFlags = cpu;
        ID3D11Buffer* b = nullptr;
        EXPECT_EQ(m_device->CreateBuffer(&d, nullptr, &b), S_OK);
        return b;
    }
    ID3D11Device* m_device = nullptr;
    ID3D11DeviceContext* m_immediate = nullptr;
    ID3D11DeviceContext* m_deferred = nullptr;
    int64_t m_live = 0;
    // Creation refusals and misuse the test does not announce fail it.
    qhgl::test::CValidationCheck m_validation;
};

TEST_F(RecordingDeviceTest, BufferCreationRules) {
    const char data[64] = {};
    const D3D11_SUBRESOURCE_DATA initial{data, 0, 0};
    struct {
        UINT size;
        D3D11_USAGE usage;
        UINT bind, cpu, misc, stride;
        bool withData;
        HRESULT expected;
    } cases[] = {
        {64, D3D11_USAGE_DEFAULT, D3D11_BIND_VERTEX_BUFFER, 0, 0, 0, false, S_OK},
        {0, D3D11_USAGE_DEFAULT, D3D11_BIND_VERTEX_BUFFER, 0, 0, 0, false, E_INVALIDARG},
        {48, D3D11_USAGE_DYNAMIC, D3D11_BIND_CONSTANT_BUFFER, D3D11_CPU_ACCESS_WRITE, 0, 0, false, S_OK},
        {40, D3D11_USAGE_DYNAMIC, D3D11_BIND_CONSTANT_BUFFER, D3D11_CPU_ACCESS_WRITE, 0, 0, false,
         E_INVALIDARG},
        {64, D3D11_USAGE_DYNAMIC, D3D11_BIND_VERTEX_BUFFER, 0, 0, 0, false, E_INVALIDARG},
        {64, D3D11_USAGE_IMMUTABLE, D3D11_BIND_VERTEX_BUFFER, 0, 0, 0, false, E_INVALIDARG},
        {64, D3D11_USAGE_IMMUTABLE, D3D11_BIND_VERTEX_BUFFER, 0, 0, 0, true, S_OK},
        {64, D3D11_USAGE_STAGING, D3D11_BIND_VERTEX_BUFFER, D3D11_CPU_ACCESS_READ, 0, 0, false, E_INVALIDARG},
        {64, D3D11_USAGE_STAGING, 0, D3D11_CPU_ACCESS_READ, 0, 0, false, S_OK},
        {64, D3D11_USAGE_DEFAULT, D3D11_BIND_SHADER_RESOURCE, 0, D3D11_RESOURCE_MISC_BUFFER_STRUCTURED, 0,
         false, E_INVALIDARG},
        {64, D3D11_USAGE_DEFAULT, D3D11_BIND_SHADER_RESOURCE, 0, D3D11_RESOURCE_MISC_BUFFER_STRUCTURED, 16,
         false, S_OK},
        {64, D3D11_USAGE_DEFAULT, D3D11_BIND_RENDER_TARGET, 0, 0, 0, false, E_INVALIDARG},
        {64, D3D11_USAGE_DEFAULT, D3D11_BIND_VERTEX_BUFFER, D3D11_CPU_ACCESS_WRITE, 0, 0, false,
         E_INVALIDARG},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        D3D11_BUFFER_DESC d{c.size, c.usage, c.bind, c.cpu, c.misc, c.stride};
        ID3D11Buffer* b = nullptr;
        if (c.expected != S_OK)
            m_validation.Expect("CreateBuffer: "); // every refusal names its reason
        EXPECT_EQ(m_device->CreateBuffer(&d, c.withData ? &initial : nullptr, &b), c.expected)
            << "case " << i;
        m_validation.Check();
        EXPECT_EQ(b != nullptr, c.expected == S_OK) << "case " << i;
        if (b)
            b->Release();
    }
}

TEST_F(RecordingDeviceTest, TextureCreationRules) {
    struct {
        UINT w, h, mips, array;
        DXGI_FORMAT format;
        UINT samples, quality, bind, misc;
        HRESULT expected;
    } cases[] = {
        {64, 64, 0, 1, DXGI_FORMAT_R8G8B8A8_UNORM, 1, 0, D3D11_BIND_SHADER_RESOURCE, 0, S_OK},
        {64, 64, 8, 1, DXGI_FORMAT_R8G8B8A8_UNORM, 1, 0, D3D11_BIND_SHADER_RESOURCE, 0, E_INVALIDARG},
        {0, 64, 1, 1, DXGI_FORMAT_R8G8B8A8_UNORM, 1, 0, D3D11_BIND_SHADER_RESOURCE, 0, E_INVALIDARG},
        {64, 64, 1, 1, DXGI_FORMAT(200), 1, 0, D3D11_BIND_SHADER_RESOURCE, 0, E_INVALIDARG},
        {64, 64, 1, 5, DXGI_FORMAT_R8G8B8A8_UNORM, 1, 0, D3D11_BIND_SHADER_RESOURCE,
         D3D11_RESOURCE_MISC_TEXTURECUBE, E_INVALIDARG},
        {64, 64, 1, 12, DXGI_FORMAT_R8G8B8A8_UNORM, 1, 0, D3D11_BIND_SHADER_RESOURCE,
         D3D11_RESOURCE_MISC_TEXTURECUBE, S_OK},
        {64, 64, 1, 1, DXGI_FORMAT_R8G8B8A8_UNORM, 4, 0, D3D11_BIND_RENDER_TARGET, 0, S_OK},
        {64, 64, 1, 1, DXGI_FORMAT_R8G8B8A8_UNORM, 4, 1, D3D11_BIND_RENDER_TARGET, 0, E_INVALIDARG},
        {64, 64, 2, 1, DXGI_FORMAT_R8G8B8A8_UNORM, 4, 0, D3D11_BIND_RENDER_TARGET, 0, E_INVALIDARG},
        {64, 64, 1, 1, DXGI_FORMAT_D24_UNORM_S8_UINT, 1, 0, D3D11_BIND_RENDER_TARGET, 0, E_INVALIDARG},
        {64, 64, 1, 1, DXGI_FORMAT_R24G8_TYPELESS, 1, 0,
         D3D11_BIND_DEPTH_STENCIL | D3D11_BIND_SHADER_RESOURCE, 0, S_OK},
        {64, 64, 1, 1, DXGI_FORMAT_R8G8B8A8_UNORM, 1, 0, D3D11_BIND_DEPTH_STENCIL, 0, E_INVALIDARG},
        {64, 64, 1, 1, DXGI_FORMAT_BC1_UNORM, 1, 0, D3D11_BIND_RENDER_TARGET, 0, E_INVALIDARG},
        // Typeless resources are multisampled as their family's renderable formats allow.
        {64, 64, 1, 1, DXGI_FORMAT_R8G8B8A8_TYPELESS, 2, 0, D3D11_BIND_RENDER_TARGET, 0, S_OK},
        {64, 64, 1, 1, DXGI_FORMAT_R24G8_TYPELESS, 4, 0, D3D11_BIND_DEPTH_STENCIL, 0, S_OK},
        {64, 64, 1, 1, DXGI_FORMAT_R8G8B8A8_TYPELESS, 2, 1, D3D11_BIND_RENDER_TARGET, 0, E_INVALIDARG},
        {64, 64, 1, 1, DXGI_FORMAT_BC1_TYPELESS, 2, 0, D3D11_BIND_SHADER_RESOURCE, 0, E_INVALIDARG},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        D3D11_TEXTURE2D_DESC d;
        d.Width = c.w, d.Height = c.h, d.MipLevels = c.mips, d.ArraySize = c.array, d.Format = c.format;
        d.SampleDesc = {c.samples, c.quality};
        d.BindFlags = c.bind;
        d.MiscFlags = c.misc;
        ID3D11Texture2D* t = nullptr;
        if (c.expected != S_OK)
            m_validation.Expect("CreateTexture2D: ");
        EXPECT_EQ(m_device->CreateTexture2D(&d, nullptr, &t), c.expected) << "case " << i;
        m_validation.Check();
        if (t)
            t->Release();
    }
    CTestFace::Get().m_msaaLevels[2] = 0; // no 4-sample support at all
    D3D11_TEXTURE2D_DESC d;
    d.Width = d.Height = 8;
    d.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
    d.SampleDesc = {4, 0};
    d.BindFlags = D3D11_BIND_RENDER_TARGET;
    ID3D11Texture2D* t = nullptr;
    m_validation.Expect("CreateTexture2D: sample quality above the reported levels");
    EXPECT_EQ(m_device->CreateTexture2D(&d, nullptr, &t), E_INVALIDARG);
}

TEST_F(RecordingDeviceTest, ViewFormatsMustShareTheFamily) {
    D3D11_TEXTURE2D_DESC d;
    d.Width = d.Height = 16;
    d.Format = DXGI_FORMAT_R8G8B8A8_TYPELESS;
    d.BindFlags = D3D11_BIND_SHADER_RESOURCE | D3D11_BIND_RENDER_TARGET;
    ID3D11Texture2D* t = nullptr;
    ASSERT_EQ(m_device->CreateTexture2D(&d, nullptr, &t), S_OK);
    D3D11_SHADER_RESOURCE_VIEW_DESC sd{};
    sd.ViewDimension = D3D11_SRV_DIMENSION_TEXTURE2D;
    sd.Texture2D = {0, 1};
    ID3D11ShaderResourceView* v = nullptr;
    for (auto [format, expected] : {std::pair{DXGI_FORMAT_R8G8B8A8_UNORM_SRGB, S_OK},
                                    std::pair{DXGI_FORMAT_B8G8R8A8_UNORM, E_INVALIDARG},
                                    std::pair{DXGI_FORMAT_R8G8B8A8_TYPELESS, E_INVALIDARG}}) {
        sd.Format = format;
        if (expected != S_OK)
            m_validation.Expect("CreateShaderResourceView: view does not fit the resource");
        EXPECT_EQ(m_device->CreateShaderResourceView(t, &sd, &v), expected) << format;
        m_validation.Check();
        if (v)
            v->Release(), v = nullptr;
    }
    sd.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
    sd.Texture2D = {0, 2}; // more mips than the texture has
    m_validation.Expect("CreateShaderResourceView: view does not fit the resource");
    EXPECT_EQ(m_device->CreateShaderResourceView(t, &sd, &v), E_INVALIDARG);
    t->Release();
}

TEST_F(RecordingDeviceTest, MapRules) {
    ID3D11Buffer* dynamic = Buffer(64, D3D11_USAGE_DYNAMIC, D3D11_BIND_VERTEX_BUFFER, D3D11_CPU_ACCESS_WRITE);
    ID3D11Buffer* staging = Buffer(64, D3D11_USAGE_STAGING, 0, D3D11_CPU_ACCESS_READ);
    ID3D11Buffer* plain = Buffer(64, D3D11_USAGE_DEFAULT, D3D11_BIND_VERTEX_BUFFER, 0);
    struct {
        ID3D11DeviceContext* context;
        ID3D11Buffer* buffer;
        D3D11_MAP type;
        HRESULT expected;
    } cases[] = {
        {m_immediate, dynamic, D3D11_MAP_WRITE_DISCARD, S_OK},
        {m_immediate, dynamic, D3D11_MAP_WRITE_NO_OVERWRITE, S_OK},
        {m_immediate, dynamic, D3D11_MAP_READ, E_INVALIDARG},
        {m_immediate, staging, D3D11_MAP_READ, S_OK},
        {m_immediate, staging, D3D11_MAP_WRITE, E_INVALIDARG},
        {m_immediate, plain, D3D11_MAP_WRITE_DISCARD, E_INVALIDARG},
        {m_deferred, dynamic, D3D11_MAP_WRITE_NO_OVERWRITE,
         D3D11_ERROR_DEFERRED_CONTEXT_MAP_WITHOUT_INITIAL_DISCARD},
        {m_deferred, dynamic, D3D11_MAP_WRITE_DISCARD, S_OK},
        {m_deferred, dynamic, D3D11_MAP_WRITE_NO_OVERWRITE, S_OK},
        {m_deferred, staging, D3D11_MAP_READ, E_INVALIDARG},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        D3D11_MAPPED_SUBRESOURCE m{};
        EXPECT_EQ(cases[i].context->Map(cases[i].buffer, 0, cases[i].type, 0, &m), cases[i].expected)
            << "case " << i;
        if (SUCCEEDED(cases[i].expected)) {
            EXPECT_NE(m.pData, nullptr);
            EXPECT_EQ(m.RowPitch, 64u);
            cases[i].context->Unmap(cases[i].buffer, 0);
        }
    }
    D3D11_MAPPED_SUBRESOURCE m{};
    ASSERT_EQ(m_immediate->Map(dynamic, 0, D3D11_MAP_WRITE_DISCARD, 0, &m), S_OK);
    EXPECT_EQ(m_immediate->Map(dynamic, 0, D3D11_MAP_WRITE_DISCARD, 0, &m), E_INVALIDARG); // mapped twice
    m_immediate->Unmap(dynamic, 0);
    CTestFace::Get().ClearValidation();
    dynamic->Release();
    staging->Release();
    plain->Release();
    ID3D11CommandList* list = nullptr;
    ASSERT_EQ(m_deferred->FinishCommandList(0, &list), S_OK);
    list->Release();
}

// Data written through a deferred map reaches the buffer when the command list executes, not before.
TEST_F(RecordingDeviceTest, DeferredMapDataAppliesAtExecution) {
    ID3D11Buffer* dynamic = Buffer(16, D3D11_USAGE_DYNAMIC, D3D11_BIND_VERTEX_BUFFER, D3D11_CPU_ACCESS_WRITE);
    D3D11_MAPPED_SUBRESOURCE m{};
    ASSERT_EQ(m_deferred->Map(dynamic, 0, D3D11_MAP_WRITE_DISCARD, 0, &m), S_OK);
    std::memset(m.pData, 0x5A, 16);
    m_deferred->Unmap(dynamic, 0);
    m_deferred->Draw(3, 0);
    EXPECT_TRUE(ResourceBytes(dynamic, 0).empty());
    ID3D11CommandList* list = nullptr;
    ASSERT_EQ(m_deferred->FinishCommandList(0, &list), S_OK);
    CTestFace::Get().ClearLog();
    m_immediate->ExecuteCommandList(list, 0);
    list->Release();
    const auto bytes = ResourceBytes(dynamic, 0);
    ASSERT_EQ(bytes.size(), 16u);
    EXPECT_EQ(bytes[15], 0x5A);
    EXPECT_EQ(CTestFace::Get().CallsNamed("Draw").size(), 1u);
    EXPECT_EQ(CTestFace::Get().CallsNamed("Draw")[0].context, ObjectId(m_immediate));
    uint32_t result = 0;
    D3D11_QUERY_DESC qd;
    ID3D11Query* q = nullptr;
    ASSERT_EQ(m_device->CreateQuery(&qd, &q), S_OK);
    EXPECT_EQ(m_deferred->GetData(q, &result, 4, 0), DXGI_ERROR_INVALID_CALL);
    q->Release();
    dynamic->Release();
}

TEST_F(RecordingDeviceTest, QueriesRetireOnTheVirtualClock) {
    CTestFace::Get().m_gpuLatency = 1;
    D3D11_QUERY_DESC qd;
    ID3D11Query *event = nullptr, *t0 = nullptr, *t1 = nullptr, *stats = nullptr, *disjoint = nullptr;
    ASSERT_EQ(m_device->CreateQuery(&qd, &event), S_OK);
    qd.Query = D3D11_QUERY_TIMESTAMP;
    ASSERT_EQ(m_device->CreateQuery(&qd, &t0), S_OK);
    ASSERT_EQ(m_device->CreateQuery(&qd, &t1), S_OK);
    qd.Query = D3D11_QUERY_PIPELINE_STATISTICS;
    ASSERT_EQ(m_device->CreateQuery(&qd, &stats), S_OK);
    qd.Query = D3D11_QUERY_TIMESTAMP_DISJOINT;
    ASSERT_EQ(m_device->CreateQuery(&qd, &disjoint), S_OK);
    CTestFace::Get().m_forceDisjoint = true;
    m_immediate->Begin(disjoint);
    m_immediate->End(t0);
    m_immediate->Begin(stats);
    m_immediate->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
    m_immediate->Draw(6, 0);
    m_immediate->DrawInstanced(3, 4, 0, 0);
    m_immediate->End(stats);
    m_immediate->End(t1);
    m_immediate->End(disjoint);
    m_immediate->End(event);
    BOOL done = 0;
    EXPECT_EQ(m_immediate->GetData(event, &done, sizeof done, D3D11_ASYNC_GETDATA_DONOTFLUSH), S_FALSE);
    m_immediate->Flush();
    EXPECT_EQ(m_immediate->GetData(event, &done, sizeof done, 0), S_OK);
    EXPECT_EQ(done, 1);
    uint64_t a = 0, b = 0;
    ASSERT_EQ(m_immediate->GetData(t0, &a, 8, 0), S_OK);
    ASSERT_EQ(m_immediate->GetData(t1, &b, 8, 0), S_OK);
    EXPECT_GT(b, a);
    D3D11_QUERY_DATA_PIPELINE_STATISTICS s{};
    ASSERT_EQ(m_immediate->GetData(stats, &s, sizeof s, 0), S_OK);
    EXPECT_EQ(s.IAVertices, 18u);
    EXPECT_EQ(s.IAPrimitives, 6u);
    D3D11_QUERY_DATA_TIMESTAMP_DISJOINT dj{};
    ASSERT_EQ(m_immediate->GetData(disjoint, &dj, sizeof dj, 0), S_OK);
    EXPECT_EQ(dj.Disjoint, 1);
    EXPECT_EQ(m_immediate->GetData(t0, &a, 4, 0), E_INVALIDARG); // wrong size
    for (ID3D11Query* q : {event, t0, t1, stats, disjoint})
        q->Release();
}

TEST_F(RecordingDeviceTest, IdenticalStatesShareOneObject) {
    D3D11_RASTERIZER_DESC rd;
    ID3D11RasterizerState *a = nullptr, *b = nullptr;
    ASSERT_EQ(m_device->CreateRasterizerState(&rd, &a), S_OK);
    ASSERT_EQ(m_device->CreateRasterizerState(&rd, &b), S_OK);
    EXPECT_EQ(a, b);
    EXPECT_EQ(ReferenceCount(a), 2u);
    rd.CullMode = D3D11_CULL_MODE(7);
    ID3D11RasterizerState* bad = nullptr;
    m_validation.Expect("CreateRasterizerState: description out of range");
    EXPECT_EQ(m_device->CreateRasterizerState(&rd, &bad), E_INVALIDARG);
    a->Release();
    b->Release();
    // The 4097th unique state object is refused.
    std::vector<ID3D11SamplerState*> samplers;
    D3D11_SAMPLER_DESC sd;
    HRESULT last = S_OK;
    for (int i = 0; i <= 4096 && SUCCEEDED(last); ++i) {
        sd.MipLODBias = float(i);
        ID3D11SamplerState* s = nullptr;
        last = m_device->CreateSamplerState(&sd, &s);
        if (s)
            samplers.push_back(s);
    }
    EXPECT_EQ(last, D3D11_ERROR_TOO_MANY_UNIQUE_STATE_OBJECTS);
    EXPECT_EQ(samplers.size(), 4096u);
    for (ID3D11SamplerState* s : samplers)
        s->Release();
}

TEST_F(RecordingDeviceTest, ClearsAndCopiesMoveRealBytes) {
    D3D11_TEXTURE2D_DESC d;
    d.Width = d.Height = 4;
    d.Format = DXGI_FORMAT_R8G8B8A8_TYPELESS;
    d.BindFlags = D3D11_BIND_RENDER_TARGET | D3D11_BIND_SHADER_RESOURCE;
    ID3D11Texture2D *t = nullptr, *copy = nullptr;
    ASSERT_EQ(m_device->CreateTexture2D(&d, nullptr, &t), S_OK);
    ASSERT_EQ(m_device->CreateTexture2D(&d, nullptr, &copy), S_OK);
    D3D11_RENDER_TARGET_VIEW_DESC rd{};
    rd.Format = DXGI_FORMAT_R8G8B8A8_UNORM_SRGB;
    rd.ViewDimension = D3D11_RTV_DIMENSION_TEXTURE2D;
    ID3D11RenderTargetView* rtv = nullptr;
    ASSERT_EQ(m_device->CreateRenderTargetView(t, &rd, &rtv), S_OK);
    const float colour[4] = {0.5f, 0.0f, 1.0f, 0.25f};
    m_immediate->ClearRenderTargetView(rtv, colour);
    auto bytes = ResourceBytes(t, 0);
    ASSERT_EQ(bytes.size(), 64u);
    EXPECT_EQ(bytes[0], 188); // 0.5 encoded as sRGB
    EXPECT_EQ(bytes[2], 255);
    EXPECT_EQ(bytes[3], 64);
    const D3D11_BOX box{0, 0, 0, 2, 2, 1};
    m_immediate->CopySubresourceRegion(copy, 0, 2, 2, 0, t, 0, &box);
    bytes = ResourceBytes(copy, 0);
    EXPECT_EQ(bytes[(2 * 4 + 2) * 4], 188);
    EXPECT_EQ(bytes[0], 0);
    const D3D11_BOX outside{0, 0, 0, 8, 8, 1};
    m_immediate->CopySubresourceRegion(copy, 0, 0, 0, 0, t, 0, &outside);
    EXPECT_FALSE(CTestFace::Get().Validation().empty());
    CTestFace::Get().ClearValidation();
    // A destination offset that wraps around with the box's width is outside too, not at 0.
    const auto before = ResourceBytes(copy, 0);
    m_validation.Expect("CopySubresourceRegion: region out of range");
    m_immediate->CopySubresourceRegion(copy, 0, 0xFFFFFFFEu, 0, 0, t, 0, &box);
    m_validation.Check();
    EXPECT_EQ(ResourceBytes(copy, 0), before);
    rtv->Release();
    t->Release();
    copy->Release();
}

TEST_F(RecordingDeviceTest, ShaderBytecodeChecks) {
    sbc::S_SHADER_INTERFACE vs;
    vs.programType = sbc::E_PROGRAM_VERTEX;
    vs.inputs.push_back({"POSITION", 0, 0, 3, 0, 7, 7, 0});
    vs.inputs.push_back({"TEXCOORD", 0, 0, 3, 1, 3, 3, 0});
    vs.inputs.push_back({"SV_VertexID", 0, 6, 1, 2, 1, 1, 0});
    const auto blob = sbc::WriteContainer(vs);
    ID3D11VertexShader* shader = nullptr;
    ID3D11PixelShader* wrong = nullptr;
    EXPECT_EQ(m_device->CreateVertexShader(blob.data(), blob.size(), nullptr, &shader), S_OK);
    m_validation.Expect("CreatePixelShader: program kind does not match");
    m_validation.Expect("CreateVertexShader: container size does not match");
    m_validation.Expect("CreateInputLayout: input TEXCOORD0 not supplied");
    EXPECT_EQ(m_device->CreatePixelShader(blob.data(), blob.size(), nullptr, &wrong), E_INVALIDARG);
    ID3D11VertexShader* truncated = nullptr;
    EXPECT_EQ(m_device->CreateVertexShader(blob.data(), blob.size() - 1, nullptr, &truncated), E_INVALIDARG);
    EXPECT_EQ(truncated, nullptr);
    D3D11_INPUT_ELEMENT_DESC elements[2] = {
        {"POSITION", 0, DXGI_FORMAT_R32G32B32_FLOAT, 0, 0, D3D11_INPUT_PER_VERTEX_DATA, 0},
        {"texcoord", 0, DXGI_FORMAT_R32G32_FLOAT, 0, 12, D3D11_INPUT_PER_VERTEX_DATA, 0},
    };
    ID3D11InputLayout* layout = nullptr;
    EXPECT_EQ(m_device->CreateInputLayout(elements, 2, blob.data(), blob.size(), &layout), S_OK);
    if (layout)
        layout->Release();
    EXPECT_EQ(m_device->CreateInputLayout(elements, 1, blob.data(), blob.size(), &layout), E_INVALIDARG);
    ID3D11ShaderReflection* reflection = nullptr;
    ASSERT_EQ(D3DReflect(blob.data(), blob.size(), IID_ID3D11ShaderReflection,
                         reinterpret_cast<void**>(&reflection)),
              S_OK);
    D3D11_SHADER_DESC desc;
    ASSERT_EQ(reflection->GetDesc(&desc), S_OK);
    EXPECT_EQ(desc.InputParameters, 3u);
    D3D11_SIGNATURE_PARAMETER_DESC p;
    ASSERT_EQ(reflection->GetInputParameterDesc(1, &p), S_OK);
    EXPECT_STREQ(p.SemanticName, "TEXCOORD");
    EXPECT_EQ(reflection->GetInputParameterDesc(3, &p), E_INVALIDARG);
    D3D11_SHADER_VARIABLE_DESC vd;
    EXPECT_EQ(reflection->GetConstantBufferByIndex(0)->GetVariableByName("x")->GetDesc(&vd), E_FAIL);
    reflection->Release();
    EXPECT_EQ(D3DReflect(blob.data(), 20, IID_ID3D11ShaderReflection, reinterpret_cast<void**>(&reflection)),
              E_INVALIDARG);
    shader->Release();
}

TEST_F(RecordingDeviceTest, SwapChainRules) {
    IDXGIFactory* factory = nullptr;
    ASSERT_EQ(CreateDXGIFactory(IID_IDXGIFactory, reinterpret_cast<void**>(&factory)), S_OK);
    DXGI_SWAP_CHAIN_DESC sd;
    sd.BufferDesc.Width = 8;
    sd.BufferDesc.Height = 4;
    sd.BufferDesc.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
    sd.BufferCount = 2;
    sd.BufferUsage = 0x30;
    EXPECT_EQ(factory->CreateSwapChain(m_device, &sd, nullptr), DXGI_ERROR_INVALID_CALL);
    IDXGISwapChain* chain = nullptr;
    EXPECT_EQ(factory->CreateSwapChain(m_device, &sd, &chain), DXGI_ERROR_INVALID_CALL); // no window
    sd.OutputWindow = reinterpret_cast<HWND>(uintptr_t(1));
    ASSERT_EQ(factory->CreateSwapChain(m_device, &sd, &chain), S_OK);
    ID3D11Texture2D *back = nullptr, *again = nullptr;
    ASSERT_EQ(chain->GetBuffer(0, IID_ID3D11Texture2D, reinterpret_cast<void**>(&back)), S_OK);
    ASSERT_EQ(chain->GetBuffer(0, IID_ID3D11Texture2D, reinterpret_cast<void**>(&again)), S_OK);
    EXPECT_EQ(back, again);
    again->Release();
    EXPECT_EQ(chain->ResizeBuffers(2, 16, 16, DXGI_FORMAT_UNKNOWN, 0), DXGI_ERROR_INVALID_CALL);
    back->Release();
    CTestFace::Get().ClearValidation();
    EXPECT_EQ(chain->ResizeBuffers(2, 16, 16, DXGI_FORMAT_UNKNOWN, 0), S_OK);
    IDXGIOutput* output = nullptr;
    ASSERT_EQ(chain->GetContainingOutput(&output), S_OK);
    auto gamma = std::make_unique<DXGI_GAMMA_CONTROL>(); // over 12 KiB: kept off the stack
    EXPECT_EQ(output->SetGammaControl(gamma.get()), DXGI_ERROR_INVALID_CALL); // windowed
    CTestFace::Get().m_fullscreenUnavailable = true;
    EXPECT_EQ(chain->SetFullscreenState(1, output), DXGI_ERROR_NOT_CURRENTLY_AVAILABLE);
    CTestFace::Get().m_fullscreenUnavailable = false;
    EXPECT_EQ(chain->SetFullscreenState(1, output), S_OK);
    auto read = std::make_unique<DXGI_GAMMA_CONTROL>();
    EXPECT_EQ(output->GetGammaControl(read.get()), DXGI_ERROR_NOT_FOUND); // nothing set yet
    gamma->GammaCurve[7].Green = 0.25f;
    EXPECT_EQ(output->SetGammaControl(gamma.get()), S_OK);
    EXPECT_EQ(output->GetGammaControl(read.get()), S_OK);
    EXPECT_EQ(read->GammaCurve[7].Green, 0.25f);
    EXPECT_EQ(chain->SetFullscreenState(0, nullptr), S_OK);
    EXPECT_EQ(output->GetGammaControl(read.get()), DXGI_ERROR_INVALID_CALL); // windowed again
    output->Release();
    CTestFace::Get().m_minimised = true;
    EXPECT_EQ(chain->Present(1, DXGI_PRESENT_TEST), DXGI_STATUS_OCCLUDED);
    CTestFace::Get().m_minimised = false;
    const uint64_t presents = CTestFace::Get().Presents();
    char folder[] = "/tmp/qh_present_XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    CTestFace::Get().m_pngDirectory = folder;
    EXPECT_EQ(chain->Present(1, 0), S_OK);
    EXPECT_EQ(CTestFace::Get().Presents(), presents + 1);
    const std::string file = std::string(folder) + "/frame1.png";
    FILE* f = std::fopen(file.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    char signature[8] = {};
    EXPECT_EQ(std::fread(signature, 1, 8, f), 8u);
    std::fclose(f);
    EXPECT_EQ(std::memcmp(signature, "\x89PNG", 4), 0);
    std::remove(file.c_str());
    rmdir(folder);
    CTestFace::Get().m_pngDirectory.clear();
    CTestFace::Get().m_deviceRemoved = true;
    EXPECT_EQ(chain->Present(1, 0), DXGI_ERROR_DEVICE_REMOVED);
    CTestFace::Get().m_deviceRemoved = false;
    chain->Release();
    factory->Release();
}

TEST_F(RecordingDeviceTest, FaultsAndDisplayTiming) {
    CTestFace::Get().FailNext("CreateBuffer", 2, E_OUTOFMEMORY);
    D3D11_BUFFER_DESC d{16, D3D11_USAGE_DEFAULT, D3D11_BIND_VERTEX_BUFFER, 0, 0, 0};
    ID3D11Buffer *a = nullptr, *b = nullptr, *c = nullptr;
    EXPECT_EQ(m_device->CreateBuffer(&d, nullptr, &a), S_OK);
    EXPECT_EQ(m_device->CreateBuffer(&d, nullptr, &b), E_OUTOFMEMORY);
    EXPECT_EQ(m_device->CreateBuffer(&d, nullptr, &c), S_OK);
    a->Release();
    c->Release();
    CTestFace::Get().m_refreshNumerator = 60000;
    CTestFace::Get().m_refreshDenominator = 1001;
    DWM_TIMING_INFO info{};
    EXPECT_EQ(DwmGetCompositionTimingInfo(nullptr, &info), E_INVALIDARG); // size not filled in
    info.cbSize = sizeof info;
    ASSERT_EQ(DwmGetCompositionTimingInfo(nullptr, &info), S_OK);
    EXPECT_EQ(info.rateRefresh.Numerator, 60000u);
    CTestFace::Get().m_dwmFailure = true;
    EXPECT_EQ(DwmGetCompositionTimingInfo(nullptr, &info), E_FAIL);
    CTestFace::Get().m_maxFeatureLevel = D3D_FEATURE_LEVEL_10_0;
    const D3D_FEATURE_LEVEL level = D3D_FEATURE_LEVEL_11_0;
    D3D_FEATURE_LEVEL reached;
    EXPECT_EQ(D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, 0, &level, 1, D3D11_SDK_VERSION,
                                nullptr, &reached, nullptr),
              E_INVALIDARG);
}

TEST(PngWriter, EncodesSignatureHeaderAndPixels) {
    const uint8_t pixels[2 * 2 * 4] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 9, 9, 9, 9};
    const auto png = EncodePng(2, 2, pixels);
    ASSERT_GT(png.size(), 8u + 25u);
    EXPECT_EQ(std::memcmp(png.data(), "\x89PNG\r\n\x1a\n", 8), 0);
    EXPECT_EQ(std::memcmp(png.data() + 12, "IHDR", 4), 0);
    // Inflate the image data back: two rows of a filter byte and 8 pixel bytes.
    const uint32_t idatLength = uint32_t(png[33]) << 24 | png[34] << 16 | png[35] << 8 | png[36];
    ASSERT_EQ(std::memcmp(png.data() + 37, "IDAT", 4), 0);
    uint8_t raw[18];
    uLongf rawSize = sizeof raw;
    ASSERT_EQ(uncompress(raw, &rawSize, png.data() + 41, idatLength), Z_OK);
    ASSERT_EQ(rawSize, 18u);
    EXPECT_EQ(raw[0], 0);
    EXPECT_EQ(raw[9], 0);
    EXPECT_EQ(raw[10 + 7], 9);
}

} // namespace
} // namespace plat::d3d11

namespace plat::d3d11 {
namespace {

TEST(SystemLibrary, MessagesComeFromTheFaceInEnglishOnly) {
    CTestFace::Get().Reset();
    char text[16];
    EXPECT_EQ(FormatSystemMessage(E_OUTOFMEMORY, 1033, text, sizeof text), 0u);
    CTestFace::Get().SetSystemMessage(E_OUTOFMEMORY, "Out of memory for this call.");
    EXPECT_EQ(FormatSystemMessage(E_OUTOFMEMORY, 1033, text, sizeof text), 15u);
    EXPECT_STREQ(text, "Out of memory f");
    EXPECT_EQ(FormatSystemMessage(E_OUTOFMEMORY, 1031, text, sizeof text), 0u); // another language
    CTestFace::Get().Reset();
}

TEST(SystemLibrary, ProfileLibraryExportsLogTheirCalls) {
    CTestFace::Get().Reset();
    EXPECT_EQ(LoadSystemLibrary("d3d8.dll"), nullptr);
    HMODULE module = LoadSystemLibrary("d3d9.dll");
    ASSERT_NE(module, nullptr);
    auto begin =
        reinterpret_cast<ProfileBeginEventFunction>(FindLibraryFunction(module, "D3DPERF_BeginEvent"));
    auto end = reinterpret_cast<ProfileEndEventFunction>(FindLibraryFunction(module, "D3DPERF_EndEvent"));
    ASSERT_NE(begin, nullptr);
    ASSERT_NE(end, nullptr);
    EXPECT_EQ(FindLibraryFunction(module, "D3DPERF_SetMarker"), nullptr);
    begin(0xFF00FF00u, L"pass");
    end();
    const auto calls = CTestFace::Get().CallsNamed("D3DPERF_BeginEvent");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].args[1], 4u);
    FreeSystemLibrary(module);
    EXPECT_EQ(CTestFace::Get().m_loadedLibraries.load(), 0);
    CTestFace::Get().m_profileLibraryMissing = true;
    EXPECT_EQ(LoadSystemLibrary("d3d9.dll"), nullptr);
    CTestFace::Get().Reset();
}

} // namespace
} // namespace plat::d3d11
