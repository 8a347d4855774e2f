// The 3D scene's placement records: listeners, the 3D part of emitters, occluders and portals, the attribute
// requests that update them (each member selected by a flag bit and checked before anything is written),
// and how the requests apply.
#pragma once

#include <cstdint>

#include "engine/sound/core/registry.h"
#include "engine/sound/core/result.h"

namespace qhgl {

// Points carry w = 1, directions w = 0. Held at 4-byte alignment: the system object, which holds listeners,
// is placed in its caller's block at 8 bytes.
struct QHSLVector4 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 0.0f;
    bool operator==(const QHSLVector4&) const = default;
};

struct QHSLListener {
    QHSLVector4 position{0, 0, 0, 1};
    QHSLVector4 front{0, 0, 1, 0};
    QHSLVector4 top{0, 1, 0, 0};
    QHSLVector4 third{};
    QHSLVector4 fourth{};
    float factor1 = 1.0f;
    float factor2 = 1.0f;
    float factor3 = 1.0f;
    float factor4 = 1.0f;
    std::uint32_t word = 0;
    float value = -1.0f;
};

// The 3D part of an emitter; the evaluation recomputes the radius whenever it is negative.
struct QHSLEmitter3D {
    std::uint32_t dirty = 0; // 0x1 position, 0x2 rotation, 0x4 scale, 0x8 fourth vector, 0x10 scalar
    QHSLVector4 position{0, 0, 0, 1};
    QHSLVector4 rotation{};
    QHSLVector4 scale{1, 1, 1, 1};
    QHSLVector4 fourth{};
    float scalar = 0.0f;
    float radius = -1.0f;
    bool ready = false;
};

struct QHSLOccluder : QHSLTreeLinks {
    std::uint32_t dirty = 0;
    std::uint32_t regionMask = 0;
    float gain = 1.0f;
    float lowPass = 0.0f;
    float fadeDistance = 0.0f;
    QHSLVector4 position{0, 0, 0, 1};
    QHSLVector4 rotation{};
    QHSLVector4 scale{1, 1, 1, 1};
    const void* shape = nullptr; // null until built
};

struct QHSLPortal : QHSLTreeLinks {
    std::uint32_t dirty = 0;
    float through = 0.0f;
    float influence = 0.0f;
    QHSLVector4 position{0, 0, 0, 1};
    QHSLVector4 rotation{};
    QHSLVector4 scale{1, 1, 1, 1};
    const void* shape = nullptr;
};

// Requests (byte offsets fixed by the system interface; w lanes unread).
struct QHSLListenerAttributes {
    float position[4];
    float front[4];
    float top[4];
    float third[4];
    float fourth[4];
    float factor1;
    float factor2;
    float factor4;
    std::uint32_t word;
    float value;
    float factor3;
};
static_assert(sizeof(QHSLListenerAttributes) == 104, "listener request");

struct QHSL3DAttributes {
    float position[4];
    float rotation[4];
    float scale[4];
    float fourth[4];
    float scalar;
};
static_assert(sizeof(QHSL3DAttributes) == 68, "3D request");

struct QHSLOccluderAttributes {
    std::uint32_t regionMask;
    float gain;
    float lowPass;
    float fadeDistance;
    float position[4];
    float rotation[4];
    float scale[4];
};
static_assert(sizeof(QHSLOccluderAttributes) == 64, "occluder request");

struct QHSLPortalAttributes {
    float through;
    float influence;
    std::uint32_t unused[2];
    float position[4];
    float rotation[4];
    float scale[4];
};
static_assert(sizeof(QHSLPortalAttributes) == 64, "portal request");

// Checks every flagged member: false when one is out of its range (NaN tested on its bits).
bool QHSLCheckListenerAttributes(std::uint32_t flags, const QHSLListenerAttributes& a);
bool QHSLCheck3DAttributes(std::uint32_t flags, const QHSL3DAttributes& a);
bool QHSLCheckOccluderAttributes(std::uint32_t flags, const QHSLOccluderAttributes& a);
bool QHSLCheckPortalAttributes(std::uint32_t flags, const QHSLPortalAttributes& a);

// Writes the flagged members of checked requests.
void QHSLApplyListenerAttributes(QHSLListener* listener, std::uint32_t flags,
                                 const QHSLListenerAttributes& a);
void QHSLApply3DAttributes(QHSLEmitter3D* emitter, std::uint32_t flags, const QHSL3DAttributes& a);
void QHSLApplyOccluderAttributes(QHSLOccluder* occluder, std::uint32_t flags,
                                 const QHSLOccluderAttributes& a);
void QHSLApplyPortalAttributes(QHSLPortal* portal, std::uint32_t flags, const QHSLPortalAttributes& a);

} // namespace qhgl
