// Configuration records of the graphics device and its display lists, the error sink, and constants
// shared by the device layer (stage numbering, engine primitive kinds).
#pragma once

#include "engine/core/types.h"
#include "platform/d3d11/graphics_api.h"

#include <cstdint>

namespace qhgl {

class IMemoryAllocator;
class CGraphicsDevice;

namespace d3d = plat::d3d11;

// Stage numbering of the device layer.
enum E_SHADER_STAGE : u32 {
    E_STAGE_VERTEX = 0,
    E_STAGE_HULL = 1,
    E_STAGE_DOMAIN = 2,
    E_STAGE_GEOMETRY = 3,
    E_STAGE_PIXEL = 4,
    E_STAGE_COMPUTE = 5,
};
inline constexpr u32 kStageCount = 6;
inline constexpr u32 kConstantSlotCount = 14;
inline constexpr u32 kResourceSlotCount = 128;
inline constexpr u32 kSamplerSlotCount = 16;
inline constexpr u32 kStreamCount = 32;
inline constexpr u32 kTopologyNone = 9;

// The far edge of a rectangle kept as origin and size, saturated to the 32-bit range: rectangles reach the
// device layer from display lists and callers unchecked, and origin + size must not overflow.
inline s32 RectEnd(s32 origin, s32 size) {
    const s64 end = s64(origin) + s64(size);
    return end > s64(INT32_MAX) ? INT32_MAX : end < s64(INT32_MIN) ? INT32_MIN : s32(end);
}

// Progress of one pipeline-statistics query in its frame slot: begun, then ended; read back only when both.
enum E_STATISTICS_QUERY_STATE : u8 {
    E_STATISTICS_BEGUN = 1u << 0,
    E_STATISTICS_ENDED = 1u << 1,
    E_STATISTICS_COMPLETE = E_STATISTICS_BEGUN | E_STATISTICS_ENDED,
};

// Receives the HRESULT of every failed Direct3D or DXGI call of the device.
class IDeviceErrorSink {
public:
    virtual void OnDeviceError(d3d::HRESULT result) = 0;

protected:
    ~IDeviceErrorSink() = default;
};

struct S_DISPLAY_LIST_PARAMS {
    u32 batch2DVertices = 1024;
    u32 timestampQueriesPerSlot = 16;
    u32 listBufferBytes = 4194304;
    u32 listReserveBytes = 262144;
    u32 autoSubmitInterval = 32;
    u32 ringEntries = 128;
    s32 dispatcherPriorityIndex = 3;
    u32 dispatcherStackBytes = 65536;
    u32 fencesPerSlot = 8;
    u32 ownerOperationsPerSlot = 1024;
    u8 profileEventsOnOwnerThread = 0;
    u8 replayOnImmediateContext = 0;
    u8 noAnnotationInterface = 0;
    u32 statisticsQueriesPerSlot = 0;
};

// Render-target stack depth, then the sampler, rasteriser, blend and depth-stencil cache capacities.
struct S_CONTEXT_PARAMS {
    u32 renderTargetStackDepth = 32;
    u32 samplerCacheCapacity = 100;
    u32 rasterizerCacheCapacity = 100;
    u32 blendCacheCapacity = 100;
    u32 depthStencilCacheCapacity = 100;
};

struct S_DEVICE_SETTINGS {
    d3d::HWND window = nullptr;
    u32 frameSlotCount = 4;
    S_DISPLAY_LIST_PARAMS displayListParams;
    u8 windowed = 1;
    u8 useContextLock = 0;
    u8 forceOffscreenTarget = 0;
    d3d::IDXGIOutput* fullscreenOutput = nullptr;
    u32 modeFlags = 0;
    d3d::DXGI_MODE_DESC mode;
    u32 swapChainFlags = 0;
    s32 backBufferWidth = 0;
    s32 backBufferHeight = 0;
};

struct S_PRESENT_OVERRIDE {
    u8 skipPresent = 0;
    d3d::IDXGISwapChain* swapChain = nullptr;
};

struct S_DEVICE_DESC {
    u32 createFlags = 0;
    S_CONTEXT_PARAMS contextParams;
    CGraphicsDevice* sharedDevice = nullptr;
    IMemoryAllocator* loadAllocator = nullptr;
    IMemoryAllocator* shadowAllocator = nullptr;
    u32 textureFlags = 1;
    d3d::HWND window = nullptr;
    u32 deviceFlags = 0;
    u8 multithreadProtected = 0;
    const d3d::D3D_FEATURE_LEVEL* featureLevels = nullptr;
    u32 featureLevelCount = 0;
    d3d::ID3D11Device* externalDevice = nullptr;
    d3d::ID3D11DeviceContext* externalContext = nullptr;
    d3d::IDXGISwapChain* externalSwapChain = nullptr;
    IDeviceErrorSink* errorSink = nullptr;
    S_DEVICE_SETTINGS settings;
    S_PRESENT_OVERRIDE presentOverride;
};

struct S_DEVICE_CREATE_PARAMS {
    s32 width = 640;
    s32 height = 480;
    s32 bufferCount = 2;
    s32 colorFormat = 0;
    s32 depthFormat = 5;
    s32 syncInterval = 1;
    s32 reservedParam = 9;
    s32 multisampleIndex = 0;
    s32 depthWidth = 640;
    s32 depthHeight = 480;
    u8 depthReadable = 0;
    s32 colorSpace = 1;
};

inline constexpr s32 kNoDepthFormat = 125;

} // namespace qhgl
