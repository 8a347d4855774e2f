// Heightfield data resource, grid addressing, cell triangles and height lookup.
#include "engine/physics/figure/heightfield_data.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "engine/physics/figure/figure_data_error.h"
#include "engine/physics/figure/figure_ops.h"
#include "engine/physics/figure/mesh_data.h"

namespace qhgl {

using namespace fig;

namespace {

constexpr std::size_t kAlignment = 16;

using Error = E_FIGURE_DATA_ERROR;

constexpr const char* kHeightfieldKind = "heightfield";

// Everything the header promises that the lookups and the ray march rely on. Beyond the tag and the image
// size: a grid needs at least one cell on each axis (every lookup addresses a cell); the cell size divides
// coordinates and drives the march, so it must be a finite positive number whose grid stays inside the
// addressable extent and whose cells are not so small that a ray across the height range would march more
// than kHeightfieldMaxMarchCells steps; the height range must be finite and not inverted.
Error CheckHeader(const S_HEIGHTFIELD_HEADER& h) {
    if (h.magic != kHeightfieldMagic) {
        return Error::kBadMagic;
    }
    if (h.version != kHeightfieldVersion) {
        return Error::kBadVersion;
    }
    if (h.width == 0 || h.depth == 0) {
        return Error::kEmptyGrid;
    }
    if (std::uint64_t{h.imageSize} !=
        32u + 4u * (std::uint64_t{h.width} + 1u) * (std::uint64_t{h.depth} + 1u)) {
        return Error::kSizeMismatch;
    }
    if (!std::isfinite(h.cellSize) || !(h.cellSize > 0.0f)) {
        return Error::kCellSizeInvalid;
    }
    if (!std::isfinite(h.minHeight) || !std::isfinite(h.maxHeight) || !(h.minHeight <= h.maxHeight) ||
        !std::isfinite(h.maxHeight - h.minHeight)) {
        return Error::kHeightsInvalid;
    }
    const double cell = h.cellSize;
    const double extent = std::max(h.width, h.depth) * cell;
    const double rangeCells = (static_cast<double>(h.maxHeight) - h.minHeight) / cell;
    if (extent > kHeightfieldMaxExtent || rangeCells > kHeightfieldMaxMarchCells) {
        return Error::kCellSizeOutOfRange;
    }
    return Error::kNone;
}

std::uint32_t QuantiseHeight(float height, float minHeight, float step) {
    if (!(step > 0.0f)) {
        return 0;
    }
    const float q = (height - minHeight) / step;
    if (!(q > 0.0f)) {
        return 0;
    }
    if (q >= static_cast<float>(kHeightfieldMaxQ)) {
        return kHeightfieldMaxQ;
    }
    return static_cast<std::uint32_t>(q);
}

std::int32_t CellIndexOf(float coordinate, float cellSize, std::int32_t cells) {
    std::int32_t i = 0;
    if (coordinate >= 0.0f) {
        const float f = std::floor(coordinate / cellSize);
        // The loaders keep the cell size finite and positive; a quotient that is still not a number (a
        // scale of 0 or NaN applied later) names the first cell rather than reaching the conversion.
        if (!(f >= 0.0f)) {
            i = 0;
        } else {
            i = f >= static_cast<float>(cells) ? cells - 1 : static_cast<std::int32_t>(f);
        }
    }
    if (i > cells - 1) {
        i = cells - 1;
    }
    return i < 0 ? 0 : i;
}

} // namespace

std::size_t CHeightfieldData::ImageOffset() {
    return sizeof(CHeightfieldData) - sizeof(S_HEIGHTFIELD_HEADER);
}

CHeightfieldData* CHeightfieldData::Construct(void* block, IMemoryAllocator* allocator) {
    S_HEIGHTFIELD_HEADER header;
    std::memcpy(&header, static_cast<std::uint8_t*>(block) + ImageOffset(), sizeof header);
    auto* data = new (block) CHeightfieldData();
    std::memcpy(&data->m_header, &header, sizeof header);
    data->SetReferenceCount(0);
    data->m_allocator = nullptr;
    data->RecalcDerived();
    data->AddReference();
    data->m_originX = 0.0f;
    data->m_originZ = 0.0f;
    data->m_originY = 0.0f;
    data->m_allocator = allocator;
    return data;
}

void CHeightfieldData::DeleteThis() {
    IMemoryAllocator* allocator = m_allocator;
    this->~CHeightfieldData();
    allocator->Free(this);
}

void CHeightfieldData::RecalcDerived() {
    m_heightRange = m_header.maxHeight - m_header.minHeight;
    m_heightStep = m_heightRange * kHeightfieldQuantum;
    m_sizeX = static_cast<float>(m_header.width) * m_header.cellSize;
    m_sizeZ = static_cast<float>(m_header.depth) * m_header.cellSize;
}

void CHeightfieldData::Scale(const S_VECTOR4* k) {
    m_header.cellSize *= k->x;
    m_header.minHeight *= k->y;
    m_header.maxHeight *= k->y;
    RecalcDerived();
    m_originX *= k->x;
    m_originZ *= k->z;
}

void CHeightfieldData::FindCell(std::int32_t* column, std::int32_t* row, float x, float z) const {
    *column = CellIndexOf(x, m_header.cellSize, Width());
    *row = CellIndexOf(z, m_header.cellSize, Depth());
}

std::uint8_t CHeightfieldData::GetSplitFlag(std::int32_t c, std::int32_t r) const {
    return static_cast<std::uint8_t>(Sample(c, r) & 0xFFu);
}

float CHeightfieldData::GetSampleHeight(std::int32_t c, std::int32_t r) const {
    return static_cast<float>(Sample(c, r) >> 8) * m_heightStep + m_header.minHeight;
}

S_VECTOR4* CHeightfieldData::GetSampleVertex(S_VECTOR4* out, std::int32_t c, std::int32_t r) const {
    *out = V4(static_cast<float>(c) * m_header.cellSize, GetSampleHeight(c, r),
              static_cast<float>(r) * m_header.cellSize, 1.0f);
    return out;
}

namespace {
// Vertex samples (column, row offsets) of the four triangle cases, in emission order.
constexpr int kCaseCorners[4][3][2] = {
    {{0, 0}, {0, 1}, {1, 0}},
    {{1, 1}, {1, 0}, {0, 1}},
    {{0, 1}, {1, 1}, {0, 0}},
    {{1, 0}, {0, 0}, {1, 1}},
};

int CaseOf(std::uint8_t split, bool first) {
    if (split != 0) {
        return first ? 2 : 3;
    }
    return first ? 0 : 1;
}
} // namespace

void CHeightfieldData::GetTriangleSampleIndices(std::int32_t* out, std::int32_t c, std::int32_t r,
                                                bool first) const {
    const int k = CaseOf(GetSplitFlag(c, r), first);
    for (int v = 0; v < 3; ++v) {
        out[v] = (r + kCaseCorners[k][v][1]) * (Width() + 1) + c + kCaseCorners[k][v][0];
    }
}

namespace {
S_TRIANGLE* MakeCase(const CHeightfieldData* d, S_TRIANGLE* out, std::int32_t c, std::int32_t r, int k) {
    for (int v = 0; v < 3; ++v) {
        d->GetSampleVertex(&out->p[v], c + kCaseCorners[k][v][0], r + kCaseCorners[k][v][1]);
    }
    return out;
}
} // namespace

S_TRIANGLE* CHeightfieldData::MakeCellTriangle0(S_TRIANGLE* out, std::int32_t c, std::int32_t r) const {
    return MakeCase(this, out, c, r, 0);
}
S_TRIANGLE* CHeightfieldData::MakeCellTriangle1(S_TRIANGLE* out, std::int32_t c, std::int32_t r) const {
    return MakeCase(this, out, c, r, 1);
}
S_TRIANGLE* CHeightfieldData::MakeCellTriangle2(S_TRIANGLE* out, std::int32_t c, std::int32_t r) const {
    return MakeCase(this, out, c, r, 2);
}
S_TRIANGLE* CHeightfieldData::MakeCellTriangle3(S_TRIANGLE* out, std::int32_t c, std::int32_t r) const {
    return MakeCase(this, out, c, r, 3);
}

S_TRIANGLE* CHeightfieldData::GetCellTriangle(S_TRIANGLE* out, std::int32_t c, std::int32_t r,
                                              bool first) const {
    MakeCase(this, out, c, r, CaseOf(GetSplitFlag(c, r), first));
    return UpdateTrianglePlane(out);
}

void CHeightfieldData::GetCellTriangles(S_TRIANGLE* out, std::int32_t c, std::int32_t r) const {
    GetCellTriangle(&out[0], c, r, true);
    GetCellTriangle(&out[1], c, r, false);
}

void CHeightfieldData::GetCellFeature(S_HEIGHTFIELD_CELL_FEATURE* feature) const {
    const std::uint64_t w = static_cast<std::uint64_t>(Width());
    std::uint64_t c = feature->cellIndex % w;
    std::uint64_t r = feature->cellIndex / w;
    // A cell index from outside data may name a row past the grid; stay on the grid.
    if (r >= static_cast<std::uint64_t>(Depth())) {
        r = static_cast<std::uint64_t>(Depth() - 1);
    }
    const std::int32_t ci = static_cast<std::int32_t>(c), ri = static_cast<std::int32_t>(r);
    const int offsets[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    for (int k = 0; k < 4; ++k) {
        S_VECTOR4 v;
        GetSampleVertex(&v, ci + offsets[k][0], ri + offsets[k][1]);
        feature->corners[k] = V4(v.x - m_originX, v.y - m_originY, v.z - m_originZ, 1.0f);
    }
    static constexpr int kTable[4][3] = {{0, 1, 3}, {3, 1, 2}, {0, 1, 2}, {0, 2, 3}};
    const int k = feature->triangleCase >= 0 && feature->triangleCase <= 3 ? feature->triangleCase : 0;
    S_TRIANGLE t{};
    for (int v = 0; v < 3; ++v) {
        t.p[v] = WithW(feature->corners[kTable[k][v]], 0.0f);
    }
    UpdateTrianglePlane(&t);
    feature->normal = WithW(t.plane.v, 0.0f);
}

float CHeightfieldData::CalcHeight(float x, float z) const {
    const float xp = x + m_originX, zp = z + m_originZ;
    std::int32_t c, r;
    FindCell(&c, &r, xp, zp);
    const float cs = m_header.cellSize;
    const float fx = std::fmod(xp, cs), fz = std::fmod(zp, cs);
    const float h00 = GetSampleHeight(c, r), h10 = GetSampleHeight(c + 1, r);
    const float h01 = GetSampleHeight(c, r + 1), h11 = GetSampleHeight(c + 1, r + 1);
    const float inv = 1.0f / cs;
    const float u = fx * inv, v = fz * inv;
    const float cu = (cs - fx) / cs, cv = (cs - fz) / cs;
    if (GetSplitFlag(c, r) == 0) {
        if (fx + fz >= cs) {
            return h11 + cu * (h01 - h11) + cv * (h10 - h11);
        }
        return h00 + u * (h10 - h00) + v * (h01 - h00);
    }
    if (fz >= fx) {
        return h01 + u * (h11 - h01) + cv * (h00 - h01);
    }
    return h10 + cu * (h00 - h10) + v * (h11 - h10);
}

// ---- creation ----

namespace {
void* AllocateHeightfield(IMemoryAllocator* a, std::uint64_t imageSize) {
    const AllocationTag tag(kFigureDataAllocationTag);
    return a->AllocateAligned(CHeightfieldData::ImageOffset() + imageSize, kAlignment, &tag);
}

// A block for h's image with h already written at the image's start; null where the allocator refuses.
void* AllocateHeightfieldWithHeader(IMemoryAllocator* a, const S_HEIGHTFIELD_HEADER& h) {
    void* block = AllocateHeightfield(a, h.imageSize);
    if (block != nullptr) {
        std::memcpy(static_cast<std::uint8_t*>(block) + CHeightfieldData::ImageOffset(), &h, sizeof h);
    }
    return block;
}
} // namespace

CHeightfieldData* CreateHeightfieldData(const void* image, std::size_t size, IMemoryAllocator* allocator) {
    ClearFigureDataError();
    if (image == nullptr) {
        return RefuseFigureData(Error::kNoImage, kHeightfieldKind);
    }
    if (size < sizeof(S_HEIGHTFIELD_HEADER)) {
        return RefuseFigureData(Error::kShortHeader, kHeightfieldKind);
    }
    S_HEIGHTFIELD_HEADER h;
    std::memcpy(&h, image, sizeof h);
    if (const Error e = CheckHeader(h); e != Error::kNone) {
        return RefuseFigureData(e, kHeightfieldKind);
    }
    if (h.imageSize != size) {
        return RefuseFigureData(Error::kSizeMismatch, kHeightfieldKind);
    }
    IMemoryAllocator* a = ResolveFigureAllocator(allocator);
    void* block = AllocateHeightfield(a, h.imageSize);
    if (block == nullptr) {
        return RefuseFigureData(Error::kOutOfMemory, kHeightfieldKind);
    }
    std::memcpy(static_cast<std::uint8_t*>(block) + CHeightfieldData::ImageOffset(), image, h.imageSize);
    return CHeightfieldData::Construct(block, a);
}

CHeightfieldData* LoadHeightfieldData(IInputStream* stream, IMemoryAllocator* allocator) {
    ClearFigureDataError();
    if (stream == nullptr) {
        return RefuseFigureData(Error::kNoImage, kHeightfieldKind);
    }
    S_HEIGHTFIELD_HEADER h;
    if (stream->Read(&h, 0, sizeof h) != sizeof h) {
        return RefuseFigureData(Error::kShortHeader, kHeightfieldKind);
    }
    if (const Error e = CheckHeader(h); e != Error::kNone) {
        return RefuseFigureData(e, kHeightfieldKind);
    }
    std::vector<std::uint8_t> image;
    if (!ReadFigureImage(stream, &h, sizeof h, h.imageSize, &image)) {
        return RefuseFigureData(Error::kShortImage, kHeightfieldKind);
    }
    return CreateHeightfieldData(image.data(), image.size(), allocator);
}

CHeightfieldData* CreateHeightfieldDataFromHeights(const S_HEIGHTFIELD_DESCRIPTION* desc,
                                                   IMemoryAllocator* allocator) {
    if (desc == nullptr || desc->columns <= 0 || desc->rows <= 0 || desc->heights == nullptr ||
        !(desc->cellSize > 0.0f)) {
        return nullptr;
    }
    // One column or row of samples would make a grid without cells.
    if (desc->columns < 2 || desc->rows < 2 || desc->columns > 65536 || desc->rows > 65536) {
        return nullptr;
    }
    const std::uint64_t count = std::uint64_t(desc->columns) * std::uint64_t(desc->rows);
    S_HEIGHTFIELD_HEADER h{};
    h.magic = kHeightfieldMagic;
    h.version = kHeightfieldVersion;
    h.imageSize = static_cast<std::uint32_t>(32u + 4u * count);
    h.width = static_cast<std::uint16_t>(desc->columns - 1);
    h.depth = static_cast<std::uint16_t>(desc->rows - 1);
    h.cellSize = desc->cellSize;
    float mn = 3.4028235e38f, mx = -3.4028235e38f;
    for (std::uint64_t i = 0; i < count; ++i) {
        const float v = desc->heights[i];
        if (v < mn) {
            mn = v;
        }
        if (v > mx) {
            mx = v;
        }
    }
    h.minHeight = mn;
    h.maxHeight = mx;
    if (CheckHeader(h) != Error::kNone) {
        return nullptr;
    }
    IMemoryAllocator* a = ResolveFigureAllocator(allocator);
    void* block = AllocateHeightfieldWithHeader(a, h);
    if (block == nullptr) {
        return nullptr;
    }
    std::uint8_t* image = static_cast<std::uint8_t*>(block) + CHeightfieldData::ImageOffset();
    const float range = mx - mn;
    for (std::uint64_t i = 0; i < count; ++i) {
        std::uint32_t q = 0;
        if (range > 0.0f) {
            const float f = (desc->heights[i] - mn) / range * 16777215.0f;
            q = f >= 16777215.0f ? kHeightfieldMaxQ : (f > 0.0f ? static_cast<std::uint32_t>(f) : 0u);
        }
        const std::uint32_t split = desc->randomSplit ? static_cast<std::uint32_t>(std::rand() & 1) : 0u;
        const std::uint32_t word = (q << 8) | split;
        std::memcpy(image + 32 + 4 * i, &word, sizeof word);
    }
    return CHeightfieldData::Construct(block, a);
}

// ---- editing and placement ----

bool SetHeightfieldSampleHeight(S_HEIGHTFIELD* hf, std::int32_t column, std::int32_t row, float height) {
    CHeightfieldData* d = hf->data;
    if (column < 0 || column > d->Width() || row < 0 || row > d->Depth()) {
        return false;
    }
    if (!(height >= d->MinHeight() && height <= d->MaxHeight())) {
        return false;
    }
    HeightfieldSample& s = d->Samples()[row * (d->Width() + 1) + column];
    const std::uint32_t q = QuantiseHeight(height, d->MinHeight(), d->m_heightStep);
    s = (q << 8) | (s & 0xFFu);
    return true;
}

void RescaleHeightfieldHeights(S_HEIGHTFIELD* hf, float newMax, float newMin) {
    CHeightfieldData* d = hf->data;
    const float oldStep = d->m_heightStep;
    const float newStep = (newMax - newMin) * kHeightfieldQuantum;
    const std::int32_t count = (d->Width() + 1) * (d->Depth() + 1);
    HeightfieldSample* samples = d->Samples();
    for (std::int32_t i = 0; i < count; ++i) {
        const float old = static_cast<float>(samples[i] >> 8) * oldStep + hf->minHeight;
        // Heights outside the new range are clamped to it; a zero range stores 0.
        const std::uint32_t q = QuantiseHeight(old, newMin, newStep);
        samples[i] = (q << 8) | (samples[i] & 0xFFu);
    }
    d->MutableHeader().maxHeight = newMax;
    d->MutableHeader().minHeight = newMin;
    d->m_heightStep = newStep;
}

void RefreshHeightfieldFigure(S_HEIGHTFIELD* hf) {
    const CHeightfieldData* d = hf->data;
    hf->originX = d->m_originX;
    hf->originY = d->m_originY;
    hf->originZ = d->m_originZ;
    hf->sizeX = d->m_sizeX;
    hf->sizeZ = d->m_sizeZ;
    hf->maxHeight = d->MaxHeight();
    hf->minHeight = d->MinHeight();
}

void SetHeightfieldFigurePosition(S_HEIGHTFIELD* hf, const S_VECTOR4* p) {
    CHeightfieldData* d = hf->data;
    d->m_originX = d->m_sizeX * 0.5f - p->x;
    d->m_originY = (d->MaxHeight() + d->MinHeight()) * 0.5f - p->y;
    d->m_originZ = d->m_sizeZ * 0.5f - p->z;
    RefreshHeightfieldFigure(hf);
}

S_AABB* CalcHeightfieldFigureAabb(const S_HEIGHTFIELD* hf, S_AABB* out) {
    const CHeightfieldData* d = hf->data;
    out->max = V4(d->m_sizeX - d->m_originX, d->MaxHeight() - d->m_originY, d->m_sizeZ - d->m_originZ);
    out->min = V4(-d->m_originX, d->MinHeight() - d->m_originY, -d->m_originZ);
    return out;
}

S_ORIENTED_BOX* CalcHeightfieldFigureOrientedBox(const S_HEIGHTFIELD* hf, S_ORIENTED_BOX* out) {
    S_AABB b;
    CalcHeightfieldFigureAabb(hf, &b);
    return MakeOrientedBoxFromAabb(&b, out);
}

S_AABB* CalcHeightfieldFigureLocalAabb(const S_HEIGHTFIELD* hf, S_AABB* out) {
    const CHeightfieldData* d = hf->data;
    out->max = V4(d->m_sizeX, d->MaxHeight(), d->m_sizeZ);
    out->min = V4(0.0f, d->MinHeight(), 0.0f);
    return out;
}

S_VECTOR4* CalcHeightfieldFigureCenter(const S_HEIGHTFIELD* hf, S_VECTOR4* out) {
    const CHeightfieldData* d = hf->data;
    *out = V4(d->m_sizeX * 0.5f - d->m_originX, (d->MaxHeight() + d->MinHeight()) * 0.5f - d->m_originY,
              d->m_sizeZ * 0.5f - d->m_originZ);
    return out;
}

bool IsPointUnderHeightfield(const S_HEIGHTFIELD* hf, const S_VECTOR4* p) {
    return hf->data->CalcHeight(p->x, p->z) >= p->y;
}

S_VECTOR4* GetHeightfieldSupport(const S_HEIGHTFIELD* hf, S_VECTOR4* out, const S_VECTOR4* d) {
    S_AABB b;
    CalcHeightfieldFigureAabb(hf, &b);
    return GetAabbSupport(&b, out, d);
}

} // namespace qhgl
