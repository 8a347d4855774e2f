// Contact features turned back into geometry per figure kind, and the hull feature at a surface point.
#pragma once

#include <cstdint>

#include "engine/physics/figure/collision_contact.h"
#include "engine/physics/figure/figure_records.h"

namespace qhgl {

// Points (w 1), their ids, the face normal (faces only) and the radius of curved features; returns the
// number of points written (1 to 4).
int GetContactFeatureGeometryBox(S_VECTOR4* points, std::uint16_t* ids, S_VECTOR4* normal, float* radius,
                                 const S_ORIENTED_BOX* box, ContactFeatureId word);
int GetContactFeatureGeometrySphere(S_VECTOR4* points, std::uint16_t* ids, S_VECTOR4* normal, float* radius,
                                    const S_SPHERE* sphere, ContactFeatureId word);
int GetContactFeatureGeometryCylinder(S_VECTOR4* points, std::uint16_t* ids, S_VECTOR4* normal, float* radius,
                                      const S_CYLINDER* cyl, ContactFeatureId word);
int GetContactFeatureGeometryCapsule(S_VECTOR4* points, std::uint16_t* ids, S_VECTOR4* normal, float* radius,
                                     const S_CAPSULE* cap, ContactFeatureId word);
int GetContactFeatureGeometryTriangle(S_VECTOR4* points, std::uint16_t* ids, S_VECTOR4* normal, float* radius,
                                      const S_TRIANGLE* tri, ContactFeatureId word);
int GetContactFeatureGeometryHull(S_VECTOR4* points, std::uint16_t* ids, S_VECTOR4* normal, float* radius,
                                  const S_CONVEX_HULL* hull, ContactFeatureId word);
int GetContactFeatureGeometryMesh(S_VECTOR4* points, std::uint16_t* ids, S_VECTOR4* normal, float* radius,
                                  const S_TRIANGLE_MESH* mesh, ContactFeatureId word);
int GetContactFeatureGeometryHeightfield(S_VECTOR4* points, std::uint16_t* ids, S_VECTOR4* normal,
                                         float* radius, const S_HEIGHTFIELD* hf, ContactFeatureId word);

struct S_HULL_FEATURE_QUERY {
    S_VECTOR4 point;
    S_VECTOR4 direction;
    const S_CONVEX_HULL* hull;
    std::uint64_t state;
    ContactFeatureId candidate;
    ContactFeatureId faceMatch;
    ContactFeatureId vertexSeen;
    ContactFeatureId edge;
    ContactFeatureId edgeInStateZero;
    ContactFeatureId exactFace;
};

// Face, edge or vertex of the hull carrying a surface point; state (may be null) steers the choice.
void FindHullFeatureAtPoint(ContactFeatureId* feature, const S_CONVEX_HULL* hull, const S_VECTOR4* point,
                            const S_VECTOR4* direction, std::uint64_t* state);

} // namespace qhgl
