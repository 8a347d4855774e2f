// Loading texture containers into texture sets: header checks, mip trimming, per-kind descriptions and
// pixel data, extra records. Every read of the container is checked; bad images fail the load.
#include "engine/core/io/input_stream.h"
#include "engine/gfx/device/device_memory.h"
#include "engine/gfx/device/g1t_container.h"
#include "engine/gfx/device/graphics_device.h"
#include "engine/gfx/device/texture.h"
#include "engine/gfx/device/texture_allocator.h"
#include "engine/gfx/device/texture_set.h"

#include <algorithm>
#include <cstring>

namespace qhgl {

using namespace d3d;

namespace {

bool ReadExact(IInputStream* stream, void* buffer, u64 bytes) {
    return bytes == 0 || stream->Read(buffer, 0, bytes) == bytes;
}
bool SkipExact(IInputStream* stream, u64 bytes) {
    return bytes == 0 || stream->Skip(bytes) == bytes;
}
bool ReadWord(IInputStream* stream, u32* out) {
    u8 b[4];
    if (!ReadExact(stream, b, 4))
        return false;
    *out = u32(b[0]) | u32(b[1]) << 8 | u32(b[2]) << 16 | u32(b[3]) << 24;
    return true;
}

// Smallest n with 2^n >= v.
u32 CeilLog2(u32 v) {
    u32 n = 0;
    while (n < 32 && (u64(1) << n) < v)
        ++n;
    return n;
}

bool IsCubeKind(u32 kind) {
    return kind == TEXTURE_KIND_CUBE || kind == TEXTURE_KIND_CUBE_ARRAY;
}

// Slices (2D array) or cubes (cube array) the container holds for a texture; 1 for the other kinds.
u32 FileSlices(u32 kind, const S_G1T_EXTENDED& ext) {
    if (kind == TEXTURE_KIND_2D_ARRAY || kind == TEXTURE_KIND_CUBE_ARRAY)
        return std::max<u32>(1, G1TSliceCount(ext));
    return 1;
}

// Top-level size of a texture from its header word and extended header.
void TopSize(u32 h0, const S_G1T_EXTENDED& ext, u32* width, u32* height, u32* depth) {
    const u32 kind = G1TKind(h0);
    if (IsCubeKind(kind)) {
        *width = *height = 1u << G1TLog2Width(h0);
    } else if (ext.present && ext.size >= 20) {
        *width = ext.width;
        *height = ext.height;
    } else {
        *width = 1u << G1TLog2Width(h0);
        *height = 1u << G1TLog2Height(h0);
    }
    *depth = kind == TEXTURE_KIND_VOLUME ? 1u << G1TLog2Depth(h0) : FileSlices(kind, ext);
}

// Temporary pixel buffers of one data step, freed together whatever the outcome.
class CLoadBuffers {
public:
    CLoadBuffers(IMemoryAllocator* allocator, u32 count) : m_allocator(allocator) {
        const AllocationTag tag(kTagDeviceObject);
        m_data = static_cast<D3D11_SUBRESOURCE_DATA*>(
            allocator->AllocateCleared(u64(count) * sizeof(D3D11_SUBRESOURCE_DATA), &tag));
        m_count = m_data ? count : 0;
    }
    ~CLoadBuffers() {
        for (u32 i = 0; i < m_count; ++i)
            m_allocator->Free(const_cast<void*>(m_data[i].pSysMem));
        m_allocator->Free(m_data);
    }
    CLoadBuffers(const CLoadBuffers&) = delete;
    CLoadBuffers& operator=(const CLoadBuffers&) = delete;
    bool Valid() const { return m_data != nullptr; }
    D3D11_SUBRESOURCE_DATA* Data() const { return m_data; }
    // A zeroed buffer for subresource `index`: the device may read more than the container stores.
    u8* Allocate(u32 index, u64 bytes, u32 rowPitch, u32 slicePitch) {
        if (index >= m_count || m_data[index].pSysMem)
            return nullptr;
        const AllocationTag tag(kTagDeviceObject);
        auto* buffer = static_cast<u8*>(m_allocator->AllocateCleared(bytes ? bytes : 1, &tag));
        if (buffer)
            m_data[index] = {buffer, rowPitch, slicePitch};
        return buffer;
    }

private:
    IMemoryAllocator* m_allocator;
    D3D11_SUBRESOURCE_DATA* m_data = nullptr;
    u32 m_count = 0;
};

} // namespace

bool CGraphicsDevice::ReadG1THeader(IInputStream* stream, S_G1T_HEADER* header) {
    if (!stream || !header)
        return false;
    S_G1T_HEADER h;
    if (!ReadWord(stream, &h.magic) || !ReadWord(stream, &h.version) || !ReadWord(stream, &h.unused) ||
        !ReadWord(stream, &h.headerSize) || !ReadWord(stream, &h.textureCount))
        return false;
    if (h.magic != kG1TMagic || !IsAcceptedG1TVersion(h.version))
        return false;
    u32 fixed = 20;
    if (h.version >= kG1TVersion0500) {
        if (!ReadWord(stream, &h.platform) || !ReadWord(stream, &h.extraBytes))
            return false;
        if (h.platform != 0 && h.platform != 10)
            return false;
        fixed = 28;
    }
    if (h.headerSize < fixed || h.textureCount > kG1TMaxTextures || h.extraBytes > kG1TMaxExtraBytes)
        return false;
    if (!SkipExact(stream, h.headerSize - fixed))
        return false;
    *header = h;
    return true;
}

u32 CGraphicsDevice::TrimMipLevels(u32* h0, u32 mipsToDrop, u32 maxLog2Size, S_G1T_EXTENDED* extended) {
    u32 mips = G1TMips(*h0), lw = G1TLog2Width(*h0), lh = G1TLog2Height(*h0), ld = G1TLog2Depth(*h0);
    u32 dropped = 0;
    auto dropOne = [&] {
        --mips;
        lw -= lw ? 1 : 0;
        lh -= lh ? 1 : 0;
        ld -= ld ? 1 : 0;
        if (extended) {
            extended->width = extended->width > 1 ? extended->width / 2 : extended->width;
            extended->height = extended->height > 1 ? extended->height / 2 : extended->height;
        }
        ++dropped;
    };
    for (u32 i = 0; i < mipsToDrop && mips >= 2; ++i)
        dropOne();
    if (maxLog2Size < 0x7fffffffu && mips >= 1) {
        const u32 n = extended ? CeilLog2(std::max(extended->width, extended->height)) : std::max(lw, lh);
        if (n > maxLog2Size) {
            const u32 k = std::min(mips - 1, n - maxLog2Size);
            for (u32 i = 0; i < k; ++i)
                dropOne();
        }
    }
    *h0 = (*h0 & 0xF000000Fu) | (mips & 0xF) << 4 | (*h0 & 0xFF00u) | lw << 16 | lh << 20 | ld << 24;
    return dropped;
}

bool CGraphicsDevice::LoadG1T2D(S_TEXTURE* record, IInputStream* stream, u32 h0, u32 h1,
                                const S_G1T_EXTENDED& ext, u32 flags, u32 mipsToDrop, u32 maxLog2Size) {
    return LoadG1TTexture(record, stream, h0, h1, ext, flags, mipsToDrop, maxLog2Size);
}
bool CGraphicsDevice::LoadG1TCube(S_TEXTURE* record, IInputStream* stream, u32 h0, u32 h1,
                                  const S_G1T_EXTENDED& ext, u32 flags, u32 mipsToDrop, u32 maxLog2Size) {
    return LoadG1TTexture(record, stream, h0, h1, ext, flags, mipsToDrop, maxLog2Size);
}
bool CGraphicsDevice::LoadG1TVolume(S_TEXTURE* record, IInputStream* stream, u32 h0, u32 h1,
                                    const S_G1T_EXTENDED& ext, u32 flags, u32 mipsToDrop, u32 maxLog2Size) {
    return LoadG1TTexture(record, stream, h0, h1, ext, flags, mipsToDrop, maxLog2Size);
}
bool CGraphicsDevice::LoadG1T2DArray(S_TEXTURE* record, IInputStream* stream, u32 h0, u32 h1,
                                     const S_G1T_EXTENDED& ext, u32 flags, u32 mipsToDrop, u32 maxLog2Size) {
    return LoadG1TTexture(record, stream, h0, h1, ext, flags, mipsToDrop, maxLog2Size);
}
bool CGraphicsDevice::LoadG1TCubeArray(S_TEXTURE* record, IInputStream* stream, u32 h0, u32 h1,
                                       const S_G1T_EXTENDED& ext, u32 flags, u32 mipsToDrop,
                                       u32 maxLog2Size) {
    return LoadG1TTexture(record, stream, h0, h1, ext, flags, mipsToDrop, maxLog2Size);
}

bool CGraphicsDevice::LoadG1TTexture(S_TEXTURE* record, IInputStream* stream, u32 h0, u32 h1,
                                     const S_G1T_EXTENDED& ext, u32 flags, u32 mipsToDrop, u32 maxLog2Size) {
    const u32 kind = G1TKind(h0);
    S_G1T_EXTENDED e = ext;
    if (kind == TEXTURE_KIND_CUBE)
        e.x = (e.x & ~0xFFF0u) | 1u << 4; // a plain cube is one cube
    if (flags & 1) {
        u32 th0 = h0;
        S_G1T_EXTENDED te = e;
        const u32 dropped = TrimMipLevels(&th0, mipsToDrop, maxLog2Size, e.present ? &te : nullptr);
        const u32 mips = G1TMips(th0);
        const s32 format = G1TFormat(th0);
        u32 width, height, depth;
        TopSize(th0, te, &width, &height, &depth);
        if (mips == 0 || !GetFormatViews(format).resource || width == 0 || height == 0 ||
            width > kG1TMaxDimension || height > kG1TMaxDimension || depth == 0 || depth > kG1TMaxSlices)
            return false;
        const bool srgb = (e.x >> 24) & 1;
        S_TEXTURE r{};
        r.width = u16(width);
        r.height = u16(height);
        r.depth = u16(depth);
        r.formatWord = MakeFormatWord(format, kind, mips, srgb);
        const u32 addressW = kind == TEXTURE_KIND_VOLUME || kind == TEXTURE_KIND_2D_ARRAY ? (h1 >> 8) & 3 : 1;
        const u32 wordA = (h1 & 3) | ((h1 >> 4) & 3) << 2 | addressW << 4 | (e.x & 0xF) << 6 |
                          ((h1 >> 12) & 3) << 10 | ((h1 >> 16) & 3) << 12 |
                          (mips > 1 ? (h1 >> 20) & 3 : 0) << 14;
        const u32 wordB = ((h1 >> 24) & 7) | 3u << 4;
        r.samplerKey = u64(wordA) | u64(wordB) << 16 | u64(e.lodBiasWord) << 32;
        r.droppedMips = u8(dropped);
        r.overrideFormat = kNoOverrideFormat;
        CTexture::ReleaseViews(record);
        *record = r;
    }
    return !(flags & 2) || LoadG1TData(record, stream, h0, e);
}

bool CGraphicsDevice::LoadG1TData(S_TEXTURE* record, IInputStream* stream, u32 h0,
                                  const S_G1T_EXTENDED& ext) {
    const u32 kind = record->Kind();
    const s32 format = record->Format();
    const u32 keepMips = record->MipCount();
    const u32 dropped = record->droppedMips;
    if (kind != G1TKind(h0) || format != G1TFormat(h0) || keepMips == 0 || dropped + keepMips > G1TMips(h0))
        return false;
    const S_FORMAT_VIEWS views = GetFormatViews(format);
    if (!views.resource)
        return false;
    u32 width0, height0, depth0;
    TopSize(h0, ext, &width0, &height0, &depth0);
    const u32 fileSlices = kind == TEXTURE_KIND_VOLUME ? 1 : FileSlices(kind, ext);
    const u32 recordSlices = kind == TEXTURE_KIND_VOLUME ? 1 : std::max<u32>(1, record->depth);
    if (recordSlices > fileSlices)
        return false;
    const u32 faces = IsCubeKind(kind) ? 6 : 1;
    const u32 count = keepMips * recordSlices * faces;
    IMemoryAllocator* allocator =
        SelectTextureAllocator(m_description.loadAllocator ? m_description.loadAllocator : m_deviceAllocator);
    CLoadBuffers buffers(allocator, count);
    if (!buffers.Valid())
        return false;
    for (u32 level = 0; level < dropped + keepMips; ++level) {
        const u32 w = std::max<u32>(1, width0 >> level), h = std::max<u32>(1, height0 >> level);
        const u32 mip = level - dropped; // meaningful for kept levels only
        const bool keep = level >= dropped;
        if (kind == TEXTURE_KIND_VOLUME) {
            const u32 d = std::max<u32>(1, depth0 >> level);
            const S_G1T_LEVEL_SIZE s = G1TVolumeSliceSize(format, w, h);
            u8* buffer =
                keep ? buffers.Allocate(mip, u64(s.slicePitch) * d, s.rowPitch, s.slicePitch) : nullptr;
            if (keep && !buffer)
                return false;
            for (u32 z = 0; z < d; ++z)
                if (keep ? !ReadExact(stream, buffer + u64(z) * s.slicePitch, s.fileBytes)
                         : !SkipExact(stream, s.fileBytes))
                    return false;
            continue;
        }
        const S_G1T_LEVEL_SIZE s =
            IsCubeKind(kind) ? G1TFaceLevelSize(format, w) : G1T2DLevelSize(format, w, h);
        for (u32 slice = 0; slice < fileSlices; ++slice) {
            for (u32 face = 0; face < faces; ++face) {
                if (!keep || slice >= recordSlices) {
                    if (!SkipExact(stream, s.fileBytes))
                        return false;
                    continue;
                }
                const u32 index = mip + (slice * faces + face) * keepMips;
                u8* buffer = buffers.Allocate(index, s.slicePitch, s.rowPitch, s.slicePitch);
                if (!buffer || !ReadExact(stream, buffer, s.fileBytes))
                    return false;
            }
        }
    }
    // The Direct3D texture with the pixel data, then its views.
    ID3D11Resource* resource = nullptr;
    if (kind == TEXTURE_KIND_VOLUME) {
        D3D11_TEXTURE3D_DESC desc{};
        desc.Width = record->width;
        desc.Height = record->height;
        desc.Depth = std::max<u32>(1, depth0 >> dropped);
        desc.MipLevels = keepMips;
        desc.Format = DXGI_FORMAT(views.resource);
        desc.Usage = D3D11_USAGE_IMMUTABLE;
        desc.BindFlags = D3D11_BIND_SHADER_RESOURCE;
        ID3D11Texture3D* texture = nullptr;
        const HRESULT hr = m_d3dDevice->CreateTexture3D(&desc, buffers.Data(), &texture);
        if (FAILED(hr)) {
            ReportError(hr);
            return false;
        }
        resource = texture;
    } else {
        resource = CreateTexture2DResource(record->width, record->height, keepMips, views.resource, format, 0,
                                           D3D11_BIND_SHADER_RESOURCE, D3D11_USAGE_IMMUTABLE, 0,
                                           buffers.Data(), recordSlices * faces,
                                           IsCubeKind(kind) ? u32(D3D11_RESOURCE_MISC_TEXTURECUBE) : 0u);
        if (!resource)
            return false;
    }
    const bool keepBoth = (m_description.textureFlags & 1) != 0;
    const bool srgb = record->SrgbSelected();
    auto makeView = [&](u32 srgbIndex) -> ID3D11ShaderResourceView* {
        switch (kind) {
        case TEXTURE_KIND_VOLUME:
            return CreateShaderView3D(resource, format, srgbIndex, keepMips);
        case TEXTURE_KIND_CUBE:
        case TEXTURE_KIND_CUBE_ARRAY:
            return CreateShaderViewCube(resource, format, srgbIndex, keepMips,
                                        G1TSliceCount(ext) > 0 && kind == TEXTURE_KIND_CUBE_ARRAY);
        default:
            return CreateShaderView2DForFormat(resource, format, srgbIndex, keepMips,
                                               kind == TEXTURE_KIND_2D_ARRAY);
        }
    };
    ID3D11ShaderResourceView* linear = nullptr;
    ID3D11ShaderResourceView* srgbView = nullptr;
    if (keepBoth || !srgb) {
        linear = makeView(0);
        if (!linear) {
            resource->Release();
            return false;
        }
    }
    if (keepBoth || srgb) {
        srgbView = makeView(1);
        if (!srgbView && srgb) {
            SafeRelease(linear);
            resource->Release();
            return false;
        }
    }
    CTexture::ReleaseViews(record);
    record->resource = resource;
    record->linearView = linear;
    record->srgbView = srgbView;
    return true;
}

bool CGraphicsDevice::LoadG1TTextures(CTextureSet* set, IInputStream* stream, const S_G1T_HEADER& header,
                                      u32 flags, u32 mipsToDrop, u32 maxLog2Size, const u32* offsets) {
    CTextureBlock* block = set->m_block;
    if (!block || block->m_count < s32(header.textureCount))
        return false;
    // The extra records are read into the block on a full load; a reload keeps those of the first load.
    u8* extra = nullptr;
    if (flags == 3) {
        extra = block->GetTrailingData();
        if (!ReadExact(stream, extra, header.extraBytes))
            return false;
    } else if (!SkipExact(stream, header.extraBytes)) {
        return false;
    }
    u64 extraPosition = 0;
    u64 total = 0;
    const u32 n = header.textureCount;
    for (u32 i = 0; i < n; ++i) {
        S_TEXTURE* record = &block->Records()[i];
        auto fail = [&] {
            if (flags == 1)
                for (u32 j = i; j < n; ++j)
                    block->Records()[j] = S_TEXTURE{};
            return false;
        };
        u32 h0, h1;
        if (!ReadWord(stream, &h0) || !ReadWord(stream, &h1))
            return fail();
        S_G1T_EXTENDED ext;
        u32 extendedSize = 0;
        if ((h1 >> 28) && header.version >= kG1TVersion0600) {
            ext.present = 1;
            if (!ReadWord(stream, &ext.size) || !ReadWord(stream, &ext.lodBiasWord) ||
                !ReadWord(stream, &ext.x))
                return fail();
            if (ext.size < 12 || ext.size > kG1TMaxExtendedSize)
                return fail();
            u32 rest = ext.size - 12;
            if (ext.size >= 20) {
                if (!ReadWord(stream, &ext.width) || !ReadWord(stream, &ext.height))
                    return fail();
                rest -= 8;
            }
            if (!SkipExact(stream, rest))
                return fail();
            extendedSize = ext.size;
        }
        if (ext.size < 20) {
            ext.width = 1u << G1TLog2Width(h0);
            ext.height = 1u << G1TLog2Height(h0);
        }
        u64 dataBytes = 0;
        const bool skipData = flags == 1 && offsets && i + 1 < n;
        if (skipData) {
            const u64 span = u64(offsets[i + 1]) - offsets[i];
            if (offsets[i + 1] < offsets[i] || span < 8 + u64(extendedSize))
                return fail();
            dataBytes = span - (8 + u64(extendedSize));
        }
        if (G1TKind(h0) <= TEXTURE_KIND_CUBE_ARRAY) {
            if (!LoadG1TTexture(record, stream, h0, h1, ext, flags, mipsToDrop, maxLog2Size))
                return fail();
            if (flags & 2)
                total += CTexture::GetMemorySizeByKind(record);
        }
        if (skipData && !SkipExact(stream, dataBytes))
            return fail();
        const u32 k = G1TExtraRecords(h0);
        if (extra && k > 0) {
            record->extraData = extra + extraPosition;
            for (u32 r = 0; r < k; ++r) {
                if (extraPosition + 4 > header.extraBytes)
                    return fail();
                u8* at = extra + extraPosition;
                const u64 next = extraPosition + 4 + u64(at[2]) * 4;
                if (next > header.extraBytes)
                    return fail();
                at[3] = r + 1 == k ? 1 : 0;
                extraPosition = next;
            }
        }
    }
    if (flags & 2) {
        m_memory.staticTexture.fetch_sub(s64(set->m_totalBytes));
        set->m_totalBytes = total;
        m_memory.staticTexture.fetch_add(s64(total));
    }
    return true;
}

CTextureSet* CGraphicsDevice::LoadG1TTextureSetRange(IInputStream* stream, u32 mipsToDrop, u32 maxLog2Size) {
    S_G1T_HEADER header;
    if (!ReadG1THeader(stream, &header) || !SkipExact(stream, u64(header.textureCount) * 4))
        return nullptr;
    CTextureSet* set =
        CreateTextureSetWithStorage(s32(header.textureCount), s32(header.textureCount), header.extraBytes);
    if (!set)
        return nullptr;
    set->BindRecords();
    if (!LoadG1TTextures(set, stream, header, 3, mipsToDrop, maxLog2Size, nullptr)) {
        set->Release();
        return nullptr;
    }
    return set;
}

CTextureSet* CGraphicsDevice::ReloadG1TTextureSet(CTextureSet* set, IInputStream* stream) {
    if (!set)
        return nullptr;
    S_G1T_HEADER header;
    if (!ReadG1THeader(stream, &header) || !set->m_block ||
        s32(header.textureCount) != set->m_block->m_count ||
        !SkipExact(stream, u64(header.textureCount) * 4) ||
        !LoadG1TTextures(set, stream, header, 2, 0, 0x7fffffffu, nullptr)) {
        set->Release();
        return nullptr;
    }
    return set;
}

bool CGraphicsDevice::LoadG1TTextureDescriptions(CTextureSet** out, IInputStream* stream, u32 mipsToDrop,
                                                 u32 maxLog2Size) {
    if (!out)
        return false;
    *out = nullptr;
    S_G1T_HEADER header;
    if (!ReadG1THeader(stream, &header))
        return false;
    const u32 n = header.textureCount;
    CTextureSet* set = CreateTextureSetWithStorage(s32(n), s32(n), 0);
    if (!set)
        return false;
    set->BindRecords();
    const AllocationTag tag(kTagDeviceObject);
    auto* offsets = static_cast<u32*>(m_deviceAllocator->Allocate(u64(std::max<u32>(n, 1)) * 4, &tag));
    bool ok = offsets != nullptr;
    for (u32 i = 0; ok && i < n; ++i)
        ok = ReadWord(stream, &offsets[i]);
    ok = ok && LoadG1TTextures(set, stream, header, 1, mipsToDrop, maxLog2Size, offsets);
    m_deviceAllocator->Free(offsets);
    if (!ok) {
        set->Release();
        return false;
    }
    *out = set;
    return true;
}

} // namespace qhgl
