// Gathering the parts of a collection that lie inside a light's volume into a per-light collection, before
// the deferred lighting renders that light. The collections themselves belong to the rendering extras.
#pragma once

#include <cstdint>

#include "engine/gfx/drawlist/draw_list.h"

namespace wexo::impl_qhgl {

// One entry of a part collection: the part (whose first members are its box, centre then half-extents),
// a second pointer and two values.
struct SPartCollectionEntry {
    const void* part;
    const void* second;
    float valueA; // a distance
    std::uint32_t valueB;
};

// The parameters two collections must share for one to take the other's entries.
struct SPartCollectionParameters {
    float range[4];
    float vector[3];
    std::uint32_t word; // bits 0-1 compared
};
// Float comparison (a NaN never matches) of the range and vector, and bits 0-1 of the word.
bool PartCollectionParametersEqual(const SPartCollectionParameters& a, const SPartCollectionParameters& b);

// What the merge needs of a collection of the rendering extras.
class IPartCollection {
public:
    virtual ~IPartCollection() = default;
    virtual const SPartCollectionParameters& Parameters() const = 0;
    virtual std::uint32_t GetCount() const = 0;
    virtual const SPartCollectionEntry& GetEntry(std::uint32_t index) const = 0;
    // An empty collection takes the source's header (parameters and the rest of its set-up).
    virtual void CopyHeaderFrom(const IPartCollection& source) = 0;
    // False when the collection is full.
    virtual bool Append(const SPartCollectionEntry& entry) = 0;
};

// Appends to `target` the source entries whose part boxes overlap the sphere. False when source and target
// are one collection, when a non-empty target's parameters differ, or when the target filled up (the walk
// ends there); true otherwise, also when nothing overlapped.
bool MergePartsInSphere(const IPartCollection& source, IPartCollection& target, const S_LIGHT_SPHERE& sphere);
// The same with the radius read from the query record's third vector slot.
bool MergePartsInExtendedSphere(const IPartCollection& source, IPartCollection& target, const float* query);

} // namespace wexo::impl_qhgl
