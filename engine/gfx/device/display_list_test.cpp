// Display lists: command sizes, replay of recorded commands through the dispatcher onto the replay
// context's device calls, malformed lists, fences, ring wrap-around and shut-down with queued lists.
#include "testing/gfx/device_test.h"

#include "engine/gfx/device/display_list_commands.h"
#include "engine/gfx/device/gpu_buffer.h"
#include "engine/gfx/device/render_target.h"
#include "engine/gfx/device/texture.h"
#include "platform/kernel/thread.h"
#include "platform/shaderbytecode/shader_container.h"

#include <cstring>
#include <optional>

namespace qhgl::test {
namespace {

using plat::d3d11::CTestFace;
namespace d = plat::d3d11;

u32 Bits(float f) {
    u32 u;
    std::memcpy(&u, &f, 4);
    return u;
}
void Put64(std::vector<u32>& w, const void* p) {
    const u64 v = u64(reinterpret_cast<uintptr_t>(p));
    w.push_back(u32(v));
    w.push_back(u32(v >> 32));
}

TEST(CommandSize, ComputedSizes) {
    struct {
        std::vector<u32> words;
        u32 size;
    } cases[] = {
        {{MakeToken(dl::PushRenderTargetSet, 0), 2u | 1u << 8, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 10},
        {{MakeToken(dl::PushRenderTargetSet, 0), 2u, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 18},
        {{MakeToken(dl::PushRenderTargetSet, 0), 9u | 1u << 8}, 0}, // more than 8 targets
        {{MakeToken(dl::DrawUserPrimitive, 3 | 24 << 8), 3}, 0},    // the vertices are missing
        {{MakeToken(dl::SetVertexConstantRows, 8), 0, 2u << 16, 0, 0, 0, 0}, 7},
        {{MakeToken(dl::BeginProfileEvent, 2), 0, 0, 0}, 4},
        {{MakeToken(dl::Skip, 3), 0, 0, 0}, 4},
        {{MakeToken(dl::Skip, 4), 0, 0, 0}, 0},
        {{MakeToken(dl::SetViewports, 2), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 13},
        {{MakeToken(dl::Draw2DQuadEx, 0)}, 0},
        {{MakeToken(105, 0)}, 0},
        {{MakeToken(0xFFFF, 0), 0, 0}, 0},
        {{MakeToken(dl::SetConstantBuffer, 0x1000 | 4 << 8), 0, 0}, 0}, // inline data of a null buffer
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetCommandSize(c.words.data(), c.words.data() + c.words.size()), c.size)
            << (c.words[0] & 0xFFFF);
    // DrawUserPrimitive of 3 vertices of 24 bytes occupies 2 + 18 words.
    std::vector<u32> user(20, 0);
    user[0] = MakeToken(dl::DrawUserPrimitive, 3 | 24 << 8);
    user[1] = 3;
    EXPECT_EQ(GetCommandSize(user.data(), user.data() + user.size()), 20u);
    // An inline constant buffer carries its whole size rounded up to words.
    CConstantBuffer cb(nullptr, 18);
    std::vector<u32> inl = {MakeToken(dl::SetConstantBuffer, 0x1000)};
    Put64(inl, &cb);
    inl.resize(3 + 5);
    EXPECT_EQ(GetCommandSize(inl.data(), inl.data() + inl.size()), 8u);
    std::vector<u32> plain = {MakeToken(dl::SetConstantBuffer, 0)};
    Put64(plain, &cb);
    EXPECT_EQ(GetCommandSize(plain.data(), plain.data() + plain.size()), 3u);
}

TEST(CommandSize, MalformedListsStopWithoutReadingPastTheEnd) {
    CRenderContext context;
    const std::vector<std::vector<u32>> lists = {
        {MakeToken(200, 0)},
        {MakeToken(dl::Draw, 3), 0},
        {MakeToken(dl::Skip, 0xFFFF)},
        {MakeToken(dl::SetVertexConstants, 0xFFFF), 0},
        {MakeToken(dl::SetPixelConstantRows, 0xFFFF), 0, 0xFFFF0000u},
        {MakeToken(dl::Skip, 1), 7, MakeToken(dl::BeginProfileEvent, 9), 0},
    };
    for (const auto& l : lists) {
        // Copy into an exactly sized heap block so the sanitizer sees any read beyond it.
        std::unique_ptr<u32[]> block(new u32[l.size()]);
        std::memcpy(block.get(), l.data(), l.size() * 4);
        EXPECT_FALSE(ReplayDisplayList(&context, block.get(), block.get() + l.size())) << (l[0] & 0xFFFF);
    }
}

class DisplayListTest : public DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        ASSERT_TRUE(Start());
        m_replayId = d::ObjectId(m_device->ReplayContext()->m_d3dContext);
        m_vertexBuffer = m_device->CreateVertexBuffer(nullptr, 256, 0);
        ASSERT_NE(m_vertexBuffer, nullptr);
        m_indexBuffer = m_device->CreateIndexBuffer(nullptr, 256, 1, 0);
        ASSERT_NE(m_indexBuffer, nullptr);
        m_constantBuffer = m_device->CreateConstantBuffer(16);
        ASSERT_NE(m_constantBuffer, nullptr);
        m_target = m_device->CreateRenderTargetTexture(64, 32, 0, 0, 0, false, true);
        ASSERT_NE(m_target, nullptr);
        m_appendBuffer = m_device->CreateAppendVertexBuffer(6, 16, 1);
        ASSERT_NE(m_appendBuffer, nullptr);
        d::D3D11_QUERY_DESC qd;
        qd.Query = d::D3D11_QUERY_EVENT;
        ASSERT_EQ(m_device->D3DDevice()->CreateQuery(&qd, &m_query), d::S_OK);
    }
    void TearDown() override {
        // Lists may still point at these objects: stop the dispatcher before releasing them.
        if (m_device)
            m_device->ReleaseDeviceObjects();
        for (CResource* r : std::initializer_list<CResource*>{m_vertexBuffer, m_indexBuffer, m_constantBuffer,
                                                              m_target, m_appendBuffer})
            if (r)
                r->Release();
        if (m_query)
            m_query->Release();
        DeviceTest::TearDown();
    }
    // Records one command, replays it through the dispatcher and returns the replay context's calls.
    std::vector<d::S_CALL> Replay(const std::vector<u32>& command) {
        CTestFace::Get().ClearLog();
        std::memcpy(m_device->Reserve(u32(command.size())), command.data(), command.size() * 4);
        m_device->WaitForSignal(m_device->PlaceSignal());
        return CTestFace::Get().CallsOf(m_replayId);
    }
    uint32_t m_replayId = 0;
    CVertexBuffer* m_vertexBuffer = nullptr;
    CIndexBuffer* m_indexBuffer = nullptr;
    CConstantBuffer* m_constantBuffer = nullptr;
    CRenderTarget* m_target = nullptr;
    CAppendVertexBuffer* m_appendBuffer = nullptr; // prepared 2D vertices drawn as quads
    d::ID3D11Query* m_query = nullptr;
};

struct S_EXPECTED_CALL {
    const char* call;
    std::vector<std::optional<uint64_t>> args; // nullopt: not compared
};

void* g_callbackContext = nullptr;
u64 g_callbackArgument = 0;
void Callback(const S_CALLBACK_CONTEXT* context, u64 argument) {
    g_callbackContext = context->renderContext;
    g_callbackArgument = argument;
}

// Each recorded command becomes exactly the device calls listed, arguments included. Setters make no
// call at all: their states reach the device at the next draw.
TEST_F(DisplayListTest, CommandsReplayAsDeviceCalls) {
    const uint64_t vb = d::ObjectId(m_vertexBuffer->m_buffer), ib = d::ObjectId(m_indexBuffer->m_buffer);
    const uint64_t cb = d::ObjectId(m_constantBuffer->m_buffer), rt = d::ObjectId(m_target->m_targetView);
    const uint64_t srv = d::ObjectId(m_target->m_shaderView), q = d::ObjectId(m_query);
    CVertexShaderProgram* vs = m_device->m_builtin2DVertexShader;
    CPixelShaderProgram* ps = m_device->m_builtin2DPixelShaders[0];
    const auto none = std::nullopt;
    auto cmd = [](u32 op, u32 arg, std::vector<u32> words) {
        words.insert(words.begin(), MakeToken(op, arg));
        return words;
    };
    auto withPointer = [](u32 op, u32 arg, std::vector<u32> before, const void* p,
                          std::vector<u32> after = {}) {
        std::vector<u32> w = {MakeToken(op, arg)};
        w.insert(w.end(), before.begin(), before.end());
        Put64(w, p);
        w.insert(w.end(), after.begin(), after.end());
        return w;
    };
    std::vector<u32> push = {
        MakeToken(dl::PushRenderTargetSet, 0), 1u | 0u << 8 | 1u << 16, 0xFF204060u, Bits(1.0f), 0, 0};
    Put64(push, m_target);
    for (u32 v : {0u, 0u, 64u, 32u, 1u, 2u, 3u, 4u}) // whole-target viewport: the clear call path
        push.push_back(v);
    std::vector<u32> inlineCb =
        withPointer(dl::SetConstantBuffer, 1 | 4 << 8 | 0x1000, {}, m_constantBuffer, {1, 2, 3, 4});
    struct {
        const char* name;
        std::vector<u32> command;
        std::vector<S_EXPECTED_CALL> calls;
    } cases[] = {
        {"cull", cmd(dl::SetCullMode, 1, {}), {}},
        {"depth func", cmd(dl::SetDepthFunc, 3, {}), {}},
        {"blend enable", cmd(dl::SetBlendEnable, 0 | 1 << 8, {}), {}},
        {"draw applies states",
         cmd(dl::Draw, 3, {5, 6}),
         {{"IASetPrimitiveTopology", {4}},
          {"RSSetState", {none}},
          {"OMSetBlendState", {none, 0, 0xFFFFFFFFu}},
          {"OMSetDepthStencilState", {none, 0}},
          {"Draw", {6, 5}}}},
        {"draw again", cmd(dl::Draw, 3, {0, 3}), {{"Draw", {3, 0}}}},
        {"unchanged cull", cmd(dl::SetCullMode, 1, {}), {}},
        {"quads are skipped", cmd(dl::Draw, 6, {0, 4}), {}},
        {"vertex shader",
         withPointer(dl::SetVertexShader, 0, {}, vs),
         {{"VSSetShader", {d::ObjectId(vs->GetShader())}}}},
        {"declaration",
         withPointer(dl::SetVertexDeclaration, 0, {}, m_device->m_builtin2DVertexDeclaration),
         {}},
        {"draw builds layout and uploads",
         cmd(dl::Draw, 3, {0, 3}),
         {{"IASetInputLayout", {none}},
          {"Map", {none, 0, d::D3D11_MAP_WRITE_DISCARD, 0}},
          {"Unmap", {none, 0}},
          {"SetConstantBuffers", {0, 0, 1, none}},
          {"Draw", {3, 0}}}},
        {"pixel shader",
         withPointer(dl::SetPixelShader, 0, {}, ps),
         {{"PSSetShader", {d::ObjectId(ps->GetShader())}}}},
        {"alpha test", cmd(dl::SetAlphaTestEnable, 1, {}), {}},
        {"draw uploads pixel constants",
         cmd(dl::Draw, 3, {0, 3}),
         {{"Map", {none}}, {"Unmap", {none}}, {"SetConstantBuffers", {4, 0, 1, none}}, {"Draw", {3, 0}}}},
        {"push target set",
         push,
         {{"OMSetRenderTargets", {1, rt, 0}},
          {"RSSetViewports", {1, Bits(0.0f), Bits(0.0f), Bits(64.0f), Bits(32.0f), Bits(0.0f), Bits(1.0f)}},
          {"RSSetScissorRects", {1, 1, 2, 4, 6}},
          {"ClearRenderTargetView",
           {rt, Bits(0x60 * 0.003921569f), Bits(0x40 * 0.003921569f), Bits(0x20 * 0.003921569f),
            Bits(0xFF * 0.003921569f)}}}},
        {"scissor rects",
         cmd(dl::SetScissorRects, 1, {10, 20, 5, 6}),
         {{"RSSetScissorRects", {1, 10, 20, 15, 26}}}},
        {"viewports",
         cmd(dl::SetViewports, 1, {1, 2, 30, 40, Bits(0.25f), Bits(0.75f)}),
         {{"RSSetViewports", {1, Bits(1.0f), Bits(2.0f), Bits(30.0f), Bits(40.0f), Bits(0.25f), Bits(0.75f)}},
          {"RSSetScissorRects", {1, 1, 2, 31, 42}}}},
        {"texture and sampler",
         withPointer(dl::SetTextureAndSampler, 4 | 2 << 8, {0x1555, 0}, m_target->m_shaderView),
         {{"SetSamplers", {4, 2, 1, none}}, {"SetShaderResources", {4, 2, 1, srv}}}},
        {"same texture and sampler",
         withPointer(dl::SetTextureAndSampler, 4 | 2 << 8, {0x1555, 0}, m_target->m_shaderView),
         {}},
        {"vertex buffer",
         withPointer(dl::SetVertexBuffer, 1 | 24 << 8, {8}, m_vertexBuffer),
         {{"IASetVertexBuffers", {1, 1, vb, 24, 8}}}},
        {"index buffer",
         withPointer(dl::SetIndexBuffer, 0, {}, m_indexBuffer),
         {{"IASetIndexBuffer", {ib, 57, 0}}}},
        {"inline constant buffer",
         inlineCb,
         {{"Map", {cb, 0, d::D3D11_MAP_WRITE_DISCARD, 0}},
          {"Unmap", {cb, 0}},
          {"SetConstantBuffers", {4, 1, 1, cb}}}},
        // Binding a target set marks the rasteriser state for the next draw.
        {"indexed draw",
         cmd(dl::DrawIndexed, 3, {2, 9}),
         {{"RSSetState", {none}}, {"DrawIndexed", {9, 2, 0}}}},
        {"indexed instanced",
         cmd(dl::DrawIndexedInstanced, 3, {1, 6, 4}),
         {{"DrawIndexedInstanced", {6, 4, 1, 0, 0}}}},
        {"all instanced",
         cmd(dl::DrawIndexedAllInstanced, 3, {2}),
         {{"DrawIndexedInstanced", {128, 2, 0, 0, 0}}}},
        {"instanced",
         cmd(dl::DrawInstanced, 4, {4, 3, 1, 2}),
         {{"IASetPrimitiveTopology", {5}}, {"DrawInstanced", {4, 3, 1, 2}}}},
        {"draw auto", cmd(dl::DrawAuto, 4, {}), {{"DrawAuto", {}}}},
        {"pixel constants", cmd(dl::SetPixelConstants, 1, {0, Bits(0.5f)}), {}},
        {"copy resource",
         withPointer(dl::CopyResource, 0, {}, m_vertexBuffer->m_buffer, {}),
         {}}, // completed below with its source
        {"end query", withPointer(dl::EndQuery, 0, {}, m_query), {{"End", {q}}}},
        {"begin query", withPointer(dl::BeginOrEndQuery, 0, {}, m_query), {{"Begin", {q}}}},
        {"end query by flag", withPointer(dl::BeginOrEndQuery, 0x8000, {}, m_query), {{"End", {q}}}},
        {"events off", cmd(dl::BeginProfileEvent, 1, {0, 0x00636261}), {}},
        {"events on", cmd(dl::SetProfileEventsEnable, 1, {}), {}},
        {"begin event", cmd(dl::BeginProfileEvent, 1, {0, 0x00636261}), {{"BeginEvent", {none}}}},
        {"end event", cmd(dl::EndProfileEvent, 0, {}), {{"EndEvent", {}}}},
        {"skip", cmd(dl::Skip, 2, {1, 2}), {}},
        {"pop", cmd(dl::PopRenderTargets, 0, {0}), {}}, // the stack is empty now: nothing to bind
    };
    // Complete the copy command: destination then source.
    for (auto& c : cases) {
        if (std::string(c.name) == "copy resource") {
            Put64(c.command, m_indexBuffer->m_buffer);
            c.calls = {{"CopyResource", {vb, ib}}};
        }
    }
    for (const auto& c : cases) {
        const auto calls = Replay(c.command);
        ASSERT_EQ(calls.size(), c.calls.size())
            << c.name << (calls.empty() ? "" : ": first call " + calls[0].call);
        for (size_t i = 0; i < calls.size(); ++i) {
            EXPECT_EQ(calls[i].call, c.calls[i].call) << c.name;
            for (size_t a = 0; a < c.calls[i].args.size() && a < calls[i].args.size(); ++a) {
                if (c.calls[i].args[a]) {
                    EXPECT_EQ(calls[i].args[a], *c.calls[i].args[a])
                        << c.name << " " << c.calls[i].call << " arg " << a;
                }
            }
        }
    }
    // The callback receives the replay context and its argument.
    std::vector<u32> callback = {MakeToken(dl::Callback, 0)};
    Put64(callback, reinterpret_cast<void*>(&Callback));
    callback.push_back(0x1234);
    callback.push_back(0);
    Replay(callback);
    EXPECT_EQ(g_callbackContext, m_device->ReplayContext());
    EXPECT_EQ(g_callbackArgument, 0x1234u);
    EXPECT_TRUE(m_errors.Results().empty());
    EXPECT_TRUE(CTestFace::Get().Validation().empty()) << CTestFace::Get().Validation()[0];
}

// A list with one command of every opcode replays to its end: every executor consumes exactly the
// words its size says, and a sync submission executes the resulting command list on the owner thread.
// Target sets pushed with extreme rectangles (as a corrupt or hostile list carries them) give scissor
// rectangles whose far edges saturate at the 32-bit range instead of overflowing.
TEST_F(DisplayListTest, ExtremeTargetRectanglesSaturate) {
    const u32 max = 0x7FFFFFFFu, nearMax = 0x7FFFFFF0u, minusFive = u32(-5);
    std::vector<u32> push = {MakeToken(dl::PushRenderTargetSet, 0), 1u, 0, Bits(1.0f), 0, 0};
    Put64(push, m_target);
    for (u32 v : {nearMax, nearMax, max, max, nearMax, minusFive, max, max})
        push.push_back(v);
    std::vector<d::S_CALL> calls = Replay(push);
    const d::S_CALL* scissor = nullptr;
    for (const d::S_CALL& c : calls)
        if (c.call == "RSSetScissorRects")
            scissor = &c;
    ASSERT_NE(scissor, nullptr);
    EXPECT_EQ(scissor->args, (std::vector<uint64_t>{1, nearMax, minusFive, max, 0x7FFFFFFAu}));
    // Clearing through such a set touches nothing outside the target.
    push[1] = 1u | 1u << 16;
    calls = Replay(push);
    for (const d::S_CALL& c : calls)
        EXPECT_NE(c.call, "ClearRenderTargetView");
    std::vector<u32> pop = {MakeToken(dl::PopRenderTargets, 0), 0};
    Replay(pop);
}

TEST_F(DisplayListTest, EveryOpcodeReplays) {
    std::vector<u32> all;
    auto add = [&](u32 op, u32 arg, std::vector<u32> words) {
        all.push_back(MakeToken(op, arg));
        all.insert(all.end(), words.begin(), words.end());
    };
    auto p64 = [](const void* p) {
        const u64 v = u64(reinterpret_cast<uintptr_t>(p));
        return std::vector<u32>{u32(v), u32(v >> 32)};
    };
    auto cat = [](std::vector<u32> a, const std::vector<u32>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    CTexture texture(nullptr, nullptr, nullptr, nullptr, 1, 1, 0, 1, false, nullptr, false, 0);
    for (u32 op = 0; op < dl::kOpcodeCount; ++op) {
        switch (op) {
        case dl::BeginScene:
            add(op, 1, {0, Bits(1.0f)});
            break;
        case dl::EndScene:
            add(op, 0, {0});
            break;
        case dl::PushRenderTargetSet:
            add(op, 0, cat(cat({1u | 1u << 8, 0, 0}, p64(nullptr)), p64(m_target)));
            break;
        case dl::PopRenderTargets:
            add(op, 0, {0});
            break;
        case dl::Clear:
            add(op, 0, {0, 0});
            break;
        case dl::SetViewports:
            add(op, 1, {0, 0, 8, 8, 0, Bits(1.0f)});
            break;
        case dl::SetBlendMode:
            add(op, 255, {0x1100});
            break;
        case dl::SetCullMode:
            add(op, 1, {});
            break;
        case dl::SetFillMode:
            add(op, 2, {});
            break;
        case dl::SetScissorRects:
            add(op, 1, {0, 0, 4, 4});
            break;
        case dl::SetStencilFunc:
        case dl::SetStencilOps:
        case dl::SetClipPlaneMask:
        case dl::SetPointSize:
        case dl::FenceSignal:
            add(op, 0, {0});
            break;
        case dl::SetVertexShader:
        case dl::SetPixelShader:
        case dl::SetGeometryShader:
        case dl::SetHullShader:
        case dl::SetDomainShader:
        case dl::SetComputeShader:
        case dl::SetIndexBuffer:
        case dl::SetVertexDeclaration:
        case dl::Set2DVertexShader:
        case dl::EndQuery:
        case dl::EndFrameQuery:
        case dl::BeginOrEndQuery:
        case dl::SetTexture:
        case dl::SetOutputUAV:
        case dl::SetComputeUAV:
        case dl::SetShaderResource:
        case dl::Set2DVertexFormat:
            add(op, op == dl::Set2DVertexFormat ? 1 : 0, p64(nullptr));
            break;
        case dl::SetTextureAndSampler:
            add(op, 4, cat(p64(nullptr), p64(nullptr)));
            break;
        case dl::SetDepthBias:
            add(op, 0, {0, 0});
            break;
        case dl::SetClipPlane:
            add(op, 2, {0, 0, 0, 0});
            break;
        case dl::SetVertexBuffer:
        case dl::SetStreamOutputTarget:
            add(op, 0, cat({0}, p64(nullptr)));
            break;
        case dl::SetConstantBuffer:
            add(op, 0x1000 | 4 << 8 | 3, cat(p64(m_constantBuffer), {1, 2, 3, 4}));
            break;
        case dl::Draw:
        case dl::DrawIndexed:
            add(op, 3, {0, 3});
            break;
        case dl::DrawIndexedAllInstanced:
            add(op, 3, {1});
            break;
        case dl::DrawIndexedInstanced:
            add(op, 3, {0, 3, 1});
            break;
        case dl::DrawInstanced:
            add(op, 3, {3, 1, 0, 0});
            break;
        case dl::DrawInstancedIndirect:
        case dl::DrawIndexedInstancedIndirect:
            add(op, 3, cat({0}, p64(nullptr)));
            break;
        case dl::DrawUserPrimitive:
            add(op, 3 | 8 << 8, {3, 0, 0, 0, 0, 0, 0});
            break;
        case dl::Dispatch:
            add(op, 0, {1, 1, 1});
            break;
        case dl::Draw2DVertexBuffer:
            add(op, 0, cat({0, 8}, p64(m_appendBuffer)));
            break;
        case dl::CopyRenderTargetToTexture:
        case dl::CopyDepthTargetToTexture:
            add(op, 0, cat({0, 0, 4, 4, 0, 0, 4, 4}, p64(&texture)));
            break;
        case dl::CopyResource:
            add(op, 0, cat(p64(nullptr), p64(nullptr)));
            break;
        case dl::BeginProfileEvent:
            add(op, 2, {0, 0x64636261, 0});
            break;
        case dl::Callback:
            add(op, 0, {0, 0, 0, 0});
            break;
        case dl::Skip:
            add(op, 1, {0});
            break;
        case dl::SetSamplerAddressModes:
        case dl::SetSamplerFilter:
        case dl::SetSamplerMipLODBias:
        case dl::SetSamplerMinLOD:
        case dl::SetSamplerMaxAnisotropy:
            add(op, 4, {1});
            break;
        case dl::Set2DScreenSize:
            add(op, 0, {Bits(1.0f), Bits(1.0f)});
            break;
        case dl::Set2DColorScale:
            add(op, 0, {Bits(1.0f), Bits(1.0f), Bits(1.0f), Bits(1.0f)});
            break;
        case dl::StretchRect:
            add(op, 0, std::vector<u32>(10, 0));
            break;
        case dl::Draw2DQuad:
            add(op, 0, std::vector<u32>(18, 0));
            break;
        case dl::Draw2DQuadEx:
            add(op, 0, std::vector<u32>(21, 0));
            break;
        case dl::Draw2DTriangle:
            add(op, 0, std::vector<u32>(14, 0));
            break;
        case dl::Draw2DTriangleEx:
            add(op, 0, std::vector<u32>(16, 0));
            break;
        case dl::Draw2DLine:
            add(op, 0, std::vector<u32>(6, 0));
            break;
        default:
            if (op >= dl::SetVertexConstants && op <= dl::SetComputeConstants)
                add(op, 1, {0, 0});
            else if (op >= dl::SetVertexConstantRows && op <= dl::SetComputeConstantRows)
                add(op, 16, {0, 1u << 16, 0, 0, 0, 0});
            else
                add(op, 0, {}); // single-word commands
            break;
        }
        ASSERT_EQ(GetCommandSize(&all[0], all.data() + all.size()) != 0, true);
    }
    // Walk the list by size: the walk must land exactly on the end and visit all 105 opcodes.
    u32 visited = 0;
    for (const u32* p = all.data(); p < all.data() + all.size(); ++visited) {
        const u32 size = GetCommandSize(p, all.data() + all.size());
        ASSERT_NE(size, 0u) << "opcode " << (*p & 0xFFFF);
        ASSERT_EQ(TokenOpcode(*p), visited);
        p += size;
    }
    EXPECT_EQ(visited, 105u);
    std::memcpy(m_device->Reserve(u32(all.size())), all.data(), all.size() * 4);
    m_device->SubmitDisplayList(true);
    m_device->ExecuteOwnerOps(m_device->OwnerOpCount(), true, nullptr);
    for (d::HRESULT hr : m_errors.Results())
        ADD_FAILURE() << "device error " << std::hex << uint32_t(hr);
    EXPECT_FALSE(CTestFace::Get().CallsNamed("ExecuteCommandList").empty());
    for (const std::string& v : CTestFace::Get().Validation())
        ADD_FAILURE() << v;
}

TEST_F(DisplayListTest, SubmissionRules) {
    const u32 produced = m_device->RingProduced();
    m_device->WriteCommand(dl::SetCullMode, 1, nullptr, 0);
    m_device->SubmitDisplayList(false);
    m_device->SubmitDisplayList(false);
    EXPECT_EQ(m_device->RingProduced(), produced + 1);
    m_device->SubmitDisplayList(true); // empty, but no sync point yet: queues a completion point
    EXPECT_EQ(m_device->RingProduced(), produced + 2);
    m_device->SubmitDisplayList(true); // only the re-apply token since the last sync: nothing
    EXPECT_EQ(m_device->RingProduced(), produced + 2);
    m_device->ExecuteOwnerOps(m_device->OwnerOpCount(), true, nullptr);
}

// Inline data rides in the list untouched and the replay steps over it: the draw behind it still replays.
TEST_F(DisplayListTest, InlineDataIsSkippedOnReplay) {
    EXPECT_EQ(m_device->ReserveInlineData(0), nullptr);
    EXPECT_EQ(m_device->ReserveInlineData(0x10000), nullptr);
    CTestFace::Get().ClearLog();
    u32* data = m_device->ReserveInlineData(3);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data[-1], MakeToken(dl::Skip, 3));
    data[0] = MakeToken(dl::Draw, 0); // data that would be a command if it were read as one
    data[1] = 7;
    data[2] = 9;
    m_device->WriteCommand(dl::SetCullMode, 1, nullptr, 0);
    EXPECT_EQ(m_device->WritePosition(), data + 4);
    m_device->WaitForSignal(m_device->PlaceSignal());
    EXPECT_TRUE(CTestFace::Get().CallsOf(m_replayId).empty());
    EXPECT_EQ(data[1], 7u);
}

TEST_F(DisplayListTest, FencesCompleteAndPoolsRunOut) {
    std::vector<u64> fences;
    for (int i = 0; i < 9; ++i)
        fences.push_back(m_device->IssueFence());
    EXPECT_EQ(fences[8], 0u); // the ninth fence of a frame slot
    EXPECT_TRUE(m_device->IsFenceReached(0));
    EXPECT_FALSE(m_device->IsFenceReached(fences[0])); // its owner operation is still queued
    m_device->WaitForFence(fences[7]);
    for (int i = 0; i < 8; ++i)
        EXPECT_TRUE(m_device->IsFenceReached(fences[i])) << i;
    // A handle of another frame slot reports reached without a query.
    const u64 other = (fences[0] & ~0xFFull) | ((fences[0] + 1) & 0xFF);
    CTestFace::Get().ClearLog();
    EXPECT_TRUE(m_device->IsFenceReached(other));
    EXPECT_TRUE(CTestFace::Get().CallsNamed("GetData").empty());
}

TEST_F(DisplayListTest, FencesWaitForTheVirtualGpu) {
    CTestFace::Get().m_gpuLatency = 2; // retirement two boundaries later
    const u64 fence = m_device->IssueFence();
    EXPECT_FALSE(m_device->PollFence(fence, true)); // executes the owner operations and flushes once
    EXPECT_FALSE(m_device->IsFenceReached(fence));
    m_device->m_d3dContext->Flush();
    EXPECT_TRUE(m_device->IsFenceReached(fence));
}

// Many lists through a small ring and a small buffer: the owner thread waits for ring space and
// restarts the buffer while the dispatcher replays; every draw arrives exactly once, in order.
TEST_F(DisplayListTest, RingAndBufferWrapUnderLoad) {
    S_DEVICE_SETTINGS settings = m_device->Description().settings;
    settings.displayListParams.ringEntries = 4;
    settings.displayListParams.listBufferBytes = 64 * 1024;
    settings.displayListParams.listReserveBytes = 8 * 1024;
    settings.displayListParams.autoSubmitInterval = 8;
    ASSERT_TRUE(m_device->CreateOrReset(m_device->CommittedParams(), &settings));
    const uint32_t replayId = d::ObjectId(m_device->ReplayContext()->m_d3dContext);
    CTestFace::Get().ClearLog();
    const u32 kDraws = 6000;
    for (u32 i = 0; i < kDraws; ++i) {
        const u32 words[2] = {i, 3};
        m_device->WriteCommand(dl::Draw, 3, words, 2);
        m_device->CountHeavyCommand();
        if (i % 997 == 0) {
            m_device->SubmitDisplayList(true);
            m_device->ExecuteOwnerOps(m_device->OwnerOpCount(), false, nullptr);
        }
    }
    m_device->WaitForSignal(m_device->PlaceSignal());
    EXPECT_GT(m_device->m_wrapsThisFrame, 0u);
    u32 next = 0;
    for (const auto& c : CTestFace::Get().CallsOf(replayId)) {
        if (c.call != "Draw")
            continue;
        ASSERT_EQ(c.args[1], next) << "draws out of order or lost";
        ++next;
    }
    EXPECT_EQ(next, kDraws);
    m_device->ExecuteOwnerOps(m_device->OwnerOpCount(), true, nullptr);
}

TEST_F(DisplayListTest, ShutdownReplaysQueuedLists) {
    CTestFace::Get().ClearLog();
    for (u32 i = 0; i < 50; ++i) {
        const u32 words[2] = {i, 3};
        m_device->WriteCommand(dl::Draw, 3, words, 2);
        m_device->SubmitDisplayList(false);
    }
    m_device->ReleaseDeviceObjects(); // joins the dispatcher
    EXPECT_EQ(CTestFace::Get().CallsNamed("Draw").size(), 50u);
}

TEST_F(DisplayListTest, ProfileEventTextWords) {
    m_device->EnableProfileEvents(true);
    const u32* before = m_device->WritePosition();
    m_device->BeginProfileEventText(0xFF00FF00u, "seven!!"); // 7 characters: 2 text words
    EXPECT_EQ(m_device->WritePosition() - before, 4);
    EXPECT_EQ(TokenArgument(before[0]), 2u);
    m_device->EndProfileEventRecord();
    m_device->WaitForSignal(m_device->PlaceSignal());
}

TEST_F(DeviceTest, DispatcherPriorityFromTheTable) {
    S_DEVICE_DESC desc = Description();
    desc.settings.displayListParams.dispatcherPriorityIndex = 6;
    ASSERT_TRUE(Start(desc, S_DEVICE_CREATE_PARAMS{}));
    ASSERT_NE(m_device->DispatcherThread(), nullptr);
    EXPECT_EQ(m_device->DispatcherThread()->GetPriority(), 15);
}

TEST_F(DeviceTest, WithoutFencePoolsEveryFenceIsReached) {
    S_DEVICE_DESC desc = Description();
    desc.settings.displayListParams.fencesPerSlot = 0;
    ASSERT_TRUE(Start(desc, S_DEVICE_CREATE_PARAMS{}));
    EXPECT_EQ(m_device->IssueFence(), 0u);
    EXPECT_TRUE(m_device->IsFenceReached(0x80000000u));
}

} // namespace
} // namespace qhgl::test

namespace qhgl::test {
namespace {

// A list that carries a command the dispatcher does not know is cut there and reported; later lists
// replay normally.
TEST_F(DisplayListTest, UnknownOpcodeIsReportedAndLaterListsReplay) {
    m_device->WriteCommand(500, 0, nullptr, 0);
    m_device->WaitForSignal(m_device->PlaceSignal());
    const auto errors = m_errors.Results();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], d::E_INVALIDARG);
    const auto calls = Replay({MakeToken(dl::Draw, 0), 0, 1});
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back().call, "Draw");
}

} // namespace
} // namespace qhgl::test

namespace qhgl::test {
namespace {

std::vector<std::string> Names(const std::vector<d::S_CALL>& calls) {
    std::vector<std::string> names;
    for (const auto& c : calls)
        names.push_back(c.call);
    return names;
}

// The 2D batch, sampler updates, unordered-access views, stream output, user primitives, compute
// dispatch, indirect draws and scenes, replayed through the dispatcher.
TEST_F(DisplayListTest, BatchedAndSceneCommandsReplayAsDeviceCalls) {
    auto cmd = [](u32 op, u32 arg, std::vector<u32> words) {
        words.insert(words.begin(), MakeToken(op, arg));
        return words;
    };
    const uint64_t vs2d = d::ObjectId(m_device->m_builtin2DVertexShader->GetShader());
    const uint64_t ps4 = d::ObjectId(m_device->m_builtin2DPixelShaders[4]->GetShader());
    auto calls = Replay(cmd(dl::Begin2D, 0, {}));
    ASSERT_EQ(Names(calls), (std::vector<std::string>{"VSSetShader", "PSSetShader"}));
    EXPECT_EQ(calls[0].args[0], vs2d);
    EXPECT_EQ(calls[1].args[0], ps4);
    // The first quad maps both batch buffers; it stays in them until the flush.
    const uint64_t batch = d::ObjectId(m_device->ReplayContext()->m_batchVertexBuffer);
    calls = Replay(cmd(dl::Draw2DQuad, 0, std::vector<u32>(18, 0)));
    ASSERT_EQ(Names(calls), (std::vector<std::string>{"Map", "Map"}));
    EXPECT_EQ(calls[0].args[0], batch);
    EXPECT_EQ(calls[0].args[2], uint64_t(d::D3D11_MAP_WRITE_DISCARD));
    calls = Replay(cmd(dl::Flush2DBatch, 0, {}));
    ASSERT_GE(calls.size(), 5u);
    EXPECT_EQ(calls[0].call, "Unmap");
    EXPECT_EQ(calls[2].call, "IASetVertexBuffers");
    EXPECT_EQ(calls[2].args[3], 24u);
    EXPECT_EQ(calls[3].call, "IASetIndexBuffer");
    EXPECT_EQ(calls.back().call, "DrawIndexed");
    EXPECT_EQ(calls.back().args, (std::vector<uint64_t>{6, 0, 0}));
    // A line then a quad: the line is drawn when the kind changes, behind the first batch, with pixel
    // shader 0; the quad maps again with no-overwrite.
    calls = Replay(cmd(dl::Draw2DLine, 0, std::vector<u32>(6, 0)));
    ASSERT_EQ(Names(calls), (std::vector<std::string>{"Map", "Map"}));
    EXPECT_EQ(calls[0].args[2], uint64_t(d::D3D11_MAP_WRITE_NO_OVERWRITE));
    calls = Replay(cmd(dl::Draw2DQuad, 0, std::vector<u32>(18, 0)));
    std::vector<d::S_CALL> draws;
    for (const auto& c : calls)
        if (c.call == "Draw" || c.call == "DrawIndexed" || c.call == "IASetPrimitiveTopology")
            draws.push_back(c);
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0].args[0], uint64_t(d::D3D11_PRIMITIVE_TOPOLOGY_LINELIST));
    EXPECT_EQ(draws[1].call, "Draw");
    EXPECT_EQ(draws[1].args, (std::vector<uint64_t>{2, 4}));
    EXPECT_EQ(calls.back().call, "Map");
    calls = Replay(cmd(dl::End2D, 0, {}));
    draws.clear();
    for (const auto& c : calls)
        if (c.call == "DrawIndexed")
            draws.push_back(c);
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].args, (std::vector<uint64_t>{6, 6, 0}));
    // Sampler parameters inside one update rebind each changed slot once, at the end.
    std::vector<u32> texture = {MakeToken(dl::SetTextureAndSampler, 4 | 0 << 8), 0x1555, 0};
    Put64(texture, m_target->m_shaderView);
    Replay(texture);
    texture[0] = MakeToken(dl::SetTextureAndSampler, 4 | 3 << 8);
    Replay(texture);
    std::vector<u32> update = {MakeToken(dl::BeginSamplerUpdate, 4),
                               MakeToken(dl::SetSamplerFilter, 4),
                               0x211,
                               MakeToken(dl::SetSamplerAddressModes, 4),
                               0x000,
                               MakeToken(dl::EndSamplerUpdate, 4)};
    calls = Replay(update);
    ASSERT_EQ(Names(calls), (std::vector<std::string>{"SetSamplers", "SetSamplers"}));
    EXPECT_EQ(calls[0].args[1], 0u);
    EXPECT_EQ(calls[1].args[1], 3u);
    // Unordered-access views, stream output, user primitives.
    d::D3D11_BUFFER_DESC bd;
    bd.ByteWidth = 64;
    bd.BindFlags = d::D3D11_BIND_UNORDERED_ACCESS | d::D3D11_BIND_STREAM_OUTPUT;
    bd.MiscFlags = d::D3D11_RESOURCE_MISC_DRAWINDIRECT_ARGS;
    d::ID3D11Buffer* raw = nullptr;
    ASSERT_EQ(m_device->D3DDevice()->CreateBuffer(&bd, nullptr, &raw), d::S_OK);
    d::D3D11_UNORDERED_ACCESS_VIEW_DESC ud{};
    ud.Format = d::DXGI_FORMAT_R32_UINT;
    ud.ViewDimension = d::D3D11_UAV_DIMENSION_BUFFER;
    ud.Buffer = {0, 16, 0};
    CGPUBuffer* general = m_device->WrapGPUBuffer(raw, 64, 0, nullptr, &ud, false);
    raw->Release(); // the object holds its own reference
    ASSERT_NE(general, nullptr);
    d::ID3D11UnorderedAccessView* uav = general->m_uav;
    std::vector<u32> computeUav = {MakeToken(dl::SetComputeUAV, 2)};
    Put64(computeUav, uav);
    calls = Replay(computeUav);
    ASSERT_EQ(Names(calls), (std::vector<std::string>{"CSSetUnorderedAccessViews"}));
    EXPECT_EQ(calls[0].args[0], 2u);
    EXPECT_EQ(calls[0].args[2], d::ObjectId(uav));
    std::vector<u32> outputUav = {MakeToken(dl::SetOutputUAV, 1)};
    Put64(outputUav, uav);
    EXPECT_TRUE(Replay(outputUav).empty()); // no target set to bind it with
    std::vector<u32> streamOut = {MakeToken(dl::SetStreamOutputTarget, 0), 4};
    Put64(streamOut, general);
    calls = Replay(streamOut);
    ASSERT_EQ(Names(calls), (std::vector<std::string>{"SOSetTargets"}));
    EXPECT_EQ(calls[0].args[1], d::ObjectId(raw));
    EXPECT_EQ(calls[0].args[5], 4u);
    std::vector<u32> user = cmd(dl::DrawUserPrimitive, 3 | 8 << 8, {3, 1, 2, 3, 4, 5, 6});
    // Leaving 2D mode unbound both programs: the draw needs a vertex program and declaration again.
    std::vector<u32> setVs = {MakeToken(dl::SetVertexShader, 0)};
    Put64(setVs, m_device->m_builtin2DVertexShader);
    Replay(setVs);
    std::vector<u32> setDecl = {MakeToken(dl::SetVertexDeclaration, 0)};
    Put64(setDecl, m_device->m_builtin2DVertexDeclaration);
    Replay(setDecl);
    calls = Replay(user);
    ASSERT_GE(calls.size(), 4u);
    EXPECT_EQ(calls[0].call, "Map");
    EXPECT_EQ(calls[2].call, "IASetVertexBuffers");
    EXPECT_EQ(calls[2].args[3], 8u);
    EXPECT_EQ(calls.back().call, "Draw");
    EXPECT_EQ(calls.back().args[0], 3u);
    std::vector<u32> indirect = {MakeToken(dl::DrawInstancedIndirect, 3), 4};
    Put64(indirect, general);
    calls = Replay(indirect);
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back().call, "DrawInstancedIndirect");
    EXPECT_EQ(calls.back().args[1], 4u);
    // Compute: a program of 64 threads per group, then a dispatch.
    plat::sbc::S_SHADER_INTERFACE cs;
    cs.programType = plat::sbc::E_PROGRAM_COMPUTE;
    cs.threadGroup[0] = 64, cs.threadGroup[1] = cs.threadGroup[2] = 1;
    const auto blob = plat::sbc::WriteContainer(cs);
    CComputeShaderProgram* program = m_device->CreateComputeShader(blob.data(), u32(blob.size()));
    ASSERT_NE(program, nullptr);
    std::vector<u32> setCs = {MakeToken(dl::SetComputeShader, 0)};
    Put64(setCs, program);
    calls = Replay(setCs);
    ASSERT_EQ(Names(calls), (std::vector<std::string>{"CSSetShader"}));
    calls = Replay(cmd(dl::Dispatch, 0, {2, 3, 4}));
    ASSERT_EQ(Names(calls), (std::vector<std::string>{"Dispatch"}));
    EXPECT_EQ(calls[0].args[2], 4u);
    // A scene: default samplers, the main targets bound (with the output view of slot 1 behind the one
    // colour target) and cleared; its end unbinds every slot.
    calls = Replay(cmd(dl::BeginScene, 1 | 0x10, {0xFF000000u, Bits(1.0f)}));
    ASSERT_EQ(Names(calls), (std::vector<std::string>{
                                "SetSamplers", "OMSetRenderTargetsAndUnorderedAccessViews", "RSSetViewports",
                                "RSSetScissorRects", "ClearRenderTargetView", "ClearDepthStencilView"}));
    EXPECT_EQ(calls[0].args[2], 16u);
    EXPECT_EQ(calls[1].args[1], d::ObjectId(m_device->m_mainColorTarget->m_targetView));
    EXPECT_EQ(calls[1].args[2], d::ObjectId(m_device->m_mainDepthTarget->m_depthView));
    EXPECT_EQ(calls[1].args[3], 1u); // first view slot
    EXPECT_EQ(calls[1].args[5], d::ObjectId(uav));
    EXPECT_EQ(calls[2].args[3], Bits(640.0f));
    calls = Replay(cmd(dl::EndScene, 0, {0}));
    ASSERT_EQ(calls.size(), 6u * 16 * 2); // popping the last set binds nothing
    EXPECT_EQ(calls[0].call, "SetShaderResources");
    calls = Replay(cmd(dl::ReapplyState, 0, {}));
    size_t views = 0;
    for (const auto& c : calls)
        views += c.call == "SetShaderResources" && c.args[2] == 128;
    EXPECT_EQ(views, 6u);
    // The commands above hold raw pointers: make sure the dispatcher is done with them.
    m_device->ReleaseDeviceObjects();
    program->Release();
    general->Release();
    EXPECT_TRUE(m_errors.Results().empty());
    for (const std::string& v : CTestFace::Get().Validation())
        ADD_FAILURE() << v;
}

} // namespace
} // namespace qhgl::test

namespace qhgl::test {
namespace {

// A burst larger than the reserve restarts the buffer instead of writing past its end; a command larger
// than the whole buffer is dropped and reported.
TEST_F(DeviceTest, BurstsBeyondTheReserveStayInsideTheBuffer) {
    S_DEVICE_DESC desc = Description();
    desc.settings.displayListParams.listBufferBytes = 16 * 1024;
    desc.settings.displayListParams.listReserveBytes = 1024;
    ASSERT_TRUE(Start(desc, S_DEVICE_CREATE_PARAMS{}));
    const u32* begin = m_device->ListBuffer();
    const u32* end = begin + 4096;
    for (int i = 0; i < 40; ++i) {
        u32* at = m_device->Reserve(1000); // a skip command of 999 words, bigger than the reserve
        ASSERT_GE(at, begin);
        ASSERT_LE(at + 1000, end);
        at[0] = MakeToken(dl::Skip, 999);
    }
    EXPECT_GT(m_device->m_wrapsThisFrame, 0u);
    m_device->WaitForSignal(m_device->PlaceSignal());
    EXPECT_TRUE(m_errors.Results().empty());
    u32* scratch = m_device->Reserve(5000);
    ASSERT_NE(scratch, nullptr);
    EXPECT_TRUE(scratch < begin || scratch >= end);
    EXPECT_EQ(m_errors.Results().back(), d::E_OUTOFMEMORY);
}

} // namespace
} // namespace qhgl::test

namespace qhgl::test {
namespace {

float FloatAt(const std::vector<uint8_t>& bytes, size_t offset) {
    float f = 0.0f;
    if (offset + 4 <= bytes.size())
        std::memcpy(&f, bytes.data() + offset, 4);
    return f;
}

// The 2D batch reaches the GPU with the recorded corners, the built-in programs and their constants:
// seen in the snapshot of the draw when the owner thread executes the command list.
TEST_F(DisplayListTest, BatchVerticesAndConstantsReachTheExecutedDraw) {
    CTestFace::Get().m_snapshotDraws = true;
    std::vector<u32> quad = {MakeToken(dl::Draw2DQuad, 0)};
    for (float v : {10.0f, 20.0f, 30.0f, 20.0f, 30.0f, 40.0f, 10.0f, 40.0f, 0.0f, 0.0f, 1.0f, 0.0f, 1.0f,
                    1.0f, 0.0f, 1.0f})
        quad.push_back(Bits(v));
    quad.push_back(0xFF00FF00u);
    quad.push_back(Bits(0.5f));
    m_device->WriteCommand(dl::Begin2D, 0, nullptr, 0);
    std::memcpy(m_device->Reserve(u32(quad.size())), quad.data(), quad.size() * 4);
    m_device->WriteCommand(dl::Flush2DBatch, 0, nullptr, 0);
    m_device->SubmitDisplayList(true);
    m_device->ExecuteOwnerOps(m_device->OwnerOpCount(), true, nullptr);
    const auto snapshots = CTestFace::Get().Snapshots();
    ASSERT_EQ(snapshots.size(), 1u);
    const d::S_DRAW_SNAPSHOT& s = snapshots[0];
    EXPECT_EQ(s.context, d::ObjectId(m_device->m_d3dContext)); // executed on the owner's context
    EXPECT_EQ(s.call, "DrawIndexed");
    EXPECT_EQ(s.args[0], 6u);
    EXPECT_EQ(s.topology, uint32_t(d::D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST));
    EXPECT_EQ(s.shaders[0], "builtin2d.vs");
    EXPECT_EQ(s.shaders[4], "builtin2d.ps4");
    // Corners written in the order 0, 2, 3, 1 (24-byte vertices: position, colour, texture coordinate),
    // indexed as (0 1 2) and (0 2 3).
    ASSERT_GE(s.vertexBytes[0].size(), 4u * 24u);
    EXPECT_EQ(FloatAt(s.vertexBytes[0], 0), 10.0f);
    EXPECT_EQ(FloatAt(s.vertexBytes[0], 4), 20.0f);
    EXPECT_EQ(FloatAt(s.vertexBytes[0], 8), 0.5f);
    EXPECT_EQ(FloatAt(s.vertexBytes[0], 24), 30.0f); // corner 2
    EXPECT_EQ(FloatAt(s.vertexBytes[0], 24 + 4), 40.0f);
    EXPECT_EQ(FloatAt(s.vertexBytes[0], 3 * 24), 30.0f); // corner 1
    EXPECT_EQ(FloatAt(s.vertexBytes[0], 3 * 24 + 16), 1.0f);
    ASSERT_GE(s.indexBytes.size(), 12u);
    const u16* indices = reinterpret_cast<const u16*>(s.indexBytes.data());
    EXPECT_EQ(std::vector<u16>(indices, indices + 6), (std::vector<u16>{0, 1, 2, 0, 2, 3}));
    bool sawViewport = false;
    for (const auto& c : s.constants) {
        if (c.stage == E_STAGE_VERTEX && c.slot == 0) {
            sawViewport = true;
            EXPECT_EQ(FloatAt(c.bytes, 8), -1.0f); // qhglViewport.z
            EXPECT_EQ(FloatAt(c.bytes, 16), 1.0f); // qhglColorScale.x
        }
    }
    EXPECT_TRUE(sawViewport);
}

} // namespace
} // namespace qhgl::test

namespace qhgl::test {
namespace {

// When display-list set-up failed before its dispatcher started, recording still works but nothing
// waits for a dispatcher that does not exist: submissions are dropped and reported.
TEST_F(DeviceTest, WithoutDispatcherWaitsEndAndReport) {
    CTestFace::Get().FailNext("CreateQuery", 12 + 64 + 1, d::E_OUTOFMEMORY); // the first fence query
    EXPECT_FALSE(Start());
    ASSERT_EQ(m_device->DispatcherThread(), nullptr);
    const u32 words[2] = {0, 3};
    m_device->WriteCommand(dl::Draw, 3, words, 2);
    m_device->WaitForSignal(m_device->PlaceSignal());
    m_device->SubmitDisplayList(true);
    m_device->ExecuteOwnerOps(m_device->OwnerOpCount(), true, nullptr);
    const auto errors = m_errors.Results();
    ASSERT_GE(errors.size(), 2u);
    EXPECT_EQ(errors.back(), d::E_FAIL);
    EXPECT_TRUE(CTestFace::Get().CallsNamed("Draw").empty());
}

} // namespace
} // namespace qhgl::test
