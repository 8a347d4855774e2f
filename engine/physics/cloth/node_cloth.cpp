// The node cloth controller: build checks, the fixed-rate update with its reset and settle loop, and the
// phases of one step.
#include "engine/physics/cloth/node_cloth.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "engine/core/debug_log.h"
#include "engine/core/math/math.h"
#include "engine/physics/cloth/cloth_noise.h"
#include "engine/physics/cloth/shape_contact.h"

namespace qhgl {

namespace {

constexpr u32 kChainFirstFixed = 0x1;
constexpr u32 kChainClosed = 0x4;
constexpr float kTinySq = 1e-6f;
// Settle loops longer than this many calls are cut short: data asking for more is not trusted.
constexpr u32 kMaxSettleCalls = 100000;
// Forward-and-back sweeps of the chain projection per step.
constexpr u32 kChainSweeps = 16;

bool Finite(float f) {
    return std::isfinite(f);
}

bool FiniteVector(const S_VECTOR4& v) {
    return Finite(v.x) && Finite(v.y) && Finite(v.z) && Finite(v.w);
}

S_VECTOR4 Cross(const S_VECTOR4& a, const S_VECTOR4& b) {
    S_VECTOR4 c = Vector3Cross(a, b);
    c.w = 0.0f;
    return c;
}

S_VECTOR4 Sub3(const S_VECTOR4& a, const S_VECTOR4& b) {
    return S_VECTOR4{a.x - b.x, a.y - b.y, a.z - b.z, 0.0f};
}

// The link walked from `node` along a chain of the given kind: child for columns, rowNext for rows.
s32 NextNode(const S_CLOTH_NODE_LINK& link, bool column) {
    return column ? link.child : link.rowNext;
}
float RestToNext(const S_CLOTH_NODE_LINK& link, bool column) {
    return column ? link.columnRest : link.rowRest;
}

EClothBuildError CheckParam(const S_CLOTH_NODE_PARAM& p) {
    if (p.nodeCount == 0 || p.nodeCount > 0x7FFF) {
        return EClothBuildError::NoNodes;
    }
    if (p.fixedCount > p.nodeCount) {
        return EClothBuildError::FixedCountTooLarge;
    }
    const u64 chains = static_cast<u64>(p.columnChainCount) + p.rowChainCount;
    if (p.restPositions == nullptr || p.links == nullptr || (chains > 0 && p.chainStarts == nullptr)) {
        return EClothBuildError::MissingArray;
    }
    const double rate = static_cast<double>(p.rateBase) * p.rateSteps;
    if (!(rate > 0.0) || !std::isfinite(rate) || rate > 100000.0) {
        return EClothBuildError::BadRate;
    }
    const float numbers[] = {p.gravityScale,    p.airDrag,    p.surfaceDrag, p.maxStretch,
                             p.contactSlide,    p.settleTime, p.settleStep,  p.chainStiffness,
                             p.windAttenuation, p.rowBend,    p.columnBend,  p.quadShear};
    for (const float f : numbers) {
        if (!Finite(f)) {
            return EClothBuildError::BadNumber;
        }
    }
    if (p.settleTime > 0.0f && !(p.settleStep > 0.0f && p.settleTime / p.settleStep <= kMaxSettleCalls)) {
        return EClothBuildError::BadNumber;
    }
    for (u32 i = 0; p.skins != nullptr && i < p.fixedCount; ++i) {
        if (!FiniteVector(p.skins[i].normal)) {
            return EClothBuildError::BadNumber;
        }
        for (const float w : p.skins[i].weights) {
            if (!Finite(w)) {
                return EClothBuildError::BadNumber;
            }
        }
    }
    if (p.bones != nullptr) {
        if ((p.bones->count != 0 && p.bones->entries == nullptr) ||
            (p.bones->inverseBindCount != 0 && p.bones->inverseBinds == nullptr)) {
            return EClothBuildError::MissingArray;
        }
        for (u32 e = 0; e < p.bones->count; ++e) {
            const s32 bone = p.bones->entries[e].bone & 0x7FFFFFFF;
            if (static_cast<u32>(bone) >= p.bones->inverseBindCount) {
                return EClothBuildError::BadSkin;
            }
        }
        // Every skin's palette entries must exist: the jointCount's first entries, the first one at least.
        for (u32 i = 0; p.skins != nullptr && i < p.fixedCount; ++i) {
            const S_CLOTH_NODE_SKIN& skin = p.skins[i];
            if (skin.jointCount > 4) {
                return EClothBuildError::BadSkin;
            }
            const u32 used = skin.jointCount < 2 ? 1u : skin.jointCount;
            for (u32 k = 0; k < used; ++k) {
                if (skin.joints[k] >= p.bones->count) {
                    return EClothBuildError::BadSkin;
                }
            }
        }
    }
    const s32 n = static_cast<s32>(p.nodeCount);
    for (u32 i = 0; i < p.nodeCount; ++i) {
        if (!FiniteVector(p.restPositions[i])) {
            return EClothBuildError::BadNumber;
        }
        const S_CLOTH_NODE_LINK& l = p.links[i];
        for (const s32 index : {l.rowPrev, l.rowNext, l.parent, l.child}) {
            if (index < -1 || index >= n) {
                return EClothBuildError::LinkOutOfRange;
            }
        }
        if (!Finite(l.rowRest) || !Finite(l.columnRest) || l.rowRest < 0.0f || l.columnRest < 0.0f) {
            return EClothBuildError::BadNumber;
        }
    }
    for (u64 c = 0; c < chains; ++c) {
        if (p.chainStarts[c] < 0 || p.chainStarts[c] >= n) {
            return EClothBuildError::ChainStartOutOfRange;
        }
    }
    return EClothBuildError::None;
}

} // namespace

const char* ClothBuildErrorText(EClothBuildError error) {
    switch (error) {
    case EClothBuildError::None:
        return "none";
    case EClothBuildError::NoNodes:
        return "node count is 0 or too large";
    case EClothBuildError::FixedCountTooLarge:
        return "more fixed nodes than nodes";
    case EClothBuildError::MissingArray:
        return "an array of the cloth is missing";
    case EClothBuildError::LinkOutOfRange:
        return "a node link points outside the nodes";
    case EClothBuildError::ChainStartOutOfRange:
        return "a chain starts outside the nodes";
    case EClothBuildError::ChainLoop:
        return "a chain walk loops without returning to its start";
    case EClothBuildError::BadRate:
        return "step rate is not positive and finite";
    case EClothBuildError::BadNumber:
        return "a length, position or coefficient is not a usable number";
    case EClothBuildError::BadSkin:
        return "a skin names a palette entry, bone or joint count outside its tables";
    case EClothBuildError::OutOfMemory:
        return "out of memory";
    }
    return "unknown";
}

S_VECTOR4 ApplyGust(const S_VECTOR4& wind, const S_VECTOR4& normal, float noise, float strength) {
    const float length = Vector3Length(wind);
    if (!(length > 0.0f)) {
        return wind;
    }
    const float s = noise >= 0.0f ? strength : std::min(strength, 1.0f);
    const float facing = Vector3Dot(normal, wind) / length;
    return Vector4Scale(wind, 1.0f + facing * s * noise);
}

void UpdateChainLinks(const S_CLOTH_CHAIN& chain, S_CLOTH_CHAIN_LINK* links, const S_VECTOR4* positions) {
    S_CLOTH_CHAIN_LINK* l = links + chain.firstLink;
    const bool closed = (chain.chainFlags & kChainClosed) != 0;
    const u32 segments = closed ? chain.linkCount : (chain.linkCount > 0 ? chain.linkCount - 1 : 0);
    for (u32 i = 0; i < segments; ++i) {
        const u32 next = i + 1 < chain.linkCount ? i + 1 : 0;
        const S_VECTOR4 t = Sub3(positions[l[next].node], positions[l[i].node]);
        const float lengthSq = Vector3LengthSquared(t);
        if (lengthSq > kTinySq) {
            const float length = std::sqrt(lengthSq);
            l[i].direction = Vector4Scale(t, 1.0f / length);
            l[i].stretch = length - l[i].restLength;
        } else {
            l[i].direction = t;
            l[i].stretch = lengthSq - l[i].restLength;
        }
    }
    for (u32 i = 0; i < segments; ++i) {
        const u32 previous = i > 0 ? i - 1 : (closed ? segments - 1 : 0);
        l[i].bend = -Vector3Dot(l[i].direction, l[previous].direction);
    }
}

void ProjectChainPositions(const S_CLOTH_CHAIN& chain, S_CLOTH_CHAIN_LINK* links, S_VECTOR4* positions,
                           u32 fixedCount, float factor) {
    const S_CLOTH_CHAIN_LINK* l = links + chain.firstLink;
    const bool closed = (chain.chainFlags & kChainClosed) != 0;
    const u32 segments = closed ? chain.linkCount : (chain.linkCount > 0 ? chain.linkCount - 1 : 0);
    // Sweeps from the root and back, each link corrected on its own: never overshoots, so it adds no
    // energy; the sweeps of later steps carry on where these stop.
    for (u32 pass = 0; pass < 2 * kChainSweeps; ++pass) {
        for (u32 k = 0; k < segments; ++k) {
            const u32 i = (pass & 1u) == 0 ? k : segments - 1 - k;
            const u32 next = i + 1 < chain.linkCount ? i + 1 : 0;
            const s32 a = l[i].node;
            const s32 b = l[next].node;
            const bool aFixed = static_cast<u32>(a) < fixedCount;
            const bool bFixed = static_cast<u32>(b) < fixedCount;
            if (aFixed && bFixed) {
                continue;
            }
            const S_VECTOR4 t = Sub3(positions[b], positions[a]);
            const float lengthSq = Vector3LengthSquared(t);
            if (!(lengthSq > kTinySq)) {
                continue;
            }
            const float length = std::sqrt(lengthSq);
            const S_VECTOR4 move = Vector4Scale(t, (length - l[i].restLength) / length * factor);
            if (aFixed) {
                positions[b] = Vector4Subtract(positions[b], move);
            } else if (bFixed) {
                positions[a] = Vector4Add(positions[a], move);
            } else {
                positions[a] = Vector4Add(positions[a], Vector4Scale(move, 0.5f));
                positions[b] = Vector4Subtract(positions[b], Vector4Scale(move, 0.5f));
            }
        }
    }
}

void ProjectChainVelocities(const S_CLOTH_CHAIN& chain, const S_CLOTH_CHAIN_LINK* links,
                            S_VECTOR4* velocities, u32 fixedCount, float factor) {
    if ((chain.chainFlags & kChainClosed) != 0 || chain.linkCount < 2) {
        return;
    }
    const S_CLOTH_CHAIN_LINK* l = links + chain.firstLink;
    for (u32 i = 0; i + 1 < chain.linkCount; ++i) {
        const s32 a = l[i].node;
        const s32 b = l[i + 1].node;
        const bool aFixed = static_cast<u32>(a) < fixedCount;
        const bool bFixed = static_cast<u32>(b) < fixedCount;
        if (aFixed && bFixed) {
            continue;
        }
        const S_VECTOR4& e = l[i].direction;
        // Only the stretching part goes: a link may slacken, it may not lengthen.
        const float dv = Vector3Dot(Sub3(velocities[b], velocities[a]), e);
        if (!(dv > 0.0f)) {
            continue;
        }
        const S_VECTOR4 change = Vector4Scale(e, dv * factor);
        if (aFixed) {
            velocities[b] = Vector4Subtract(velocities[b], change);
        } else if (bFixed) {
            velocities[a] = Vector4Add(velocities[a], change);
        } else {
            velocities[a] = Vector4Add(velocities[a], Vector4Scale(change, 0.5f));
            velocities[b] = Vector4Subtract(velocities[b], Vector4Scale(change, 0.5f));
        }
    }
}

bool LimitChainStretch(const S_CLOTH_CHAIN& chain, S_CLOTH_CHAIN_LINK* links, S_VECTOR4* positions,
                       u32 fixedCount, float limit) {
    S_CLOTH_CHAIN_LINK* l = links + chain.firstLink;
    bool moved = false;
    bool limiting = false;
    for (u32 i = 0; i + 1 < chain.linkCount; ++i) {
        positions[l[i].node].w = 1.0f;
        if (!limiting && l[i].stretch > limit * l[i].restLength) {
            limiting = true;
        }
        if (limiting && static_cast<u32>(l[i + 1].node) >= fixedCount) {
            const S_VECTOR4& p = positions[l[i].node];
            positions[l[i + 1].node] = Vector4Add(p, Vector4Scale(l[i].direction, l[i].restLength));
            positions[l[i + 1].node].w = 1.0f;
            l[i].stretch = 0.0f;
            moved = true;
        }
    }
    if (chain.linkCount > 0) {
        positions[l[chain.linkCount - 1].node].w = 1.0f;
    }
    return moved;
}

CClothNodeController::CClothNodeController(IMemoryAllocator* allocator, const IModelAttachment* modelObject,
                                           u32 rootJoint, bool locked)
    : CClothController(allocator, modelObject, rootJoint, locked) {}

namespace {

EClothBuildError BuildChains(std::vector<S_CLOTH_CHAIN>* chains, std::vector<S_CLOTH_CHAIN_LINK>* links,
                             u32 chainCount, u32 fixedCount, u32 nodeCount,
                             const S_CLOTH_NODE_LINK* nodeLinks, const s32* starts, bool column) {
    for (u32 c = 0; c < chainCount; ++c) {
        const s32 start = starts[c];
        S_CLOTH_CHAIN chain{static_cast<u32>(start) < fixedCount ? kChainFirstFixed : 0u,
                            static_cast<u32>(links->size()), 0};
        s32 node = start;
        for (;;) {
            if (chain.linkCount >= nodeCount) {
                return EClothBuildError::ChainLoop;
            }
            const S_CLOTH_NODE_LINK& link = nodeLinks[node];
            links->push_back(S_CLOTH_CHAIN_LINK{S_VECTOR4{0.0f, 0.0f, 0.0f, 0.0f}, 0.0f,
                                                RestToNext(link, column), 0.0f, node});
            ++chain.linkCount;
            const s32 next = NextNode(link, column);
            if (next < 0) {
                break;
            }
            if (next == start) {
                chain.chainFlags |= kChainClosed;
                break;
            }
            node = next;
        }
        chains->push_back(chain);
    }
    return EClothBuildError::None;
}

} // namespace

EClothBuildError BuildColumnChains(std::vector<S_CLOTH_CHAIN>* chains, std::vector<S_CLOTH_CHAIN_LINK>* links,
                                   u32 chainCount, u32 fixedCount, u32 nodeCount,
                                   const S_CLOTH_NODE_LINK* nodeLinks, const s32* starts) {
    return BuildChains(chains, links, chainCount, fixedCount, nodeCount, nodeLinks, starts, true);
}

EClothBuildError BuildRowChains(std::vector<S_CLOTH_CHAIN>* chains, std::vector<S_CLOTH_CHAIN_LINK>* links,
                                u32 chainCount, u32 fixedCount, u32 nodeCount,
                                const S_CLOTH_NODE_LINK* nodeLinks, const s32* starts) {
    return BuildChains(chains, links, chainCount, fixedCount, nodeCount, nodeLinks, starts, false);
}

void CalcNodeBounds(const S_VECTOR4* positions, u32 count, S_VECTOR4* outMin, S_VECTOR4* outMax,
                    S_VECTOR4* outSize) {
    if (count == 0) {
        return;
    }
    S_VECTOR4 mn = positions[0];
    S_VECTOR4 mx = positions[0];
    for (u32 i = 1; i < count; ++i) {
        mn = S_VECTOR4{std::min(mn.x, positions[i].x), std::min(mn.y, positions[i].y),
                       std::min(mn.z, positions[i].z), 0.0f};
        mx = S_VECTOR4{std::max(mx.x, positions[i].x), std::max(mx.y, positions[i].y),
                       std::max(mx.z, positions[i].z), 0.0f};
    }
    const S_VECTOR4 size{(mx.x - mn.x) * 1.1f, (mx.y - mn.y) * 1.1f, (mx.z - mn.z) * 1.1f, 0.0f};
    const S_VECTOR4 centre{(mx.x + mn.x) * 0.5f, (mx.y + mn.y) * 0.5f, (mx.z + mn.z) * 0.5f, 0.0f};
    *outMin = S_VECTOR4{centre.x - size.x * 0.5f, centre.y - size.y * 0.5f, centre.z - size.z * 0.5f, 1.0f};
    *outMax = S_VECTOR4{centre.x + size.x * 0.5f, centre.y + size.y * 0.5f, centre.z + size.z * 0.5f, 1.0f};
    if (outSize != nullptr) {
        *outSize = size;
    }
}

void TransformBounds(const S_VECTOR4& min, const S_VECTOR4& max, const S_MATRIX& m, S_VECTOR4* outMin,
                     S_VECTOR4* outMax) {
    for (u32 c = 0; c < 8; ++c) {
        const S_VECTOR4 local{(c & 1u) != 0 ? max.x : min.x, (c & 2u) != 0 ? max.y : min.y,
                              (c & 4u) != 0 ? max.z : min.z, 1.0f};
        const S_VECTOR4 w = Vector4Transform(local, &m);
        if (c == 0) {
            *outMin = w;
            *outMax = w;
        }
        *outMin =
            S_VECTOR4{std::min(outMin->x, w.x), std::min(outMin->y, w.y), std::min(outMin->z, w.z), 1.0f};
        *outMax =
            S_VECTOR4{std::max(outMax->x, w.x), std::max(outMax->y, w.y), std::max(outMax->z, w.z), 1.0f};
    }
}

void CClothNodeController::GetBounds(S_VECTOR4* outMin, S_VECTOR4* outMax, bool toWorld) const {
    if (!toWorld) {
        *outMin = m_boundsMin;
        *outMax = m_boundsMax;
        return;
    }
    TransformBounds(m_boundsMin, m_boundsMax, GetRootMatrix(), outMin, outMax);
}

CClothNodeController* CClothNodeController::Create(const S_CLOTH_NODE_PARAM& param,
                                                   IMemoryAllocator* allocator,
                                                   const IModelAttachment* modelObject, bool locked,
                                                   EClothBuildError* error) {
    EClothBuildError reason = CheckParam(param);
    if (reason == EClothBuildError::None) {
        auto* controller =
            new (std::nothrow) CClothNodeController(allocator, modelObject, param.rootJoint, locked);
        if (controller == nullptr) {
            reason = EClothBuildError::OutOfMemory;
        } else {
            reason = controller->Build(param);
            if (reason == EClothBuildError::None) {
                *error = reason;
                return controller;
            }
            controller->Release();
        }
    }
    DebugLog(E_DEBUG_LOG_LEVEL_WAR1_R, 0, __FILE__, __LINE__, "cloth", "node cloth refused: %s",
             ClothBuildErrorText(reason));
    *error = reason;
    return nullptr;
}

EClothBuildError CClothNodeController::Build(const S_CLOTH_NODE_PARAM& p) {
    const u32 n = p.nodeCount;
    stepRate = static_cast<float>(p.rateSteps) * p.rateBase;
    airDrag = (p.airDrag - p.surfaceDrag) * 30.0f;
    surfaceDrag = p.surfaceDrag * 30.0f;
    contactSlide = p.contactSlide;
    settleTime = p.settleTime;
    settleStep = p.settleStep;
    stretchLimit = p.maxStretch - 1.0f;
    chainStiffness = p.chainStiffness;
    windAttenuation = p.windAttenuation;
    gustStrength = p.gustStrength;
    gustScale = p.gustScale;
    gravity = Vector4Scale(gravity, p.gravityScale);
    m_nodeCount = n;
    m_fixedCount = p.fixedCount;
    try {
        m_rest.assign(p.restPositions, p.restPositions + n);
        m_current.resize(n);
        m_velocities.resize(n);
        m_forces.resize(n);
        m_normals.resize(n);
        m_contacts.resize(n);
        m_linkRecords.assign(p.links, p.links + n);
        m_rowChainCount = p.rowChainCount;
        EClothBuildError chainError = BuildColumnChains(&m_chains, &m_links, p.columnChainCount, p.fixedCount,
                                                        n, p.links, p.chainStarts);
        if (chainError == EClothBuildError::None) {
            chainError = BuildRowChains(&m_chains, &m_links, p.rowChainCount, p.fixedCount, n, p.links,
                                        p.chainStarts + p.columnChainCount);
        }
        if (chainError != EClothBuildError::None) {
            return chainError;
        }
        const S_CLOTH_CONSTRAINT_COUNTS counts = CountConstraints(p);
        m_springs.reserve(counts.springs);
        m_quads.reserve(counts.quads);
        m_aligns.reserve(counts.aligns);
        m_restNormals.assign(p.fixedCount, S_VECTOR4{0.0f, 0.0f, 0.0f, 0.0f});
        if (p.skins != nullptr && p.bones != nullptr) {
            m_skins.assign(p.skins, p.skins + p.fixedCount);
            m_boneEntries.assign(p.bones->entries, p.bones->entries + p.bones->count);
            m_inverseBinds.assign(p.bones->inverseBinds, p.bones->inverseBinds + p.bones->inverseBindCount);
            m_palette.resize(p.bones->count);
            m_skinned.resize(p.fixedCount);
        }
        for (u32 j = 0; p.skins != nullptr && j < p.fixedCount; ++j) {
            m_restNormals[j] = S_VECTOR4{p.skins[j].normal.x, p.skins[j].normal.y, p.skins[j].normal.z, 0.0f};
        }
        for (u32 i = p.fixedCount; i < n; ++i) {
            const S_CLOTH_NODE_LINK& l = p.links[i];
            if (p.rowBend > 0.0f && l.rowPrev >= 0 && l.rowNext >= 0) {
                InitBendSpring(l.rowPrev, l.rowNext, static_cast<s32>(i), p.rowBend * 4900.0f);
            }
            if (p.columnBend > 0.0f && l.parent >= 0 && l.child >= 0) {
                InitBendSpring(l.parent, l.child, static_cast<s32>(i), p.columnBend * 4900.0f);
            }
            if (p.quadShear > 0.0f) {
                AddQuadSpring(static_cast<s32>(i), p.quadShear * 4900.0f);
            }
        }
        for (u32 j = 0; p.alignFixedEdges != 0 && j < p.fixedCount; ++j) {
            const S_CLOTH_NODE_LINK& l = p.links[j];
            const s32 node = static_cast<s32>(j);
            if (p.columnBend > 0.0f) {
                AddAlignSpring(node, l.rowPrev, l.rowNext, l.parent, l.child, p.columnBend * 4900.0f);
            }
            if (p.rowBend > 0.0f) {
                AddAlignSpring(node, l.parent, l.child, l.rowNext, l.rowPrev, p.rowBend * 4900.0f);
            }
        }
    } catch (const std::bad_alloc&) {
        return EClothBuildError::OutOfMemory;
    }
    PlaceAtRest();
    return EClothBuildError::None;
}

void CClothNodeController::InitBendSpring(s32 a, s32 b, s32 mid, float stiffness) {
    const float l = Vector3Length(Sub3(m_rest[b], m_rest[a]));
    const float path =
        Vector3Length(Sub3(m_rest[mid], m_rest[a])) + Vector3Length(Sub3(m_rest[b], m_rest[mid]));
    // Coincident rest nodes give no usable spring.
    if (!(path > 0.0f) || !(l > 0.0f)) {
        return;
    }
    const float k = stiffness * l / (path * path);
    m_springs.push_back(S_CLOTH_BEND_SPRING{static_cast<s16>(a), static_cast<s16>(b), static_cast<s16>(mid),
                                            k, std::sqrt(2.0f * k)});
}

S_CLOTH_CONSTRAINT_COUNTS CountConstraints(const S_CLOTH_NODE_PARAM& p) {
    S_CLOTH_CONSTRAINT_COUNTS counts{0, 0, 0};
    const s32 fixed = static_cast<s32>(p.fixedCount);
    for (u32 i = 0; p.links != nullptr && i < p.nodeCount; ++i) {
        const S_CLOTH_NODE_LINK& l = p.links[i];
        if (p.rowBend != 0.0f && l.rowPrev >= 0 && l.rowNext >= 0 &&
            (l.rowPrev > fixed || l.rowNext > fixed)) {
            ++counts.springs;
        }
        if (p.columnBend != 0.0f && l.parent >= 0 && l.child >= 0 && (l.parent > fixed || l.child > fixed)) {
            ++counts.springs;
        }
        if (p.quadShear != 0.0f && l.rowNext >= 0 && l.child >= 0 && p.links[l.rowNext].child >= 0 &&
            p.links[l.child].rowNext >= 0) {
            ++counts.quads;
        }
    }
    if (p.alignFixedEdges != 0) {
        counts.aligns = (p.rowBend != 0.0f ? p.fixedCount : 0u) + (p.columnBend != 0.0f ? p.fixedCount : 0u);
    }
    return counts;
}

void CClothNodeController::AddQuadSpring(s32 i, float stiffness) {
    const S_CLOTH_NODE_LINK* l = m_linkRecords.data();
    const s32 side = l[i].rowNext;
    const s32 below = l[i].child;
    if (side < 0 || below < 0) {
        return;
    }
    const s32 d = l[side].child;
    const s32 e = l[below].rowNext;
    if (d < 0 || e < 0) {
        return;
    }
    s32 opposite = d;
    if (d != e && l[d].rowPrev < 0) {
        // Along the row below until a node hangs from something; the walk is bounded by the node count.
        opposite = e;
        for (u32 steps = 0; opposite >= 0 && l[opposite].parent < 0; ++steps) {
            if (steps >= m_nodeCount) {
                return;
            }
            opposite = l[opposite].rowNext;
        }
        if (opposite < 0) {
            return;
        }
    }
    InitQuadSpring(i, side, below, opposite, stiffness);
}

void CClothNodeController::InitQuadSpring(s32 origin, s32 side, s32 below, s32 opposite, float stiffness) {
    const S_VECTOR4* p = m_rest.data();
    const auto dist = [p](s32 a, s32 b) { return Vector3Length(Sub3(p[a], p[b])); };
    const float d1 = dist(opposite, origin);
    const float d2 = dist(below, side);
    // A cell with a zero diagonal has no shape to hold.
    if (!(d1 > 0.0f) || !(d2 > 0.0f)) {
        return;
    }
    S_CLOTH_QUAD_SPRING q{};
    q.origin = static_cast<s16>(origin);
    q.side = static_cast<s16>(side);
    q.below = static_cast<s16>(below);
    q.opposite = static_cast<s16>(opposite);
    // Each weight turns the two edges at a corner into half of the diagonal that the corner's spring term
    // estimates, so that a cell at rest feels no force (see docs/cloth.md).
    const float atOrigin = dist(below, origin) + dist(side, origin);
    const float atSide = dist(origin, side) + dist(opposite, side);
    const float atBelow = dist(origin, below) + dist(opposite, below);
    const float atOpposite = dist(below, opposite) + dist(side, opposite);
    if (!(atOrigin > 0.0f) || !(atSide > 0.0f) || !(atBelow > 0.0f) || !(atOpposite > 0.0f)) {
        return;
    }
    q.originWeight = 0.5f * d1 / atOrigin;
    q.oppositeWeight = 0.5f * d1 / atOpposite;
    q.sideWeight = 0.5f * d2 / atSide;
    q.belowWeight = 0.5f * d2 / atBelow;
    q.k = stiffness * std::min(0.5f / d1, 0.5f / d2);
    q.c = std::sqrt(2.0f * q.k);
    m_quads.push_back(q);
}

void CClothNodeController::AddAlignSpring(s32 j, s32 edgeA, s32 edgeB, s32 otherA, s32 otherB,
                                          float stiffness) {
    const s32 other = otherB >= 0 ? otherB : otherA;
    if (other < 0) {
        return;
    }
    if (edgeA < 0) {
        if (edgeB < 0) {
            return;
        }
        edgeA = j;
    }
    if (edgeB < 0) {
        edgeB = j;
    }
    if (other < static_cast<s32>(m_fixedCount)) {
        return;
    }
    const S_VECTOR4 e = Sub3(m_rest[other], m_rest[j]);
    const float length = Vector3Length(e);
    if (!(length > 0.0f)) {
        return;
    }
    const S_VECTOR4 n = Cross(e, Sub3(m_rest[edgeB], m_rest[edgeA]));
    // The record's normal agrees with the fixed node's rest normal.
    if (Vector3Dot(n, m_restNormals[static_cast<u32>(j)]) < 0.0f) {
        std::swap(edgeA, edgeB);
    }
    const float k = stiffness / length;
    m_aligns.push_back(S_CLOTH_ALIGN_SPRING{static_cast<s16>(j), static_cast<s16>(other),
                                            static_cast<s16>(edgeA), static_cast<s16>(edgeB), k,
                                            std::sqrt(4.0f * k)});
}

void CClothNodeController::ApplySprings() {
    const S_VECTOR4* p = m_current.data();
    const S_VECTOR4* v = m_velocities.data();
    S_VECTOR4* f = m_forces.data();
    for (const S_CLOTH_BEND_SPRING& s : m_springs) {
        const S_VECTOR4 d = Sub3(p[s.a], p[s.b]);
        const float l = std::sqrt(Vector3LengthSquared(d) + 1e-6f);
        const S_VECTOR4 e = Vector4Scale(d, 1.0f / l);
        const float path = Vector3Length(Sub3(p[s.mid], p[s.a])) + Vector3Length(Sub3(p[s.mid], p[s.b]));
        // A scaled cloth weighs each spring by its middle node's depth.
        const float scale = stiffnessScale > 0.0f ? NodeStiffnessFactor(s.mid) : 1.0f;
        const float root = stiffnessScale > 0.0f ? std::sqrt(scale) : 1.0f;
        const float force = scale * s.k * (path - l) - root * s.c * Vector3Dot(Sub3(v[s.a], v[s.b]), e);
        f[s.a] = Vector4Add(f[s.a], Vector4Scale(e, force));
        f[s.b] = Vector4Subtract(f[s.b], Vector4Scale(e, force));
    }
    const auto scaleOf = [this](s32 node) {
        return stiffnessScale > 0.0f ? NodeStiffnessFactor(node) : 1.0f;
    };
    const auto dist = [p](s32 a, s32 b) { return Vector3Length(Sub3(p[a], p[b])); };
    for (const S_CLOTH_QUAD_SPRING& q : m_quads) {
        const float scale = scaleOf(q.origin);
        const float root = stiffnessScale > 0.0f ? std::sqrt(scale) : 1.0f;
        const float eA = dist(q.below, q.origin);
        const float eB = dist(q.side, q.origin);
        const float eC = dist(q.opposite, q.side);
        const float eD = dist(q.opposite, q.below);
        const S_VECTOR4 d1 = Sub3(p[q.origin], p[q.opposite]);
        const float l1 = std::sqrt(Vector3LengthSquared(d1) + 1e-6f);
        const S_VECTOR4 e1 = Vector4Scale(d1, 1.0f / l1);
        const float f1 = scale * q.k * ((eD + eC) * q.oppositeWeight + (eB + eA) * q.originWeight - l1) -
                         root * q.c * Vector3Dot(Sub3(v[q.origin], v[q.opposite]), e1);
        f[q.origin] = Vector4Add(f[q.origin], Vector4Scale(e1, f1));
        f[q.opposite] = Vector4Subtract(f[q.opposite], Vector4Scale(e1, f1));
        const S_VECTOR4 d2 = Sub3(p[q.side], p[q.below]);
        const float l2 = std::sqrt(Vector3LengthSquared(d2) + 1e-6f);
        const S_VECTOR4 e2 = Vector4Scale(d2, 1.0f / l2);
        const float f2 = scale * q.k * ((eC + eB) * q.sideWeight + (eD + eA) * q.belowWeight - l2) -
                         root * q.c * Vector3Dot(Sub3(v[q.side], v[q.below]), e2);
        f[q.side] = Vector4Add(f[q.side], Vector4Scale(e2, f2));
        f[q.below] = Vector4Subtract(f[q.below], Vector4Scale(e2, f2));
    }
    for (const S_CLOTH_ALIGN_SPRING& a : m_aligns) {
        const float scale = scaleOf(a.fixed);
        const float root = stiffnessScale > 0.0f ? std::sqrt(scale) : 1.0f;
        const S_VECTOR4 e = Sub3(p[a.other], p[a.fixed]);
        S_VECTOR4 m = Cross(e, Sub3(p[a.edgeB], p[a.edgeA]));
        m = Vector4Scale(m, 1.0f / std::sqrt(Vector3LengthSquared(m) + 1e-6f));
        const S_VECTOR4& normal = m_normals[static_cast<u32>(a.fixed)];
        const float strength = scale * a.k / std::sqrt(std::fabs(Vector3Dot(m, normal) + 1.0f) + 1e-6f);
        S_VECTOR4 g = Vector4Scale(Cross(Cross(m, normal), e), strength);
        g = Vector4Subtract(g, Vector4Scale(Vector4Subtract(v[a.other], v[a.fixed]), root * a.c));
        f[a.fixed] = Vector4Subtract(f[a.fixed], g);
        f[a.other] = Vector4Add(f[a.other], g);
    }
}

void CClothNodeController::PlaceAtRest() {
    for (u32 i = 0; i < m_nodeCount; ++i) {
        m_current[i] = m_rest[i];
        m_current[i].w = 1.0f;
        m_velocities[i] = S_VECTOR4{0.0f, 0.0f, 0.0f, 0.0f};
    }
    // The fixed nodes follow the root unturned, so their normals stay the rest normals.
    for (u32 i = 0; i < m_fixedCount && i < m_restNormals.size(); ++i) {
        m_normals[i] = m_restNormals[i];
    }
}

bool CClothNodeController::StateIsFinite() const {
    for (u32 i = 0; i < m_nodeCount; ++i) {
        if (!FiniteVector(m_current[i]) || !FiniteVector(m_velocities[i])) {
            return false;
        }
    }
    return true;
}

bool CClothNodeController::SkinFixedNodes(S_VECTOR4* outPositions, S_VECTOR4* outNormals,
                                          const S_CLOTH_FRAME_INPUT* frameInput) {
    const IModelAttachment* model = ModelObject();
    const bool fromRecord =
        frameInput != nullptr && frameInput->rootMatrixAddress != nullptr &&
        (frameInput->jointMatrices != nullptr || frameInput->secondJointMatrices != nullptr);
    if (m_skins.empty() || (model == nullptr && !fromRecord)) {
        return false;
    }
    // The palette: inverse bind x the joint's world matrix x the root's inverse (row vectors). A frame
    // record's arrays are read where they hold the joint; the model object answers the rest.
    S_MATRIX rootInverse = MatrixIdentity();
    if (fromRecord) {
        S_MATRIX root = *frameInput->rootMatrixAddress;
        root.r[0].w = root.r[1].w = root.r[2].w = 0.0f;
        root.r[3].w = 1.0f;
        if (!MatrixInverseAffine(&rootInverse, &root)) {
            rootInverse = MatrixIdentity();
        }
    } else {
        model->GetJointInverseMatrix(RootJoint(), &rootInverse);
    }
    for (size_t e = 0; e < m_boneEntries.size(); ++e) {
        const S_CLOTH_BONE_ENTRY& entry = m_boneEntries[e];
        const S_MATRIX& inverseBind = m_inverseBinds[entry.bone & 0x7FFFFFFF];
        S_MATRIX boneWorld;
        S_MATRIX joint;
        if (fromRecord && FrameJointMatrix(*frameInput, static_cast<u32>(entry.joint), &joint)) {
            boneWorld = MatrixMultiply(inverseBind, &joint);
        } else if (model != nullptr) {
            model->MultiplyByJointMatrix(static_cast<u32>(entry.joint), &inverseBind, &boneWorld);
        } else {
            return false; // neither source knows the joint: the fixed nodes keep their place
        }
        m_palette[e] = MatrixMultiply(boneWorld, &rootInverse);
    }
    for (u32 i = 0; i < m_fixedCount; ++i) {
        const S_CLOTH_NODE_SKIN& skin = m_skins[i];
        S_MATRIX m = m_palette[skin.joints[0]];
        if (skin.jointCount >= 2) {
            for (int r = 0; r < 4; ++r) {
                m.r[r] = S_VECTOR4{0.0f, 0.0f, 0.0f, 0.0f};
            }
            for (u32 k = 0; k < skin.jointCount; ++k) {
                const S_MATRIX& b = m_palette[skin.joints[k]];
                for (int r = 0; r < 4; ++r) {
                    m.r[r] = Vector4Add(m.r[r], Vector4Scale(b.r[r], skin.weights[k]));
                }
            }
        }
        outPositions[i] = Vector4Transform(m_rest[i], &m);
        S_VECTOR4 n = Vector4Transform(S_VECTOR4{skin.normal.x, skin.normal.y, skin.normal.z, 0.0f}, &m);
        const float length = Vector3Length(n);
        n = length * length > kTinySq ? Vector4Scale(n, 1.0f / length) : S_VECTOR4{0.0f, 0.0f, 0.0f, 0.0f};
        outNormals[i] = S_VECTOR4{n.x, n.y, n.z, skin.normal.w};
    }
    return true;
}

void CClothNodeController::SkinFixedNodes(float dt, const S_CLOTH_FRAME_INPUT* frameInput) {
    // Without skinning the fixed nodes keep their rest place in the root's frame.
    const bool skinned = SkinFixedNodes(m_skinned.data(), m_normals.data(), frameInput);
    for (u32 i = 0; i < m_fixedCount; ++i) {
        const S_VECTOR4 p = skinned ? m_skinned[i] : m_rest[i];
        const S_VECTOR4 at{p.x, p.y, p.z, 1.0f};
        m_velocities[i] = Vector4Scale(Sub3(at, m_current[i]), 1.0f / dt);
        m_current[i] = at;
    }
}

void CClothNodeController::Update(float dt, const S_CLOTH_FRAME_INPUT* frameInput) {
    if (!(dt > 0.0f) || (GetFlags() & kClothSuspended) != 0) {
        TrackRootVelocity(dt, frameInput);
        return;
    }
    if ((GetFlags() & kClothResetScaled) != 0) {
        Reset(frameInput, true, dt);
        ChangeFlags(0, kClothResetScaled);
    } else if ((GetFlags() & kClothResetPending) != 0) {
        Reset(frameInput, false, dt);
    } else {
        SkinFixedNodes(dt, frameInput);
        if (updateMode == 0) {
            TrackRootVelocity(dt, frameInput);
        } else if (updateMode == 1) {
            StepOnce(frameInput, dt);
        } else {
            StepFixedRate(frameInput, dt);
        }
    }
    if (!StateIsFinite()) {
        // A non-finite node would spread through the chains and springs: start again from the rest pose.
        DebugLog(E_DEBUG_LOG_LEVEL_WAR1_R, 0, __FILE__, __LINE__, "cloth",
                 "node cloth produced a non-finite state; back to its rest pose");
        ++m_nonFiniteResets;
        PlaceAtRest();
        ResetRoot(frameInput);
        stepCarry = 0.0f;
    }
}

u32 CClothNodeController::PrepareColliders(float duration, u32 steps, const S_CLOTH_FRAME_INPUT* frameInput) {
    if (!HasEnabledCollider()) {
        return 0;
    }
    const u32 count = GetColliderCount();
    if (m_colliderSteps.size() < count) {
        try {
            m_colliderSteps.resize(count);
        } catch (const std::bad_alloc&) {
            return 0; // this update runs without colliders rather than not at all
        }
    }
    BuildColliderSteps(m_colliderSteps.data(), duration, steps, frameInput);
    return count;
}

void CClothNodeController::StepFixedRate(const S_CLOTH_FRAME_INPUT* frameInput, float dt) {
    u8 resetOut = 0;
    S_CLOTH_INERTIA inertia;
    if (!TrackRootMotion(&inertia, dt, 1.0f / dt, frameInput, &resetOut)) {
        Reset(frameInput, resetOut != 0, dt);
        return;
    }
    const u64 steps = ClothStepCount(stepRate, dt, &stepCarry);
    if (steps == 0) {
        return;
    }
    const float h = 1.0f / stepRate;
    const u32 colliders =
        PrepareColliders(static_cast<float>(steps) * h,
                         steps > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<u32>(steps), frameInput);
    if (windAttenuation > 0.0f && windAttenuation <= 1.0f) {
        inertia.wind = Vector4Scale(inertia.wind, 1.0f - windAttenuation);
    }
    for (u64 s = 0; s < steps; ++s) {
        Step(inertia, h, stepRate, true, colliders);
        AdvanceInertia(&inertia, h);
    }
    if ((GetFlags() & kClothBoundsEachStep) != 0) {
        CalcNodeBounds(m_current.data(), m_nodeCount, &m_boundsMin, &m_boundsMax, nullptr);
    }
    for (u32 i = 0; i < m_fixedCount; ++i) {
        m_velocities[i] = S_VECTOR4{0.0f, 0.0f, 0.0f, 0.0f};
    }
}

void CClothNodeController::StepOnce(const S_CLOTH_FRAME_INPUT* frameInput, float dt) {
    u8 resetOut = 0;
    S_CLOTH_INERTIA inertia;
    if (!TrackRootMotion(&inertia, dt, 1.0f / dt, frameInput, &resetOut)) {
        Reset(frameInput, resetOut != 0, dt);
        return;
    }
    const u32 colliders = PrepareColliders(dt, 1, frameInput);
    Step(inertia, dt, 1.0f / dt, false, colliders);
    stepCarry = 0.0f;
}

void CClothNodeController::CalcFreeNodeNormals() {
    const S_VECTOR4* p = m_current.data();
    for (u32 i = m_fixedCount; i < m_nodeCount; ++i) {
        const S_CLOTH_NODE_LINK& l = m_linkRecords[i];
        const auto at = [&](s32 index) { return index >= 0 ? p[index] : p[i]; };
        S_VECTOR4 n = Cross(Sub3(at(l.rowNext), at(l.rowPrev)), Sub3(at(l.child), at(l.parent)));
        const float lengthSq = Vector3LengthSquared(n);
        m_normals[i] = lengthSq > kTinySq ? Vector4Scale(n, 1.0f / std::sqrt(lengthSq))
                                          : S_VECTOR4{0.0f, 0.0f, 0.0f, 0.0f};
    }
}

void CClothNodeController::Step(const S_CLOTH_INERTIA& inertia, float h, float invH, bool full,
                                u32 colliders) {
    S_VECTOR4* p = m_current.data();
    S_VECTOR4* v = m_velocities.data();
    CalcFreeNodeNormals();
    simTime += h;

    // External and inertial accelerations of the free nodes; single steps ask no outside force.
    const bool callback = full && (GetFlags() & kClothForceCallback) != 0 && forceCallback != nullptr;
    for (u32 i = m_fixedCount; i < m_nodeCount; ++i) {
        const S_VECTOR4& w = inertia.previousAngularVelocity;
        const S_VECTOR4 a =
            Sub3(Sub3(Sub3(inertia.gravityLessAcceleration, Cross(inertia.angularAcceleration, p[i])),
                      Cross(w, Cross(w, p[i]))),
                 Vector4Scale(Cross(w, v[i]), 2.0f));
        const S_VECTOR4 u =
            Vector4Add(Vector4Add(Sub3(inertia.previousLinearVelocity, S_VECTOR4{}), Cross(w, p[i])), v[i]);
        S_VECTOR4 wind = inertia.wind;
        if (Vector3LengthSquared(wind) > 1e-6f && gustStrength > 0.0f) {
            // The noise field is taken in world space and drifts with the wind, so gusts travel across the
            // cloth.
            const S_MATRIX& root = GetRootMatrix();
            const S_VECTOR4 world = Vector4Transform(S_VECTOR4{p[i].x, p[i].y, p[i].z, 1.0f}, &root);
            const S_VECTOR4 drift = Vector4Transform(S_VECTOR4{wind.x, wind.y, wind.z, 0.0f}, &root);
            const S_VECTOR4 q = Vector4Scale(Sub3(world, Vector4Scale(drift, simTime)), gustScale * 0.01f);
            wind = ApplyGust(wind, m_normals[i], ClothGradientNoise(q.x, q.y, q.z), gustStrength);
        }
        if (callback) {
            // The outside force is asked at the node's world position and blows in world space.
            const S_MATRIX& root = GetRootMatrix();
            const S_VECTOR4 world = Vector4Transform(S_VECTOR4{p[i].x, p[i].y, p[i].z, 1.0f}, &root);
            const S_VECTOR4 out = forceCallback(world, forceUserData);
            const S_MATRIX& inverse = GetRootInverse();
            wind = Vector4Add(wind, Vector4Transform(S_VECTOR4{out.x, out.y, out.z, 0.0f}, &inverse));
            wind.w = 0.0f;
        }
        const S_VECTOR4 d = Sub3(u, wind);
        const S_VECTOR4 dn = Vector4Scale(m_normals[i], Vector3Dot(m_normals[i], d));
        S_VECTOR4 f = Sub3(Sub3(a, Vector4Scale(dn, airDrag)), Vector4Scale(Sub3(d, dn), surfaceDrag));
        m_forces[i] = f;
    }
    for (u32 i = 0; i < m_fixedCount; ++i) {
        m_forces[i] = S_VECTOR4{0.0f, 0.0f, 0.0f, 0.0f};
    }
    if (stiffnessScale > 0.0f) {
        ApplyScaledExternalForces();
    }
    if (full) {
        ApplySprings();
    }
    PredictPositions(h);
    for (const S_CLOTH_CHAIN& chain : m_chains) {
        ProjectChainPositions(chain, m_links.data(), v, m_fixedCount, chainStiffness);
    }
    if (colliders > 0) {
        CollideNodes(colliders);
    }
    CommitPositions(invH);
    if (!full) {
        return;
    }
    if ((GetFlags() & kClothNodeSpeedLimit) != 0 && nodeSpeedLimit > 1.0f) {
        for (u32 i = 0; i < m_nodeCount; ++i) {
            const float speed = Vector3Length(v[i]);
            if (speed > nodeSpeedLimit && speed > 1.1920929e-05f) {
                v[i] = Vector4Scale(v[i], nodeSpeedLimit / speed);
            }
        }
    }
    for (const S_CLOTH_CHAIN& chain : m_chains) {
        UpdateChainLinks(chain, m_links.data(), p);
        ProjectChainVelocities(chain, m_links.data(), v, m_fixedCount, chainStiffness);
        LimitChainStretch(chain, m_links.data(), p, m_fixedCount, stretchLimit);
    }
}

void CClothNodeController::ApplyScaledExternalForces() {
    for (u32 i = m_fixedCount; i < m_nodeCount; ++i) {
        m_forces[i] = Vector4Scale(m_forces[i], NodeStiffnessFactor(static_cast<s32>(i)));
    }
}

void CClothNodeController::PredictPositions(float h) {
    // In place of the velocities: fixed nodes stay, free nodes move by (v + F h) h.
    S_VECTOR4* p = m_current.data();
    S_VECTOR4* v = m_velocities.data();
    for (u32 i = 0; i < m_nodeCount; ++i) {
        if (i < m_fixedCount) {
            v[i] = p[i];
        } else {
            S_VECTOR4 moved = Vector4Add(v[i], Vector4Scale(m_forces[i], h));
            v[i] = Vector4Add(p[i], Vector4Scale(moved, h));
            v[i].w = 1.0f;
        }
    }
}

void CClothNodeController::CommitPositions(float invH) {
    // Velocities from the displacement, then the positions.
    S_VECTOR4* p = m_current.data();
    S_VECTOR4* v = m_velocities.data();
    for (u32 i = 0; i < m_nodeCount; ++i) {
        const S_VECTOR4 predicted = v[i];
        v[i] = Vector4Scale(Sub3(predicted, p[i]), invH);
        p[i] = S_VECTOR4{predicted.x, predicted.y, predicted.z, 1.0f};
    }
}

void CClothNodeController::SetStiffnessCurve(const float* values, u32 count) {
    if (values == nullptr || count == 0) {
        return;
    }
    curveCount = count < kMaxCurve ? count : kMaxCurve;
    for (u32 i = 0; i < curveCount; ++i) {
        curve[i] = values[i];
    }
}

float CClothNodeController::NodeStiffnessFactor(s32 node) const {
    const u32 rows = m_rowChainCount;
    if (rows <= 1) {
        return stiffnessScale;
    }
    u32 depth = 0;
    // The parent walk ends at a root, at a bad index, or after every node once (a loop in the links).
    for (s32 n = node; n >= 0 && static_cast<u32>(n) < m_nodeCount && depth <= m_nodeCount;
         n = m_linkRecords[static_cast<u32>(n)].parent) {
        ++depth;
    }
    float value = curve[curveCount - 1];
    if (depth < rows - 1) {
        const float t =
            static_cast<float>(curveCount - 1) * static_cast<float>(depth) / static_cast<float>(rows - 1);
        const u32 i = static_cast<u32>(t);
        const float f = t - static_cast<float>(i);
        value = i + 1 < curveCount ? (1.0f - f) * curve[i] + f * curve[i + 1] : curve[curveCount - 1];
    }
    return value * stiffnessScale;
}

void CClothNodeController::PushNodesOutOfColliders(u32 colliders) {
    for (u32 c = 0; c < colliders; ++c) {
        S_CLOTH_COLLIDER_STEP& record = m_colliderSteps[c];
        if (record.rate < 0.0f) {
            continue;
        }
        AdvanceColliderStep(&record);
        // The capsule has no push-out: its contact in the first steps takes the nodes out.
        if (HasShapeTest(record.shapeKind)) {
            for (u32 i = m_fixedCount; i < m_nodeCount; ++i) {
                PushPointOutOfShape(&m_current[i], record);
            }
        }
    }
}

void CClothNodeController::CollideNodes(u32 colliders) {
    S_VECTOR4* p = m_current.data();
    S_VECTOR4* predicted = m_velocities.data();
    for (u32 i = m_fixedCount; i < m_nodeCount; ++i) {
        m_contacts[i].point = S_VECTOR4{0.0f, 0.0f, 0.0f, 0.0f};
    }
    for (u32 c = 0; c < colliders; ++c) {
        S_CLOTH_COLLIDER_STEP& record = m_colliderSteps[c];
        if (record.rate < 0.0f) {
            continue;
        }
        AdvanceColliderStep(&record);
        if (record.shapeKind == kClothColliderCapsule) {
            for (u32 i = m_fixedCount; i < m_nodeCount; ++i) {
                if (m_contacts[i].point.w == 0.0f) {
                    CollideCapsule(&m_contacts[i], p[i], predicted[i], contactSlide, record);
                }
            }
        } else if (HasShapeTest(record.shapeKind)) {
            // Every node is tested; one already put on a surface is tested from there.
            for (u32 i = m_fixedCount; i < m_nodeCount; ++i) {
                S_CLOTH_CONTACT& contact = m_contacts[i];
                CollideShape(&contact, contact.point.w != 0.0f ? contact.point : predicted[i], contactSlide,
                             record);
            }
        }
    }
    for (u32 i = m_fixedCount; i < m_nodeCount; ++i) {
        const S_CLOTH_CONTACT& contact = m_contacts[i];
        if (contact.point.w != 0.0f) {
            predicted[i] = S_VECTOR4{contact.point.x, contact.point.y, contact.point.z, 1.0f};
            p[i] = Vector4Subtract(predicted[i], contact.carried);
            p[i].w = 1.0f;
        }
    }
}

void CClothNodeController::Reset(const S_CLOTH_FRAME_INPUT* frameInput, bool fromRequest, float dt) {
    if ((GetFlags() & kClothSettling) != 0) {
        return;
    }
    SetSettling();
    RestartRoot(frameInput);
    PlaceAtRest();
    // The fixed nodes are skinned straight into place (no velocity), their normals into the scratch.
    if (SkinFixedNodes(m_skinned.data(), m_normals.data(), frameInput)) {
        for (u32 i = 0; i < m_fixedCount; ++i) {
            m_current[i] = S_VECTOR4{m_skinned[i].x, m_skinned[i].y, m_skinned[i].z, 1.0f};
        }
    }
    CalcFreeNodeNormals();
    if (collidersOn != 0) {
        // Brings the colliders' previous matrices up to the current pose, so the first sweep is short.
        PushNodesOutOfColliders(PrepareColliders(1.0f, 1, frameInput));
    }
    float total = settleTime;
    if (fromRequest && settleScale >= 0.0f) {
        total *= settleScale;
    }
    float settled = 0.0f;
    for (u32 calls = 0; total > settled && calls < kMaxSettleCalls; ++calls) {
        if (settleStep > 2.0f / stepRate) {
            StepOnce(frameInput, settleStep);
        } else {
            StepFixedRate(frameInput, settleStep);
        }
        settled += settleStep;
    }
    StepFixedRate(frameInput, dt);
    ChangeFlags(0, kClothSettling);
    ResetRoot(frameInput);
    for (u32 i = 0; i < m_nodeCount; ++i) {
        m_velocities[i] = S_VECTOR4{0.0f, 0.0f, 0.0f, 0.0f};
    }
}

} // namespace qhgl
