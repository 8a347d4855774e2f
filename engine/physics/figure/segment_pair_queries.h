// Segment building blocks of the pair tests: segment against segment, boxes, triangles and capsules.
#pragma once

#include "engine/physics/figure/figure_records.h"

namespace qhgl {

struct S_AABB_SEGMENT_TEST {
    S_VECTOR4 c; // segment midpoint - box centre
    S_VECTOR4 h; // end - midpoint
    float s[6];
    float depth;
    const S_AABB* box;
    const S_SEGMENT* segment;
};

struct S_BOX_LOCAL_SEGMENT {
    S_AABB localBox;
    S_SEGMENT localSegment;
    const S_ORIENTED_BOX* box;
    const S_SEGMENT* segment;
};

bool ArePointsWithin(const S_VECTOR4* a, const S_VECTOR4* b, float tolerance);

// True when the closest points are apart; false when the segments meet (normal written when asked).
bool FindClosestPointsSegmentSegment(S_VECTOR4* p, S_VECTOR4* q, const S_SEGMENT* s1, const S_SEGMENT* s2,
                                     S_VECTOR4* normal);
bool OverlapSegmentSegment(const S_SEGMENT* s1, const S_SEGMENT* s2);
bool FindPenetrationSegmentSegment(S_VECTOR4* p, S_VECTOR4* q, const S_SEGMENT* s1, const S_SEGMENT* s2,
                                   S_VECTOR4* normal);

bool OverlapAabbSegment(const S_AABB* box, const S_SEGMENT* seg);
bool TestAabbSegmentAxes(S_AABB_SEGMENT_TEST* test);
// Penetration points of a segment that overlaps the box (test filled by TestAabbSegmentAxes).
void CalcAabbSegmentPenetration(S_AABB_SEGMENT_TEST* test, S_VECTOR4* pointOnBox, S_VECTOR4* pointOnSegment,
                                S_VECTOR4* normal);
void CalcAabbSegmentNearestPoints(const S_AABB* box, const S_SEGMENT* seg, S_VECTOR4* pointOnBox,
                                  S_VECTOR4* pointOnSegment);
bool FindClosestPointsAabbSegment(S_VECTOR4* pointOnBox, S_VECTOR4* pointOnSegment, const S_AABB* box,
                                  const S_SEGMENT* seg);
bool FindClosestPointsSegmentAabb(S_VECTOR4* pointOnSegment, S_VECTOR4* pointOnBox, const S_SEGMENT* seg,
                                  const S_AABB* box);
bool FindPenetrationAabbSegment(S_VECTOR4* pointOnBox, S_VECTOR4* pointOnSegment, const S_AABB* box,
                                const S_SEGMENT* seg, S_VECTOR4* normal);
bool FindPenetrationSegmentAabb(S_VECTOR4* pointOnSegment, S_VECTOR4* pointOnBox, const S_SEGMENT* seg,
                                const S_AABB* box, S_VECTOR4* normal);

S_BOX_LOCAL_SEGMENT* MakeBoxLocalSegment(S_BOX_LOCAL_SEGMENT* out, const S_ORIENTED_BOX* box,
                                         const S_SEGMENT* seg);
bool OverlapBoxSegment(const S_ORIENTED_BOX* box, const S_SEGMENT* seg);
bool OverlapSegmentBox(const S_SEGMENT* seg, const S_ORIENTED_BOX* box);
bool FindClosestPointsBoxSegment(const S_BOX_LOCAL_SEGMENT* local, S_VECTOR4* pointOnBox,
                                 S_VECTOR4* pointOnSegment);
bool FindPenetrationBoxSegment(const S_BOX_LOCAL_SEGMENT* local, S_VECTOR4* pointOnBox,
                               S_VECTOR4* pointOnSegment, S_VECTOR4* normal);
bool FindPenetrationSegmentBox(const S_BOX_LOCAL_SEGMENT* local, S_VECTOR4* pointOnSegment,
                               S_VECTOR4* pointOnBox, S_VECTOR4* normal);

bool FindClosestPointsTriangleSegment(const S_TRIANGLE* tri, const S_SEGMENT* seg, S_VECTOR4* pointOnTriangle,
                                      S_VECTOR4* pointOnSegment, S_VECTOR4* normal);
bool IntersectSegmentTriangle(const S_SEGMENT* seg, const S_TRIANGLE* tri);
bool IntersectTriangleSegment(const S_TRIANGLE* tri, const S_SEGMENT* seg);

bool FindClosestPointsCapsuleSegment(const S_CAPSULE* cap, const S_SEGMENT* seg, S_VECTOR4* pointOnCapsule,
                                     S_VECTOR4* pointOnSegment, S_VECTOR4* normal);
bool OverlapCapsuleSegment(const S_CAPSULE* cap, const S_SEGMENT* seg);
bool OverlapSegmentCapsule(const S_SEGMENT* seg, const S_CAPSULE* cap);

} // namespace qhgl
