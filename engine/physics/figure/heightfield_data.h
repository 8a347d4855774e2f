// Heightfield data image, the reference-counted resource that holds it, grid addressing, cell triangles and
// the plain height lookup.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/core/allocator.h"
#include "engine/core/io/input_stream.h"
#include "engine/core/resource.h"
#include "engine/physics/figure/figure_records.h"

namespace qhgl {

inline constexpr std::uint32_t kHeightfieldMagic = 0x4E484D5Fu;   // "_MHN"
inline constexpr std::uint32_t kHeightfieldVersion = 0x30303130u; // "0100"
// Nearest float to 1 / 16777215.
inline constexpr float kHeightfieldQuantum = 5.960465e-08f;
inline constexpr std::uint32_t kHeightfieldMaxQ = 16777215u;
// Limits the loaders put on the cell size: the grid's longer side at most this many world units, and the
// height range at most this many cells, so that a ray marching through the grid box in cell steps stays
// far below the march's own cap.
inline constexpr double kHeightfieldMaxExtent = 1.0e7;
inline constexpr double kHeightfieldMaxMarchCells = 1.0e6;

struct S_HEIGHTFIELD_HEADER {
    std::uint32_t magic;
    std::uint32_t version;
    std::uint32_t reserved;
    std::uint32_t imageSize;
    std::uint16_t width; // cells along x
    std::uint16_t depth; // cells along z
    float cellSize;
    float minHeight;
    float maxHeight;
};
static_assert(sizeof(S_HEIGHTFIELD_HEADER) == 32);

// bits 0-7 split byte of the cell whose lowest corner is this sample, bits 8-31 quantised height.
using HeightfieldSample = std::uint32_t;

enum HeightfieldTriangleCase : std::int32_t {
    kHeightfieldCase0 = 0,
    kHeightfieldCase1 = 1,
    kHeightfieldCase2 = 2,
    kHeightfieldCase3 = 3,
};

struct S_HEIGHTFIELD_CELL_FEATURE {
    S_VECTOR4 corners[4]; // (c, r), (c, r+1), (c+1, r+1), (c+1, r) in world coordinates
    S_VECTOR4 normal;
    std::uint64_t cellIndex;
    std::int32_t triangleCase;
};

class CHeightfieldData final : public CResource {
public:
    void DeleteThis() override;

    // On a block that already holds the image: derived fields, count 1, origin 0, the allocator.
    static CHeightfieldData* Construct(void* block, IMemoryAllocator* allocator);
    static std::size_t ImageOffset();

    void RecalcDerived();
    void Scale(const S_VECTOR4* k);

    void FindCell(std::int32_t* column, std::int32_t* row, float x, float z) const;
    std::uint8_t GetSplitFlag(std::int32_t c, std::int32_t r) const;
    float GetSampleHeight(std::int32_t c, std::int32_t r) const;
    S_VECTOR4* GetSampleVertex(S_VECTOR4* out, std::int32_t c, std::int32_t r) const;
    void GetTriangleSampleIndices(std::int32_t* out, std::int32_t c, std::int32_t r, bool first) const;
    S_TRIANGLE* MakeCellTriangle0(S_TRIANGLE* out, std::int32_t c, std::int32_t r) const;
    S_TRIANGLE* MakeCellTriangle1(S_TRIANGLE* out, std::int32_t c, std::int32_t r) const;
    S_TRIANGLE* MakeCellTriangle2(S_TRIANGLE* out, std::int32_t c, std::int32_t r) const;
    S_TRIANGLE* MakeCellTriangle3(S_TRIANGLE* out, std::int32_t c, std::int32_t r) const;
    S_TRIANGLE* GetCellTriangle(S_TRIANGLE* out, std::int32_t c, std::int32_t r, bool first) const;
    void GetCellTriangles(S_TRIANGLE* out, std::int32_t c, std::int32_t r) const;
    void GetCellFeature(S_HEIGHTFIELD_CELL_FEATURE* feature) const;
    // Surface height under a world position in the grid's own vertical frame (origin y not subtracted).
    float CalcHeight(float x, float z) const;

    HeightfieldSample Sample(std::int32_t c, std::int32_t r) const {
        return m_samples()[r * (Width() + 1) + c];
    }
    HeightfieldSample* Samples() { return m_samples(); }
    std::int32_t Width() const { return m_header.width; }
    std::int32_t Depth() const { return m_header.depth; }
    float CellSize() const { return m_header.cellSize; }
    float MinHeight() const { return m_header.minHeight; }
    float MaxHeight() const { return m_header.maxHeight; }
    const S_HEIGHTFIELD_HEADER& Header() const { return m_header; }
    S_HEIGHTFIELD_HEADER& MutableHeader() { return m_header; }
    IMemoryAllocator* Allocator() const { return m_allocator; }

    float m_heightRange = 0.0f;
    float m_heightStep = 0.0f;
    float m_sizeX = 0.0f;
    float m_sizeZ = 0.0f;
    float m_originX = 0.0f;
    float m_originZ = 0.0f;
    float m_originY = 0.0f;

private:
    CHeightfieldData() = default;
    ~CHeightfieldData() override = default;
    HeightfieldSample* m_samples() const {
        return reinterpret_cast<HeightfieldSample*>(
            reinterpret_cast<std::uint8_t*>(const_cast<S_HEIGHTFIELD_HEADER*>(&m_header)) +
            sizeof(S_HEIGHTFIELD_HEADER));
    }

    IMemoryAllocator* m_allocator = nullptr;
    alignas(16) S_HEIGHTFIELD_HEADER m_header; // the samples follow the object
};

struct S_HEIGHTFIELD_DESCRIPTION {
    std::int32_t columns;
    std::int32_t rows;
    float cellSize;
    const float* heights; // columns x rows, in rows
    bool randomSplit;
};

// Loaders: the header (tag, version, a cell on each axis, image size, cell size and height range within the
// limits above) is checked before anything is allocated, and the stream loader reads the whole image before
// it allocates the resource. Null on refusal, with the reason in GetLastFigureDataError.
CHeightfieldData* CreateHeightfieldData(const void* image, std::size_t size, IMemoryAllocator* allocator);
CHeightfieldData* LoadHeightfieldData(IInputStream* stream, IMemoryAllocator* allocator);
CHeightfieldData* CreateHeightfieldDataFromHeights(const S_HEIGHTFIELD_DESCRIPTION* desc,
                                                   IMemoryAllocator* allocator);

bool SetHeightfieldSampleHeight(S_HEIGHTFIELD* hf, std::int32_t column, std::int32_t row, float height);
void RescaleHeightfieldHeights(S_HEIGHTFIELD* hf, float newMax, float newMin);
void SetHeightfieldFigurePosition(S_HEIGHTFIELD* hf, const S_VECTOR4* p);
// Copies origin, size and height range of the data into the figure.
void RefreshHeightfieldFigure(S_HEIGHTFIELD* hf);

S_AABB* CalcHeightfieldFigureAabb(const S_HEIGHTFIELD* hf, S_AABB* out);
S_ORIENTED_BOX* CalcHeightfieldFigureOrientedBox(const S_HEIGHTFIELD* hf, S_ORIENTED_BOX* out);
S_AABB* CalcHeightfieldFigureLocalAabb(const S_HEIGHTFIELD* hf, S_AABB* out);
S_VECTOR4* CalcHeightfieldFigureCenter(const S_HEIGHTFIELD* hf, S_VECTOR4* out);
bool IsPointUnderHeightfield(const S_HEIGHTFIELD* hf, const S_VECTOR4* p);
S_VECTOR4* GetHeightfieldSupport(const S_HEIGHTFIELD* hf, S_VECTOR4* out, const S_VECTOR4* d);

} // namespace qhgl
