// Reasons of refused figure data images: their texts, the per-thread last reason and the one log line.
#include "engine/physics/figure/figure_data_error.h"

#include "engine/core/debug_log.h"

namespace qhgl {

namespace {

thread_local E_FIGURE_DATA_ERROR t_lastError = E_FIGURE_DATA_ERROR::kNone;

} // namespace

const char* GetFigureDataErrorText(E_FIGURE_DATA_ERROR error) {
    switch (error) {
    case E_FIGURE_DATA_ERROR::kNone:
        return "no error";
    case E_FIGURE_DATA_ERROR::kNoImage:
        return "no image";
    case E_FIGURE_DATA_ERROR::kShortHeader:
        return "shorter than the header";
    case E_FIGURE_DATA_ERROR::kBadMagic:
        return "bad tag";
    case E_FIGURE_DATA_ERROR::kBadVersion:
        return "unsupported version";
    case E_FIGURE_DATA_ERROR::kSizeMismatch:
        return "image size field does not match the bytes";
    case E_FIGURE_DATA_ERROR::kTooLarge:
        return "image larger than the format allows";
    case E_FIGURE_DATA_ERROR::kShortImage:
        return "data ended before the image size";
    case E_FIGURE_DATA_ERROR::kOutOfMemory:
        return "out of memory";
    case E_FIGURE_DATA_ERROR::kTrianglesOutside:
        return "triangle array outside the image";
    case E_FIGURE_DATA_ERROR::kTrianglesMisaligned:
        return "triangle array at an odd offset";
    case E_FIGURE_DATA_ERROR::kVerticesOutside:
        return "vertex array outside the image";
    case E_FIGURE_DATA_ERROR::kVerticesMisaligned:
        return "vertex array not 16-byte aligned";
    case E_FIGURE_DATA_ERROR::kVertexIndexOutside:
        return "vertex index past the vertex array";
    case E_FIGURE_DATA_ERROR::kNodeOutside:
        return "tree node outside the image";
    case E_FIGURE_DATA_ERROR::kNodeMisaligned:
        return "tree node not 16-byte aligned";
    case E_FIGURE_DATA_ERROR::kTooManyChildren:
        return "tree node with more than 8 children";
    case E_FIGURE_DATA_ERROR::kChildBeforeParent:
        return "tree node whose children do not follow it";
    case E_FIGURE_DATA_ERROR::kTreeTooDeep:
        return "tree deeper than the walks allow";
    case E_FIGURE_DATA_ERROR::kTooManyNodeVisits:
        return "tree visits more nodes than the image holds";
    case E_FIGURE_DATA_ERROR::kLeafTrianglesOutside:
        return "leaf triangle range past the triangle array";
    case E_FIGURE_DATA_ERROR::kNoVertices:
        return "no vertices";
    case E_FIGURE_DATA_ERROR::kFacesOutside:
        return "face array outside the image";
    case E_FIGURE_DATA_ERROR::kFaceIndexOutside:
        return "face index past the face array";
    case E_FIGURE_DATA_ERROR::kOctantListOutside:
        return "octant list outside the image";
    case E_FIGURE_DATA_ERROR::kOctantListMisaligned:
        return "octant list at an odd offset";
    case E_FIGURE_DATA_ERROR::kOctantIndexOutside:
        return "octant list index out of range";
    case E_FIGURE_DATA_ERROR::kEmptyGrid:
        return "grid without cells";
    case E_FIGURE_DATA_ERROR::kCellSizeInvalid:
        return "cell size not a finite positive number";
    case E_FIGURE_DATA_ERROR::kCellSizeOutOfRange:
        return "cell size out of range for the grid";
    case E_FIGURE_DATA_ERROR::kHeightsInvalid:
        return "height range not finite or inverted";
    }
    return "";
}

E_FIGURE_DATA_ERROR GetLastFigureDataError() {
    return t_lastError;
}

void ClearFigureDataError() {
    t_lastError = E_FIGURE_DATA_ERROR::kNone;
}

std::nullptr_t RefuseFigureData(E_FIGURE_DATA_ERROR error, const char* kind) {
    t_lastError = error;
    DebugLog(E_DEBUG_LOG_LEVEL_WAR1_R, 0, __FILE__, __LINE__, "figure", "%s data refused: %s", kind,
             GetFigureDataErrorText(error));
    return nullptr;
}

} // namespace qhgl
