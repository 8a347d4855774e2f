// Occluder sets: the source pool and groups, "_COQ" files and their refusals, and the volumes built for a
// camera with the figure tests against them.
#include "engine/scene/occluder_set.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/core/io/memory_input_stream.h"
#include "testing/core/test_allocator.h"

namespace qhgl {
namespace {

// A camera at the origin looking along +z: clip x = x, y = y, w = z and depth z - 1 (near plane at z = 1).
S_OCCLUDER_CAMERA Camera() {
    S_OCCLUDER_CAMERA camera{};
    camera.eye = {0, 0, 0, 1};
    camera.target = {0, 0, 1, 1};
    camera.up = {0, 1, 0, 0};
    camera.viewProjection.r[0] = {1, 0, 0, 0};
    camera.viewProjection.r[1] = {0, 1, 0, 0};
    camera.viewProjection.r[2] = {0, 0, 1, 1};
    camera.viewProjection.r[3] = {0, 0, -1, 0};
    return camera;
}

void Quad(S_VECTOR4 out[4], float half, float z) {
    out[0] = {-half, -half, z, 1};
    out[1] = {half, -half, z, 1};
    out[2] = {half, half, z, 1};
    out[3] = {-half, half, z, 1};
}

std::vector<uint8_t> File(const std::vector<float>& quads, uint32_t sizeDelta = 0) {
    const uint32_t count = uint32_t(quads.size() / 16);
    std::vector<uint8_t> bytes(16 + quads.size() * 4);
    const uint32_t header[4] = {0x514F435Fu, 0x30303130u, 16 + 64 * count + sizeDelta, count};
    std::memcpy(bytes.data(), header, 16);
    std::memcpy(bytes.data() + 16, quads.data(), quads.size() * 4);
    return bytes;
}

std::vector<float> QuadFloats(float half, float z, int copies) {
    std::vector<float> out;
    for (int i = 0; i < copies; ++i) {
        S_VECTOR4 c[4];
        Quad(c, half, z);
        for (const S_VECTOR4& v : c)
            out.insert(out.end(), {v.x, v.y, v.z, 0.0f}); // w is made 1 on load
    }
    return out;
}

class OccluderSetTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NE(m_set, nullptr); }
    void TearDown() override {
        m_set->Release();
        EXPECT_EQ(m_allocator.LiveBlocks(), 0);
    }
    u32 Load(const std::vector<uint8_t>& bytes, E_OCCLUDER_LOAD* reason) {
        CMemoryInputStream stream;
        stream.Open(bytes.data(), 0, bytes.size());
        return m_set->LoadFile(&stream, reason);
    }
    test::CTestAllocator m_allocator;
    COccluderSet* m_set = COccluderSet::Create(4, &m_allocator);
};

TEST_F(OccluderSetTest, FilesLoadAsGroupsAndBadFilesChangeNothing) {
    E_OCCLUDER_LOAD reason;
    EXPECT_EQ(Load(File(QuadFloats(1, 5, 2), uint32_t(-1)), &reason), COccluderSet::kNone);
    EXPECT_EQ(reason, E_OCCLUDER_LOAD::BadSize);
    std::vector<uint8_t> wrong = File(QuadFloats(1, 5, 1));
    wrong[0] = 'X';
    EXPECT_EQ(Load(wrong, &reason), COccluderSet::kNone);
    EXPECT_EQ(reason, E_OCCLUDER_LOAD::BadTag);
    // Every truncation of a file is refused, and a short quad gives back what the group took.
    const std::vector<uint8_t> good = File(QuadFloats(1, 5, 2));
    for (size_t n = 0; n < good.size(); ++n) {
        EXPECT_EQ(Load(std::vector<uint8_t>(good.begin(), good.begin() + long(n)), &reason),
                  COccluderSet::kNone)
            << n;
        EXPECT_EQ(m_set->GetUsedCount(), 0u);
    }
    const u32 group = Load(good, &reason);
    ASSERT_NE(group, COccluderSet::kNone);
    EXPECT_EQ(m_set->GetUsedCount(), 2u);
    EXPECT_EQ(m_set->GetQuad(group), nullptr); // loaded quads are not edited one by one
    // Three quads do not fit in the two sources left.
    EXPECT_EQ(Load(File(QuadFloats(1, 5, 3)), &reason), COccluderSet::kNone);
    EXPECT_EQ(reason, E_OCCLUDER_LOAD::NoRoom);
    EXPECT_EQ(m_set->GetUsedCount(), 2u);
    EXPECT_FALSE(m_set->RemoveGroup(group + 1));
    EXPECT_TRUE(m_set->RemoveGroup(group));
    EXPECT_EQ(m_set->GetUsedCount(), 0u);
    // The pool is whole again.
    S_VECTOR4 c[4];
    Quad(c, 1, 5);
    for (int i = 0; i < 4; ++i)
        EXPECT_NE(m_set->AddQuad(c), COccluderSet::kNone);
    EXPECT_EQ(m_set->AddQuad(c), COccluderSet::kNone);
}

TEST_F(OccluderSetTest, VolumesHideWhatLiesBehindAQuad) {
    S_VECTOR4 near[4], far[4];
    Quad(near, 2, 10);
    Quad(far, 1, 20); // entirely behind the near quad
    const u32 a = m_set->AddQuad(near);
    m_set->AddQuad(far);
    EXPECT_TRUE(COccluderSet::IsQuadPlanar(near));
    const S_OCCLUDER_CAMERA camera = Camera();
    EXPECT_FALSE(m_set->IsOccluded(S_SPHERE{{0, 0, 30, 1}, 0.5f})); // not built: nothing is occluded
    ASSERT_TRUE(m_set->Build(&camera));
    EXPECT_EQ(m_set->GetVolumeCount(), 1u);
    EXPECT_TRUE(m_set->IsOccluded(S_SPHERE{{0, 0, 30, 1}, 0.5f}));
    EXPECT_FALSE(m_set->IsOccluded(S_SPHERE{{0, 0, 5, 1}, 0.5f}));  // in front of the quad
    EXPECT_FALSE(m_set->IsOccluded(S_SPHERE{{7, 0, 30, 1}, 0.5f})); // beside the volume
    EXPECT_FALSE(m_set->IsOccluded(S_SPHERE{{0, 0, 30, 1}, 8.0f})); // too large
    S_CAPSULE capsule{{0, 0, 30, 1}, {0, 1, 0, 0}, 1.0f, 0.5f};
    EXPECT_TRUE(m_set->IsOccluded(capsule));
    capsule.halfLength = 10.0f;
    EXPECT_FALSE(m_set->IsOccluded(capsule));
    EXPECT_TRUE(m_set->IsOccluded(S_CYLINDER{{0, 0, 30, 1}, {1, 0, 0, 0}, 1.0f, 0.5f}));
    EXPECT_TRUE(m_set->IsOccluded(S_AABB{{1, 1, 31, 1}, {-1, -1, 29, 1}}));
    EXPECT_FALSE(m_set->IsOccluded(S_AABB{{1, 1, 31, 1}, {-1, -1, 9, 1}}));
    // Disabling the near quad leaves the far one's own volume.
    ASSERT_TRUE(m_set->SetGroupEnabled(a, false));
    EXPECT_FALSE(m_set->IsValid());
    ASSERT_TRUE(m_set->Build(&camera));
    EXPECT_EQ(m_set->GetVolumeCount(), 1u);
    EXPECT_FALSE(m_set->IsOccluded(S_SPHERE{{1.5f, 0, 30, 1}, 0.2f}));
    EXPECT_TRUE(m_set->IsOccluded(S_SPHERE{{0, 0, 30, 1}, 0.2f}));
    // A quad moved out of view gives no volume.
    S_VECTOR4 behind[4];
    Quad(behind, 1, -20);
    ASSERT_TRUE(m_set->SetGroupEnabled(a, true));
    ASSERT_TRUE(m_set->SetQuad(a, behind));
    ASSERT_TRUE(m_set->Build(&camera));
    EXPECT_EQ(m_set->GetVolumeCount(), 1u);
}

// Side planes that only cut away what the view frustum removes are trimmed: one edge out of view copies the
// opposite plane, both out of view give never-rejecting planes.
TEST_F(OccluderSetTest, SidePlanesOutsideTheViewAreTrimmed) {
    S_VECTOR4 c[4] = {{-100, -2, 10, 1}, {2, -2, 10, 1}, {2, 2, 10, 1}, {-100, 2, 10, 1}};
    m_set->AddQuad(c);
    const S_OCCLUDER_CAMERA camera = Camera();
    ASSERT_TRUE(m_set->Build(&camera));
    ASSERT_EQ(m_set->GetVolumeCount(), 1u);
    auto same = [](const S_PLANE& a, const S_PLANE& b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    const S_OCCLUSION_VOLUME* v = m_set->GetVolumes();
    EXPECT_TRUE(same(v->sides[0], v->sides[1]) != same(v->sides[2], v->sides[3]));
    // Wider than the view on both sides: a pair of never-rejecting planes; what lies behind is still hidden.
    S_VECTOR4 wide[4] = {{-100, -2, 10, 1}, {100, -2, 10, 1}, {100, 2, 10, 1}, {-100, 2, 10, 1}};
    m_set->SetQuad(0, wide);
    ASSERT_TRUE(m_set->Build(&camera));
    v = m_set->GetVolumes();
    int neverRejecting = 0;
    for (const S_PLANE& side : v->sides)
        neverRejecting += side.v.x == 0 && side.v.y == 0 && side.v.z == 0;
    EXPECT_EQ(neverRejecting, 2);
    EXPECT_TRUE(m_set->IsOccluded(S_SPHERE{{50, 0, 200, 1}, 1.0f}));
}

TEST(OccluderSet, NonPlanarQuadsAreRecognised) {
    S_VECTOR4 c[4];
    Quad(c, 1, 5);
    c[2].z = 7;
    EXPECT_FALSE(COccluderSet::IsQuadPlanar(c));
}

} // namespace
} // namespace qhgl
