// Single-figure operations of kinds 0-4 and the auxiliary records: support points, bounds, transforms,
// orientation, containment, builders and converters.
#pragma once

#include "engine/physics/figure/figure_records.h"

namespace qhgl {

// Support points: direction unit length with w 0, not normalised here.
S_VECTOR4* GetAabbSupport(const S_AABB* box, S_VECTOR4* out, const S_VECTOR4* d);
S_VECTOR4* GetOrientedBoxSupport(const S_ORIENTED_BOX* box, S_VECTOR4* out, const S_VECTOR4* d);
S_VECTOR4* GetSphereSupport(const S_SPHERE* sphere, S_VECTOR4* out, const S_VECTOR4* d);
S_VECTOR4* GetCylinderSupport(const S_CYLINDER* cyl, S_VECTOR4* out, const S_VECTOR4* d);
S_VECTOR4* GetCapsuleSupport(const S_CAPSULE* cap, S_VECTOR4* out, const S_VECTOR4* d);
S_VECTOR4* GetTriangleSupport(const S_TRIANGLE* tri, S_VECTOR4* out, const S_VECTOR4* d);
S_VECTOR4* GetSegmentSupport(const S_SEGMENT* seg, S_VECTOR4* out, const S_VECTOR4* d);
// Index 0-2 of the triangle vertex with the largest dot(d, p); p2 wins ties with the best of p0, p1.
int SelectTriangleSupportVertex(const S_TRIANGLE* tri, const S_VECTOR4* d);

// Bounds.
S_AABB* CalcOrientedBoxAabb(const S_ORIENTED_BOX* box, S_AABB* out);
S_AABB* CalcSphereAabb(const S_SPHERE* sphere, S_AABB* out);
S_AABB* CalcCylinderAabb(const S_CYLINDER* cyl, S_AABB* out);
S_AABB* CalcCapsuleAabb(const S_CAPSULE* cap, S_AABB* out);
S_AABB* CalcTriangleAabb(const S_TRIANGLE* tri, S_AABB* out);
S_AABB* CalcSegmentAabb(const S_SEGMENT* seg, S_AABB* out);
// Lowers min by 0.0011920929 on each axis whose min is not less-or-greater than max.
S_AABB* InflateDegenerateAabb(S_AABB* box);

// Transforms by a row matrix (uniform scale assumed: s = length of column 0).
S_ORIENTED_BOX* TransformOrientedBox(S_ORIENTED_BOX* box, const S_MATRIX* m);
S_SPHERE* TransformSphere(S_SPHERE* sphere, const S_MATRIX* m);
S_CYLINDER* TransformCylinder(S_CYLINDER* cyl, const S_MATRIX* m);
S_CAPSULE* TransformCapsule(S_CAPSULE* cap, const S_MATRIX* m);
S_TRIANGLE* TransformTriangle(S_TRIANGLE* tri, const S_MATRIX* m);
S_RAY* TransformRay(S_RAY* ray, const S_MATRIX* m);
S_SEGMENT* TransformSegment(S_SEGMENT* seg, const S_MATRIX* m);
S_VECTOR4* TransformVectorPair(S_VECTOR4* v, const S_MATRIX* m);

// Orientation.
S_QUATERNION* CalcOrientedBoxOrientation(const S_ORIENTED_BOX* box, S_QUATERNION* out);
S_QUATERNION* CalcRotationFromUpAxis(S_QUATERNION* out, const S_VECTOR4* axis);
S_QUATERNION* CalcCapsuleOrientation(const S_CAPSULE* cap, S_QUATERNION* out);
S_QUATERNION* CalcAxisFigureOrientation(const S_CYLINDER* cyl, S_QUATERNION* out);
S_QUATERNION* CalcTriangleOrientation(const S_TRIANGLE* tri, S_QUATERNION* out);
S_MATRIX* MakeTriangleFrameMatrix(S_MATRIX* out, const S_TRIANGLE* tri);
S_QUATERNION* CalcSegmentOrientation(const S_SEGMENT* seg, S_QUATERNION* out);

// Set rotation.
S_ORIENTED_BOX* SetOrientedBoxRotation(S_ORIENTED_BOX* box, const S_QUATERNION* q);
S_CAPSULE* SetCapsuleRotation(S_CAPSULE* cap, const S_QUATERNION* q);
S_CYLINDER* SetCylinderRotation(S_CYLINDER* cyl, const S_QUATERNION* q);
S_TRIANGLE* SetTriangleRotation(S_TRIANGLE* tri, const S_QUATERNION* q);
S_SEGMENT* SetSegmentRotation(S_SEGMENT* seg, const S_QUATERNION* q);

// Triangle scale and translation (the scale keeps the stored plane).
S_TRIANGLE* ScaleTriangle(S_TRIANGLE* tri, const S_VECTOR4* s);
S_TRIANGLE* TranslateTriangle(S_TRIANGLE* tri, const S_VECTOR4* v);

// Containment.
bool IsPointInOrientedBox(const S_ORIENTED_BOX* box, const S_VECTOR4* p);
bool IsPointInCylinder(const S_CYLINDER* cyl, const S_VECTOR4* p);
bool IsPointInCapsule(const S_CAPSULE* cap, const S_VECTOR4* p);
bool IsPointOnTriangle(const S_TRIANGLE* tri, const S_VECTOR4* p);
bool IsPointInsideTriangleEdges(const S_TRIANGLE* tri, const S_VECTOR4* p);
// The portal solver's name for the edge test: the point projected on the plane lies inside all three edges.
inline bool IsPointInTriangle(const S_TRIANGLE* tri, const S_VECTOR4* p) {
    return IsPointInsideTriangleEdges(tri, p);
}
bool IsPointInFrontOfTriangle(const S_TRIANGLE* tri, const S_VECTOR4* p);

// Builders and converters.
S_ORIENTED_BOX* MakeOrientedBoxFromAxes(S_ORIENTED_BOX* out, const S_VECTOR4* centre, const S_VECTOR4* ax,
                                        const S_VECTOR4* ay, const S_VECTOR4* az, const S_VECTOR4* half);
S_ORIENTED_BOX* MakeOrientedBoxFromQuaternion(S_ORIENTED_BOX* out, const S_VECTOR4* centre,
                                              const S_QUATERNION* q, const S_VECTOR4* half);
S_ORIENTED_BOX* MakeOrientedBoxFromRows(S_ORIENTED_BOX* out, const S_VECTOR4* centre, const S_VECTOR4* rows,
                                        const S_VECTOR4* half);
S_ORIENTED_BOX* MakeOrientedBoxFromAabb(const S_AABB* aabb, S_ORIENTED_BOX* out);
S_CYLINDER* MakeAxisFigureFromSegment(S_CYLINDER* out, const S_SEGMENT* seg, float radius);
S_CAPSULE* MakeAxisFigureFromSegment(S_CAPSULE* out, const S_SEGMENT* seg, float radius);
S_TRIANGLE* MakeTriangleWithNormal(S_TRIANGLE* out, const S_VECTOR4* p0, const S_VECTOR4* p1,
                                   const S_VECTOR4* p2, const S_VECTOR4* n);
S_TRIANGLE* UpdateTrianglePlane(S_TRIANGLE* tri);
S_PLANE MakePlaneFromTriangle(const S_VECTOR4* p0, const S_VECTOR4* p1, const S_VECTOR4* p2);
bool IsTriangleNonDegenerate(const S_VECTOR4* p0, const S_VECTOR4* p1, const S_VECTOR4* p2);
bool IsOrientedBoxValid(const S_ORIENTED_BOX* box);
S_PLANE* MakeOrientedBoxPlanes(const S_ORIENTED_BOX* box, S_PLANE* out);
S_PLANE* CalcOrientedBoxFacePlane(const S_ORIENTED_BOX* box, S_PLANE* out, int face);
S_VECTOR4* OrientedBoxDirectionToWorld(const S_ORIENTED_BOX* box, S_VECTOR4* out, const S_VECTOR4* v);
S_VECTOR4* OrientedBoxDirectionToLocal(const S_ORIENTED_BOX* box, S_VECTOR4* out, const S_VECTOR4* v);
S_VECTOR4* OrientedBoxPointToWorld(const S_ORIENTED_BOX* box, S_VECTOR4* out, const S_VECTOR4* p);
S_VECTOR4* OrientedBoxPointToLocal(const S_ORIENTED_BOX* box, S_VECTOR4* out, const S_VECTOR4* p);
S_VECTOR4* GetAxisFigureEndPoint(const S_CYLINDER* fig, S_VECTOR4* out, bool positive);
S_VECTOR4* GetAxisFigureEndPoint(const S_CAPSULE* fig, S_VECTOR4* out, bool positive);
S_PLANE* CalcCylinderCapPlane(const S_CYLINDER* cyl, S_PLANE* out, bool positive);
int GetCylinderCapDisc(const S_CYLINDER* cyl, S_SPHERE* out, bool positive);
S_VECTOR4* CalcTriangleEdgeNormals(const S_TRIANGLE* tri, S_VECTOR4* out);
S_VECTOR4* CalcTriangleEdgeNormals(S_VECTOR4* out, const S_TRIANGLE* tri);
S_VECTOR4* ClearVectorW(S_VECTOR4* v);

// Axis segment of a capsule or cylinder: centre -/+ half-length x axis, both w 0.
int GetAxisSegment(const S_CAPSULE* fig, S_SEGMENT* out);
int GetAxisSegment(const S_CYLINDER* fig, S_SEGMENT* out);
// min - 0.0011920929 < p < max + 0.0011920929 strictly on x, y, z.
bool IsPointInsideAabb(const S_AABB* box, const S_VECTOR4* p);

} // namespace qhgl
