// TGA decoding: run-length expansion, colour maps and placement by the origin corner, every read and
// write kept inside its buffer.
#include "engine/layout/tga_reader.h"

#include <cstring>

#include "engine/core/system.h"
#include "engine/layout/layout_heap.h"

namespace qhgl::scl {

namespace {

// A block from the reader's allocator, freed when it goes out of scope.
class CScratch {
public:
    CScratch(IMemoryAllocator* allocator, u64 size) : m_allocator(allocator) {
        const AllocationTag tag(kLayoutAllocationTag);
        m_data = size ? static_cast<u8*>(allocator->AllocateCleared(size, &tag)) : nullptr;
        m_size = m_data ? size : 0;
    }
    ~CScratch() {
        if (m_data) {
            m_allocator->Free(m_data);
        }
    }
    CScratch(const CScratch&) = delete;
    CScratch& operator=(const CScratch&) = delete;
    u8* Data() const { return m_data; }
    u64 Size() const { return m_size; }

private:
    IMemoryAllocator* m_allocator;
    u8* m_data = nullptr;
    u64 m_size = 0;
};

bool ReadExactly(IInputStream* stream, void* out, u64 count) {
    return count == 0 || ReadInputStream(stream, out, 0, count) == count;
}

} // namespace

void CTgaReader::Reset() {
    if ((m_flags & kFlagOwnsStream) && m_stream) {
        m_stream->Close();
    }
    std::memset(m_header, 0, sizeof(m_header));
    m_allocator = nullptr;
    m_stream = nullptr;
    m_flags = 0;
}

bool CTgaReader::ReadHeader(IInputStream* stream, bool ownsStream, IMemoryAllocator* allocator) {
    Reset();
    if (!allocator) {
        allocator = EngineDefaultAllocator();
    }
    if (!stream || !allocator || ReadInputStream(stream, m_header, 0, kHeaderSize) != kHeaderSize ||
        GetWidth() <= 0 || GetHeight() <= 0) {
        std::memset(m_header, 0, sizeof(m_header));
        return false;
    }
    m_allocator = allocator;
    m_stream = stream;
    m_flags = kFlagHeaderValid | (ownsStream ? kFlagOwnsStream : 0);
    return true;
}

u32 CTgaReader::GetImageDataSize() const {
    if (!(m_flags & kFlagHeaderValid)) {
        return 0;
    }
    const u32 pixels = static_cast<u32>(GetWidth()) * static_cast<u32>(GetHeight()) * (m_header[16] / 8u);
    switch (GetImageType() & ~8u) {
    case 1: {
        const u32 mapLength = static_cast<u16>(m_header[5] | (m_header[6] << 8));
        return mapLength * (m_header[7] / 8u) + pixels;
    }
    case 2:
    case 3:
        return pixels;
    default:
        return 0;
    }
}

bool CTgaReader::ReadPixels(void* destination, u64 destinationSize, s64 pitch, u32 format) {
    if (!(m_flags & kFlagHeaderValid) || format > E_TGA_FORMAT_ARGB || !destination) {
        return false;
    }
    const u64 width = static_cast<u64>(GetWidth());
    const u64 height = static_cast<u64>(GetHeight());
    // The rows must fit as placed, not only the pixel count: a short pitch would overlap rows and a long
    // one would run past the end.
    if (destinationSize < width * height * 4 || pitch < static_cast<s64>(width * 4) ||
        static_cast<u64>(pitch) * (height - 1) + width * 4 > destinationSize) {
        return false;
    }
    const bool ok = Decode(static_cast<u8*>(destination), pitch, format);
    if ((m_flags & kFlagOwnsStream) && m_stream) {
        m_stream->Close();
        m_flags &= ~kFlagOwnsStream;
    }
    return ok;
}

bool CTgaReader::Decode(u8* destination, s64 pitch, u32 format) {
    const u32 kind = GetImageType() & ~8u;
    const bool compressed = (GetImageType() & 8u) != 0;
    const u32 bytesPerPixel = m_header[16] / 8u;
    if (bytesPerPixel == 0 || bytesPerPixel > 4) {
        return false;
    }
    const u32 width = static_cast<u32>(GetWidth());
    const u32 height = static_cast<u32>(GetHeight());
    const u64 pixelCount = static_cast<u64>(width) * height;
    const u32 mapLength = static_cast<u16>(m_header[5] | (m_header[6] << 8));
    const u32 entryBytes = m_header[7] / 8u;
    const u64 mapBytes = kind == 1 ? static_cast<u64>(mapLength) * entryBytes : 0;

    CScratch map(m_allocator, mapBytes);
    CScratch decoded(m_allocator, compressed ? pixelCount * bytesPerPixel : 0);
    if (map.Size() != mapBytes || decoded.Size() != (compressed ? pixelCount * bytesPerPixel : 0)) {
        return false;
    }
    if (compressed) {
        const u64 capacity = static_cast<u64>(1.3f * static_cast<float>(GetImageDataSize()));
        CScratch data(m_allocator, capacity);
        if (data.Size() != capacity) {
            return false;
        }
        u64 filled = 0;
        while (filled < capacity) {
            const u64 chunk = capacity - filled < 1024 ? capacity - filled : 1024;
            const u64 got = ReadInputStream(m_stream, data.Data(), filled, chunk);
            filled += got;
            if (got < chunk) {
                break;
            }
        }
        u8 probe;
        if (filled == capacity && ReadInputStream(m_stream, &probe, 0, 1) == 1) {
            return false; // more data than the image can hold
        }
        if (filled < mapBytes) {
            return false;
        }
        if (mapBytes) {
            std::memcpy(map.Data(), data.Data(), mapBytes);
        }
        u64 at = mapBytes;
        u64 out = 0;
        const u64 outBytes = pixelCount * bytesPerPixel;
        while (out < outBytes) {
            if (at >= filled) {
                return false; // the packets end before the image does
            }
            const u8 header = data.Data()[at++];
            const u64 n = (header & 0x7Fu) + 1u;
            const u64 count = n * bytesPerPixel <= outBytes - out ? n : (outBytes - out) / bytesPerPixel;
            if (header & 0x80u) {
                if (filled - at < bytesPerPixel) {
                    return false;
                }
                for (u64 i = 0; i < count; ++i) {
                    std::memcpy(decoded.Data() + out, data.Data() + at, bytesPerPixel);
                    out += bytesPerPixel;
                }
                at += bytesPerPixel;
            } else {
                if (filled - at < n * bytesPerPixel) {
                    return false;
                }
                std::memcpy(decoded.Data() + out, data.Data() + at, count * bytesPerPixel);
                out += count * bytesPerPixel;
                at += n * bytesPerPixel;
            }
        }
    } else if (!ReadExactly(m_stream, map.Data(), mapBytes)) {
        return false;
    }

    const bool rightToLeft = (m_header[17] & 0x10u) != 0;
    const bool topToBottom = (m_header[17] & 0x20u) != 0;
    const s64 columnStart = rightToLeft ? width - 1 : 0;
    const s64 columnStep = rightToLeft ? -1 : 1;
    s64 column = columnStart;
    s64 row = topToBottom ? 0 : static_cast<s64>(height) - 1;
    const s64 rowStep = topToBottom ? 1 : -1;

    u8 window[1024];
    const u32 windowCapacity = 1024 / bytesPerPixel;
    u32 windowPixels = 0;
    u32 position = 0;
    u64 delivered = 0;
    for (u64 i = 0; i < pixelCount; ++i) {
        if (position >= windowPixels) {
            const u64 left = pixelCount - delivered;
            windowPixels = static_cast<u32>(left < windowCapacity ? left : windowCapacity);
            const u64 bytes = static_cast<u64>(windowPixels) * bytesPerPixel;
            if (compressed) {
                std::memcpy(window, decoded.Data() + delivered * bytesPerPixel, bytes);
            } else if (!ReadExactly(m_stream, window, bytes)) {
                return false; // the pixels end before the image does
            }
            delivered += windowPixels;
            position = 0;
        }
        // The pixel's own bytes, zero beyond them, so narrow pixels never read their neighbours.
        u8 p[4] = {};
        std::memcpy(p, window + static_cast<u64>(position) * bytesPerPixel, bytesPerPixel);
        ++position;

        u8 b = 0, g = 0, r = 0, a = 0;
        if (kind == 1) {
            const u32 index =
                bytesPerPixel == 1 ? p[0] : (bytesPerPixel == 2 ? static_cast<u32>(p[0] | (p[1] << 8)) : 0);
            // An index past the colour map names no colour: all four channels 0.
            if (index < mapLength && entryBytes != 0) {
                u8 e[4] = {};
                std::memcpy(e, map.Data() + static_cast<u64>(index) * entryBytes,
                            entryBytes < 4 ? entryBytes : 4);
                b = e[0];
                g = e[1];
                r = e[2];
                a = entryBytes == 4 ? e[3] : 255;
            }
        } else if (kind == 2) {
            b = p[0];
            g = p[1];
            r = p[2];
            a = bytesPerPixel == 4 ? p[3] : 255;
        } else if (kind == 3) {
            b = g = r = p[0];
            a = bytesPerPixel == 2 ? p[1] : 255;
        }
        u8* out = destination + row * pitch + column * 4;
        switch (format) {
        case E_TGA_FORMAT_BGRA:
            out[0] = b;
            out[1] = g;
            out[2] = r;
            out[3] = a;
            break;
        case E_TGA_FORMAT_RGBA:
            out[0] = r;
            out[1] = g;
            out[2] = b;
            out[3] = a;
            break;
        default:
            out[0] = a;
            out[1] = r;
            out[2] = g;
            out[3] = b;
            break;
        }
        column += columnStep;
        if (column < 0 || column >= static_cast<s64>(width)) {
            column = columnStart;
            row += rowStep;
        }
    }
    return true;
}

} // namespace qhgl::scl
