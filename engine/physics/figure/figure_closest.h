// Closest points on segments, rays and triangles, nearest surface points of figures and support features.
#pragma once

#include "engine/physics/figure/figure_records.h"

namespace qhgl {

float CalcSegmentParameter(const S_SEGMENT* seg, const S_FVEC4* p);
S_FVEC4* LerpSegmentClamped(const S_SEGMENT* seg, S_FVEC4* out, float t);
S_FVEC4* CalcClosestPointOnSegment(const S_SEGMENT* seg, S_FVEC4* out, const S_FVEC4* p);
S_FVEC4* CalcClosestPointOnRay(const S_RAY* ray, S_FVEC4* out, const S_FVEC4* p);
S_FVEC4* ProjectPointOnTrianglePlane(const S_TRIANGLE* tri, S_FVEC4* out, const S_FVEC4* p);
S_FVEC4* CalcClosestPointOnTriangle(const S_TRIANGLE* tri, S_FVEC4* out, const S_FVEC4* p);
S_FVEC4* CalcClosestPointOnTriangleByEdges(const S_TRIANGLE* tri, S_FVEC4* out, const S_FVEC4* p);

// Nearest surface points: a point inside moves out to the surface.
S_FVEC4* CalcAabbSurfacePoint(const S_AABB* box, S_FVEC4* out, const S_FVEC4* p);
S_FVEC4* CalcOrientedBoxSurfacePoint(const S_ORIENTED_BOX* box, S_FVEC4* out, const S_FVEC4* p);
S_FVEC4* CalcSphereSurfacePoint(const S_SPHERE* sphere, S_FVEC4* out, const S_FVEC4* p);
S_FVEC4* CalcCylinderSurfacePoint(const S_CYLINDER* cyl, S_FVEC4* out, const S_FVEC4* p);
S_FVEC4* CalcCapsuleSurfacePoint(const S_CAPSULE* cap, S_FVEC4* out, const S_FVEC4* p);

// Support features toward d (unit, w 0).
S_SUPPORT_FEATURE* GetAabbSupportFeature(const S_AABB* box, S_SUPPORT_FEATURE* out, const S_FVEC4* d);
S_SUPPORT_FEATURE* GetOrientedBoxSupportFeature(const S_ORIENTED_BOX* box, S_SUPPORT_FEATURE* out,
                                                const S_FVEC4* d);
S_SUPPORT_FEATURE* GetSphereSupportFeature(const S_SPHERE* sphere, S_SUPPORT_FEATURE* out, const S_FVEC4* d);
S_SUPPORT_FEATURE* GetCylinderSupportFeature(const S_CYLINDER* cyl, S_SUPPORT_FEATURE* out, const S_FVEC4* d);
// 1 when the side edge was found, else the side sign (+1 or -1) of the single point.
int GetCapsuleSupportFeature(const S_CAPSULE* cap, S_SUPPORT_FEATURE* out, const S_FVEC4* d);
S_SUPPORT_FEATURE* GetSegmentSupportFeature(const S_SEGMENT* seg, S_SUPPORT_FEATURE* out, const S_FVEC4* d);
S_FVEC4* GetAabbFaceCorners(const S_AABB* box, S_FVEC4* out, int axis, int sign);
S_FVEC4* GetOrientedBoxFaceCorners(const S_ORIENTED_BOX* box, S_FVEC4* out, int axis, int sign);
// The side line facing d; false when d runs (nearly) along the axis. axisDot receives dot(d, axis).
bool FindCylinderSideEdge(const S_CYLINDER* cyl, S_SUPPORT_FEATURE* out, const S_FVEC4* d, float* axisDot);
bool FindCapsuleSideEdge(const S_CAPSULE* cap, S_SUPPORT_FEATURE* out, const S_FVEC4* d, float* axisDot);

} // namespace qhgl
