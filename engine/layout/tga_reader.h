// Reader of Truevision TGA images (colour-mapped, true-colour and greyscale, plain or run-length coded)
// into 32-bit pixels in one of three byte orders, honouring the image's origin corner.
#pragma once

#include "engine/core/allocator.h"
#include "engine/core/io/input_stream.h"
#include "engine/core/types.h"

namespace qhgl::scl {

// Destination byte orders of ReadPixels.
enum E_TGA_FORMAT : u32 {
    E_TGA_FORMAT_BGRA = 0,
    E_TGA_FORMAT_RGBA = 1,
    E_TGA_FORMAT_ARGB = 2,
};

// The decoder state of one pixel read: the colour map, the whole decoded image for run-length coded
// files, and a 1024-byte window the pixels are delivered through (filled from the stream for plain files).
class CTgaPixelSource {
public:
    static constexpr u32 kWindowBytes = 1024;

    CTgaPixelSource(IMemoryAllocator* allocator, IInputStream* stream, const u8* header, u32 dataSize);
    ~CTgaPixelSource();
    CTgaPixelSource(const CTgaPixelSource&) = delete;
    CTgaPixelSource& operator=(const CTgaPixelSource&) = delete;

    // Takes the colour map and, for coded files, expands the packets; false when a buffer cannot be had,
    // the pixel depth is not 1 to 4 bytes, or the data is short or longer than the image can hold.
    bool Prepare();
    // The next pixel's blue, green, red and alpha; false when the pixels end before the image does.
    bool NextPixel(u8 bgra[4]);

private:
    u8* Take(u64 size);
    bool ExpandPackets();

    IMemoryAllocator* m_allocator;
    IInputStream* m_stream;
    u32 m_kind;
    u64 m_pixelCount;
    u32 m_bytesPerPixel;
    u32 m_mapLength;
    u32 m_entryBytes;
    bool m_compressed;
    u8* m_decoded = nullptr;
    u8* m_map = nullptr;
    u32 m_dataSize;
    u32 m_windowPosition = 0;
    u64 m_delivered = 0;
    u8 m_window[kWindowBytes] = {};
    u32 m_windowCapacity = 0;
    u32 m_windowPixels = 0;
};

class CTgaReader {
public:
    static constexpr u32 kHeaderSize = 18;
    static constexpr u32 kFlagHeaderValid = 1;
    static constexpr u32 kFlagOwnsStream = 2;
    static constexpr u32 kFlagPixelsRead = 4;

    CTgaReader() = default;
    CTgaReader(const CTgaReader&) = delete;
    CTgaReader& operator=(const CTgaReader&) = delete;
    ~CTgaReader() { Reset(); }

    // Reads and checks the 18-byte header; false (the reader then keeps nothing) on a short read or a
    // width or height of 0 or less. A null allocator takes the engine's default one. An owned stream is
    // closed when the reader is done with it.
    bool ReadHeader(IInputStream* stream, bool ownsStream, IMemoryAllocator* allocator);
    // Bytes of colour map and pixels the image declares; 0 without a valid header or for another kind.
    u32 GetImageDataSize() const;
    // Decodes the whole image into destination (rows pitch bytes apart, 4 bytes a pixel). False without a
    // valid header, for an unknown format, a destination that cannot hold the image, a pixel depth other
    // than 8 to 32 bits, or data that ends before the image does.
    bool ReadPixels(void* destination, u64 destinationSize, s64 pitch, u32 format);
    void Reset();

    s32 GetWidth() const { return Read16(12); }
    s32 GetHeight() const { return Read16(14); }
    u8 GetImageType() const { return m_header[2]; }
    u32 GetFlags() const { return m_flags; }

private:
    s16 Read16(u32 at) const { return static_cast<s16>(m_header[at] | (m_header[at + 1] << 8)); }
    bool Decode(u8* destination, s64 pitch, u32 format);

    u8 m_header[kHeaderSize] = {};
    IMemoryAllocator* m_allocator = nullptr;
    IInputStream* m_stream = nullptr;
    u32 m_flags = 0;
};

} // namespace qhgl::scl
