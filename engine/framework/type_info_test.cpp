// Type hashes, registration rules, kind tests, path hashes and null type infos.
#include "engine/framework/type_info.h"

#include <gtest/gtest.h>

#include "engine/framework/engine.h"
#include "testing/core/test_allocator.h"

namespace wexo {
namespace {

constexpr std::uint32_t kObject = TypeHash("TypeInfo::Object");
constexpr std::uint32_t kPhysics = TypeHash("TypeInfo::Object::Physics");
constexpr std::uint32_t k3D = TypeHash("TypeInfo::Object::3D");
constexpr std::uint32_t kPlaceable = TypeHash("TypeInfo::Object::3D::Placeable");
constexpr std::uint32_t kConstraint = TypeHash("TypeInfo::Object::Physics::Constraint");
constexpr std::uint32_t kResource = TypeHash("TypeInfo::Resource");
constexpr std::uint32_t kDebugResource = TypeHash("TypeInfo::Resource::Debug");

TEST(TypeHash, MatchesQuotedConstants) {
    struct S_CASE {
        const char* path;
        std::uint32_t hash;
    };
    const S_CASE cases[] = {
        {"TypeInfo", 0xEAA73D68u},
        {"TypeInfo::Object", 0x6EDDB107u},
        {"TypeInfo::Object::Container::List", 0x3A683488u},
        {"TypeInfo::Object::Container::List::Array", 0x2EB79141u},
        {"TypeInfo::Object::Container::Stack", 0xBB29546Eu},
        {"TypeInfo::Object::System::RenderGraph", 0x60985F9Eu},
        {"TypeInfo::RenderNode::RenderTarget", 0x09DEEE27u},
        {"TypeInfo::Object::Animation::Data::FCurve", 0xC27BF870u},
        {"TypeInfo::Object::3D::Placeable", 0x3390F7D7u},
        {"TypeInfo::Resource::General::BinaryFile", 0xD7F47FB1u},
    };
    for (const S_CASE& c : cases) {
        EXPECT_EQ(TypeHash(c.path), c.hash) << c.path;
    }
    // Bytes at or above 0x80 count as negative.
    EXPECT_EQ(qhgl::ComputeNameHash("\xff"), static_cast<std::uint32_t>(-31));
}

struct S_Registry {
    // Type infos outlive the engine that unregisters them.
    qhgl::test::CTestAllocator heap;
    CNullTypeInfo<kTypeInfoRootHash, 0, 0> root{"TypeInfo", nullptr};
    CNullTypeInfo<kObject, kTypeInfoRootHash, 0> object{"Object", ""};
    CNullTypeInfo<kResource, kTypeInfoRootHash, 0> resource{"Resource", ""};
    CNullTypeInfo<kPhysics, kObject, 0> physics{"Physics", ""};
    CNullTypeInfo<k3D, kObject, 0> threeD{"3D", ""};
    CNullTypeInfo<kPlaceable, k3D, 0> placeable{"Placeable", ""};
    CNullTypeInfo<kConstraint, kPhysics, kPlaceable> constraint{"Constraint", ""};
    CNullTypeInfo<kDebugResource, kResource, 0> debugResource{"Debug", ""};
    CEngine engine{S_ENGINE_SETUP{&heap, nullptr, nullptr, nullptr, 0}};

    void RegisterAll() {
        ASSERT_TRUE(IsSuccess(engine.BeginTypeRegistration(kApplicationTypeCapacity)));
        // Children may precede their parents: registration does not look parents up.
        ITypeInfo* infos[] = {&constraint, &placeable, &root,   &object,
                              &resource,   &physics,   &threeD, &debugResource};
        for (ITypeInfo* info : infos) {
            ASSERT_TRUE(IsSuccess(engine.RegisterTypeInfo(info->GetTypeHash(), info)));
        }
        ASSERT_TRUE(IsSuccess(engine.EndTypeRegistration()));
    }
};

TEST(TypeRegistration, RefusalsInOrder) {
    S_Registry r;
    EXPECT_FALSE(IsSuccess(r.engine.RegisterTypeInfo(kTypeInfoRootHash, &r.root))) << "window not open";
    ASSERT_TRUE(IsSuccess(r.engine.BeginTypeRegistration(3)));
    EXPECT_FALSE(IsSuccess(r.engine.BeginTypeRegistration(3))) << "one window per engine";
    const ResultWord first = r.engine.RegisterTypeInfo(kTypeInfoRootHash, &r.root);
    EXPECT_TRUE(IsSuccess(first));
    EXPECT_EQ(GetResultValue(first), 0u);
    EXPECT_FALSE(IsSuccess(r.engine.RegisterTypeInfo(kTypeInfoRootHash, &r.root))) << "duplicate";
    EXPECT_FALSE(IsSuccess(r.engine.RegisterTypeInfo(0xFFFFFFFFu, &r.object))) << "reserved hash";
    CNullTypeInfo<0x1234, 0, 0> orphan{"Orphan", ""};
    EXPECT_FALSE(IsSuccess(r.engine.RegisterTypeInfo(0x1234, &orphan))) << "only the root may lack parents";
    const ResultWord second = r.engine.RegisterTypeInfo(kObject, &r.object);
    EXPECT_EQ(GetResultValue(second), 1u);
    EXPECT_TRUE(IsSuccess(r.engine.RegisterTypeInfo(kResource, &r.resource)));
    EXPECT_FALSE(IsSuccess(r.engine.RegisterTypeInfo(kPhysics, &r.physics))) << "capacity";
    EXPECT_TRUE(IsSuccess(r.engine.EndTypeRegistration()));
    EXPECT_FALSE(IsSuccess(r.engine.RegisterTypeInfo(kPhysics, &r.physics))) << "window closed";
    EXPECT_EQ(r.engine.FindTypeInfo(kObject), &r.object);
    EXPECT_EQ(r.engine.FindTypeInfo(kPhysics), nullptr);
}

TEST(TypeRegistration, OnRegisterRefusalAndShutdown) {
    struct CRefusing : CNullTypeInfo<kObject, kTypeInfoRootHash, 0> {
        CRefusing() : CNullTypeInfo("Object", "") {}
        bool OnRegister(CEngine*) override { return false; }
    } refusing;
    struct CCounting : CNullTypeInfo<kResource, kTypeInfoRootHash, 0> {
        CCounting() : CNullTypeInfo("Resource", "") {}
        void OnUnregister(CEngine*) override { ++unregistered; }
        int unregistered = 0;
    } counting;
    S_Registry r;
    ASSERT_TRUE(IsSuccess(r.engine.BeginTypeRegistration(8)));
    EXPECT_FALSE(IsSuccess(r.engine.RegisterTypeInfo(kObject, &refusing)));
    EXPECT_TRUE(IsSuccess(r.engine.RegisterTypeInfo(kResource, &counting)));
    r.engine.EndTypeRegistration();
    r.engine.Shutdown();
    EXPECT_EQ(counting.unregistered, 1);
    EXPECT_FALSE(IsSuccess(r.engine.BeginTypeRegistration(8))) << "shutting down";
}

TEST(KindTests, WalkBothParentsAndExcludeOwnHash) {
    S_Registry r;
    r.RegisterAll();
    const CEngine* e = &r.engine;
    EXPECT_TRUE(IsKindOf(&r.constraint, e, kPlaceable)) << "second parent";
    EXPECT_TRUE(IsKindOf(&r.constraint, e, kObject)) << "through the first parent";
    EXPECT_TRUE(IsKindOf(&r.constraint, e, kTypeInfoRootHash));
    EXPECT_FALSE(IsKindOf(&r.constraint, e, kConstraint)) << "own hash excluded";
    EXPECT_TRUE(IsOrIsKindOf(&r.constraint, e, kConstraint));
    EXPECT_FALSE(IsKindOf(&r.constraint, e, kResource));
    EXPECT_TRUE(r.engine.IsObjectKind(&r.placeable));
    EXPECT_FALSE(r.engine.IsObjectKind(&r.debugResource));
    EXPECT_FALSE(IsKindOf(&r.root, e, kObject));
}

TEST(KindTests, PathHashFollowsFirstParents) {
    S_Registry r;
    r.RegisterAll();
    EXPECT_EQ(ComputeTypePathHash(&r.constraint, &r.engine), kConstraint);
    EXPECT_EQ(ComputeTypePathHash(&r.root, &r.engine), kTypeInfoRootHash);
    // Two kinds named "Debug" differ only by their paths.
    CNullTypeInfo<0x77, kObject, 0> objectDebug{"Debug", ""};
    EXPECT_STREQ(objectDebug.GetKindName(), r.debugResource.GetKindName());
    EXPECT_EQ(ComputeTypePathHash(&objectDebug, &r.engine), TypeHash("TypeInfo::Object::Debug"));
    CNullTypeInfo<0x78, 0x9999, 0> lost{"Lost", ""};
    EXPECT_EQ(ComputeTypePathHash(&lost, &r.engine), 0u) << "missing parent";
}

TEST(NullTypeInfo, Answers) {
    CNullTypeInfo<kConstraint, kPhysics, kPlaceable> constraint{"Constraint", nullptr};
    EXPECT_STREQ(constraint.GetDescription(), "");
    EXPECT_EQ(constraint.GetParentKindCount(), 2u);
    EXPECT_EQ(constraint.GetParentKindHash(0), kPhysics);
    EXPECT_EQ(constraint.GetParentKindHash(1), kPlaceable);
    EXPECT_EQ(constraint.GetParentKindHash(2), 0u);
    EXPECT_TRUE(constraint.IsNullTypeInfo());
    S_PROPERTY_DESCRIPTOR d{};
    EXPECT_FALSE(constraint.FindProperty(0x1234, &d));
    EXPECT_EQ(constraint.EnumerateProperties(&d, 10, 0), 0u);
    CNullTypeInfo<kObject, kTypeInfoRootHash, 0> one{"Object", ""};
    EXPECT_EQ(one.GetParentKindCount(), 1u);
    EXPECT_EQ(one.GetParentKindHash(1), 0u);
    CNullTypeInfo<kTypeInfoRootHash, 0, 0> root{"TypeInfo", ""};
    EXPECT_EQ(root.GetParentKindCount(), 0u);
    EXPECT_EQ(root.GetParentKindHash(0), 0u);
    int writer = 0;
    CUserDataNullTypeInfo<0x55, kTypeInfoRootHash> user{
        S_USER_DATA_TYPE_INFO_RECORD{"IDebugLogWriter", nullptr, &writer}};
    EXPECT_EQ(user.GetUserData(), &writer);
    EXPECT_STREQ(user.GetDescription(), "");
    // Levels are per kind and start at 0; a null kind reads 0 and ignores a store.
    EXPECT_EQ(GetTypeInfoLevel(&user), 0u);
    SetTypeInfoLevel(&user, 3);
    SetTypeInfoLevel(nullptr, 5);
    EXPECT_EQ(GetTypeInfoLevel(&user), 3u);
    EXPECT_EQ(GetTypeInfoLevel(&root), 0u);
    EXPECT_EQ(GetTypeInfoLevel(nullptr), 0u);
}

} // namespace
} // namespace wexo
