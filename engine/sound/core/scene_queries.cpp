// Reading back emitters, occluders and portals: state by mask, the geometry of each shape in pages or whole,
// and the occlusion queries of the scene.
#include <algorithm>
#include <cstring>

#include "engine/sound/core/lock.h"
#include "engine/sound/core/system.h"

namespace qhgl {
namespace {

// Copies records [start, start + n) of `total`: n = 0 asks for the count left; a null buffer with n set is
// refused, as is a start past the end.
QHSLResult CopyPaged(const void* records, std::uint32_t recordSize, std::uint32_t total, std::uint32_t start,
                     std::uint32_t* count, void* out) {
    if (count == nullptr) {
        return kQHSLBadArgument;
    }
    if (*count == 0) {
        *count = start < total ? total - start : 0;
        return kQHSLOk;
    }
    if (out == nullptr) {
        return kQHSLBadArgument;
    }
    if (start > total) {
        return kQHSLPositionRange;
    }
    *count = std::min(*count, total - start);
    std::memcpy(out, static_cast<const std::uint8_t*>(records) + std::size_t{start} * recordSize,
                std::size_t{*count} * recordSize);
    return kQHSLOk;
}

// Copies all records when the buffer holds them (-7 when it is smaller); n = 0 asks for the count.
QHSLResult CopyWhole(const void* records, std::uint32_t recordSize, std::uint32_t total, std::uint32_t* count,
                     void* out) {
    if (count == nullptr) {
        return kQHSLBadArgument;
    }
    if (*count != 0) {
        if (out == nullptr) {
            return kQHSLBadArgument;
        }
        if (*count < total) {
            return kQHSLBlockTooSmall;
        }
        std::memcpy(out, records, std::size_t{total} * recordSize);
    }
    *count = total;
    return kQHSLOk;
}

// Points go out as 16-byte records with x, y, z written; paged or whole as above.
QHSLResult CopyPoints(const QHSLVector4* points, std::uint32_t total, std::uint32_t start,
                      std::uint32_t* count, QHSLEmitterPoint* out, bool paged) {
    if (count == nullptr) {
        return kQHSLBadArgument;
    }
    if (*count == 0) {
        *count = !paged ? total : start < total ? total - start : 0;
        return kQHSLOk;
    }
    if (out == nullptr) {
        return kQHSLBadArgument;
    }
    std::uint32_t first = 0;
    std::uint32_t n = total;
    if (paged) {
        if (start > total) {
            return kQHSLPositionRange;
        }
        first = start;
        n = std::min(*count, total - start);
    } else if (*count < total) {
        return kQHSLBlockTooSmall;
    }
    for (std::uint32_t i = 0; i < n; ++i) {
        out[i].x = points[first + i].x;
        out[i].y = points[first + i].y;
        out[i].z = points[first + i].z;
    }
    *count = n;
    return kQHSLOk;
}

void CopyVector(const QHSLVector4& v, float* out) {
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
}

} // namespace

template <class Read>
QHSLResult CQHSLSystem::ReadEmitter(std::uint32_t handle, EQHSLEmitterShape shape, Read&& read) {
    plat::CCriticalSectionGuard api(m_apiLock);
    CQHSLSharedHold objects(m_objectLock);
    const CQHSLEmitter* emitter = handle != 0 ? m_emitterTree.Find(handle) : nullptr;
    if (emitter == nullptr || (shape != EQHSLEmitterShape::None && emitter->shape.code != shape)) {
        return kQHSLNoSuchObject;
    }
    return read(*emitter);
}

QHSLResult CQHSLSystem::GetEmitterState(std::uint32_t handle, std::uint32_t mask, float* record) {
    if (record == nullptr) {
        return kQHSLBadArgument;
    }
    return ReadEmitter(handle, EQHSLEmitterShape::None, [&](const CQHSLEmitter& emitter) {
        if (!emitter.alive) {
            return kQHSLNoSuchObject;
        }
        const QHSLVector4* vectors[4] = {&emitter.scene.position, &emitter.scene.rotation,
                                         &emitter.scene.scale, &emitter.scene.fourth};
        for (int i = 0; i < 4; ++i) {
            if ((mask & (1u << i)) != 0) {
                CopyVector(*vectors[i], record + 4 * i);
            }
        }
        if ((mask & 0x10) != 0) {
            record[16] = emitter.scene.scalar;
        }
        return kQHSLOk;
    });
}

QHSLResult CQHSLSystem::GetEmitterListenerValue(std::uint32_t handle, std::uint32_t listener, float* out) {
    return ReadEmitter(handle, EQHSLEmitterShape::None, [&](const CQHSLEmitter& emitter) {
        if (!emitter.alive) {
            return kQHSLNoSuchObject;
        }
        if (emitter.refCount.load(std::memory_order_acquire) <= 1) {
            return kQHSLNotStarted; // only its creator holds it: nothing evaluated it
        }
        if (listener >= m_listenerCount) {
            return kQHSLListenerIndex;
        }
        // The per-listener value comes from the effects half's evaluation, not built: none yet.
        if (out != nullptr) {
            *out = -1.0f;
        }
        return kQHSLOk;
    });
}

QHSLResult CQHSLSystem::GetEmitterShape(std::uint32_t handle, std::uint32_t* out) {
    return ReadEmitter(handle, EQHSLEmitterShape::None, [&](const CQHSLEmitter& emitter) {
        if (!emitter.alive) {
            return kQHSLNoSuchObject;
        }
        if (out != nullptr) {
            *out = static_cast<std::uint32_t>(emitter.shape.code);
        }
        return kQHSLOk;
    });
}

QHSLResult CQHSLSystem::TestEmitter(std::uint32_t handle, const void* a, const void* b) {
    return ReadEmitter(handle, EQHSLEmitterShape::None, [&](const CQHSLEmitter& emitter) {
        // The shape's own test belongs to the effects half, not built: it finds nothing to report.
        static_cast<void>(a);
        static_cast<void>(b);
        return emitter.alive ? kQHSLOk : kQHSLNoSuchObject;
    });
}

QHSLResult CQHSLSystem::GetEmitterScalar(std::uint32_t handle, float* out) {
    return ReadEmitter(handle, EQHSLEmitterShape::Scalar, [&](const CQHSLEmitter& emitter) {
        if (out != nullptr) {
            *out = emitter.shape.value;
        }
        return kQHSLOk;
    });
}

QHSLResult CQHSLSystem::GetEmitterBox(std::uint32_t handle, float* halfExtents) {
    return ReadEmitter(handle, EQHSLEmitterShape::Box, [&](const CQHSLEmitter& emitter) {
        if (halfExtents != nullptr) {
            CopyVector(emitter.shape.vector, halfExtents);
        }
        return kQHSLOk;
    });
}

QHSLResult CQHSLSystem::GetEmitterLinePaged(std::uint32_t handle, std::uint32_t pointStart,
                                            std::uint32_t* pointCount, QHSLEmitterPoint* points,
                                            std::uint32_t segmentStart, std::uint32_t* segmentCount,
                                            QHSLEmitterSegment* segments) {
    return ReadEmitter(handle, EQHSLEmitterShape::Line, [&](const CQHSLEmitter& emitter) {
        const QHSLEmitterShapeData& shape = emitter.shape;
        const QHSLResult result =
            CopyPoints(shape.points, shape.pointCount, pointStart, pointCount, points, true);
        return result != kQHSLOk
                   ? result
                   : CopyPaged(shape.segments, 8, shape.segmentCount, segmentStart, segmentCount, segments);
    });
}

QHSLResult CQHSLSystem::GetEmitterLine(std::uint32_t handle, std::uint32_t* pointCount,
                                       QHSLEmitterPoint* points, std::uint32_t* segmentCount,
                                       QHSLEmitterSegment* segments) {
    return ReadEmitter(handle, EQHSLEmitterShape::Line, [&](const CQHSLEmitter& emitter) {
        const QHSLEmitterShapeData& shape = emitter.shape;
        const QHSLResult result = CopyPoints(shape.points, shape.pointCount, 0, pointCount, points, false);
        return result != kQHSLOk ? result
                                 : CopyWhole(shape.segments, 8, shape.segmentCount, segmentCount, segments);
    });
}

QHSLResult CQHSLSystem::GetEmitterPrismPaged(std::uint32_t handle, float* height, std::uint32_t vertexStart,
                                             std::uint32_t* vertexCount, QHSLPlaneVertex* vertices,
                                             std::uint32_t triangleStart, std::uint32_t* triangleCount,
                                             QHSLTriangle* triangles) {
    return ReadEmitter(handle, EQHSLEmitterShape::Prism, [&](const CQHSLEmitter& emitter) {
        const QHSLEmitterShapeData& shape = emitter.shape;
        if (height != nullptr) {
            *height = shape.value;
        }
        const QHSLResult result =
            CopyPaged(shape.vertices, 8, shape.vertexCount, vertexStart, vertexCount, vertices);
        return result != kQHSLOk ? result
                                 : CopyPaged(shape.triangles, 12, shape.triangleCount, triangleStart,
                                             triangleCount, triangles);
    });
}

QHSLResult CQHSLSystem::GetEmitterPrism(std::uint32_t handle, float* height, std::uint32_t* vertexCount,
                                        QHSLPlaneVertex* vertices, std::uint32_t* triangleCount,
                                        QHSLTriangle* triangles) {
    return ReadEmitter(handle, EQHSLEmitterShape::Prism, [&](const CQHSLEmitter& emitter) {
        const QHSLEmitterShapeData& shape = emitter.shape;
        if (height != nullptr) {
            *height = shape.value;
        }
        const QHSLResult result = CopyWhole(shape.vertices, 8, shape.vertexCount, vertexCount, vertices);
        return result != kQHSLOk
                   ? result
                   : CopyWhole(shape.triangles, 12, shape.triangleCount, triangleCount, triangles);
    });
}

QHSLResult CQHSLSystem::GetEmitterPointsPaged(std::uint32_t handle, std::uint32_t start, std::uint32_t* count,
                                              QHSLEmitterPoint* points, std::uint32_t* startIndex) {
    return ReadEmitter(handle, EQHSLEmitterShape::PointSet, [&](const CQHSLEmitter& emitter) {
        if (startIndex != nullptr) {
            *startIndex = emitter.shape.start;
        }
        return CopyPoints(emitter.shape.points, emitter.shape.pointCount, start, count, points, true);
    });
}

QHSLResult CQHSLSystem::GetEmitterGrid(std::uint32_t handle, float* vector, std::uint32_t* columns,
                                       std::uint32_t* rows, std::uint32_t start, std::uint32_t* count,
                                       std::uint32_t* cells, float* value, std::uint32_t* startIndex) {
    return ReadEmitter(handle, EQHSLEmitterShape::Grid, [&](const CQHSLEmitter& emitter) {
        const QHSLEmitterShapeData& shape = emitter.shape;
        if (vector != nullptr) {
            CopyVector(shape.vector, vector);
        }
        if (columns != nullptr) {
            *columns = shape.columns;
        }
        if (rows != nullptr) {
            *rows = shape.rows;
        }
        if (value != nullptr) {
            *value = shape.value;
        }
        if (startIndex != nullptr) {
            *startIndex = shape.start;
        }
        return CopyPaged(shape.cells, 8, shape.cellCount, start, count, cells);
    });
}

QHSLResult CQHSLSystem::GetEmitterVolume(std::uint32_t handle, float* vector, std::uint32_t* columns,
                                         std::uint32_t* rows, std::uint32_t* layers, std::uint32_t start,
                                         std::uint32_t* count, std::uint32_t* cells, float* value,
                                         std::uint32_t* startIndex) {
    return ReadEmitter(handle, EQHSLEmitterShape::Volume, [&](const CQHSLEmitter& emitter) {
        const QHSLEmitterShapeData& shape = emitter.shape;
        if (vector != nullptr) {
            CopyVector(shape.vector, vector);
        }
        if (columns != nullptr) {
            *columns = shape.columns;
        }
        if (rows != nullptr) {
            *rows = shape.rows;
        }
        if (layers != nullptr) {
            *layers = shape.layers;
        }
        if (value != nullptr) {
            *value = shape.value;
        }
        if (startIndex != nullptr) {
            *startIndex = shape.start;
        }
        return CopyPaged(shape.cells, 12, shape.cellCount, start, count, cells);
    });
}

QHSLResult CQHSLSystem::GetOccluderState(std::uint32_t handle, std::uint32_t mask, float* record) {
    if (record == nullptr) {
        return kQHSLBadArgument;
    }
    plat::CCriticalSectionGuard api(m_apiLock);
    const QHSLOccluder* occluder = handle != 0 ? m_occluderTree.Find(handle) : nullptr;
    if (occluder == nullptr || occluder->unit.live == 0) {
        return kQHSLNoSuchObject;
    }
    const float gain = occluder->gain;
    if ((mask & 0x1) != 0) {
        std::memcpy(&record[0], &occluder->regionMask, 4);
    }
    const float words[3] = {gain, occluder->lowPass, occluder->fadeDistance};
    for (int i = 0; i < 3; ++i) {
        if ((mask & (2u << i)) != 0) {
            record[1 + i] = words[i];
        }
    }
    const QHSLVector4* vectors[3] = {&occluder->position, &occluder->rotation, &occluder->scale};
    for (int i = 0; i < 3; ++i) {
        if ((mask & (0x10u << i)) != 0) {
            CopyVector(*vectors[i], record + 4 + 4 * i);
        }
    }
    return kQHSLOk;
}

QHSLResult CQHSLSystem::GetPortalState(std::uint32_t handle, std::uint32_t mask, float* record) {
    if (record == nullptr) {
        return kQHSLBadArgument;
    }
    plat::CCriticalSectionGuard api(m_apiLock);
    const QHSLPortal* portal = handle != 0 ? m_portalTree.Find(handle) : nullptr;
    if (portal == nullptr || portal->unit.live == 0) {
        return kQHSLNoSuchObject;
    }
    if ((mask & 0x1) != 0) {
        record[0] = portal->through;
    }
    if ((mask & 0x2) != 0) {
        record[1] = portal->influence;
    }
    const QHSLVector4* vectors[3] = {&portal->position, &portal->rotation, &portal->scale};
    for (int i = 0; i < 3; ++i) {
        if ((mask & (0x4u << i)) != 0) {
            CopyVector(*vectors[i], record + 4 + 4 * i);
        }
    }
    return kQHSLOk;
}

QHSLResult CQHSLSystem::GetOccluderBox(std::uint32_t handle, float* halfExtents) {
    plat::CCriticalSectionGuard api(m_apiLock);
    const QHSLOccluder* occluder = handle != 0 ? m_occluderTree.Find(handle) : nullptr;
    if (occluder == nullptr || occluder->unit.live == 0 || occluder->kind != EQHSLOccluderKind::Box) {
        return kQHSLNoSuchObject;
    }
    if (halfExtents != nullptr) {
        CopyVector(occluder->unit.geometry.halfExtents, halfExtents);
    }
    return kQHSLOk;
}

QHSLResult CQHSLSystem::GetOccluderPrism(std::uint32_t handle, float* height, std::uint32_t* vertexCount,
                                         QHSLPlaneVertex* vertices, std::uint32_t* triangleCount,
                                         QHSLTriangle* triangles) {
    plat::CCriticalSectionGuard api(m_apiLock);
    const QHSLOccluder* occluder = handle != 0 ? m_occluderTree.Find(handle) : nullptr;
    if (occluder == nullptr || occluder->unit.live == 0 || occluder->kind != EQHSLOccluderKind::Prism) {
        return kQHSLNoSuchObject;
    }
    const QHSLSceneGeometry& geometry = occluder->unit.geometry;
    if (height != nullptr) {
        *height = geometry.height;
    }
    const QHSLResult result = CopyWhole(geometry.vertices, 8, geometry.vertexCount, vertexCount, vertices);
    return result != kQHSLOk
               ? result
               : CopyWhole(geometry.triangles, 12, geometry.triangleCount, triangleCount, triangles);
}

QHSLResult CQHSLSystem::GetPortalBox(std::uint32_t handle, float* halfExtents) {
    plat::CCriticalSectionGuard api(m_apiLock);
    const QHSLPortal* portal = handle != 0 ? m_portalTree.Find(handle) : nullptr;
    if (portal == nullptr || portal->unit.live == 0) {
        return kQHSLNoSuchObject;
    }
    if (halfExtents != nullptr) {
        CopyVector(portal->unit.geometry.halfExtents, halfExtents);
    }
    return kQHSLOk;
}

QHSLResult CQHSLSystem::GetPointOcclusion(std::uint32_t index, const float* point, float* a, float* b) {
    plat::CCriticalSectionGuard api(m_apiLock);
    CQHSLSharedHold objects(m_objectLock);
    // The scene's evaluation (effects half) is not built: the values keep their starting points, nothing
    // occluded.
    static_cast<void>(point);
    if (a != nullptr) {
        *a = index == 0 ? 1.0f : 0.0f;
    }
    if (b != nullptr) {
        *b = 0.0f;
    }
    return kQHSLOk;
}

QHSLResult CQHSLSystem::GetPathOcclusion(const float* from, const float* to, float* a, float* b) {
    plat::CCriticalSectionGuard api(m_apiLock);
    CQHSLSharedHold objects(m_objectLock);
    static_cast<void>(from);
    static_cast<void>(to);
    if (a != nullptr) {
        *a = 1.0f;
    }
    if (b != nullptr) {
        *b = 0.0f;
    }
    return kQHSLOk;
}

} // namespace qhgl
