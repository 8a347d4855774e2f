// BMP reading, class-map building and queries, and the file-path "2D" object kind.
#include "engine/script/filepath/file_path_2d_map.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

#include "engine/core/debug_log.h"
#include "engine/core/io/file_input_stream.h"
#include "engine/core/spin_lock.h"
#include "engine/framework/engine.h"
#include "engine/framework/object.h"

namespace {

constexpr qhgl::AllocationTag kImageTag{42};
constexpr std::uint32_t kBmpFileHeaderBytes = 14;
constexpr std::uint32_t kBmpInfoHeaderBytes = 40;

constexpr std::uint32_t kFilePathHash = wexo::TypeHash("FilePath");
constexpr std::uint32_t kCellUnitSizeHash = wexo::TypeHash("CellUnitSize");
constexpr std::uint32_t kLeftTopHash = wexo::TypeHash("LeftTop");
constexpr std::uint32_t kXPointsHash = wexo::TypeHash("XPoints");
constexpr std::uint32_t kZPointsHash = wexo::TypeHash("ZPoints");
constexpr std::uint32_t kColorLookupTableHash = wexo::TypeHash("ColorLookupTable");

const wexo::S_PROPERTY_DESCRIPTOR kProperties[] = {
    {0x1000000u, kFilePathHash, "FilePath", 0}, {0x5000002u, kCellUnitSizeHash, "CellUnitSize", 0},
    {0x8000002u, kLeftTopHash, "LeftTop", 0},   {0x8000000u, kXPointsHash, "XPoints", 0},
    {0x8000000u, kZPointsHash, "ZPoints", 0},   {0x4000000u, kColorLookupTableHash, "ColorLookupTable", 0},
};

std::uint16_t U16(const std::uint8_t* at) {
    return static_cast<std::uint16_t>(at[0] | (at[1] << 8));
}

std::uint32_t U32(const std::uint8_t* at) {
    std::uint32_t v;
    std::memcpy(&v, at, 4);
    return v;
}

// The cell index along one axis: trunc(offset) div size, clamped to the map; offsets beyond any integer
// fall to the nearer edge and a zero cell size reads the first cell.
std::uint32_t CellIndex(float offset, std::uint32_t size, std::uint32_t count) {
    if (!(offset > 0.0f) || size == 0) {
        return 0; // also NaN
    }
    const double cells = std::trunc(static_cast<double>(offset)) / size;
    return cells >= count ? count - 1 : static_cast<std::uint32_t>(cells);
}

// Reads a list parameter of element kind `kind`; an absent list is empty.
const wexo::S_PARAMETER_RECORD* FindList(const wexo::CParameterList* list, std::uint32_t name,
                                         std::uint32_t kind, std::uint32_t* count) {
    const wexo::S_PARAMETER_RECORD* record = wexo::CParameterList::Find(list, name, kind);
    *count = record != nullptr && record->value != nullptr ? wexo::GetPropertyCount(record->typeCode) : 0;
    return record;
}

// Copies `count` floats to `out`, each at least the one before; false when the list decreases.
bool CopyAscending(const wexo::S_PARAMETER_RECORD* record, std::uint32_t count, float* out) {
    float previous = -std::numeric_limits<float>::max();
    for (std::uint32_t i = 0; i < count; ++i) {
        float v;
        std::memcpy(&v, static_cast<const std::uint8_t*>(record->value) + std::size_t{i} * 4, 4);
        if (!(v >= previous)) {
            return false;
        }
        out[i] = v;
        previous = v;
    }
    return true;
}

wexo::ResultWord RefuseObject(wexo::CEngine* engine, wexo::CObject* object) {
    object->m_instance = nullptr;
    wexo::CObjectList::Clear(object, engine);
    return wexo::MakeResult(false);
}

} // namespace

const char* DescribeBmpRead(E_BMP_READ reason) {
    switch (reason) {
    case E_BMP_READ::OK:
        return "read";
    case E_BMP_READ::ALREADY_READ:
        return "the image was read before";
    case E_BMP_READ::NOT_OPENED:
        return "the path did not open";
    case E_BMP_READ::TRUNCATED:
        return "the file ends inside the image";
    case E_BMP_READ::BAD_MAGIC:
        return "not a BMP image";
    case E_BMP_READ::BAD_SIZE:
        return "size outside what the file holds";
    case E_BMP_READ::OUT_OF_MEMORY:
        return "out of memory";
    }
    return "unknown";
}

// ---------------------------------------------------------------- BMP image

bool CBmpImage::Fail(E_BMP_READ reason) {
    m_error = reason;
    qhgl::DebugLog(qhgl::E_DEBUG_LOG_LEVEL_WAR1_R, 0, __FILE__, __LINE__, "bmp", "BMP image refused: %s",
                   DescribeBmpRead(reason));
    return false;
}

void CBmpImage::Release() {
    if (m_palette != nullptr) {
        m_allocator->Free(m_palette);
    }
    if (m_rows != nullptr) {
        m_allocator->Free(m_rows);
    }
    m_palette = nullptr;
    m_rows = nullptr;
    m_read = false;
    m_width = 0;
    m_height = 0;
    m_bitCount = 0;
    m_coloursUsed = 0;
    m_rowBytes = 0;
}

std::uint32_t CBmpImage::GetPaletteSize() const {
    if (m_coloursUsed != 0) {
        return m_coloursUsed;
    }
    switch (m_bitCount) {
    case 1:
        return 2;
    case 4:
        return 16;
    case 8:
        return 256;
    default:
        return 0;
    }
}

bool CBmpImage::Read(const char* path) {
    if (m_read) {
        return Fail(E_BMP_READ::ALREADY_READ);
    }
    qhgl::CFileInputStream file;
    if (path == nullptr || !file.Open(path, 0, qhgl::kFileOpenModeRead)) {
        return Fail(E_BMP_READ::NOT_OPENED);
    }
    const bool ok = ReadFrom(&file, file.GetSize());
    file.Close();
    return ok;
}

bool CBmpImage::ReadFrom(qhgl::IInputStream* stream, std::uint64_t byteCount) {
    if (m_read) {
        return Fail(E_BMP_READ::ALREADY_READ);
    }
    std::uint8_t header[kBmpFileHeaderBytes + kBmpInfoHeaderBytes];
    if (stream == nullptr || byteCount < sizeof(header) ||
        qhgl::ReadInputStream(stream, header, 0, kBmpFileHeaderBytes) != kBmpFileHeaderBytes) {
        return Fail(E_BMP_READ::TRUNCATED);
    }
    if (header[0] != 'B' || header[1] != 'M') {
        return Fail(E_BMP_READ::BAD_MAGIC);
    }
    if (qhgl::ReadInputStream(stream, header, kBmpFileHeaderBytes, kBmpInfoHeaderBytes) !=
        kBmpInfoHeaderBytes) {
        return Fail(E_BMP_READ::TRUNCATED);
    }
    const std::uint8_t* info = header + kBmpFileHeaderBytes;
    const auto width = static_cast<std::int32_t>(U32(info + 4));
    const auto height = static_cast<std::int32_t>(U32(info + 8));
    const std::uint16_t bitCount = U16(info + 14);
    const std::uint32_t coloursUsed = U32(info + 32);
    if (width <= 0 || height <= 0 || bitCount == 0) {
        return Fail(E_BMP_READ::BAD_SIZE);
    }
    m_width = width;
    m_height = height;
    m_bitCount = bitCount;
    m_coloursUsed = coloursUsed;
    const std::uint64_t paletteBytes = std::uint64_t{GetPaletteSize()} * 4;
    const std::uint64_t rowBytes =
        (std::uint64_t{bitCount} * static_cast<std::uint64_t>(width) + 31) / 32 * 4;
    const std::uint64_t rowsBytes = rowBytes * static_cast<std::uint64_t>(height);
    // Sizes are promises of the header: nothing is allocated for more bytes than the file has left.
    const std::uint64_t left = byteCount - sizeof(header);
    if (paletteBytes > left || rowsBytes > left - paletteBytes) {
        Release();
        return Fail(E_BMP_READ::BAD_SIZE);
    }
    if (paletteBytes != 0) {
        m_palette = static_cast<std::uint32_t*>(m_allocator->Allocate(paletteBytes, &kImageTag));
    }
    m_rows = static_cast<std::uint8_t*>(m_allocator->Allocate(rowsBytes, &kImageTag));
    if ((paletteBytes != 0 && m_palette == nullptr) || m_rows == nullptr) {
        Release();
        return Fail(E_BMP_READ::OUT_OF_MEMORY);
    }
    if ((paletteBytes != 0 && qhgl::ReadInputStream(stream, m_palette, 0, paletteBytes) != paletteBytes) ||
        qhgl::ReadInputStream(stream, m_rows, 0, rowsBytes) != rowsBytes) {
        Release();
        return Fail(E_BMP_READ::TRUNCATED);
    }
    m_rowBytes = rowBytes;
    m_read = true;
    m_error = E_BMP_READ::OK;
    return true;
}

bool CBmpImage::ExpandToColours(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
                                std::uint32_t* out) const {
    if (!m_read || m_bitCount != 32 || x < 0 || y < 0 || w < 0 || h < 0 || std::int64_t{x} + w > m_width ||
        std::int64_t{y} + h > m_height) {
        return false;
    }
    for (std::int32_t i = 0; i < h; ++i) {
        // The file stores the bottom row first.
        const std::uint64_t stored = static_cast<std::uint64_t>(m_height - 1 - y - i);
        const std::uint8_t* row = m_rows + stored * m_rowBytes + std::uint64_t(x) * 4;
        std::memcpy(out + std::size_t(i) * std::size_t(w), row, std::size_t(w) * 4);
    }
    return true;
}

// ---------------------------------------------------------------- class map

std::uint8_t CFilePath2DMapObject::ClassAt(float x, float z) {
    if (m_width == 0 || m_height == 0) {
        return kNoClass;
    }
    const std::uint32_t column = CellIndex(x - m_left, m_cellWidth, m_width);
    const std::uint32_t row = CellIndex(z - m_top, m_cellDepth, m_height);
    qhgl::SpinLockAcquire(&m_lock);
    const std::uint8_t value =
        m_classMap != nullptr ? m_classMap[std::size_t{row} * m_width + column] : kNoClass;
    qhgl::AtomicTakeFlag(&m_lock);
    return value;
}

const std::uint8_t* CFilePath2DMapObject::LockClassMap() {
    qhgl::SpinLockAcquire(&m_lock);
    return m_classMap;
}

void CFilePath2DMapObject::UnlockClassMap() {
    qhgl::AtomicTakeFlag(&m_lock);
}

std::uint32_t CFilePath2DMapObject::FindPointSegment(float v, float low, float high, std::uint32_t first,
                                                     std::uint32_t n, float* fraction) const {
    if (m_points == nullptr || n == 0 ||
        std::uint64_t{first} + n > std::uint64_t{m_xPointCount} + m_zPointCount) {
        return 0xFFFFFFFFu;
    }
    const auto along = [](float value, float from, float to) {
        return to == from ? 1.0f : (value - from) / (to - from);
    };
    float previous = low - high + m_points[first + n - 1];
    for (std::uint32_t i = 0; i < n; ++i) {
        const float p = m_points[first + i];
        if (v < p) {
            *fraction = along(v, previous, p);
            return i;
        }
        previous = p;
    }
    *fraction = along(v, previous, high - low + m_points[first]);
    return 0;
}

bool BuildClassMap(CFilePath2DMapObject* record, qhgl::IMemoryAllocator* allocator, const CBmpImage& image) {
    if (image.GetBitCount() != 32 || image.GetWidth() <= 0 || image.GetHeight() <= 0) {
        return false;
    }
    const auto width = static_cast<std::uint32_t>(image.GetWidth());
    const auto height = static_cast<std::uint32_t>(image.GetHeight());
    const std::uint64_t cells = std::uint64_t{width} * height;
    auto* classes = static_cast<std::uint8_t*>(allocator->Allocate(cells, &kImageTag));
    auto* colours = static_cast<std::uint32_t*>(allocator->AllocateCleared(cells * 4, &kImageTag));
    const bool expanded = classes != nullptr && colours != nullptr &&
                          image.ExpandToColours(0, 0, image.GetWidth(), image.GetHeight(), colours);
    if (!expanded) {
        if (classes != nullptr) {
            allocator->Free(classes);
        }
        if (colours != nullptr) {
            allocator->Free(colours);
        }
        return false;
    }
    // Runs of one colour along the image are classified once.
    std::uint32_t previousColour = 0;
    std::uint8_t previousClass = CFilePath2DMapObject::kNoClass;
    for (std::uint64_t i = 0; i < cells; ++i) {
        const std::uint32_t c = colours[i] & 0xFFFFFFu;
        if (i == 0 || c != previousColour) {
            const std::int32_t* begin = record->m_colours;
            const std::int32_t* end = begin + record->m_colourCount;
            const bool listed =
                record->m_colours != nullptr && std::find(begin, end, static_cast<std::int32_t>(c)) != end;
            previousClass = listed ? static_cast<std::uint8_t>(c & 0xFFu) : CFilePath2DMapObject::kNoClass;
            previousColour = c;
        }
        classes[i] = previousClass;
    }
    allocator->Free(colours);
    record->m_width = width;
    record->m_height = height;
    record->m_classMap = classes;
    return true;
}

bool LoadBmpClassMap(CFilePath2DMapObject* record, qhgl::IMemoryAllocator* allocator, const char* path) {
    CBmpImage image(allocator);
    return image.Read(path) && BuildClassMap(record, allocator, image);
}

void DestroyFilePath2DMap(CFilePath2DMapObject* record) {
    if (record == nullptr) {
        return;
    }
    qhgl::IMemoryAllocator* allocator = record->m_allocator;
    for (void* block : {static_cast<void*>(record->m_classMap), static_cast<void*>(record->m_points),
                        static_cast<void*>(record->m_colours)}) {
        if (block != nullptr) {
            allocator->Free(block);
        }
    }
    record->~CFilePath2DMapObject();
    allocator->Free(record); // the path lives in the same block
}

// ---------------------------------------------------------------- object kind

std::uint32_t CFilePath2DMapTypeInfo::EnumerateProperties(wexo::S_PROPERTY_DESCRIPTOR* out,
                                                          std::uint32_t count, std::uint32_t first) const {
    constexpr std::uint32_t kCount = sizeof(kProperties) / sizeof(kProperties[0]);
    std::uint32_t written = 0;
    for (std::uint32_t i = first; i < kCount && written < count; ++i) {
        out[written++] = kProperties[i];
    }
    return written;
}

wexo::ResultWord CFilePath2DMapTypeInfo::Create(wexo::CWorkerContext*, wexo::CEngine* engine,
                                                wexo::CObject* object, const wexo::CParameterList* list) {
    std::uint32_t cell[2] = {500, 500};
    float leftTop[2] = {0.0f, 0.0f};
    if (const auto* r = wexo::CParameterList::Find(list, kCellUnitSizeHash, wexo::E_PROPERTY_U32);
        r != nullptr && r->value != nullptr && wexo::GetPropertyCount(r->typeCode) >= 2) {
        std::memcpy(cell, r->value, sizeof(cell));
    }
    if (const auto* r = wexo::CParameterList::Find(list, kLeftTopHash, wexo::E_PROPERTY_F32);
        r != nullptr && r->value != nullptr && wexo::GetPropertyCount(r->typeCode) >= 2) {
        std::memcpy(leftTop, r->value, sizeof(leftTop));
    }
    std::uint32_t pathLength = 0;
    const auto* path = FindList(list, kFilePathHash, wexo::E_PROPERTY_U8, &pathLength);
    if (pathLength == 0) {
        return RefuseObject(engine, object);
    }
    qhgl::IMemoryAllocator* allocator = engine->GetObjectAllocator();
    void* block =
        allocator->AllocateCleared(sizeof(CFilePath2DMapObject) + pathLength + 1, &wexo::kFrameworkTag);
    if (block == nullptr) {
        return RefuseObject(engine, object);
    }
    auto* record = new (block) CFilePath2DMapObject();
    record->m_allocator = allocator;
    record->m_path = static_cast<char*>(block) + sizeof(CFilePath2DMapObject);
    std::memcpy(record->m_path, path->value, pathLength);

    std::uint32_t xCount = 0;
    std::uint32_t zCount = 0;
    std::uint32_t colourCount = 0;
    const auto* xPoints = FindList(list, kXPointsHash, wexo::E_PROPERTY_F32, &xCount);
    const auto* zPoints = FindList(list, kZPointsHash, wexo::E_PROPERTY_F32, &zCount);
    const auto* colours = FindList(list, kColorLookupTableHash, wexo::E_PROPERTY_S32, &colourCount);
    if (xCount + zCount != 0) {
        record->m_points = static_cast<float*>(
            allocator->Allocate((std::uint64_t{xCount} + zCount) * sizeof(float), &wexo::kFrameworkTag));
        if (record->m_points == nullptr || !CopyAscending(xPoints, xCount, record->m_points) ||
            !CopyAscending(zPoints, zCount, record->m_points + xCount)) {
            DestroyFilePath2DMap(record);
            return RefuseObject(engine, object);
        }
    }
    if (colourCount != 0) {
        record->m_colours = static_cast<std::int32_t*>(
            allocator->Allocate(std::uint64_t{colourCount} * sizeof(std::int32_t), &wexo::kFrameworkTag));
        if (record->m_colours == nullptr) {
            DestroyFilePath2DMap(record);
            return RefuseObject(engine, object);
        }
        std::memcpy(record->m_colours, colours->value, std::size_t{colourCount} * sizeof(std::int32_t));
    }
    record->m_left = leftTop[0];
    record->m_top = leftTop[1];
    record->m_cellWidth = cell[0];
    record->m_cellDepth = cell[1];
    record->m_xPointCount = xCount;
    record->m_zPointCount = zCount;
    record->m_colourCount = colourCount;
    // An image that does not load leaves a map without cells; the object is still made.
    LoadBmpClassMap(record, allocator, record->m_path);
    object->m_instance = record;
    object->PresetBuildSteps(0xFF);
    return wexo::MakeResult(true);
}

void CFilePath2DMapTypeInfo::ReleaseContents(wexo::CWorkerContext*, wexo::CEngine* engine,
                                             wexo::CObject* object) {
    DestroyFilePath2DMap(static_cast<CFilePath2DMapObject*>(object->m_instance));
    object->m_instance = nullptr;
    wexo::CObjectList::Clear(object, engine);
}
