// Tests of locations and the location manager: weights, the query over octrees, and both kinds.
#include "engine/scene/camera/location.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/core/hash.h"
#include "engine/framework/engine.h"
#include "engine/framework/object.h"
#include "engine/scene/camera/camera_type_info.h"
#include "engine/scene/camera/octree_index.h"
#include "testing/core/test_allocator.h"

namespace wexo::impl_qhgl {
namespace {

using qhgl::S_VECTOR4;

// A location in an unattached box centred at the origin, 10 units wide.
std::unique_ptr<CLocationObject> Box(float fadeLength, std::int32_t priority = 0, std::int32_t index = 0) {
    auto location = std::make_unique<CLocationObject>();
    S_LOCATION_DATA& d = location->Data();
    d.scale[0] = d.scale[1] = d.scale[2] = 10.0f;
    d.FadeLength = fadeLength;
    d.Priority = priority;
    d.LocationIndex = index;
    return location;
}

TEST(Location, WeightRisesOverTheFadeBand) {
    struct Case {
        float fade;
        float x; // the nearest face is at x = 5
        float weight;
    };
    for (const Case& c : {Case{2.0f, 4.0f, 0.5f}, Case{2.0f, 0.0f, 1.0f}, Case{-2.0f, 6.0f, 0.5f},
                          Case{-2.0f, 0.0f, 1.0f}, Case{0.0f, 4.75f, 0.25f}, Case{2.0f, 5.0f, 0.0f},
                          Case{2.0f, 5.0f - 1e-6f, 0.0f}, Case{2.0f, 9.0f, 0.0f}}) {
        EXPECT_NEAR(Box(c.fade)->ComputeLocationWeight({c.x, 0, 0, 1}), c.weight, 1e-5f)
            << c.fade << " " << c.x;
    }
}

class CBoxRecorder final : public IPlaceableDebugDrawer {
public:
    bool settings = true;
    std::uint32_t mode = 2;
    std::uint32_t flags = 0;
    std::vector<std::uint32_t> colours;
    std::vector<bool> debugKeys;
    int items = 0;
    qhgl::S_ORIENTED_BOX last{};

    bool GetViewSettings(std::uint32_t* displayMode, std::uint32_t* flagWord) const override {
        *displayMode = mode;
        *flagWord = flags;
        return settings;
    }
    void SubmitObjectDrawEntries(const qhgl::S_ORIENTED_BOX& box, std::uint32_t colour,
                                 bool debugDrawKey) override {
        last = box;
        colours.push_back(colour);
        debugKeys.push_back(debugDrawKey);
    }
    void RegisterDrawItem(const S_VECTOR4&, const qhgl::S_QUATERNION&) override { ++items; }
};

TEST(Location, InspectionDrawing) {
    auto location = Box(0.0f);
    location->Data().position[0] = 3.0f;
    location->Data().rotation[3] = 1.0f;
    CBoxRecorder drawer;
    location->DrawDebugOverlays(&drawer);
    ASSERT_EQ(drawer.colours.size(), 1u);
    EXPECT_EQ(drawer.colours[0], kLocationOverlayColour);
    EXPECT_TRUE(drawer.debugKeys[0]);
    EXPECT_EQ(drawer.last.centre.x, 3.0f);
    EXPECT_EQ(drawer.last.halfExtents.y, 5.0f);
    // Another display mode, or no settings: no overlay.
    drawer.mode = 1;
    location->DrawDebugOverlays(&drawer);
    drawer.mode = 2;
    drawer.settings = false;
    location->DrawDebugOverlays(&drawer);
    EXPECT_EQ(drawer.colours.size(), 1u);
    // The shape takes the caller's colour; flag bit 19 adds a draw item.
    location->DrawShape(&drawer, 0x1234u);
    EXPECT_EQ(drawer.items, 0);
    drawer.settings = true;
    drawer.flags = kLocationDrawItemFlag;
    location->DrawShape(&drawer, 0x1234u);
    EXPECT_EQ(drawer.colours.back(), 0x1234u);
    EXPECT_FALSE(drawer.debugKeys.back());
    EXPECT_EQ(drawer.items, 1);
    location->DrawShape(nullptr, 0x1234u);
}

TEST(Location, AttachedPlacementAndBounds) {
    qhgl::test::CTestAllocator heap;
    CLocationObject location;
    const S_VECTOR4 parent[3] = {{2, 2, 2, 1}, {0, 0, 0, 1}, {0, 0, 0, 0}};
    EXPECT_FALSE(location.Attach(heap, 3, 0, parent));
    ASSERT_TRUE(location.Attach(heap, -1, 0, parent));
    const float world[4] = {4, 6, 8, 1};
    location.SetWorldPosition(world);
    EXPECT_FLOAT_EQ(location.Data().position[1], 3.0f);
    const float scale[3] = {8, 8, 8};
    location.SetWorldScale(scale);
    EXPECT_EQ(location.Data().scale[0], 4.0f);
    float minimum[3];
    float maximum[3];
    EXPECT_TRUE(location.GetLocalBounds(minimum, maximum));
    EXPECT_EQ(maximum[0], 4.0f);
    EXPECT_EQ(minimum[2], -4.0f);
    float held[4];
    EXPECT_TRUE(location.GetParentPosition(held));
    location.GetParentScale(held);
    EXPECT_EQ(held[0], 2.0f);
    EXPECT_EQ(held[3], 0.0f);
    EXPECT_TRUE(location.Detach(heap));
    EXPECT_FALSE(location.GetParentPosition(held));
    EXPECT_EQ(held[3], 1.0f);
    location.GetParentQuaternion(held);
    EXPECT_EQ(held[3], 1.0f);
    EXPECT_EQ(heap.LiveBlocks(), 0);
}

// One octree holding the given locations in its root cell, served as the octree manager's list.
class LocationSearch : public ::testing::Test, public IOctreeList {
protected:
    LocationSearch() : m_cells(kOctreeCellCount, OctreeCell{0, kOctreeNeverUsed}), m_entries(16) {
        m_index.origin = {-512, -512, -512, 0};
        m_index.extent = {1024, 1024, 1024, 0};
        for (float& inverse : m_index.inverseCellSize) {
            inverse = 1.0f / 16.0f;
        }
        m_index.cells = m_cells.data();
        m_index.entries = m_entries.data();
        m_manager.m_instance = this;
        m_record.octreeManager = &m_manager;
        s_list = this;
        SetOctreeListAccessor([](const CObject*) -> const IOctreeList* { return s_list; });
    }
    ~LocationSearch() override { SetOctreeListAccessor(nullptr); }

    std::uint32_t GetOctreeCount() const override { return 1; }
    const OctreeIndex* GetOctreeIndex(std::uint32_t) const override { return &m_index; }

    void Add(std::unique_ptr<CLocationObject> location) {
        auto header = std::make_unique<CObject>();
        header->m_instance = location.get();
        const auto e = static_cast<std::uint16_t>(m_headers.size());
        m_entries[e] = OctreeEntry{{{5, 5, 5, 0}, {-5, -5, -5, 0}},
                                   {{5, 5, 5, 0}, {-5, -5, -5, 0}},
                                   header.get(),
                                   0,
                                   kLocationOctreeKind,
                                   kOctreeListEnd,
                                   kOctreeListEnd};
        // Appended at the end of the root's list so that the order of Add is the order found.
        if (m_cells[0].firstEntry == kOctreeNeverUsed || m_cells[0].firstEntry == kOctreeListEnd) {
            m_cells[0].firstEntry = e;
        } else {
            m_entries[e - 1].next = e;
        }
        m_cells[0].kindMask |= kLocationOctreeKind;
        m_locations.push_back(std::move(location));
        m_headers.push_back(std::move(header));
    }
    bool Query(LocationHit& best, LocationHit& second, S_VECTOR4 p = {1, 0, 0, 1}) {
        return m_record.QueryLocation(nullptr, &best, &second, &p.x);
    }

    static inline const IOctreeList* s_list = nullptr;
    std::vector<OctreeCell> m_cells;
    std::vector<OctreeEntry> m_entries;
    OctreeIndex m_index;
    CObject m_manager;
    LocationManagerRecord m_record;
    std::vector<std::unique_ptr<CLocationObject>> m_locations;
    std::vector<std::unique_ptr<CObject>> m_headers;
};

TEST_F(LocationSearch, HighestPriorityWinsAndTiesKeepTheirOrder) {
    Add(Box(2.0f, 3, 30));
    Add(Box(2.0f, 5, 50));
    LocationHit best{};
    LocationHit second{};
    ASSERT_TRUE(Query(best, second));
    EXPECT_EQ(best.locationIndex, 50);
    EXPECT_EQ(second.locationIndex, 30);
    EXPECT_EQ(best.weight, 1.0f);

    m_locations.clear();
    m_headers.clear();
    m_cells[0].firstEntry = kOctreeListEnd;
    Add(Box(2.0f, 4, 1));
    Add(Box(2.0f, 4, 2));
    Add(Box(2.0f, 4, 3));
    Add(Box(2.0f, -1, 4));
    ASSERT_TRUE(Query(best, second));
    EXPECT_EQ(best.locationIndex, 1);
    EXPECT_EQ(second.locationIndex, 2);
}

TEST_F(LocationSearch, SourcesAndNothingFound) {
    Add(Box(2.0f, 1, -7)); // a negative index never answers true
    LocationHit best{9, 9.0f};
    LocationHit second{9, 9.0f};
    EXPECT_FALSE(Query(best, second));
    EXPECT_EQ(best.locationIndex, -7);
    // The record's own position replaces the caller's.
    m_record.SetSource(static_cast<std::uint32_t>(LocationSource::RecordPosition));
    const float far[4] = {300, 0, 0, 1};
    m_record.SetPosition(far);
    EXPECT_FALSE(Query(best, second));
    EXPECT_EQ(best.locationIndex, -1);
    EXPECT_EQ(best.weight, 0.0f);
    // An unknown source writes nothing.
    m_record.SetSource(7);
    best = LocationHit{9, 9.0f};
    EXPECT_FALSE(Query(best, second));
    EXPECT_EQ(best.locationIndex, 9);
    // Without the octree list (no octree-manager kind yet) nothing can be searched.
    m_record.SetSource(static_cast<std::uint32_t>(LocationSource::CallerPosition));
    SetOctreeListAccessor(nullptr);
    EXPECT_FALSE(Query(best, second));
    EXPECT_EQ(best.locationIndex, 9);
}

struct S_Kinds {
    qhgl::test::CTestAllocator heap;
    CNullTypeInfo<kTypeInfoRootHash, 0, 0> root{"TypeInfo", ""};
    CNullTypeInfo<kObjectCategoryHash, kTypeInfoRootHash, 0> object{"Object", ""};
    CNullTypeInfo<kThreeDTypeHash, kObjectCategoryHash, 0> threeD{"3D", ""};
    CNullTypeInfo<kCameraPlaceableTypeHash, kThreeDTypeHash, 0> placeable{"Placeable", ""};
    CNullTypeInfo<kCameraCategoryTypeHash, kCameraPlaceableTypeHash, 0> camera{"Camera", ""};
    CEngine engine{S_ENGINE_SETUP{&heap, nullptr, nullptr, nullptr, 0}};
    S_Kinds() {
        EXPECT_TRUE(IsSuccess(engine.BeginTypeRegistration(16)));
        for (ITypeInfo* info :
             std::initializer_list<ITypeInfo*>{&root, &object, &threeD, &placeable, &camera}) {
            EXPECT_TRUE(IsSuccess(engine.RegisterTypeInfo(info->GetTypeHash(), info)));
        }
        EXPECT_TRUE(IsSuccess(RegisterCameraKinds(&engine)));
        engine.EndTypeRegistration();
    }
    ~S_Kinds() {
        engine.Shutdown();
        EXPECT_EQ(heap.LiveBlocks(), 0);
    }
    CObject* Make(std::uint32_t hash, const std::vector<S_PARAMETER_RECORD>& records) {
        CParameterList list{static_cast<std::uint32_t>(records.size()), records.data()};
        CObject* made =
            engine.CreateObject(nullptr, dynamic_cast<IObjectTypeInfo*>(engine.FindTypeInfo(hash)), &list);
        if (made != nullptr) {
            for (int i = 0; i < 10 && !IsSuccess(made->Build(nullptr, &engine)); ++i) {
            }
        }
        return made;
    }
};

S_PARAMETER_RECORD Record(const char* name, std::uint32_t typeCode, const void* value) {
    return S_PARAMETER_RECORD{typeCode, qhgl::ComputeNameHash(name), name, 0, value};
}

TEST(LocationKinds, CreationLayoutAndRelease) {
    S_Kinds k;
    const float rotation[4] = {0, 0, 0, 2};
    const std::uint32_t priority = 6;
    const float fade = 1.5f;
    CObject* location = k.Make(kLocationTypeHash, {Record("WorldQuaternion", 0x08000004u, rotation),
                                                   Record("Priority", 0x05000001u, &priority),
                                                   Record("FadeLength", 0x08000001u, &fade)});
    ASSERT_NE(location, nullptr);
    ASSERT_NE(location->m_instance, nullptr);
    EXPECT_TRUE(location->IsBuildComplete());
    const auto* l = static_cast<const CLocationObject*>(location->m_instance);
    EXPECT_EQ(l->Data().rotation[3], 1.0f);
    EXPECT_EQ(l->Data().Priority, 6);
    EXPECT_EQ(l->Data().scale[1], 1.0f);

    // The layout addresses the fields from the start of the object.
    auto* kind = dynamic_cast<IObjectTypeInfo*>(k.engine.FindTypeInfo(kLocationTypeHash));
    S_PROPERTY_DESCRIPTOR d[10];
    ASSERT_EQ(kind->EnumerateParameterBlockLayout(d, 10, 2), 2u);
    EXPECT_STREQ(d[0].name, "FadeTime");
    ASSERT_EQ(kind->EnumerateParameterBlockLayout(d, 10, 0), 4u);
    EXPECT_EQ(d[0].offsetOrType, 56u);
    EXPECT_EQ(d[3].offsetOrType, 68u);
    const auto* base = reinterpret_cast<const unsigned char*>(l);
    EXPECT_EQ(reinterpret_cast<const unsigned char*>(&l->Data().Priority) - base, 60);
    EXPECT_EQ(kind->EnumerateProperties(d, 10, 0), 7u);

    // Export: the other kind or a missing record answers false.
    float position[3] = {};
    std::vector<S_PARAMETER_RECORD> exported = {Record("WorldPosition", 0x08000003u, position)};
    CParameterList list{1, exported.data()};
    EXPECT_FALSE(kind->ExportKindProperties(nullptr, location, kLocationTypeHash, &list));
    EXPECT_FALSE(kind->ExportKindProperties(nullptr, location, kCameraPlaceableTypeHash, &list));

    // A manager naming no octree manager builds at once and finds nothing.
    const std::uint32_t unknown = 0x4242u;
    CObject* manager =
        k.Make(kLocationManagerTypeHash, {Record("OctreeManagerObjectNameHash", 0x05000001u, &unknown)});
    ASSERT_NE(manager, nullptr);
    EXPECT_TRUE(manager->IsBuildComplete());
    const auto* record = static_cast<const LocationManagerRecord*>(manager->m_instance);
    EXPECT_EQ(record->octreeManager, nullptr);
    LocationHit best{};
    LocationHit second{};
    const float p[4] = {0, 0, 0, 1};
    EXPECT_FALSE(record->QueryLocation(&k.engine, &best, &second, p));
    EXPECT_EQ(dynamic_cast<IObjectTypeInfo*>(k.engine.FindTypeInfo(kLocationManagerTypeHash))
                  ->EnumerateParameterBlockLayout(d, 1, 0),
              0u);

    location->Release(nullptr, &k.engine);
    manager->Release(nullptr, &k.engine);
}

} // namespace
} // namespace wexo::impl_qhgl
