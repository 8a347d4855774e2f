// Emitters: creation by shape (the caller's geometry checked, copied into the emitter's block with what the
// shape derives from it), the caller's release and the enumeration of live emitters.
#include <cmath>
#include <cstring>
#include <memory>
#include <new>

#include "engine/sound/core/lock.h"
#include "engine/sound/core/system.h"
#include "engine/sound/core/voice_records.h"

namespace qhgl {

using detail::Bits;

namespace {

constexpr std::uint32_t kMaxCells = 0x7ffffffe;

std::uint64_t AlignUp64(std::uint64_t value, std::uint64_t alignment) {
    return (value + alignment - 1) & ~(alignment - 1);
}

bool PointsFinite(std::uint32_t count, const QHSLEmitterPoint* points) {
    for (std::uint32_t i = 0; i < count; ++i) {
        if (std::isnan(points[i].x) || std::isnan(points[i].y) || std::isnan(points[i].z)) {
            return false;
        }
    }
    return true;
}

bool VectorFinite(const float* v) {
    return v != nullptr && !std::isnan(v[0]) && !std::isnan(v[1]) && !std::isnan(v[2]);
}

// Every cell inside the grid (columns, rows and, for a volume, layers).
bool CellsInside(std::uint32_t count, const std::uint32_t* cells, std::uint32_t words,
                 const std::uint32_t* limits) {
    for (std::uint32_t i = 0; i < count; ++i) {
        for (std::uint32_t w = 0; w < words; ++w) {
            if (cells[i * words + w] >= limits[w]) {
                return false;
            }
        }
    }
    return true;
}

QHSLVector4* CopyPoints(std::uint8_t* at, std::uint32_t count, const QHSLEmitterPoint* points) {
    auto* out = reinterpret_cast<QHSLVector4*>(at);
    for (std::uint32_t i = 0; i < count; ++i) {
        out[i] = {points[i].x, points[i].y, points[i].z, points[i].unused};
    }
    return out;
}

// The area of a triangle in the plane; 0 when rounding leaves nothing under the root.
float TriangleArea(const QHSLPlaneVertex& a, const QHSLPlaneVertex& b, const QHSLPlaneVertex& c) {
    const float ux = b.x - a.x;
    const float uy = b.y - a.y;
    const float wx = c.x - a.x;
    const float wy = c.y - a.y;
    const float dot = ux * wx + uy * wy;
    const float radicand = (ux * ux + uy * uy) * (wx * wx + wy * wy) - dot * dot;
    return radicand > 0.0f ? 0.5f * std::sqrt(radicand) : 0.0f;
}

} // namespace

template <class Fill>
QHSLResult CQHSLSystem::MakeEmitter(EQHSLEmitterShape shape, std::uint32_t shapeBytes, std::uint32_t elements,
                                    Fill&& fill, std::uint32_t* out) {
    plat::CCriticalSectionGuard api(m_apiLock);
    const std::uint64_t listeners = m_listenerCount;
    const std::uint64_t dataAt = AlignUp64(sizeof(CQHSLEmitter), 16);
    std::uint64_t size = dataAt + shapeBytes;
    std::uint64_t listenerAt = 0;
    std::uint64_t pointAt = 0;
    if ((m_options & kQHSLOptionEmitterListenerBlock) != 0) {
        listenerAt = AlignUp64(size, 8);
        size = listenerAt + AlignUp64(sizeof(QHSLEmitterListenerBlock), 8) + 8 * listeners;
    }
    if ((m_options & kQHSLOptionEmitterPassArguments) != 0) {
        pointAt = AlignUp64(size, 8);
        size = pointAt + AlignUp64(sizeof(QHSLEmitterListenerPointBlock), 8) + 16 * listeners * elements;
    }
    void* block = size <= 0xffffffffu ? AllocateObjectMemory(static_cast<std::uint32_t>(size)) : nullptr;
    if (block == nullptr) {
        return kQHSLOutOfMemory;
    }
    auto* bytes = static_cast<std::uint8_t*>(block);
    std::memset(bytes, 0, static_cast<std::size_t>(size));
    auto* emitter = new (block) CQHSLEmitter;
    emitter->shape.code = shape;
    fill(emitter->shape, bytes + dataAt);
    if (listenerAt != 0) {
        auto* record = new (bytes + listenerAt) QHSLEmitterListenerBlock;
        auto* words = reinterpret_cast<std::uint32_t*>(bytes + listenerAt +
                                                       AlignUp64(sizeof(QHSLEmitterListenerBlock), 8));
        record->listenerCount = m_listenerCount;
        record->first = words;
        record->second = words + listeners;
        emitter->listenerBlock = record;
    }
    if (pointAt != 0) {
        auto* record = new (bytes + pointAt) QHSLEmitterListenerPointBlock;
        auto* words = reinterpret_cast<std::uint32_t*>(bytes + pointAt +
                                                       AlignUp64(sizeof(QHSLEmitterListenerPointBlock), 8));
        record->listenerCount = m_listenerCount;
        record->elementCount = elements;
        for (std::uint32_t i = 0; i < 4; ++i) {
            record->arrays[i] = words + i * listeners * elements;
        }
        emitter->listenerPointBlock = record;
    }
    // The shape's evaluation belongs to the effects half; the emitter is usable as soon as it is filed.
    emitter->scene.ready = true;
    emitter->alive = true;
    {
        CQHSLExclusiveHold objects(m_objectLock);
        emitter->id = MakeHandle(m_emitterTree, emitter, EQHSLHandleKind::Emitter);
        m_emitterTree.Insert(emitter);
        emitter->refCount.fetch_add(1, std::memory_order_acq_rel); // the caller's
    }
    *out = emitter->id;
    return kQHSLOk;
}

QHSLResult CQHSLSystem::CreateEmitter(std::uint32_t* out) {
    QHSLResult result = out == nullptr ? kQHSLBadArgument : kQHSLOk;
    if (result == kQHSLOk) {
        result = MakeEmitter(
            EQHSLEmitterShape::Plain, 0, 1, [](QHSLEmitterShapeData&, std::uint8_t*) {}, out);
    }
    ReportCall(45, {result == kQHSLOk ? *out : 0u}, result);
    return result;
}

QHSLResult CQHSLSystem::CreateEmitterScalar(float value, std::uint32_t* out) {
    QHSLResult result = out == nullptr || !(value > 0.0f) ? kQHSLBadArgument : kQHSLOk;
    if (result == kQHSLOk) {
        result = MakeEmitter(
            EQHSLEmitterShape::Scalar, 0, 1,
            [&](QHSLEmitterShapeData& shape, std::uint8_t*) {
                shape.value = value;
                shape.valueOverPi = value / 3.14159265f;
            },
            out);
    }
    ReportCall(46, {Bits(value), result == kQHSLOk ? *out : 0u}, result);
    return result;
}

QHSLResult CQHSLSystem::CreateEmitterBox(const float* halfExtents, std::uint32_t* out) {
    QHSLResult result = out == nullptr || !VectorFinite(halfExtents) ? kQHSLBadArgument : kQHSLOk;
    if (result == kQHSLOk) {
        result = MakeEmitter(
            EQHSLEmitterShape::Box, 0, 1,
            [&](QHSLEmitterShapeData& shape, std::uint8_t*) {
                shape.vector = {halfExtents[0], halfExtents[1], halfExtents[2], 1.0f};
            },
            out);
    }
    ReportCall(47, {Word(halfExtents), result == kQHSLOk ? *out : 0u}, result);
    return result;
}

QHSLResult CQHSLSystem::CreateEmitterLine(std::uint32_t pointCount, const QHSLEmitterPoint* points,
                                          std::uint32_t segmentCount, const QHSLEmitterSegment* segments,
                                          std::uint32_t* out) {
    bool valid = out != nullptr && pointCount >= 1 && points != nullptr && segmentCount >= 1 &&
                 segments != nullptr && PointsFinite(pointCount, points);
    // A segment naming a point past the list would make its length read outside the points.
    for (std::uint32_t i = 0; valid && i < segmentCount; ++i) {
        valid = segments[i].first < pointCount && segments[i].second < pointCount;
    }
    QHSLResult result = valid ? kQHSLOk : kQHSLBadArgument;
    if (result == kQHSLOk) {
        const std::uint64_t bytes = 16ull * pointCount + 12ull * segmentCount;
        result = bytes > 0xffffffffu
                     ? kQHSLOutOfMemory
                     : MakeEmitter(
                           EQHSLEmitterShape::Line, static_cast<std::uint32_t>(bytes), segmentCount,
                           [&](QHSLEmitterShapeData& shape, std::uint8_t* data) {
                               shape.points = CopyPoints(data, pointCount, points);
                               shape.pointCount = pointCount;
                               shape.segments =
                                   reinterpret_cast<QHSLEmitterSegment*>(data + 16ull * pointCount);
                               std::memcpy(shape.segments, segments, 8ull * segmentCount);
                               shape.segmentLengths =
                                   reinterpret_cast<float*>(data + 16ull * pointCount + 8ull * segmentCount);
                               shape.segmentCount = segmentCount;
                               for (std::uint32_t i = 0; i < segmentCount; ++i) {
                                   const QHSLVector4& a = shape.points[segments[i].first];
                                   const QHSLVector4& b = shape.points[segments[i].second];
                                   const float dx = b.x - a.x;
                                   const float dy = b.y - a.y;
                                   const float dz = b.z - a.z;
                                   shape.segmentLengths[i] = std::sqrt(dx * dx + dy * dy + dz * dz);
                               }
                           },
                           out);
    }
    ReportCall(
        48,
        {Word(pointCount), Word(points), Word(segmentCount), Word(segments), result == kQHSLOk ? *out : 0u},
        result);
    return result;
}

QHSLResult CQHSLSystem::CreateEmitterPrism(float height, std::uint32_t vertexCount,
                                           const QHSLPlaneVertex* vertices, std::uint32_t triangleCount,
                                           const QHSLTriangle* triangles, std::uint32_t* out) {
    bool valid = out != nullptr && height >= 0.0f && vertexCount >= 3 && vertices != nullptr &&
                 triangleCount >= 1 && triangleCount <= vertexCount - 2 && triangles != nullptr;
    for (std::uint32_t i = 0; valid && i < vertexCount; ++i) {
        valid = !std::isnan(vertices[i].x) && !std::isnan(vertices[i].y);
    }
    for (std::uint32_t i = 0; valid && i < triangleCount; ++i) {
        valid = triangles[i].a < vertexCount && triangles[i].b < vertexCount && triangles[i].c < vertexCount;
    }
    QHSLResult result = valid ? kQHSLOk : kQHSLBadArgument;
    if (result == kQHSLOk) {
        const std::uint64_t bytes = 8ull * vertexCount + 16ull * triangleCount;
        result = bytes > 0xffffffffu
                     ? kQHSLOutOfMemory
                     : MakeEmitter(
                           EQHSLEmitterShape::Prism, static_cast<std::uint32_t>(bytes), triangleCount,
                           [&](QHSLEmitterShapeData& shape, std::uint8_t* data) {
                               shape.value = height;
                               shape.vertices = reinterpret_cast<QHSLPlaneVertex*>(data);
                               std::memcpy(shape.vertices, vertices, 8ull * vertexCount);
                               shape.vertexCount = vertexCount;
                               shape.triangles = reinterpret_cast<QHSLTriangle*>(data + 8ull * vertexCount);
                               std::memcpy(shape.triangles, triangles, 12ull * triangleCount);
                               shape.triangleAreas = reinterpret_cast<float*>(data + 8ull * vertexCount +
                                                                              12ull * triangleCount);
                               shape.triangleCount = triangleCount;
                               for (std::uint32_t i = 0; i < triangleCount; ++i) {
                                   shape.triangleAreas[i] =
                                       TriangleArea(vertices[triangles[i].a], vertices[triangles[i].b],
                                                    vertices[triangles[i].c]);
                               }
                           },
                           out);
    }
    ReportCall(49,
               {Bits(height), Word(vertexCount), Word(vertices), Word(triangleCount), Word(triangles),
                result == kQHSLOk ? *out : 0u},
               result);
    return result;
}

QHSLResult CQHSLSystem::CreateEmitterPointSet(std::uint32_t pointCount, const QHSLEmitterPoint* points,
                                              std::uint32_t start, std::uint32_t* out) {
    QHSLResult result = out == nullptr || pointCount < 1 || points == nullptr || start > pointCount ||
                                !PointsFinite(pointCount, points)
                            ? kQHSLBadArgument
                            : kQHSLOk;
    if (result == kQHSLOk) {
        const std::uint64_t bytes = 16ull * pointCount;
        result = bytes > 0xffffffffu
                     ? kQHSLOutOfMemory
                     : MakeEmitter(
                           EQHSLEmitterShape::PointSet, static_cast<std::uint32_t>(bytes), pointCount,
                           [&](QHSLEmitterShapeData& shape, std::uint8_t* data) {
                               shape.points = CopyPoints(data, pointCount, points);
                               shape.pointCount = pointCount;
                               shape.start = start < pointCount ? start : 0;
                           },
                           out);
    }
    ReportCall(50, {Word(pointCount), Word(points), Word(start), result == kQHSLOk ? *out : 0u}, result);
    return result;
}

QHSLResult CQHSLSystem::CreateEmitterGrid(const float* vector, std::uint32_t columns, std::uint32_t rows,
                                          std::uint32_t cellCount, const std::uint32_t* cells, float value,
                                          std::uint32_t start, std::uint32_t* out) {
    const std::uint32_t limits[2] = {columns, rows};
    QHSLResult result = out == nullptr || !VectorFinite(vector) || columns < 1 || columns > kMaxCells ||
                                rows < 1 || rows > kMaxCells || cellCount < 1 || cells == nullptr ||
                                std::isnan(value) || !CellsInside(cellCount, cells, 2, limits)
                            ? kQHSLBadArgument
                            : kQHSLOk;
    if (result == kQHSLOk) {
        const std::uint64_t bytes = 8ull * cellCount;
        result = bytes > 0xffffffffu
                     ? kQHSLOutOfMemory
                     : MakeEmitter(
                           EQHSLEmitterShape::Grid, static_cast<std::uint32_t>(bytes), cellCount,
                           [&](QHSLEmitterShapeData& shape, std::uint8_t* data) {
                               shape.vector = {vector[0], vector[1], vector[2], 0.0f};
                               shape.columns = columns;
                               shape.rows = rows;
                               shape.cells = reinterpret_cast<std::uint32_t*>(data);
                               std::memcpy(shape.cells, cells, 8ull * cellCount);
                               shape.cellCount = cellCount;
                               shape.value = value;
                               shape.start = start < cellCount ? start : 0;
                           },
                           out);
    }
    ReportCall(51,
               {Word(vector), Word(columns), Word(rows), Word(cellCount), Word(cells), Bits(value),
                Word(start), result == kQHSLOk ? *out : 0u},
               result);
    return result;
}

QHSLResult CQHSLSystem::CreateEmitterVolume(const float* vector, std::uint32_t columns, std::uint32_t rows,
                                            std::uint32_t layers, std::uint32_t cellCount,
                                            const std::uint32_t* cells, float value, std::uint32_t start,
                                            std::uint32_t* out) {
    const std::uint32_t limits[3] = {columns, rows, layers};
    QHSLResult result = out == nullptr || !VectorFinite(vector) || columns < 1 || columns > kMaxCells ||
                                rows < 1 || rows > kMaxCells || layers < 1 || layers > kMaxCells ||
                                cellCount < 1 || cells == nullptr || std::isnan(value) ||
                                !CellsInside(cellCount, cells, 3, limits)
                            ? kQHSLBadArgument
                            : kQHSLOk;
    if (result == kQHSLOk) {
        const std::uint64_t bytes = 12ull * cellCount;
        result = bytes > 0xffffffffu
                     ? kQHSLOutOfMemory
                     : MakeEmitter(
                           EQHSLEmitterShape::Volume, static_cast<std::uint32_t>(bytes), cellCount,
                           [&](QHSLEmitterShapeData& shape, std::uint8_t* data) {
                               shape.vector = {vector[0], vector[1], vector[2], 0.0f};
                               shape.columns = columns;
                               shape.rows = rows;
                               shape.layers = layers;
                               shape.cells = reinterpret_cast<std::uint32_t*>(data);
                               std::memcpy(shape.cells, cells, 12ull * cellCount);
                               shape.cellCount = cellCount;
                               shape.value = value;
                               shape.start = start < cellCount ? start : 0;
                           },
                           out);
    }
    ReportCall(52,
               {Word(vector), Word(columns), Word(rows), Word(layers), Word(cellCount), Word(cells),
                Bits(value), Word(start), result == kQHSLOk ? *out : 0u},
               result);
    return result;
}

QHSLResult CQHSLSystem::ReleaseEmitter(std::uint32_t handle) {
    QHSLResult result = kQHSLNoSuchObject;
    {
        plat::CCriticalSectionGuard api(m_apiLock);
        CQHSLEmitter* gone = nullptr;
        {
            CQHSLExclusiveHold objects(m_objectLock);
            CQHSLEmitter* emitter = handle != 0 ? m_emitterTree.Find(handle) : nullptr;
            if (emitter != nullptr && emitter->alive) {
                emitter->alive = false;
                if (emitter->refCount.fetch_sub(1, std::memory_order_acq_rel) == 1) {
                    m_emitterTree.Remove(emitter);
                    gone = emitter;
                }
                result = kQHSLOk;
            }
        }
        if (gone != nullptr) {
            DestroyEmitter(gone);
        }
    }
    ReportCall(53, {Word(handle)}, result);
    return result;
}

QHSLResult CQHSLSystem::NextEmitter(std::uint32_t previous, std::uint32_t* out, std::uint32_t* shape,
                                    float* transform) {
    if (out == nullptr) {
        return kQHSLBadArgument;
    }
    plat::CCriticalSectionGuard api(m_apiLock);
    CQHSLSharedHold objects(m_objectLock);
    const QHSLTreeLinks* node = nullptr;
    if (previous == 0) {
        node = m_emitterTree.Root();
        while (node != nullptr && node->left != nullptr) {
            node = node->left;
        }
    } else {
        node = m_emitterTree.Find(previous);
        if (node == nullptr) {
            return kQHSLNoSuchObject;
        }
        if (node->right != nullptr) {
            node = node->right;
            while (node->left != nullptr) {
                node = node->left;
            }
        } else {
            const QHSLTreeLinks* child = node;
            node = node->parent;
            while (node != nullptr && node->right == child) {
                child = node;
                node = node->parent;
            }
        }
    }
    if (node == nullptr) {
        return kQHSLNoSubEntry;
    }
    const auto* emitter = static_cast<const CQHSLEmitter*>(node);
    *out = emitter->id;
    if (shape != nullptr) {
        *shape = static_cast<std::uint32_t>(emitter->shape.code);
    }
    if (transform != nullptr) {
        const QHSLVector4* vectors[3] = {&emitter->scene.position, &emitter->scene.rotation,
                                         &emitter->scene.scale};
        for (int i = 0; i < 3; ++i) {
            transform[4 * i] = vectors[i]->x;
            transform[4 * i + 1] = vectors[i]->y;
            transform[4 * i + 2] = vectors[i]->z;
        }
    }
    return kQHSLOk;
}

} // namespace qhgl
