// Collision kinds: registration and type hashes, property tables, creation from properties, release and
// read-back.
#include "engine/physics/collision_kinds/collision_kind_type_info.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine/physics/collision/collision_world.h"
#include "engine/physics/collision_kinds/collision_kind_test_support.h"
#include "engine/physics/collision_kinds/collision_shape_objects.h"
#include "engine/physics/collision_kinds/collision_visualizer.h"

namespace wexo::impl_qhgl {
namespace {

using testsupport::CollisionKindsFixture;
using testsupport::CParams;

class CollisionKindTypes : public CollisionKindsFixture {};

TEST_F(CollisionKindTypes, KindsAreRegisteredUnderTheirPathHashes) {
    struct S_ROW {
        std::uint32_t hash;
        const char* name;
        std::uint32_t parent;
    };
    const S_ROW rows[] = {
        {0x33f8cde9u, "Collision", 0x3390f7d7u}, {0x3db9b85eu, "Box", 0x33f8cde9u},
        {0x7c32a196u, "Sphere", 0x33f8cde9u},    {0x8eacaefcu, "Capsule", 0x33f8cde9u},
        {0xeecda235u, "BVH", 0x33f8cde9u},       {0x0fde5768u, "Prism", 0x33f8cde9u},
        {0x4d636d79u, "Point", 0x33f8cde9u},     {0x4ae7cabdu, "Line", 0x33f8cde9u},
        {0xea48345au, "Ghost", 0x33f8cde9u},     {0x1a29a667u, "CollisionVisualizer", 0x3390f7d7u},
    };
    for (const S_ROW& row : rows) {
        ITypeInfo* info = m_engine.FindTypeInfo(row.hash);
        ASSERT_NE(info, nullptr) << row.name;
        EXPECT_STREQ(info->GetKindName(), row.name);
        EXPECT_EQ(info->GetTypeHash(), row.hash);
        EXPECT_EQ(info->GetParentCount(), 1u);
        EXPECT_EQ(info->GetParentTypeHash(0), row.parent);
        EXPECT_EQ(info->GetParentTypeHash(1), 0u);
        EXPECT_EQ(ComputeTypePathHash(info, &m_engine), row.hash) << row.name;
    }
    // A second registration of the same hash is refused.
    EXPECT_FALSE(IsSuccess(RegisterCollisionBoxObjectType(&m_engine)));

    auto* prism = static_cast<CCollisionKindTypeInfoBase*>(Info(kCollisionPrismTypeHash));
    EXPECT_TRUE(prism->IsKindOf(&m_engine, 0x0fde5768u));
    EXPECT_TRUE(prism->IsKindOf(&m_engine, 0x33f8cde9u));
    EXPECT_TRUE(prism->IsKindOf(&m_engine, 0x3390f7d7u));
    EXPECT_FALSE(prism->IsKindOf(&m_engine, 0x3db9b85eu));
}

TEST_F(CollisionKindTypes, PropertyEnumerationAndParameterLayout) {
    S_PROPERTY_DESCRIPTOR out[10]{};
    IObjectTypeInfo* sphere = Info(kCollisionSphereTypeHash);
    EXPECT_EQ(sphere->EnumerateProperties(out, 5, 3), 1u);
    EXPECT_EQ(out[0].nameHash, qhgl::ComputeNameHash("ParentModel"));
    EXPECT_EQ(out[0].typeCode, 0x05000001u);
    EXPECT_STREQ(out[0].name, "");
    EXPECT_EQ(sphere->EnumerateProperties(out, 5, 4), 0u);

    EXPECT_EQ(Info(kCollisionTypeHash)->EnumerateProperties(out, 10, 0), 10u);
    EXPECT_EQ(out[9].nameHash, qhgl::ComputeNameHash("IgnoreGroupID"));
    S_PROPERTY_DESCRIPTOR found{};
    EXPECT_TRUE(
        Info(kCollisionLineTypeHash)->FindProperty(qhgl::ComputeNameHash("SegmentIndexArray"), &found));
    EXPECT_EQ(found.typeCode, 0x05000000u);

    // Only the Box has a parameter layout; its offsets address the fields of a live implementation.
    EXPECT_EQ(Info(kCollisionBoxTypeHash)->EnumerateParameterBlockLayout(out, 10, 0), 5u);
    EXPECT_EQ(out[2].typeCode, 0x88000004u);
    EXPECT_EQ(out[4].typeCode, 0x85000001u);
    CBoxCollisionPlaceableObject box(nullptr, nullptr, nullptr, 7, 9);
    const auto* base = reinterpret_cast<const unsigned char*>(&box);
    EXPECT_EQ(*reinterpret_cast<const std::uint32_t*>(base + out[3].offsetOrType), 7u);
    EXPECT_EQ(*reinterpret_cast<const std::uint32_t*>(base + out[4].offsetOrType), 9u);
    EXPECT_EQ(reinterpret_cast<const float*>(base + out[2].offsetOrType)[3], 1.0f);
    for (std::uint32_t hash : {kCollisionTypeHash, kCollisionSphereTypeHash, kCollisionLineTypeHash,
                               kCollisionVisualizerTypeHash}) {
        EXPECT_EQ(Info(hash)->EnumerateParameterBlockLayout(out, 10, 0), 0u);
    }
}

TEST_F(CollisionKindTypes, BoxDefaultsAndPropertiesReachTheEngineObject) {
    CParams none;
    CObject* plain = Make(kCollisionBoxTypeHash, none);
    ASSERT_NE(plain, nullptr);
    auto* box = Impl<CBoxCollisionPlaceableObject>(plain);
    ASSERT_NE(box->m_engineObject, nullptr);
    qhgl::S_VECTOR4 half{};
    box->m_engineObject->GetLocalHalfExtents(&half);
    EXPECT_EQ(half.x, 1.0f);
    EXPECT_EQ(half.z, 1.0f);
    EXPECT_EQ(box->m_engineObject->m_groupBits, 0u);
    EXPECT_EQ(box->m_engineObject->m_userData, reinterpret_cast<std::uintptr_t>(plain));
    EXPECT_EQ(box->m_pairBehavior, nullptr);
    EXPECT_EQ(box->m_localRotation.w, 1.0f);

    CParams params;
    params.F3("WorldScale", 2, 3, 4)
        .F3("WorldPosition", 10, 0, -5)
        .F4("WorldQuaternion", 0, 0.70710678f, 0, 0.70710678f);
    params.U32("GroupID", 0x21).U32("IgnoreGroupID", 0x4);
    CObject* placed = Make(kCollisionBoxTypeHash, params, 0x1234);
    auto* b = Impl<CBoxCollisionPlaceableObject>(placed);
    qhgl::S_VECTOR4 centre{};
    b->m_engineObject->GetCenter(&centre);
    b->m_engineObject->GetLocalHalfExtents(&half);
    EXPECT_FLOAT_EQ(centre.x, 10.0f);
    EXPECT_FLOAT_EQ(centre.z, -5.0f);
    EXPECT_FLOAT_EQ(half.y, 3.0f);
    EXPECT_NEAR(b->m_engineObject->m_orientation.y, 0.70710678f, 1e-6f);
    EXPECT_EQ(b->m_engineObject->m_groupBits, 0x21u);
    EXPECT_EQ(b->m_engineObject->m_ignoreMask, 0x4u);
    EXPECT_EQ(b->m_engineObject->m_userData, 0x1234u) << "the option is the owner";
    Drop(plain);
    Drop(placed);
}

TEST_F(CollisionKindTypes, BoxHoldsNamedBehavioursAndReleasesThem) {
    CParams none;
    CObject* behaviour = m_engine.CreateObject(nullptr, &m_plain, none.List());
    ASSERT_NE(behaviour, nullptr);
    ASSERT_TRUE(Name(behaviour, 0xABCDu));
    const std::uint32_t before = behaviour->GetStrongCount();

    CParams params;
    params.U32("WEXOAutomatonCNPBehaviorName", 0xABCDu).U32("WEXOAutomatonCBPBehaviorName", 0x9999u);
    CObject* box = Make(kCollisionBoxTypeHash, params);
    ASSERT_NE(box, nullptr);
    auto* impl = Impl<CBoxCollisionPlaceableObject>(box);
    EXPECT_EQ(impl->m_contactBehavior, behaviour);
    EXPECT_EQ(impl->m_pairBehavior, nullptr) << "a name no object bears gives none";
    EXPECT_EQ(behaviour->GetStrongCount(), before + 1);
    Drop(box);
    EXPECT_EQ(behaviour->GetStrongCount(), before);
}

TEST_F(CollisionKindTypes, RoundKindsAndPointFromProperties) {
    // A radius given with another type code does not match: the default stays.
    CParams wrong;
    wrong.F3("Radius", 7, 7, 7);
    CObject* s1 = Make(kCollisionSphereTypeHash, wrong);
    qhgl::S_VECTOR4 half{};
    Impl<CSphereCollisionPlaceableObject>(s1)->m_engineObject->GetLocalHalfExtents(&half);
    EXPECT_EQ(half.x, 1.0f);

    CParams sphere;
    sphere.F32("Radius", 2.5f).F3("WorldPosition", 1, 2, 3);
    CObject* s2 = Make(kCollisionSphereTypeHash, sphere);
    Impl<CSphereCollisionPlaceableObject>(s2)->m_engineObject->GetLocalHalfExtents(&half);
    EXPECT_EQ(half.x, 2.5f);
    EXPECT_EQ(Impl<CSphereCollisionPlaceableObject>(s2)->m_localScale.x, 2.5f);

    CParams capsule;
    capsule.F32("Radius", 0.5f).F32("HalfHeight", 3.0f);
    CObject* c = Make(kCollisionCapsuleTypeHash, capsule);
    const qhgl::S_CAPSULE& shape = Impl<CCapsuleCollisionPlaceableObject>(c)->m_engineObject->Shape().capsule;
    EXPECT_EQ(shape.radius, 0.5f);
    EXPECT_EQ(shape.halfLength, 3.0f);

    CParams point;
    point.F3("WorldScale", 5, 5, 5).F3("WorldPosition", 4, 0, 0).F4("WorldQuaternion", 1, 0, 0, 0);
    CObject* p = Make(kCollisionPointTypeHash, point);
    auto* pointImpl = Impl<CPointCollisionPlaceableObject>(p);
    pointImpl->m_engineObject->GetLocalHalfExtents(&half);
    EXPECT_EQ(half.x, 20.0f);
    EXPECT_EQ(pointImpl->m_engineObject->m_orientation.w, 1.0f);
    EXPECT_EQ(pointImpl->m_localScale.x, 1.0f);
    pointImpl->SetWorldScale(qhgl::S_VECTOR4{5, 5, 5, 0});
    pointImpl->m_engineObject->GetLocalHalfExtents(&half);
    EXPECT_EQ(half.x, 5.0f);
    EXPECT_EQ(pointImpl->m_localScale.x, 1.0f) << "local scale untouched";

    for (CObject* o : {s1, s2, c, p}) {
        Drop(o);
    }
}

TEST_F(CollisionKindTypes, BadArrayDataIsRefusedWithoutLeaks) {
    const int blocksBefore = m_heap.LiveBlocks();
    CParams oddSegments;
    oddSegments.FloatArray("PositionArray", {0, 0, 0, 1, 0, 0}).U32Array("SegmentIndexArray", {0, 1, 1});
    EXPECT_EQ(Make(kCollisionLineTypeHash, oddSegments), nullptr);
    CParams oddPoints;
    oddPoints.FloatArray("PositionArray", {0, 0, 0, 1}).U32Array("SegmentIndexArray", {0, 1});
    EXPECT_EQ(Make(kCollisionLineTypeHash, oddPoints), nullptr);
    CParams prism;
    prism.FloatArray("PositionArray", {0, 0, 0, 1, 0});
    EXPECT_EQ(Make(kCollisionPrismTypeHash, prism), nullptr);
    CParams visualizer;
    visualizer.U32("MaxCollisionObjectNum", 4).U32("MaxDisplaysetNum", 0).U32("ColorTableObjectNameHash", 1);
    EXPECT_EQ(Make(kCollisionVisualizerTypeHash, visualizer), nullptr);
    CParams ghost;
    ghost.U32("CollisionObjectNameHash", 0x5555u);
    EXPECT_EQ(Make(kCollisionGhostTypeHash, ghost), nullptr);
    EXPECT_EQ(m_heap.LiveBlocks(), blocksBefore);

    // A Line whose mesh cannot be made is not created either.
    m_triangleList.refuse = true;
    CParams line;
    line.FloatArray("PositionArray", {0, 0, 0, 1, 0, 0}).U32Array("SegmentIndexArray", {0, 1});
    EXPECT_EQ(Make(kCollisionLineTypeHash, line), nullptr);
    EXPECT_EQ(m_heap.LiveBlocks(), blocksBefore);
}

TEST_F(CollisionKindTypes, ReadBackAnswersOnlyThePlaceableHash) {
    CParams sphere;
    sphere.F32("Radius", 3.0f).F3("WorldPosition", 1, 2, 3);
    CObject* s = Make(kCollisionSphereTypeHash, sphere);
    auto* info = static_cast<CCollisionKindTypeInfoBase*>(Info(kCollisionSphereTypeHash));

    CParams out;
    out.F3("WorldPosition", 0, 0, 0).F4("WorldQuaternion", 9, 9, 9, 9).F32("Radius", 0);
    EXPECT_FALSE(info->ReadBackValues(s, TypeHash("TypeInfo::Object::Physics"),
                                      const_cast<CParameterList*>(out.List())));
    EXPECT_EQ(out.Floats(0)[0], 0.0f) << "nothing written";
    EXPECT_TRUE(info->ReadBackValues(s, kPlaceableTypeHash, const_cast<CParameterList*>(out.List())));
    EXPECT_EQ(out.Floats(0)[2], 3.0f);
    EXPECT_EQ(out.Floats(1)[3], 1.0f);
    EXPECT_EQ(out.Floats(2)[0], 3.0f);

    CParams partial;
    partial.F3("WorldPosition", 0, 0, 0).F4("WorldQuaternion", 9, 9, 9, 9);
    EXPECT_FALSE(info->ReadBackValues(s, kPlaceableTypeHash, const_cast<CParameterList*>(partial.List())));
    EXPECT_EQ(partial.Floats(0)[1], 2.0f) << "entries before the missing one stay written";

    CParams capsule;
    capsule.F32("Radius", 0.5f).F32("HalfHeight", 2.0f);
    CObject* c = Make(kCollisionCapsuleTypeHash, capsule);
    CParams capOut;
    capOut.F3("WorldPosition", 0, 0, 0).F4("WorldQuaternion", 0, 0, 0, 0).F32("Radius", 0);
    EXPECT_TRUE(static_cast<CCollisionKindTypeInfoBase*>(Info(kCollisionCapsuleTypeHash))
                    ->ReadBackValues(c, kPlaceableTypeHash, const_cast<CParameterList*>(capOut.List())));
    EXPECT_EQ(capOut.Floats(2)[0], 0.5f);

    CParams none;
    CObject* p = Make(kCollisionPointTypeHash, none);
    EXPECT_FALSE(static_cast<CCollisionKindTypeInfoBase*>(Info(kCollisionPointTypeHash))
                     ->ReadBackValues(p, kPlaceableTypeHash, const_cast<CParameterList*>(out.List())));
    Drop(s);
    Drop(c);
    Drop(p);
}

TEST_F(CollisionKindTypes, EngineObjectsJoinAWorldAndAnswerQueries) {
    qhgl::S_COLLISION_WORLD_DESC desc;
    qhgl::CCollisionWorld* world = m_manager->CreateWorld(16, &desc);
    ASSERT_NE(world, nullptr);
    CParams boxParams;
    boxParams.F3("WorldScale", 1, 1, 1).F3("WorldPosition", 0, 0, 10);
    CObject* box = Make(kCollisionBoxTypeHash, boxParams);
    CParams sphereParams;
    sphereParams.F32("Radius", 1.0f).F3("WorldPosition", 0, 0, 20);
    CObject* sphere = Make(kCollisionSphereTypeHash, sphereParams);
    auto* boxImpl = Impl<CBoxCollisionPlaceableObject>(box);
    auto* sphereImpl = Impl<CSphereCollisionPlaceableObject>(sphere);

    std::uint32_t colour = 0;
    boxImpl->m_state = CCollisionPlaceableObject::kContactFlag;
    boxImpl->GetDebugColour(&colour);
    EXPECT_EQ(colour, kCollisionColourOutsideWorld) << "outside every world, whatever the flags";

    ASSERT_TRUE(world->AddObject(boxImpl->m_engineObject));
    ASSERT_TRUE(world->AddObject(sphereImpl->m_engineObject));
    ASSERT_TRUE(world->Update(0, 0, 0, 1, 0, nullptr, nullptr, 0, 0));
    boxImpl->GetDebugColour(&colour);
    EXPECT_EQ(colour, kCollisionColourContact);
    boxImpl->m_state = CCollisionPlaceableObject::kPairFlag;
    boxImpl->GetDebugColour(&colour);
    EXPECT_EQ(colour, kCollisionColourPair);
    boxImpl->SyncEngineObject(&m_engine);
    boxImpl->GetDebugColour(&colour);
    EXPECT_EQ(colour, kCollisionColourIdle);

    qhgl::S_COLLISION_RAY_QUERY query;
    query.origin = qhgl::S_VECTOR4{0, 0, 0, 0};
    query.direction = qhgl::S_VECTOR4{0, 0, 1, 0};
    query.maxDistance = 100.0f;
    query.maskMode = 1;
    EXPECT_EQ(world->QueryRayNearest(&query), boxImpl->m_engineObject);
    EXPECT_NEAR(query.hitPoint.z, 9.0f, 1e-4f);

    // Moving the framework object moves its engine shape; the world sees it after its next update.
    boxImpl->SetWorldPosition(qhgl::S_VECTOR4{0, 50, 10, 1});
    ASSERT_TRUE(world->Update(0, 0, 0, 1, 0, nullptr, nullptr, 0, 0));
    query.hitObject = nullptr;
    EXPECT_EQ(world->QueryRayNearest(&query), sphereImpl->m_engineObject);

    world->RemoveObject(boxImpl->m_engineObject);
    world->RemoveObject(sphereImpl->m_engineObject);
    world->Release();
    Drop(box);
    Drop(sphere);
}

// The scene whose world the hooks report; one test at a time uses it.
CObject* g_sceneObject = nullptr;

TEST_F(CollisionKindTypes, ReleaseTakesTheEngineObjectOutOfASceneWorldUnderTheStepLock) {
    qhgl::S_COLLISION_WORLD_DESC desc;
    qhgl::CCollisionWorld* world = m_manager->CreateWorld(16, &desc);
    CParams none;
    g_sceneObject = m_engine.CreateObject(nullptr, &m_scene, none.List());
    ASSERT_NE(g_sceneObject, nullptr);
    CObject* sceneObject = g_sceneObject;
    m_scene.scene.world = world;
    S_COLLISION_SCENE_HOOKS hooks;
    hooks.getWorldOwner = [](qhgl::CCollisionWorld*) { return g_sceneObject; };
    hooks.getStepLock = [](CObject* scene) {
        return &static_cast<testsupport::CSceneTypeInfo::S_SCENE*>(scene->m_instance)->stepLock;
    };
    hooks.removeFromSceneWorld = [](CObject* scene, qhgl::CCollisionObject* object) {
        auto* s = static_cast<testsupport::CSceneTypeInfo::S_SCENE*>(scene->m_instance);
        EXPECT_EQ(s->stepLock.load(), 1u) << "removal runs under the step lock";
        s->world->RemoveObject(object);
        ++s->removals;
    };
    SetCollisionSceneHooks(&hooks);

    CObject* box = Make(kCollisionBoxTypeHash, none);
    qhgl::CCollisionObject* engineObject = Impl<CBoxCollisionPlaceableObject>(box)->m_engineObject;
    ASSERT_TRUE(world->AddObject(engineObject));
    EXPECT_EQ(engineObject->m_world, world);
    // A step holds the lock for a moment; the release waits for it.
    m_scene.scene.stepLock.store(1);
    std::thread step([this]() {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        m_scene.scene.stepLock.store(0);
    });
    Drop(box);
    step.join();
    EXPECT_EQ(m_scene.scene.removals, 1);
    EXPECT_EQ(m_scene.scene.stepLock.load(), 0u);

    // A world owned by something else is left alone.
    CObject* other = Make(kCollisionSphereTypeHash, none);
    qhgl::CCollisionObject* sphere = Impl<CSphereCollisionPlaceableObject>(other)->m_engineObject;
    ASSERT_TRUE(world->AddObject(sphere));
    g_sceneObject = m_engine.CreateObject(nullptr, &m_plain, none.List());
    CObject* plainOwner = g_sceneObject;
    Drop(other);
    EXPECT_EQ(m_scene.scene.removals, 1);
    EXPECT_EQ(sphere->m_world, world) << "the world keeps its own reference";
    world->RemoveObject(sphere);
    SetCollisionSceneHooks(nullptr);
    Drop(plainOwner);
    Drop(sceneObject);
    g_sceneObject = nullptr;
    world->Release();
}

TEST_F(CollisionKindTypes, EveryKindReleasesWhatItTook) {
    const int blocksBefore = m_heap.LiveBlocks();
    {
        CParams box;
        CParams line;
        line.FloatArray("PositionArray", {0, 0, 0, 10, 0, 0, 10, 10, 0})
            .U32Array("SegmentIndexArray", {0, 1, 1, 2});
        CParams prism;
        prism.FloatArray("PositionArray", {0, 0, 0, 10, 0, 0, 10, 0, 10, 0, 0, 10}).F32("Height", 2.0f);
        CParams visualizer;
        visualizer.U32("MaxCollisionObjectNum", 4).U32("MaxDisplaysetNum", 2);
        CParams none;
        std::vector<CObject*> objects = {
            Make(kCollisionTypeHash, none),       Make(kCollisionBoxTypeHash, box),
            Make(kCollisionSphereTypeHash, none), Make(kCollisionCapsuleTypeHash, none),
            Make(kCollisionPointTypeHash, none),  Make(kCollisionLineTypeHash, line),
            Make(kCollisionPrismTypeHash, prism), Make(kCollisionVisualizerTypeHash, visualizer),
        };
        for (CObject* object : objects) {
            ASSERT_NE(object, nullptr);
            EXPECT_TRUE(object->IsBuildComplete());
            EXPECT_NE(object->m_instance, nullptr);
        }
        EXPECT_EQ(Impl<CCollisionPlaceableObject>(objects[0])->m_engineObject, nullptr);
        EXPECT_EQ(m_triangleList.created, 2) << "line tube and prism solid";
        EXPECT_EQ(m_lineList.created, 1) << "prism wireframe";
        for (CObject* object : objects) {
            Drop(object);
        }
    }
    EXPECT_EQ(m_heap.LiveBlocks(), blocksBefore);
}

TEST_F(CollisionKindTypes, BVHWithoutResourceEndsCompleteWithoutImplementation) {
    CParams none;
    CObject* bvh = m_engine.CreateObject(nullptr, Info(kCollisionBVHTypeHash), none.List());
    ASSERT_NE(bvh, nullptr);
    EXPECT_FALSE(bvh->IsBuildComplete()) << "one build step to run";
    for (int i = 0; i < 10 && !IsSuccess(bvh->Build(nullptr, &m_engine)); ++i) {
    }
    EXPECT_TRUE(bvh->IsBuildComplete());
    EXPECT_EQ(bvh->m_instance, nullptr);
    Drop(bvh);

    CParams missingDisplayset;
    missingDisplayset.U32("DisplaysetObjectNameHash", 0x7777u);
    EXPECT_EQ(m_engine.CreateObject(nullptr, Info(kCollisionBVHTypeHash), missingDisplayset.List()), nullptr);
}

TEST_F(CollisionKindTypes, VisualizerFlagsColoursAndRelease) {
    CParams params;
    params.U32("MaxCollisionObjectNum", 4).U32("MaxDisplaysetNum", 2);
    CObject* object = Make(kCollisionVisualizerTypeHash, params);
    ASSERT_NE(object, nullptr);
    auto* visualizer = Impl<CCollisionVisualizerObject>(object);
    EXPECT_EQ(visualizer->m_displayFlags, 0xFFFFFFFFu);
    EXPECT_EQ(visualizer->SetDisplayFlags(0x4, false), 0xFFFFFFFFu) << "clearing answers the old value";
    EXPECT_EQ(visualizer->m_displayFlags, 0xFFFFFFFBu);
    EXPECT_EQ(visualizer->SetDisplayFlags(0x4, true), 0xFFFFFFFFu);

    CParams box;
    CObject* boxObject = Make(kCollisionBoxTypeHash, box);
    std::uint32_t colour = 0;
    visualizer->m_colorTable.GetColor(&colour, Impl<CBoxCollisionPlaceableObject>(boxObject)->m_engineObject);
    EXPECT_EQ(colour, 0x8000ffffu);

    // Filled tables (nothing in the system fills them) still give everything back on release.
    CParams none;
    CObject* held = m_engine.CreateObject(nullptr, &m_plain, none.List());
    qhgl::CCollisionObject* engineObject = Impl<CBoxCollisionPlaceableObject>(boxObject)->m_engineObject;
    engineObject->AddReference();
    const auto refsBefore = engineObject->GetReferenceCount();
    auto makeHolder = [&]() {
        void* block = m_heap.AllocateAligned(sizeof(S_TREE_MAP_HOLDER), 16, &kFrameworkTag);
        auto* holder = new (block) S_TREE_MAP_HOLDER;
        holder->map = new (m_heap.AllocateAligned(sizeof(COrderedTreeMap), 16, &kFrameworkTag))
            COrderedTreeMap(&m_heap);
        return holder;
    };
    visualizer->m_displaysets = makeHolder();
    visualizer->m_collisionObjects = makeHolder();
    ASSERT_TRUE(visualizer->m_displaysets->map->Insert(5, reinterpret_cast<std::uintptr_t>(held)));
    const auto key = reinterpret_cast<std::uintptr_t>(engineObject);
    ASSERT_TRUE(visualizer->m_collisionObjects->map->Insert(key, key));
    EXPECT_EQ(held->GetStrongCount(), 1u);
    Drop(object);
    EXPECT_EQ(engineObject->GetReferenceCount(), refsBefore - 1);
    Drop(boxObject);
}

} // namespace
} // namespace wexo::impl_qhgl
