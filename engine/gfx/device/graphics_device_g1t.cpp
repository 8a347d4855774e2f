// Loading texture containers into texture sets: header checks, mip trimming, per-kind descriptions and
// pixel data, extra records. Every read of the container is checked; bad images fail the load.
#include "engine/core/debug_log.h"
#include "engine/core/io/input_stream.h"
#include "engine/gfx/device/device_memory.h"
#include "engine/gfx/device/g1t_container.h"
#include "engine/gfx/device/graphics_device.h"
#include "engine/gfx/device/texture.h"
#include "engine/gfx/device/texture_allocator.h"
#include "engine/gfx/device/texture_set.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace qhgl {

using namespace d3d;

namespace {

// The first refusal reason of the load running on this thread; loads on other threads keep their own.
thread_local E_G1T_ERROR t_g1tError = E_G1T_ERROR::None;

// Records why the load fails (the first reason wins: later failures are its consequences) and fails.
bool Refuse(E_G1T_ERROR error) {
    if (t_g1tError == E_G1T_ERROR::None)
        t_g1tError = error;
    return false;
}

// Starts a load with no reason recorded; on failure the reason is logged once when the load ends.
class CG1TLoadScope {
public:
    CG1TLoadScope() { t_g1tError = E_G1T_ERROR::None; }
    CG1TLoadScope(const CG1TLoadScope&) = delete;
    CG1TLoadScope& operator=(const CG1TLoadScope&) = delete;
    // Call with the load's outcome; returns it.
    bool Finish(bool ok) {
        if (ok)
            t_g1tError = E_G1T_ERROR::None;
        else
            DebugLog(E_DEBUG_LOG_LEVEL_WAR1_R, 0, __FILE__, __LINE__, "gfx", "texture container refused: %s",
                     G1TErrorText(t_g1tError));
        return ok;
    }
};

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

// Appends `bytes` from the stream to out, growing out only as the data arrives: a header field claiming
// more than the stream holds costs at most twice the bytes actually present, never the claimed size.
bool ReadPresent(IInputStream* stream, u64 bytes, std::vector<u8>& out) {
    constexpr u64 kStep = 1u << 16;
    const size_t start = out.size();
    u64 done = 0;
    while (done < bytes) {
        const u64 chunk = std::min<u64>(bytes - done, std::max<u64>(kStep, done));
        out.resize(start + size_t(done + chunk));
        const u64 got = stream->Read(out.data() + start + done, 0, chunk);
        done += got;
        if (got != chunk) {
            out.resize(start + size_t(done));
            return false;
        }
    }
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
    u8* Allocate(u32 index, u64 bytes, u64 rowPitch, u64 slicePitch) {
        if (index >= m_count || m_data[index].pSysMem)
            return nullptr;
        const AllocationTag tag(kTagDeviceObject);
        auto* buffer = static_cast<u8*>(m_allocator->AllocateCleared(bytes ? bytes : 1, &tag));
        if (buffer)
            m_data[index] = {buffer, u32(rowPitch), u32(slicePitch)};
        return buffer;
    }

private:
    IMemoryAllocator* m_allocator;
    D3D11_SUBRESOURCE_DATA* m_data = nullptr;
    u32 m_count = 0;
};

} // namespace

E_G1T_ERROR CGraphicsDevice::LastG1TError() {
    return t_g1tError;
}

bool CGraphicsDevice::ReadG1THeader(IInputStream* stream, S_G1T_HEADER* header) {
    if (!stream || !header)
        return Refuse(E_G1T_ERROR::NoStream);
    S_G1T_HEADER h;
    if (!ReadWord(stream, &h.magic) || !ReadWord(stream, &h.version) || !ReadWord(stream, &h.unused) ||
        !ReadWord(stream, &h.headerSize) || !ReadWord(stream, &h.textureCount))
        return Refuse(E_G1T_ERROR::HeaderTruncated);
    if (h.magic != kG1TMagic)
        return Refuse(E_G1T_ERROR::BadMagic);
    if (!IsAcceptedG1TVersion(h.version))
        return Refuse(E_G1T_ERROR::UnsupportedVersion);
    u32 fixed = 20;
    if (h.version >= kG1TVersion0500) {
        if (!ReadWord(stream, &h.platform) || !ReadWord(stream, &h.extraBytes))
            return Refuse(E_G1T_ERROR::HeaderTruncated);
        if (h.platform != 0 && h.platform != 10)
            return Refuse(E_G1T_ERROR::UnsupportedPlatform);
        fixed = 28;
    }
    if (h.headerSize < fixed)
        return Refuse(E_G1T_ERROR::BadHeaderSize);
    if (h.textureCount > kG1TMaxTextures)
        return Refuse(E_G1T_ERROR::TooManyTextures);
    if (h.extraBytes > kG1TMaxExtraBytes)
        return Refuse(E_G1T_ERROR::ExtraBlockTooLarge);
    if (!SkipExact(stream, h.headerSize - fixed))
        return Refuse(E_G1T_ERROR::HeaderTruncated);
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
        if (mips == 0)
            return Refuse(E_G1T_ERROR::NoMipLevels);
        if (!GetFormatViews(format).resource || GetBitsPerPixel(format) == 0)
            return Refuse(E_G1T_ERROR::UnknownFormat);
        const u32 maxSide = kind == TEXTURE_KIND_VOLUME ? kG1TMaxVolumeDimension : kG1TMaxDimension;
        if (width == 0 || height == 0 || width > maxSide || height > maxSide || depth == 0 ||
            depth > (kind == TEXTURE_KIND_VOLUME ? kG1TMaxVolumeDimension : kG1TMaxSlices))
            return Refuse(E_G1T_ERROR::SizeOutOfRange);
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
        return Refuse(E_G1T_ERROR::RecordMismatch);
    const S_FORMAT_VIEWS views = GetFormatViews(format);
    if (!views.resource || GetBitsPerPixel(format) == 0)
        return Refuse(E_G1T_ERROR::UnknownFormat);
    u32 width0, height0, depth0;
    TopSize(h0, ext, &width0, &height0, &depth0);
    const u32 fileSlices = kind == TEXTURE_KIND_VOLUME ? 1 : FileSlices(kind, ext);
    const u32 recordSlices = kind == TEXTURE_KIND_VOLUME ? 1 : std::max<u32>(1, record->depth);
    if (recordSlices > fileSlices)
        return Refuse(E_G1T_ERROR::RecordMismatch);
    const u32 faces = IsCubeKind(kind) ? 6 : 1;
    const u32 count = keepMips * recordSlices * faces;
    IMemoryAllocator* allocator =
        SelectTextureAllocator(m_description.loadAllocator ? m_description.loadAllocator : m_deviceAllocator);
    CLoadBuffers buffers(allocator, count);
    if (!buffers.Valid())
        return Refuse(E_G1T_ERROR::OutOfMemory);
    // Pixel data is staged as it arrives; a level buffer is allocated only once all its bytes were read.
    std::vector<u8> staged;
    for (u32 level = 0; level < dropped + keepMips; ++level) {
        const u32 w = std::max<u32>(1, width0 >> level), h = std::max<u32>(1, height0 >> level);
        const u32 mip = level - dropped; // meaningful for kept levels only
        const bool keep = level >= dropped;
        if (kind == TEXTURE_KIND_VOLUME) {
            const u32 d = std::max<u32>(1, depth0 >> level);
            const S_G1T_LEVEL_SIZE s = G1TVolumeSliceSize(format, w, h);
            if (s.slicePitch > kG1TMaxPitch)
                return Refuse(E_G1T_ERROR::PitchTooLarge);
            if (!keep) {
                if (!SkipExact(stream, s.fileBytes * d))
                    return Refuse(E_G1T_ERROR::DataTruncated);
                continue;
            }
            staged.clear();
            if (!ReadPresent(stream, s.fileBytes * d, staged))
                return Refuse(E_G1T_ERROR::DataTruncated);
            u8* buffer = buffers.Allocate(mip, s.slicePitch * d, s.rowPitch, s.slicePitch);
            if (!buffer)
                return Refuse(E_G1T_ERROR::OutOfMemory);
            // A level of no stored bytes leaves the staging buffer empty, whose data() may be null.
            for (u32 z = 0; z < d && s.fileBytes != 0; ++z)
                std::memcpy(buffer + u64(z) * s.slicePitch, staged.data() + u64(z) * s.fileBytes,
                            size_t(s.fileBytes));
            continue;
        }
        const S_G1T_LEVEL_SIZE s =
            IsCubeKind(kind) ? G1TFaceLevelSize(format, w) : G1T2DLevelSize(format, w, h);
        if (s.slicePitch > kG1TMaxPitch)
            return Refuse(E_G1T_ERROR::PitchTooLarge);
        for (u32 slice = 0; slice < fileSlices; ++slice) {
            for (u32 face = 0; face < faces; ++face) {
                if (!keep || slice >= recordSlices) {
                    if (!SkipExact(stream, s.fileBytes))
                        return Refuse(E_G1T_ERROR::DataTruncated);
                    continue;
                }
                staged.clear();
                if (!ReadPresent(stream, s.fileBytes, staged))
                    return Refuse(E_G1T_ERROR::DataTruncated);
                const u32 index = mip + (slice * faces + face) * keepMips;
                u8* buffer = buffers.Allocate(index, s.slicePitch, s.rowPitch, s.slicePitch);
                if (!buffer)
                    return Refuse(E_G1T_ERROR::OutOfMemory);
                if (s.fileBytes)
                    std::memcpy(buffer, staged.data(), size_t(s.fileBytes));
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
            return Refuse(E_G1T_ERROR::DeviceRefused);
        }
        resource = texture;
    } else {
        resource = CreateTexture2DResource(record->width, record->height, keepMips, views.resource, format, 0,
                                           D3D11_BIND_SHADER_RESOURCE, D3D11_USAGE_IMMUTABLE, 0,
                                           buffers.Data(), recordSlices * faces,
                                           IsCubeKind(kind) ? u32(D3D11_RESOURCE_MISC_TEXTURECUBE) : 0u);
        if (!resource)
            return Refuse(E_G1T_ERROR::DeviceRefused);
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
            return Refuse(E_G1T_ERROR::DeviceRefused);
        }
    }
    if (keepBoth || srgb) {
        srgbView = makeView(1);
        if (!srgbView && srgb) {
            SafeRelease(linear);
            resource->Release();
            return Refuse(E_G1T_ERROR::DeviceRefused);
        }
    }
    CTexture::ReleaseViews(record);
    record->resource = resource;
    record->linearView = linear;
    record->srgbView = srgbView;
    return true;
}

bool CGraphicsDevice::LoadG1TTextures(CTextureSet* set, IInputStream* stream, const S_G1T_HEADER& header,
                                      u32 flags, u32 mipsToDrop, u32 maxLog2Size, const u32* offsets,
                                      const u8* extraBlock) {
    CTextureBlock* block = set->m_block;
    if (!block || block->m_count < s32(header.textureCount))
        return Refuse(E_G1T_ERROR::RecordMismatch);
    // The extra records reach the block on a full load (read before the set was made); a reload or a
    // description load keeps what the block holds and skips them.
    u8* extra = nullptr;
    if (flags == 3) {
        extra = block->GetTrailingData();
        if (header.extraBytes)
            std::memcpy(extra, extraBlock, header.extraBytes);
    } else if (!SkipExact(stream, header.extraBytes)) {
        return Refuse(E_G1T_ERROR::ExtraBlockTruncated);
    }
    u64 extraPosition = 0;
    u64 total = 0;
    const u32 n = header.textureCount;
    for (u32 i = 0; i < n; ++i) {
        S_TEXTURE* record = &block->Records()[i];
        auto fail = [&](E_G1T_ERROR error) {
            if (flags == 1)
                for (u32 j = i; j < n; ++j)
                    block->Records()[j] = S_TEXTURE{};
            return Refuse(error);
        };
        u32 h0, h1;
        if (!ReadWord(stream, &h0) || !ReadWord(stream, &h1))
            return fail(E_G1T_ERROR::TextureHeaderTruncated);
        S_G1T_EXTENDED ext;
        u32 extendedSize = 0;
        if ((h1 >> 28) && header.version >= kG1TVersion0600) {
            ext.present = 1;
            if (!ReadWord(stream, &ext.size) || !ReadWord(stream, &ext.lodBiasWord) ||
                !ReadWord(stream, &ext.x))
                return fail(E_G1T_ERROR::TextureHeaderTruncated);
            if (ext.size < 12 || ext.size > kG1TMaxExtendedSize)
                return fail(E_G1T_ERROR::BadExtendedHeader);
            u32 rest = ext.size - 12;
            if (ext.size >= 20) {
                if (!ReadWord(stream, &ext.width) || !ReadWord(stream, &ext.height))
                    return fail(E_G1T_ERROR::TextureHeaderTruncated);
                rest -= 8;
            }
            if (!SkipExact(stream, rest))
                return fail(E_G1T_ERROR::TextureHeaderTruncated);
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
                return fail(E_G1T_ERROR::BadOffsetTable);
            dataBytes = span - (8 + u64(extendedSize));
        }
        if (G1TKind(h0) <= TEXTURE_KIND_CUBE_ARRAY) {
            if (!LoadG1TTexture(record, stream, h0, h1, ext, flags, mipsToDrop, maxLog2Size))
                return fail(E_G1T_ERROR::RecordMismatch); // the texture recorded its own reason first
            if (flags & 2)
                total += CTexture::GetMemorySizeByKind(record);
        }
        if (skipData && !SkipExact(stream, dataBytes))
            return fail(E_G1T_ERROR::DataTruncated);
        const u32 k = G1TExtraRecords(h0);
        if (extra && k > 0) {
            record->extraData = extra + extraPosition;
            for (u32 r = 0; r < k; ++r) {
                if (extraPosition + 4 > header.extraBytes)
                    return fail(E_G1T_ERROR::ExtraRecordOutsideBlock);
                u8* at = extra + extraPosition;
                const u64 next = extraPosition + 4 + u64(at[2]) * 4;
                if (next > header.extraBytes)
                    return fail(E_G1T_ERROR::ExtraRecordOutsideBlock);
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
    CG1TLoadScope scope;
    S_G1T_HEADER header;
    if (!ReadG1THeader(stream, &header)) {
        scope.Finish(false);
        return nullptr;
    }
    // The offset table and the extra block must be present before records sized from the header are made.
    std::vector<u8> extra;
    if (!SkipExact(stream, u64(header.textureCount) * 4)) {
        Refuse(E_G1T_ERROR::OffsetTableTruncated);
        scope.Finish(false);
        return nullptr;
    }
    if (!ReadPresent(stream, header.extraBytes, extra)) {
        Refuse(E_G1T_ERROR::ExtraBlockTruncated);
        scope.Finish(false);
        return nullptr;
    }
    CTextureSet* set =
        CreateTextureSetWithStorage(s32(header.textureCount), s32(header.textureCount), header.extraBytes);
    if (!set) {
        Refuse(E_G1T_ERROR::OutOfMemory);
        scope.Finish(false);
        return nullptr;
    }
    set->BindRecords();
    if (!scope.Finish(
            LoadG1TTextures(set, stream, header, 3, mipsToDrop, maxLog2Size, nullptr, extra.data()))) {
        set->Release();
        return nullptr;
    }
    return set;
}

CTextureSet* CGraphicsDevice::ReloadG1TTextureSet(CTextureSet* set, IInputStream* stream) {
    CG1TLoadScope scope;
    if (!set) {
        Refuse(E_G1T_ERROR::NoStream);
        scope.Finish(false);
        return nullptr;
    }
    S_G1T_HEADER header;
    bool ok = ReadG1THeader(stream, &header);
    if (ok && (!set->m_block || s32(header.textureCount) != set->m_block->m_count))
        ok = Refuse(E_G1T_ERROR::RecordMismatch);
    if (ok && !SkipExact(stream, u64(header.textureCount) * 4))
        ok = Refuse(E_G1T_ERROR::OffsetTableTruncated);
    ok = ok && LoadG1TTextures(set, stream, header, 2, 0, 0x7fffffffu, nullptr, nullptr);
    if (!scope.Finish(ok)) {
        set->Release();
        return nullptr;
    }
    return set;
}

bool CGraphicsDevice::LoadG1TTextureDescriptions(CTextureSet** out, IInputStream* stream, u32 mipsToDrop,
                                                 u32 maxLog2Size) {
    CG1TLoadScope scope;
    if (!out) {
        Refuse(E_G1T_ERROR::NoStream);
        return scope.Finish(false);
    }
    *out = nullptr;
    S_G1T_HEADER header;
    if (!ReadG1THeader(stream, &header))
        return scope.Finish(false);
    // The offsets are read before the set is made: its record count comes from the header.
    const u32 n = header.textureCount;
    std::vector<u8> table;
    if (!ReadPresent(stream, u64(n) * 4, table)) {
        Refuse(E_G1T_ERROR::OffsetTableTruncated);
        return scope.Finish(false);
    }
    std::vector<u32> offsets(std::max<u32>(n, 1));
    for (u32 i = 0; i < n; ++i)
        offsets[i] = u32(table[4 * i]) | u32(table[4 * i + 1]) << 8 | u32(table[4 * i + 2]) << 16 |
                     u32(table[4 * i + 3]) << 24;
    CTextureSet* set = CreateTextureSetWithStorage(s32(n), s32(n), 0);
    if (!set) {
        Refuse(E_G1T_ERROR::OutOfMemory);
        return scope.Finish(false);
    }
    set->BindRecords();
    if (!scope.Finish(
            LoadG1TTextures(set, stream, header, 1, mipsToDrop, maxLog2Size, offsets.data(), nullptr))) {
        set->Release();
        return false;
    }
    *out = set;
    return true;
}

} // namespace qhgl
