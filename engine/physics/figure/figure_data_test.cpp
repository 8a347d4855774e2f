// Tests of the mesh, hull and heightfield data images: loading, refusal of bad images, queries on loaded
// data.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "engine/core/engine_heap.h"
#include "engine/core/io/memory_input_stream.h"
#include "engine/physics/figure/figure_data_error.h"
#include "engine/physics/figure/figure_math.h"
#include "engine/physics/figure/heightfield_data.h"
#include "engine/physics/figure/hull_mesh_figure.h"
#include "engine/physics/figure/hull_queries.h"
#include "engine/physics/figure/mesh_data.h"
#include "testing/core/test_allocator.h"
#include "testing/figure/figure_image_writer.h"

namespace qhgl {
namespace {

using fig::V4;
using test::S_WRITER_TRIANGLE;

IMemoryAllocator* Heap() {
    return &CEngineHeap::Get();
}

std::vector<std::uint8_t> CubeHullImage(float h = 1.0f, test::S_HULL_IMAGE_OPTIONS opt = {}) {
    std::vector<S_VECTOR4> v;
    std::vector<S_WRITER_TRIANGLE> f;
    test::MakeBoxGeometry(h, h, h, &v, &f);
    return test::WriteConvexHullImage(v, f, opt);
}

template <class T> void Put(std::vector<std::uint8_t>* img, std::size_t at, T value) {
    std::memcpy(img->data() + at, &value, sizeof value);
}

S_CONVEX_HULL HullFigure(CConvexHullData* data, S_VECTOR4 position = V4(0, 0, 0), float scale = 1.0f) {
    S_CONVEX_HULL h{};
    h.placement = MatrixIdentity();
    for (int i = 0; i < 3; ++i) {
        h.placement.r[i] = Vector4Scale(h.placement.r[i], scale);
    }
    h.placement.r[3] = fig::WithW(position, 1.0f);
    h.scale = scale;
    h.data = data;
    ComputeHullBounds(data, &h.localBounds);
    return h;
}

TEST(HullImage, LoadsFromStreamAndMemoryAndRefusesBadImages) {
    const std::vector<std::uint8_t> good = CubeHullImage();
    CMemoryInputStream stream;
    ASSERT_TRUE(stream.Open(good.data(), 0, good.size()));
    CConvexHullData* loaded = LoadConvexHullData(&stream, Heap());
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetReferenceCount(), 1);
    EXPECT_EQ(loaded->Header().version, 51u);
    loaded->Release();

    std::uint32_t faceOffset;
    std::memcpy(&faceOffset, good.data() + 0x14, 4);
    using E = E_FIGURE_DATA_ERROR;
    struct S_CASE {
        const char* name;
        std::size_t offset;
        std::uint32_t value;
        int width; // bytes written
        E reason;
    };
    const S_CASE corruptions[] = {
        {"magic", 0x00, 0x12345678u, 4, E::kBadMagic},
        {"version too low", 0x04, 50u, 4, E::kBadVersion},
        {"size mismatch", 0x0C, static_cast<std::uint32_t>(good.size() + 2), 4, E::kSizeMismatch},
        {"face array past the end", 0x14, static_cast<std::uint32_t>(good.size() - 4), 4, E::kFacesOutside},
        {"face array at an odd offset", 0x14, faceOffset + 1, 4, E::kTrianglesMisaligned},
        {"no vertices", 0x18, 0u, 4, E::kNoVertices},
        {"vertex count too large", 0x18, 4000u, 4, E::kVerticesOutside},
        {"misaligned vertices", 0x1C, 0x58u, 2, E::kVerticesMisaligned},
        {"vertex octant list past the end", 0x20, 0xFFF0u, 2, E::kOctantListOutside},
        {"vertex octant list at an odd offset", 0x20, 0x51u, 2, E::kOctantListMisaligned},
        {"face octant table past the end", 0x1E, static_cast<std::uint32_t>(good.size() - 8), 2,
         E::kOctantListOutside},
        {"face naming a vertex past the vertex count", faceOffset + 2, 8u, 2, E::kVertexIndexOutside},
    };
    for (const auto& c : corruptions) {
        std::vector<std::uint8_t> bad = good;
        if (c.width == 4) {
            Put<std::uint32_t>(&bad, c.offset, c.value);
        } else {
            Put<std::uint16_t>(&bad, c.offset, static_cast<std::uint16_t>(c.value));
        }
        EXPECT_EQ(CreateConvexHullData(bad.data(), bad.size(), Heap()), nullptr) << c.name;
        EXPECT_EQ(GetLastFigureDataError(), c.reason) << c.name;
    }

    // Truncated stream: header or body short.
    for (std::size_t cut : {std::size_t{40}, good.size() - 1}) {
        CMemoryInputStream s;
        s.Open(good.data(), 0, cut);
        EXPECT_EQ(LoadConvexHullData(&s, Heap()), nullptr) << cut;
        EXPECT_EQ(GetLastFigureDataError(), cut == 40 ? E::kShortHeader : E::kShortImage) << cut;
    }
    // A success clears the reason of the refusal before it.
    CConvexHullData* again = CreateConvexHullData(good.data(), good.size(), Heap());
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(GetLastFigureDataError(), E::kNone);
    again->Release();
}

TEST(HullImage, SizeLimit) {
    // Pad an otherwise valid image to exactly 65535 and 65536 bytes.
    std::vector<std::uint8_t> img = CubeHullImage(1.0f, {false, false, false});
    for (std::size_t size : {std::size_t{65535}, std::size_t{65536}}) {
        std::vector<std::uint8_t> big = img;
        big.resize(size, 0);
        Put<std::uint32_t>(&big, 0x0C, static_cast<std::uint32_t>(size));
        CConvexHullData* d = CreateConvexHullData(big.data(), big.size(), Heap());
        EXPECT_EQ(d != nullptr, size == 65535u);
        EXPECT_EQ(GetLastFigureDataError(),
                  size == 65535u ? E_FIGURE_DATA_ERROR::kNone : E_FIGURE_DATA_ERROR::kTooLarge);
        if (d != nullptr) {
            d->Release();
        }
    }
}

TEST(HullQueries, CubeSupportContainmentNearestAndFeatures) {
    for (bool octants : {false, true}) {
        test::S_HULL_IMAGE_OPTIONS opt{octants, octants, octants};
        const std::vector<std::uint8_t> img = CubeHullImage(1.0f, opt);
        CConvexHullData* data = CreateConvexHullData(img.data(), img.size(), Heap());
        ASSERT_NE(data, nullptr);
        S_CONVEX_HULL hull = HullFigure(data, V4(10, 0, 0), 2.0f);
        S_VECTOR4 out;
        std::uint32_t index = 99;
        const S_VECTOR4 d = fig::Normalize3(V4(1, 1, 1));
        GetConvexHullSupport(&hull, &d, &out, &index);
        EXPECT_EQ(index, 7u);
        EXPECT_FLOAT_EQ(out.x, 12.0f);
        EXPECT_FLOAT_EQ(out.z, 2.0f);

        const S_VECTOR4 inside = V4(11.9f, 1.9f, -1.9f), onFace = V4(12, 0, 0), outside = V4(12.01f, 0, 0);
        EXPECT_TRUE(HullContainsPoint(&hull, &inside));
        EXPECT_TRUE(HullContainsPoint(&hull, &onFace));
        EXPECT_FALSE(HullContainsPoint(&hull, &outside));

        const S_VECTOR4 q = V4(15, 0.5f, 0.5f);
        std::uint64_t face = 99;
        FindClosestPointOnHull(&hull, &q, &out, &face);
        EXPECT_NEAR(out.x, 12.0f, 1e-5f);
        EXPECT_NEAR(out.y, 0.5f, 1e-5f);
        EXPECT_TRUE(face == 2 || face == 3);

        // Top face: two coplanar triangles, every top vertex projects equally: a single vertex.
        S_SUPPORT_FEATURE f{};
        const S_VECTOR4 up = V4(0, 1, 0);
        GetConvexHullSupportFeature(&hull, &up, &f);
        EXPECT_EQ(f.count, 1u);
        EXPECT_FLOAT_EQ(f.points[0].y, 2.0f);
        data->Release();
    }
}

TEST(HullQueries, TetrahedronFaceFeatureAndBounds) {
    std::vector<S_VECTOR4> v = {V4(0, 0, 0), V4(1, 0, 0), V4(0, 1, 0), V4(0, 0, 1)};
    std::vector<S_WRITER_TRIANGLE> f = {{0, 2, 1}, {0, 1, 3}, {0, 3, 2}, {1, 2, 3}};
    const auto img = test::WriteConvexHullImage(v, f);
    CConvexHullData* data = CreateConvexHullData(img.data(), img.size(), Heap());
    ASSERT_NE(data, nullptr);
    S_CONVEX_HULL hull = HullFigure(data);
    S_SUPPORT_FEATURE feat{};
    std::uint32_t ids[4] = {};
    const S_VECTOR4 down = V4(0, -1, 0);
    GetConvexHullSupportFeatureIndices(&hull, &down, &feat, ids);
    ASSERT_EQ(feat.count, 3u);
    EXPECT_EQ(ids[0], 0u);
    EXPECT_EQ(ids[1], 1u);
    EXPECT_EQ(ids[2], 3u);
    EXPECT_NEAR(hull.localBounds.max.x, 1.0005f, 1e-6f);
    EXPECT_NEAR(hull.localBounds.min.x, -0.0005f, 1e-6f);
    data->Release();
}

std::vector<std::uint8_t> GridMeshImage(int n, float size, int leaf = 2, int branching = 2) {
    std::vector<S_VECTOR4> v;
    std::vector<S_WRITER_TRIANGLE> t;
    test::MakeGridGeometry(n, size, &v, &t);
    return test::WriteTriangleMeshImage(v, t, leaf, branching);
}

TEST(MeshImage, LoadsAndRefusesBadImages) {
    const auto good = GridMeshImage(4, 4.0f);
    CMemoryInputStream stream;
    stream.Open(good.data(), 0, good.size());
    CTriangleMeshData* loaded = LoadTriangleMeshData(&stream, Heap());
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->Header().planeOffset, 0u);
    CTriangleMeshData* clone = loaded->Clone(nullptr);
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->Header().planeOffset, 0u);
    clone->Release();
    loaded->Release();

    CTriangleMeshData* withPlanes = CreateTriangleMeshData(good.data(), good.size(), Heap(), true);
    ASSERT_NE(withPlanes, nullptr);
    ASSERT_NE(withPlanes->Plane(0), nullptr);
    EXPECT_FLOAT_EQ(withPlanes->Plane(3)->v.y, 1.0f);
    CTriangleMeshData* planeClone = withPlanes->Clone(Heap());
    ASSERT_NE(planeClone, nullptr);
    EXPECT_FLOAT_EQ(planeClone->Plane(3)->v.y, 1.0f);
    planeClone->Release();
    withPlanes->Release();

    std::uint32_t root, triOffset, vertexOffset, triCount;
    std::memcpy(&root, good.data() + 0x14, 4);
    std::memcpy(&triCount, good.data() + 0x18, 4);
    std::memcpy(&triOffset, good.data() + 0x1C, 4);
    std::memcpy(&vertexOffset, good.data() + 0x24, 4);
    using E = E_FIGURE_DATA_ERROR;
    struct S_CASE {
        const char* name;
        std::size_t offset;
        std::uint32_t value;
        E reason;
    };
    const S_CASE corruptions[] = {
        {"magic", 0x00, 0x11111111u, E::kBadMagic},
        {"version", 0x04, 49u, E::kBadVersion},
        {"size", 0x0C, static_cast<std::uint32_t>(good.size() - 16), E::kSizeMismatch},
        {"root past the end", 0x14, static_cast<std::uint32_t>(good.size()), E::kNodeOutside},
        {"root misaligned", 0x14, root + 4, E::kNodeMisaligned},
        {"triangle count", 0x18, triCount + 1000, E::kTrianglesOutside},
        {"triangle array at an odd offset", 0x1C, triOffset + 1, E::kTrianglesMisaligned},
        {"vertex array past the end", 0x24, static_cast<std::uint32_t>(good.size() + 16),
         E::kVerticesOutside},
        {"vertex array misaligned", 0x24, vertexOffset + 4, E::kVerticesMisaligned},
        {"child count above 8", root + 0x20, 9u, E::kTooManyChildren},
        {"child pointing at itself", root + 0x24, 0u, E::kChildBeforeParent},
        {"children past the end", root + 0x24, 100000u, E::kNodeOutside},
        {"vertex index past the image", triOffset, 0xFFFFu, E::kVertexIndexOutside},
        // The loader rewrites the header's plane offset, so nothing may share the header's bytes.
        {"triangle array inside the header", 0x1C, 30u, E::kTrianglesOutside},
        {"vertex array inside the header", 0x24, 0u, E::kVerticesOutside},
        {"root inside the header", 0x14, 0u, E::kNodeOutside},
    };
    for (const auto& c : corruptions) {
        std::vector<std::uint8_t> bad = good;
        if (c.offset == triOffset) {
            Put<std::uint16_t>(&bad, c.offset, static_cast<std::uint16_t>(c.value));
        } else {
            Put<std::uint32_t>(&bad, c.offset, c.value);
        }
        EXPECT_EQ(CreateTriangleMeshData(bad.data(), bad.size(), Heap(), false), nullptr) << c.name;
        EXPECT_EQ(GetLastFigureDataError(), c.reason) << c.name;
    }
    // A leaf whose triangle range runs past the triangle array.
    std::vector<std::uint8_t> badLeaf = good;
    const std::size_t firstLeaf = good.size(); // found below
    (void)firstLeaf;
    for (std::size_t at = root; at + 48 <= vertexOffset; at += 48) {
        std::uint32_t children;
        std::memcpy(&children, good.data() + at + 0x20, 4);
        if (children == 0) {
            Put<std::uint32_t>(&badLeaf, at + 0x2C, triCount);
            break;
        }
    }
    EXPECT_EQ(CreateTriangleMeshData(badLeaf.data(), badLeaf.size(), Heap(), false), nullptr);
    EXPECT_EQ(GetLastFigureDataError(), E::kLeafTrianglesOutside);

    for (std::size_t cut : {std::size_t{20}, good.size() - 1}) {
        CMemoryInputStream s;
        s.Open(good.data(), 0, cut);
        EXPECT_EQ(LoadTriangleMeshData(&s, Heap()), nullptr) << cut;
        EXPECT_EQ(GetLastFigureDataError(), cut == 20 ? E::kShortHeader : E::kShortImage) << cut;
    }
}

TEST(MeshQueries, SupportThroughTreeMatchesBruteForce) {
    std::vector<S_VECTOR4> v;
    std::vector<S_WRITER_TRIANGLE> t;
    test::MakeGridGeometry(6, 6.0f, &v, &t);
    // Lift one vertex so the support along +y is unique.
    v[17].y = 2.0f;
    for (int branching : {2, 8}) {
        const auto img = test::WriteTriangleMeshImage(v, t, 1, branching);
        CTriangleMeshData* data = CreateTriangleMeshData(img.data(), img.size(), Heap(), branching == 8);
        ASSERT_NE(data, nullptr);
        S_TRIANGLE_MESH mesh{};
        mesh.placement = MatrixIdentity();
        mesh.placement.r[3] = V4(1, 0, 0, 1);
        mesh.scale = 1.0f;
        mesh.data = data;
        const S_VECTOR4 dirs[] = {V4(0, 1, 0), fig::Normalize3(V4(1, 0.2f, 0.3f)),
                                  fig::Normalize3(V4(-1, -1, -2))};
        for (const auto& d : dirs) {
            S_VECTOR4 out;
            GetTriangleMeshSupport(&mesh, &d, &out);
            float best = -3.4e38f;
            for (const auto& p : v) {
                best = std::max(best, Vector3Dot(Vector4Add(p, V4(1, 0, 0)), d));
            }
            EXPECT_NEAR(Vector3Dot(out, d), best, 1e-4f);
        }
        S_TRIANGLE tri;
        S_VECTOR4 out;
        const S_VECTOR4 up = V4(0, 1, 0);
        mesh.flip = 1;
        GetTriangleMeshSupportTriangle(&mesh, &up, &tri, &out);
        EXPECT_FLOAT_EQ(out.y, 2.0f);
        EXPECT_LT(tri.plane.v.y, 0.0f); // flipped winding faces down
        data->Release();
    }
}

TEST(HeightfieldImage, SizesAndRefusal) {
    std::vector<test::S_HEIGHTFIELD_SAMPLE> s(4, {0, 0});
    auto img = test::WriteHeightfieldImage(1, 1, 1.0f, 0.0f, 4.0f, s);
    EXPECT_EQ(img.size(), 48u);
    CHeightfieldData* d = CreateHeightfieldData(img.data(), img.size(), Heap());
    ASSERT_NE(d, nullptr);
    d->Release();
    for (std::uint32_t claimed : {47u, 49u}) {
        auto bad = img;
        Put<std::uint32_t>(&bad, 0x0C, claimed);
        EXPECT_EQ(CreateHeightfieldData(bad.data(), bad.size(), Heap()), nullptr) << claimed;
        EXPECT_EQ(GetLastFigureDataError(), E_FIGURE_DATA_ERROR::kSizeMismatch) << claimed;
    }
    auto badMagic = img;
    Put<std::uint32_t>(&badMagic, 0, 0x4E484D5Eu);
    EXPECT_EQ(CreateHeightfieldData(badMagic.data(), badMagic.size(), Heap()), nullptr);
    EXPECT_EQ(GetLastFigureDataError(), E_FIGURE_DATA_ERROR::kBadMagic);
    auto badVersion = img;
    Put<std::uint32_t>(&badVersion, 4, 0x30303230u);
    EXPECT_EQ(CreateHeightfieldData(badVersion.data(), badVersion.size(), Heap()), nullptr);
    EXPECT_EQ(GetLastFigureDataError(), E_FIGURE_DATA_ERROR::kBadVersion);
    auto noCells =
        test::WriteHeightfieldImage(0, 3, 1.0f, 0.0f, 1.0f, std::vector<test::S_HEIGHTFIELD_SAMPLE>(4));
    EXPECT_EQ(CreateHeightfieldData(noCells.data(), noCells.size(), Heap()), nullptr);
    EXPECT_EQ(GetLastFigureDataError(), E_FIGURE_DATA_ERROR::kEmptyGrid);
    CMemoryInputStream stream;
    stream.Open(img.data(), 0, img.size() - 1);
    EXPECT_EQ(LoadHeightfieldData(&stream, Heap()), nullptr);
    EXPECT_EQ(GetLastFigureDataError(), E_FIGURE_DATA_ERROR::kShortImage);
}

struct S_HF_FIXTURE {
    CHeightfieldData* data = nullptr;
    S_HEIGHTFIELD figure{};
    ~S_HF_FIXTURE() {
        if (data != nullptr) {
            data->Release();
        }
    }
};

void MakeUnitCellHeightfield(S_HF_FIXTURE* f, std::uint8_t split) {
    // h00 = h10 = h01 = 0, h11 = 4
    std::vector<test::S_HEIGHTFIELD_SAMPLE> s = {{0, split}, {0, 0}, {0, 0}, {16777215u, 0}};
    auto img = test::WriteHeightfieldImage(1, 1, 1.0f, 0.0f, 4.0f, s);
    f->data = CreateHeightfieldData(img.data(), img.size(), Heap());
    f->figure.data = f->data;
    RefreshHeightfieldFigure(&f->figure);
}

TEST(HeightfieldGrid, CellTrianglesAndHeights) {
    const struct {
        std::uint8_t split;
        float x, z, height;
    } cases[] = {
        {0, 0.25f, 0.25f, 0.0f}, {0, 0.75f, 0.75f, 2.0f}, {0, 0.5f, 0.5f, 0.0f},
        {1, 0.75f, 0.25f, 1.0f}, {1, 0.25f, 0.75f, 1.0f}, {1, 0.5f, 0.5f, 2.0f},
    };
    for (const auto& c : cases) {
        S_HF_FIXTURE f;
        MakeUnitCellHeightfield(&f, c.split);
        ASSERT_NE(f.data, nullptr);
        EXPECT_NEAR(f.data->CalcHeight(c.x, c.z), c.height, 1e-5f)
            << int(c.split) << " " << c.x << "," << c.z;
        S_TRIANGLE tris[2];
        f.data->GetCellTriangles(tris, 0, 0);
        EXPECT_GT(tris[0].plane.v.y, 0.0f);
        EXPECT_GT(tris[1].plane.v.y, 0.0f);
    }
}

TEST(HeightfieldGrid, AddressingAtBordersAndEditing) {
    std::vector<float> heights(5 * 4, 1.0f);
    heights[0] = 0.0f;
    heights[19] = 3.0f;
    S_HEIGHTFIELD_DESCRIPTION desc{5, 4, 2.0f, heights.data(), false};
    S_HF_FIXTURE f;
    f.data = CreateHeightfieldDataFromHeights(&desc, Heap());
    ASSERT_NE(f.data, nullptr);
    f.figure.data = f.data;
    RefreshHeightfieldFigure(&f.figure);
    EXPECT_EQ(f.data->Width(), 4);
    EXPECT_EQ(f.data->Depth(), 3);
    std::int32_t c, r;
    f.data->FindCell(&c, &r, -10.0f, 2.0f * 3 + 7);
    EXPECT_EQ(c, 0);
    EXPECT_EQ(r, 2);
    f.data->FindCell(&c, &r, std::nanf(""), 1e30f);
    EXPECT_EQ(c, 0);
    EXPECT_EQ(r, 2);

    S_HEIGHTFIELD_CELL_FEATURE feat{};
    feat.cellIndex = 4 * 2 + 1;
    feat.triangleCase = 0;
    f.data->GetCellFeature(&feat);
    EXPECT_FLOAT_EQ(feat.corners[0].x, 2.0f);
    EXPECT_FLOAT_EQ(feat.corners[0].z, 4.0f);
    feat.cellIndex = 1000000; // past the grid: stays on the last row
    f.data->GetCellFeature(&feat);
    EXPECT_LE(feat.corners[1].z, 6.0f);

    EXPECT_TRUE(SetHeightfieldSampleHeight(&f.figure, 4, 3, 3.0f));
    EXPECT_TRUE(SetHeightfieldSampleHeight(&f.figure, 0, 0, 0.0f));
    EXPECT_FALSE(SetHeightfieldSampleHeight(&f.figure, 5, 0, 1.0f));
    EXPECT_FALSE(SetHeightfieldSampleHeight(&f.figure, 0, -1, 1.0f));
    EXPECT_FALSE(SetHeightfieldSampleHeight(&f.figure, 0, 0, 3.001f));
    EXPECT_FALSE(SetHeightfieldSampleHeight(&f.figure, 0, 0, std::nanf("")));
    EXPECT_NEAR(f.data->GetSampleHeight(4, 3), 3.0f, 1e-5f);

    const S_VECTOR4 k = V4(2, 3, 5);
    f.data->m_originX = 1.0f;
    f.data->m_originY = 7.0f;
    f.data->m_originZ = 1.0f;
    const std::uint32_t word = f.data->Sample(2, 2);
    f.data->Scale(&k);
    EXPECT_FLOAT_EQ(f.data->CellSize(), 4.0f);
    EXPECT_FLOAT_EQ(f.data->MaxHeight(), 9.0f);
    EXPECT_FLOAT_EQ(f.data->m_originX, 2.0f);
    EXPECT_FLOAT_EQ(f.data->m_originZ, 5.0f);
    EXPECT_FLOAT_EQ(f.data->m_originY, 7.0f);
    EXPECT_EQ(f.data->Sample(2, 2), word);

    const S_VECTOR4 p = V4(3, 4, 5);
    SetHeightfieldFigurePosition(&f.figure, &p);
    S_VECTOR4 centre;
    CalcHeightfieldFigureCenter(&f.figure, &centre);
    EXPECT_NEAR(centre.x, 3.0f, 1e-5f);
    EXPECT_NEAR(centre.y, 4.0f, 1e-5f);
    EXPECT_NEAR(centre.z, 5.0f, 1e-5f);
}

TEST(HeightfieldGrid, SplitFlagKeptWhenSettingAndRescaling) {
    std::vector<test::S_HEIGHTFIELD_SAMPLE> s = {{5, 1}, {0, 0}, {0, 0}, {16777215u, 0}};
    auto img = test::WriteHeightfieldImage(1, 1, 1.0f, 0.0f, 4.0f, s);
    S_HF_FIXTURE f;
    f.data = CreateHeightfieldData(img.data(), img.size(), Heap());
    f.figure.data = f.data;
    RefreshHeightfieldFigure(&f.figure);
    ASSERT_TRUE(SetHeightfieldSampleHeight(&f.figure, 0, 0, 0.0f));
    EXPECT_EQ(f.data->Sample(0, 0), 1u);
    RescaleHeightfieldHeights(&f.figure, 4.0f, 0.0f);
    EXPECT_NEAR(f.data->GetSampleHeight(1, 1), 4.0f, 4.0f * 6e-8f * 2);
    RescaleHeightfieldHeights(&f.figure, 2.0f, 0.0f); // 4 no longer fits: clamped to the new maximum
    EXPECT_NEAR(f.data->GetSampleHeight(1, 1), 2.0f, 1e-5f);
    EXPECT_EQ(f.data->Sample(0, 0) & 0xFFu, 1u);
}

} // namespace
} // namespace qhgl

namespace qhgl {
namespace {

// Random byte changes of valid images: every image the loaders accept must be safe to query.
TEST(ImageRobustness, MutatedImagesAreRefusedOrSafeToQuery) {
    std::mt19937 rng(2024);
    std::vector<S_VECTOR4> v;
    std::vector<S_WRITER_TRIANGLE> f;
    test::MakeBoxGeometry(1, 1, 1, &v, &f);
    const auto hullImage = test::WriteConvexHullImage(v, f);
    test::MakeGridGeometry(4, 4.0f, &v, &f);
    const auto meshImage = test::WriteTriangleMeshImage(v, f, 2, 3);
    int acceptedHulls = 0, acceptedMeshes = 0;
    for (int round = 0; round < 3000; ++round) {
        const bool hull = round % 2 == 0;
        std::vector<std::uint8_t> img = hull ? hullImage : meshImage;
        std::uniform_int_distribution<std::size_t> at(0, img.size() - 1);
        std::uniform_int_distribution<int> byte(0, 255), changes(1, 4);
        // Keep most rounds near the header, where offsets and counts live.
        std::uniform_int_distribution<std::size_t> head(0, std::min<std::size_t>(img.size() - 1, 96));
        const int n = changes(rng);
        for (int k = 0; k < n; ++k) {
            img[(round % 3 == 0 ? at(rng) : head(rng))] = static_cast<std::uint8_t>(byte(rng));
        }
        const S_VECTOR4 dirs[] = {V4(1, 0, 0), fig::Normalize3(V4(-1, 2, 0.5f)), V4(0, 0, -1)};
        if (hull) {
            CConvexHullData* d = CreateConvexHullData(img.data(), img.size(), Heap());
            if (d == nullptr) {
                continue;
            }
            ++acceptedHulls;
            S_CONVEX_HULL h = HullFigure(d);
            for (const auto& dir : dirs) {
                S_VECTOR4 out;
                S_SUPPORT_FEATURE feat{};
                GetConvexHullSupport(&h, &dir, &out, nullptr);
                GetConvexHullSupportFeature(&h, &dir, &feat);
                HullContainsPoint(&h, &dir);
                FindClosestPointOnHull(&h, &dir, &out, nullptr);
            }
            d->Release();
        } else {
            CTriangleMeshData* d = CreateTriangleMeshData(img.data(), img.size(), Heap(), round % 4 == 1);
            if (d == nullptr) {
                continue;
            }
            ++acceptedMeshes;
            S_TRIANGLE_MESH m{};
            m.placement = MatrixIdentity();
            m.scale = 1.0f;
            m.data = d;
            for (const auto& dir : dirs) {
                S_VECTOR4 out;
                GetTriangleMeshSupport(&m, &dir, &out);
            }
            d->Release();
        }
    }
    // The mutations hit data bytes often enough for both kinds to be accepted and queried.
    RecordProperty("acceptedHulls", acceptedHulls);
    RecordProperty("acceptedMeshes", acceptedMeshes);
    EXPECT_GT(acceptedHulls, 0);
    EXPECT_GT(acceptedMeshes, 0);
}

} // namespace
} // namespace qhgl

namespace qhgl {
namespace {

TEST(PlacedFigures, BoundsRotationScaleAndCopy) {
    std::vector<S_VECTOR4> v = {V4(1, 2, 3), V4(-1, -2, -3), V4(1, -2, 3)};
    std::vector<S_WRITER_TRIANGLE> t = {{0, 1, 2}};
    const auto img = test::WriteTriangleMeshImage(v, t, 4, 2);
    CTriangleMeshData* data = CreateTriangleMeshData(img.data(), img.size(), Heap(), false);
    ASSERT_NE(data, nullptr);
    S_TRIANGLE_MESH mesh{};
    mesh.placement = MatrixIdentity();
    mesh.scale = 1.0f;
    mesh.data = data;
    S_AABB box;
    CalcMeshFigureWorldAabb(&mesh, &box);
    EXPECT_FLOAT_EQ(box.max.y, 2.0f);
    EXPECT_FLOAT_EQ(box.min.z, -3.0f);
    S_VECTOR4 half;
    CalcMeshFigureHalfExtents(&mesh, &half);
    EXPECT_FLOAT_EQ(half.z, 3.0f);

    const S_QUATERNION q = V4(2, 0, 0, 0); // not unit: the mesh twin normalises it
    mesh.scale = 3.0f;
    SetMeshFigureRotation(&mesh, &q);
    EXPECT_NEAR(mesh.placement.r[0].x, 3.0f, 1e-6f);
    EXPECT_NEAR(mesh.placement.r[1].y, -3.0f, 1e-6f);
    EXPECT_NEAR(mesh.placement.r[2].z, -3.0f, 1e-6f);
    const S_VECTOR4 k = V4(2, 3, 4);
    ScaleMeshFigure(&mesh, &k);
    EXPECT_FLOAT_EQ(mesh.scale, 6.0f);

    S_TRIANGLE_MESH copy;
    ASSERT_TRUE(CopyMeshFigure(&mesh, &copy));
    EXPECT_NE(copy.data, mesh.data);
    EXPECT_EQ(copy.data->GetReferenceCount(), 1);
    copy.data->Release();
    S_TRIANGLE_MESH empty{};
    empty.scale = 1.0f;
    ASSERT_TRUE(CopyMeshFigure(&empty, &copy));
    EXPECT_EQ(copy.data, nullptr);

    // Scaled local box: the centre stays, the half-size scales; a flat axis is widened first.
    S_CONVEX_HULL hull{};
    hull.localBounds = S_AABB{V4(3, 1, 1), V4(1, -1, -1)};
    hull.scale = 2.0f;
    CalcHullFigureScaledLocalAabb(&hull, &box);
    EXPECT_FLOAT_EQ(box.max.x, 4.0f);
    EXPECT_FLOAT_EQ(box.min.x, 0.0f);
    EXPECT_FLOAT_EQ(box.max.y, 2.0f);
    data->Release();
}

// Leaves NaN in the stack below the caller, where the next call's locals will sit.
[[gnu::noinline]] void DirtyStack() {
    volatile float junk[256];
    for (auto& f : junk) {
        f = std::numeric_limits<float>::quiet_NaN();
    }
}

TEST(PlacedFigures, HalfExtentsAreDirectionsWithZeroW) {
    CConvexHullData* data = CreateConvexHullData(CubeHullImage().data(), CubeHullImage().size(), Heap());
    ASSERT_NE(data, nullptr);
    const S_CONVEX_HULL hull = HullFigure(data, V4(5, 0, 0), 2.0f);
    S_VECTOR4 half = V4(0, 0, 0, 7.0f);
    DirtyStack();
    CalcHullFigureHalfExtents(&hull, &half);
    EXPECT_NEAR(half.x, 2.0f, 5e-3f);
    EXPECT_NEAR(half.y, 2.0f, 5e-3f);
    EXPECT_NEAR(half.z, 2.0f, 5e-3f);
    EXPECT_EQ(half.w, 0.0f);
    data->Release();

    std::vector<S_VECTOR4> v = {V4(1, 2, 3), V4(-1, -2, -3), V4(1, -2, 3)};
    std::vector<S_WRITER_TRIANGLE> t = {{0, 1, 2}};
    const auto img = test::WriteTriangleMeshImage(v, t, 4, 2);
    CTriangleMeshData* meshData = CreateTriangleMeshData(img.data(), img.size(), Heap(), false);
    ASSERT_NE(meshData, nullptr);
    S_TRIANGLE_MESH mesh{MatrixIdentity(), {}, 1.0f, 0, meshData};
    half = V4(0, 0, 0, 7.0f);
    DirtyStack();
    CalcMeshFigureHalfExtents(&mesh, &half);
    EXPECT_FLOAT_EQ(half.y, 2.0f);
    EXPECT_EQ(half.w, 0.0f);
    meshData->Release();
}

TEST(PlacedFigures, OctantNumbers) {
    const struct {
        S_VECTOR4 d;
        int octant;
    } cases[] = {{V4(0, 0, 0), 0}, {V4(1, -1, 0), 1}, {V4(-1, 2, 3), 6}, {V4(1, 1, 1), 7}};
    for (const auto& c : cases) {
        EXPECT_EQ(GetOctant(&c.d), c.octant);
    }
}

} // namespace
} // namespace qhgl

namespace qhgl {
namespace {

TEST(FigureImageFuzzFindings, StreamHeaderPromisingGigabytesAllocatesNothingLarge) {
    // Each image cut to its header, whose size field promises about 2.8 GB; the stream then ends.
    constexpr std::uint32_t kPromised = 0xA8000000u;
    auto mesh = GridMeshImage(2, 2.0f);
    mesh.resize(sizeof(S_TRIANGLE_MESH_HEADER));
    Put<std::uint32_t>(&mesh, 0x0C, kPromised);
    // The largest grid whose image size still fits the size field: 23169 x 23169 cells.
    auto field =
        test::WriteHeightfieldImage(1, 1, 1.0f, 0.0f, 1.0f, std::vector<test::S_HEIGHTFIELD_SAMPLE>(4));
    field.resize(sizeof(S_HEIGHTFIELD_HEADER));
    Put<std::uint16_t>(&field, 0x10, 23169);
    Put<std::uint16_t>(&field, 0x12, 23169);
    Put<std::uint32_t>(&field, 0x0C, 32u + 4u * 23170u * 23170u);
    for (std::size_t extra : {std::size_t{0}, std::size_t{7}}) {
        SCOPED_TRACE(extra);
        test::CTestAllocator allocator;
        std::vector<std::uint8_t> meshBytes = mesh, fieldBytes = field;
        meshBytes.resize(mesh.size() + extra, 0);
        fieldBytes.resize(field.size() + extra, 0);
        CMemoryInputStream meshStream, fieldStream;
        meshStream.Open(meshBytes.data(), 0, meshBytes.size());
        fieldStream.Open(fieldBytes.data(), 0, fieldBytes.size());
        EXPECT_EQ(LoadTriangleMeshData(&meshStream, &allocator), nullptr);
        EXPECT_EQ(GetLastFigureDataError(), E_FIGURE_DATA_ERROR::kShortImage);
        EXPECT_EQ(LoadHeightfieldData(&fieldStream, &allocator), nullptr);
        EXPECT_EQ(GetLastFigureDataError(), E_FIGURE_DATA_ERROR::kShortImage);
        // Nothing is allocated for an image that never arrives.
        EXPECT_EQ(allocator.TotalRequests(), 0u);
    }
}

TEST(FigureImageFuzzFindings, HeightfieldCellSizeAndHeightsAreChecked) {
    using E = E_FIGURE_DATA_ERROR;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct S_CASE {
        float cellSize, minHeight, maxHeight;
        E reason;
    };
    const S_CASE cases[] = {
        {nan, 0.0f, 4.0f, E::kCellSizeInvalid},
        {inf, 0.0f, 4.0f, E::kCellSizeInvalid},
        {-1.0f, 0.0f, 4.0f, E::kCellSizeInvalid},
        {0.0f, 0.0f, 4.0f, E::kCellSizeInvalid},
        // The grid would reach past the extent the engine addresses.
        {1.0e30f, 0.0f, 4.0f, E::kCellSizeOutOfRange},
        // Every ray through the height range would march millions of cells.
        {1.0e-30f, 0.0f, 4.0f, E::kCellSizeOutOfRange},
        {1.0e-6f, 0.0f, 4.0f, E::kCellSizeOutOfRange},
        {1.0f, nan, 4.0f, E::kHeightsInvalid},
        {1.0f, 0.0f, inf, E::kHeightsInvalid},
        {1.0f, 4.0f, 0.0f, E::kHeightsInvalid},
        {1.0f, -3.0e38f, 3.0e38f, E::kHeightsInvalid},
        // Limits that still load: a flat field of tiny cells, and a wide one.
        {1.0e-6f, 2.0f, 2.0f, E::kNone},
        {1.0e5f, 0.0f, 4.0f, E::kNone},
    };
    for (const S_CASE& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.cellSize << " " << c.minHeight << " " << c.maxHeight);
        const auto img = test::WriteHeightfieldImage(1, 1, c.cellSize, c.minHeight, c.maxHeight,
                                                     std::vector<test::S_HEIGHTFIELD_SAMPLE>(4));
        CHeightfieldData* d = CreateHeightfieldData(img.data(), img.size(), Heap());
        EXPECT_EQ(d != nullptr, c.reason == E::kNone);
        EXPECT_EQ(GetLastFigureDataError(), c.reason);
        CMemoryInputStream stream;
        stream.Open(img.data(), 0, img.size());
        CHeightfieldData* streamed = LoadHeightfieldData(&stream, Heap());
        EXPECT_EQ(streamed != nullptr, c.reason == E::kNone);
        EXPECT_EQ(GetLastFigureDataError(), c.reason);
        for (CHeightfieldData* loaded : {d, streamed}) {
            if (loaded != nullptr) {
                loaded->Release();
            }
        }
    }
}

} // namespace
} // namespace qhgl
