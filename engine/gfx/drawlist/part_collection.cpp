// Merging part collections by light volume.
#include "engine/gfx/drawlist/part_collection.h"

namespace wexo::impl_qhgl {

bool PartCollectionParametersEqual(const SPartCollectionParameters& a, const SPartCollectionParameters& b) {
    for (int i = 0; i < 4; ++i) {
        if (!(a.range[i] == b.range[i])) {
            return false;
        }
    }
    for (int i = 0; i < 3; ++i) {
        if (!(a.vector[i] == b.vector[i])) {
            return false;
        }
    }
    return ((a.word ^ b.word) & 3u) == 0;
}

namespace {

template <class Overlaps>
bool Merge(const IPartCollection& source, IPartCollection& target, Overlaps overlaps) {
    if (&source == &target) {
        return false;
    }
    if (target.GetCount() != 0) {
        if (!PartCollectionParametersEqual(target.Parameters(), source.Parameters())) {
            return false;
        }
    } else {
        target.CopyHeaderFrom(source);
    }
    bool result = true;
    const std::uint32_t count = source.GetCount();
    for (std::uint32_t i = 0; i < count && result; ++i) {
        const SPartCollectionEntry& entry = source.GetEntry(i);
        // An entry without a part has no box to test.
        if (entry.part != nullptr && overlaps(*static_cast<const S_QUERY_BOX*>(entry.part))) {
            result = target.Append(entry);
        }
    }
    return result;
}

} // namespace

bool MergePartsInSphere(const IPartCollection& source, IPartCollection& target,
                        const S_LIGHT_SPHERE& sphere) {
    return Merge(source, target, [&](const S_QUERY_BOX& box) { return SphereOverlapsBox(sphere, box); });
}

bool MergePartsInExtendedSphere(const IPartCollection& source, IPartCollection& target, const float* query) {
    return Merge(source, target,
                 [&](const S_QUERY_BOX& box) { return ExtendedSphereOverlapsBox(query, box); });
}

} // namespace wexo::impl_qhgl
