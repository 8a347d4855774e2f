// The one graphics device of the process: start-up and reset, the swap chain and main targets, the
// built-in 2D programs, the registered contexts, shader-program creation and the deferred-release queue.
#pragma once

#include "engine/gfx/device/display_list_commands.h"
#include "engine/gfx/device/display_list_context.h"
#include "engine/gfx/device/pixel_format.h"
#include "engine/gfx/device/shader_program.h"
#include "engine/gfx/device/state_key.h"

namespace qhgl {

class CSystem;
class CAppendVertexBuffer;
class CCubeTexture;
class CVolumeTexture;
class CTextureSet;
class CTextureBlock;
class IInputStream;
class CDebugTextWriter;
class IOutputStream;
struct S_G1T_HEADER;
struct S_G1T_EXTENDED;
enum class E_G1T_ERROR : u8;

// Release kinds of the deferred-release queue.
enum E_RELEASE_KIND : u32 {
    E_RELEASE_TEXTURE_2D = 0,
    E_RELEASE_CUBE_TEXTURE = 1,
    E_RELEASE_VOLUME_TEXTURE = 2,
    E_RELEASE_TEXTURE_SET = 3,
    E_RELEASE_TEXTURE_BLOCK = 4,
    E_RELEASE_RENDER_TARGET = 5,
    E_RELEASE_SHADER_PROGRAM_FIRST = 6, // 6-11: vertex, hull, domain, geometry, pixel, compute
    E_RELEASE_VERTEX_BUFFER = 12,
    E_RELEASE_INDEX_BUFFER = 13,
    E_RELEASE_VERTEX_DECLARATION = 14,
    E_RELEASE_INPUT_SIGNATURE = 15,
    E_RELEASE_APPEND_VERTEX_BUFFER = 16,
    E_RELEASE_GPU_BUFFER = 17,
    E_RELEASE_CONSTANT_BUFFER = 18,
};

struct S_RELEASE_ITEM {
    u32 kind;
    void* object;
};

struct S_RELEASE_QUEUE {
    IMemoryAllocator* allocator;
    u64 count;
    u64 capacity;
    S_RELEASE_ITEM* items;
};

// Five signed 64-bit byte counters of video memory, changed only by atomic add and subtract: static
// textures, dynamic (render-target, unordered-access) textures, static buffers, dynamic buffers, shaders.
struct S_MEMORY_COUNTERS {
    std::atomic<s64> staticTexture{0}, dynamicTexture{0}, staticBuffer{0}, dynamicBuffer{0}, shader{0};
};

class CGraphicsDevice final : public CDisplayListContext {
public:
    CGraphicsDevice();
    ~CGraphicsDevice() override;
    void DeleteThis() override;

    bool CreateOrReset(const S_DEVICE_CREATE_PARAMS& params, const S_DEVICE_SETTINGS* settings);
    bool ResizeBackBuffer(s32 colorSpace);
    bool SetGamma(float g);
    // Attaches the overlay drawn by the statistics text: one use count on the new object, the old one's
    // dropped.
    void SetOverlayObject(CResource* overlay);
    // Window procedure of the device window: full-screen handling on activation, then the previous
    // procedure. Without a native window system nothing is shown or minimised here.
    using WindowProcedure = intptr_t (*)(void* window, u32 message, uintptr_t wParam, intptr_t lParam);
    static intptr_t WindowProc(void* window, u32 message, uintptr_t wParam, intptr_t lParam);
    void ReleaseDeviceObjects();
    bool SetConstantBufferShadowSize(u32 stage, u32 slot, u32 size);
    void SetSyncInterval(s32 n) { m_committedParams.syncInterval = n < 0 ? 0 : n; }
    bool IsTextureFormatSupported(s32 kind, s32 format, s32 sampleIndex, s32 colorSpace);
    bool IsFormatKindSupported(s32 kind, s32 format);
    bool IsMultisampleSupported(s32 format, s32 sampleIndex, s32 colorSpace);
    bool ProbeTextureFormat(s32 format, s32 sampleIndex, void* hookArgument);
    void ProbeMultisampleQuality();
    CInputSignature* FindInputSignature(d3d::ID3D11ShaderReflection* reflection);
    void ReportError(d3d::HRESULT hr);
    // The object a device call made, or null once the call's failure is reported.
    template <class T> T* Reported(d3d::HRESULT hr, T* object) {
        if (d3d::FAILED(hr)) {
            ReportError(hr);
            return nullptr;
        }
        return object;
    }
    // The legacy profile-event functions for contexts without an annotation interface. The library is
    // loaded on the first successful call and kept until the device goes; false while it cannot be loaded.
    bool LoadProfileEventFunctions(d3d::ProfileBeginEventFunction* outBegin,
                                   d3d::ProfileEndEventFunction* outEnd);

    // Texture hooks.
    static s32 DefaultConvertFormat(S_FORMAT_VIEWS* out, const s32* format, void* userData);
    static s32 DefaultTargetDescriptionHook(u8* needsCopy, const S_TARGET_DESC* desc, void* userData);
    static d3d::HRESULT DefaultCreateTexture2D(d3d::ID3D11Texture2D** out, const S_TEXTURE2D_CREATE* create,
                                               void* userData);
    void SetFormatConversionHook(FormatConversionHook hook, void* userData);
    void SetDescriptionHook(TargetDescriptionHook hook, void* userData);
    void SetCreateTextureHook(CreateTexture2DHook hook, void* userData);
    void ResetTextureHooks();
    TargetDescriptionHook GetTextureHooks(void** userData) const {
        if (userData)
            *userData = m_descriptionHookData;
        return m_descriptionHook;
    }

    // Shader programs and vertex input.
    CVertexShaderProgram* CreateVertexShader(const void* bytecode, u32 length);
    CHullShaderProgram* CreateHullShader(const void* bytecode, u32 length);
    CDomainShaderProgram* CreateDomainShader(const void* bytecode, u32 length);
    CGeometryShaderProgram* CreateGeometryShader(const void* bytecode, u32 length);
    CPixelShaderProgram* CreatePixelShader(const void* bytecode, u32 length);
    CComputeShaderProgram* CreateComputeShader(const void* bytecode, u32 length);
    CVertexDeclaration* GetVertexDeclaration(const S_VERTEX_ELEMENT* elements, u32 count);
    // The declaration of the existing elements followed by the new ones; null beyond 32 elements.
    CVertexDeclaration* AppendVertexDeclaration(CVertexDeclaration* declaration,
                                                const S_VERTEX_ELEMENT* elements, u32 count);
    // A signature of the shader's input parameters, at the head of the device's list, with one reference.
    CInputSignature* CreateInputSignature(d3d::ID3D11ShaderReflection* reflection);
    void DestroyShaderProgram(CShaderProgram* program);
    // Final destruction of the GPU objects, with their memory taken off the counters.
    void DestroyTexture2D(CTexture* texture);
    void DestroyCubeTexture(CCubeTexture* texture);
    void DestroyVolumeTexture(CVolumeTexture* texture);
    void DestroyRenderTarget(CRenderTarget* target);
    void DestroyVertexBuffer(CVertexBuffer* buffer);
    void DestroyAppendVertexBuffer(CAppendVertexBuffer* buffer);
    void DestroyIndexBuffer(CIndexBuffer* buffer);
    void DestroyGPUBuffer(CGPUBuffer* buffer);
    void DestroyConstantBuffer(CConstantBuffer* buffer);
    void DestroyVertexDeclaration(CVertexDeclaration* declaration);
    void DestroyInputSignature(CInputSignature* signature);

    // Buffers. Usage flag of vertex and index buffers: 0 static, 1 dynamic. Usage index of general buffers:
    // 0 default, 1 immutable, 2 dynamic, 3 staging. Every creator returns the object with one reference, or
    // null; Direct3D failures go to the error sink.
    CVertexBuffer* CreateVertexBuffer(const void* data, u32 byteSize, u32 usage);
    CVertexBuffer* CreateStreamOutputVertexBuffer(const void* data, u32 byteSize, u32 usage);
    CVertexBuffer* CreateVertexBufferEx(const void* data, u32 byteSize, u32 usage, bool streamOutput);
    CVertexBuffer* WrapVertexBuffer(d3d::ID3D11Buffer* buffer, u64 byteSize, bool dynamic, bool doNotCount);
    // indexFormatIndex 1: 16-bit, 2: 32-bit indices.
    CIndexBuffer* CreateIndexBuffer(const void* data, u32 byteSize, u32 indexFormatIndex, u32 usage);
    CAppendVertexBuffer* CreateAppendVertexBuffer(s32 primitiveKind, u32 capacity, u32 usage);
    CConstantBuffer* CreateConstantBuffer(const void* data, u32 length);
    CConstantBuffer* CreateConstantBuffer(u32 length) { return CreateConstantBuffer(nullptr, length); }
    CConstantBuffer* CreateConstantBuffer(u32 length, u32 /*unused*/) {
        return CreateConstantBuffer(nullptr, length);
    }
    CGPUBuffer* CreateTypedBuffer(const void* data, u32 byteSize, u32 formatIndex, u32 usageIndex,
                                  u32 bindFlags, bool indirectArguments);
    CGPUBuffer* CreateRawBuffer(const void* data, u32 byteSize, u32 usageIndex, u32 bindFlags,
                                bool indirectArguments);
    CGPUBuffer* CreateStructuredBuffer(const void* data, u32 byteSize, u32 stride, u32 usageIndex,
                                       u32 bindFlags);
    // A second, uncounted object over the same Direct3D buffer with typed views (view flags 0x8 and 0x80).
    CGPUBuffer* CreateTypedBufferViews(CGPUBuffer* buffer, u32 formatIndex, u32 viewFlags);
    CGPUBuffer* CreateGPUBuffer(const d3d::D3D11_BUFFER_DESC& desc,
                                const d3d::D3D11_SHADER_RESOURCE_VIEW_DESC* view,
                                const d3d::D3D11_UNORDERED_ACCESS_VIEW_DESC* uav, const void* data,
                                u32 usageIndex);
    CGPUBuffer* WrapGPUBuffer(d3d::ID3D11Buffer* buffer, u64 byteSize, u32 usageIndex,
                              const d3d::D3D11_SHADER_RESOURCE_VIEW_DESC* view,
                              const d3d::D3D11_UNORDERED_ACCESS_VIEW_DESC* uav, bool doNotCount);

    // Textures. The format is an engine pixel format code; usage flag 1 makes a dynamic texture (cubes
    // and volumes keep default usage but are counted as dynamic). A mip count of 0 asks for the whole chain.
    S_FORMAT_VIEWS ConvertFormat(s32 format);
    d3d::ID3D11Texture2D* CreateTexture2DResource(u32 width, u32 height, u32 mips, u32 dxgiFormat, s32 format,
                                                  s32 multisampleIndex, u32 bindFlags, u32 usage,
                                                  u32 cpuAccess, const d3d::D3D11_SUBRESOURCE_DATA* data,
                                                  u32 arraySize, u32 miscFlags);
    d3d::ID3D11Texture2D* CreateTexture2DResourceForFormat(u32 width, u32 height, u32 mips, s32 format,
                                                           s32 multisampleIndex, u32 bindFlags, u32 usage,
                                                           u32 cpuAccess,
                                                           const d3d::D3D11_SUBRESOURCE_DATA* data,
                                                           u32 arraySize, u32 miscFlags);
    d3d::ID3D11Texture2D* CreateCubeResource(u32 edge, u32 cubeCount, u32 mips, s32 format);
    d3d::ID3D11Texture2D* CreateTexture2DWithAccess(u32 width, u32 height, u32 mips, u32 resourceFormat,
                                                    s32 format, bool dynamic, bool unordered, u32 arraySize);
    d3d::ID3D11Texture3D* CreateVolumeResource(u32 width, u32 height, u32 depth, u32 mips, s32 format,
                                               u32 miscFlags, const d3d::D3D11_SUBRESOURCE_DATA* data,
                                               bool unordered);
    CTexture* CreateEmptyTexture2D(u32 width, u32 height, u32 mips, s32 format, u32 usage);
    CTexture* CreateEmptyTexture2DArray(u32 width, u32 height, u32 arraySize, u32 mips, s32 format,
                                        u32 usage);
    CTexture* CreateUnorderedTexture2D(u32 width, u32 height, u32 mips, s32 format, u32 usage);
    CTexture* CreateUnorderedTexture2DArray(u32 width, u32 height, u32 arraySize, u32 mips, s32 format,
                                            u32 usage);
    CTexture* CreateEmptyTexture2DEx(u32 width, u32 height, u32 mips, s32 format, u32 usage, bool unordered,
                                     u32 arraySize);
    CCubeTexture* CreateCubeTexture(u32 edge, u32 mips, s32 format, u32 usage);
    CCubeTexture* CreateCubeTextureArray(u32 edge, u32 cubeCount, u32 mips, s32 format, u32 usage);
    CCubeTexture* CreateCubeTextureEx(u32 edge, u32 cubeCount, u32 mips, s32 format, u32 usage);
    CVolumeTexture* CreateVolumeTexture(u32 width, u32 height, u32 depth, u32 mips, s32 format, u32 usage);
    CVolumeTexture* CreateVolumeTextureUnordered(u32 width, u32 height, u32 depth, u32 mips, s32 format,
                                                 u32 usage);
    CVolumeTexture* CreateVolumeTextureEx(u32 width, u32 height, u32 depth, u32 mips, s32 format, u32 usage,
                                          bool unordered);
    // The renderer's names for the creations above: plain arrays and cube arrays (flags are the usage
    // word), render-target textures with every setting and an initial-data callback (the description hook,
    // which answers through its flag whether data or a copy is wanted), and a texture object described like
    // another: the same resource, size, format, levels and array settings, with views of its own that its
    // user may restrict to some levels.
    CTexture* CreateTexture2DArray(u32 width, u32 height, u32 arraySize, u32 levels, s32 format, u32 flags) {
        return CreateEmptyTexture2DArray(width, height, arraySize, levels, format, flags);
    }
    CCubeTexture* CreateCubeArrayTexture(u32 edge, u32 cubeCount, u32 levels, s32 format, u32 flags) {
        return CreateCubeTextureArray(edge, cubeCount, levels, format, flags);
    }
    CTexture* CreateTexture2DEx(u32 width, u32 height, u32 levels, s32 format, s32 multisampleIndex,
                                u32 colourMode, bool unordered, u32 arraySize, bool perSliceTargets,
                                TargetDescriptionHook initialData, void* data) {
        return CreateRenderTargetTexture(width, height, levels, format, multisampleIndex, colourMode,
                                         unordered, arraySize, perSliceTargets, initialData, data);
    }
    CTexture* CreateTextureFromDescription(CTexture* texture) { return CloneTexture2D(texture); }
    // A new object sharing the source's Direct3D objects; never counted in video memory.
    CTexture* CloneTexture2D(CTexture* source);
    CCubeTexture* CloneCubeTexture(CCubeTexture* source);
    // Texture sets: a set without storage, a set sharing the source's block (entries left to the caller),
    // and sets or blocks with zeroed records; blocks go at the head of the device's list.
    CTextureSet* CreateTextureSet(s32 count);
    CTextureSet* CloneTextureSet(CTextureSet* source);
    CTextureSet* CreateTextureSetWithStorage(s32 count, s32 records, u64 extraBytes);
    CTextureBlock* CreateTextureStorage(s32 records, u64 extraBytes);
    void DestroyTextureSet(CTextureSet* set);
    // Texture containers. Every read goes through the stream; a short read, a bad header field or an
    // image the device refuses fails the load, and the loaders then release the half-built set.
    bool ReadG1THeader(IInputStream* stream, S_G1T_HEADER* header);
    // Why the last texture-container load on the calling thread failed (None after a success).
    static E_G1T_ERROR LastG1TError();
    CTextureSet* LoadG1TTextureSet(IInputStream* stream) {
        return LoadG1TTextureSetRange(stream, 0, 0x7fffffff);
    }
    CTextureSet* LoadG1TTextureSetRange(IInputStream* stream, u32 mipsToDrop, u32 maxLog2Size);
    CTextureSet* ReloadG1TTextureSet(CTextureSet* set, IInputStream* stream);
    bool LoadG1TTextureDescriptions(CTextureSet** out, IInputStream* stream, u32 mipsToDrop, u32 maxLog2Size);
    // Drops top levels from a texture header word (and the extended sizes); returns how many.
    static u32 TrimMipLevels(u32* h0, u32 mipsToDrop, u32 maxLog2Size, S_G1T_EXTENDED* extended);
    // Per kind: flags 1 fills the record from the header, 2 reads the pixel data and creates the texture.
    bool LoadG1T2D(S_TEXTURE* record, IInputStream* stream, u32 h0, u32 h1, const S_G1T_EXTENDED& ext,
                   u32 flags, u32 mipsToDrop, u32 maxLog2Size);
    bool LoadG1TCube(S_TEXTURE* record, IInputStream* stream, u32 h0, u32 h1, const S_G1T_EXTENDED& ext,
                     u32 flags, u32 mipsToDrop, u32 maxLog2Size);
    bool LoadG1TVolume(S_TEXTURE* record, IInputStream* stream, u32 h0, u32 h1, const S_G1T_EXTENDED& ext,
                       u32 flags, u32 mipsToDrop, u32 maxLog2Size);
    bool LoadG1T2DArray(S_TEXTURE* record, IInputStream* stream, u32 h0, u32 h1, const S_G1T_EXTENDED& ext,
                        u32 flags, u32 mipsToDrop, u32 maxLog2Size);
    bool LoadG1TCubeArray(S_TEXTURE* record, IInputStream* stream, u32 h0, u32 h1, const S_G1T_EXTENDED& ext,
                          u32 flags, u32 mipsToDrop, u32 maxLog2Size);
    void DestroyTextureStorage(CTextureBlock* block);
    // Views; null for a format without a Direct3D format (no call) or a refused creation (reported).
    d3d::ID3D11ShaderResourceView* CreateShaderView2D(d3d::ID3D11Resource* resource, u32 dxgiFormat,
                                                      u32 firstMip, u32 mipCount, bool array);
    d3d::ID3D11ShaderResourceView* CreateShaderView2DForFormat(d3d::ID3D11Resource* resource, s32 format,
                                                               u32 srgbIndex, u32 mipCount, bool array);
    d3d::ID3D11ShaderResourceView* CreateShaderViewCube(d3d::ID3D11Resource* resource, s32 format,
                                                        u32 srgbIndex, u32 mipCount, bool array);
    d3d::ID3D11ShaderResourceView* CreateShaderView3D(d3d::ID3D11Resource* resource, s32 format,
                                                      u32 srgbIndex, u32 mipCount);
    d3d::ID3D11ShaderResourceView* CreateShaderViewMipRange(d3d::ID3D11ShaderResourceView* view, u32 firstMip,
                                                            u32 lastMip);
    d3d::ID3D11UnorderedAccessView* CreateUnorderedView2D(d3d::ID3D11Resource* resource, u32 dxgiFormat,
                                                          u32 mip, u32 arraySize);
    d3d::ID3D11UnorderedAccessView* CreateUnorderedView2DForFormat(d3d::ID3D11Resource* resource, s32 format,
                                                                   u32 mip, u32 arraySize);
    d3d::ID3D11UnorderedAccessView* CreateUnorderedView3D(d3d::ID3D11Resource* resource, s32 format, u32 mip,
                                                          u32 firstSlice, u32 sliceCount);

    // State objects from packed keys; null (reported) when Direct3D refuses the description.
    d3d::ID3D11BlendState* CreateBlendState(const S_BLEND_STATE_KEY& key);
    d3d::ID3D11DepthStencilState* CreateDepthStencilState(const S_DEPTH_STENCIL_STATE_KEY& key);
    d3d::ID3D11RasterizerState* CreateRasterizerState(const S_RASTERIZER_STATE_KEY& key);
    d3d::ID3D11SamplerState* CreateSamplerState(const S_SAMPLER_STATE_KEY& key);

    // The device's context lock around immediate-context calls of other threads, when the settings ask
    // for it and the device has one.
    void EnterContextLock();
    void LeaveContextLock();

    // Render-target textures: one in-texture target per mip (and with per-slice targets one per slice and
    // mip), counted as dynamic texture memory. A depth format may get a shader-readable copy when the
    // description hook asks for one.
    static constexpr u32 kMaxTargetMips = 15;
    CTexture* CreateRenderTarget(u32 width, u32 height, u32 mips, s32 format, s32 multisampleIndex, u32 srgb);
    CTexture* CreateRenderTargetArray(u32 width, u32 height, u32 arraySize, u32 mips, s32 format,
                                      s32 multisampleIndex, u32 srgb, bool perSlice);
    CTexture* CreateUnorderedRenderTarget(u32 width, u32 height, u32 mips, s32 format, s32 multisampleIndex,
                                          u32 srgb);
    CTexture* CreateUnorderedRenderTargetArray(u32 width, u32 height, u32 arraySize, u32 mips, s32 format,
                                               s32 multisampleIndex, u32 srgb, bool perSlice);
    CTexture* CreateRenderTargetEx(u32 width, u32 height, u32 mips, s32 format, s32 multisampleIndex,
                                   u32 srgb, bool unordered, u32 arraySize, bool perSlice);
    CTexture* CreateRenderTargetTexture(u32 width, u32 height, u32 mips, s32 format, s32 multisampleIndex,
                                        u32 srgb, bool unordered, u32 arraySize, bool perSlice,
                                        TargetDescriptionHook hook, void* hookData);
    // Cube targets: per cube, face and mip one target, then per cube and mip one over all six faces.
    CCubeTexture* CreateCubeRenderTarget(u32 edge, u32 mips, s32 format, s32 multisampleIndex, u32 srgb);
    CCubeTexture* CreateCubeRenderTarget(u32 edge, u32 cubeCount, u32 mips, s32 format, s32 multisampleIndex,
                                         u32 srgb);
    d3d::ID3D11Texture2D* CreateCubeTargetResource(u32 edge, u32 cubeCount, u32 mips, s32 format,
                                                   s32 multisampleIndex);
    d3d::ID3D11Texture2D* CreateTargetResource2D(u32 width, u32 height, u32 mips, u32 resourceFormat,
                                                 s32 format, s32 multisampleIndex, bool unordered,
                                                 u32 arraySize);
    d3d::ID3D11Texture2D* CreateTargetResource2DForFormat(u32 width, u32 height, u32 mips, s32 format,
                                                          s32 multisampleIndex, bool unordered,
                                                          u32 arraySize);
    d3d::ID3D11Texture2D* CreateMultisampleTargetResource(u32 width, u32 height, s32 format,
                                                          s32 multisampleIndex);
    CRenderTarget* CreateMultisampleRenderTarget(u32 width, u32 height, s32 format, s32 multisampleIndex,
                                                 u32 srgb);
    CRenderTarget* CreateRenderTargetForTexture(u32 width, u32 height, s32 format, s32 multisampleIndex,
                                                u32 srgb, d3d::ID3D11Texture2D* texture);
    // A stand-alone target over `texture` and `view` (one reference each), counted as dynamic texture memory.
    CRenderTarget* CreateRenderTargetRecord(u32 width, u32 height, s32 format, s32 multisampleIndex, u32 srgb,
                                            d3d::ID3D11Texture2D* texture, d3d::ID3D11View* view);
    // A depth-stencil view for depth formats, else a render-target view; null for a mip other than 0 of a
    // multisampled texture.
    d3d::ID3D11View* CreateTargetView2D(d3d::ID3D11Texture2D* texture, u32 dxgiFormat, s32 format, u32 mip,
                                        u32 firstSlice, u32 sliceCount);
    d3d::ID3D11View* CreateTargetView2DForFormat(d3d::ID3D11Texture2D* texture, s32 format, u32 srgb, u32 mip,
                                                 u32 firstSlice, u32 sliceCount);
    // Face 6 covers all six faces of the cube.
    d3d::ID3D11View* CreateTargetViewCube(d3d::ID3D11Texture2D* texture, s32 format, u32 srgbIndex, u32 cube,
                                          u32 face, u32 mip);
    // On a host's device without a swap chain: wraps the host's bound colour and depth targets as the main
    // targets. True at once when the device has its own swap chain.
    bool AdoptBoundTargets();

    // A stand-alone single-mip target with its own texture and, for colour or readable depth, a linear
    // shader view as its cached view.
    CRenderTarget* CreateRenderTargetTexture(u32 width, u32 height, s32 format, s32 multisampleIndex,
                                             s32 colorSpace, bool depth, bool readable);

    // ---- Recorders: each writes display-list commands and keeps the recorded-state shadow in the
    // render-context part of the device, so unchanged state is not recorded twice. No Direct3D call. ----
    bool PushRenderTargetSetEx(CRenderTarget* const* colour, CRenderTarget* depth, u32 count, bool fullTarget,
                               u32 clearFlags, u32 clearColour, float clearDepth, u32 clearStencil);
    bool PushRenderTargets(CRenderTarget* const* targets, u32 count, bool fullTarget, u32 clearFlags,
                           u32 clearColour);
    bool PushRenderTargetsWithDepth(CRenderTarget* const* targets, CRenderTarget* depth, u32 count,
                                    bool fullTarget, u32 clearFlags, u32 clearColour, float clearDepth,
                                    u32 clearStencil);
    bool PushDepthTarget(CRenderTarget* depth, bool fullTarget, u32 clearFlags, float clearDepth,
                         u32 clearStencil);
    void PopRenderTargets(u32 flags);
    CRenderTarget* GetCurrentRenderTarget(u32 index) const;
    bool AreTargetsCompatible(CRenderTarget* const* targets, s32 count, CRenderTarget* depth) const;
    void InvalidateShaderCacheForPartialClear(u32 clearFlags);
    void UnbindTextureEverywhere(d3d::ID3D11Resource* texture);
    void SetViewport(const S_ENGINE_VIEWPORT& viewport);
    void SetViewports(u32 count, const S_ENGINE_VIEWPORT* viewports);
    void SetScissorRect(const s32 rect[4]);
    void SetScissorRects(u32 count, const s32 (*rects)[4]);
    void SetDefaultRenderState();
    // Per-target blending and write masks, recorded only when they differ from the recorded state; a target
    // outside 0 to 7 is ignored.
    void SetRenderTargetEnable(u32 target, u8 on);
    void SetRenderTargetWriteMask(u32 target, u8 colourOn, u32 alpha);
    bool UnbindAll();
    void SetConstantBuffer(u32 stage, u32 slot, CConstantBuffer* buffer);
    void SetAlphaToCoverageEnable(bool on);
    void SetAntialiasedLineEnable(bool on);
    void Set2DVertexFormat(s32 index, CPixelShaderProgram* custom);
    // The custom pixel shader of the 2D format 5 (null: none), the selected format kept.
    void Set2DPixelShader(CPixelShaderProgram* shader) { Set2DVertexFormat(m_pixelFormat2D, shader); }
    void SetTextureTargetView(u32 stage, u32 slot, CTexture* texture, u32 targetIndex);
    // Binds a texture through a view of another engine format, kept in the record as its override view;
    // nothing is recorded when that view cannot be made.
    void SetTextureWithFormat(u32 stage, u32 slot, S_TEXTURE* record, s32 format);
    // Drops the record's override view and makes one reading it as `format`; false (and no override view)
    // when the view cannot be made.
    bool RemakeOverrideView(S_TEXTURE* record, s32 format);
    // Waits until the GPU has finished everything recorded so far, then reads colour target `index` of
    // the top set into the stream, bytesPerRow bytes per row; the number of bytes written (0 on failure).
    u64 ReadBackRenderTarget(IOutputStream* destination, u32 index, u32 bytesPerRow);
    void RecordCallback(DisplayListCallback function, u64 argument);
    void RecordPixelConstants(u32 location, const u32* words, u32 count);
    void StretchRect(const float destination[4], const float texture[4], u32 colour, float depth);
    void StretchRectInt(const s32 destination[4], const float texture[4], u32 colour, float depth);
    void Draw2DQuad(const float corners[8], const float uvs[8], u32 colour, float depth);
    void Draw2DQuadEx(const float corners[8], const float uvs[8], const u32 colours[4], float depth);
    void Draw2DTriangle(const float corners[6], const float uvs[6], u32 colour, float depth);
    void Draw2DTriangleEx(const float corners[6], const float uvs[6], const u32 colours[3], float depth);
    // The same from integer corners (pixel positions), converted to float first.
    void Draw2DQuad(const s32 corners[8], const float uvs[8], u32 colour, float depth);
    void Draw2DQuadEx(const s32 corners[8], const float uvs[8], const u32 colours[4], float depth);
    void Draw2DTriangle(const s32 corners[6], const float uvs[6], u32 colour, float depth);
    void Draw2DTriangleEx(const s32 corners[6], const float uvs[6], const u32 colours[3], float depth);
    // A null rectangle means the whole target or texture.
    void CopyRenderTargetToTexture(u32 index, const s32* source, CTexture* texture, const s32* destination);
    void CopyDepthTargetToTexture(const s32* source, CTexture* texture, const s32* destination);
    void DrawUserPrimitive(s32 topology, u32 vertexCount, const void* vertices, u32 stride);
    bool Begin2D();
    void End2D();
    bool InTwoD() const { return m_in2D != 0; }

    // ---- Frame ----
    bool BeginScene(u32 clearFlags, u32 clearColour, float clearDepth, u32 clearStencil);
    void EndScene(u32 popFlags);
    void EndFrame(const S_PRESENT_OVERRIDE* present);
    void ResolveToBackBuffer();
    // GPU frame timing with the frame queries of the current slot; the end reads the oldest slot, then
    // collects every registered context's queries and drains the fence pool of the new slot.
    void BeginFrameTiming();
    void EndFrameTiming();
    // The statistics text of the frame: 0 the header line only, 1 adds the frame lines, 2 or more the
    // platform, memory, display-list and state-object lines. A null printer prints nothing.
    void SetStatisticsOutput(CDebugTextWriter* printer, s32 level) {
        m_statisticsPrinter = printer;
        m_statisticsLevel = level;
    }
    void PrintPlatformInfo();

    // Contexts and queue.
    CRenderContext* CreateReplayContext(const S_CONTEXT_PARAMS& contextParams,
                                        const S_DISPLAY_LIST_PARAMS& displayListParams, bool isPrivate);
    void DestroyRenderContext(CRenderContext* context);
    void EnqueueRelease(u32 kind, void* object);
    void FlushReleaseQueue();
    const S_RELEASE_QUEUE& ReleaseQueue() const { return m_releaseQueue; }

    // Accessors used by the contexts.
    IMemoryAllocator* ShadowAllocator() const {
        return m_description.shadowAllocator ? m_description.shadowAllocator : m_deviceAllocator;
    }
    d3d::ID3D11Device* D3DDevice() const { return m_d3dDevice; }
    const S_DEVICE_DESC& Description() const { return m_description; }
    const S_DEVICE_CREATE_PARAMS& CommittedParams() const { return m_committedParams; }
    u32 FrameSlotCount() const { return m_description.settings.frameSlotCount; }
    u32 ShadowSize(u32 stage, u32 slot) const { return m_constantBufferShadowSizes[stage][slot]; }

    // Members by group.
    IMemoryAllocator* m_deviceAllocator = nullptr;
    S_DEVICE_DESC m_description;
    S_DEVICE_SETTINGS m_currentSettings;
    S_DEVICE_CREATE_PARAMS m_committedParams;
    d3d::ID3D11Device* m_d3dDevice = nullptr;
    d3d::IDXGISwapChain* m_swapChain = nullptr;
    d3d::IDXGIOutput* m_currentOutput = nullptr;
    CRenderContext* m_contextList = nullptr;
    float m_refreshRate = 60.0f;
    float m_gamma = 1.0f;
    WindowProcedure m_previousWindowProc = nullptr;
    u8 m_clearLetterbox = 0;
    CRenderTarget* m_backBufferTarget = nullptr;
    // The off-screen colour texture and the readable depth texture are render-target textures; the two
    // target pointers name their mip-0 records (held by the textures, not counted separately).
    CTexture* m_offscreenTexture = nullptr;
    CRenderTarget* m_offscreenColorTexture = nullptr;
    CRenderTarget* m_mainColorTarget = nullptr;
    CRenderTarget* m_mainDepthTarget = nullptr;
    CTexture* m_readableDepthTexture = nullptr;
    CRenderTarget* m_depthTexture = nullptr;
    CVertexShaderProgram* m_builtin2DVertexShader = nullptr;
    u32 m_viewportConstant = 0;
    u32 m_colorScaleConstant = 0;
    CPixelShaderProgram* m_builtin2DPixelShaders[10] = {};
    CVertexDeclaration* m_builtin2DVertexDeclaration = nullptr;
    d3d::ID3D11SamplerState* m_deviceDefaultSampler = nullptr;
    u32 m_constantBufferShadowSizes[kStageCount][kConstantSlotCount] = {};
    d3d::ID3D11Query** m_frameQueries = nullptr;
    u32 m_frameQuerySlot = 0;
    u64 m_presentTicks = 0;
    u64 m_lastFrameClock = 0;
    float m_cpuFrameMilliseconds = 0.0f, m_gpuFrameMilliseconds = 0.0f;
    CResource* m_overlay = nullptr;
    S_MEMORY_COUNTERS m_memory{};
    u32 m_multisampleQuality[3] = {};
    FormatConversionHook m_formatHook = nullptr;
    void* m_formatHookData = nullptr;
    TargetDescriptionHook m_descriptionHook = nullptr;
    void* m_descriptionHookData = nullptr;
    CreateTexture2DHook m_createTextureHook = nullptr;
    void* m_createTextureHookData = nullptr;
    CVertexDeclaration* m_declarations = nullptr;
    CInputSignature* m_inputSignatures = nullptr;
    CTextureBlock* m_textureBlocks = nullptr;
    S_RELEASE_QUEUE m_releaseQueue{};
    CSystem* m_system = nullptr;
    d3d::D3D_FEATURE_LEVEL m_featureLevel = d3d::D3D_FEATURE_LEVEL_11_0;
    // Recorder: the Direct3D resource behind each recorded texture binding, and what Begin2D saved.
    d3d::ID3D11Resource* m_recordedTextureResources[kStageCount][16] = {};
    struct S_SAVED_2D {
        u8 depthTestEnable;
        s32 cullMode;
        u32 clipPlaneMask;
        CVertexBuffer* stream0;
        u32 stream0Offset;
        s32 stream0Stride;
        CVertexDeclaration* declaration;
        CIndexBuffer* indexBuffer;
    } m_saved2D{};
    d3d::HMODULE m_profileModule = nullptr;
    d3d::ProfileBeginEventFunction m_profileBeginEvent = nullptr;
    d3d::ProfileEndEventFunction m_profileEndEvent = nullptr;
    float m_depth2D = 0.0f;              // depth of the 2D drawing the text writers record
    std::vector<u8> m_frameTimingIssued; // per frame slot: its queries were issued and not yet read
    CDebugTextWriter* m_statisticsPrinter = nullptr;
    s32 m_statisticsLevel = 0;
    u8 m_displayListInfo = 1;
    // Entry counts of the replay context's four state caches, taken at frame end once the dispatcher has
    // replayed everything (the caches belong to the dispatcher thread while it replays).
    u32 m_stateObjectCounts[4] = {};
    u64 m_statisticsClock = 0; // clock of the previous statistics text

private:
    // flags 3 full load (extra block given, already read), 2 reload, 1 descriptions (offsets given).
    bool LoadG1TTextures(CTextureSet* set, IInputStream* stream, const S_G1T_HEADER& header, u32 flags,
                         u32 mipsToDrop, u32 maxLog2Size, const u32* offsets, const u8* extraBlock);
    bool LoadG1TTexture(S_TEXTURE* record, IInputStream* stream, u32 h0, u32 h1, const S_G1T_EXTENDED& ext,
                        u32 flags, u32 mipsToDrop, u32 maxLog2Size);
    bool LoadG1TData(S_TEXTURE* record, IInputStream* stream, u32 h0, const S_G1T_EXTENDED& ext);
    // A stand-alone target over `texture` and `view`, counted in dynamic texture memory.
    CRenderTarget* MakeStandaloneTarget(d3d::ID3D11Texture2D* texture, d3d::ID3D11View* view, u32 width,
                                        u32 height, s32 format, s32 multisampleIndex, s32 colorSpace);
    // The back-buffer target and the main colour target (off-screen texture when the sizes differ or
    // forced); the main colour target gets one use.
    bool CreateMainColorTargets(u32 backWidth, u32 backHeight, const S_DEVICE_CREATE_PARAMS& params,
                                s32 backColorSpace, s32 offscreenColorSpace, bool forceOffscreen);
    void ReleaseMainColorTargets();
    d3d::ID3D11ShaderResourceView* MakeShaderView(d3d::ID3D11Resource* resource,
                                                  const d3d::D3D11_SHADER_RESOURCE_VIEW_DESC& desc);
    d3d::ID3D11UnorderedAccessView* MakeUnorderedView(d3d::ID3D11Resource* resource,
                                                      const d3d::D3D11_UNORDERED_ACCESS_VIEW_DESC& desc);
    bool CreateSwapChain(const S_DEVICE_CREATE_PARAMS& params);
    // The steps of CreateOrReset, in the order it takes them.
    struct S_BACK_BUFFER_SHAPE {
        u32 width, height;
        d3d::DXGI_FORMAT format;
    };
    void TakeSettings(const S_DEVICE_SETTINGS* settings);
    static S_DEVICE_CREATE_PARAMS WorkingParams(const S_DEVICE_CREATE_PARAMS& requested);
    bool CheckReplaySettings();
    S_BACK_BUFFER_SHAPE BackBufferShape(const S_DEVICE_CREATE_PARAMS& params) const;
    bool CreateDeviceAndSwapChain(const S_DEVICE_CREATE_PARAMS& params);
    bool ResetSwapChain(const S_DEVICE_CREATE_PARAMS& params, const S_BACK_BUFFER_SHAPE& back);
    bool CreateMainDepthTarget(const S_DEVICE_CREATE_PARAMS& params);
    bool CreateFrameQueries();
    bool CreateBuiltin2DObjects();
    bool CreateDefaultSampler();
    bool InitContextDisplayLists();
    bool ReapplyConstantBufferShadowSizes();
    void ReadRefreshRate();
    void Commit(const S_DEVICE_CREATE_PARAMS& params);
    void DestroyReleaseItem(const S_RELEASE_ITEM& item);
    // The common worker of the program creators: reflection, constant-buffer records and their buffers,
    // shadow sizes; `extraBytes` more behind the records, their address in *extra.
    template <class P, class I>
    P* CreateShaderProgram(u32 stage, const void* bytecode, u32 length, I* shader, u64 extraBytes,
                           void** extra);
};

CGraphicsDevice* GetGraphicsDevice();

// Last release of a device object: the device destroys it and returns its memory. An object outliving the
// device can only run its destructor: the memory belonged to the device allocator.
template <class T, class F> void HandToDevice(T* object, F destroy) {
    if (CGraphicsDevice* device = GetGraphicsDevice())
        (device->*destroy)(object);
    else
        object->~T();
}

// Texture binding and line recorders of the device's display list. A null record unbinds the slot;
// nothing is recorded when the device's per-stage caches already hold the view and the key.
void CmdSetTextureAndSampler(CGraphicsDevice* device, u32 stage, u32 slot, const S_TEXTURE* record);
void CmdDrawLine2D(CGraphicsDevice* device, float x0, float y0, float x1, float y1, u32 colour, float depth);

// The Direct3D descriptions of the packed state keys.
d3d::D3D11_BLEND_DESC DescribeBlendState(const S_BLEND_STATE_KEY& key);
d3d::D3D11_DEPTH_STENCIL_DESC DescribeDepthStencilState(const S_DEPTH_STENCIL_STATE_KEY& key);
d3d::D3D11_RASTERIZER_DESC DescribeRasterizerState(const S_RASTERIZER_STATE_KEY& key);
d3d::D3D11_SAMPLER_DESC DescribeSamplerState(const S_SAMPLER_STATE_KEY& key);

// Returns the global device with one more reference, creating it when needed; null on failure.
CGraphicsDevice* CreateGraphicsDevice(const S_DEVICE_DESC* description, IMemoryAllocator* allocator);

// Names a Direct3D object for debugging tools.
bool SetDebugObjectName(d3d::ID3D11DeviceChild* object, const char* name);
bool SetDebugObjectNameF(d3d::ID3D11DeviceChild* object, const char* format, ...);

// Unlinks node from a singly linked list given the head; returns the node's successor, or null when the
// node is not in the list.
template <class T> T* UnlinkNode(T*& head, T* node) {
    for (T** link = &head; *link; link = &(*link)->m_next) {
        if (*link == node) {
            *link = node->m_next;
            T* next = node->m_next;
            node->m_next = nullptr;
            return next;
        }
    }
    return nullptr;
}

} // namespace qhgl
