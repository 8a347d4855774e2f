// Gathering the parts of a collection that lie inside a light's volume into a per-light collection, before
// the deferred lighting renders that light, and recording the draw of a collection part by part. The
// collections and their drawers themselves belong to the rendering extras.
#pragma once

#include <cstdint>

#include "engine/gfx/drawlist/draw_list.h"

namespace qhgl {
class CGraphicsDevice;
class CVertexDeclaration;
class CVertexBuffer;
class CIndexBuffer;
class CConstantBuffer;
} // namespace qhgl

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

    // What the draw reads; the rendering extras compute these. Without them the transform block is null
    // and the mapping and level values are zero.
    virtual const void* GetTransformBlock() const { return nullptr; }
    // The depth mapping of the drawer's depth range (already at least 0.000011920929).
    virtual void ComputeDepthMapping(const float depthRange[2], float mapping[4]) const {
        (void)depthRange;
        mapping[0] = mapping[1] = mapping[2] = mapping[3] = 0.0f;
    }
    // The level values of entry `index` for a part of `level`.
    virtual void ComputeLevelValues(std::uint32_t index, std::uint32_t level, float factor,
                                    float values[4]) const {
        (void)index;
        (void)level;
        (void)factor;
        values[0] = values[1] = values[2] = values[3] = 0.0f;
    }
};

// A drawable part of a collection that is drawn: the entry's part pointer points at one.
struct SDrawablePart {
    std::uint32_t constantIndex; // record of the drawer's per-part constants
    std::uint32_t vertexOffset;
    std::uint32_t startIndex;
    std::uint32_t indexCount;
    std::uint8_t level;
    qhgl::CConstantBuffer* constants[2]; // bound to slots 1 and 2 of the pixel and domain stages
};

// The object that owns a collection's draw: its parameter block (whose flag word's bit 1 asks for the extra
// input), its per-part constants (48-byte records), four shader inputs and the geometry every part shares.
struct SPartDrawer {
    static constexpr std::uint32_t kExtraInput = 0x2;
    static constexpr std::uint32_t kPartConstantsSize = 48;
    const std::uint32_t* parameters;
    const void* extraInput;
    const std::uint8_t* partConstants;
    std::uint32_t partConstantCount;
    std::uint64_t inputs[4];
    qhgl::CVertexDeclaration* layout;
    qhgl::CVertexBuffer* vertexBuffer;
    qhgl::CIndexBuffer* indexBuffer;
    std::uint32_t vertexStride;
    std::uint32_t vertexOffsetBase;
    std::uint32_t indexBase;
    float depthRange[2];
};

// The shader a collection is drawn with: its begin, pass count, pass selection, pass end, pending-state
// application and end, and its pass interface (the rest) through which the draw hands it the drawer's
// blocks and each part.
class IPartCollectionShader {
public:
    virtual ~IPartCollectionShader() = default;
    virtual bool Begin() = 0;
    virtual std::uint32_t GetPassCount() = 0;
    virtual bool SetPass(std::uint32_t pass) = 0;
    virtual void EndPass() = 0;
    virtual void ApplyPendingState() = 0;
    // After the last pass: the release of the pass state, then the end.
    virtual void FinishPasses() = 0;
    virtual void End() = 0;

    virtual void BeginPass(qhgl::CGraphicsDevice* device, void* passArgument, std::uint32_t pass) = 0;
    virtual void SetParameters(const std::uint32_t* drawerParameters, const void* transformBlock) = 0;
    virtual void SetExtraInput(const void* extraInput) = 0;
    virtual void SetInputs(const std::uint64_t inputs[4]) = 0;
    virtual void SetPartLevels(const float levels[4], const float depthMapping[4]) = 0;
    // Null when the part's constant index is past the drawer's records.
    virtual void SetPartConstants(const std::uint8_t* constants) = 0;
    virtual void SetPart(const SDrawablePart& part, float valueA, std::uint32_t valueB) = 0;
    virtual std::uint32_t GetTopology() = 0;
};

// Records the draw of every part of the collection with the shader, pass by pass, into the device's display
// list. Nothing for an empty collection, a null shader or a failed begin; a failed pass selection ends the
// draw at once.
void DrawPartCollection(const SPartDrawer& drawer, qhgl::CGraphicsDevice* device,
                        const IPartCollection& collection, IPartCollectionShader* shader, void* passArgument);

// Appends to `target` the source entries whose part boxes overlap the sphere. False when source and target
// are one collection, when a non-empty target's parameters differ, or when the target filled up (the walk
// ends there); true otherwise, also when nothing overlapped.
bool MergePartsInSphere(const IPartCollection& source, IPartCollection& target, const S_LIGHT_SPHERE& sphere);
// The same with the radius read from the query record's third vector slot.
bool MergePartsInExtendedSphere(const IPartCollection& source, IPartCollection& target, const float* query);

} // namespace wexo::impl_qhgl
