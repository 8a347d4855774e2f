// Render context: 2D mode with the built-in 2D programs, the batch of lines, triangles and quads in mapped
// ring buffers, prepared 2D vertex buffers with generated quad and fan indices, and the 2D constants.
#include "engine/gfx/device/device_memory.h"
#include "engine/gfx/device/gpu_buffer.h"
#include "engine/gfx/device/graphics_device.h"
#include "engine/gfx/device/render_context.h"
#include "engine/gfx/device/render_context_internal.h"
#include "engine/gfx/device/shader_program.h"

#include <algorithm>
#include <vector>

namespace qhgl {
namespace {

using namespace plat::d3d11;
using namespace render_context_detail;

constexpr u32 kMaxQuads16 = 16384; // 4 x quads - 1 must fit a 16-bit index

} // namespace

bool CRenderContext::Create2DBatch(u32 capacity, CGraphicsDevice* device) {
    m_builtin2DVertexShader = device->m_builtin2DVertexShader;
    if (m_builtin2DVertexShader)
        m_builtin2DVertexShader->AddReference();
    for (u32 i = 0; i < 10; ++i) {
        m_programs2D[i] = i == 5 ? m_customPixelShader2D : device->m_builtin2DPixelShaders[i];
        if (i != 5 && m_programs2D[i])
            m_programs2D[i]->AddReference();
    }
    m_vertexDeclaration2D = device->m_builtin2DVertexDeclaration;
    if (m_vertexDeclaration2D)
        AddReferenceUnderGlobalLock(m_vertexDeclaration2D);
    m_viewportConstant = device->m_viewportConstant;
    m_colorScaleConstant = device->m_colorScaleConstant;
    m_batchKind = 4;
    m_batchVertices = nullptr;
    m_batchIndices = nullptr;
    m_batchVertexStart = m_batchVertexEnd = m_batchIndexStart = m_batchIndexEnd = 0;
    if (!capacity)
        return true;
    D3D11_BUFFER_DESC bd;
    bd.ByteWidth = capacity * u32(sizeof(S_VERTEX_2D));
    bd.Usage = D3D11_USAGE_DYNAMIC;
    bd.BindFlags = D3D11_BIND_VERTEX_BUFFER;
    bd.CPUAccessFlags = D3D11_CPU_ACCESS_WRITE;
    const HRESULT hr = device->D3DDevice()->CreateBuffer(&bd, nullptr, &m_batchVertexBuffer);
    if (FAILED(hr)) {
        device->ReportError(hr);
        return false;
    }
    // The context's own stream: kept out of the video-memory counters.
    m_batchBufferObject = device->WrapVertexBuffer(m_batchVertexBuffer, bd.ByteWidth, true, true);
    if (!m_batchBufferObject)
        return false;
    m_batchVertexCapacity = capacity;
    if (capacity > 3) {
        m_batchIndexCapacity = capacity / 4 * 6;
        m_batchIndexBuffer = device->CreateIndexBuffer(nullptr, m_batchIndexCapacity * 2, 1, 1);
        if (!m_batchIndexBuffer) {
            m_batchIndexCapacity = 0;
            return false;
        }
    }
    return true;
}

void CRenderContext::Release2DBatch() {
    if (m_batchVertices && m_d3dContext)
        m_d3dContext->Unmap(m_batchVertexBuffer, 0);
    if (m_batchIndices && m_d3dContext && m_batchIndexBuffer)
        m_d3dContext->Unmap(m_batchIndexBuffer->m_buffer, 0);
    m_batchVertices = nullptr;
    m_batchIndices = nullptr;
    if (m_builtin2DVertexShader)
        m_builtin2DVertexShader->Release();
    m_builtin2DVertexShader = nullptr;
    for (u32 i = 0; i < 10; ++i) {
        if (i != 5 && m_programs2D[i])
            m_programs2D[i]->Release();
        m_programs2D[i] = nullptr;
    }
    if (m_vertexDeclaration2D)
        ReleaseEngineObjectRef(m_vertexDeclaration2D);
    m_vertexDeclaration2D = nullptr;
    SafeRelease(m_batchVertexBuffer);
    for (CResource** r : {reinterpret_cast<CResource**>(&m_batchBufferObject),
                          reinterpret_cast<CResource**>(&m_batchIndexBuffer),
                          reinterpret_cast<CResource**>(&m_quadIndexBuffer),
                          reinterpret_cast<CResource**>(&m_fanIndexBuffer)}) {
        if (*r)
            (*r)->Release();
        *r = nullptr;
    }
    m_quadIndexCapacity = m_fanIndexCapacity = 0;
    m_batchVertexCapacity = m_batchIndexCapacity = 0;
    m_batchVertexStart = m_batchVertexEnd = m_batchIndexStart = m_batchIndexEnd = 0;
}

void CRenderContext::Update2DViewportConstant(const s32 rect[4]) {
    if (!m_viewportConstant)
        return;
    const float w = rect[2] ? float(rect[2]) : 1.0f, h = rect[3] ? float(rect[3]) : 1.0f;
    const float constant[4] = {2.0f * m_screenScale2D[0] / w, -2.0f * m_screenScale2D[1] / h, -1.0f, 1.0f};
    WriteConstant(E_STAGE_VERTEX, m_viewportConstant, constant, 16);
}

void CRenderContext::Refresh2DViewportConstant() {
    if (!m_boundVertexShader || m_boundVertexShader != m_builtin2DVertexShader)
        return;
    const S_RENDER_TARGET_SET* set = TopRenderTargetSet();
    const s32 none[4] = {0, 0, 1, 1};
    Update2DViewportConstant(set ? set->viewportRects[0] : none);
}

void CRenderContext::Write2DConstants() {
    if (!m_boundVertexShader || m_boundVertexShader != m_builtin2DVertexShader)
        return;
    Refresh2DViewportConstant();
    if (m_colorScaleConstant)
        WriteConstant(E_STAGE_VERTEX, m_colorScaleConstant, m_colorScale2D, 16);
}

void CRenderContext::Begin2D() {
    m_saved2DDepthTest = m_depthTestEnable;
    m_saved2DCullMode = m_cullMode;
    m_saved2DStreamOffset = m_streamOffset[0];
    m_saved2DStreamStride = m_streamStride[0];
    m_saved2DStreamBuffer = m_streamBuffer[0];
    m_saved2DClipPlaneMask = m_clipPlaneMask;
    m_saved2DVertexDeclaration = m_vertexDeclaration;
    m_saved2DIndexBuffer = m_boundIndexBuffer;
    if (m_depthTestEnable)
        SetDepthTestEnable(false);
    if (m_cullMode != 1)
        SetCullMode(1);
    SetClipPlaneMask(0);
    SetVertexShader(m_vertexShader2DOverride ? m_vertexShader2DOverride : m_builtin2DVertexShader);
    SetPixelShader(m_pixelFormat2D >= 0 && m_pixelFormat2D < 10 ? m_programs2D[m_pixelFormat2D] : nullptr);
    if (m_vertexDeclaration != m_vertexDeclaration2D) {
        m_vertexDeclaration = m_vertexDeclaration2D;
        m_dirtyStates |= E_DIRTY_INPUT_LAYOUT;
    }
    Write2DConstants();
    // The 3D tessellation and geometry stages stay cached, only unbound, for the return to 3D.
    if (m_boundHullShader)
        m_d3dContext->HSSetShader(nullptr, nullptr, 0);
    if (m_boundDomainShader)
        m_d3dContext->DSSetShader(nullptr, nullptr, 0);
    if (m_boundGeometryShader)
        m_d3dContext->GSSetShader(nullptr, nullptr, 0);
    m_in2D = 1;
}

void CRenderContext::End2D() {
    if (Is2DBatchOpen())
        Flush2DBatch();
    if (!m_in2D)
        return; // nothing was saved to put back
    m_in2D = 0;
    SetDepthTestEnable(m_saved2DDepthTest != 0);
    SetCullMode(m_saved2DCullMode);
    SetClipPlaneMask(m_saved2DClipPlaneMask);
    SetVertexBuffer(0, m_saved2DStreamBuffer, u32(m_saved2DStreamStride), m_saved2DStreamOffset, 1);
    m_saved2DStreamBuffer = nullptr;
    if (m_vertexDeclaration != m_saved2DVertexDeclaration) {
        m_vertexDeclaration = m_saved2DVertexDeclaration;
        m_dirtyStates |= E_DIRTY_INPUT_LAYOUT;
    }
    m_saved2DVertexDeclaration = nullptr;
    if (m_saved2DIndexBuffer != m_boundIndexBuffer)
        SetIndexBuffer(m_saved2DIndexBuffer);
    m_saved2DIndexBuffer = nullptr;
    // The next 3D draw sets both programs itself.
    UnbindProgram(m_d3dContext, m_boundVertexShader, &ID3D11DeviceContext::VSSetShader);
    UnbindProgram(m_d3dContext, m_boundPixelShader, &ID3D11DeviceContext::PSSetShader);
    if (m_boundHullShader)
        m_d3dContext->HSSetShader(m_boundHullShader->GetShader(), nullptr, 0);
    if (m_boundDomainShader)
        m_d3dContext->DSSetShader(m_boundDomainShader->GetShader(), nullptr, 0);
    if (m_boundGeometryShader)
        m_d3dContext->GSSetShader(m_boundGeometryShader->GetShader(), nullptr, 0);
}

void CRenderContext::Set2DVertexFormat(s32 index, CPixelShaderProgram* custom) {
    if (index != m_pixelFormat2D) {
        if (Is2DBatchOpen())
            Flush2DBatch();
        m_pixelFormat2D = index;
    }
    if (custom != m_customPixelShader2D) {
        if (index == 5 && Is2DBatchOpen())
            Flush2DBatch();
        m_customPixelShader2D = custom;
        m_programs2D[5] = custom;
    }
    if (m_in2D)
        SetPixelShader(index >= 0 && index < 10 ? m_programs2D[index] : nullptr);
}

void CRenderContext::Set2DVertexShader(CVertexShaderProgram* custom) {
    if (custom == m_vertexShader2DOverride)
        return;
    m_vertexShader2DOverride = custom;
    if (!m_in2D)
        return;
    SetVertexShader(custom ? custom : m_builtin2DVertexShader);
    if (!custom)
        Write2DConstants();
}

void CRenderContext::Set2DScreenSize(float x, float y) {
    if (x == m_screenScale2D[0] && y == m_screenScale2D[1])
        return;
    if (Is2DBatchOpen())
        Flush2DBatch();
    m_screenScale2D[0] = x;
    m_screenScale2D[1] = y;
    if (m_in2D)
        Refresh2DViewportConstant();
}

void CRenderContext::Set2DColorScale(const float scale[4]) {
    if (std::equal(scale, scale + 4, m_colorScale2D))
        return;
    if (Is2DBatchOpen())
        Flush2DBatch();
    std::copy(scale, scale + 4, m_colorScale2D);
    if (m_in2D && m_boundVertexShader && m_boundVertexShader == m_builtin2DVertexShader &&
        m_colorScaleConstant)
        WriteConstant(E_STAGE_VERTEX, m_colorScaleConstant, m_colorScale2D, 16);
}

void CRenderContext::Set2DDefaultStates() {
    SetBlendEnable(0, true);
    SetBlendModeAllTargets(0x554400);
    SetAlphaTestEnable(false);
    SetAlphaTestFunc(4, 100);
    SetDepthTestEnable(true);
    SetDepthFunc(3);
    SetDepthWriteEnable(true);
    SetStencilEnable(false);
    SetFillMode(3);
    SetCullMode(1);
    SetColorWriteMask(0, true, true, true, true);
    Set2DVertexFormat(4, nullptr);
}

bool CRenderContext::Map2DBatch() {
    if (!m_batchVertexBuffer)
        return false;
    D3D11_MAPPED_SUBRESOURCE vertices{}, indices{};
    const D3D11_MAP vertexMode =
        m_batchVertexStart == 0 ? D3D11_MAP_WRITE_DISCARD : D3D11_MAP_WRITE_NO_OVERWRITE;
    HRESULT hr = m_d3dContext->Map(m_batchVertexBuffer, 0, vertexMode, 0, &vertices);
    if (hr == D3D11_ERROR_DEFERRED_CONTEXT_MAP_WITHOUT_INITIAL_DISCARD) {
        // A new command list of a deferred context must discard first: the ring restarts at 0.
        m_batchVertexStart = m_batchVertexEnd = m_batchIndexStart = m_batchIndexEnd = 0;
        hr = m_d3dContext->Map(m_batchVertexBuffer, 0, D3D11_MAP_WRITE_DISCARD, 0, &vertices);
    }
    if (FAILED(hr))
        return false;
    if (m_batchIndexBuffer) {
        const D3D11_MAP indexMode =
            m_batchIndexStart == 0 ? D3D11_MAP_WRITE_DISCARD : D3D11_MAP_WRITE_NO_OVERWRITE;
        hr = m_d3dContext->Map(m_batchIndexBuffer->m_buffer, 0, indexMode, 0, &indices);
        if (hr == D3D11_ERROR_DEFERRED_CONTEXT_MAP_WITHOUT_INITIAL_DISCARD) {
            m_batchIndexStart = m_batchIndexEnd = 0;
            hr = m_d3dContext->Map(m_batchIndexBuffer->m_buffer, 0, D3D11_MAP_WRITE_DISCARD, 0, &indices);
        }
        if (FAILED(hr)) {
            m_d3dContext->Unmap(m_batchVertexBuffer, 0);
            return false;
        }
    }
    m_batchVertices = static_cast<S_VERTEX_2D*>(vertices.pData);
    m_batchIndices = static_cast<u16*>(indices.pData);
    return true;
}

bool CRenderContext::Reserve2D(u32 kind, u32 vertices, u32 indices) {
    if (!m_batchVertexBuffer || vertices > m_batchVertexCapacity || indices > m_batchIndexCapacity)
        return false;
    const bool full = m_batchVertexEnd + vertices > m_batchVertexCapacity ||
                      m_batchIndexEnd + indices > m_batchIndexCapacity;
    if (full || m_batchKind != kind) {
        if (Is2DBatchOpen())
            Flush2DBatch();
        m_batchKind = kind;
        if (full)
            m_batchVertexStart = m_batchVertexEnd = m_batchIndexStart = m_batchIndexEnd = 0;
    }
    return Is2DBatchOpen() || Map2DBatch();
}

void CRenderContext::Flush2DBatch() {
    if (!m_batchVertices)
        return;
    m_d3dContext->Unmap(m_batchVertexBuffer, 0);
    if (m_batchIndices)
        m_d3dContext->Unmap(m_batchIndexBuffer->m_buffer, 0);
    m_batchVertices = nullptr;
    m_batchIndices = nullptr;
    SetVertexBuffer(0, m_batchBufferObject, sizeof(S_VERTEX_2D), 0, 1);
    if (m_batchIndexBuffer && m_boundIndexBuffer != m_batchIndexBuffer)
        SetIndexBuffer(m_batchIndexBuffer);
    bool drawn = false;
    if (m_batchKind == 1) {
        const s32 format = m_pixelFormat2D;
        CPixelShaderProgram* custom = m_customPixelShader2D;
        Set2DVertexFormat(0, custom);
        if (PrepareDraw(1)) {
            m_d3dContext->Draw(m_batchVertexEnd - m_batchVertexStart, m_batchVertexStart);
            drawn = true;
        }
        Set2DVertexFormat(format, custom);
    } else if (PrepareDraw(3)) {
        m_d3dContext->DrawIndexed(m_batchIndexEnd - m_batchIndexStart, m_batchIndexStart, 0);
        drawn = true;
    }
    if (drawn)
        ++m_drawCount2D;
    m_batchVertexStart = m_batchVertexEnd;
    m_batchIndexStart = m_batchIndexEnd;
}

void CRenderContext::Draw2DLine(float x0, float y0, float x1, float y1, u32 colour, float z) {
    if (!Reserve2D(1, 2, 0))
        return;
    S_VERTEX_2D* v = m_batchVertices + m_batchVertexEnd;
    v[0].x = x0 + 0.5f, v[0].y = y0 + 0.5f, v[0].z = z, v[0].colour = colour;
    v[1].x = x1 + 0.5f, v[1].y = y1 + 0.5f, v[1].z = z, v[1].colour = colour;
    m_batchVertexEnd += 2;
}

void CRenderContext::Append2DTriangle(const S_VERTEX_2D corners[3]) {
    if (!Reserve2D(3, 3, 3))
        return;
    const u32 b = m_batchVertexEnd;
    for (u32 i = 0; i < 3; ++i)
        m_batchVertices[b + i] = corners[i];
    u16* index = m_batchIndices + m_batchIndexEnd;
    index[0] = u16(b), index[1] = u16(b + 1), index[2] = u16(b + 2);
    m_batchVertexEnd += 3;
    m_batchIndexEnd += 3;
}

void CRenderContext::Draw2DTriangleEx(const float positions[6], const float uvs[6], const u32 colours[3],
                                      float z) {
    S_VERTEX_2D corners[3];
    for (u32 i = 0; i < 3; ++i)
        corners[i] = {positions[2 * i], positions[2 * i + 1], z, colours[i], uvs[2 * i], uvs[2 * i + 1]};
    Append2DTriangle(corners);
}

void CRenderContext::Draw2DTriangleExInt(const s32 positions[6], const float uvs[6], const u32 colours[3],
                                         float z) {
    float p[6];
    for (u32 i = 0; i < 6; ++i)
        p[i] = float(positions[i]);
    Draw2DTriangleEx(p, uvs, colours, z);
}

void CRenderContext::Draw2DTriangleInt(const s32 positions[6], const float uvs[6], u32 colour, float z) {
    const u32 colours[3] = {colour, colour, colour};
    Draw2DTriangleExInt(positions, uvs, colours, z);
}

void CRenderContext::Draw2DQuadExInt(const s32 positions[8], const float uvs[8], const u32 colours[4],
                                     float z) {
    float p[8];
    for (u32 i = 0; i < 8; ++i)
        p[i] = float(positions[i]);
    Draw2DQuadEx(p, uvs, colours, z);
}

void CRenderContext::Draw2DQuadInt(const s32 positions[8], const float uvs[8], u32 colour, float z) {
    const u32 colours[4] = {colour, colour, colour, colour};
    Draw2DQuadExInt(positions, uvs, colours, z);
}

void CRenderContext::Draw2DTriangle(const float positions[6], const float uvs[6], u32 colour, float z) {
    const u32 colours[3] = {colour, colour, colour};
    Draw2DTriangleEx(positions, uvs, colours, z);
}

void CRenderContext::Draw2DQuadEx(const float positions[8], const float uvs[8], const u32 colours[4],
                                  float z) {
    if (!Reserve2D(3, 4, 6))
        return;
    const u32 b = m_batchVertexEnd;
    // Written as corners 0, 2, 3, 1 so that the indices below make (0, 2, 3) and (0, 3, 1).
    const u32 order[4] = {0, 2, 3, 1};
    for (u32 k = 0; k < 4; ++k) {
        const u32 c = order[k];
        m_batchVertices[b + k] = {positions[2 * c], positions[2 * c + 1], z,
                                  colours[c],       uvs[2 * c],           uvs[2 * c + 1]};
    }
    u16* index = m_batchIndices + m_batchIndexEnd;
    const u16 first = u16(b);
    index[0] = first, index[1] = u16(first + 1), index[2] = u16(first + 2);
    index[3] = first, index[4] = u16(first + 2), index[5] = u16(first + 3);
    m_batchVertexEnd += 4;
    m_batchIndexEnd += 6;
}

void CRenderContext::Draw2DQuad(const float positions[8], const float uvs[8], u32 colour, float z) {
    const u32 colours[4] = {colour, colour, colour, colour};
    Draw2DQuadEx(positions, uvs, colours, z);
}

void CRenderContext::StretchRect(const float rect[4], const float uv[4], u32 colour, float z) {
    const float positions[8] = {rect[0], rect[1], rect[2], rect[1], rect[0], rect[3], rect[2], rect[3]};
    const float uvs[8] = {uv[0], uv[1], uv[2], uv[1], uv[0], uv[3], uv[2], uv[3]};
    Draw2DQuad(positions, uvs, colour, z);
}

void CRenderContext::StretchRectInt(const s32 rect[4], const float uv[4], u32 colour, float z) {
    const float r[4] = {float(rect[0]), float(rect[1]), float(rect[2]), float(rect[3])};
    StretchRect(r, uv, colour, z);
}

void CRenderContext::Add2DTriangles(const S_VERTEX_2D* vertices, u32 count) {
    for (u32 i = 0; i + 3 <= count; i += 3)
        Append2DTriangle(vertices + i);
}

bool CRenderContext::EnsureQuadIndices(u32 quads) {
    if (m_quadIndexBuffer && m_quadIndexCapacity >= quads)
        return true;
    if (m_quadIndexBuffer)
        m_quadIndexBuffer->Release();
    m_quadIndexBuffer = nullptr;
    m_quadIndexCapacity = 0;
    CGraphicsDevice* device = Device();
    if (!device || quads == 0 || quads > kMaxQuads16)
        return false;
    std::vector<u16> indices(size_t(quads) * 6);
    for (u32 i = 0; i < quads; ++i) {
        u16* q = &indices[size_t(i) * 6];
        const u16 b = u16(4 * i);
        q[0] = b, q[1] = u16(b + 1), q[2] = u16(b + 2), q[3] = b, q[4] = u16(b + 2), q[5] = u16(b + 3);
    }
    m_quadIndexBuffer = device->CreateIndexBuffer(indices.data(), u32(indices.size() * 2), 1, 0);
    if (!m_quadIndexBuffer)
        return false;
    m_quadIndexCapacity = quads;
    return true;
}

bool CRenderContext::EnsureFanIndices(u32 vertices) {
    if (m_fanIndexBuffer && m_fanIndexCapacity >= vertices)
        return true;
    if (m_fanIndexBuffer)
        m_fanIndexBuffer->Release();
    m_fanIndexBuffer = nullptr;
    m_fanIndexCapacity = 0;
    CGraphicsDevice* device = Device();
    if (!device || vertices < 3 || vertices > 65536)
        return false;
    std::vector<u16> indices(size_t(vertices - 2) * 3);
    for (u32 j = 0; j + 2 < vertices; ++j) {
        indices[size_t(j) * 3] = 0;
        indices[size_t(j) * 3 + 1] = u16(j + 1);
        indices[size_t(j) * 3 + 2] = u16(j + 2);
    }
    m_fanIndexBuffer = device->CreateIndexBuffer(indices.data(), u32(indices.size() * 2), 1, 0);
    if (!m_fanIndexBuffer)
        return false;
    m_fanIndexCapacity = vertices;
    return true;
}

void CRenderContext::Draw2DVertexBuffer(CAppendVertexBuffer* buffer, u32 start, u32 count) {
    if (!buffer || !buffer->m_vertexBuffer)
        return;
    if (Is2DBatchOpen())
        Flush2DBatch();
    SetVertexBuffer(0, buffer->m_vertexBuffer, sizeof(S_VERTEX_2D), 0, 1);
    bool drawn = false;
    switch (buffer->m_primitiveKind) {
    case 6:
        if (!EnsureQuadIndices(count / 4))
            return;
        SetIndexBuffer(m_quadIndexBuffer);
        if ((drawn = PrepareDraw(3)))
            m_d3dContext->DrawIndexed(count / 4 * 6, 0, 0);
        break;
    case 5:
        if (!EnsureFanIndices(count))
            return;
        SetIndexBuffer(m_fanIndexBuffer);
        if ((drawn = PrepareDraw(3)))
            m_d3dContext->DrawIndexed(3 * count - 6, 0, 0);
        break;
    case 8:
        return;
    case 7:
        if ((drawn = PrepareDraw(4)))
            m_d3dContext->Draw(count & ~3u, start);
        break;
    default:
        if ((drawn = PrepareDraw(buffer->m_primitiveKind)))
            m_d3dContext->Draw(count, start);
        break;
    }
    if (drawn)
        ++m_drawCount2D;
}

} // namespace qhgl
