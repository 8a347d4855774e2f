// Data shared by the figure library's tests: a unit cube (half extent 1) as convex-hull and triangle-mesh
// data, made once per test program from the writers' images.
#pragma once

#include <vector>

#include "engine/core/engine_heap.h"
#include "engine/physics/figure/mesh_data.h"
#include "testing/figure/figure_image_writer.h"

namespace qhgl::test {

inline CConvexHullData* CubeHullData() {
    static CConvexHullData* data = [] {
        std::vector<S_VECTOR4> v;
        std::vector<S_WRITER_TRIANGLE> f;
        MakeBoxGeometry(1, 1, 1, &v, &f);
        const auto img = WriteConvexHullImage(v, f);
        return CreateConvexHullData(img.data(), img.size(), &CEngineHeap::Get());
    }();
    return data;
}

inline CTriangleMeshData* CubeMeshData() {
    static CTriangleMeshData* data = [] {
        std::vector<S_VECTOR4> v;
        std::vector<S_WRITER_TRIANGLE> f;
        MakeBoxGeometry(1, 1, 1, &v, &f);
        const auto img = WriteTriangleMeshImage(v, f);
        return CreateTriangleMeshData(img.data(), img.size(), &CEngineHeap::Get(), false);
    }();
    return data;
}

} // namespace qhgl::test
