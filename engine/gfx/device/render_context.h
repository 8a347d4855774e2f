// A render context drives one Direct3D context: immediate operations that display-list commands call,
// the render-state cache with its packed keys, bindings, the render-target stack and the 2D batch.
#pragma once

#include "engine/core/resource.h"
#include "engine/gfx/device/device_types.h"
#include "engine/gfx/device/state_cache.h"

#include <cstdarg>
#include <vector>

namespace qhgl {

class CLockObject;
class CGraphicsDevice;
class CShaderProgram;
class CVertexShaderProgram;
class CHullShaderProgram;
class CDomainShaderProgram;
class CGeometryShaderProgram;
class CPixelShaderProgram;
class CComputeShaderProgram;
class CVertexDeclaration;
class CVertexBuffer;
class CIndexBuffer;
class CConstantBuffer;
class CGPUBuffer;
class CAppendVertexBuffer;
class CTexture;
class CRenderTarget;
class IOutputStream;

inline constexpr u64 kNoSamplerKey = ~0ull;

struct S_TEXTURE;

// Per-stage binding entry points: rows views, samplers, constant buffers; columns the six stages in the
// device layer's stage order. Every entry takes (context, first slot, count, array of interface pointers).
using StageEntryPoint = void (*)(d3d::ID3D11DeviceContext* context, u32 firstSlot, u32 count,
                                 void* const* objects);
enum E_STAGE_ENTRY_ROW : u32 {
    E_STAGE_ENTRY_VIEWS = 0,
    E_STAGE_ENTRY_SAMPLERS = 1,
    E_STAGE_ENTRY_CONSTANTS = 2
};
extern const StageEntryPoint StageEntryPoints[3][kStageCount];

// Viewport as the engine keeps it: size first, then position and depth range.
struct S_ENGINE_VIEWPORT {
    s32 width, height, x, y;
    float minDepth, maxDepth;
};

// One entry of the render-target stack. The rectangles are {x, y, width, height}; on the immediate context
// they live in the reference target (viewports stay with the target), elsewhere in the entry itself.
struct S_RENDER_TARGET_SET {
    u32 colorTargetCount;
    u32 viewportCount;
    CRenderTarget* depthTarget;
    CRenderTarget* colorTargets[8];
    CRenderTarget* referenceTarget; // first colour target, else the depth target: the size of the set
    s32 (*scissorRects)[4];
    s32 (*viewportRects)[4];
    s32 localScissorRects[16][4];
    s32 localViewportRects[16][4];
};

// One 2D vertex: position, packed colour, texture coordinate.
struct S_VERTEX_2D {
    float x, y, z;
    u32 colour;
    float u, v;
};
static_assert(sizeof(S_VERTEX_2D) == 24);

class CRenderContext : public CLockedResource {
public:
    CRenderContext();
    ~CRenderContext() override;

    // Virtual operations of the context family (deleting destructor first, then these).
    void DeleteThis() override;
    virtual bool InitContext(const S_CONTEXT_PARAMS& params, IMemoryAllocator* allocator, CLockObject* lock,
                             S_RENDER_TARGET_SET* stackEntries);
    virtual bool InitDisplayLists(const S_DISPLAY_LIST_PARAMS& params, CGraphicsDevice* device,
                                  u32 frameSlotCount);
    virtual void ShutdownDisplayLists();
    virtual bool ResizeConstantBufferShadow(u32 stage, u32 slot, u32 oldSize, u32 newSize);

    // ---- Render-state cache ----
    void ResetRenderStates();
    void SetCullMode(s32 mode);
    void SetFillMode(s32 mode);
    void SetScissorEnable(bool on);
    void SetMultisampleEnable(bool on);
    void SetAntialiasedLineEnable(bool on);
    void SetDepthBiasEnable(bool on);
    void SetDepthBias(float slope, float bias);
    void SetBlendMode(u32 target, u32 mode);
    void SetBlendModeAllTargets(u32 mode);
    void SetBlendEnable(u32 target, bool on);
    void SetColorWriteMask(u32 target, bool red, bool green, bool blue, bool alpha);
    void SetColorWriteRGBA(u32 target, bool rgb, bool alpha) {
        SetColorWriteMask(target, rgb, rgb, rgb, alpha);
    }
    void SetAlphaToCoverageEnable(bool on);
    void SetDepthTestEnable(bool on);
    void SetDepthWriteEnable(bool on);
    void SetDepthFunc(s32 code);
    void SetStencilEnable(bool on);
    void SetStencilFunc(s32 code, u32 ref, u32 readMask);
    void SetStencilOps(s32 fail, s32 depthFail, s32 pass);
    void SetStencilWriteMask(u32 mask);
    void SetAlphaTestEnable(bool on);
    void SetAlphaTestFunc(s32 code, s32 ref);
    void SetClipPlaneMask(u32 mask);
    void SetClipPlane(u32 index, const float plane[4]);
    void SetPointSpriteEnable(s32 value);
    void SetPointSize(float size);
    bool PrepareDraw(s32 kind);
    void RefreshDepthBias();

    // ---- Bindings ----
    void SetVertexShader(CVertexShaderProgram* program);
    void SetPixelShader(CPixelShaderProgram* program);
    void SetGeometryShader(CGeometryShaderProgram* program);
    void SetHullShader(CHullShaderProgram* program);
    void SetDomainShader(CDomainShaderProgram* program);
    void SetComputeShader(CComputeShaderProgram* program);
    void SetTextureAndSampler(u32 stage, u32 slot, u64 samplerKey, d3d::ID3D11ShaderResourceView* view);
    // Record forms: a null record unbinds the slot; a record without the view for its reading mode
    // leaves the slot as it was.
    void SetTextureAndSampler(u32 stage, u32 slot, const S_TEXTURE* record);
    void SetTextureWithFormat(u32 stage, u32 slot, S_TEXTURE* record, s32 format);
    void SetTextureSubresource(u32 stage, u32 slot, CTexture* texture, u32 targetIndex);
    void SetTexture(u32 stage, u32 slot, CTexture* texture);
    void SetShaderResource(u32 stage, u32 slot, CGPUBuffer* buffer);
    void SetComputeUAV(u32 slot, d3d::ID3D11UnorderedAccessView* view);
    void SetOutputUAV(u32 slot, d3d::ID3D11UnorderedAccessView* view);
    void SetVertexBuffer(u32 stream, CVertexBuffer* buffer, u32 stride, u32 offset, u32 step);
    void SetIndexBuffer(CIndexBuffer* buffer);
    void SetVertexDeclaration(CVertexDeclaration* declaration);
    void SetStreamOutputTarget(u32 index, d3d::ID3D11Buffer* buffer, u32 offset);
    void SetConstantBuffer(u32 stage, u32 slot, CConstantBuffer* buffer);
    void WriteConstant(u32 stage, u32 location, const void* data, u32 bytes);
    // Writes the effective clip planes (as many as the program declares, at most 8) into the program's
    // clip-plane constants of `stage`; answers the dirty bit of the slot written, 0 when nothing was.
    u32 UploadClipPlanes(CVertexShaderProgram* program, u32 stage);
    u32 UploadClipPlanes(CGeometryShaderProgram* program, u32 stage);
    u32 UploadClipPlanes(CDomainShaderProgram* program, u32 stage);
    void SetConstants(u32 stage, u32 location, const u32* words, u32 count);
    void SetConstantRows(u32 stage, u32 location, u32 bytesPerRow, u32 firstRow, u32 rowCount,
                         const void* data);
    void UploadConstantBuffers(u32 stage, CShaderProgram* program);
    void BeginSamplerUpdate(u32 stage);
    void EndSamplerUpdate(u32 stage);
    void SetSamplerAddressModes(u32 stage, u32 u, u32 v, u32 w);
    void SetSamplerFilter(u32 stage, u32 mag, u32 min, u32 mip);
    void SetSamplerMipLODBias(u32 stage, float bias);
    void SetSamplerMinLOD(u32 stage, u32 level);
    void SetSamplerMaxAnisotropy(u32 stage, u32 index);

    // ---- Targets, viewports, clears ----
    // Checks and pushes a set without binding it; null when the stack is full or the targets differ in size,
    // array size or sample count.
    S_RENDER_TARGET_SET* PushRenderTargetSet(CRenderTarget* const* colour, CRenderTarget* depth, u32 count);
    void PopRenderTargets(u32 flags);
    void ApplyRenderTargets();
    void DiscardRenderTargetSet();
    void ClearRenderTargetEntry();
    void ApplyViewports(u32 count, const s32 (*rects)[4]);
    void ApplyScissorRects(u32 count, const s32 (*rects)[4]);
    // Leaves the set with its first viewport and scissor rectangle only, and applies both.
    void ApplyFirstViewport(S_RENDER_TARGET_SET& set);
    void SetViewports(u32 count, const S_ENGINE_VIEWPORT* viewports);
    void RestoreViewport(const S_ENGINE_VIEWPORT& viewport);
    void SetScissorRects(u32 count, const s32 (*rects)[4]);
    void SetScissorRect(const s32 rect[4]);
    // Viewport 0 and scissor 0 of the top set: the whole reference target, or the given rectangles.
    void SetWholeTargetViewport();
    void SetViewportAndScissor(const s32 viewport[4], const s32 scissor[4]);
    // Flags: bits 0-3 colour, bit 4 depth, bit 5 stencil. Colour bytes from the low end: red, green, blue,
    // alpha.
    void Clear(u32 flags, u32 colour, float depth, u32 stencil);
    bool PushRenderTargetSetAndClear(CRenderTarget* const* colour, CRenderTarget* depth, u32 count,
                                     bool fullTarget, u32 flags, u32 colourWord, float depthValue,
                                     u32 stencil);
    bool PushColorTargetsAndClear(CRenderTarget* const* colour, u32 count, bool fullTarget, u32 flags,
                                  u32 colourWord);
    bool PushColorAndDepthTargetsAndClear(CRenderTarget* const* colour, CRenderTarget* depth, u32 count,
                                          bool fullTarget, u32 flags, u32 colourWord, float depthValue,
                                          u32 stencil);
    bool PushDepthTargetAndClear(CRenderTarget* depth, bool fullTarget, u32 flags, float depthValue,
                                 u32 stencil);
    // The current set; neutral values when the stack is empty.
    u32 GetCurrentRenderTargetCount() const;
    CRenderTarget* GetCurrentDepthTarget() const;
    CRenderTarget* GetCurrentRenderTargetAt(u32 index) const;
    void GetCurrentScissorRect(s32 rect[4]) const;
    void GetCurrentScissorRectAt(u32 index, s32 rect[4]) const;
    S_ENGINE_VIEWPORT GetCurrentViewport() const;
    S_ENGINE_VIEWPORT GetCurrentViewportAt(u32 index) const;
    u32 GetCurrentViewportCount() const;
    S_RENDER_TARGET_SET* TopRenderTargetSet() const;

    // ---- Draws and dispatch ----
    void Draw(s32 kind, u32 start, u32 count);
    void DrawIndexed(s32 kind, u32 start, u32 count);
    void DrawIndexedAllInstanced(s32 kind, u32 instances);
    void DrawIndexedInstanced(s32 kind, u32 start, u32 count, u32 instances);
    void DrawInstanced(s32 kind, u32 verticesPerInstance, u32 instances, u32 start, u32 startInstance);
    void DrawInstancedIndirect(s32 kind, u32 offset, CGPUBuffer* arguments);
    void DrawIndexedInstancedIndirect(s32 kind, u32 offset, CGPUBuffer* arguments);
    void DrawAuto(s32 kind);
    void DrawUserPrimitive(s32 kind, u32 count, const void* vertices, u32 stride);
    void BeginComputeSection();
    void EndComputeSection();
    void Dispatch(u32 x, u32 y, u32 z);

    // ---- 2D drawing ----
    // Positions in pixels of the virtual 2D screen; quads give their corners top-left, top-right,
    // bottom-left, bottom-right, with texture coordinates and colours following the corners.
    void Begin2D();
    void End2D();
    void Set2DVertexFormat(s32 index, CPixelShaderProgram* custom);
    void Set2DVertexShader(CVertexShaderProgram* custom);
    void Set2DScreenSize(float x, float y);
    void Set2DColorScale(const float scale[4]);
    void Set2DDefaultStates();
    void Flush2DBatch();
    bool Map2DBatch();
    void Draw2DLine(float x0, float y0, float x1, float y1, u32 colour, float z);
    void Draw2DTriangleEx(const float positions[6], const float uvs[6], const u32 colours[3], float z);
    void Draw2DTriangle(const float positions[6], const float uvs[6], u32 colour, float z);
    void Draw2DQuadEx(const float positions[8], const float uvs[8], const u32 colours[4], float z);
    void Draw2DQuad(const float positions[8], const float uvs[8], u32 colour, float z);
    void Draw2DTriangleInt(const s32 positions[6], const float uvs[6], u32 colour, float z);
    void Draw2DTriangleExInt(const s32 positions[6], const float uvs[6], const u32 colours[3], float z);
    void Draw2DQuadInt(const s32 positions[8], const float uvs[8], u32 colour, float z);
    void Draw2DQuadExInt(const s32 positions[8], const float uvs[8], const u32 colours[4], float z);
    void Append2DTriangle(const S_VERTEX_2D corners[3]);
    void StretchRect(const float rect[4], const float uv[4], u32 colour, float z);
    void StretchRectInt(const s32 rect[4], const float uv[4], u32 colour, float z);
    void Draw2DVertexBuffer(CAppendVertexBuffer* buffer, u32 start, u32 count);
    void Update2DViewportConstant(const s32 rect[4]);
    // Appends whole triangles of prepared 2D vertices (count / 3 of them).
    void Add2DTriangles(const S_VERTEX_2D* vertices, u32 count);
    bool Is2DBatchOpen() const { return m_batchVertices != nullptr; }

    // ---- Copies, queries, profile events, scenes ----
    void CopyResource(d3d::ID3D11Resource* destination, d3d::ID3D11Resource* source);
    // Raw copy of a region {x, y, width, height} into a texture without targets; refused unless both regions
    // lie inside their resources and the formats agree.
    void CopyTargetToTexture(CRenderTarget* source, const s32 src[4], const s32 dst[4], CTexture* texture);
    // Rectangles {left, top, right, bottom}; null means the whole target.
    void CopyRenderTargetToTexture(u32 index, const s32* sourceRect, CRenderTarget* destination,
                                   const s32* destinationRect);
    void CopyDepthTargetToTexture(const s32* sourceRect, CRenderTarget* destination,
                                  const s32* destinationRect);
    // Reads colour target `index` of the top set back (immediate context only) and writes bytesPerRow bytes
    // per row; returns the bytes written, 0 on failure.
    u64 ReadRenderTargetToStream(IOutputStream* stream, u32 index, u32 bytesPerRow);
    void EndQuery(d3d::ID3D11Query* query);
    void BeginQuery(d3d::ID3D11Query* query);
    // Per-frame queries of the current frame slot, by column; false when the column cannot take the step.
    bool IssueTimestamp(u32 column);
    bool BeginPipelineStatistics(u32 column);
    bool EndPipelineStatistics(u32 column);
    u64 GetTimestamp(u32 column) const;
    void GetPipelineStatistics(u32 column, d3d::D3D11_QUERY_DATA_PIPELINE_STATISTICS* out) const;
    // Frame-end readout of this context: advances the frame slot and reads the queries issued in the slot
    // reached (the oldest frame) through the immediate Direct3D context, then clears that slot's flags.
    void CollectFrameQueries(d3d::ID3D11DeviceContext* immediate, u64 frequency, bool disjoint);
    // Colour bytes from the low end: red, green, blue, alpha. Text longer than 1023 characters is cut.
    bool SetProfileEventsEnable(bool on);
    bool BeginProfileEvent(u32 colour, const char* text);
    bool BeginProfileEventFormat(u32 colour, const char* format, va_list arguments);
    bool BeginProfileEventColored(u32 colour, const char* format, ...);
    bool BeginProfileEventPlain(const char* format, ...);
    void EndProfileEvent();
    bool BeginScene(u32 flags, u32 colour, float depth, u32 stencil);
    void EndScene(u32 flags);
    void ReapplyState();
    void ResetBindings();
    // Unbinds programs, index buffer, pixel-stage views, declaration and streams; false while a target set
    // is pushed.
    bool ResetPipeline();
    void UnbindResource(d3d::ID3D11Resource* resource);
    void BindDefaultSamplers(u32 stage);
    static CGraphicsDevice* GetDevice();

    // ---- Members (grouped as the context keeps them) ----
    d3d::ID3D11DeviceContext* m_d3dContext = nullptr;
    IMemoryAllocator* m_contextAllocator = nullptr;
    CRenderContext* m_nextContext = nullptr;
    u8 m_isImmediateContext = 0;
    CLockObject* m_contextLock = nullptr;
    S_CONTEXT_PARAMS m_contextParams{};
    S_DISPLAY_LIST_PARAMS m_displayListParams{};
    s32 m_ownerThreadId = -1;

    S_RENDER_TARGET_SET* m_renderTargetStack = nullptr;
    u32 m_renderTargetStackCapacity = 0;
    s32 m_renderTargetTopIndex = -1;

    CIndexBuffer* m_boundIndexBuffer = nullptr;
    CVertexDeclaration* m_vertexDeclaration = nullptr;
    CVertexShaderProgram* m_boundVertexShader = nullptr;
    CVertexShaderProgram* m_vertexShader2DOverride = nullptr;
    CPixelShaderProgram* m_boundPixelShader = nullptr;
    CPixelShaderProgram* m_customPixelShader2D = nullptr;
    CHullShaderProgram* m_boundHullShader = nullptr;
    CDomainShaderProgram* m_boundDomainShader = nullptr;
    CGeometryShaderProgram* m_boundGeometryShader = nullptr;
    CComputeShaderProgram* m_boundComputeShader = nullptr;

    s32 m_cullMode = 2;
    s32 m_fillMode = 3;
    u32 m_blendMode[8] = {};
    s32 m_stencilFunc = 7;
    u32 m_stencilRef = 0;
    u32 m_stencilReadMask = 0xFF;
    s32 m_stencilFailOp = 0, m_stencilDepthFailOp = 0, m_stencilPassOp = 0;
    u32 m_stencilWriteMask = 0xFF;
    s32 m_alphaTestFunc = 7;
    s32 m_alphaTestRef = 0;
    s32 m_depthFunc = 1;
    float m_viewportMinDepth[16] = {};
    float m_viewportMaxDepth[16] = {};
    u8 m_multisampleEnable = 0, m_stencilEnable = 0, m_alphaTestEnable = 0, m_depthTestEnable = 1;
    u8 m_blendEnable[8] = {};
    u8 m_colorWriteRGB[8] = {};
    u8 m_colorWriteAlpha[8] = {};
    u8 m_depthWriteEnable = 1, m_scissorEnable = 0, m_depthBiasEnable = 0;
    s32 m_pixelFormat2D = 4;
    float m_slopeScaledDepthBias = 0.0f, m_depthBias = 0.0f;
    u32 m_clipPlaneMask = 0;
    float m_clipPlanes[8][4] = {};
    s32 m_pointSpriteEnable = 0;
    float m_pointSize = 1.0f;

    CVertexBuffer* m_streamBuffer[kStreamCount] = {};
    s32 m_streamStride[kStreamCount] = {};
    u32 m_streamOffset[kStreamCount] = {};
    u32 m_streamStepRate[kStreamCount] = {};

    d3d::ID3D11ShaderResourceView* m_shaderResources[kStageCount][kResourceSlotCount] = {};
    u64 m_samplerKeys[kStageCount][kSamplerSlotCount] = {};
    s32 m_samplerUpdateDepth[kStageCount] = {};
    u32 m_changedSamplerMask[kStageCount] = {};
    d3d::ID3D11UnorderedAccessView* m_computeUAVs[8] = {};
    d3d::ID3D11UnorderedAccessView* m_outputUAVs[8] = {};
    u32 m_outputUAVCount = 0;

    d3d::ID3D11Buffer* m_boundConstantBuffers[kStageCount][kConstantSlotCount] = {};
    u8* m_constantShadows[kStageCount][kConstantSlotCount] = {};
    u32 m_constantShadowSizes[kStageCount][kConstantSlotCount] = {};
    u32 m_constantDirtyMask[kStageCount] = {};
    u32 m_boundConstantSizes[kStageCount][kConstantSlotCount] = {};

    u32 m_rasterizerKey[2] = {};
    struct S_BLEND_KEY {
        u32 writeMasks;
        u32 modeWord;
        const u32* targetModes;
    } m_blendKey{};
    u32 m_blendTargetModes[7] = {};
    struct S_DEPTH_STENCIL_KEY {
        u32 word;
        u16 front;
        u16 back;
    } m_depthStencilKey{};

    float m_alphaTestReference = -3.4028235e38f;
    float m_effectiveClipPlanes[8][4] = {};
    s32 m_currentTopology = kTopologyNone;
    d3d::ID3D11Buffer* m_streamOutTargets[4] = {};
    u32 m_streamOutOffsets[4] = {};
    u32 m_hullControlPoints = 0;
    // What PrepareDraw must push to the device before the next draw: the state objects whose packed keys
    // changed and the input layout.
    enum E_DIRTY_STATE : u32 {
        E_DIRTY_RASTERIZER = 1u << 0,
        E_DIRTY_BLEND = 1u << 1,
        E_DIRTY_DEPTH_STENCIL = 1u << 2,
        E_DIRTY_INPUT_LAYOUT = 1u << 3,
        E_DIRTY_STATE_OBJECTS = E_DIRTY_RASTERIZER | E_DIRTY_BLEND | E_DIRTY_DEPTH_STENCIL,
    };
    u32 m_dirtyStates = 0; // E_DIRTY_STATE bits
    d3d::ID3D11SamplerState* m_defaultSampler = nullptr;

    // State-object caches by packed key, each bounded by its capacity in the context parameters. Blend
    // entries point at their own copy of the target modes in the pool (one record per cached blend state).
    CStateCache m_samplerCache, m_rasterizerCache;
    CBlendStateCache m_blendCache;
    u32 (*m_blendTargetModePool)[7] = nullptr;
    u32 m_blendTargetModeIndex = 0;
    CStateCache m_depthStencilCache;
    // Cached state of a key, created through the device on a miss; the cache keeps the only reference.
    d3d::ID3D11SamplerState* GetSamplerState(u64 key);
    d3d::ID3D11RasterizerState* GetRasterizerState(u64 key);
    d3d::ID3D11DepthStencilState* GetDepthStencilState(u64 key);
    d3d::ID3D11BlendState* GetBlendState(const S_BLEND_KEY& key);
    void ClearSamplerCache(CStateCache& cache);
    void ClearRasterizerCache(CStateCache& cache);
    void ClearBlendCache(CBlendStateCache& cache);
    void ClearDepthStencilCache(CStateCache& cache);

    // 2D mode and batch. The batch buffers are rings: a batch appends behind the previous one with
    // no-overwrite mapping and restarts at 0 with a discard when full; a mapped vertex pointer marks an open
    // batch.
    u8 m_in2D = 0;
    CVertexShaderProgram* m_builtin2DVertexShader = nullptr; // one reference
    CPixelShaderProgram* m_programs2D[10] = {};              // one reference each but entry 5 (custom)
    CVertexDeclaration* m_vertexDeclaration2D = nullptr;     // one reference
    u32 m_viewportConstant = 0, m_colorScaleConstant = 0;
    float m_screenScale2D[2] = {1.0f, 1.0f};
    float m_colorScale2D[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    d3d::ID3D11Buffer* m_batchVertexBuffer = nullptr;
    CVertexBuffer* m_batchBufferObject = nullptr;
    CIndexBuffer* m_batchIndexBuffer = nullptr;
    u32 m_batchVertexCapacity = 0, m_batchIndexCapacity = 0;
    S_VERTEX_2D* m_batchVertices = nullptr;
    u16* m_batchIndices = nullptr;
    u32 m_batchVertexStart = 0, m_batchIndexStart = 0, m_batchVertexEnd = 0, m_batchIndexEnd = 0;
    u32 m_batchKind = 3; // 1 lines, 3 triangles, 4 none
    CIndexBuffer* m_quadIndexBuffer = nullptr;
    u32 m_quadIndexCapacity = 0;
    CIndexBuffer* m_fanIndexBuffer = nullptr;
    u32 m_fanIndexCapacity = 0;
    u8 m_saved2DDepthTest = 0;
    s32 m_saved2DCullMode = 1;
    CVertexDeclaration* m_saved2DVertexDeclaration = nullptr;
    CVertexBuffer* m_saved2DStreamBuffer = nullptr;
    u32 m_saved2DStreamOffset = 0;
    s32 m_saved2DStreamStride = 0;
    CIndexBuffer* m_saved2DIndexBuffer = nullptr;
    u32 m_saved2DClipPlaneMask = 0;

    u8 m_computeSectionOpen = 0;
    u32 m_currentFrameSlot = 0;
    u32 m_drawCount3D = 0, m_drawCount2D = 0, m_dispatchCount = 0;
    u32 m_previousDrawCount3D = 0, m_previousDrawCount2D = 0, m_previousDispatchCount = 0;

    // Per-frame query pools, frame slot by frame slot, with one flag per slot and column: timestamps 1 =
    // issued; statistics bit 0 begun, bit 1 ended. Results hold what the last readout found per column.
    std::vector<d3d::ID3D11Query*> m_timestampPool; // frame slots x timestamps per slot
    std::vector<u8> m_timestampFlags;
    std::vector<u64> m_timestampResults;
    u32 m_timestampsPerSlot = 0;
    std::vector<d3d::ID3D11Query*> m_statisticsPool; // frame slots x statistics queries per slot
    std::vector<u8> m_statisticsFlags;
    std::vector<d3d::D3D11_QUERY_DATA_PIPELINE_STATISTICS> m_statisticsResults;
    u32 m_statisticsPerSlot = 0;
    u32 m_frameSlotCount = 0;
    u64 m_timestampFrequency = 1;

    u8 m_profileEventsEnabled = 0;
    d3d::ProfileBeginEventFunction m_beginEventFunction = nullptr;
    d3d::ProfileEndEventFunction m_endEventFunction = nullptr;
    d3d::ID3DUserDefinedAnnotation* m_annotation = nullptr;

protected:
    CGraphicsDevice* Device() const;
    // Single-slot binds through the stage entry points.
    void BindStageView(u32 stage, u32 slot, d3d::ID3D11ShaderResourceView* view);
    void BindStageSampler(u32 stage, u32 slot, d3d::ID3D11SamplerState* sampler);
    void BindStageConstantBuffer(u32 stage, u32 slot, d3d::ID3D11Buffer* buffer);
    bool Create2DBatch(u32 capacity, CGraphicsDevice* device);
    void Release2DBatch();
    bool Reserve2D(u32 kind, u32 vertices, u32 indices);
    void Write2DConstants();
    bool EnsureQuadIndices(u32 quads);
    bool EnsureFanIndices(u32 vertices);
    // Rewrites the built-in 2D vertex shader's pixel-to-clip constant from viewport 0 while it is bound in 2D
    // mode.
    void Refresh2DViewportConstant();
    void ClearByQuad(u32 flags, u32 colour, float depth, u32 stencil);
    void CopyByDrawing(CRenderTarget* source, const s32* sourceRect, CRenderTarget* destination,
                       const s32* destinationRect, bool depth);
    void DrawPrepared(s32 kind, u32 count, u32 start);
    void ReleaseCaches();
    void FreeBlendTargetModePool();
};

} // namespace qhgl
