// Command sizes and the executors: each decodes its words and calls one immediate operation of the
// render context that replays the list.
#include "engine/gfx/device/display_list_commands.h"

#include "engine/gfx/device/display_list_context.h"
#include "engine/gfx/device/gpu_buffer.h"
#include "engine/gfx/device/graphics_device.h"
#include "engine/gfx/device/render_context.h"
#include "engine/gfx/device/render_target.h"
#include "engine/gfx/device/texture.h"

#include <atomic>
#include <cstring>

namespace qhgl {
namespace {

float F(u32 word) {
    float f;
    std::memcpy(&f, &word, 4);
    return f;
}

// Fixed sizes; 0 marks the opcodes whose size is computed from their words.
constexpr u8 kFixedSize[dl::kOpcodeCount] = {
    3, 2, 0, 2, 3,  0, 1, 1, 1, 1, 2, 1, 1, 3,  3,  3,  3,  3,  3, 1,  // 0-19
    0, 1, 1, 1, 1,  1, 2, 2, 1, 1, 5, 3, 3, 3,  1,  3,  2,  5,  1, 2,  // 20-39
    4, 3, 3, 4, 0,  3, 3, 2, 4, 5, 4, 1, 0, 1,  1,  4,  0,  0,  0, 0,  // 40-59
    0, 0, 0, 0, 0,  0, 0, 0, 1, 1, 3, 3, 5, 11, 19, 22, 15, 17, 7, 11, // 60-79
    5, 1, 0, 1, 2,  1, 5, 0, 1, 1, 1, 2, 2, 2,  2,  2,  3,  3,  3, 1,  // 80-99
    5, 3, 4, 3, 11,                                                    // 100-104
};

} // namespace

u32 GetCommandSize(const u32* command, const u32* end) {
    if (command >= end)
        return 0;
    const u32 token = command[0];
    const u32 op = TokenOpcode(token);
    const u32 arg = TokenArgument(token);
    if (op >= dl::kOpcodeCount)
        return 0;
    const u64 available = u64(end - command);
    u64 size = kFixedSize[op];
    auto word = [&](u32 i) -> u64 { return i < available ? command[i] : ~0ull; };
    switch (op) {
    case dl::PushRenderTargetSet: {
        if (available < 2)
            return 0;
        const u32 n = command[1] & 0xFF;
        if (n > 8)
            return 0;
        size = 6 + 2 * n + (((command[1] >> 8) & 0xFF) == 0 ? 8 : 0);
        break;
    }
    case dl::SetViewports:
        size = 1 + 6 * u64(arg);
        break;
    case dl::SetScissorRects:
        size = 1 + 4 * u64(arg);
        break;
    case dl::SetConstantBuffer: {
        size = 3;
        if (arg & 0x1000) {
            if (available < 3)
                return 0;
            const CConstantBuffer* cb = ReadPointer<CConstantBuffer>(command + 1);
            if (!cb)
                return 0;
            size = 3 + (u64(cb->m_size) + 3) / 4;
        }
        break;
    }
    case dl::DrawUserPrimitive: {
        const u64 v = word(1);
        if (v == ~0ull)
            return 0;
        size = 2 + (v * ((arg >> 8) & 0xFF) + 3) / 4;
        break;
    }
    case dl::SetVertexConstants:
    case dl::SetPixelConstants:
    case dl::SetGeometryConstants:
    case dl::SetHullConstants:
    case dl::SetDomainConstants:
    case dl::SetComputeConstants:
        size = 2 + u64(arg);
        break;
    case dl::SetVertexConstantRows:
    case dl::SetPixelConstantRows:
    case dl::SetGeometryConstantRows:
    case dl::SetHullConstantRows:
    case dl::SetDomainConstantRows:
    case dl::SetComputeConstantRows: {
        const u64 rows = word(2);
        if (rows == ~0ull)
            return 0;
        size = 3 + ((rows >> 16) * u64(arg) + 3) / 4;
        break;
    }
    case dl::BeginProfileEvent:
        size = 2 + u64(arg);
        break;
    case dl::Skip:
        size = 1 + u64(arg);
        break;
    default:
        break;
    }
    return size <= available ? u32(size) : 0;
}

namespace {

using X = const u32*;

// Family order of the per-stage opcodes: vertex, pixel, geometry, hull, domain, compute.
constexpr u32 kFamilyStage[6] = {E_STAGE_VERTEX, E_STAGE_PIXEL,  E_STAGE_GEOMETRY,
                                 E_STAGE_HULL,   E_STAGE_DOMAIN, E_STAGE_COMPUTE};

X ExBeginScene(CRenderContext* c, X p, u32 t, u32) {
    const u32 arg = TokenArgument(t);
    c->BindDefaultSamplers(E_STAGE_PIXEL);
    c->BeginScene(arg & 0xFF, p[1], F(p[2]), (arg >> 8) & 0xFF);
    return p + 3;
}
X ExEndScene(CRenderContext* c, X p, u32, u32) {
    c->EndScene(p[1]);
    return p + 2;
}
X ExPushRenderTargetSet(CRenderContext* c, X p, u32, u32) {
    const u32 w1 = p[1];
    const u32 n = w1 & 0xFF;
    const bool full = ((w1 >> 8) & 0xFF) != 0;
    CRenderTarget* colour[8] = {};
    for (u32 i = 0; i < n && i < 8; ++i)
        colour[i] = ReadPointer<CRenderTarget>(p + 6 + 2 * i);
    CRenderTarget* depth = ReadPointer<CRenderTarget>(p + 4);
    X after = p + 6 + 2 * n;
    if (c->PushRenderTargetSet(colour, depth, n)) {
        c->ApplyRenderTargets();
        if (c->m_depthBiasEnable)
            c->RefreshDepthBias();
        if (full) {
            c->SetWholeTargetViewport();
        } else {
            const s32 viewport[4] = {s32(after[0]), s32(after[1]), s32(after[2]), s32(after[3])};
            const s32 scissor[4] = {s32(after[4]), s32(after[5]), s32(after[6]), s32(after[7])};
            c->SetViewportAndScissor(viewport, scissor);
        }
        c->Clear((w1 >> 16) & 0xFF, p[2], F(p[3]), w1 >> 24);
    }
    return after + (full ? 0 : 8);
}
X ExPopRenderTargets(CRenderContext* c, X p, u32, u32) {
    c->PopRenderTargets(p[1]);
    return p + 2;
}
X ExClear(CRenderContext* c, X p, u32 t, u32) {
    const u32 arg = TokenArgument(t);
    c->Clear(arg & 0xFF, p[1], F(p[2]), (arg >> 8) & 0xFF);
    return p + 3;
}
X ExSetViewports(CRenderContext* c, X p, u32 t, u32) {
    const u32 n = TokenArgument(t);
    S_ENGINE_VIEWPORT vp[16];
    for (u32 i = 0; i < n && i < 16; ++i) {
        X r = p + 1 + 6 * i;
        vp[i] = {s32(r[2]), s32(r[3]), s32(r[0]), s32(r[1]), F(r[4]), F(r[5])};
    }
    c->SetViewports(n < 16 ? n : 16, vp);
    return p + 1 + 6 * n;
}
X ExSetDepthWriteEnable(CRenderContext* c, X p, u32 t, u32) {
    c->SetDepthWriteEnable(TokenArgument(t) != 0);
    return p + 1;
}
X ExSetColorWriteMask(CRenderContext* c, X p, u32 t, u32) {
    const u32 a = TokenArgument(t);
    c->SetColorWriteMask(a & 0xFF, a & 0x100, a & 0x200, a & 0x400, (a & 0xF000) != 0);
    return p + 1;
}
X ExSetMultisampleEnable(CRenderContext* c, X p, u32 t, u32) {
    c->SetMultisampleEnable(TokenArgument(t) != 0);
    return p + 1;
}
X ExSetAntialiasedLineEnable(CRenderContext* c, X p, u32 t, u32) {
    c->SetAntialiasedLineEnable(TokenArgument(t) != 0);
    return p + 1;
}
X ExSetBlendMode(CRenderContext* c, X p, u32 t, u32) {
    const u32 target = TokenArgument(t);
    if (target == 255)
        c->SetBlendModeAllTargets(p[1]);
    else
        c->SetBlendMode(target, p[1]);
    return p + 2;
}
X ExSetBlendEnable(CRenderContext* c, X p, u32 t, u32) {
    const u32 a = TokenArgument(t);
    c->SetBlendEnable(a & 0xFF, (a >> 8) != 0);
    return p + 1;
}
X ExSetFillMode(CRenderContext* c, X p, u32 t, u32) {
    c->SetFillMode(s32(TokenArgument(t)));
    return p + 1;
}
X ExSetShader(CRenderContext* c, X p, u32, u32 op) {
    void* program = ReadPointer<void>(p + 1);
    switch (op) {
    case dl::SetVertexShader:
        c->SetVertexShader(static_cast<CVertexShaderProgram*>(program));
        break;
    case dl::SetPixelShader:
        c->SetPixelShader(static_cast<CPixelShaderProgram*>(program));
        break;
    case dl::SetGeometryShader:
        c->SetGeometryShader(static_cast<CGeometryShaderProgram*>(program));
        break;
    case dl::SetHullShader:
        c->SetHullShader(static_cast<CHullShaderProgram*>(program));
        break;
    case dl::SetDomainShader:
        c->SetDomainShader(static_cast<CDomainShaderProgram*>(program));
        break;
    default:
        c->SetComputeShader(static_cast<CComputeShaderProgram*>(program));
        break;
    }
    return p + 3;
}
X ExSetScissorEnable(CRenderContext* c, X p, u32 t, u32) {
    c->SetScissorEnable(TokenArgument(t) != 0);
    return p + 1;
}
X ExSetScissorRects(CRenderContext* c, X p, u32 t, u32) {
    const u32 n = TokenArgument(t);
    s32 rects[16][4];
    for (u32 i = 0; i < n && i < 16; ++i)
        for (u32 k = 0; k < 4; ++k)
            rects[i][k] = s32(p[1 + 4 * i + k]);
    c->SetScissorRects(n < 16 ? n : 16, rects);
    return p + 1 + 4 * n;
}
X ExSetDepthTestEnable(CRenderContext* c, X p, u32 t, u32) {
    c->SetDepthTestEnable(TokenArgument(t) != 0);
    return p + 1;
}
X ExSetDepthFunc(CRenderContext* c, X p, u32 t, u32) {
    c->SetDepthFunc(s32(TokenArgument(t)));
    return p + 1;
}
X ExSetAlphaTestEnable(CRenderContext* c, X p, u32 t, u32) {
    c->SetAlphaTestEnable(TokenArgument(t) != 0);
    return p + 1;
}
X ExSetAlphaTestFunc(CRenderContext* c, X p, u32 t, u32) {
    const u32 a = TokenArgument(t);
    c->SetAlphaTestFunc(s32(a & 0xFF), s32(a >> 8));
    return p + 1;
}
X ExSetStencilEnable(CRenderContext* c, X p, u32 t, u32) {
    c->SetStencilEnable(TokenArgument(t) != 0);
    return p + 1;
}
X ExSetStencilFunc(CRenderContext* c, X p, u32, u32) {
    c->SetStencilFunc(s32(p[1] & 0xFF), (p[1] >> 8) & 0xFF, (p[1] >> 16) & 0xFF);
    return p + 2;
}
X ExSetStencilOps(CRenderContext* c, X p, u32, u32) {
    c->SetStencilOps(s32(p[1] & 0xFF), s32((p[1] >> 8) & 0xFF), s32(p[1] >> 16));
    return p + 2;
}
X ExSetStencilWriteMask(CRenderContext* c, X p, u32 t, u32) {
    c->SetStencilWriteMask(TokenArgument(t));
    return p + 1;
}
X ExSetCullMode(CRenderContext* c, X p, u32 t, u32) {
    c->SetCullMode(s32(TokenArgument(t)));
    return p + 1;
}
X ExSetTextureAndSampler(CRenderContext* c, X p, u32 t, u32) {
    const u32 a = TokenArgument(t);
    c->SetTextureAndSampler(a & 0xFF, (a >> 8) & 0xFF, ReadU64(p + 1),
                            ReadPointer<d3d::ID3D11ShaderResourceView>(p + 3));
    return p + 5;
}
X ExSetOutputUAV(CRenderContext* c, X p, u32 t, u32) {
    c->SetOutputUAV(TokenArgument(t), ReadPointer<d3d::ID3D11UnorderedAccessView>(p + 1));
    return p + 3;
}
X ExSetComputeUAV(CRenderContext* c, X p, u32 t, u32) {
    c->SetComputeUAV(TokenArgument(t), ReadPointer<d3d::ID3D11UnorderedAccessView>(p + 1));
    return p + 3;
}
X ExSetShaderResource(CRenderContext* c, X p, u32 t, u32) {
    const u32 a = TokenArgument(t);
    c->SetShaderResource(a & 0xFF, (a >> 8) & 0xFF, ReadPointer<CGPUBuffer>(p + 1));
    return p + 3;
}
X ExSetDepthBiasEnable(CRenderContext* c, X p, u32 t, u32) {
    c->SetDepthBiasEnable(TokenArgument(t) != 0);
    return p + 1;
}
X ExSetDepthBias(CRenderContext* c, X p, u32, u32) {
    c->SetDepthBias(F(p[1]), F(p[2]));
    return p + 3;
}
X ExSetClipPlaneMask(CRenderContext* c, X p, u32, u32) {
    c->SetClipPlaneMask(p[1]);
    return p + 2;
}
X ExSetClipPlane(CRenderContext* c, X p, u32 t, u32) {
    const float plane[4] = {F(p[1]), F(p[2]), F(p[3]), F(p[4])};
    c->SetClipPlane(TokenArgument(t), plane);
    return p + 5;
}
X ExSetPointSpriteEnable(CRenderContext* c, X p, u32 t, u32) {
    c->SetPointSpriteEnable(s32(TokenArgument(t)));
    return p + 1;
}
X ExSetPointSize(CRenderContext* c, X p, u32, u32) {
    c->SetPointSize(F(p[1]));
    return p + 2;
}
X ExSetVertexBuffer(CRenderContext* c, X p, u32 t, u32) {
    const u32 a = TokenArgument(t);
    c->SetVertexBuffer(a & 0x1F, ReadPointer<CVertexBuffer>(p + 2), (a >> 8) & 0xFF, p[1],
                       (a & 0x20) ? 0 : 1);
    return p + 4;
}
X ExSetIndexBuffer(CRenderContext* c, X p, u32, u32) {
    c->SetIndexBuffer(ReadPointer<CIndexBuffer>(p + 1));
    return p + 3;
}
X ExSetVertexDeclaration(CRenderContext* c, X p, u32, u32) {
    c->SetVertexDeclaration(ReadPointer<CVertexDeclaration>(p + 1));
    return p + 3;
}
X ExSetStreamOutputTarget(CRenderContext* c, X p, u32 t, u32) {
    CGPUBuffer* b = ReadPointer<CGPUBuffer>(p + 2);
    c->SetStreamOutputTarget(TokenArgument(t), b ? b->m_buffer : nullptr, p[1]);
    return p + 4;
}
X ExSetConstantBuffer(CRenderContext* c, X p, u32 t, u32) {
    const u32 a = TokenArgument(t);
    CConstantBuffer* cb = ReadPointer<CConstantBuffer>(p + 1);
    X after = p + 3;
    if ((a & 0x1000) && cb) {
        d3d::D3D11_MAPPED_SUBRESOURCE mapped{};
        if (d3d::SUCCEEDED(c->m_d3dContext->Map(cb->m_buffer, 0, d3d::D3D11_MAP_WRITE_DISCARD, 0, &mapped))) {
            std::memcpy(mapped.pData, after, cb->m_size);
            c->m_d3dContext->Unmap(cb->m_buffer, 0);
        }
        after += (cb->m_size + 3) / 4;
    }
    c->SetConstantBuffer((a >> 8) & 0xF, a & 0xFF, cb);
    return after;
}
X ExDraw(CRenderContext* c, X p, u32 t, u32) {
    c->Draw(s32(TokenArgument(t)), p[1], p[2]);
    return p + 3;
}
X ExDrawIndexed(CRenderContext* c, X p, u32 t, u32) {
    c->DrawIndexed(s32(TokenArgument(t)), p[1], p[2]);
    return p + 3;
}
X ExDrawIndexedAllInstanced(CRenderContext* c, X p, u32 t, u32) {
    c->DrawIndexedAllInstanced(s32(TokenArgument(t)), p[1]);
    return p + 2;
}
X ExDrawIndexedInstanced(CRenderContext* c, X p, u32 t, u32) {
    c->DrawIndexedInstanced(s32(TokenArgument(t)), p[1], p[2], p[3]);
    return p + 4;
}
X ExDrawInstanced(CRenderContext* c, X p, u32 t, u32) {
    c->DrawInstanced(s32(TokenArgument(t)), p[1], p[2], p[3], p[4]);
    return p + 5;
}
X ExDrawInstancedIndirect(CRenderContext* c, X p, u32 t, u32) {
    c->DrawInstancedIndirect(s32(TokenArgument(t)), p[1], ReadPointer<CGPUBuffer>(p + 2));
    return p + 4;
}
X ExDrawAuto(CRenderContext* c, X p, u32 t, u32) {
    c->DrawAuto(s32(TokenArgument(t)));
    return p + 1;
}
X ExDrawUserPrimitive(CRenderContext* c, X p, u32 t, u32) {
    const u32 a = TokenArgument(t);
    const u32 stride = (a >> 8) & 0xFF;
    c->DrawUserPrimitive(s32(a & 0xFF), p[1], p + 2, stride);
    return p + 2 + (u64(p[1]) * stride + 3) / 4;
}
X ExBeginComputeSection(CRenderContext* c, X p, u32, u32) {
    c->BeginComputeSection();
    return p + 1;
}
X ExEndComputeSection(CRenderContext* c, X p, u32, u32) {
    c->EndComputeSection();
    return p + 1;
}
X ExDispatch(CRenderContext* c, X p, u32, u32) {
    c->Dispatch(p[1], p[2], p[3]);
    return p + 4;
}
X ExSetConstants(CRenderContext* c, X p, u32 t, u32 op) {
    const u32 n = TokenArgument(t);
    c->SetConstants(kFamilyStage[op - dl::SetVertexConstants], p[1], p + 2, n);
    return p + 2 + n;
}
X ExSetConstantRows(CRenderContext* c, X p, u32 t, u32 op) {
    const u32 b = TokenArgument(t);
    const u32 rows = p[2];
    c->SetConstantRows(kFamilyStage[op - dl::SetVertexConstantRows], p[1], b, rows & 0xFFFF, rows >> 16,
                       p + 3);
    return p + 3 + (u64(rows >> 16) * b + 3) / 4;
}
X ExBegin2D(CRenderContext* c, X p, u32, u32) {
    c->Begin2D();
    return p + 1;
}
X ExEnd2D(CRenderContext* c, X p, u32, u32) {
    c->End2D();
    return p + 1;
}
X ExSet2DVertexFormat(CRenderContext* c, X p, u32 t, u32) {
    c->Set2DVertexFormat(s32(TokenArgument(t)), ReadPointer<CPixelShaderProgram>(p + 1));
    return p + 3;
}
X ExSet2DVertexShader(CRenderContext* c, X p, u32, u32) {
    c->Set2DVertexShader(ReadPointer<CVertexShaderProgram>(p + 1));
    return p + 3;
}
X ExDraw2DVertexBuffer(CRenderContext* c, X p, u32, u32) {
    c->Draw2DVertexBuffer(ReadPointer<CAppendVertexBuffer>(p + 3), p[1], p[2]);
    return p + 5;
}
X ExStretchRect(CRenderContext* c, X p, u32, u32) {
    const float rect[4] = {F(p[1]), F(p[2]), F(p[3]), F(p[4])};
    const float uv[4] = {F(p[5]), F(p[6]), F(p[7]), F(p[8])};
    c->StretchRect(rect, uv, p[9], F(p[10]));
    return p + 11;
}
// Corners of a recorded quad or triangle: positions and texture coordinates as float words, then one colour
// a corner, or one colour for all of them when the step is 0.
template <u32 N> struct S_2D_CORNERS {
    float positions[2 * N];
    float coordinates[2 * N];
    u32 colours[N];
};
template <u32 N> S_2D_CORNERS<N> ReadCorners(X corners, X uvs, const u32* colours, u32 colourStep) {
    S_2D_CORNERS<N> v;
    for (u32 i = 0; i < 2 * N; ++i) {
        v.positions[i] = F(corners[i]);
        v.coordinates[i] = F(uvs[i]);
    }
    for (u32 i = 0; i < N; ++i)
        v.colours[i] = colours[i * colourStep];
    return v;
}
// Quads: corners top-left, top-right, bottom-left, bottom-right as recorded.
void AddQuad(CRenderContext* c, X corners, X uvs, const u32* colours, u32 colourStep, float z) {
    const S_2D_CORNERS<4> v = ReadCorners<4>(corners, uvs, colours, colourStep);
    c->Draw2DQuadEx(v.positions, v.coordinates, v.colours, z);
}
X ExDraw2DQuad(CRenderContext* c, X p, u32, u32) {
    AddQuad(c, p + 1, p + 9, p + 17, 0, F(p[18]));
    return p + 19;
}
X ExDraw2DQuadEx(CRenderContext* c, X p, u32, u32) {
    AddQuad(c, p + 1, p + 9, p + 17, 1, F(p[21]));
    return p + 22;
}
void AddTriangle(CRenderContext* c, X corners, X uvs, const u32* colours, u32 colourStep, float z) {
    const S_2D_CORNERS<3> v = ReadCorners<3>(corners, uvs, colours, colourStep);
    c->Draw2DTriangleEx(v.positions, v.coordinates, v.colours, z);
}
X ExDraw2DTriangle(CRenderContext* c, X p, u32, u32) {
    AddTriangle(c, p + 1, p + 7, p + 13, 0, F(p[14]));
    return p + 15;
}
X ExDraw2DTriangleEx(CRenderContext* c, X p, u32, u32) {
    AddTriangle(c, p + 1, p + 7, p + 13, 1, F(p[16]));
    return p + 17;
}
X ExDraw2DLine(CRenderContext* c, X p, u32, u32) {
    c->Draw2DLine(F(p[1]), F(p[2]), F(p[3]), F(p[4]), p[5], F(p[6]));
    return p + 7;
}
// The command carries {x, y, width, height}; a texture with render targets is copied into its first target,
// any other texture with the raw copy.
CRenderTarget* FirstTarget(CTexture* texture) {
    return texture && texture->m_renderTargets && texture->m_renderTargetCount ? &texture->m_renderTargets[0]
                                                                               : nullptr;
}
X ExCopyRenderTargetToTexture(CRenderContext* c, X p, u32 t, u32) {
    const u32 index = TokenArgument(t);
    const s32 src[4] = {s32(p[1]), s32(p[2]), s32(p[3]), s32(p[4])};
    const s32 dst[4] = {s32(p[5]), s32(p[6]), s32(p[7]), s32(p[8])};
    CTexture* texture = ReadPointer<CTexture>(p + 9);
    if (CRenderTarget* target = FirstTarget(texture)) {
        const s32 a[4] = {src[0], src[1], RectEnd(src[0], src[2]), RectEnd(src[1], src[3])};
        const s32 b[4] = {dst[0], dst[1], RectEnd(dst[0], dst[2]), RectEnd(dst[1], dst[3])};
        c->CopyRenderTargetToTexture(index, a, target, b);
    } else {
        c->CopyTargetToTexture(c->GetCurrentRenderTargetAt(index), src, dst, texture);
    }
    return p + 11;
}
X ExCopyResource(CRenderContext* c, X p, u32, u32) {
    c->CopyResource(ReadPointer<d3d::ID3D11Resource>(p + 1), ReadPointer<d3d::ID3D11Resource>(p + 3));
    return p + 5;
}
X ExSetProfileEventsEnable(CRenderContext* c, X p, u32 t, u32) {
    c->SetProfileEventsEnable(TokenArgument(t) != 0);
    return p + 1;
}
X ExBeginProfileEvent(CRenderContext* c, X p, u32 t, u32) {
    const u32 n = TokenArgument(t);
    // The name is NUL-terminated inside its n words; a name without terminator is cut at the last byte.
    char text[1024];
    const u32 bytes = n * 4 < sizeof text ? n * 4 : sizeof text - 1;
    std::memcpy(text, p + 2, bytes);
    text[bytes] = 0;
    c->BeginProfileEvent(p[1], text);
    return p + 2 + n;
}
X ExEndProfileEvent(CRenderContext* c, X p, u32, u32) {
    c->EndProfileEvent();
    return p + 1;
}
X ExFenceSignal(CRenderContext*, X p, u32, u32) {
    // The owner thread polls this word; the release store publishes everything replayed before it.
    std::atomic_ref<u32>(*const_cast<u32*>(p + 1)).store(kSignalDone, std::memory_order_release);
    return p + 2;
}
X ExReapplyState(CRenderContext* c, X p, u32, u32) {
    c->ReapplyState();
    return p + 1;
}
X ExCallback(CRenderContext* c, X p, u32, u32) {
    DisplayListCallback fn = reinterpret_cast<DisplayListCallback>(static_cast<uintptr_t>(ReadU64(p + 1)));
    const S_CALLBACK_CONTEXT record{c->m_d3dContext, c};
    if (fn)
        fn(&record, ReadU64(p + 3));
    return p + 5;
}
X ExSkip(CRenderContext*, X p, u32 t, u32) {
    return p + 1 + TokenArgument(t);
}
X ExSetAlphaToCoverageEnable(CRenderContext* c, X p, u32 t, u32) {
    c->SetAlphaToCoverageEnable(TokenArgument(t) != 0);
    return p + 1;
}
X ExBeginSamplerUpdate(CRenderContext* c, X p, u32 t, u32) {
    c->BeginSamplerUpdate(TokenArgument(t));
    return p + 1;
}
X ExEndSamplerUpdate(CRenderContext* c, X p, u32 t, u32) {
    c->EndSamplerUpdate(TokenArgument(t));
    return p + 1;
}
X ExSetSamplerAddressModes(CRenderContext* c, X p, u32 t, u32) {
    c->SetSamplerAddressModes(TokenArgument(t), p[1] & 15, (p[1] >> 4) & 15, (p[1] >> 8) & 15);
    return p + 2;
}
X ExSetSamplerFilter(CRenderContext* c, X p, u32 t, u32) {
    c->SetSamplerFilter(TokenArgument(t), p[1] & 15, (p[1] >> 4) & 15, (p[1] >> 8) & 15);
    return p + 2;
}
X ExSetSamplerMipLODBias(CRenderContext* c, X p, u32 t, u32) {
    c->SetSamplerMipLODBias(TokenArgument(t), F(p[1]));
    return p + 2;
}
X ExSetSamplerMinLOD(CRenderContext* c, X p, u32 t, u32) {
    c->SetSamplerMinLOD(TokenArgument(t), p[1]);
    return p + 2;
}
X ExSetSamplerMaxAnisotropy(CRenderContext* c, X p, u32 t, u32) {
    c->SetSamplerMaxAnisotropy(TokenArgument(t), p[1]);
    return p + 2;
}
X ExEndQuery(CRenderContext* c, X p, u32, u32) {
    c->EndQuery(ReadPointer<d3d::ID3D11Query>(p + 1));
    return p + 3;
}
X ExSet2DScreenSize(CRenderContext* c, X p, u32, u32) {
    c->Set2DScreenSize(F(p[1]), F(p[2]));
    return p + 3;
}
X ExFlush2DBatch(CRenderContext* c, X p, u32, u32) {
    c->Flush2DBatch();
    return p + 1;
}
X ExSet2DColorScale(CRenderContext* c, X p, u32, u32) {
    const float s[4] = {F(p[1]), F(p[2]), F(p[3]), F(p[4])};
    c->Set2DColorScale(s);
    return p + 5;
}
X ExSetTexture(CRenderContext* c, X p, u32 t, u32) {
    const u32 a = TokenArgument(t);
    c->SetTexture(a & 0xFF, (a >> 8) & 0xFF, ReadPointer<CTexture>(p + 1));
    return p + 3;
}
X ExDrawIndexedInstancedIndirect(CRenderContext* c, X p, u32 t, u32) {
    c->DrawIndexedInstancedIndirect(s32(TokenArgument(t)), p[1], ReadPointer<CGPUBuffer>(p + 2));
    return p + 4;
}
X ExBeginOrEndQuery(CRenderContext* c, X p, u32 t, u32) {
    d3d::ID3D11Query* q = ReadPointer<d3d::ID3D11Query>(p + 1);
    if (TokenArgument(t) & 0x8000)
        c->EndQuery(q);
    else
        c->BeginQuery(q);
    return p + 3;
}
X ExCopyDepthTargetToTexture(CRenderContext* c, X p, u32, u32) {
    const s32 src[4] = {s32(p[1]), s32(p[2]), s32(p[3]), s32(p[4])};
    const s32 dst[4] = {s32(p[5]), s32(p[6]), s32(p[7]), s32(p[8])};
    CTexture* texture = ReadPointer<CTexture>(p + 9);
    if (CRenderTarget* target = FirstTarget(texture)) {
        const s32 a[4] = {src[0], src[1], RectEnd(src[0], src[2]), RectEnd(src[1], src[3])};
        const s32 b[4] = {dst[0], dst[1], RectEnd(dst[0], dst[2]), RectEnd(dst[1], dst[3])};
        c->CopyDepthTargetToTexture(a, target, b);
    } else {
        c->CopyTargetToTexture(c->GetCurrentDepthTarget(), src, dst, texture);
    }
    return p + 11;
}

} // namespace

const DisplayListExecutor kDisplayListExecutors[dl::kOpcodeCount] = {
    ExBeginScene,
    ExEndScene,
    ExPushRenderTargetSet,
    ExPopRenderTargets,
    ExClear,
    ExSetViewports,
    ExSetDepthWriteEnable,
    ExSetColorWriteMask,
    ExSetMultisampleEnable,
    ExSetAntialiasedLineEnable,
    ExSetBlendMode,
    ExSetBlendEnable,
    ExSetFillMode,
    ExSetShader,
    ExSetShader,
    ExSetShader,
    ExSetShader,
    ExSetShader,
    ExSetShader,
    ExSetScissorEnable,
    ExSetScissorRects,
    ExSetDepthTestEnable,
    ExSetDepthFunc,
    ExSetAlphaTestEnable,
    ExSetAlphaTestFunc,
    ExSetStencilEnable,
    ExSetStencilFunc,
    ExSetStencilOps,
    ExSetStencilWriteMask,
    ExSetCullMode,
    ExSetTextureAndSampler,
    ExSetOutputUAV,
    ExSetComputeUAV,
    ExSetShaderResource,
    ExSetDepthBiasEnable,
    ExSetDepthBias,
    ExSetClipPlaneMask,
    ExSetClipPlane,
    ExSetPointSpriteEnable,
    ExSetPointSize,
    ExSetVertexBuffer,
    ExSetIndexBuffer,
    ExSetVertexDeclaration,
    ExSetStreamOutputTarget,
    ExSetConstantBuffer,
    ExDraw,
    ExDrawIndexed,
    ExDrawIndexedAllInstanced,
    ExDrawIndexedInstanced,
    ExDrawInstanced,
    ExDrawInstancedIndirect,
    ExDrawAuto,
    ExDrawUserPrimitive,
    ExBeginComputeSection,
    ExEndComputeSection,
    ExDispatch,
    ExSetConstants,
    ExSetConstants,
    ExSetConstants,
    ExSetConstants,
    ExSetConstants,
    ExSetConstants,
    ExSetConstantRows,
    ExSetConstantRows,
    ExSetConstantRows,
    ExSetConstantRows,
    ExSetConstantRows,
    ExSetConstantRows,
    ExBegin2D,
    ExEnd2D,
    ExSet2DVertexFormat,
    ExSet2DVertexShader,
    ExDraw2DVertexBuffer,
    ExStretchRect,
    ExDraw2DQuad,
    ExDraw2DQuadEx,
    ExDraw2DTriangle,
    ExDraw2DTriangleEx,
    ExDraw2DLine,
    ExCopyRenderTargetToTexture,
    ExCopyResource,
    ExSetProfileEventsEnable,
    ExBeginProfileEvent,
    ExEndProfileEvent,
    ExFenceSignal,
    ExReapplyState,
    ExCallback,
    ExSkip,
    ExSetAlphaToCoverageEnable,
    ExBeginSamplerUpdate,
    ExEndSamplerUpdate,
    ExSetSamplerAddressModes,
    ExSetSamplerFilter,
    ExSetSamplerMipLODBias,
    ExSetSamplerMinLOD,
    ExSetSamplerMaxAnisotropy,
    ExEndQuery,
    ExEndQuery,
    ExSet2DScreenSize,
    ExFlush2DBatch,
    ExSet2DColorScale,
    ExSetTexture,
    ExDrawIndexedInstancedIndirect,
    ExBeginOrEndQuery,
    ExCopyDepthTargetToTexture,
};

bool ReplayDisplayList(CRenderContext* context, const u32* start, const u32* end, const u32** stoppedAt) {
    const u32* p = start;
    while (p < end) {
        // Validate the whole command before an executor reads it.
        const u32 size = GetCommandSize(p, end);
        const u32 token = *p;
        const u32 op = TokenOpcode(token);
        if (size == 0 || kDisplayListExecutors[op](context, p, token, op) != p + size) {
            if (stoppedAt)
                *stoppedAt = p;
            return false;
        }
        p += size;
    }
    return true;
}

} // namespace qhgl
