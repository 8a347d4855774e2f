// Collision data files, mesh, hull and heightfield data: loading, building, and refusal of damaged input.
#include "engine/physics/collision/collision_object_set.h"

#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/io/memory_input_stream.h"
#include "engine/physics/collision/collision_test_support.h"
#include "engine/physics/collision/hull_builder.h"
#include "testing/collision/collision_file_writer.h"
#include "testing/core/test_allocator.h"

namespace qhgl {
namespace {

using coll::V4;
using qhgl::test::S_COLLISION_FILE_PRIMITIVE;
using testsupport::CollisionFixture;

class CollisionDataTest : public CollisionFixture {
protected:
    static S_COLLISION_FILE_PRIMITIVE BoxRecord() {
        S_COLLISION_FILE_PRIMITIVE p{};
        p.type = 0;
        p.centre = V4(1, 2, 3, 1);
        p.axis[0] = V4(1, 0, 0, 5); // the axis w lanes are not kept
        p.axis[1] = V4(0, 1, 0, 5);
        p.axis[2] = V4(0, 0, 1, 5);
        p.halfExtents = V4(0.5f, 1, 1.5f);
        return p;
    }
    static S_COLLISION_FILE_PRIMITIVE RoundRecord(u8 type, float radius) {
        S_COLLISION_FILE_PRIMITIVE p{};
        p.type = type;
        p.centre = V4(-1, 0, 0, 1);
        p.axis[0] = V4(0, 1, 0);
        p.radius = radius;
        p.halfLength = 2.0f;
        return p;
    }
    CCollisionObjectSet* Read(const std::vector<u8>& bytes, u64 size) {
        CMemoryInputStream stream;
        stream.Open(bytes.data(), 0, size);
        return m_manager->ReadCollisionFile(&stream);
    }
    std::vector<u8> CubeHullImage() {
        std::vector<S_VECTOR4> v;
        std::vector<qhgl::test::S_WRITER_TRIANGLE> f;
        qhgl::test::MakeBoxGeometry(1, 1, 1, &v, &f);
        return qhgl::test::WriteConvexHullImage(v, f);
    }
    std::vector<u8> CubeMeshImage() {
        std::vector<S_VECTOR4> v;
        std::vector<qhgl::test::S_WRITER_TRIANGLE> f;
        qhgl::test::MakeBoxGeometry(1, 1, 1, &v, &f);
        return qhgl::test::WriteTriangleMeshImage(v, f);
    }
};

TEST_F(CollisionDataTest, PrimitiveListsLoadInOrderFromMemoryAndStreams) {
    const auto file = qhgl::test::WriteCollisionPrimitiveFile(
        {BoxRecord(), RoundRecord(7, 0), RoundRecord(1, 0.75f), RoundRecord(3, 0.25f), RoundRecord(2, 0.5f)},
        50, 4);
    for (int source = 0; source < 2; ++source) {
        CCollisionObjectSet* set =
            source == 0 ? m_manager->LoadCollisionFile(file.data(), file.size()) : Read(file, file.size());
        ASSERT_NE(set, nullptr);
        ASSERT_EQ(set->GetObjectCount(), 4u); // the unknown type byte makes nothing and takes no bytes
        EXPECT_EQ(set->GetObject(0)->GetShapeKind(), kShapeBox);
        EXPECT_EQ(set->GetObject(0)->Shape().box.axis[0].w, 0.0f);
        EXPECT_FLOAT_EQ(set->GetObject(0)->Shape().box.halfExtents.z, 1.5f);
        EXPECT_EQ(set->GetObject(1)->GetShapeKind(), kShapeSphere);
        EXPECT_FLOAT_EQ(set->GetObject(1)->Shape().sphere.radius, 0.75f);
        EXPECT_EQ(set->GetObject(2)->GetShapeKind(), kShapeCapsule);
        EXPECT_FLOAT_EQ(set->GetObject(2)->Shape().capsule.halfLength, 2.0f);
        EXPECT_EQ(set->GetObject(3)->GetShapeKind(), kShapeCylinder);
        EXPECT_FLOAT_EQ(set->GetObject(3)->Shape().cylinder.radius, 0.5f);
        set->Release();
    }
}

TEST_F(CollisionDataTest, MeshAndHullFilesShareTheirData) {
    const auto hullFile = qhgl::test::WriteCollisionBlockFile(2, CubeHullImage());
    CCollisionObjectSet* set = m_manager->LoadCollisionFile(hullFile.data(), hullFile.size());
    ASSERT_NE(set, nullptr);
    ASSERT_EQ(set->GetObjectCount(), 1u);
    CCollisionObject* hull = set->GetObject(0);
    CCollisionHullData* data = set->GetHullData();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->GetReferenceCount(), 2); // the set and its object
    hull->AddReference();
    set->Release();
    EXPECT_EQ(data->GetReferenceCount(), 1);
    S_COLLISION_RAY ray{V4(0, 5, 0, 1), V4(0, -1, 0, 0)};
    S_VECTOR4 point;
    S_VECTOR4 normal;
    EXPECT_TRUE(hull->Raycast(&point, &normal, &ray));
    EXPECT_NEAR(point.y, 1.0f, 0.01f);
    hull->Release();

    const auto meshFile = qhgl::test::WriteCollisionBlockFile(1, CubeMeshImage());
    set = m_manager->LoadCollisionFile(meshFile.data(), meshFile.size());
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->GetObject(0)->GetShapeKind(), kShapeTriangleMesh);
    EXPECT_TRUE(set->GetObject(0)->Raycast(&point, &normal, &ray));
    EXPECT_NEAR(point.y, 1.0f, 1e-4f);
    set->Release();
}

TEST_F(CollisionDataTest, DamagedFilesAreRefused) {
    const auto good = qhgl::test::WriteCollisionPrimitiveFile({BoxRecord(), RoundRecord(1, 1)});
    const auto meshFile = qhgl::test::WriteCollisionBlockFile(1, CubeMeshImage());
    auto patched = [](std::vector<u8> bytes, size_t at, const void* value, size_t size) {
        std::memcpy(bytes.data() + at, value, size);
        return bytes;
    };
    const u32 v49 = 49;
    const s8 zero = 0;
    const s8 far = 127;
    const s8 negative = -8;
    const u32 hugeBlock = 1u << 30;
    const s32 tiny = 8;
    const s8 many = 127;
    const auto hullFile = qhgl::test::WriteCollisionBlockFile(2, CubeHullImage());
    using E = E_COLLISION_FILE_ERROR;
    struct S_DAMAGE {
        std::vector<u8> bytes;
        E reason;
    };
    const S_DAMAGE damaged[] = {
        {patched(good, 0, "OC2G", 4), E::kBadTag},
        {patched(good, 4, &v49, 4), E::kBadVersion},
        {patched(good, 10, &zero, 1), E::kNoObjects},
        {patched(good, 12, &tiny, 4), E::kSizeBelowHeader},
        {patched(good, 9, &far, 1), E::kBodyOutside},
        {patched(good, 9, &negative, 1), E::kBodyOutside},
        {patched(good, 10, &many, 1), E::kTypesOutside},
        {patched(meshFile, 16 + 12, &hugeBlock, 4), E::kBlockTooLarge},
        {patched(meshFile, 16, "XVB_", 4), E::kBadMeshBlock},
        {patched(hullFile, 16, "XLP_", 4), E::kBadHullBlock},
    };
    for (size_t i = 0; i < std::size(damaged); ++i) {
        EXPECT_EQ(m_manager->LoadCollisionFile(damaged[i].bytes.data(), damaged[i].bytes.size()), nullptr)
            << i;
        EXPECT_EQ(GetLastCollisionFileError(), damaged[i].reason) << i;
    }
    // Truncated images and streams: every prefix is refused.
    for (size_t cut = 0; cut < good.size(); ++cut) {
        EXPECT_EQ(m_manager->LoadCollisionFile(good.data(), cut), nullptr) << cut;
        const E imageReason = GetLastCollisionFileError();
        EXPECT_EQ(Read(good, cut), nullptr) << cut;
        if (cut < kCollisionFileHeaderSize) {
            EXPECT_EQ(imageReason, E::kShortHeader) << cut;
            EXPECT_EQ(GetLastCollisionFileError(), E::kShortHeader) << cut;
        } else {
            EXPECT_EQ(GetLastCollisionFileError(), E::kShortFile) << cut;
        }
    }
    // A mesh block cut short inside the file, and a record cut short.
    EXPECT_EQ(m_manager->LoadCollisionFile(meshFile.data(), 16 + 8), nullptr);
    EXPECT_EQ(GetLastCollisionFileError(), E::kBlockHeaderOutside);
    EXPECT_EQ(m_manager->LoadCollisionFile(good.data(), good.size() - 1), nullptr);
    EXPECT_EQ(GetLastCollisionFileError(), E::kRecordOutside);
    // A size field larger than the image is never read past.
    const s32 bigger = static_cast<s32>(good.size() + 64);
    const auto claimsMore = patched(good, 12, &bigger, 4);
    CCollisionObjectSet* set = m_manager->LoadCollisionFile(claimsMore.data(), claimsMore.size());
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->GetObjectCount(), 2u);
    set->Release();
    EXPECT_EQ(GetLastCollisionFileError(), E::kNone);
    EXPECT_EQ(Read(claimsMore, claimsMore.size()), nullptr);
    EXPECT_EQ(GetLastCollisionFileError(), E::kShortFile);
}

TEST_F(CollisionDataTest, StreamedSizeFieldIsReadBeforeItIsAllocated) {
    // The manager reads files through its second allocator.
    test::CTestAllocator recorder;
    m_manager->Release();
    m_manager = CreateCollisionObjectManager(nullptr, 4, nullptr, 512, false, &recorder);
    ASSERT_NE(m_manager, nullptr);
    // A header alone whose size field promises 2 GB: refused as short without a block that size.
    auto header = qhgl::test::WriteCollisionPrimitiveFile({BoxRecord()});
    header.resize(kCollisionFileHeaderSize);
    const s32 promised = 0x7FFFFFF0;
    std::memcpy(header.data() + 12, &promised, 4);
    const std::uint64_t before = recorder.TotalRequests();
    EXPECT_EQ(Read(header, header.size()), nullptr);
    EXPECT_EQ(GetLastCollisionFileError(), E_COLLISION_FILE_ERROR::kShortFile);
    EXPECT_EQ(recorder.TotalRequests(), before);
    m_manager->Release();
    m_manager = nullptr;
}

TEST_F(CollisionDataTest, HullBuilderCentresVerticesAndBuildsPrisms) {
    std::vector<S_VECTOR4> cube;
    std::vector<qhgl::test::S_WRITER_TRIANGLE> faces;
    qhgl::test::MakeBoxGeometry(1, 1, 1, &cube, &faces);
    const S_VECTOR4 dir = V4(1, 0, 0);
    const u32 support = FindSupportVertex(cube.data(), static_cast<u32>(cube.size()), &dir);
    EXPECT_EQ(support, 1u); // the first of the four corners with x = 1

    std::vector<S_VECTOR4> moved = cube;
    for (S_VECTOR4& v : moved) {
        v.x += 10.0f;
    }
    std::vector<u16> indices;
    for (const auto& f : faces) {
        indices.insert(indices.end(), {f.a, f.b, f.c});
    }
    CCollisionHullData* data = BuildConvexHullData(m_manager->GetAllocator(), moved.data(), 8, indices.data(),
                                                   static_cast<u32>(indices.size()), true, 1, 8);
    ASSERT_NE(data, nullptr);
    const float* centre = reinterpret_cast<const float*>(data->Image() + 64);
    EXPECT_FLOAT_EQ(centre[0], 10.0f);
    EXPECT_FLOAT_EQ(data->Vertex(1)->x, 1.0f);
    EXPECT_TRUE(data->HasVertexOctants());
    EXPECT_TRUE(data->HasFaceOctants());
    CCollisionObject* hull = m_manager->CreateConvexHullFromData(data);
    data->Release();
    const S_VECTOR4 origin = V4(0, 0, 0, 1);
    EXPECT_TRUE(hull->ContainsPoint(&origin));
    hull->Release();

    CCollisionHullData* prism = BuildCylinderHullData(8, 1.0f, 2.0f, m_manager->GetAllocator(), false);
    ASSERT_NE(prism, nullptr);
    EXPECT_EQ(prism->Header().vertexCount, 16u);
    EXPECT_EQ(prism->Header().faceCount * 3, 84u);
    EXPECT_EQ(prism->Header().faceOctantOffset, 0u);
    for (const auto& octant : prism->Header().vertexOctants) {
        EXPECT_EQ(octant.count, 0u);
        EXPECT_EQ(octant.offset, prism->Header().vertexOffset + 16u * 16u);
    }
    prism->Release();
    CCollisionObject* cylinder = m_manager->CreateCylinderHull(12, 1.0f, 1.0f, true);
    ASSERT_NE(cylinder, nullptr);
    EXPECT_EQ(cylinder->Shape().hull.data->GetReferenceCount(), 1);
    const S_VECTOR4 rim = V4(0.9f, 0.5f, 0.0f, 1);
    EXPECT_TRUE(cylinder->ContainsPoint(&rim));
    cylinder->Release();

    // An image whose size field says 65536 is refused.
    auto image = CubeHullImage();
    const u32 tooBig = 65536;
    std::memcpy(image.data() + 12, &tooBig, 4);
    EXPECT_EQ(m_manager->LoadConvexHullData(image.data(), image.size()), nullptr);
}

TEST_F(CollisionDataTest, HeightfieldBuilderQuantisesHeights) {
    const float heights[4] = {0, 1, 2, 3};
    S_HEIGHTFIELD_DESCRIPTION desc{2, 2, 1.0f, heights, false};
    CCollisionHeightfieldData* data = m_manager->BuildHeightfieldData(&desc);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->Width(), 1);
    EXPECT_EQ(data->Depth(), 1);
    EXPECT_EQ(data->MinHeight(), 0.0f);
    EXPECT_EQ(data->MaxHeight(), 3.0f);
    const u32 codes[4] = {0, 5592405, 11184810, 16777215};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(data->Samples()[i] >> 8, codes[i]);
        EXPECT_EQ(data->Samples()[i] & 0xFF, 0u);
    }
    EXPECT_EQ(data->m_sizeX, 1.0f);
    EXPECT_EQ(data->m_sizeZ, 1.0f);

    // The data's own block reloads; a size field 4 bytes short is refused.
    const u8* block = reinterpret_cast<const u8*>(&data->Header());
    std::vector<u8> image(block, block + data->Header().imageSize);
    CCollisionHeightfieldData* again = m_manager->LoadHeightfieldData(image.data(), image.size());
    ASSERT_NE(again, nullptr);
    again->Release();
    const u32 shortSize = data->Header().imageSize - 4;
    std::memcpy(image.data() + 12, &shortSize, 4);
    EXPECT_EQ(m_manager->LoadHeightfieldData(image.data(), image.size()), nullptr);
    data->Release();

    const float flat[4] = {2, 2, 2, 2};
    desc.heights = flat;
    data = m_manager->BuildHeightfieldData(&desc);
    ASSERT_NE(data, nullptr);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(data->Samples()[i] >> 8, 0u);
    }
    data->Release();
    desc.cellSize = 0.0f;
    EXPECT_EQ(m_manager->BuildHeightfieldData(&desc), nullptr);
    desc.cellSize = 1.0f;
    desc.heights = nullptr;
    EXPECT_EQ(m_manager->BuildHeightfieldData(&desc), nullptr);
}

TEST_F(CollisionDataTest, MeshPlanesAndStreamReadsAnswerAlike) {
    const auto image = CubeMeshImage();
    CCollisionMeshData* plain = m_manager->LoadTriangleMeshData(image.data(), image.size());
    m_manager->SetBuildMeshPlanes(true);
    CCollisionMeshData* planes = m_manager->LoadTriangleMeshData(image.data(), image.size());
    CMemoryInputStream stream;
    stream.Open(image.data(), 0, image.size());
    CCollisionMeshData* streamed = m_manager->ReadTriangleMeshData(&stream);
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(planes, nullptr);
    ASSERT_NE(streamed, nullptr);
    EXPECT_EQ(plain->Header().planeOffset, 0u);
    EXPECT_EQ(planes->Header().planeOffset, (planes->Header().imageSize + 15u) & ~15u);
    EXPECT_EQ(streamed->Header().planeOffset, 0u);
    EXPECT_FALSE(CCollisionObjectManager::BuildTrianglePlanes(plain));
    const S_PLANE first = *planes->Plane(0);
    *const_cast<S_PLANE*>(planes->Plane(0)) = S_PLANE{V4(0, 0, 0, 0)};
    EXPECT_TRUE(CCollisionObjectManager::BuildTrianglePlanes(planes));
    EXPECT_FLOAT_EQ(planes->Plane(0)->v.x, first.v.x);
    EXPECT_FLOAT_EQ(planes->Plane(0)->v.w, first.v.w);
    CCollisionObject* a = m_manager->CreateTriangleMeshFromData(planes);
    CCollisionObject* b = m_manager->CreateTriangleMeshFromData(streamed);
    for (float x = -0.9f; x < 1.0f; x += 0.3f) {
        S_COLLISION_RAY ray{V4(x, 5, 0.2f, 1), V4(0, -1, 0, 0)};
        S_VECTOR4 pa;
        S_VECTOR4 pb;
        S_VECTOR4 na;
        S_VECTOR4 nb;
        ASSERT_EQ(a->Raycast(&pa, &na, &ray), b->Raycast(&pb, &nb, &ray));
        EXPECT_NEAR(pa.y, pb.y, 1e-5f);
    }
    a->Release();
    b->Release();
    plain->Release();
    planes->Release();
    streamed->Release();
    // A short stream gives nothing.
    stream.Open(image.data(), 0, image.size() - 1);
    EXPECT_EQ(m_manager->ReadTriangleMeshData(&stream), nullptr);
    std::vector<u8> old = image;
    const u32 v49 = 49;
    std::memcpy(old.data() + 4, &v49, 4);
    EXPECT_EQ(m_manager->LoadTriangleMeshData(old.data(), old.size()), nullptr);
}

} // namespace
} // namespace qhgl
