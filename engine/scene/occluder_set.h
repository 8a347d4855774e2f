// Occluder sets: pooled occluder quads, added one by one or loaded in groups from "_COQ" files, compiled per
// camera into occlusion volumes (the region behind a quad as seen from the eye) that culling asks about.
#pragma once

#include "engine/core/math/math_types.h"
#include "engine/core/resource.h"
#include "engine/core/types.h"
#include "engine/physics/figure/figure_records.h"
#include "engine/physics/figure/frustum.h"

namespace qhgl {

class IInputStream;
class IMemoryAllocator;

// What the build reads of a camera: eye, target, up, the view-projection matrix and the flags word whose
// bit 1 selects the depth convention of the plane extraction. The camera class fills it.
struct S_OCCLUDER_CAMERA {
    S_VECTOR4 eye;
    S_VECTOR4 target;
    S_VECTOR4 up;
    S_MATRIX viewProjection;
    u32 flags;
};

struct S_OCCLUDER_SOURCE {
    S_VECTOR4 corners[4];
    s32 group; // index of the group's first source; -1 when free
    u8 fromFile;
    u8 enabled;
    s32 next;     // distance to the next source in sources, 0 for none
    s32 previous; // the same for the previous one
};

struct S_OCCLUSION_VOLUME {
    S_PLANE sides[4];
    S_PLANE quad;
    const S_OCCLUDER_SOURCE* source;
    float key; // the smallest depth of the quad's corners
    u8 labels; // corner indices f0..f3 in two bits each
    u8 redundant;
};

// Refusals of LoadFile.
enum class E_OCCLUDER_LOAD : u8 { Ok, ShortHeader, BadTag, BadVersion, NoQuads, BadSize, NoRoom, ShortQuad };

class COccluderSet final : public CResource {
public:
    static constexpr u32 kNone = 0xFFFFFFFFu;

    // One allocation (tag 36) holding the set, its sources and its volumes; null when it cannot be made.
    static COccluderSet* Create(u32 capacity, IMemoryAllocator* allocator);
    void Reset();
    // The new quad's id, or kNone when no source is free.
    u32 AddQuad(const S_VECTOR4 corners[4]);
    // The group id, or kNone with the reason in *reason (and the set unchanged).
    u32 LoadFile(IInputStream* stream, E_OCCLUDER_LOAD* reason = nullptr);
    bool RemoveGroup(u32 id);
    bool SetGroupEnabled(u32 id, bool enabled);
    // Quads added one by one only.
    S_OCCLUDER_SOURCE* GetQuad(u32 id);
    bool SetQuad(u32 id, const S_VECTOR4 corners[4]);
    u32 IndexOf(const S_OCCLUDER_SOURCE* source) const { return u32(source - m_sources); }
    static bool IsQuadPlanar(const S_VECTOR4 corners[4]);

    // Compiles the volumes of the enabled quads in view; nothing to do for an unchanged camera.
    bool Build(const S_OCCLUDER_CAMERA* camera);
    bool IsOccluded(const S_SPHERE& sphere) const;
    bool IsOccluded(const S_CAPSULE& capsule) const;
    bool IsOccluded(const S_CYLINDER& cylinder) const;
    bool IsOccluded(const S_AABB& box) const;
    static bool PointsInsideVolume(const S_OCCLUSION_VOLUME& volume, const S_VECTOR4* points, u32 count,
                                   float margin);

    void DeleteThis() override;

    bool IsValid() const { return m_valid != 0; }
    u32 GetVolumeCount() const { return m_volumeCount; }
    const S_OCCLUSION_VOLUME* GetVolumes() const { return m_volumes; }
    u32 GetUsedCount() const { return m_usedCount; }
    u32 GetCapacity() const { return m_capacity; }

private:
    COccluderSet() = default;
    ~COccluderSet() override = default;
    S_OCCLUDER_SOURCE* AllocateSource();
    // Unlinks the source from the used list into the free list; answers the source that followed it.
    S_OCCLUDER_SOURCE* FreeSource(S_OCCLUDER_SOURCE* source);
    template <class Support, class Inside> bool IsOccludedBy(Support support, Inside inside) const;

    IMemoryAllocator* m_allocator = nullptr;
    S_OCCLUDER_SOURCE* m_sources = nullptr;
    S_OCCLUDER_SOURCE* m_firstUsed = nullptr;
    S_OCCLUDER_SOURCE* m_firstFree = nullptr;
    S_OCCLUSION_VOLUME* m_volumes = nullptr;
    S_FRUSTUM m_frustum{};
    u32 m_capacity = 0;
    u32 m_usedCount = 0;
    u32 m_volumeCount = 0;
    u8 m_valid = 0;
};

} // namespace qhgl
