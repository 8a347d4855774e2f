// The texture record every texture is reached through, and the three texture objects (2D and 2D array,
// cube and cube array, volume) with their CPU access to single subresources.
#pragma once

#include "engine/core/resource.h"
#include "engine/gfx/device/device_types.h"

namespace qhgl {

class CRenderTarget;

// Texture kind, bits 7-9 of a record's format word.
enum TextureKind : u32 {
    TEXTURE_KIND_2D = 0,
    TEXTURE_KIND_CUBE = 1,
    TEXTURE_KIND_VOLUME = 2,
    TEXTURE_KIND_2D_ARRAY = 3,
    TEXTURE_KIND_CUBE_ARRAY = 4,
};
inline constexpr u8 kNoOverrideFormat = 125;

// Format word: bits 0-6 engine pixel format, 7-9 kind, 10-14 mip count, 15 sRGB reading selected.
inline constexpr u16 MakeFormatWord(s32 format, u32 kind, u32 mips, bool srgb) {
    return u16((u32(format) & 0x7F) | (kind & 7) << 7 | (mips & 31) << 10 | (srgb ? 0x8000u : 0u));
}

struct S_TEXTURE {
    d3d::ID3D11Resource* resource;
    d3d::ID3D11ShaderResourceView* linearView;
    d3d::ID3D11ShaderResourceView* srgbView;
    d3d::ID3D11ShaderResourceView* overrideView; // the resource read in another engine format, made on demand
    d3d::ID3D11UnorderedAccessView* unorderedView; // mip 0
    const u8* extraData;                           // tagged blocks of the container the texture came from
    u16 width, height, depth;                      // depth: array size of arrays and cubes, at least 1
    u16 formatWord;
    u64 samplerKey; // word 0, word 1, then the float LOD bias, from the low bytes up
    u8 droppedMips;
    u8 overrideFormat;

    s32 Format() const { return formatWord & 0x7F; }
    u32 Kind() const { return (formatWord >> 7) & 7; }
    u32 MipCount() const { return (formatWord >> 10) & 31; }
    bool SrgbSelected() const { return (formatWord & 0x8000) != 0; }
    // The view bound for reading in the selected mode.
    d3d::ID3D11ShaderResourceView* View() const { return SrgbSelected() ? srgbView : linearView; }
};

// A record as the creators leave it: views given, sampler key for the mip count, no override.
S_TEXTURE MakeTextureRecord(d3d::ID3D11Resource* resource, d3d::ID3D11ShaderResourceView* linear,
                            d3d::ID3D11ShaderResourceView* srgb, d3d::ID3D11UnorderedAccessView* unordered,
                            u32 width, u32 height, u32 depth, s32 format, u32 kind, u32 mips,
                            bool srgbSelected);

// State of one subresource's lock: the staging copy (null for a direct map) and the mode (0 when idle).
struct S_TEXTURE_LOCK {
    d3d::ID3D11Resource* staging;
    u32 mode;
};

class CTexture final : public CResource {
public:
    // Takes over one reference of each interface given. `locks` has mips x max(arraySize, 1) entries and
    // `mipViews` (null, or mips entries) is filled by the creator; both live in the object's allocation.
    CTexture(d3d::ID3D11Resource* resource, d3d::ID3D11ShaderResourceView* linear,
             d3d::ID3D11ShaderResourceView* srgb, d3d::ID3D11UnorderedAccessView* unordered, u32 width,
             u32 height, s32 format, u32 mips, bool srgbSelected, S_TEXTURE_LOCK* locks, bool dynamic,
             u32 arraySize);
    ~CTexture() override;
    void DeleteThis() override;

    // Row pitch of the mapped subresource, 0 on failure (then *out is null).
    u32 LockSubresource(void** out, u32 slice, u32 mip, u32 mode);
    u32 Lock(void** out, u32 mip, u32 mode) { return LockSubresource(out, 0, mip, mode); }
    void UnlockSubresource(u32 slice, u32 mip);
    void Unlock(u32 mip) { UnlockSubresource(0, mip); }
    void SetSRGBRead(u32 mode);
    u64 GetMemorySize() const;

    // ---- Record operations, for every texture kind ----
    static bool FindExtraData(const S_TEXTURE* record, s16 id, const void** data, u32* bytes);
    static const void* FindExtraDataPointer(const S_TEXTURE* record, s16 id);
    static void SelectSRGBView(S_TEXTURE* record, CGraphicsDevice* device, u32 mode);
    static bool SetMipRange(S_TEXTURE* record, CGraphicsDevice* device, u32 firstMip, u32 lastMip);
    static void ReleaseViews(S_TEXTURE* record);
    static bool AssignViews(S_TEXTURE* record, const S_TEXTURE* source, bool addReferenceSource,
                            bool releaseOwn);
    static void CopyRecord(const S_TEXTURE* source, S_TEXTURE* destination);
    static S_TEXTURE* AllocateRecord(CGraphicsDevice* device);
    static void FreeRecord(S_TEXTURE* record, CGraphicsDevice* device);
    static u64 GetMemorySize2D(const S_TEXTURE* record, u32 sampleShift);
    static u64 GetMemorySizeCube(const S_TEXTURE* record, u32 sampleShift);
    static u64 GetMemorySizeVolume(const S_TEXTURE* record);
    static u64 GetMemorySizeByKind(const S_TEXTURE* record);

    S_TEXTURE m_record;
    // Targets built in place behind the object: one per mip, then with per-slice targets one per slice and
    // mip. m_renderTargetCount counts those constructed (the destructor destroys exactly those).
    CRenderTarget* m_renderTargets = nullptr;
    u32 m_renderTargetCount = 0;
    d3d::ID3D11UnorderedAccessView** m_mipViews = nullptr; // entry 0 holds its own reference to the record's
    S_TEXTURE_LOCK* m_locks = nullptr;
    u8 m_dynamic = 0;
    u8 m_perSliceTargets = 0;
    u8 m_clone = 0;
    u32 m_multisampleIndex = 0;

    u32 LockCount() const { return m_record.MipCount() * m_record.depth; }
};

class CCubeTexture final : public CResource {
public:
    // `locks` has mips x 6 x max(cubeCount, 1) entries.
    CCubeTexture(d3d::ID3D11Resource* resource, d3d::ID3D11ShaderResourceView* linear,
                 d3d::ID3D11ShaderResourceView* srgb, u32 edge, s32 format, u32 mips, bool srgbSelected,
                 S_TEXTURE_LOCK* locks, bool dynamic, u32 cubeCount);
    ~CCubeTexture() override;
    void DeleteThis() override;

    u32 LockFace(void** out, u32 slice, u32 face, u32 mip, u32 mode);
    u32 Lock(void** out, u32 face, u32 mip, u32 mode) { return LockFace(out, 0, face, mip, mode); }
    void UnlockFace(u32 slice, u32 face, u32 mip);
    void Unlock(u32 face, u32 mip) { UnlockFace(0, face, mip); }
    void SetSRGBRead(u32 mode);
    u64 GetMemorySize() const;

    S_TEXTURE m_record;
    // Per cube and mip: six face targets, then (after all face targets) one target over all six faces.
    CRenderTarget* m_renderTargets = nullptr;
    u32 m_renderTargetCount = 0;
    S_TEXTURE_LOCK* m_locks = nullptr;
    u8 m_dynamic = 0;
    u8 m_clone = 0;

    // Cubes in the resource (1 for a plain cube); each has six faces.
    u32 CubeCount() const { return m_record.depth; }
    u32 LockCount() const { return m_record.MipCount() * 6 * CubeCount(); }
};

class CVolumeTexture final : public CResource {
public:
    // `locks` has mips entries; `mipViews` null or mips entries filled by the creator.
    CVolumeTexture(d3d::ID3D11Resource* resource, d3d::ID3D11ShaderResourceView* linear,
                   d3d::ID3D11ShaderResourceView* srgb, d3d::ID3D11UnorderedAccessView* unordered, u32 width,
                   u32 height, u32 depth, s32 format, u32 mips, S_TEXTURE_LOCK* locks, bool dynamic);
    ~CVolumeTexture() override;
    void DeleteThis() override;

    // pitches receives the row and depth pitch; *out points at texel (x, y, z) of the mip. False on failure.
    bool Lock(u32 pitches[2], void** out, u32 mip, u32 x, u32 y, u32 z, u32 mode);
    void Unlock(u32 mip);
    u64 GetMemorySize() const { return CTexture::GetMemorySizeVolume(&m_record); }

    S_TEXTURE m_record;
    S_TEXTURE_LOCK* m_locks = nullptr;
    d3d::ID3D11UnorderedAccessView** m_mipViews = nullptr;
    u8 m_dynamic = 0;
};

} // namespace qhgl
