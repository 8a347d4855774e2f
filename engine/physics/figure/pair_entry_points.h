// Definitions of the per-kind entry points of the pair tests, for the sources that answer a family of pairs
// through one routine per query: both argument orders of a pair from one X-first routine, or the B-first
// order of a pair from its A-first entry points. Only pair-test sources include this.
#pragma once

// Closest points, overlap and penetration of kinds K and O in both orders, from CLOSEST(pK, pO, k, o),
// OVERLAP(k, o) and PENETRATION(pK, pO, k, o, normal); the O-first penetration turns the normal round
// (WithFlippedNormal) so that it points from the first figure to the second.
#define QH_PAIR_ENTRY_POINTS_BOTH_ORDERS(K, TK, O, TO, CLOSEST, OVERLAP, PENETRATION)                        \
    bool FindClosestPoints##K##O(S_VECTOR4* pK, S_VECTOR4* pO, const TK* k, const TO* o) {                   \
        return CLOSEST(pK, pO, k, o);                                                                        \
    }                                                                                                        \
    bool FindClosestPoints##O##K(S_VECTOR4* pO, S_VECTOR4* pK, const TO* o, const TK* k) {                   \
        return CLOSEST(pK, pO, k, o);                                                                        \
    }                                                                                                        \
    bool Overlap##K##O(const TK* k, const TO* o) {                                                           \
        return OVERLAP(k, o);                                                                                \
    }                                                                                                        \
    bool Overlap##O##K(const TO* o, const TK* k) {                                                           \
        return OVERLAP(k, o);                                                                                \
    }                                                                                                        \
    bool FindPenetration##K##O(S_VECTOR4* pK, S_VECTOR4* pO, const TK* k, const TO* o, S_VECTOR4* normal) {  \
        return PENETRATION(pK, pO, k, o, normal);                                                            \
    }                                                                                                        \
    bool FindPenetration##O##K(S_VECTOR4* pO, S_VECTOR4* pK, const TO* o, const TK* k, S_VECTOR4* normal) {  \
        return fig::WithFlippedNormal(PENETRATION(pK, pO, k, o, normal), normal);                            \
    }

// The B-first entry points of a pair answered by its A-first ones: points exchanged, and the normal turned
// round by TURN (fig::WithFlippedNormal always, or a routine that turns it only on a hit).
#define QH_PAIR_ENTRY_POINTS_MIRRORED(B, TB, A, TA, TURN)                                                    \
    bool FindClosestPoints##B##A(S_VECTOR4* pb, S_VECTOR4* pa, const TB* b, const TA* a) {                   \
        return FindClosestPoints##A##B(pa, pb, a, b);                                                        \
    }                                                                                                        \
    bool FindPenetration##B##A(S_VECTOR4* pb, S_VECTOR4* pa, const TB* b, const TA* a, S_VECTOR4* normal) {  \
        return TURN(FindPenetration##A##B(pa, pb, a, b, normal), normal);                                    \
    }                                                                                                        \
    bool Overlap##B##A(const TB* b, const TA* a) {                                                           \
        return Overlap##A##B(a, b);                                                                          \
    }
