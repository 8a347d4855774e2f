// Heightfield data built from float heights: quantised samples with optional random diagonal splits.
#include "engine/physics/collision/heightfield_builder.h"

#include "engine/physics/figure/heightfield_data.h"

namespace qhgl {

CCollisionHeightfieldData* BuildHeightfieldData(const S_HEIGHTFIELD_DESCRIPTION* desc,
                                                IMemoryAllocator* allocator) {
    if (desc == nullptr || desc->columns == 0 || desc->rows == 0 || desc->heights == nullptr ||
        !(desc->cellSize > 0.0f)) {
        return nullptr;
    }
    return CreateHeightfieldDataFromHeights(desc, allocator);
}

} // namespace qhgl
