// The file-path "2D" class map: a grid of class bytes over the ground plane read from a BMP image, its BMP
// reader, and the object kind that builds it from a path and colour table.
#pragma once

#include <cstdint>

#include "engine/core/allocator.h"
#include "engine/framework/type_info.h"

namespace qhgl {
class IInputStream;
} // namespace qhgl

constexpr std::uint32_t kMapCategoryHash = wexo::TypeHash("TypeInfo::Object::Map");
constexpr std::uint32_t kMap2DHash = wexo::TypeHash("TypeInfo::Object::Map::2D");
constexpr std::uint32_t kFilePath2DMapHash = wexo::TypeHash("TypeInfo::Object::Map::2D::ZevraFilePathBased");

// Why a BMP image was refused.
enum class E_BMP_READ : std::uint8_t {
    OK,
    ALREADY_READ,
    NOT_OPENED, // the path did not open
    TRUNCATED,  // the file ends inside a header, the palette or the rows
    BAD_MAGIC,  // not "BM"
    BAD_SIZE,   // width or height not positive, or rows larger than the file
    OUT_OF_MEMORY,
};
const char* DescribeBmpRead(E_BMP_READ reason);

// A BMP image as stored: headers, palette and the rows bottom-up, each padded to 4 bytes.
class CBmpImage {
public:
    explicit CBmpImage(qhgl::IMemoryAllocator* allocator) : m_allocator(allocator) {}
    CBmpImage(const CBmpImage&) = delete;
    CBmpImage& operator=(const CBmpImage&) = delete;
    ~CBmpImage() { Release(); }

    // Opens the path through the engine file system and reads the whole image.
    bool Read(const char* path);
    // Reads an image of `byteCount` bytes from the stream.
    bool ReadFrom(qhgl::IInputStream* stream, std::uint64_t byteCount);
    // Palette entries: colours used when not 0, else 2, 16 or 256 for 1, 4 or 8 bits per pixel, else 0.
    std::uint32_t GetPaletteSize() const;
    // Copies a rectangle of a 32-bit image, top row first, each pixel 0xAARRGGBB; false for other depths
    // or a rectangle outside the image.
    bool ExpandToColours(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
                         std::uint32_t* out) const;
    // Frees the palette and rows; the image can be read again.
    void Release();

    std::int32_t GetWidth() const { return m_width; }
    std::int32_t GetHeight() const { return m_height; }
    std::uint16_t GetBitCount() const { return m_bitCount; }
    E_BMP_READ GetLastError() const { return m_error; }

private:
    bool Fail(E_BMP_READ reason);

    qhgl::IMemoryAllocator* m_allocator;
    bool m_read = false;
    E_BMP_READ m_error = E_BMP_READ::OK;
    std::int32_t m_width = 0;
    std::int32_t m_height = 0;
    std::uint16_t m_bitCount = 0;
    std::uint32_t m_coloursUsed = 0;
    std::uint32_t* m_palette = nullptr;
    std::uint8_t* m_rows = nullptr;
    std::uint64_t m_rowBytes = 0;
};

// The contents of a file-path "2D" object. The path, the class map, the point list and the colour table
// are owned by the record and freed with it.
class CFilePath2DMapObject {
public:
    float m_left = 0.0f;
    float m_top = 0.0f;
    std::uint32_t m_width = 0; // cells, the image's pixels; 0 until the image is loaded
    std::uint32_t m_height = 0;
    std::uint32_t m_cellWidth = 500;
    std::uint32_t m_cellDepth = 500;
    std::uint32_t m_xPointCount = 0;
    std::uint32_t m_zPointCount = 0;
    std::uint32_t m_colourCount = 0;
    char* m_path = nullptr;
    std::uint8_t* m_classMap = nullptr; // row 0 at the top edge
    float* m_points = nullptr;          // x points, then z points
    std::int32_t* m_colours = nullptr;
    std::uint32_t m_lock = 0; // engine spin lock guarding the class map
    qhgl::IMemoryAllocator* m_allocator = nullptr;

    // The class of the cell under (x, z); positions outside fall into the nearest edge cell. A map without
    // cells answers kNoClass.
    std::uint8_t ClassAt(float x, float z);
    // The class map with the lock held, until UnlockClassMap.
    const std::uint8_t* LockClassMap();
    void UnlockClassMap();
    // The segment of the periodic point list (period high - low) that holds v, with v's fraction along it;
    // 0xFFFFFFFF without points.
    std::uint32_t FindPointSegment(float v, float low, float high, std::uint32_t first, std::uint32_t n,
                                   float* fraction) const;

    static constexpr std::uint8_t kNoClass = 255;
};

// Reads the class map from a 32-bit BMP image: a pixel whose colour is in the table gets the colour's low
// byte, any other 255. False (no cells) when the image does not load or is not 32-bit.
bool LoadBmpClassMap(CFilePath2DMapObject* record, qhgl::IMemoryAllocator* allocator, const char* path);
// The same from an image already read.
bool BuildClassMap(CFilePath2DMapObject* record, qhgl::IMemoryAllocator* allocator, const CBmpImage& image);
// Frees what the record owns and the record.
void DestroyFilePath2DMap(CFilePath2DMapObject* record);

class CFilePath2DMapTypeInfo final : public wexo::IObjectTypeInfo {
public:
    std::uint32_t EnumerateProperties(wexo::S_PROPERTY_DESCRIPTOR* out, std::uint32_t count,
                                      std::uint32_t first) const override;
    const char* GetKindName() const override { return "ZevraFilePathBased"; }
    std::uint32_t GetTypeHash() const override { return kFilePath2DMapHash; }
    std::uint32_t GetParentCount() const override { return 1; }
    std::uint32_t GetParentTypeHash(std::uint32_t index) const override {
        return index == 0 ? kMap2DHash : 0;
    }
    wexo::ResultWord Create(wexo::CWorkerContext* context, wexo::CEngine* engine, wexo::CObject* object,
                            const wexo::CParameterList* list) override;
    void ReleaseContents(wexo::CWorkerContext* context, wexo::CEngine* engine,
                         wexo::CObject* object) override;
    // The contents are read on the creating thread; nothing waits for the scheduler.
    bool RefreshContents(wexo::CWorkerContext*, wexo::CEngine*, wexo::CObject*) override { return true; }
};
