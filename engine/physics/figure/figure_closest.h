// Closest points on segments, rays and triangles, nearest surface points of figures and support features.
#pragma once

#include "engine/physics/figure/figure_records.h"

namespace qhgl {

float CalcSegmentParameter(const S_SEGMENT* seg, const S_VECTOR4* p);
S_VECTOR4* LerpSegmentClamped(const S_SEGMENT* seg, S_VECTOR4* out, float t);
S_VECTOR4* CalcClosestPointOnSegment(const S_SEGMENT* seg, S_VECTOR4* out, const S_VECTOR4* p);
S_VECTOR4* CalcClosestPointOnRay(const S_RAY* ray, S_VECTOR4* out, const S_VECTOR4* p);
S_VECTOR4* ProjectPointOnTrianglePlane(const S_TRIANGLE* tri, S_VECTOR4* out, const S_VECTOR4* p);
S_VECTOR4* CalcClosestPointOnTriangle(const S_TRIANGLE* tri, S_VECTOR4* out, const S_VECTOR4* p);
S_VECTOR4* CalcClosestPointOnTriangleByEdges(const S_TRIANGLE* tri, S_VECTOR4* out, const S_VECTOR4* p);

// Nearest surface points: a point inside moves out to the surface.
S_VECTOR4* CalcAabbSurfacePoint(const S_AABB* box, S_VECTOR4* out, const S_VECTOR4* p);
S_VECTOR4* CalcOrientedBoxSurfacePoint(const S_ORIENTED_BOX* box, S_VECTOR4* out, const S_VECTOR4* p);
S_VECTOR4* CalcSphereSurfacePoint(const S_SPHERE* sphere, S_VECTOR4* out, const S_VECTOR4* p);
S_VECTOR4* CalcCylinderSurfacePoint(const S_CYLINDER* cyl, S_VECTOR4* out, const S_VECTOR4* p);
S_VECTOR4* CalcCapsuleSurfacePoint(const S_CAPSULE* cap, S_VECTOR4* out, const S_VECTOR4* p);

// Support features toward d (unit, w 0).
S_SUPPORT_FEATURE* GetAabbSupportFeature(const S_AABB* box, S_SUPPORT_FEATURE* out, const S_VECTOR4* d);
S_SUPPORT_FEATURE* GetOrientedBoxSupportFeature(const S_ORIENTED_BOX* box, S_SUPPORT_FEATURE* out,
                                                const S_VECTOR4* d);
S_SUPPORT_FEATURE* GetSphereSupportFeature(const S_SPHERE* sphere, S_SUPPORT_FEATURE* out,
                                           const S_VECTOR4* d);
S_SUPPORT_FEATURE* GetCylinderSupportFeature(const S_CYLINDER* cyl, S_SUPPORT_FEATURE* out,
                                             const S_VECTOR4* d);
// 1 when the side edge was found, else the side sign (+1 or -1) of the single point.
int GetCapsuleSupportFeature(const S_CAPSULE* cap, S_SUPPORT_FEATURE* out, const S_VECTOR4* d);
S_SUPPORT_FEATURE* GetSegmentSupportFeature(const S_SEGMENT* seg, S_SUPPORT_FEATURE* out, const S_VECTOR4* d);
S_VECTOR4* GetAabbFaceCorners(const S_AABB* box, S_VECTOR4* out, int axis, int sign);
S_VECTOR4* GetOrientedBoxFaceCorners(const S_ORIENTED_BOX* box, S_VECTOR4* out, int axis, int sign);
// The side line facing d; false when d runs (nearly) along the axis. axisDot receives dot(d, axis).
bool FindCylinderSideEdge(const S_CYLINDER* cyl, S_SUPPORT_FEATURE* out, const S_VECTOR4* d, float* axisDot);
bool FindCapsuleSideEdge(const S_CAPSULE* cap, S_SUPPORT_FEATURE* out, const S_VECTOR4* d, float* axisDot);

} // namespace qhgl
