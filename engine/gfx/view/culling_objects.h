// The small kinds that serve the views' culling and deferred shading: "SignedDistanceField" (the four shaders
// of the distance-field passes), "GBufferMaterialIDTable" (the material-ID table resource), "OccluderUnit"
// (Box and Prism objects as quad occluders) and "OcclusionCullingManager" (the units a View culls with).
#pragma once

#include <atomic>
#include <cstdint>

#include "engine/framework/type_info.h"

namespace qhgl {
class COccluderSet;
struct S_OCCLUDER_CAMERA;
struct S_SPHERE;
} // namespace qhgl

namespace wexo::impl_qhgl {

inline constexpr std::uint32_t kSignedDistanceFieldTypeHash = 0x71B26C2Fu;
inline constexpr std::uint32_t kGBufferMaterialIDTableTypeHash = 0xF6F3AFBDu;
inline constexpr std::uint32_t kOccluderUnitTypeHash = 0xDDD0E775u;
inline constexpr std::uint32_t kOcclusionCullingManagerTypeHash = 0x36CE880Eu;

// Render resources the distance-field passes create later; reference counted, null at creation.
class IViewRenderResource {
public:
    virtual void AddRef() = 0;
    virtual void Release() = 0;

protected:
    ~IViewRenderResource() = default;
};

struct CSignedDistanceFieldObject {
    IViewRenderResource* m_resource = nullptr;
    CObject* m_objectOcclusion = nullptr;
    CObject* m_utility = nullptr;
    CObject* m_occlusion = nullptr;
    CObject* m_clusterBoxCulling = nullptr;
    IViewRenderResource* m_resources[2] = {nullptr, nullptr};
    std::uint64_t m_word = 0;
};

struct CGBufferMaterialIDTableObject {
    IViewRenderResource* m_resource = nullptr;
    void* m_table = nullptr; // the built table resource's instance
};

struct S_OCCLUDER_UNIT_ENTRY {
    std::uint32_t occluderIndex;
    std::uint32_t nameHash;
};

struct COccluderUnitObject {
    qhgl::COccluderSet* m_occluders = nullptr;
    IViewRenderResource* m_second = nullptr;
    S_OCCLUDER_UNIT_ENTRY* m_entries = nullptr;
    std::uint32_t m_entryCount = 0;
};

class COcclusionCullingManagerObject {
public:
    COcclusionCullingManagerObject(qhgl::IMemoryAllocator* allocator, CObject** array, std::uint32_t count,
                                   std::uint32_t capacity, std::uint32_t targetOccluderId)
        : m_array(array), m_allocator(allocator), m_count(count), m_capacity(capacity),
          m_targetOccluderId(targetOccluderId) {}
    ~COcclusionCullingManagerObject() = default;
    COcclusionCullingManagerObject(const COcclusionCullingManagerObject&) = delete;
    COcclusionCullingManagerObject& operator=(const COcclusionCullingManagerObject&) = delete;

    // Appends a unit with a weak reference, growing by whole growth steps; false (nothing changed) when the
    // array cannot grow.
    bool AddOccluderUnit(CObject* unit);
    // Drops every unit's weak reference and empties the list.
    void ClearOccluderUnits(CWorkerContext* context, CEngine* engine);
    // Releases what the manager holds (the release of the kind).
    void ReleaseAll(CWorkerContext* context, CEngine* engine);
    // Builds every unit's occluders for a view camera and clears the two counters.
    void BuildUnits(const qhgl::S_OCCLUDER_CAMERA& camera);
    // True when some unit's occluders hide the sphere; counts tests and hits while counting is on.
    bool IsSphereHidden(const qhgl::S_SPHERE& sphere);

    CObject** m_array;
    qhgl::IMemoryAllocator* m_allocator;
    std::uint32_t m_count;
    std::uint32_t m_zero[2] = {0, 0};
    std::uint32_t m_capacity;
    std::uint32_t m_growthStep = 16;
    std::uint32_t m_targetOccluderId;
    std::uint32_t m_lock = 0;
    std::uint8_t m_counting = 0;
    std::atomic<std::uint32_t> m_tests{0};
    std::atomic<std::uint32_t> m_hits{0};
};

// The four kinds share their shape: one parent ("3D"), parameters as listed, the staged build of their own.
class CCullingObjectTypeInfo : public IObjectTypeInfo {
public:
    std::uint32_t GetParentCount() const override { return 1; }
    std::uint32_t GetParentTypeHash(std::uint32_t index) const override;
    bool RefreshContents(CWorkerContext*, CEngine*, CObject*) override { return true; }
};

class CSignedDistanceFieldObjectTypeInfo final : public CCullingObjectTypeInfo {
public:
    static ResultWord Register(CEngine* engine);
    std::uint32_t EnumerateProperties(S_PROPERTY_DESCRIPTOR* out, std::uint32_t count,
                                      std::uint32_t first) const override;
    const char* GetKindName() const override { return "SignedDistanceField"; }
    std::uint32_t GetTypeHash() const override { return kSignedDistanceFieldTypeHash; }
    ResultWord Create(CWorkerContext* context, CEngine* engine, CObject* object,
                      const CParameterList* list) override;
    void ReleaseContents(CWorkerContext* context, CEngine* engine, CObject* object) override;
    ResultWord BuildStep(CWorkerContext* context, CEngine* engine, CObject* object, std::uint32_t* step,
                         bool* failed) override;
};

class CGBufferMaterialIDTableObjectTypeInfo final : public CCullingObjectTypeInfo {
public:
    static ResultWord Register(CEngine* engine);
    std::uint32_t EnumerateProperties(S_PROPERTY_DESCRIPTOR* out, std::uint32_t count,
                                      std::uint32_t first) const override;
    const char* GetKindName() const override { return "GBufferMaterialIDTable"; }
    std::uint32_t GetTypeHash() const override { return kGBufferMaterialIDTableTypeHash; }
    ResultWord Create(CWorkerContext* context, CEngine* engine, CObject* object,
                      const CParameterList* list) override;
    void ReleaseContents(CWorkerContext* context, CEngine* engine, CObject* object) override;
    ResultWord BuildStep(CWorkerContext* context, CEngine* engine, CObject* object, std::uint32_t* step,
                         bool* failed) override;
};

class COccluderUnitObjectTypeInfo final : public CCullingObjectTypeInfo {
public:
    static ResultWord Register(CEngine* engine);
    std::uint32_t EnumerateProperties(S_PROPERTY_DESCRIPTOR* out, std::uint32_t count,
                                      std::uint32_t first) const override;
    const char* GetKindName() const override { return "OccluderUnit"; }
    std::uint32_t GetTypeHash() const override { return kOccluderUnitTypeHash; }
    ResultWord Create(CWorkerContext* context, CEngine* engine, CObject* object,
                      const CParameterList* list) override;
    void ReleaseContents(CWorkerContext* context, CEngine* engine, CObject* object) override;
    ResultWord BuildStep(CWorkerContext* context, CEngine* engine, CObject* object, std::uint32_t* step,
                         bool* failed) override;
};

class COcclusionCullingManagerObjectTypeInfo final : public CCullingObjectTypeInfo {
public:
    static ResultWord Register(CEngine* engine);
    std::uint32_t EnumerateProperties(S_PROPERTY_DESCRIPTOR* out, std::uint32_t count,
                                      std::uint32_t first) const override;
    const char* GetKindName() const override { return "OcclusionCullingManager"; }
    std::uint32_t GetTypeHash() const override { return kOcclusionCullingManagerTypeHash; }
    ResultWord Create(CWorkerContext* context, CEngine* engine, CObject* object,
                      const CParameterList* list) override;
    void ReleaseContents(CWorkerContext* context, CEngine* engine, CObject* object) override;
};

} // namespace wexo::impl_qhgl
