// Why a figure data image (triangle mesh, convex hull, heightfield) was refused: one reason per refusal,
// logged once and kept per thread until the next load on that thread.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qhgl {

enum class E_FIGURE_DATA_ERROR : std::uint8_t {
    kNone,
    kNoImage,      // null image or stream
    kShortHeader,  // fewer bytes than the header
    kBadMagic,     // wrong tag
    kBadVersion,   // version the loader does not read
    kSizeMismatch, // the header's image size is not the bytes given, or smaller than the header
    kTooLarge,     // the image size is past the format's limit
    kShortImage,   // the stream ended before the image size
    kOutOfMemory,  // the allocator refused the block
    kTrianglesOutside,
    kTrianglesMisaligned, // triangle (or face) array at an odd offset
    kVerticesOutside,
    kVerticesMisaligned,
    kVertexIndexOutside,
    kNodeOutside,
    kNodeMisaligned,
    kTooManyChildren,
    kChildBeforeParent, // a child offset of 0 would loop the walk
    kTreeTooDeep,
    kTooManyNodeVisits, // nodes shared between parents
    kLeafTrianglesOutside,
    kNoVertices,
    kFacesOutside,
    kFaceIndexOutside,
    kOctantListOutside,
    kOctantListMisaligned,
    kOctantIndexOutside,
    kEmptyGrid,          // heightfield without a cell on an axis
    kCellSizeInvalid,    // not a finite number above zero
    kCellSizeOutOfRange, // grid wider than the engine addresses, or cells too small for a ray to march
    kHeightsInvalid,     // heights not finite, or minimum above maximum
};

// Short English text of a reason ("" for values outside the list).
const char* GetFigureDataErrorText(E_FIGURE_DATA_ERROR error);

// The reason of the latest refusal by a figure data loader on this thread; kNone after a load that
// succeeded (each loader clears it on entry).
E_FIGURE_DATA_ERROR GetLastFigureDataError();

// Loader side: clears the reason at the start of a load.
void ClearFigureDataError();
// Loader side: records the reason, logs it once with the kind of data ("triangle mesh", ...), returns null.
std::nullptr_t RefuseFigureData(E_FIGURE_DATA_ERROR error, const char* kind);

} // namespace qhgl
