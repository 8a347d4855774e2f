// Occluders and portals: creation with their geometry, retirement, group membership, portal connections,
// staged fades, enumeration and the scene sweep that latches live objects and destroys retired ones; the
// entry-filed queries and the clearing of the solo and mute sets.
#include <cmath>
#include <cstring>
#include <memory>
#include <new>

#include "engine/sound/core/lock.h"
#include "engine/sound/core/system.h"
#include "engine/sound/core/voice_records.h"

namespace qhgl {

using detail::Bits;

namespace {

constexpr std::uint64_t kSlotBytes = 48;

std::uint64_t AlignUp64(std::uint64_t value, std::uint64_t alignment) {
    return (value + alignment - 1) & ~(alignment - 1);
}

bool VectorFinite(const float* v) {
    return v != nullptr && !std::isnan(v[0]) && !std::isnan(v[1]) && !std::isnan(v[2]);
}

// The prism checks of the prism emitter: a height of 0 or more, three vertices or more without NaN, one
// triangle at least and at most vertices - 2, every index inside.
bool PrismValid(float height, std::uint32_t vertexCount, const QHSLPlaneVertex* vertices,
                std::uint32_t triangleCount, const QHSLTriangle* triangles) {
    bool valid = height >= 0.0f && vertexCount >= 3 && vertices != nullptr && triangleCount >= 1 &&
                 triangleCount <= vertexCount - 2 && triangles != nullptr;
    for (std::uint32_t i = 0; valid && i < vertexCount; ++i) {
        valid = !std::isnan(vertices[i].x) && !std::isnan(vertices[i].y);
    }
    for (std::uint32_t i = 0; valid && i < triangleCount; ++i) {
        valid = triangles[i].a < vertexCount && triangles[i].b < vertexCount && triangles[i].c < vertexCount;
    }
    return valid;
}

template <class T>
QHSLIdTree<T>& TreeOf(QHSLIdTree<QHSLOccluder>& occluders, QHSLIdTree<QHSLPortal>& portals) {
    if constexpr (std::is_same_v<T, QHSLOccluder>) {
        return occluders;
    } else {
        return portals;
    }
}

// What the sweep does to a live unit: a staged fade takes effect (at once for time 0).
void Latch(QHSLSceneUnit& unit) {
    if ((unit.stagedMask & 0x3) != 0 && unit.stagedSamples == 0) {
        unit.level = (unit.stagedMask & 0x1) != 0 ? 1.0f : 0.0f;
    }
    unit.stagedMask = 0;
}

QHSLPortalLink* FindConnection(const QHSLOccluder& occluder, const QHSLPortal* portal) {
    for (QHSLMemberLink* link = occluder.portals.first; link != nullptr; link = link->next) {
        auto* connection = static_cast<QHSLPortalLink*>(link->item);
        if (connection->portal == portal) {
            return connection;
        }
    }
    return nullptr;
}

} // namespace

template <class T, class Fill>
QHSLResult CQHSLSystem::MakeSceneUnit(std::uint64_t extraBytes, std::uint32_t slotCount, Fill&& fill,
                                      std::uint32_t* out) {
    const std::uint64_t slotsAt = AlignUp64(sizeof(T), 16);
    const std::uint64_t extraAt = slotsAt + kSlotBytes * slotCount;
    const std::uint64_t size = extraAt + extraBytes;
    plat::CCriticalSectionGuard api(m_apiLock);
    void* block = size <= 0xffffffffu ? AllocateObjectMemory(static_cast<std::uint32_t>(size)) : nullptr;
    if (block == nullptr) {
        return kQHSLOutOfMemory;
    }
    auto* bytes = static_cast<std::uint8_t*>(block);
    std::memset(bytes, 0, static_cast<std::size_t>(size));
    T* object = new (block) T;
    object->unit.geometry.slotCount = slotCount;
    object->unit.geometry.slots = slotCount != 0 ? bytes + slotsAt : nullptr;
    fill(*object, bytes + extraAt);
    object->shape = &object->unit.geometry;
    object->unit.live = 1;
    object->unit.refCount.fetch_add(1, std::memory_order_acq_rel); // the creator's
    QHSLIdTree<T>& tree = TreeOf<T>(m_occluderTree, m_portalTree);
    {
        CQHSLExclusiveHold objects(m_objectLock);
        object->id =
            MakeHandle(tree, object,
                       std::is_same_v<T, QHSLOccluder> ? EQHSLHandleKind::Occluder : EQHSLHandleKind::Portal);
        tree.Insert(object);
        if constexpr (std::is_same_v<T, QHSLOccluder>) {
            m_occluderList.PushBack(object);
            m_occluderChanges.fetch_add(1, std::memory_order_acq_rel);
        } else {
            m_portalList.PushBack(object);
            m_portalChanges.fetch_add(1, std::memory_order_acq_rel);
        }
    }
    *out = object->id;
    return kQHSLOk;
}

QHSLResult CQHSLSystem::CreateOccluderBox(const float* halfExtents, std::uint32_t slotCount,
                                          std::uint32_t* out) {
    QHSLResult result = out == nullptr || !VectorFinite(halfExtents) ? kQHSLBadArgument : kQHSLOk;
    if (result == kQHSLOk) {
        result = MakeSceneUnit<QHSLOccluder>(
            0, slotCount,
            [&](QHSLOccluder& occluder, std::uint8_t*) {
                occluder.kind = EQHSLOccluderKind::Box;
                occluder.unit.geometry.halfExtents = {halfExtents[0], halfExtents[1], halfExtents[2], 1.0f};
            },
            out);
    }
    ReportCall(55, {Word(halfExtents), Word(slotCount), result == kQHSLOk ? *out : 0u}, result);
    return result;
}

QHSLResult CQHSLSystem::CreateOccluderPrism(float height, std::uint32_t vertexCount,
                                            const QHSLPlaneVertex* vertices, std::uint32_t triangleCount,
                                            const QHSLTriangle* triangles, std::uint32_t slotCount,
                                            std::uint32_t* out) {
    QHSLResult result = out == nullptr || !PrismValid(height, vertexCount, vertices, triangleCount, triangles)
                            ? kQHSLBadArgument
                            : kQHSLOk;
    if (result == kQHSLOk) {
        result = MakeSceneUnit<QHSLOccluder>(
            8ull * vertexCount + 12ull * triangleCount, slotCount,
            [&](QHSLOccluder& occluder, std::uint8_t* data) {
                occluder.kind = EQHSLOccluderKind::Prism;
                QHSLSceneGeometry& geometry = occluder.unit.geometry;
                geometry.height = height;
                std::memcpy(data, vertices, 8ull * vertexCount);
                std::memcpy(data + 8ull * vertexCount, triangles, 12ull * triangleCount);
                geometry.vertexCount = vertexCount;
                geometry.vertices = data;
                geometry.triangleCount = triangleCount;
                geometry.triangles = data + 8ull * vertexCount;
            },
            out);
    }
    ReportCall(56,
               {Bits(height), Word(vertexCount), Word(vertices), Word(triangleCount), Word(triangles),
                Word(slotCount), result == kQHSLOk ? *out : 0u},
               result);
    return result;
}

QHSLResult CQHSLSystem::CreateOccluderGroup(std::uint32_t* out) {
    QHSLResult result = out == nullptr ? kQHSLBadArgument : kQHSLOk;
    if (result == kQHSLOk) {
        result = MakeSceneUnit<QHSLOccluder>(
            0, 0, [](QHSLOccluder& occluder, std::uint8_t*) { occluder.kind = EQHSLOccluderKind::Group; },
            out);
    }
    ReportCall(57, {result == kQHSLOk ? *out : 0u}, result);
    return result;
}

QHSLResult CQHSLSystem::CreatePortalBox(const float* halfExtents, std::uint32_t* out) {
    QHSLResult result = out == nullptr || !VectorFinite(halfExtents) ? kQHSLBadArgument : kQHSLOk;
    if (result == kQHSLOk) {
        result = MakeSceneUnit<QHSLPortal>(
            0, 0,
            [&](QHSLPortal& portal, std::uint8_t*) {
                portal.unit.geometry.halfExtents = {halfExtents[0], halfExtents[1], halfExtents[2], 1.0f};
            },
            out);
    }
    ReportCall(64, {Word(halfExtents), result == kQHSLOk ? *out : 0u}, result);
    return result;
}

QHSLResult CQHSLSystem::AddToOccluderGroup(std::uint32_t group, std::uint32_t member) {
    plat::CCriticalSectionGuard api(m_apiLock);
    CQHSLExclusiveHold objects(m_objectLock);
    QHSLOccluder* owner = group != 0 ? m_occluderTree.Find(group) : nullptr;
    QHSLOccluder* joining = member != 0 ? m_occluderTree.Find(member) : nullptr;
    if (owner == nullptr || owner->kind != EQHSLOccluderKind::Group || owner->unit.live == 0 ||
        joining == nullptr || joining->unit.live == 0) {
        ReportCall(58, {Word(group), Word(member)}, kQHSLNoSuchObject);
        return kQHSLNoSuchObject;
    }
    // A group cannot hold itself: the member would be its own parent.
    if (joining->parent != nullptr || joining == owner) {
        return kQHSLAlreadyAttached;
    }
    if (joining->memberLink.owner != nullptr) {
        return kQHSLWrongState;
    }
    joining->memberLink.item = joining;
    QHSLLinkMember(&owner->members[joining->unit.seenLive != 0 ? 1 : 0], &joining->memberLink);
    joining->parent = owner;
    owner->unit.refCount.fetch_add(1, std::memory_order_acq_rel);
    joining->unit.refCount.fetch_add(1, std::memory_order_acq_rel);
    m_occluderChanges.fetch_add(1, std::memory_order_acq_rel);
    ReportCall(58, {Word(group), Word(member)}, kQHSLOk);
    return kQHSLOk;
}

QHSLResult CQHSLSystem::RemoveFromOccluderGroup(std::uint32_t group, std::uint32_t member) {
    QHSLResult result = kQHSLNoSuchObject;
    {
        plat::CCriticalSectionGuard api(m_apiLock);
        CQHSLExclusiveHold objects(m_objectLock);
        QHSLOccluder* owner = group != 0 ? m_occluderTree.Find(group) : nullptr;
        QHSLOccluder* leaving = member != 0 ? m_occluderTree.Find(member) : nullptr;
        if (owner != nullptr && owner->kind == EQHSLOccluderKind::Group && owner->unit.live != 0 &&
            leaving != nullptr && leaving->unit.live != 0) {
            result = kQHSLWrongState;
            if (leaving->parent == owner && leaving->memberLink.owner != nullptr) {
                QHSLUnlinkMember(leaving->memberLink.owner, &leaving->memberLink);
                leaving->parent = nullptr;
                owner->unit.refCount.fetch_sub(1, std::memory_order_acq_rel);
                leaving->unit.refCount.fetch_sub(1, std::memory_order_acq_rel);
                m_occluderChanges.fetch_add(1, std::memory_order_acq_rel);
                result = kQHSLOk;
            }
        }
    }
    if (result == kQHSLOk || result == kQHSLNoSuchObject) {
        ReportCall(59, {Word(group), Word(member)}, result);
    }
    return result;
}

QHSLResult CQHSLSystem::RetireOccluder(std::uint32_t handle) {
    QHSLResult result = kQHSLNoSuchObject;
    {
        plat::CCriticalSectionGuard api(m_apiLock);
        QHSLOccluder* occluder = handle != 0 ? m_occluderTree.Find(handle) : nullptr;
        if (occluder != nullptr && occluder->unit.live != 0) {
            occluder->unit.live = 0;
            m_occluderChanges.fetch_add(1, std::memory_order_acq_rel);
            result = kQHSLOk;
        }
    }
    ReportCall(60, {Word(handle)}, result);
    return result;
}

QHSLResult CQHSLSystem::RetirePortal(std::uint32_t handle) {
    QHSLResult result = kQHSLNoSuchObject;
    {
        plat::CCriticalSectionGuard api(m_apiLock);
        QHSLPortal* portal = handle != 0 ? m_portalTree.Find(handle) : nullptr;
        if (portal != nullptr && portal->unit.live != 0) {
            portal->unit.live = 0;
            m_portalChanges.fetch_add(1, std::memory_order_acq_rel);
            result = kQHSLOk;
        }
    }
    ReportCall(65, {Word(handle)}, result);
    return result;
}

QHSLResult CQHSLSystem::StageSceneFade(std::uint32_t handle, float seconds, bool occluder, bool in) {
    QHSLResult result = !(seconds >= 0.0f) ? kQHSLBadArgument : kQHSLNoSuchObject;
    if (result != kQHSLBadArgument) {
        plat::CCriticalSectionGuard api(m_apiLock);
        QHSLSceneUnit* unit = nullptr;
        if (occluder) {
            QHSLOccluder* found = handle != 0 ? m_occluderTree.Find(handle) : nullptr;
            unit = found != nullptr ? &found->unit : nullptr;
        } else {
            QHSLPortal* found = handle != 0 ? m_portalTree.Find(handle) : nullptr;
            unit = found != nullptr ? &found->unit : nullptr;
        }
        if (unit != nullptr && unit->live != 0) {
            unit->stagedMask = (unit->stagedMask & ~0x3u) | (in ? 0x1u : 0x2u);
            // Truncated toward zero; an infinite or out-of-range time holds the largest count.
            const double samples = static_cast<double>(m_outputSampleRate.load(std::memory_order_acquire)) *
                                   static_cast<double>(seconds);
            unit->stagedSamples = samples < 4294967295.0 ? static_cast<std::uint32_t>(samples) : 0xffffffffu;
            result = kQHSLOk;
        }
    }
    const std::uint32_t entry = occluder ? (in ? 62 : 63) : (in ? 67 : 68);
    ReportCall(entry, {Word(handle), Bits(seconds)}, result);
    return result;
}

QHSLResult CQHSLSystem::FadeInOccluder(std::uint32_t handle, float seconds) {
    return StageSceneFade(handle, seconds, true, true);
}

QHSLResult CQHSLSystem::FadeOutOccluder(std::uint32_t handle, float seconds) {
    return StageSceneFade(handle, seconds, true, false);
}

QHSLResult CQHSLSystem::FadeInPortal(std::uint32_t handle, float seconds) {
    return StageSceneFade(handle, seconds, false, true);
}

QHSLResult CQHSLSystem::FadeOutPortal(std::uint32_t handle, float seconds) {
    return StageSceneFade(handle, seconds, false, false);
}

QHSLResult CQHSLSystem::ConnectPortal(std::uint32_t occluder, std::uint32_t portal, std::uint8_t flag) {
    QHSLResult result = kQHSLNoSuchObject;
    {
        plat::CCriticalSectionGuard api(m_apiLock);
        QHSLOccluder* from = occluder != 0 ? m_occluderTree.Find(occluder) : nullptr;
        QHSLPortal* to = portal != 0 ? m_portalTree.Find(portal) : nullptr;
        if (from != nullptr && from->unit.live != 0 && to != nullptr && to->unit.live != 0) {
            if (FindConnection(*from, to) != nullptr) {
                result = kQHSLAlreadyAttached;
            } else if (void* block = AllocateObjectMemory(sizeof(QHSLPortalLink)); block == nullptr) {
                result = kQHSLOutOfMemory;
            } else {
                auto* connection = new (block) QHSLPortalLink;
                connection->portal = to;
                connection->flag = flag;
                connection->link.item = connection;
                {
                    CQHSLExclusiveHold objects(m_objectLock);
                    QHSLLinkMember(&from->portals, &connection->link);
                }
                to->unit.refCount.fetch_add(1, std::memory_order_acq_rel);
                m_portalChanges.fetch_add(1, std::memory_order_acq_rel);
                result = kQHSLOk;
            }
        }
    }
    ReportCall(69, {Word(occluder), Word(portal), Word(flag)}, result);
    return result;
}

QHSLResult CQHSLSystem::DisconnectPortal(std::uint32_t occluder, std::uint32_t portal) {
    QHSLResult result = kQHSLNoSuchObject;
    {
        plat::CCriticalSectionGuard api(m_apiLock);
        QHSLOccluder* from = occluder != 0 ? m_occluderTree.Find(occluder) : nullptr;
        QHSLPortal* to = portal != 0 ? m_portalTree.Find(portal) : nullptr;
        if (from != nullptr && from->unit.live != 0 && to != nullptr && to->unit.live != 0) {
            result = kQHSLWrongState;
            if (QHSLPortalLink* connection = FindConnection(*from, to)) {
                {
                    CQHSLExclusiveHold objects(m_objectLock);
                    QHSLUnlinkMember(&from->portals, &connection->link);
                }
                std::destroy_at(connection);
                FreeObjectMemory(connection);
                to->unit.refCount.fetch_sub(1, std::memory_order_acq_rel);
                m_portalChanges.fetch_add(1, std::memory_order_acq_rel);
                result = kQHSLOk;
            }
        }
    }
    ReportCall(70, {Word(occluder), Word(portal)}, result);
    return result;
}

void CQHSLSystem::DisconnectPortalFromAll(QHSLPortal* portal) {
    // An explicit stack: an AVL tree of 32-bit handles is at most 46 levels high.
    QHSLTreeLinks* pending[64];
    std::uint32_t count = 0;
    if (QHSLTreeLinks* root = m_occluderTree.Root()) {
        pending[count++] = root;
    }
    while (count != 0) {
        auto* occluder = static_cast<QHSLOccluder*>(pending[--count]);
        if (QHSLPortalLink* connection = FindConnection(*occluder, portal)) {
            QHSLUnlinkMember(&occluder->portals, &connection->link);
            std::destroy_at(connection);
            FreeObjectMemory(connection);
            portal->unit.refCount.fetch_sub(1, std::memory_order_acq_rel);
        }
        if (occluder->right != nullptr) {
            pending[count++] = occluder->right;
        }
        if (occluder->left != nullptr) {
            pending[count++] = occluder->left;
        }
    }
}

void CQHSLSystem::DestroyOccluder(QHSLOccluder* occluder) {
    // It leaves its group (only at shutdown can a member go first); a group lets its members go; every
    // connection goes with the occluder.
    if (occluder->parent != nullptr && occluder->memberLink.owner != nullptr) {
        QHSLUnlinkMember(occluder->memberLink.owner, &occluder->memberLink);
        occluder->parent->unit.refCount.fetch_sub(1, std::memory_order_acq_rel);
        occluder->parent = nullptr;
    }
    for (QHSLMemberList& members : occluder->members) {
        while (QHSLMemberLink* link = members.first) {
            auto* member = static_cast<QHSLOccluder*>(link->item);
            QHSLUnlinkMember(&members, link);
            member->parent = nullptr;
            member->unit.refCount.fetch_sub(1, std::memory_order_acq_rel);
        }
    }
    while (QHSLMemberLink* link = occluder->portals.first) {
        auto* connection = static_cast<QHSLPortalLink*>(link->item);
        QHSLUnlinkMember(&occluder->portals, link);
        connection->portal->unit.refCount.fetch_sub(1, std::memory_order_acq_rel);
        std::destroy_at(connection);
        FreeObjectMemory(connection);
    }
    std::destroy_at(occluder);
    FreeObjectMemory(occluder);
}

void CQHSLSystem::DestroyPortal(QHSLPortal* portal) {
    if (portal->unit.refCount.load(std::memory_order_acquire) > 1) {
        DisconnectPortalFromAll(portal);
    }
    std::destroy_at(portal);
    FreeObjectMemory(portal);
}

void CQHSLSystem::LatchSceneObject(std::uint32_t handle) {
    CQHSLExclusiveHold objects(m_objectLock);
    QHSLSceneUnit* unit = nullptr;
    if ((handle >> 28) == static_cast<std::uint32_t>(EQHSLHandleKind::Occluder)) {
        QHSLOccluder* occluder = m_occluderTree.Find(handle);
        unit = occluder != nullptr ? &occluder->unit : nullptr;
    } else if ((handle >> 28) == static_cast<std::uint32_t>(EQHSLHandleKind::Portal)) {
        QHSLPortal* portal = m_portalTree.Find(handle);
        unit = portal != nullptr ? &portal->unit : nullptr;
    }
    if (unit != nullptr && unit->live != 0) {
        unit->seenLive = 1;
        Latch(*unit);
    }
}

void CQHSLSystem::SweepScene() {
    QHSLList<QHSLOccluder, &QHSLOccluder::listLinks> deadOccluders;
    QHSLList<QHSLPortal, &QHSLPortal::listLinks> deadPortals;
    {
        plat::CCriticalSectionGuard api(m_apiLock);
        CQHSLExclusiveHold objects(m_objectLock);
        for (QHSLOccluder* occluder = m_occluderList.Head(); occluder != nullptr;) {
            QHSLOccluder* next = occluder->listLinks.next;
            if (occluder->unit.live != 0) {
                occluder->unit.seenLive = 1;
                Latch(occluder->unit);
            } else if (occluder->parent == nullptr) {
                // Retired and in no group: the update takes it out of the scene.
                occluder->unit.seenLive = 0;
                m_occluderList.Unlink(occluder);
                m_occluderTree.Remove(occluder);
                deadOccluders.PushBack(occluder);
            }
            occluder = next;
        }
        for (QHSLPortal* portal = m_portalList.Head(); portal != nullptr;) {
            QHSLPortal* next = portal->listLinks.next;
            if (portal->unit.live != 0) {
                portal->unit.seenLive = 1;
                Latch(portal->unit);
            } else {
                portal->unit.seenLive = 0;
                m_portalList.Unlink(portal);
                m_portalTree.Remove(portal);
                deadPortals.PushBack(portal);
            }
            portal = next;
        }
        // Portals first: an occluder destroyed below would otherwise still point at them.
        while (QHSLPortal* portal = deadPortals.Head()) {
            deadPortals.Unlink(portal);
            DestroyPortal(portal);
        }
        while (QHSLOccluder* occluder = deadOccluders.Head()) {
            deadOccluders.Unlink(occluder);
            DestroyOccluder(occluder);
        }
    }
}

namespace {

// The next live unit after `from` (or from the list start), in list order.
template <class T, class List> T* NextLive(const List& list, T* from) {
    for (T* unit = from != nullptr ? from->listLinks.next : list.Head(); unit != nullptr;
         unit = unit->listLinks.next) {
        if (unit->unit.live != 0) {
            return unit;
        }
    }
    return nullptr;
}

template <class T> void WriteRecord(const T& unit, float* record) {
    const QHSLVector4* vectors[3] = {&unit.position, &unit.rotation, &unit.scale};
    for (int i = 0; i < 3; ++i) {
        record[4 + 4 * i] = vectors[i]->x;
        record[5 + 4 * i] = vectors[i]->y;
        record[6 + 4 * i] = vectors[i]->z;
    }
}

} // namespace

QHSLResult CQHSLSystem::NextOccluder(std::uint32_t previous, std::uint32_t* out, std::uint32_t* kind,
                                     float* record, std::uint8_t* state) {
    if (out == nullptr) {
        return kQHSLBadArgument;
    }
    *out = 0;
    plat::CCriticalSectionGuard api(m_apiLock);
    CQHSLSharedHold objects(m_objectLock);
    QHSLOccluder* found = nullptr;
    if (previous == 0) {
        found = NextLive<QHSLOccluder>(m_occluderList, nullptr);
        if (found == nullptr) {
            return kQHSLNoSuchObject;
        }
    } else {
        QHSLOccluder* from = m_occluderTree.Find(previous);
        if (from == nullptr) {
            return kQHSLNoSuchObject;
        }
        found = NextLive(m_occluderList, from);
        if (found == nullptr) {
            return kQHSLNoSubEntry;
        }
    }
    *out = found->id;
    if (kind != nullptr) {
        *kind = static_cast<std::uint32_t>(found->kind);
    }
    if (record != nullptr) {
        WriteRecord(*found, record);
    }
    if (state != nullptr) {
        *state = found->unit.seenLive;
    }
    return kQHSLOk;
}

QHSLResult CQHSLSystem::NextPortal(std::uint32_t previous, std::uint32_t* out, std::uint32_t* kind,
                                   float* record, std::uint8_t* state) {
    if (out == nullptr) {
        return kQHSLBadArgument;
    }
    *out = 0;
    plat::CCriticalSectionGuard api(m_apiLock);
    CQHSLSharedHold objects(m_objectLock);
    QHSLPortal* found = nullptr;
    if (previous == 0) {
        found = NextLive<QHSLPortal>(m_portalList, nullptr);
        if (found == nullptr) {
            return kQHSLNoSuchObject;
        }
    } else {
        QHSLPortal* from = m_portalTree.Find(previous);
        if (from == nullptr) {
            return kQHSLNoSuchObject;
        }
        found = NextLive(m_portalList, from);
        if (found == nullptr) {
            return kQHSLNoSubEntry;
        }
    }
    *out = found->id;
    if (kind != nullptr) {
        *kind = 1; // portals are boxes
    }
    if (record != nullptr) {
        WriteRecord(*found, record);
    }
    if (state != nullptr) {
        *state = found->unit.seenLive;
    }
    return kQHSLOk;
}

QHSLResult CQHSLSystem::IsSoundEntryLoaded(std::uint32_t id) {
    plat::CCriticalSectionGuard api(m_apiLock);
    CQHSLSharedHold entries(m_entryLock);
    return FindAliased(m_soundTree, EQHSLAliasKind::Sound, id) != nullptr ? kQHSLOk : kQHSLNotRegistered;
}

QHSLResult CQHSLSystem::IsGroupEntryLoaded(std::uint32_t id) {
    plat::CCriticalSectionGuard api(m_apiLock);
    plat::CCriticalSectionGuard groups(m_groupLock);
    return FindAliased(m_groupEntryTree, EQHSLAliasKind::Group, id) != nullptr ? kQHSLOk : kQHSLNotRegistered;
}

QHSLResult CQHSLSystem::ClearSoloSet() {
    {
        plat::CCriticalSectionGuard api(m_apiLock);
        CQHSLExclusiveHold sets(m_soloMuteLock);
        ClearIdSet(m_soloSet);
    }
    ReportCall(145, {}, kQHSLOk);
    return kQHSLOk;
}

QHSLResult CQHSLSystem::ClearMuteSet() {
    {
        plat::CCriticalSectionGuard api(m_apiLock);
        CQHSLExclusiveHold sets(m_soloMuteLock);
        ClearIdSet(m_muteSet);
    }
    ReportCall(146, {}, kQHSLOk);
    return kQHSLOk;
}

} // namespace qhgl
