// The geometry an emitter was created with: its shape code and the caller's arrays copied into the
// emitter's block, with what the shape derives from them (segment lengths, triangle areas); and the two
// optional per-listener blocks behind it.
#pragma once

#include <cstdint>

#include "engine/sound/core/scene_attributes.h"

namespace qhgl {

enum class EQHSLEmitterShape : std::uint32_t {
    None = 0,
    Plain = 1,
    Scalar = 2,
    Box = 3,
    Line = 4,
    Prism = 5,
    PointSet = 6,
    Grid = 7,
    Volume = 8,
};

// Caller records: a point is x, y, z and one float not read.
struct QHSLEmitterPoint {
    float x, y, z, unused;
};
struct QHSLEmitterSegment {
    std::uint32_t first, second;
};
struct QHSLPlaneVertex {
    float x, y;
};
struct QHSLTriangle {
    std::uint32_t a, b, c;
};

struct QHSLEmitterShapeData {
    EQHSLEmitterShape code = EQHSLEmitterShape::None;
    float value = 0.0f;            // scalar: v; grid and volume: their value; prism: the height
    float valueOverPi = 0.0f;      // scalar: v / pi
    QHSLVector4 vector{};          // box: half extents with w = 1; grid and volume: their vector
    QHSLVector4* points = nullptr; // line and point set (w copied as given)
    std::uint32_t pointCount = 0;
    QHSLEmitterSegment* segments = nullptr;
    float* segmentLengths = nullptr;
    std::uint32_t segmentCount = 0;
    QHSLPlaneVertex* vertices = nullptr;
    std::uint32_t vertexCount = 0;
    QHSLTriangle* triangles = nullptr;
    float* triangleAreas = nullptr;
    std::uint32_t triangleCount = 0;
    std::uint32_t* cells = nullptr; // 2 (grid) or 3 (volume) indices a cell
    std::uint32_t cellCount = 0;
    std::uint32_t columns = 0, rows = 0, layers = 0;
    std::uint32_t start = 0; // point set, grid and volume: the element evaluation starts at
};

// Present when the system's flags ask for it: one word pair a listener, cleared.
struct QHSLEmitterListenerBlock {
    std::uint32_t listenerCount = 0;
    std::uint32_t* first = nullptr;
    std::uint32_t* second = nullptr;
};

// Present when the system's flags ask for it: four cleared arrays of listeners x elements words.
struct QHSLEmitterListenerPointBlock {
    std::uint32_t listenerCount = 0;
    std::uint32_t elementCount = 0;
    std::uint32_t* arrays[4] = {};
};

} // namespace qhgl
