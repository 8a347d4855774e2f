// "Location" objects (oriented boxes that tie a place of the stage to a camera variant with a priority and
// a fade) and "LocationManager" objects, which find through the octrees of an octree manager the locations
// around a point and weigh them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/framework/type_info.h"
#include "engine/scene/camera/camera_object.h"
#include "engine/scene/camera/placeable_object.h"

namespace wexo::impl_qhgl {

class OctreeIndex;

inline constexpr std::uint32_t kLocationTypeHash = TypeHash("TypeInfo::Object::3D::Placeable::Location");
inline constexpr std::uint32_t kLocationManagerTypeHash = TypeHash("TypeInfo::Object::3D::LocationManager");
inline constexpr std::uint32_t kThreeDTypeHash = TypeHash("TypeInfo::Object::3D");
static_assert(kLocationTypeHash == 0xF041CE62u);
static_assert(kLocationManagerTypeHash == 0xFDF00E20u);

// Octree entries of locations carry this kind bit.
constexpr std::uint32_t kLocationOctreeKind = 0x40000u;

struct LocationHit {
    std::int32_t locationIndex; // -1 for none
    float weight;               // 0 for none
};

// The fields of a location after its operation table; the published layout counts from the object start.
struct S_LOCATION_DATA {
    CSecondaryAttachment* attachment = nullptr;
    float position[3] = {0.0f, 0.0f, 0.0f};
    float rotation[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float scale[3] = {1.0f, 1.0f, 1.0f};
    std::int32_t LocationIndex = 0;
    std::int32_t Priority = 0; // signed; a negative priority never wins
    float FadeTime = 0.0f;     // stored and published only
    float FadeLength = 0.0f;   // fade band width; its sign picks the side of the faces
};
constexpr std::size_t kLocationFieldsOffset = sizeof(void*);

class CLocationObject final : public CPlaceableObject, private S_LOCATION_DATA {
public:
    CLocationObject() = default;
    ~CLocationObject() override = default;
    CLocationObject(const CLocationObject&) = delete;
    CLocationObject& operator=(const CLocationObject&) = delete;

    S_LOCATION_DATA& Data() { return *this; }
    const S_LOCATION_DATA& Data() const { return *this; }

    bool Attach(qhgl::IMemoryAllocator& objectAllocator, std::int32_t attachIndex, std::int32_t index,
                const qhgl::S_VECTOR4 transform[3]);
    bool Detach(qhgl::IMemoryAllocator& objectAllocator);
    void SetWorldPosition(const float position[4]);
    void SetWorldQuaternion(const float rotation[4]);
    void SetWorldScale(const float scale[3]);
    void GetWorldPosition(float out[4]) const;
    void GetWorldQuaternion(float out[4]) const;
    void GetWorldScale(float out[3]) const;
    bool GetLocalBounds(float minimum[3], float maximum[3]) const;
    // The parent transform: (0, 0, 0, 1), (0, 0, 0, 1) and (1, 1, 1, 0) without one. Position answers
    // whether there is one.
    bool GetParentPosition(float out[4]) const;
    void GetParentQuaternion(float out[4]) const;
    void GetParentScale(float out[4]) const;

    // 0 outside the box or on its faces; rises to 1 over the fade band (see the camera docs).
    float ComputeLocationWeight(const qhgl::S_VECTOR4& point) const;

    // The box the location covers in the world: its world placement, half extents half its world scale.
    qhgl::S_ORIENTED_BOX GetWorldBox() const;
    // Inspection drawing: the box in the overlay colour when the view's display mode asks for locations;
    // the box in the caller's colour (and, with flag bit 19, a draw item at the placement). Nothing without
    // a drawer or view settings.
    void DrawDebugOverlays(IPlaceableDebugDrawer* drawer) const;
    void DrawShape(IPlaceableDebugDrawer* drawer, std::uint32_t colour) const;
};

// The octrees an octree-manager object holds. The octree-manager kind fills the accessor at start-up; until
// it does (no such kind yet), no object yields a list and every location query answers false.
class IOctreeList {
public:
    virtual std::uint32_t GetOctreeCount() const = 0;
    // The index of octree i, or null when that octree has no instance.
    virtual const OctreeIndex* GetOctreeIndex(std::uint32_t i) const = 0;

protected:
    ~IOctreeList() = default;
};
using OctreeListAccessor = const IOctreeList* (*)(const CObject* octreeManager);
void SetOctreeListAccessor(OctreeListAccessor accessor);

enum class LocationSource : std::uint32_t { RecordPosition = 0, FollowedObject = 1, CallerPosition = 2 };

struct LocationManagerRecord {
    CObject* octreeManager = nullptr;  // strong reference
    CObject* followedObject = nullptr; // nothing sets it; released with the record
    float position[3] = {0.0f, 0.0f, 0.0f};
    std::uint32_t source = static_cast<std::uint32_t>(LocationSource::CallerPosition);

    void SetPosition(const float p[4]);
    void SetSource(std::uint32_t value) { source = value; }
    // The location with the highest priority around the point and the runner-up; true when the best has a
    // variant index >= 0 and a weight > 0. False without writing the outputs when nothing can be searched.
    bool QueryLocation(const CEngine* engine, LocationHit* best, LocationHit* second,
                       const float callerPosition[4]) const;
};

// The kinds' operations: creation from the parameter list, release of the contents and, for the manager,
// its build step (which waits for the octree manager it follows).
ResultWord CreateLocation(const IObjectTypeInfo* info, CWorkerContext* context, CEngine* engine,
                          CObject* object, const CParameterList* list);
void ReleaseLocation(const IObjectTypeInfo* info, CWorkerContext* context, CEngine* engine, CObject* object);
ResultWord CreateLocationManager(const IObjectTypeInfo* info, CWorkerContext* context, CEngine* engine,
                                 CObject* object, const CParameterList* list);
ResultWord BuildLocationManager(const IObjectTypeInfo* info, CWorkerContext* context, CEngine* engine,
                                CObject* object, std::uint32_t* step, bool* failed);
void ReleaseLocationManager(const IObjectTypeInfo* info, CWorkerContext* context, CEngine* engine,
                            CObject* object);

class CLocationObjectTypeInfo final : public IObjectTypeInfo {
public:
    static ResultWord Register(CEngine* engine);
    std::uint32_t EnumerateProperties(S_PROPERTY_DESCRIPTOR* out, std::uint32_t count,
                                      std::uint32_t first) const override;
    std::uint32_t EnumerateParameterBlockLayout(S_PROPERTY_DESCRIPTOR* out, std::uint32_t count,
                                                std::uint32_t first) const override;
    const char* GetKindName() const override { return "Location"; }
    std::uint32_t GetTypeHash() const override { return kLocationTypeHash; }
    std::uint32_t GetParentCount() const override { return 1; }
    std::uint32_t GetParentTypeHash(std::uint32_t index) const override;
    ResultWord Create(CWorkerContext* context, CEngine* engine, CObject* object,
                      const CParameterList* list) override {
        return CreateLocation(this, context, engine, object, list);
    }
    void ReleaseContents(CWorkerContext* context, CEngine* engine, CObject* object) override {
        ReleaseLocation(this, context, engine, object);
    }
    bool RefreshContents(CWorkerContext*, CEngine*, CObject*) override { return true; }
    bool GetPropertyValue(CWorkerContext* context, CObject* object, std::uint32_t kindHash,
                          CParameterList* out) const override;
};

class CLocationManagerObjectTypeInfo final : public IObjectTypeInfo {
public:
    static ResultWord Register(CEngine* engine);
    std::uint32_t EnumerateProperties(S_PROPERTY_DESCRIPTOR* out, std::uint32_t count,
                                      std::uint32_t first) const override;
    const char* GetKindName() const override { return "LocationManager"; }
    std::uint32_t GetTypeHash() const override { return kLocationManagerTypeHash; }
    std::uint32_t GetParentCount() const override { return 1; }
    std::uint32_t GetParentTypeHash(std::uint32_t index) const override;
    ResultWord Create(CWorkerContext* context, CEngine* engine, CObject* object,
                      const CParameterList* list) override {
        return CreateLocationManager(this, context, engine, object, list);
    }
    void ReleaseContents(CWorkerContext* context, CEngine* engine, CObject* object) override {
        ReleaseLocationManager(this, context, engine, object);
    }
    bool RefreshContents(CWorkerContext*, CEngine*, CObject*) override { return true; }
    ResultWord BuildStep(CWorkerContext* context, CEngine* engine, CObject* object, std::uint32_t* step,
                         bool* failed) override {
        return BuildLocationManager(this, context, engine, object, step, failed);
    }
};

} // namespace wexo::impl_qhgl
