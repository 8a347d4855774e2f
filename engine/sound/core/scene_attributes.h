// The 3D scene's placement records: listeners, the 3D part of emitters, occluders and portals, the attribute
// requests that update them (each member selected by a flag bit and checked before anything is written),
// and how the requests apply.
#pragma once

#include <atomic>
#include <cstdint>

#include "engine/sound/core/member_list.h"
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

// An occluder's or a portal's geometry as created: box half extents (w = 1), or a prism's height with its
// plane polygon (vertex and triangle records copied behind the object), and the caller's slot count with 48
// cleared bytes a slot.
struct QHSLSceneGeometry {
    QHSLVector4 halfExtents{};
    float height = 0.0f;
    std::uint32_t vertexCount = 0;
    const void* vertices = nullptr; // 2 floats a vertex
    std::uint32_t triangleCount = 0;
    const void* triangles = nullptr; // 3 indices a triangle
    std::uint32_t slotCount = 0;
    void* slots = nullptr;
};

// What an occluder or a portal shares: its list place, its references (the creator's, and those of the
// group or connections that hold it), whether the caller still holds it, the live state the update last
// saw, the staged fade (mask bit 0 in, bit 1 out; a time in samples) and its level.
struct QHSLSceneUnit {
    std::atomic<std::int32_t> refCount{0};
    std::uint8_t live = 0;
    std::uint8_t seenLive = 0;
    std::uint32_t stagedMask = 0;
    std::uint32_t stagedSamples = 0;
    float level = 1.0f;
    QHSLSceneGeometry geometry;
};

struct QHSLPortal;

// One connection of an occluder to a portal, in the occluder's connection list.
struct QHSLPortalLink {
    QHSLMemberLink link;
    QHSLPortal* portal = nullptr;
    std::uint8_t flag = 0;
};

// Occluder subtypes.
enum class EQHSLOccluderKind : std::uint32_t { None = 0, Box = 1, Prism = 2, Group = 3 };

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
    QHSLListLinks<QHSLOccluder> listLinks;
    EQHSLOccluderKind kind = EQHSLOccluderKind::None;
    QHSLSceneUnit unit;
    QHSLOccluder* parent = nullptr; // the group it belongs to
    QHSLMemberLink memberLink;      // in its group's member lists
    QHSLMemberList members[2];      // a group's members, by the live state the update last saw
    QHSLMemberList portals;         // QHSLPortalLink nodes
};

struct QHSLPortal : QHSLTreeLinks {
    std::uint32_t dirty = 0;
    float through = 0.0f;
    float influence = 0.0f;
    QHSLVector4 position{0, 0, 0, 1};
    QHSLVector4 rotation{};
    QHSLVector4 scale{1, 1, 1, 1};
    const void* shape = nullptr;
    QHSLListLinks<QHSLPortal> listLinks;
    QHSLSceneUnit unit;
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
