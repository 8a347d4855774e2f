// Tests of camera variant selection over a list of one map, one region camera and a 3 x 2 time-weather
// grid for two region slots: explicit entries, pair blends, the grid's corners and blends, regions.
#include "engine/scene/camera/camera_variant.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/framework/basic_kinds.h"
#include "engine/framework/engine.h"
#include "engine/framework/list_container.h"
#include "engine/framework/object.h"
#include "engine/framework/region_grid.h"
#include "engine/framework/scene_database.h"
#include "engine/scene/camera/camera_object.h"
#include "engine/scene/camera/camera_type_info.h"
#include "testing/core/test_allocator.h"
#include "testing/resource/naming_layer_test_support.h"

namespace wexo::impl_qhgl {
namespace {

constexpr std::uint32_t kMapHash = TypeHash("TypeInfo::Object::2D");

class CMapKind final : public IObjectTypeInfo {
public:
    const char* GetKindName() const override { return "2D"; }
    std::uint32_t GetTypeHash() const override { return kMapHash; }
    std::uint32_t GetParentCount() const override { return 1; }
    std::uint32_t GetParentTypeHash(std::uint32_t i) const override {
        return i == 0 ? kObjectCategoryHash : 0;
    }
    std::uint32_t EnumerateProperties(S_PROPERTY_DESCRIPTOR*, std::uint32_t, std::uint32_t) const override {
        return 0;
    }
    ResultWord Create(CWorkerContext*, CEngine*, CObject* object, const CParameterList*) override {
        object->m_instance = &grid;
        object->PresetBuildSteps(0xFFu);
        return MakeResult(true);
    }
    void ReleaseContents(CWorkerContext*, CEngine*, CObject* object) override { object->ClearInstance(); }

    // Region 0 for x below 10, outside every region beyond; time keys 5, 10, 20, weather keys 0, 1.
    std::uint8_t cells[2] = {0, CRegionGrid::kOutside};
    float keys[5] = {5.0f, 10.0f, 20.0f, 0.0f, 1.0f};
    CRegionGrid grid;
};

bool MapOf(const CObject* object, const CEngine*, SVariantMap* out) {
    if (object->m_typeInfo == nullptr || object->m_typeInfo->GetTypeHash() != kMapHash) {
        return false;
    }
    *out = SVariantMap{static_cast<const CRegionGrid*>(object->m_instance), 3, 2};
    return true;
}

CCameraObject& Body(CObject* object) {
    return *static_cast<CCameraObject*>(static_cast<ICameraObject*>(object->m_instance));
}

struct S_Variants {
    CSceneDatabaseTypeInfo scene; // outlives the engine's shut-down
    qhgl::test::CTestAllocator heap;
    CNullTypeInfo<kTypeInfoRootHash, 0, 0> root{"TypeInfo", ""};
    CNullTypeInfo<kObjectCategoryHash, kTypeInfoRootHash, 0> object{"Object", ""};
    CNullTypeInfo<CObjectTypeInfo::kListHash, kObjectCategoryHash, 0> listKind{"List", ""};
    CNullTypeInfo<TypeHash("TypeInfo::Object::3D"), kObjectCategoryHash, 0> threeD{"3D", ""};
    CNullTypeInfo<kCameraPlaceableTypeHash, TypeHash("TypeInfo::Object::3D"), 0> placeable{"Placeable", ""};
    CNullTypeInfo<kCameraCategoryTypeHash, kCameraPlaceableTypeHash, 0> camera{"Camera", ""};
    CArrayTypeInfo array;
    CMapKind map;
    CEngine engine{S_ENGINE_SETUP{&heap, nullptr, nullptr, nullptr, 0}};
    std::vector<CObject*> entries;
    CObject* base = nullptr;
    CCameraObject output{false};
    bool named = false;

    // Files the base camera as the scene's main camera.
    void NameBaseAsMainCamera() {
        ASSERT_TRUE(test_support::PushNamingLayer(engine));
        named = true;
        ASSERT_NE(engine.AcquireObjectFromRoot(nullptr, base, nullptr, kMainCameraNameHash), nullptr);
    }

    explicit S_Variants(std::uint32_t count = 14) {
        EXPECT_TRUE(IsSuccess(engine.BeginTypeRegistration(16)));
        for (ITypeInfo* info : std::initializer_list<ITypeInfo*>{&root, &object, &listKind, &threeD,
                                                                 &placeable, &camera, &array, &map}) {
            EXPECT_TRUE(IsSuccess(engine.RegisterTypeInfo(info->GetTypeHash(), info)));
        }
        EXPECT_TRUE(IsSuccess(RegisterCameraKinds(&engine)));
        EXPECT_TRUE(IsSuccess(engine.RegisterTypeInfo(kSceneDatabaseHash, &scene)));
        engine.EndTypeRegistration();
        map.grid.m_cellWidth = 10;
        map.grid.m_cellDepth = 100;
        map.grid.m_columns = 2;
        map.grid.m_rows = 1;
        map.grid.m_cells = map.cells;
        map.grid.m_keys = map.keys;
        SetVariantMapAccessor(&MapOf);

        base = Make(kPerspectiveCameraTypeHash);
        CObject* list = engine.CreateObject(nullptr, &array, nullptr);
        entries.push_back(engine.CreateObject(nullptr, &map, nullptr));
        for (std::uint32_t i = 1; i < count; ++i) {
            entries.push_back(Make(kPerspectiveCameraTypeHash));
            Body(entries.back()).Working().Exposure = 10.0f * float(i);
        }
        Body(base).Working().Exposure = 0.0f;
        static_cast<CListContainer*>(list->m_instance)->Add(entries.data(), std::uint32_t(entries.size()));
        Body(base).m_held[CAMERA_ROW_ListContainerObjectNameHash] = list; // the camera releases it
    }
    ~S_Variants() {
        if (named) {
            EXPECT_TRUE(engine.PopSceneDatabase(nullptr));
        }
        base->Release(nullptr, &engine);
        for (CObject* entry : entries) {
            entry->Release(nullptr, &engine);
        }
        SetVariantMapAccessor(nullptr);
        engine.Shutdown();
    }
    CObject* Make(std::uint32_t kind) {
        CParameterList none;
        CObject* made =
            engine.CreateObject(nullptr, dynamic_cast<IObjectTypeInfo*>(engine.FindTypeInfo(kind)), &none);
        EXPECT_NE(made, nullptr);
        for (int i = 0; i < 10 && !IsSuccess(made->Build(nullptr, &engine)); ++i) {
        }
        return made;
    }
    ICameraObject* Entry(std::uint32_t i) { return &Body(entries[i]); }
    ICameraObject* Select(float x, float time, float weather, std::int32_t explicitIndex, bool withOutput,
                          std::int32_t selector = -1, std::int32_t second = -1, float weight = 0.0f) {
        const float position[4] = {x, 0.0f, 5.0f, 1.0f};
        return SelectCameraVariant(&Body(base), &engine, position, time, weather, explicitIndex,
                                   withOutput ? &output : nullptr, selector, second, weight);
    }
};

TEST(CameraVariant, ExplicitEntriesSelectorsAndPairs) {
    S_Variants v;
    ICameraObject* base = &Body(v.base);
    EXPECT_EQ(v.Select(50, 30, 0, 0, false), base);       // explicit 0: the camera itself
    EXPECT_EQ(v.Select(50, 30, 0, 5, false), v.Entry(5)); // explicit entry
    EXPECT_EQ(v.Select(50, 30, 0, 14, false, 0), base);   // out of range: automatic; selector 0 alone
    EXPECT_EQ(v.Select(50, 30, 0, -1, false, 3), v.Entry(3));
    EXPECT_EQ(v.Select(50, 30, 0, -1, false, 259), v.Entry(3)); // the selector wraps at 256
    EXPECT_EQ(v.Select(50, 6, 0, -1, true, 0, 2, 0.5f), &v.output);
    EXPECT_FLOAT_EQ(v.output.Working().Exposure, 10.0f);        // half the base (0), half entry 2 (20)
    EXPECT_EQ(v.Select(50, 6, 0, -1, true, 0, 14, 0.5f), base); // entry beyond the list

    EXPECT_EQ(GetListCamera(&Body(v.base), &v.engine, 4), v.Entry(4));
    EXPECT_EQ(GetListCamera(&Body(v.base), &v.engine, 0), base);
    EXPECT_EQ(GetListCamera(&Body(v.base), &v.engine, 14), base);
}

TEST(CameraVariant, GridCornersAndBlends) {
    S_Variants v;
    // Outside every region: slot 0, K = 14 / 7 = 2; entry of (time t, weather w) = 2 + 2t + w.
    struct S_Case {
        float time, weather;
        float exposure; // 10 x the entry, blended
    };
    const S_Case cases[] = {
        {6.0f, 0.0f, 24.0f},                                  // time 5..10 at 0.2 between entries 2 and 4
        {6.0f, 0.5f, 29.0f},                                  // both axes: (25, 45) at 0.2
        {22.0f, 0.0f, 60.0f + 2.0f / 9.0f * (20.0f - 60.0f)}, // 20..29: entries 6 then 2 of the next day
    };
    for (const S_Case& c : cases) {
        ASSERT_EQ(v.Select(50, c.time, c.weather, -1, true), &v.output) << c.time;
        EXPECT_NEAR(v.output.Working().Exposure, c.exposure, 1e-4f) << c.time << " " << c.weather;
    }
    EXPECT_EQ(v.Select(50, 5.0f, 0.0f, -1, true), v.Entry(2)); // on a key: the corner itself
    // Region 0 uses slot 1: entries 8 to 13.
    EXPECT_EQ(v.Select(5, 5.0f, 0.0f, -1, true), v.Entry(8));
    // Without an output (or out of range) the region path: region 0 is entry 1; outside is the base.
    EXPECT_EQ(v.Select(5, 6.0f, 0.0f, -1, false), v.Entry(1));
    EXPECT_EQ(v.Select(5, 25.0f, 0.0f, -1, true), v.Entry(1));
    EXPECT_EQ(v.Select(50, 6.0f, 0.0f, -1, false), &Body(v.base));
    // A corner of the other projection spoils the grid.
    Body(v.entries[4]).SetProjection(true, nullptr, nullptr);
    EXPECT_EQ(v.Select(50, 6.0f, 0.0f, -1, true), &Body(v.base));
}

TEST(CameraVariant, ShortListsAndMissingMaps) {
    S_Variants alone(1);
    EXPECT_EQ(alone.Select(50, 6, 0, -1, true, 3), &Body(alone.base));
    S_Variants v;
    SetVariantMapAccessor(nullptr);
    EXPECT_EQ(v.Select(50, 6, 0, 2, true), v.Entry(2)); // explicit entries need no map
    EXPECT_EQ(v.Select(50, 6, 0, -1, true, 3), &Body(v.base));
}

bool SizesMatch(const CEngine*) {
    return true;
}

TEST(CameraVariant, LocationCheckTakesTheSelectedVariantOver) {
    S_Variants v;
    CObject* renderObject = v.Make(kPerspectiveCameraTypeHash);
    CCameraObject& render = Body(renderObject);
    LocationCheckSettings settings{};
    settings.lowResoRenderLevel = 7;
    settings.renderLevelTables[0] = 9;
    settings.resolutionRatio = 5.0f;
    settings.auxRectangle[3] = -1.0f; // leaves the aux words alone
    settings.selector = 0;
    settings.keepSkyTables = 1;
    render.Working().AuxWord1 = 77;
    render.Working().LensSimulationExtensionFlag = 5;

    // No main camera yet: only the settings' fields change.
    render.CheckLocation(nullptr, &v.engine, RaiseEventCustomFlag, &settings, -1);
    EXPECT_EQ(render.Working().EffectLowResoRenderLevel, 3);
    EXPECT_EQ(render.Working().EffectRenderLevelTable0, 3u);
    EXPECT_EQ(render.Working().RenderResolutionRatio, 1.0f); // the sizes are not known to match
    EXPECT_EQ(render.Working().AuxWord1, 77u);
    EXPECT_EQ(render.Working().EventCustomFlag & 1u, 0u);

    v.NameBaseAsMainCamera();
    SetLocationCheckServices(nullptr, &SizesMatch);
    // The call's selector 3 replaces the record's 0: entry 3's look is taken over.
    render.CheckLocation(nullptr, &v.engine, RaiseEventCustomFlag, &settings, 3);
    EXPECT_FLOAT_EQ(render.Working().Exposure, 30.0f);
    EXPECT_EQ(render.Working().EventCustomFlag & 1u, 1u);
    EXPECT_EQ(render.Working().LensSimulationExtensionFlag, 0); // not kept
    EXPECT_EQ(render.Working().RenderResolutionRatio, 2.0f);
    EXPECT_EQ(render.Committed().VariantSelector, 3);
    render.CheckLocation(nullptr, &v.engine, ClearVariantState | KeepLensExtensionFlag, nullptr, 5);
    EXPECT_FLOAT_EQ(render.Working().Exposure, 50.0f);
    EXPECT_EQ(render.Committed().VariantSelector, -1);
    EXPECT_EQ(render.Committed().VariantSecondIndex, -1);
    EXPECT_EQ(render.Committed().VariantPairWeight, 0.0f);
    SetLocationCheckServices(nullptr, nullptr);
    renderObject->Release(nullptr, &v.engine);
}

} // namespace
} // namespace wexo::impl_qhgl
