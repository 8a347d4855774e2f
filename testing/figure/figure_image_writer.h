// Writers of convex-hull, triangle-mesh and heightfield data images for tests and benchmarks.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/physics/figure/figure_math.h"

namespace qhgl::test {

struct S_WRITER_TRIANGLE {
    std::uint16_t a, b, c;
};

struct S_HULL_IMAGE_OPTIONS {
    bool vertexOctants = true;
    bool faceOctants = true;
    // When set, the face-octant lists hold only the faces whose normal points into the octant's side of
    // space (positive dot with some direction of the octant); otherwise every list holds every face.
    bool selectiveFaceOctants = false;
};

// Faces must be wound so that their normals point out of the hull.
std::vector<std::uint8_t> WriteConvexHullImage(const std::vector<S_VECTOR4>& vertices,
                                               const std::vector<S_WRITER_TRIANGLE>& faces,
                                               const S_HULL_IMAGE_OPTIONS& options = {});

// Bounding-volume tree by median splits; leaves hold at most leafSize triangles, nodes at most
// branching children (2..8). Children of a node are contiguous and follow their parent.
std::vector<std::uint8_t> WriteTriangleMeshImage(const std::vector<S_VECTOR4>& vertices,
                                                 const std::vector<S_WRITER_TRIANGLE>& triangles,
                                                 int leafSize = 2, int branching = 2);

// Samples in rows (r x (width + 1) + c): quantised height q (0..16777215) and split byte.
struct S_HEIGHTFIELD_SAMPLE {
    std::uint32_t q;
    std::uint8_t split;
};
std::vector<std::uint8_t> WriteHeightfieldImage(std::uint16_t width, std::uint16_t depth, float cellSize,
                                                float minHeight, float maxHeight,
                                                const std::vector<S_HEIGHTFIELD_SAMPLE>& samples);

// Unit cube hull [-h, h]^3 (8 vertices, 12 faces) and an axis-aligned box mesh.
void MakeBoxGeometry(float hx, float hy, float hz, std::vector<S_VECTOR4>* vertices,
                     std::vector<S_WRITER_TRIANGLE>* faces);
// A flat square grid of n x n cells in the y = 0 plane from (0, 0) to (size, size), normals up.
void MakeGridGeometry(int n, float size, std::vector<S_VECTOR4>* vertices,
                      std::vector<S_WRITER_TRIANGLE>* triangles);

} // namespace qhgl::test
