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

CTgaPixelSource::CTgaPixelSource(IMemoryAllocator* allocator, IInputStream* stream, const u8* header,
                                 u32 dataSize)
    : m_allocator(allocator), m_stream(stream), m_kind(header[2] & ~8u),
      m_pixelCount(static_cast<u64>(static_cast<s16>(header[12] | (header[13] << 8))) *
                   static_cast<u64>(static_cast<s16>(header[14] | (header[15] << 8)))),
      m_bytesPerPixel(header[16] / 8u), m_mapLength(static_cast<u16>(header[5] | (header[6] << 8))),
      m_entryBytes(header[7] / 8u), m_compressed((header[2] & 8u) != 0), m_dataSize(dataSize) {
    m_windowCapacity = m_bytesPerPixel ? kWindowBytes / m_bytesPerPixel : 0;
}

CTgaPixelSource::~CTgaPixelSource() {
    for (u8* block : {m_decoded, m_map}) {
        if (block) {
            m_allocator->Free(block);
        }
    }
}

u8* CTgaPixelSource::Take(u64 size) {
    const AllocationTag tag(kLayoutAllocationTag);
    return static_cast<u8*>(m_allocator->AllocateCleared(size, &tag));
}

bool CTgaPixelSource::Prepare() {
    if (m_bytesPerPixel == 0 || m_bytesPerPixel > 4) {
        return false;
    }
    const u64 mapBytes = m_kind == 1 ? static_cast<u64>(m_mapLength) * m_entryBytes : 0;
    if (mapBytes && !(m_map = Take(mapBytes))) {
        return false;
    }
    if (m_compressed) {
        return ExpandPackets();
    }
    return ReadExactly(m_stream, m_map, mapBytes);
}

bool CTgaPixelSource::ExpandPackets() {
    const u64 mapBytes = m_kind == 1 ? static_cast<u64>(m_mapLength) * m_entryBytes : 0;
    const u64 outBytes = m_pixelCount * m_bytesPerPixel;
    if (outBytes && !(m_decoded = Take(outBytes))) {
        return false;
    }
    const u64 capacity = static_cast<u64>(1.3f * static_cast<float>(m_dataSize));
    CScratch data(m_allocator, capacity);
    if (data.Size() != capacity) {
        return false;
    }
    u64 filled = 0;
    while (filled < capacity) {
        const u64 chunk = capacity - filled < kWindowBytes ? capacity - filled : kWindowBytes;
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
        std::memcpy(m_map, data.Data(), mapBytes);
    }
    u64 at = mapBytes;
    u64 out = 0;
    while (out < outBytes) {
        if (at >= filled) {
            return false; // the packets end before the image does
        }
        const u8 header = data.Data()[at++];
        const u64 n = (header & 0x7Fu) + 1u;
        const u64 count = n * m_bytesPerPixel <= outBytes - out ? n : (outBytes - out) / m_bytesPerPixel;
        if (header & 0x80u) {
            if (filled - at < m_bytesPerPixel) {
                return false;
            }
            for (u64 i = 0; i < count; ++i) {
                std::memcpy(m_decoded + out, data.Data() + at, m_bytesPerPixel);
                out += m_bytesPerPixel;
            }
            at += m_bytesPerPixel;
        } else {
            if (filled - at < n * m_bytesPerPixel) {
                return false;
            }
            std::memcpy(m_decoded + out, data.Data() + at, count * m_bytesPerPixel);
            out += count * m_bytesPerPixel;
            at += n * m_bytesPerPixel;
        }
    }
    return true;
}

bool CTgaPixelSource::NextPixel(u8 bgra[4]) {
    if (m_windowPosition >= m_windowPixels) {
        const u64 left = m_pixelCount - m_delivered;
        m_windowPixels = static_cast<u32>(left < m_windowCapacity ? left : m_windowCapacity);
        const u64 bytes = static_cast<u64>(m_windowPixels) * m_bytesPerPixel;
        if (m_compressed) {
            std::memcpy(m_window, m_decoded + m_delivered * m_bytesPerPixel, bytes);
        } else if (!ReadExactly(m_stream, m_window, bytes)) {
            return false; // the pixels end before the image does
        }
        m_delivered += m_windowPixels;
        m_windowPosition = 0;
    }
    // The pixel's own bytes, zero beyond them, so narrow pixels never read their neighbours.
    u8 p[4] = {};
    std::memcpy(p, m_window + static_cast<u64>(m_windowPosition) * m_bytesPerPixel, m_bytesPerPixel);
    ++m_windowPosition;

    u8 b = 0, g = 0, r = 0, a = 0;
    if (m_kind == 1) {
        const u32 index =
            m_bytesPerPixel == 1 ? p[0] : (m_bytesPerPixel == 2 ? static_cast<u32>(p[0] | (p[1] << 8)) : 0);
        // An index past the colour map names no colour: all four channels 0.
        if (index < m_mapLength && m_entryBytes != 0) {
            u8 e[4] = {};
            std::memcpy(e, m_map + static_cast<u64>(index) * m_entryBytes,
                        m_entryBytes < 4 ? m_entryBytes : 4);
            b = e[0];
            g = e[1];
            r = e[2];
            a = m_entryBytes == 4 ? e[3] : 255;
        }
    } else if (m_kind == 2) {
        b = p[0];
        g = p[1];
        r = p[2];
        a = m_bytesPerPixel == 4 ? p[3] : 255;
    } else if (m_kind == 3) {
        b = g = r = p[0];
        a = m_bytesPerPixel == 2 ? p[1] : 255;
    }
    bgra[0] = b;
    bgra[1] = g;
    bgra[2] = r;
    bgra[3] = a;
    return true;
}

bool CTgaReader::Decode(u8* destination, s64 pitch, u32 format) {
    CTgaPixelSource source(m_allocator, m_stream, m_header, GetImageDataSize());
    if (!source.Prepare()) {
        return false;
    }
    const u32 width = static_cast<u32>(GetWidth());
    const u32 height = static_cast<u32>(GetHeight());
    const u64 pixelCount = static_cast<u64>(width) * height;
    const bool rightToLeft = (m_header[17] & 0x10u) != 0;
    const bool topToBottom = (m_header[17] & 0x20u) != 0;
    const s64 columnStart = rightToLeft ? width - 1 : 0;
    const s64 columnStep = rightToLeft ? -1 : 1;
    s64 column = columnStart;
    s64 row = topToBottom ? 0 : static_cast<s64>(height) - 1;
    const s64 rowStep = topToBottom ? 1 : -1;

    for (u64 i = 0; i < pixelCount; ++i) {
        u8 bgra[4];
        if (!source.NextPixel(bgra)) {
            return false;
        }
        const u8 b = bgra[0], g = bgra[1], r = bgra[2], a = bgra[3];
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
