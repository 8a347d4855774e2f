// Pass services: the all-pass run's counts and pass stop, the split copy's fill, the occluder tests against a
// real occluder set, the target release and the lazy resources.
#include "engine/gfx/view/pass_services.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/core/resource.h"
#include "engine/scene/occluder_set.h"
#include "testing/core/test_allocator.h"

namespace wexo::impl_qhgl {
namespace {

class CRun final : public IAllPassRun {
public:
    std::vector<int> meshes;
    std::uint32_t selectable = 2;
    std::vector<std::uint32_t> drawn;
    bool SelectPass(std::uint32_t pass) override { return pass < selectable; }
    std::uint32_t DrawItem(std::uint32_t index) override {
        drawn.push_back(index);
        return 10;
    }
    void EndPass() override {}
    const void* GetMesh(std::uint32_t index) const override {
        return &meshes[static_cast<std::size_t>(meshes[index])];
    }
    const void* GetMaterial(std::uint32_t index) const override { return GetMesh(index); }
};

TEST(PassServices, AllPassRunsAndSplitCopies) {
    CRun run;
    run.meshes = {0, 0, 2}; // the third item uses another mesh
    std::uint32_t count = 0;
    EXPECT_EQ(DrawItemRunWithAllPasses(run, 2, 0, 1, 3, &count), 40u);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(run.drawn, (std::vector<std::uint32_t>{0, 0, 1, 1}));
    run.drawn.clear();
    run.selectable = 1;
    EXPECT_EQ(DrawItemRunWithAllPasses(run, 3, 0, 3, 3, &count), 10u) << "pass 1 cannot be selected";
    EXPECT_EQ(count, 1u);

    // A batch draws pass by pass: every item of the material with pass 0, then with pass 1.
    run.drawn.clear();
    run.selectable = 2;
    EXPECT_EQ(DrawMaterialBatch(run, 2, 0, 3, &count), 40u);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(run.drawn, (std::vector<std::uint32_t>{0, 1, 0, 1}));
    EXPECT_EQ(DrawMaterialBatch(run, 2, 3, 3, &count), 0u);
    EXPECT_EQ(count, 0u);

    const std::uint32_t list[3] = {11, 12, 13};
    S_LIGHT_SHADOW_SPLITS light{{1, 2, 3}, 3, list};
    std::uint8_t header[16] = {};
    std::uint32_t splits[4] = {};
    EXPECT_EQ(CopyShadowSplitValues(light, header, splits), 1u);
    EXPECT_EQ(header[2], 3);
    EXPECT_EQ(splits[0], 11u);
    EXPECT_EQ(splits[1], 0x7F7FFFFFu);
    light.count = 2;
    EXPECT_EQ(CopyShadowSplitValues(light, header, splits), 0u);
    EXPECT_EQ(splits[0], 0x7F7FFFFFu);
}

TEST(PassServices, OccluderTestsByShape) {
    qhgl::test::CTestAllocator heap;
    qhgl::COccluderSet* set = qhgl::COccluderSet::Create(4, &heap);
    ASSERT_NE(set, nullptr);
    set->SetReferenceCount(1);
    // A wall of 4 x 4 at z = 10 in front of an eye at the origin looking down +z: its shadow at z = 30 spans
    // -6 to 6.
    const qhgl::S_VECTOR4 corners[4] = {{-2, -2, 10, 1}, {2, -2, 10, 1}, {2, 2, 10, 1}, {-2, 2, 10, 1}};
    ASSERT_NE(set->AddQuad(corners), qhgl::COccluderSet::kNone);
    qhgl::S_OCCLUDER_CAMERA camera{};
    camera.eye = {0, 0, 0, 1};
    camera.target = {0, 0, 1, 1};
    camera.up = {0, 1, 0, 0};
    camera.viewProjection.r[0] = {1, 0, 0, 0};
    camera.viewProjection.r[1] = {0, 1, 0, 0};
    camera.viewProjection.r[2] = {0, 0, 1, 1};
    camera.viewProjection.r[3] = {0, 0, -1, 0};
    ASSERT_TRUE(set->Build(&camera));
    const qhgl::COccluderSet* sets[2] = {nullptr, set};
    const S_OCCLUDER_TABLE table{sets, 2};

    const qhgl::S_SPHERE behind{{0, 0, 30, 1}, 1.0f};
    const qhgl::S_SPHERE before{{0, 0, 5, 1}, 1.0f};
    EXPECT_TRUE(IsSphereHiddenByOccluders(table, behind, 1));
    EXPECT_FALSE(IsSphereHiddenByOccluders(table, before, 1));
    EXPECT_FALSE(IsSphereHiddenByOccluders(table, behind, 0)) << "a null entry hides nothing";
    EXPECT_FALSE(IsSphereHiddenByOccluders(table, behind, 5)) << "outside the table";

    qhgl::S_ORIENTED_BOX box{};
    box.centre = {0, 0, 30, 1};
    box.axis[0] = {1, 0, 0, 0};
    box.axis[1] = {0, 1, 0, 0};
    box.axis[2] = {0, 0, 1, 0};
    box.halfExtents = {1, 1, 1, 0};
    EXPECT_TRUE(IsOrientedBoxHiddenByOccluders(table, box, 1));
    const qhgl::S_SPHERE beside{{8, 0, 30, 1}, 1.0f};
    EXPECT_FALSE(IsSphereHiddenByOccluders(table, beside, 1));
    box.centre = {8, 0, 30, 1};
    EXPECT_FALSE(IsOrientedBoxHiddenByOccluders(table, box, 1)) << "beside the wall's shadow";
    set->Release();
}

struct CCounted final : qhgl::CResource {
    void DeleteThis() override {}
};

bool CreateGroup(void* owner, std::uint32_t group, std::uint32_t size) {
    auto* log = static_cast<std::vector<std::uint32_t>*>(owner);
    log->push_back(group * 1000 + size);
    return log->size() < 10 || group == 0;
}

TEST(PassServices, TargetsReleaseAndLazyResources) {
    CCounted slice;
    CCounted extra;
    slice.SetReferenceCount(2);
    extra.SetReferenceCount(2);
    S_SHADOW_TARGET_BINDINGS bindings{{&slice, &slice}, 2, &extra, 3};
    ReleaseShadowTargets(bindings);
    EXPECT_EQ(slice.GetReferenceCount(), 0);
    EXPECT_EQ(extra.GetReferenceCount(), 1);
    EXPECT_EQ(bindings.boundSlice, -1);
    EXPECT_EQ(bindings.count, 0u);

    std::vector<std::uint32_t> log;
    S_LAZY_PASS_RESOURCES grass{&CreateGroup, nullptr, &log};
    EXPECT_TRUE(EnsureGrassDisplacementBuffers(grass));
    EXPECT_FALSE(EnsureGrassDisplacementBuffers(grass)) << "already made";
    EXPECT_EQ(log, (std::vector<std::uint32_t>{512, 1512}));
    S_LAZY_PASS_RESOURCES wind{&CreateGroup, nullptr, &log};
    EXPECT_TRUE(EnsureTreeWindResources(wind));
    EXPECT_EQ(log.back(), 64u);
}

} // namespace
} // namespace wexo::impl_qhgl
