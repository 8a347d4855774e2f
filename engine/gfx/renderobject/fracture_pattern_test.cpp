// Tests of "FracturePattern": the shape bounds, the refused collision data and the creation refusals.
#include "engine/gfx/renderobject/fracture_pattern.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/hash.h"
#include "engine/framework/engine.h"
#include "engine/framework/object.h"
#include "engine/framework/type_registration.h"
#include "engine/gfx/renderobject/lod_model.h"
#include "testing/core/test_allocator.h"

namespace wexo::impl_qhgl {
namespace {

struct S_Shape {
    float position[4];
    std::vector<float> vertices; // three floats each
    std::uint32_t value = 0;
};

class CTestData final : public ICollisionDataExView {
public:
    std::int32_t GetShapeCount() const override { return std::int32_t(shapes.size()); }
    std::int32_t GetSetCount() const override { return sets; }
    std::uint32_t GetShapeValue(std::int32_t s) const override { return shapes[std::size_t(s)].value; }
    void GetShapePosition(std::int32_t s, float out[4]) const override {
        std::copy_n(shapes[std::size_t(s)].position, 4, out);
    }
    std::uint32_t GetVertexCount(std::int32_t s) const override {
        return std::uint32_t(shapes[std::size_t(s)].vertices.size() / 3);
    }
    const float* GetVertex(std::int32_t s, std::uint32_t v) const override {
        return &shapes[std::size_t(s)].vertices[3 * v];
    }
    std::vector<S_Shape> shapes;
    std::int32_t sets = 1;
};

const ICollisionDataExView* View(void* instance) {
    return static_cast<CTestData*>(instance);
}

TEST(FracturePattern, BoundsOfTheShapes) {
    SetCollisionDataExViewer(&View);
    CTestData data;
    data.shapes = {S_Shape{{0, 0, 0, 1}, {1, 2, 3}}, S_Shape{{10, 0, 0, 1}, {1, 2, 3}}};
    CFracturePatternDisplayset pattern;
    float minimum[4], maximum[4];
    ASSERT_TRUE(pattern.GetLocalBounds(minimum, maximum)); // zero before the build
    EXPECT_EQ(maximum[0], 0.0f);
    ASSERT_TRUE(pattern.ComputeBounds(&data));
    pattern.GetLocalBounds(minimum, maximum);
    EXPECT_EQ(std::vector<float>(minimum, minimum + 4), (std::vector<float>{1, 2, 3, 1}));
    EXPECT_EQ(std::vector<float>(maximum, maximum + 4), (std::vector<float>{11, 2, 3, 1}));

    CTestData empty;
    ASSERT_TRUE(pattern.ComputeBounds(&empty));
    pattern.GetLocalBounds(minimum, maximum);
    EXPECT_EQ(minimum[0], 3.4028235e38f);
    EXPECT_EQ(maximum[2], -3.4028235e38f);
    EXPECT_EQ(maximum[3], 1.0f);

    // Two sets, or a shape of another kind, are refused.
    data.sets = 2;
    EXPECT_FALSE(pattern.ComputeBounds(&data));
    data.sets = 1;
    data.shapes[1].value = 4;
    EXPECT_FALSE(pattern.ComputeBounds(&data));
    SetCollisionDataExViewer(nullptr);
    EXPECT_FALSE(pattern.ComputeBounds(&empty)); // nothing can read the data
}

TEST(FracturePattern, CreationNeedsItsCollisionData) {
    qhgl::test::CTestAllocator heap;
    {
        CEngine engine{S_ENGINE_SETUP{&heap, nullptr, nullptr, nullptr, 0}};
        ASSERT_TRUE(IsSuccess(engine.BeginTypeRegistration(16)));
        const S_TYPE_REGISTRATION_STEP steps[] = {
            NamedStep(&RegisterCategory<kTypeInfoRootHash, 0>, "TypeInfo"),
            NamedStep(&RegisterCategory<kObjectCategoryHash, kTypeInfoRootHash>, "Object"),
            NamedStep(&RegisterCategory<kThreeDTypeHash, kObjectCategoryHash>, "3D"),
            NamedStep(&RegisterCategory<kDisplaysetTypeHash, kThreeDTypeHash>, "Displayset"),
        };
        ASSERT_TRUE(RunTypeRegistrationSteps(&engine, steps));
        ASSERT_TRUE(IsSuccess(RegisterRenderObjectKinds(&engine)));
        engine.EndTypeRegistration();
        auto* kind = dynamic_cast<IObjectTypeInfo*>(engine.FindTypeInfo(0x1CC1E54Au));
        ASSERT_NE(kind, nullptr);
        EXPECT_STREQ(kind->GetKindName(), "FracturePattern");
        const std::uint32_t unknown = 0x1234;
        const S_PARAMETER_RECORD record{0x5000001u, qhgl::ComputeNameHash("QHGLCollisionDataExResourceHash"),
                                        "QHGLCollisionDataExResourceHash", 0, &unknown};
        const CParameterList list{1, &record};
        EXPECT_EQ(engine.CreateObject(nullptr, kind, nullptr), nullptr);
        EXPECT_EQ(engine.CreateObject(nullptr, kind, &list), nullptr);
        engine.Shutdown();
    }
    EXPECT_EQ(heap.LiveBlocks(), 0);
}

} // namespace
} // namespace wexo::impl_qhgl
