// Our own declarations of the Direct3D 11 / DXGI interface subset the device layer calls: result
// codes, enumerations with their documented values, description records and the interfaces.
#pragma once

#include <cstddef>
#include <cstdint>

namespace plat::d3d11 {

using HRESULT = int32_t;
using UINT = uint32_t;
using BOOL = int32_t;
using HWND = void*;
using HMONITOR = void*;
using HANDLE = void*;

constexpr HRESULT MakeResult(uint32_t v) {
    return HRESULT(v);
}
constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_NOTIMPL = MakeResult(0x80004001u);
constexpr HRESULT E_NOINTERFACE = MakeResult(0x80004002u);
constexpr HRESULT E_POINTER = MakeResult(0x80004003u);
constexpr HRESULT E_FAIL = MakeResult(0x80004005u);
constexpr HRESULT E_OUTOFMEMORY = MakeResult(0x8007000Eu);
constexpr HRESULT E_INVALIDARG = MakeResult(0x80070057u);
constexpr HRESULT DXGI_STATUS_OCCLUDED = MakeResult(0x087A0001u);
constexpr HRESULT DXGI_ERROR_INVALID_CALL = MakeResult(0x887A0001u);
constexpr HRESULT DXGI_ERROR_NOT_FOUND = MakeResult(0x887A0002u);
constexpr HRESULT DXGI_ERROR_UNSUPPORTED = MakeResult(0x887A0004u);
constexpr HRESULT DXGI_ERROR_DEVICE_REMOVED = MakeResult(0x887A0005u);
constexpr HRESULT DXGI_ERROR_WAS_STILL_DRAWING = MakeResult(0x887A000Au);
constexpr HRESULT DXGI_ERROR_NOT_CURRENTLY_AVAILABLE = MakeResult(0x887A0022u);
constexpr HRESULT D3D11_ERROR_TOO_MANY_UNIQUE_STATE_OBJECTS = MakeResult(0x887C0001u);
constexpr HRESULT D3D11_ERROR_FILE_NOT_FOUND = MakeResult(0x887C0002u);
constexpr HRESULT D3D11_ERROR_TOO_MANY_UNIQUE_VIEW_OBJECTS = MakeResult(0x887C0003u);
constexpr HRESULT D3D11_ERROR_DEFERRED_CONTEXT_MAP_WITHOUT_INITIAL_DISCARD = MakeResult(0x887C0004u);
inline bool SUCCEEDED(HRESULT hr) {
    return hr >= 0;
}
inline bool FAILED(HRESULT hr) {
    return hr < 0;
}

struct GUID {
    uint32_t data1;
    uint16_t data2;
    uint16_t data3;
    uint8_t data4[8];
    bool operator==(const GUID&) const = default;
};

// Interface identities. The values are project-chosen: nothing outside this process compares them.
inline constexpr GUID IID_IUnknown{0x71510000, 0, 0, {0, 0, 0, 0, 0, 0, 0, 1}};
inline constexpr GUID IID_IDXGIDevice1{0x71510000, 0, 0, {0, 0, 0, 0, 0, 0, 0, 2}};
inline constexpr GUID IID_IDXGIFactory{0x71510000, 0, 0, {0, 0, 0, 0, 0, 0, 0, 3}};
inline constexpr GUID IID_ID3D10Multithread{0x71510000, 0, 0, {0, 0, 0, 0, 0, 0, 0, 4}};
inline constexpr GUID IID_ID3DUserDefinedAnnotation{0x71510000, 0, 0, {0, 0, 0, 0, 0, 0, 0, 5}};
inline constexpr GUID IID_ID3D11Texture2D{0x71510000, 0, 0, {0, 0, 0, 0, 0, 0, 0, 6}};
inline constexpr GUID IID_ID3D11ShaderReflection{0x71510000, 0, 0, {0, 0, 0, 0, 0, 0, 0, 7}};
inline constexpr GUID IID_ID3D11Device{0x71510000, 0, 0, {0, 0, 0, 0, 0, 0, 0, 8}};
inline constexpr GUID IID_ID3D11DeviceContext{0x71510000, 0, 0, {0, 0, 0, 0, 0, 0, 0, 9}};
inline constexpr GUID WKPDID_D3DDebugObjectName{
    0x429b8c22, 0x9188, 0x4b0c, {0x87, 0x42, 0xac, 0xb0, 0xbf, 0x85, 0xc2, 0x00}};

struct IUnknown {
    virtual HRESULT QueryInterface(const GUID& iid, void** object) = 0;
    virtual uint32_t AddRef() = 0;
    virtual uint32_t Release() = 0;

protected:
    ~IUnknown() = default;
};

// ---- Formats ----
enum DXGI_FORMAT : uint32_t {
    DXGI_FORMAT_UNKNOWN = 0,
    DXGI_FORMAT_R32G32B32A32_TYPELESS = 1,
    DXGI_FORMAT_R32G32B32A32_FLOAT = 2,
    DXGI_FORMAT_R32G32B32A32_UINT = 3,
    DXGI_FORMAT_R32G32B32A32_SINT = 4,
    DXGI_FORMAT_R32G32B32_TYPELESS = 5,
    DXGI_FORMAT_R32G32B32_FLOAT = 6,
    DXGI_FORMAT_R32G32B32_UINT = 7,
    DXGI_FORMAT_R32G32B32_SINT = 8,
    DXGI_FORMAT_R16G16B16A16_TYPELESS = 9,
    DXGI_FORMAT_R16G16B16A16_FLOAT = 10,
    DXGI_FORMAT_R16G16B16A16_UNORM = 11,
    DXGI_FORMAT_R16G16B16A16_UINT = 12,
    DXGI_FORMAT_R16G16B16A16_SNORM = 13,
    DXGI_FORMAT_R16G16B16A16_SINT = 14,
    DXGI_FORMAT_R32G32_TYPELESS = 15,
    DXGI_FORMAT_R32G32_FLOAT = 16,
    DXGI_FORMAT_R32G32_UINT = 17,
    DXGI_FORMAT_R32G32_SINT = 18,
    DXGI_FORMAT_R32G8X24_TYPELESS = 19,
    DXGI_FORMAT_D32_FLOAT_S8X24_UINT = 20,
    DXGI_FORMAT_R32_FLOAT_X8X24_TYPELESS = 21,
    DXGI_FORMAT_X32_TYPELESS_G8X24_UINT = 22,
    DXGI_FORMAT_R10G10B10A2_TYPELESS = 23,
    DXGI_FORMAT_R10G10B10A2_UNORM = 24,
    DXGI_FORMAT_R10G10B10A2_UINT = 25,
    DXGI_FORMAT_R11G11B10_FLOAT = 26,
    DXGI_FORMAT_R8G8B8A8_TYPELESS = 27,
    DXGI_FORMAT_R8G8B8A8_UNORM = 28,
    DXGI_FORMAT_R8G8B8A8_UNORM_SRGB = 29,
    DXGI_FORMAT_R8G8B8A8_UINT = 30,
    DXGI_FORMAT_R8G8B8A8_SNORM = 31,
    DXGI_FORMAT_R8G8B8A8_SINT = 32,
    DXGI_FORMAT_R16G16_TYPELESS = 33,
    DXGI_FORMAT_R16G16_FLOAT = 34,
    DXGI_FORMAT_R16G16_UNORM = 35,
    DXGI_FORMAT_R16G16_UINT = 36,
    DXGI_FORMAT_R16G16_SNORM = 37,
    DXGI_FORMAT_R16G16_SINT = 38,
    DXGI_FORMAT_R32_TYPELESS = 39,
    DXGI_FORMAT_D32_FLOAT = 40,
    DXGI_FORMAT_R32_FLOAT = 41,
    DXGI_FORMAT_R32_UINT = 42,
    DXGI_FORMAT_R32_SINT = 43,
    DXGI_FORMAT_R24G8_TYPELESS = 44,
    DXGI_FORMAT_D24_UNORM_S8_UINT = 45,
    DXGI_FORMAT_R24_UNORM_X8_TYPELESS = 46,
    DXGI_FORMAT_X24_TYPELESS_G8_UINT = 47,
    DXGI_FORMAT_R8G8_TYPELESS = 48,
    DXGI_FORMAT_R8G8_UNORM = 49,
    DXGI_FORMAT_R8G8_UINT = 50,
    DXGI_FORMAT_R8G8_SNORM = 51,
    DXGI_FORMAT_R8G8_SINT = 52,
    DXGI_FORMAT_R16_TYPELESS = 53,
    DXGI_FORMAT_R16_FLOAT = 54,
    DXGI_FORMAT_D16_UNORM = 55,
    DXGI_FORMAT_R16_UNORM = 56,
    DXGI_FORMAT_R16_UINT = 57,
    DXGI_FORMAT_R16_SNORM = 58,
    DXGI_FORMAT_R16_SINT = 59,
    DXGI_FORMAT_R8_TYPELESS = 60,
    DXGI_FORMAT_R8_UNORM = 61,
    DXGI_FORMAT_R8_UINT = 62,
    DXGI_FORMAT_R8_SNORM = 63,
    DXGI_FORMAT_R8_SINT = 64,
    DXGI_FORMAT_A8_UNORM = 65,
    DXGI_FORMAT_R1_UNORM = 66,
    DXGI_FORMAT_R9G9B9E5_SHAREDEXP = 67,
    DXGI_FORMAT_R8G8_B8G8_UNORM = 68,
    DXGI_FORMAT_G8R8_G8B8_UNORM = 69,
    DXGI_FORMAT_BC1_TYPELESS = 70,
    DXGI_FORMAT_BC1_UNORM = 71,
    DXGI_FORMAT_BC1_UNORM_SRGB = 72,
    DXGI_FORMAT_BC2_TYPELESS = 73,
    DXGI_FORMAT_BC2_UNORM = 74,
    DXGI_FORMAT_BC2_UNORM_SRGB = 75,
    DXGI_FORMAT_BC3_TYPELESS = 76,
    DXGI_FORMAT_BC3_UNORM = 77,
    DXGI_FORMAT_BC3_UNORM_SRGB = 78,
    DXGI_FORMAT_BC4_TYPELESS = 79,
    DXGI_FORMAT_BC4_UNORM = 80,
    DXGI_FORMAT_BC4_SNORM = 81,
    DXGI_FORMAT_BC5_TYPELESS = 82,
    DXGI_FORMAT_BC5_UNORM = 83,
    DXGI_FORMAT_BC5_SNORM = 84,
    DXGI_FORMAT_B5G6R5_UNORM = 85,
    DXGI_FORMAT_B5G5R5A1_UNORM = 86,
    DXGI_FORMAT_B8G8R8A8_UNORM = 87,
    DXGI_FORMAT_B8G8R8X8_UNORM = 88,
    DXGI_FORMAT_R10G10B10_XR_BIAS_A2_UNORM = 89,
    DXGI_FORMAT_B8G8R8A8_TYPELESS = 90,
    DXGI_FORMAT_B8G8R8A8_UNORM_SRGB = 91,
    DXGI_FORMAT_B8G8R8X8_TYPELESS = 92,
    DXGI_FORMAT_B8G8R8X8_UNORM_SRGB = 93,
    DXGI_FORMAT_BC6H_TYPELESS = 94,
    DXGI_FORMAT_BC6H_UF16 = 95,
    DXGI_FORMAT_BC6H_SF16 = 96,
    DXGI_FORMAT_BC7_TYPELESS = 97,
    DXGI_FORMAT_BC7_UNORM = 98,
    DXGI_FORMAT_BC7_UNORM_SRGB = 99,
    DXGI_FORMAT_B4G4R4A4_UNORM = 115,
};

// ---- Enumerations ----
enum D3D_DRIVER_TYPE : uint32_t { D3D_DRIVER_TYPE_UNKNOWN = 0, D3D_DRIVER_TYPE_HARDWARE = 1 };
enum D3D_FEATURE_LEVEL : uint32_t {
    D3D_FEATURE_LEVEL_9_1 = 0x9100,
    D3D_FEATURE_LEVEL_9_3 = 0x9300,
    D3D_FEATURE_LEVEL_10_0 = 0xa000,
    D3D_FEATURE_LEVEL_10_1 = 0xa100,
    D3D_FEATURE_LEVEL_11_0 = 0xb000,
    D3D_FEATURE_LEVEL_11_1 = 0xb100,
};
constexpr UINT D3D11_SDK_VERSION = 7;
enum : UINT {
    D3D11_CREATE_DEVICE_SINGLETHREADED = 0x1,
    D3D11_CREATE_DEVICE_DEBUG = 0x2,
    D3D11_CREATE_DEVICE_BGRA_SUPPORT = 0x20,
};
enum D3D11_USAGE : uint32_t {
    D3D11_USAGE_DEFAULT = 0,
    D3D11_USAGE_IMMUTABLE = 1,
    D3D11_USAGE_DYNAMIC = 2,
    D3D11_USAGE_STAGING = 3
};
enum : UINT {
    D3D11_BIND_VERTEX_BUFFER = 0x1,
    D3D11_BIND_INDEX_BUFFER = 0x2,
    D3D11_BIND_CONSTANT_BUFFER = 0x4,
    D3D11_BIND_SHADER_RESOURCE = 0x8,
    D3D11_BIND_STREAM_OUTPUT = 0x10,
    D3D11_BIND_RENDER_TARGET = 0x20,
    D3D11_BIND_DEPTH_STENCIL = 0x40,
    D3D11_BIND_UNORDERED_ACCESS = 0x80,
};
enum : UINT { D3D11_CPU_ACCESS_WRITE = 0x10000, D3D11_CPU_ACCESS_READ = 0x20000 };
enum : UINT {
    D3D11_RESOURCE_MISC_GENERATE_MIPS = 0x1,
    D3D11_RESOURCE_MISC_SHARED = 0x2,
    D3D11_RESOURCE_MISC_TEXTURECUBE = 0x4,
    D3D11_RESOURCE_MISC_DRAWINDIRECT_ARGS = 0x10,
    D3D11_RESOURCE_MISC_BUFFER_ALLOW_RAW_VIEWS = 0x20,
    D3D11_RESOURCE_MISC_BUFFER_STRUCTURED = 0x40,
};
enum D3D11_MAP : uint32_t {
    D3D11_MAP_READ = 1,
    D3D11_MAP_WRITE = 2,
    D3D11_MAP_READ_WRITE = 3,
    D3D11_MAP_WRITE_DISCARD = 4,
    D3D11_MAP_WRITE_NO_OVERWRITE = 5
};
enum : UINT { D3D11_MAP_FLAG_DO_NOT_WAIT = 0x100000 };
enum : UINT { D3D11_ASYNC_GETDATA_DONOTFLUSH = 0x1 };
enum D3D11_RESOURCE_DIMENSION : uint32_t {
    D3D11_RESOURCE_DIMENSION_UNKNOWN = 0,
    D3D11_RESOURCE_DIMENSION_BUFFER = 1,
    D3D11_RESOURCE_DIMENSION_TEXTURE1D = 2,
    D3D11_RESOURCE_DIMENSION_TEXTURE2D = 3,
    D3D11_RESOURCE_DIMENSION_TEXTURE3D = 4
};
enum D3D11_SRV_DIMENSION : uint32_t {
    D3D11_SRV_DIMENSION_UNKNOWN = 0,
    D3D11_SRV_DIMENSION_BUFFER = 1,
    D3D11_SRV_DIMENSION_TEXTURE1D = 2,
    D3D11_SRV_DIMENSION_TEXTURE1DARRAY = 3,
    D3D11_SRV_DIMENSION_TEXTURE2D = 4,
    D3D11_SRV_DIMENSION_TEXTURE2DARRAY = 5,
    D3D11_SRV_DIMENSION_TEXTURE2DMS = 6,
    D3D11_SRV_DIMENSION_TEXTURE2DMSARRAY = 7,
    D3D11_SRV_DIMENSION_TEXTURE3D = 8,
    D3D11_SRV_DIMENSION_TEXTURECUBE = 9,
    D3D11_SRV_DIMENSION_TEXTURECUBEARRAY = 10,
    D3D11_SRV_DIMENSION_BUFFEREX = 11
};
enum D3D11_RTV_DIMENSION : uint32_t {
    D3D11_RTV_DIMENSION_UNKNOWN = 0,
    D3D11_RTV_DIMENSION_TEXTURE2D = 4,
    D3D11_RTV_DIMENSION_TEXTURE2DARRAY = 5,
    D3D11_RTV_DIMENSION_TEXTURE2DMS = 6,
    D3D11_RTV_DIMENSION_TEXTURE2DMSARRAY = 7
};
enum D3D11_DSV_DIMENSION : uint32_t {
    D3D11_DSV_DIMENSION_UNKNOWN = 0,
    D3D11_DSV_DIMENSION_TEXTURE2D = 3,
    D3D11_DSV_DIMENSION_TEXTURE2DARRAY = 4,
    D3D11_DSV_DIMENSION_TEXTURE2DMS = 5,
    D3D11_DSV_DIMENSION_TEXTURE2DMSARRAY = 6
};
enum D3D11_UAV_DIMENSION : uint32_t {
    D3D11_UAV_DIMENSION_UNKNOWN = 0,
    D3D11_UAV_DIMENSION_BUFFER = 1,
    D3D11_UAV_DIMENSION_TEXTURE2D = 4,
    D3D11_UAV_DIMENSION_TEXTURE2DARRAY = 5,
    D3D11_UAV_DIMENSION_TEXTURE3D = 8
};
enum : UINT { D3D11_BUFFEREX_SRV_FLAG_RAW = 0x1, D3D11_BUFFER_UAV_FLAG_RAW = 0x1 };
enum D3D11_QUERY : uint32_t {
    D3D11_QUERY_EVENT = 0,
    D3D11_QUERY_OCCLUSION = 1,
    D3D11_QUERY_TIMESTAMP = 2,
    D3D11_QUERY_TIMESTAMP_DISJOINT = 3,
    D3D11_QUERY_PIPELINE_STATISTICS = 4
};
enum D3D11_PRIMITIVE_TOPOLOGY : uint32_t {
    D3D11_PRIMITIVE_TOPOLOGY_UNDEFINED = 0,
    D3D11_PRIMITIVE_TOPOLOGY_POINTLIST = 1,
    D3D11_PRIMITIVE_TOPOLOGY_LINELIST = 2,
    D3D11_PRIMITIVE_TOPOLOGY_LINESTRIP = 3,
    D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST = 4,
    D3D11_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP = 5,
    D3D11_PRIMITIVE_TOPOLOGY_1_CONTROL_POINT_PATCHLIST = 33,
    D3D11_PRIMITIVE_TOPOLOGY_32_CONTROL_POINT_PATCHLIST = 64
};
enum D3D11_DEVICE_CONTEXT_TYPE : uint32_t {
    D3D11_DEVICE_CONTEXT_IMMEDIATE = 0,
    D3D11_DEVICE_CONTEXT_DEFERRED = 1
};
enum : UINT { D3D11_CLEAR_DEPTH = 0x1, D3D11_CLEAR_STENCIL = 0x2 };
enum D3D11_INPUT_CLASSIFICATION : uint32_t {
    D3D11_INPUT_PER_VERTEX_DATA = 0,
    D3D11_INPUT_PER_INSTANCE_DATA = 1
};
enum D3D11_FILL_MODE : uint32_t { D3D11_FILL_WIREFRAME = 2, D3D11_FILL_SOLID = 3 };
enum D3D11_CULL_MODE : uint32_t { D3D11_CULL_NONE = 1, D3D11_CULL_FRONT = 2, D3D11_CULL_BACK = 3 };
enum D3D11_BLEND : uint32_t {
    D3D11_BLEND_ZERO = 1,
    D3D11_BLEND_ONE = 2,
    D3D11_BLEND_SRC_COLOR = 3,
    D3D11_BLEND_INV_SRC_COLOR = 4,
    D3D11_BLEND_SRC_ALPHA = 5,
    D3D11_BLEND_INV_SRC_ALPHA = 6,
    D3D11_BLEND_DEST_ALPHA = 7,
    D3D11_BLEND_INV_DEST_ALPHA = 8,
    D3D11_BLEND_DEST_COLOR = 9,
    D3D11_BLEND_INV_DEST_COLOR = 10,
    D3D11_BLEND_SRC_ALPHA_SAT = 11,
    D3D11_BLEND_BLEND_FACTOR = 14,
    D3D11_BLEND_INV_BLEND_FACTOR = 15,
    D3D11_BLEND_SRC1_COLOR = 16,
    D3D11_BLEND_INV_SRC1_COLOR = 17,
    D3D11_BLEND_SRC1_ALPHA = 18,
    D3D11_BLEND_INV_SRC1_ALPHA = 19
};
enum D3D11_BLEND_OP : uint32_t {
    D3D11_BLEND_OP_ADD = 1,
    D3D11_BLEND_OP_SUBTRACT = 2,
    D3D11_BLEND_OP_REV_SUBTRACT = 3,
    D3D11_BLEND_OP_MIN = 4,
    D3D11_BLEND_OP_MAX = 5
};
enum D3D11_COMPARISON_FUNC : uint32_t {
    D3D11_COMPARISON_NEVER = 1,
    D3D11_COMPARISON_LESS = 2,
    D3D11_COMPARISON_EQUAL = 3,
    D3D11_COMPARISON_LESS_EQUAL = 4,
    D3D11_COMPARISON_GREATER = 5,
    D3D11_COMPARISON_NOT_EQUAL = 6,
    D3D11_COMPARISON_GREATER_EQUAL = 7,
    D3D11_COMPARISON_ALWAYS = 8
};
enum D3D11_STENCIL_OP : uint32_t {
    D3D11_STENCIL_OP_KEEP = 1,
    D3D11_STENCIL_OP_ZERO = 2,
    D3D11_STENCIL_OP_REPLACE = 3,
    D3D11_STENCIL_OP_INCR_SAT = 4,
    D3D11_STENCIL_OP_DECR_SAT = 5,
    D3D11_STENCIL_OP_INVERT = 6,
    D3D11_STENCIL_OP_INCR = 7,
    D3D11_STENCIL_OP_DECR = 8
};
enum D3D11_DEPTH_WRITE_MASK : uint32_t { D3D11_DEPTH_WRITE_MASK_ZERO = 0, D3D11_DEPTH_WRITE_MASK_ALL = 1 };
enum D3D11_FILTER : uint32_t {
    D3D11_FILTER_MIN_MAG_MIP_POINT = 0,
    D3D11_FILTER_MIN_MAG_MIP_LINEAR = 0x15,
    D3D11_FILTER_ANISOTROPIC = 0x55,
    D3D11_FILTER_COMPARISON_MIN_MAG_MIP_LINEAR = 0x95,
    D3D11_FILTER_COMPARISON_ANISOTROPIC = 0xd5
};
enum D3D11_TEXTURE_ADDRESS_MODE : uint32_t {
    D3D11_TEXTURE_ADDRESS_WRAP = 1,
    D3D11_TEXTURE_ADDRESS_MIRROR = 2,
    D3D11_TEXTURE_ADDRESS_CLAMP = 3,
    D3D11_TEXTURE_ADDRESS_BORDER = 4,
    D3D11_TEXTURE_ADDRESS_MIRROR_ONCE = 5
};
enum : UINT {
    D3D11_FORMAT_SUPPORT_BUFFER = 0x1,
    D3D11_FORMAT_SUPPORT_IA_VERTEX_BUFFER = 0x2,
    D3D11_FORMAT_SUPPORT_IA_INDEX_BUFFER = 0x4,
    D3D11_FORMAT_SUPPORT_SO_BUFFER = 0x8,
    D3D11_FORMAT_SUPPORT_TEXTURE1D = 0x10,
    D3D11_FORMAT_SUPPORT_TEXTURE2D = 0x20,
    D3D11_FORMAT_SUPPORT_TEXTURE3D = 0x40,
    D3D11_FORMAT_SUPPORT_TEXTURECUBE = 0x80,
    D3D11_FORMAT_SUPPORT_SHADER_LOAD = 0x100,
    D3D11_FORMAT_SUPPORT_SHADER_SAMPLE = 0x200,
    D3D11_FORMAT_SUPPORT_MIP = 0x1000,
    D3D11_FORMAT_SUPPORT_RENDER_TARGET = 0x4000,
    D3D11_FORMAT_SUPPORT_BLENDABLE = 0x8000,
    D3D11_FORMAT_SUPPORT_DEPTH_STENCIL = 0x10000,
    D3D11_FORMAT_SUPPORT_DISPLAY = 0x80000,
    D3D11_FORMAT_SUPPORT_MULTISAMPLE_RENDERTARGET = 0x200000,
    D3D11_FORMAT_SUPPORT_MULTISAMPLE_LOAD = 0x400000,
    D3D11_FORMAT_SUPPORT_TYPED_UNORDERED_ACCESS_VIEW = 0x4000000,
};
constexpr UINT D3D11_COMMONSHADER_INPUT_RESOURCE_SLOT_COUNT = 128;
constexpr UINT D3D11_COMMONSHADER_SAMPLER_SLOT_COUNT = 16;
constexpr UINT D3D11_COMMONSHADER_CONSTANT_BUFFER_API_SLOT_COUNT = 14;
constexpr UINT D3D11_SIMULTANEOUS_RENDER_TARGET_COUNT = 8;
constexpr UINT D3D11_PS_CS_UAV_REGISTER_COUNT = 8;
constexpr UINT D3D11_IA_VERTEX_INPUT_RESOURCE_SLOT_COUNT = 32;
constexpr UINT D3D11_SO_BUFFER_SLOT_COUNT = 4;
constexpr UINT D3D11_VIEWPORT_AND_SCISSORRECT_OBJECT_COUNT_PER_PIPELINE = 16;
constexpr UINT D3D11_REQ_CONSTANT_BUFFER_ELEMENT_COUNT = 4096;
constexpr UINT D3D11_REQ_TEXTURE2D_U_OR_V_DIMENSION = 16384;
constexpr UINT D3D11_REQ_TEXTURE3D_U_V_OR_W_DIMENSION = 2048;
constexpr UINT D3D11_REQ_TEXTURE2D_ARRAY_AXIS_DIMENSION = 2048;
constexpr UINT D3D11_REQ_MIP_LEVELS = 15;
constexpr UINT D3D11_REQ_BLEND_OBJECT_COUNT_PER_DEVICE = 4096;

// ---- Description records ----
struct DXGI_SAMPLE_DESC {
    UINT Count = 1;
    UINT Quality = 0;
};
struct D3D11_BUFFER_DESC {
    UINT ByteWidth = 0;
    D3D11_USAGE Usage = D3D11_USAGE_DEFAULT;
    UINT BindFlags = 0;
    UINT CPUAccessFlags = 0;
    UINT MiscFlags = 0;
    UINT StructureByteStride = 0;
};
struct D3D11_TEXTURE2D_DESC {
    UINT Width = 0;
    UINT Height = 0;
    UINT MipLevels = 1;
    UINT ArraySize = 1;
    DXGI_FORMAT Format = DXGI_FORMAT_UNKNOWN;
    DXGI_SAMPLE_DESC SampleDesc;
    D3D11_USAGE Usage = D3D11_USAGE_DEFAULT;
    UINT BindFlags = 0;
    UINT CPUAccessFlags = 0;
    UINT MiscFlags = 0;
};
struct D3D11_TEXTURE3D_DESC {
    UINT Width = 0;
    UINT Height = 0;
    UINT Depth = 0;
    UINT MipLevels = 1;
    DXGI_FORMAT Format = DXGI_FORMAT_UNKNOWN;
    D3D11_USAGE Usage = D3D11_USAGE_DEFAULT;
    UINT BindFlags = 0;
    UINT CPUAccessFlags = 0;
    UINT MiscFlags = 0;
};
struct D3D11_SUBRESOURCE_DATA {
    const void* pSysMem = nullptr;
    UINT SysMemPitch = 0;
    UINT SysMemSlicePitch = 0;
};
struct D3D11_MAPPED_SUBRESOURCE {
    void* pData = nullptr;
    UINT RowPitch = 0;
    UINT DepthPitch = 0;
};
struct D3D11_BOX {
    UINT left, top, front, right, bottom, back;
};
// View descriptions: one union of the per-dimension ranges, as the documented records are laid out.
struct D3D11_SHADER_RESOURCE_VIEW_DESC {
    DXGI_FORMAT Format = DXGI_FORMAT_UNKNOWN;
    D3D11_SRV_DIMENSION ViewDimension = D3D11_SRV_DIMENSION_UNKNOWN;
    union {
        struct {
            UINT FirstElement, NumElements;
        } Buffer;
        struct {
            UINT FirstElement, NumElements, Flags;
        } BufferEx;
        struct {
            UINT MostDetailedMip, MipLevels;
        } Texture1D, Texture2D, Texture3D, TextureCube;
        struct {
            UINT MostDetailedMip, MipLevels, FirstArraySlice, ArraySize;
        } Texture1DArray, Texture2DArray;
        struct {
            UINT unused; // multisampled 2D views select nothing
        } Texture2DMS;
        struct {
            UINT FirstArraySlice, ArraySize;
        } Texture2DMSArray;
        struct {
            UINT MostDetailedMip, MipLevels, First2DArrayFace, NumCubes;
        } TextureCubeArray;
    };
};
struct D3D11_RENDER_TARGET_VIEW_DESC {
    DXGI_FORMAT Format = DXGI_FORMAT_UNKNOWN;
    D3D11_RTV_DIMENSION ViewDimension = D3D11_RTV_DIMENSION_UNKNOWN;
    union {
        struct {
            UINT MipSlice;
        } Texture2D;
        struct {
            UINT MipSlice, FirstArraySlice, ArraySize;
        } Texture2DArray;
        struct {
            UINT unused; // multisampled 2D views select nothing
        } Texture2DMS;
        struct {
            UINT FirstArraySlice, ArraySize;
        } Texture2DMSArray;
    };
};
struct D3D11_DEPTH_STENCIL_VIEW_DESC {
    DXGI_FORMAT Format = DXGI_FORMAT_UNKNOWN;
    D3D11_DSV_DIMENSION ViewDimension = D3D11_DSV_DIMENSION_UNKNOWN;
    UINT Flags = 0;
    union {
        struct {
            UINT MipSlice;
        } Texture2D;
        struct {
            UINT MipSlice, FirstArraySlice, ArraySize;
        } Texture2DArray;
        struct {
            UINT unused; // multisampled 2D views select nothing
        } Texture2DMS;
        struct {
            UINT FirstArraySlice, ArraySize;
        } Texture2DMSArray;
    };
};
struct D3D11_UNORDERED_ACCESS_VIEW_DESC {
    DXGI_FORMAT Format = DXGI_FORMAT_UNKNOWN;
    D3D11_UAV_DIMENSION ViewDimension = D3D11_UAV_DIMENSION_UNKNOWN;
    union {
        struct {
            UINT FirstElement, NumElements, Flags;
        } Buffer;
        struct {
            UINT MipSlice;
        } Texture2D;
        struct {
            UINT MipSlice, FirstArraySlice, ArraySize;
        } Texture2DArray;
        struct {
            UINT MipSlice, FirstWSlice, WSize;
        } Texture3D;
    };
};
struct D3D11_INPUT_ELEMENT_DESC {
    const char* SemanticName;
    UINT SemanticIndex;
    DXGI_FORMAT Format;
    UINT InputSlot;
    UINT AlignedByteOffset;
    D3D11_INPUT_CLASSIFICATION InputSlotClass;
    UINT InstanceDataStepRate;
};
struct D3D11_SO_DECLARATION_ENTRY {
    UINT Stream;
    const char* SemanticName;
    UINT SemanticIndex;
    uint8_t StartComponent;
    uint8_t ComponentCount;
    uint8_t OutputSlot;
};
struct D3D11_RENDER_TARGET_BLEND_DESC {
    BOOL BlendEnable = 0;
    D3D11_BLEND SrcBlend = D3D11_BLEND_ONE;
    D3D11_BLEND DestBlend = D3D11_BLEND_ZERO;
    D3D11_BLEND_OP BlendOp = D3D11_BLEND_OP_ADD;
    D3D11_BLEND SrcBlendAlpha = D3D11_BLEND_ONE;
    D3D11_BLEND DestBlendAlpha = D3D11_BLEND_ZERO;
    D3D11_BLEND_OP BlendOpAlpha = D3D11_BLEND_OP_ADD;
    uint8_t RenderTargetWriteMask = 0xF;
    bool operator==(const D3D11_RENDER_TARGET_BLEND_DESC&) const = default;
};
struct D3D11_BLEND_DESC {
    BOOL AlphaToCoverageEnable = 0;
    BOOL IndependentBlendEnable = 0;
    D3D11_RENDER_TARGET_BLEND_DESC RenderTarget[8];
    bool operator==(const D3D11_BLEND_DESC&) const = default;
};
struct D3D11_DEPTH_STENCILOP_DESC {
    D3D11_STENCIL_OP StencilFailOp = D3D11_STENCIL_OP_KEEP;
    D3D11_STENCIL_OP StencilDepthFailOp = D3D11_STENCIL_OP_KEEP;
    D3D11_STENCIL_OP StencilPassOp = D3D11_STENCIL_OP_KEEP;
    D3D11_COMPARISON_FUNC StencilFunc = D3D11_COMPARISON_ALWAYS;
    bool operator==(const D3D11_DEPTH_STENCILOP_DESC&) const = default;
};
struct D3D11_DEPTH_STENCIL_DESC {
    BOOL DepthEnable = 1;
    D3D11_DEPTH_WRITE_MASK DepthWriteMask = D3D11_DEPTH_WRITE_MASK_ALL;
    D3D11_COMPARISON_FUNC DepthFunc = D3D11_COMPARISON_LESS;
    BOOL StencilEnable = 0;
    uint8_t StencilReadMask = 0xFF;
    uint8_t StencilWriteMask = 0xFF;
    D3D11_DEPTH_STENCILOP_DESC FrontFace;
    D3D11_DEPTH_STENCILOP_DESC BackFace;
    bool operator==(const D3D11_DEPTH_STENCIL_DESC&) const = default;
};
struct D3D11_RASTERIZER_DESC {
    D3D11_FILL_MODE FillMode = D3D11_FILL_SOLID;
    D3D11_CULL_MODE CullMode = D3D11_CULL_BACK;
    BOOL FrontCounterClockwise = 0;
    int32_t DepthBias = 0;
    float DepthBiasClamp = 0.0f;
    float SlopeScaledDepthBias = 0.0f;
    BOOL DepthClipEnable = 1;
    BOOL ScissorEnable = 0;
    BOOL MultisampleEnable = 0;
    BOOL AntialiasedLineEnable = 0;
    bool operator==(const D3D11_RASTERIZER_DESC&) const = default;
};
struct D3D11_SAMPLER_DESC {
    D3D11_FILTER Filter = D3D11_FILTER_MIN_MAG_MIP_LINEAR;
    D3D11_TEXTURE_ADDRESS_MODE AddressU = D3D11_TEXTURE_ADDRESS_CLAMP;
    D3D11_TEXTURE_ADDRESS_MODE AddressV = D3D11_TEXTURE_ADDRESS_CLAMP;
    D3D11_TEXTURE_ADDRESS_MODE AddressW = D3D11_TEXTURE_ADDRESS_CLAMP;
    float MipLODBias = 0.0f;
    UINT MaxAnisotropy = 1;
    D3D11_COMPARISON_FUNC ComparisonFunc = D3D11_COMPARISON_NEVER;
    float BorderColor[4] = {1, 1, 1, 1};
    float MinLOD = -3.402823466e+38f;
    float MaxLOD = 3.402823466e+38f;
    bool operator==(const D3D11_SAMPLER_DESC&) const = default;
};
struct D3D11_QUERY_DESC {
    D3D11_QUERY Query = D3D11_QUERY_EVENT;
    UINT MiscFlags = 0;
};
struct D3D11_QUERY_DATA_TIMESTAMP_DISJOINT {
    uint64_t Frequency;
    BOOL Disjoint;
};
struct D3D11_QUERY_DATA_PIPELINE_STATISTICS {
    uint64_t IAVertices, IAPrimitives, VSInvocations, GSInvocations, GSPrimitives, CInvocations, CPrimitives,
        PSInvocations, HSInvocations, DSInvocations, CSInvocations;
};
struct D3D11_VIEWPORT {
    float TopLeftX, TopLeftY, Width, Height, MinDepth, MaxDepth;
};
struct D3D11_RECT {
    int32_t left, top, right, bottom;
};

// ---- Interfaces ----
struct ID3D11Device;

struct ID3D11DeviceChild : IUnknown {
    virtual void GetDevice(ID3D11Device** device) = 0;
    virtual HRESULT SetPrivateData(const GUID& guid, UINT size, const void* data) = 0;
};
struct ID3D11Resource : ID3D11DeviceChild {
    virtual void GetType(D3D11_RESOURCE_DIMENSION* dimension) = 0;
};
struct ID3D11Buffer : ID3D11Resource {
    virtual void GetDesc(D3D11_BUFFER_DESC* desc) = 0;
};
struct ID3D11Texture2D : ID3D11Resource {
    virtual void GetDesc(D3D11_TEXTURE2D_DESC* desc) = 0;
};
struct ID3D11Texture3D : ID3D11Resource {
    virtual void GetDesc(D3D11_TEXTURE3D_DESC* desc) = 0;
};
struct ID3D11View : ID3D11DeviceChild {
    virtual void GetResource(ID3D11Resource** resource) = 0;
};
struct ID3D11ShaderResourceView : ID3D11View {
    virtual void GetDesc(D3D11_SHADER_RESOURCE_VIEW_DESC* desc) = 0;
};
struct ID3D11RenderTargetView : ID3D11View {
    virtual void GetDesc(D3D11_RENDER_TARGET_VIEW_DESC* desc) = 0;
};
struct ID3D11DepthStencilView : ID3D11View {
    virtual void GetDesc(D3D11_DEPTH_STENCIL_VIEW_DESC* desc) = 0;
};
struct ID3D11UnorderedAccessView : ID3D11View {
    virtual void GetDesc(D3D11_UNORDERED_ACCESS_VIEW_DESC* desc) = 0;
};
struct ID3D11VertexShader : ID3D11DeviceChild {};
struct ID3D11HullShader : ID3D11DeviceChild {};
struct ID3D11DomainShader : ID3D11DeviceChild {};
struct ID3D11GeometryShader : ID3D11DeviceChild {};
struct ID3D11PixelShader : ID3D11DeviceChild {};
struct ID3D11ComputeShader : ID3D11DeviceChild {};
struct ID3D11ClassLinkage : ID3D11DeviceChild {};
struct ID3D11ClassInstance : ID3D11DeviceChild {};
struct ID3D11InputLayout : ID3D11DeviceChild {};
struct ID3D11BlendState : ID3D11DeviceChild {
    virtual void GetDesc(D3D11_BLEND_DESC* desc) = 0;
};
struct ID3D11DepthStencilState : ID3D11DeviceChild {
    virtual void GetDesc(D3D11_DEPTH_STENCIL_DESC* desc) = 0;
};
struct ID3D11RasterizerState : ID3D11DeviceChild {
    virtual void GetDesc(D3D11_RASTERIZER_DESC* desc) = 0;
};
struct ID3D11SamplerState : ID3D11DeviceChild {
    virtual void GetDesc(D3D11_SAMPLER_DESC* desc) = 0;
};
struct ID3D11Asynchronous : ID3D11DeviceChild {
    virtual UINT GetDataSize() = 0;
};
struct ID3D11Query : ID3D11Asynchronous {
    virtual void GetDesc(D3D11_QUERY_DESC* desc) = 0;
};
struct ID3D11CommandList : ID3D11DeviceChild {};

struct ID3D11DeviceContext : ID3D11DeviceChild {
    virtual D3D11_DEVICE_CONTEXT_TYPE GetType() = 0;
    virtual void IASetInputLayout(ID3D11InputLayout* layout) = 0;
    virtual void IASetVertexBuffers(UINT start, UINT count, ID3D11Buffer* const* buffers, const UINT* strides,
                                    const UINT* offsets) = 0;
    virtual void IASetIndexBuffer(ID3D11Buffer* buffer, DXGI_FORMAT format, UINT offset) = 0;
    virtual void IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY topology) = 0;
    virtual void VSSetShader(ID3D11VertexShader* shader, ID3D11ClassInstance* const* instances,
                             UINT count) = 0;
    virtual void HSSetShader(ID3D11HullShader* shader, ID3D11ClassInstance* const* instances, UINT count) = 0;
    virtual void DSSetShader(ID3D11DomainShader* shader, ID3D11ClassInstance* const* instances,
                             UINT count) = 0;
    virtual void GSSetShader(ID3D11GeometryShader* shader, ID3D11ClassInstance* const* instances,
                             UINT count) = 0;
    virtual void PSSetShader(ID3D11PixelShader* shader, ID3D11ClassInstance* const* instances,
                             UINT count) = 0;
    virtual void CSSetShader(ID3D11ComputeShader* shader, ID3D11ClassInstance* const* instances,
                             UINT count) = 0;
    // Per-stage bindings; stage is the device layer's numbering 0 vertex, 1 hull, 2 domain, 3 geometry,
    // 4 pixel, 5 compute, so one entry serves the six documented per-stage forms below.
    virtual void SetShaderResources(UINT stage, UINT start, UINT count,
                                    ID3D11ShaderResourceView* const* views) = 0;
    virtual void SetSamplers(UINT stage, UINT start, UINT count, ID3D11SamplerState* const* samplers) = 0;
    virtual void SetConstantBuffers(UINT stage, UINT start, UINT count, ID3D11Buffer* const* buffers) = 0;
    virtual void CSSetUnorderedAccessViews(UINT start, UINT count, ID3D11UnorderedAccessView* const* views,
                                           const UINT* initialCounts) = 0;
    virtual void OMSetRenderTargets(UINT count, ID3D11RenderTargetView* const* views,
                                    ID3D11DepthStencilView* depth) = 0;
    virtual void OMSetRenderTargetsAndUnorderedAccessViews(UINT count, ID3D11RenderTargetView* const* views,
                                                           ID3D11DepthStencilView* depth, UINT uavStart,
                                                           UINT uavCount,
                                                           ID3D11UnorderedAccessView* const* uavs,
                                                           const UINT* initialCounts) = 0;
    virtual void OMGetRenderTargets(UINT count, ID3D11RenderTargetView** views,
                                    ID3D11DepthStencilView** depth) = 0;
    virtual void OMSetBlendState(ID3D11BlendState* state, const float factor[4], UINT sampleMask) = 0;
    virtual void OMSetDepthStencilState(ID3D11DepthStencilState* state, UINT stencilRef) = 0;
    virtual void RSSetState(ID3D11RasterizerState* state) = 0;
    virtual void RSSetViewports(UINT count, const D3D11_VIEWPORT* viewports) = 0;
    virtual void RSSetScissorRects(UINT count, const D3D11_RECT* rects) = 0;
    virtual void SOSetTargets(UINT count, ID3D11Buffer* const* targets, const UINT* offsets) = 0;
    virtual void Draw(UINT vertexCount, UINT startVertex) = 0;
    virtual void DrawIndexed(UINT indexCount, UINT startIndex, int32_t baseVertex) = 0;
    virtual void DrawInstanced(UINT vertexCount, UINT instanceCount, UINT startVertex,
                               UINT startInstance) = 0;
    virtual void DrawIndexedInstanced(UINT indexCount, UINT instanceCount, UINT startIndex,
                                      int32_t baseVertex, UINT startInstance) = 0;
    virtual void DrawInstancedIndirect(ID3D11Buffer* args, UINT offset) = 0;
    virtual void DrawIndexedInstancedIndirect(ID3D11Buffer* args, UINT offset) = 0;
    virtual void DrawAuto() = 0;
    virtual void Dispatch(UINT x, UINT y, UINT z) = 0;
    virtual HRESULT Map(ID3D11Resource* resource, UINT subresource, D3D11_MAP type, UINT flags,
                        D3D11_MAPPED_SUBRESOURCE* mapped) = 0;
    virtual void Unmap(ID3D11Resource* resource, UINT subresource) = 0;
    virtual void CopyResource(ID3D11Resource* destination, ID3D11Resource* source) = 0;
    virtual void CopySubresourceRegion(ID3D11Resource* destination, UINT dstSubresource, UINT dstX, UINT dstY,
                                       UINT dstZ, ID3D11Resource* source, UINT srcSubresource,
                                       const D3D11_BOX* box) = 0;
    virtual void ClearRenderTargetView(ID3D11RenderTargetView* view, const float color[4]) = 0;
    virtual void ClearDepthStencilView(ID3D11DepthStencilView* view, UINT flags, float depth,
                                       uint8_t stencil) = 0;
    virtual void Begin(ID3D11Asynchronous* query) = 0;
    virtual void End(ID3D11Asynchronous* query) = 0;
    virtual HRESULT GetData(ID3D11Asynchronous* query, void* data, UINT size, UINT flags) = 0;
    virtual void Flush() = 0;
    virtual HRESULT FinishCommandList(BOOL restoreState, ID3D11CommandList** list) = 0;
    virtual void ExecuteCommandList(ID3D11CommandList* list, BOOL restoreState) = 0;
};

struct ID3D10Multithread : IUnknown {
    virtual BOOL SetMultithreadProtected(BOOL on) = 0;
    virtual BOOL GetMultithreadProtected() = 0;
};
struct ID3DUserDefinedAnnotation : IUnknown {
    virtual int32_t BeginEvent(const char16_t* name) = 0;
    virtual int32_t EndEvent() = 0;
    virtual void SetMarker(const char16_t* name) = 0;
};

struct ID3D11Device : IUnknown {
    virtual HRESULT CreateBuffer(const D3D11_BUFFER_DESC* desc, const D3D11_SUBRESOURCE_DATA* initial,
                                 ID3D11Buffer** buffer) = 0;
    virtual HRESULT CreateTexture2D(const D3D11_TEXTURE2D_DESC* desc, const D3D11_SUBRESOURCE_DATA* initial,
                                    ID3D11Texture2D** texture) = 0;
    virtual HRESULT CreateTexture3D(const D3D11_TEXTURE3D_DESC* desc, const D3D11_SUBRESOURCE_DATA* initial,
                                    ID3D11Texture3D** texture) = 0;
    virtual HRESULT CreateShaderResourceView(ID3D11Resource* resource,
                                             const D3D11_SHADER_RESOURCE_VIEW_DESC* desc,
                                             ID3D11ShaderResourceView** view) = 0;
    virtual HRESULT CreateUnorderedAccessView(ID3D11Resource* resource,
                                              const D3D11_UNORDERED_ACCESS_VIEW_DESC* desc,
                                              ID3D11UnorderedAccessView** view) = 0;
    virtual HRESULT CreateRenderTargetView(ID3D11Resource* resource,
                                           const D3D11_RENDER_TARGET_VIEW_DESC* desc,
                                           ID3D11RenderTargetView** view) = 0;
    virtual HRESULT CreateDepthStencilView(ID3D11Resource* resource,
                                           const D3D11_DEPTH_STENCIL_VIEW_DESC* desc,
                                           ID3D11DepthStencilView** view) = 0;
    virtual HRESULT CreateInputLayout(const D3D11_INPUT_ELEMENT_DESC* elements, UINT count,
                                      const void* bytecode, size_t length, ID3D11InputLayout** layout) = 0;
    virtual HRESULT CreateVertexShader(const void* bytecode, size_t length, ID3D11ClassLinkage* linkage,
                                       ID3D11VertexShader** shader) = 0;
    virtual HRESULT CreateGeometryShader(const void* bytecode, size_t length, ID3D11ClassLinkage* linkage,
                                         ID3D11GeometryShader** shader) = 0;
    virtual HRESULT CreateGeometryShaderWithStreamOutput(const void* bytecode, size_t length,
                                                         const D3D11_SO_DECLARATION_ENTRY* entries,
                                                         UINT entryCount, const UINT* strides,
                                                         UINT strideCount, UINT rasterizedStream,
                                                         ID3D11ClassLinkage* linkage,
                                                         ID3D11GeometryShader** shader) = 0;
    virtual HRESULT CreatePixelShader(const void* bytecode, size_t length, ID3D11ClassLinkage* linkage,
                                      ID3D11PixelShader** shader) = 0;
    virtual HRESULT CreateHullShader(const void* bytecode, size_t length, ID3D11ClassLinkage* linkage,
                                     ID3D11HullShader** shader) = 0;
    virtual HRESULT CreateDomainShader(const void* bytecode, size_t length, ID3D11ClassLinkage* linkage,
                                       ID3D11DomainShader** shader) = 0;
    virtual HRESULT CreateComputeShader(const void* bytecode, size_t length, ID3D11ClassLinkage* linkage,
                                        ID3D11ComputeShader** shader) = 0;
    virtual HRESULT CreateBlendState(const D3D11_BLEND_DESC* desc, ID3D11BlendState** state) = 0;
    virtual HRESULT CreateDepthStencilState(const D3D11_DEPTH_STENCIL_DESC* desc,
                                            ID3D11DepthStencilState** state) = 0;
    virtual HRESULT CreateRasterizerState(const D3D11_RASTERIZER_DESC* desc,
                                          ID3D11RasterizerState** state) = 0;
    virtual HRESULT CreateSamplerState(const D3D11_SAMPLER_DESC* desc, ID3D11SamplerState** state) = 0;
    virtual HRESULT CreateQuery(const D3D11_QUERY_DESC* desc, ID3D11Query** query) = 0;
    virtual HRESULT CreateDeferredContext(UINT flags, ID3D11DeviceContext** context) = 0;
    virtual HRESULT OpenSharedResource(HANDLE handle, const GUID& iid, void** resource) = 0;
    virtual HRESULT CheckFormatSupport(DXGI_FORMAT format, UINT* support) = 0;
    virtual HRESULT CheckMultisampleQualityLevels(DXGI_FORMAT format, UINT sampleCount, UINT* levels) = 0;
    virtual D3D_FEATURE_LEVEL GetFeatureLevel() = 0;
    virtual void GetImmediateContext(ID3D11DeviceContext** context) = 0;
};

// ---- DXGI ----
struct DXGI_RATIONAL {
    UINT Numerator = 0;
    UINT Denominator = 0;
    bool operator==(const DXGI_RATIONAL&) const = default;
};
struct DXGI_MODE_DESC {
    UINT Width = 0;
    UINT Height = 0;
    DXGI_RATIONAL RefreshRate;
    DXGI_FORMAT Format = DXGI_FORMAT_UNKNOWN;
    UINT ScanlineOrdering = 0;
    UINT Scaling = 0;
    bool operator==(const DXGI_MODE_DESC&) const = default;
};
struct DXGI_SWAP_CHAIN_DESC {
    DXGI_MODE_DESC BufferDesc;
    DXGI_SAMPLE_DESC SampleDesc;
    UINT BufferUsage = 0;
    UINT BufferCount = 0;
    HWND OutputWindow = nullptr;
    BOOL Windowed = 1;
    UINT SwapEffect = 0;
    UINT Flags = 0;
};
enum : UINT { DXGI_USAGE_SHADER_INPUT = 0x10, DXGI_USAGE_RENDER_TARGET_OUTPUT = 0x20 };
enum : UINT { DXGI_SWAP_EFFECT_DISCARD = 0 };
enum : UINT { DXGI_PRESENT_TEST = 0x1 };
enum : UINT { DXGI_MWA_NO_WINDOW_CHANGES = 0x1, DXGI_MWA_NO_ALT_ENTER = 0x2 };
struct DXGI_OUTPUT_DESC {
    char16_t DeviceName[32];
    D3D11_RECT DesktopCoordinates;
    BOOL AttachedToDesktop;
    UINT Rotation;
    HMONITOR Monitor;
};
struct DXGI_ADAPTER_DESC {
    char16_t Description[128];
    UINT VendorId, DeviceId, SubSysId, Revision;
    size_t DedicatedVideoMemory, DedicatedSystemMemory, SharedSystemMemory;
    uint64_t AdapterLuid;
};
struct DXGI_RGB {
    float Red, Green, Blue;
};
struct DXGI_GAMMA_CONTROL {
    DXGI_RGB Scale;
    DXGI_RGB Offset;
    DXGI_RGB GammaCurve[1025];
};
struct DXGI_GAMMA_CONTROL_CAPABILITIES {
    BOOL ScaleAndOffsetSupported;
    float MaxConvertedValue;
    float MinConvertedValue;
    UINT NumGammaControlPoints;
    float ControlPointPositions[1025];
};
struct DWM_TIMING_INFO {
    UINT cbSize;
    DXGI_RATIONAL rateRefresh;
    uint64_t qpcRefreshPeriod;
    DXGI_RATIONAL rateCompose;
};

struct IDXGIObject : IUnknown {
    virtual HRESULT GetParent(const GUID& iid, void** parent) = 0;
};
struct IDXGIOutput : IDXGIObject {
    virtual HRESULT GetDesc(DXGI_OUTPUT_DESC* desc) = 0;
    virtual HRESULT GetDisplayModeList(DXGI_FORMAT format, UINT flags, UINT* count,
                                       DXGI_MODE_DESC* modes) = 0;
    virtual HRESULT FindClosestMatchingMode(const DXGI_MODE_DESC* mode, DXGI_MODE_DESC* closest,
                                            IUnknown* device) = 0;
    virtual HRESULT GetGammaControlCapabilities(DXGI_GAMMA_CONTROL_CAPABILITIES* caps) = 0;
    virtual HRESULT SetGammaControl(const DXGI_GAMMA_CONTROL* gamma) = 0;
    virtual HRESULT GetGammaControl(DXGI_GAMMA_CONTROL* gamma) = 0;
};
struct IDXGIAdapter : IDXGIObject {
    virtual HRESULT EnumOutputs(UINT index, IDXGIOutput** output) = 0;
    virtual HRESULT GetDesc(DXGI_ADAPTER_DESC* desc) = 0;
};
struct IDXGISwapChain : IDXGIObject {
    virtual HRESULT Present(UINT syncInterval, UINT flags) = 0;
    virtual HRESULT GetBuffer(UINT index, const GUID& iid, void** surface) = 0;
    virtual HRESULT SetFullscreenState(BOOL fullscreen, IDXGIOutput* target) = 0;
    virtual HRESULT GetFullscreenState(BOOL* fullscreen, IDXGIOutput** target) = 0;
    virtual HRESULT GetDesc(DXGI_SWAP_CHAIN_DESC* desc) = 0;
    virtual HRESULT ResizeBuffers(UINT count, UINT width, UINT height, DXGI_FORMAT format, UINT flags) = 0;
    virtual HRESULT ResizeTarget(const DXGI_MODE_DESC* mode) = 0;
    virtual HRESULT GetContainingOutput(IDXGIOutput** output) = 0;
};
struct IDXGIFactory : IDXGIObject {
    virtual HRESULT EnumAdapters(UINT index, IDXGIAdapter** adapter) = 0;
    virtual HRESULT MakeWindowAssociation(HWND window, UINT flags) = 0;
    virtual HRESULT CreateSwapChain(IUnknown* device, DXGI_SWAP_CHAIN_DESC* desc,
                                    IDXGISwapChain** swapChain) = 0;
};
struct IDXGIDevice1 : IDXGIObject {
    virtual HRESULT GetAdapter(IDXGIAdapter** adapter) = 0;
};

// ---- Shader reflection ----
struct D3D11_SHADER_DESC {
    UINT Version;
    const char* Creator;
    UINT ConstantBuffers;
    UINT BoundResources;
    UINT InputParameters;
    UINT OutputParameters;
    UINT cControlPoints;
};
struct D3D11_SHADER_BUFFER_DESC {
    const char* Name;
    UINT Type; // 0 cbuffer, 1 tbuffer
    UINT Variables;
    UINT Size;
    UINT uFlags;
};
struct D3D11_SHADER_VARIABLE_DESC {
    const char* Name;
    UINT StartOffset;
    UINT Size;
    UINT uFlags;
};
struct D3D11_SHADER_TYPE_DESC {
    UINT Class, Type, Rows, Columns, Elements, Members, Offset;
};
struct D3D11_SHADER_INPUT_BIND_DESC {
    const char* Name;
    UINT Type;
    UINT BindPoint;
    UINT BindCount;
    UINT uFlags;
    UINT ReturnType;
    UINT Dimension;
    UINT NumSamples;
};
struct D3D11_SIGNATURE_PARAMETER_DESC {
    const char* SemanticName;
    UINT SemanticIndex;
    UINT Register;
    UINT SystemValueType;
    UINT ComponentType;
    uint8_t Mask;
    uint8_t ReadWriteMask;
    UINT Stream;
};
struct ID3D11ShaderReflectionType {
    virtual HRESULT GetDesc(D3D11_SHADER_TYPE_DESC* desc) = 0;

protected:
    ~ID3D11ShaderReflectionType() = default;
};
struct ID3D11ShaderReflectionVariable {
    virtual HRESULT GetDesc(D3D11_SHADER_VARIABLE_DESC* desc) = 0;
    virtual ID3D11ShaderReflectionType* GetType() = 0;

protected:
    ~ID3D11ShaderReflectionVariable() = default;
};
struct ID3D11ShaderReflectionConstantBuffer {
    virtual HRESULT GetDesc(D3D11_SHADER_BUFFER_DESC* desc) = 0;
    virtual ID3D11ShaderReflectionVariable* GetVariableByIndex(UINT index) = 0;
    virtual ID3D11ShaderReflectionVariable* GetVariableByName(const char* name) = 0;

protected:
    ~ID3D11ShaderReflectionConstantBuffer() = default;
};
struct ID3D11ShaderReflection : IUnknown {
    virtual HRESULT GetDesc(D3D11_SHADER_DESC* desc) = 0;
    virtual ID3D11ShaderReflectionConstantBuffer* GetConstantBufferByIndex(UINT index) = 0;
    virtual ID3D11ShaderReflectionConstantBuffer* GetConstantBufferByName(const char* name) = 0;
    virtual HRESULT GetResourceBindingDesc(UINT index, D3D11_SHADER_INPUT_BIND_DESC* desc) = 0;
    virtual HRESULT GetInputParameterDesc(UINT index, D3D11_SIGNATURE_PARAMETER_DESC* desc) = 0;
    virtual HRESULT GetOutputParameterDesc(UINT index, D3D11_SIGNATURE_PARAMETER_DESC* desc) = 0;
    virtual HRESULT GetResourceBindingDescByName(const char* name, D3D11_SHADER_INPUT_BIND_DESC* desc) = 0;
    virtual UINT GetThreadGroupSize(UINT* x, UINT* y, UINT* z) = 0;
};

// ---- Entry points ----
HRESULT D3D11CreateDevice(IDXGIAdapter* adapter, D3D_DRIVER_TYPE driverType, void* software, UINT flags,
                          const D3D_FEATURE_LEVEL* levels, UINT levelCount, UINT sdkVersion,
                          ID3D11Device** device, D3D_FEATURE_LEVEL* reachedLevel,
                          ID3D11DeviceContext** immediateContext);
HRESULT CreateDXGIFactory(const GUID& iid, void** factory);
HRESULT D3DReflect(const void* bytecode, size_t length, const GUID& iid, void** reflection);
HRESULT DwmGetCompositionTimingInfo(HWND window, DWM_TIMING_INFO* info);

// The system's message text of a result code in the given language, cut to size - 1 characters and
// terminated; returns the characters written, 0 when the system has no text for the code.
uint32_t FormatSystemMessage(HRESULT code, uint32_t language, char* buffer, uint32_t size);

// Libraries of the graphics system by file name: null when the library is not present. The only one this
// stand-in provides is "d3d9.dll" with the two profile-event exports; they log their calls.
using HMODULE = void*;
HMODULE LoadSystemLibrary(const char* name);
void* FindLibraryFunction(HMODULE module, const char* name);
void FreeSystemLibrary(HMODULE module);
using ProfileBeginEventFunction = int (*)(uint32_t colour, const wchar_t* name);
using ProfileEndEventFunction = int (*)();

} // namespace plat::d3d11
