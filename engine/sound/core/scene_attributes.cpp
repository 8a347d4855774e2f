// Checking and applying listener, emitter, occluder and portal attribute requests.
#include "engine/sound/core/scene_attributes.h"

#include <array>
#include <bit>
#include <cmath>

namespace qhgl {
namespace {

bool IsNan(float v) {
    return (std::bit_cast<std::uint32_t>(v) & 0x7fffffffu) > 0x7f800000u;
}

bool NoNan(const float* v) {
    return !IsNan(v[0]) && !IsNan(v[1]) && !IsNan(v[2]);
}

bool InRange(float v, float low, float high) {
    return !IsNan(v) && v >= low && v <= high;
}

QHSLVector4 Point(const float* v) {
    return {v[0], v[1], v[2], 1.0f};
}

QHSLVector4 Direction(const float* v) {
    return {v[0], v[1], v[2], 0.0f};
}

// Stores a value that differs in some lane and raises its dirty bit; true when it changed.
bool StoreChanged(QHSLVector4* field, const QHSLVector4& value, std::uint32_t* dirty, std::uint32_t bit) {
    if (std::bit_cast<std::array<std::uint32_t, 4>>(*field) ==
        std::bit_cast<std::array<std::uint32_t, 4>>(value)) {
        return false;
    }
    *field = value;
    *dirty |= bit;
    return true;
}

} // namespace

bool QHSLCheckListenerAttributes(std::uint32_t flags, const QHSLListenerAttributes& a) {
    auto nonZero = [](const float* v) { return NoNan(v) && (v[0] != 0.0f || v[1] != 0.0f || v[2] != 0.0f); };
    return ((flags & 0x1) == 0 || NoNan(a.position)) && ((flags & 0x2) == 0 || nonZero(a.front)) &&
           ((flags & 0x4) == 0 || nonZero(a.top)) && ((flags & 0x8) == 0 || NoNan(a.third)) &&
           ((flags & 0x10) == 0 || NoNan(a.fourth)) &&
           ((flags & 0x20) == 0 || InRange(a.factor1, 1e-6f, 1e6f)) &&
           ((flags & 0x40) == 0 || InRange(a.factor2, 0.0f, 10.0f)) &&
           ((flags & 0x80) == 0 || InRange(a.factor4, 0.0f, 10.0f)) &&
           ((flags & 0x200) == 0 || !IsNan(a.value)) &&
           ((flags & 0x400) == 0 || InRange(a.factor3, 0.0f, 10.0f));
}

bool QHSLCheck3DAttributes(std::uint32_t flags, const QHSL3DAttributes& a) {
    return ((flags & 0x1) == 0 || NoNan(a.position)) && ((flags & 0x2) == 0 || NoNan(a.rotation)) &&
           ((flags & 0x4) == 0 || NoNan(a.scale)) && ((flags & 0x8) == 0 || NoNan(a.fourth)) &&
           ((flags & 0x10) == 0 || !IsNan(a.scalar));
}

bool QHSLCheckOccluderAttributes(std::uint32_t flags, const QHSLOccluderAttributes& a) {
    return ((flags & 0x2) == 0 || InRange(a.gain, 0.0f, 1.0f)) &&
           ((flags & 0x4) == 0 || a.lowPass == 0.0f || InRange(a.lowPass, 20.0f, 23500.0f)) &&
           ((flags & 0x8) == 0 || InRange(a.fadeDistance, 0.0f, INFINITY)) &&
           ((flags & 0x10) == 0 || NoNan(a.position)) && ((flags & 0x20) == 0 || NoNan(a.rotation)) &&
           ((flags & 0x40) == 0 || NoNan(a.scale));
}

bool QHSLCheckPortalAttributes(std::uint32_t flags, const QHSLPortalAttributes& a) {
    return ((flags & 0x1) == 0 || InRange(a.through, 0.0f, 1.0f)) &&
           ((flags & 0x2) == 0 || !IsNan(a.influence)) && ((flags & 0x4) == 0 || NoNan(a.position)) &&
           ((flags & 0x8) == 0 || NoNan(a.rotation)) && ((flags & 0x10) == 0 || NoNan(a.scale));
}

void QHSLApplyListenerAttributes(QHSLListener* l, std::uint32_t flags, const QHSLListenerAttributes& a) {
    if ((flags & 0x1) != 0) {
        l->position = Point(a.position);
    }
    if ((flags & 0x2) != 0) {
        l->front = Direction(a.front);
    }
    if ((flags & 0x4) != 0) {
        l->top = Direction(a.top);
    }
    if ((flags & 0x8) != 0) {
        l->third = Direction(a.third);
    }
    if ((flags & 0x10) != 0) {
        l->fourth = Direction(a.fourth);
    }
    if ((flags & 0x20) != 0) {
        l->factor1 = a.factor1;
    }
    if ((flags & 0x40) != 0) {
        l->factor2 = a.factor2;
    }
    if ((flags & 0x80) != 0) {
        l->factor4 = a.factor4;
    }
    if ((flags & 0x100) != 0) {
        l->word = a.word;
    }
    if ((flags & 0x200) != 0) {
        l->value = a.value;
    }
    if ((flags & 0x400) != 0) {
        l->factor3 = a.factor3;
    }
}

void QHSLApply3DAttributes(QHSLEmitter3D* e, std::uint32_t flags, const QHSL3DAttributes& a) {
    // A moved, turned or rescaled emitter needs its bounding radius again.
    if ((flags & 0x1) != 0 && StoreChanged(&e->position, Point(a.position), &e->dirty, 0x1)) {
        e->radius = -1.0f;
    }
    if ((flags & 0x2) != 0 && StoreChanged(&e->rotation, Direction(a.rotation), &e->dirty, 0x2)) {
        e->radius = -1.0f;
    }
    if ((flags & 0x4) != 0 && StoreChanged(&e->scale, Point(a.scale), &e->dirty, 0x4)) {
        e->radius = -1.0f;
    }
    if ((flags & 0x8) != 0) {
        StoreChanged(&e->fourth, Direction(a.fourth), &e->dirty, 0x8);
    }
    if ((flags & 0x10) != 0 && (a.scalar != e->scalar || IsNan(a.scalar) || IsNan(e->scalar))) {
        e->scalar = a.scalar;
        e->dirty |= 0x10;
    }
}

void QHSLApplyOccluderAttributes(QHSLOccluder* o, std::uint32_t flags, const QHSLOccluderAttributes& a) {
    if ((flags & 0x1) != 0) {
        o->regionMask = a.regionMask;
        o->dirty |= 0x4;
    }
    if ((flags & 0x2) != 0) {
        o->gain = a.gain;
        o->dirty |= 0x8;
    }
    if ((flags & 0x4) != 0) {
        o->lowPass = a.lowPass;
        o->dirty |= 0x10;
    }
    if ((flags & 0x8) != 0) {
        o->fadeDistance = a.fadeDistance;
        o->dirty |= 0x20;
    }
    if ((flags & 0x10) != 0) {
        StoreChanged(&o->position, Point(a.position), &o->dirty, 0x40);
    }
    if ((flags & 0x20) != 0) {
        StoreChanged(&o->rotation, Direction(a.rotation), &o->dirty, 0x80);
    }
    if ((flags & 0x40) != 0) {
        StoreChanged(&o->scale, Point(a.scale), &o->dirty, 0x100);
    }
}

void QHSLApplyPortalAttributes(QHSLPortal* p, std::uint32_t flags, const QHSLPortalAttributes& a) {
    if ((flags & 0x1) != 0) {
        p->through = a.through;
        p->dirty |= 0x4;
    }
    if ((flags & 0x2) != 0) {
        p->influence = a.influence;
        p->dirty |= 0x8;
    }
    if ((flags & 0x4) != 0) {
        StoreChanged(&p->position, Point(a.position), &p->dirty, 0x10);
    }
    if ((flags & 0x8) != 0) {
        StoreChanged(&p->rotation, Direction(a.rotation), &p->dirty, 0x20);
    }
    if ((flags & 0x10) != 0) {
        StoreChanged(&p->scale, Point(a.scale), &p->dirty, 0x40);
    }
}

} // namespace qhgl
