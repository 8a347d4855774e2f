// Constraint graph: nodes, edges and their rings.
#include "engine/physics/rigid/phys_constraint_graph.h"

#include <new>

#include "engine/physics/rigid/phys_entity.h"
#include "engine/physics/rigid/phys_joint.h"
#include "engine/physics/rigid/phys_scene.h"

namespace qhgl {

namespace {
int EndOf(const S_PHYS_GRAPH_EDGE* edge, const S_PHYS_GRAPH_NODE* node) {
    return edge->nodes[0] == node ? 0 : 1;
}
} // namespace

CPhysConstraintGraph::~CPhysConstraintGraph() {
    ClearScratch();
}

void CPhysConstraintGraph::ClearScratch() {
    m_allocator->Free(m_scratch);
    m_scratch = nullptr;
    m_scratchCount = 0;
    m_scratchCapacity = 0;
}

bool CPhysConstraintGraph::PushScratch(S_PHYS_GRAPH_NODE* node) {
    if (m_scratchCount == m_scratchCapacity) {
        const std::uint32_t capacity = m_scratchCapacity == 0 ? 64 : m_scratchCapacity * 2;
        auto* grown = static_cast<S_PHYS_GRAPH_NODE**>(
            m_allocator->Allocate(sizeof(void*) * static_cast<u64>(capacity), &kPhysicsTag));
        if (grown == nullptr) {
            return false;
        }
        for (std::uint32_t i = 0; i < m_scratchCount; ++i) {
            grown[i] = m_scratch[i];
        }
        m_allocator->Free(m_scratch);
        m_scratch = grown;
        m_scratchCapacity = capacity;
    }
    m_scratch[m_scratchCount++] = node;
    return true;
}

bool CPhysConstraintGraph::CollectWeldChain(S_PHYS_GRAPH_NODE* node, std::int32_t depth) {
    if (node == nullptr) {
        return true;
    }
    const std::uint32_t first = m_scratchCount;
    bool ok = PushScratch(node);
    node->visited = 1;
    // Level by level: a level's run of the array is widened over unbreakable welds before breakable welds
    // lead to the next level.
    std::uint32_t levelBegin = first;
    for (std::int32_t level = 0; ok && level <= depth && levelBegin < m_scratchCount; ++level) {
        for (std::uint32_t at = levelBegin; ok && at < m_scratchCount; ++at) {
            S_PHYS_GRAPH_NODE* current = m_scratch[at];
            for (S_PHYS_GRAPH_EDGE* edge = current->firstEdge; ok && edge != nullptr;
                 edge = NextInRing(edge, current)) {
                S_PHYS_GRAPH_NODE* other = OtherEnd(edge, current);
                const bool breakable =
                    edge->object != nullptr && static_cast<CPhysJoint*>(edge->object)->m_breakable != 0;
                if (edge->type == 1 && !breakable && other->movable != 0 && other->visited == 0) {
                    other->visited = 1;
                    ok = PushScratch(other);
                }
            }
        }
        const std::uint32_t levelEnd = m_scratchCount;
        if (level == depth) {
            break;
        }
        for (std::uint32_t at = levelBegin; ok && at < levelEnd; ++at) {
            S_PHYS_GRAPH_NODE* current = m_scratch[at];
            for (S_PHYS_GRAPH_EDGE* edge = current->firstEdge; ok && edge != nullptr;
                 edge = NextInRing(edge, current)) {
                S_PHYS_GRAPH_NODE* other = OtherEnd(edge, current);
                const bool breakable =
                    edge->object != nullptr && static_cast<CPhysJoint*>(edge->object)->m_breakable != 0;
                if (edge->type == 1 && breakable && other->movable != 0 && other->visited == 0) {
                    other->visited = 1;
                    ok = PushScratch(other);
                }
            }
        }
        levelBegin = levelEnd;
    }
    for (std::uint32_t i = first; i < m_scratchCount; ++i) {
        m_scratch[i]->visited = 0;
    }
    return ok;
}

S_PHYS_GRAPH_EDGE* CPhysConstraintGraph::NextInRing(const S_PHYS_GRAPH_EDGE* edge,
                                                    const S_PHYS_GRAPH_NODE* node) {
    return edge->next[EndOf(edge, node)];
}

S_PHYS_GRAPH_NODE* CPhysConstraintGraph::OtherEnd(const S_PHYS_GRAPH_EDGE* edge,
                                                  const S_PHYS_GRAPH_NODE* node) {
    return edge->nodes[EndOf(edge, node) ^ 1];
}

S_PHYS_GRAPH_NODE* CPhysConstraintGraph::AddEntity(CPhysEntity* entity) {
    auto* node = static_cast<S_PHYS_GRAPH_NODE*>(
        m_allocator->AllocateCleared(sizeof(S_PHYS_GRAPH_NODE), &kPhysicsTag));
    if (node == nullptr) {
        return nullptr;
    }
    node->entity = entity;
    node->movable = entity->IsImmovable() ? 0 : 1;
    entity->m_graphNode = node;
    ++m_nodeCount;
    return node;
}

void CPhysConstraintGraph::RemoveEntity(CPhysEntity* entity) {
    S_PHYS_GRAPH_NODE* node = entity != nullptr ? entity->m_graphNode : nullptr;
    if (node == nullptr) {
        return;
    }
    RemoveEdges(node, 0xFFu, true);
    entity->m_graphNode = nullptr;
    m_allocator->Free(node);
    --m_nodeCount;
}

S_PHYS_GRAPH_EDGE* CPhysConstraintGraph::AddEdge(std::int32_t type, void* object, CPhysEntity* entity0,
                                                 CPhysEntity* entity1) {
    S_PHYS_GRAPH_NODE* a = entity0 != nullptr ? entity0->m_graphNode : nullptr;
    S_PHYS_GRAPH_NODE* b = entity1 != nullptr ? entity1->m_graphNode : nullptr;
    if (a == nullptr || b == nullptr || a == b) {
        return nullptr;
    }
    auto* edge = static_cast<S_PHYS_GRAPH_EDGE*>(
        m_allocator->AllocateCleared(sizeof(S_PHYS_GRAPH_EDGE), &kPhysicsTag));
    if (edge == nullptr) {
        return nullptr;
    }
    edge->type = type;
    edge->object = object;
    edge->nodes[0] = a;
    edge->nodes[1] = b;
    edge->next[0] = a->firstEdge;
    edge->next[1] = b->firstEdge;
    edge->wake = 1;
    a->firstEdge = edge;
    b->firstEdge = edge;
    ++a->edgeCount;
    ++b->edgeCount;
    ++m_edgeCount;
    return edge;
}

S_PHYS_GRAPH_EDGE* CPhysConstraintGraph::AddJointEdge(CPhysJoint* joint) {
    const std::int32_t type = joint->m_type >= 0 && joint->m_type <= 5 ? joint->m_type : kPhysEdgeOther;
    S_PHYS_GRAPH_EDGE* edge = AddEdge(type, joint, joint->m_entity0, joint->m_entity1);
    joint->m_edge = edge;
    return edge;
}

bool CPhysConstraintGraph::AlreadyJoined(const CPhysEntity* entity0, const CPhysEntity* entity1) const {
    const S_PHYS_GRAPH_NODE* a = entity0 != nullptr ? entity0->m_graphNode : nullptr;
    const S_PHYS_GRAPH_NODE* b = entity1 != nullptr ? entity1->m_graphNode : nullptr;
    if (a == nullptr || b == nullptr) {
        return false;
    }
    for (const S_PHYS_GRAPH_EDGE* edge = a->firstEdge; edge != nullptr; edge = NextInRing(edge, a)) {
        if (edge->type != kPhysEdgeContact && OtherEnd(edge, a) == b) {
            return true;
        }
    }
    return false;
}

void CPhysConstraintGraph::RemoveEdge(S_PHYS_GRAPH_EDGE* edge) {
    for (int end = 0; end < 2; ++end) {
        S_PHYS_GRAPH_NODE* node = edge->nodes[end];
        S_PHYS_GRAPH_EDGE** link = &node->firstEdge;
        while (*link != nullptr && *link != edge) {
            link = &(*link)->next[EndOf(*link, node)];
        }
        if (*link == edge) {
            *link = edge->next[end];
            --node->edgeCount;
        }
    }
    if (edge->type != kPhysEdgeContact && edge->object != nullptr) {
        auto* joint = static_cast<CPhysJoint*>(edge->object);
        if (joint->m_edge == edge) {
            joint->m_edge = nullptr;
        }
    }
    m_allocator->Free(edge);
    --m_edgeCount;
}

void CPhysConstraintGraph::RemoveEdges(S_PHYS_GRAPH_NODE* node, std::uint32_t typeMask, bool force) {
    for (S_PHYS_GRAPH_EDGE* edge = node->firstEdge; edge != nullptr;) {
        S_PHYS_GRAPH_EDGE* next = NextInRing(edge, node);
        const bool typed = edge->type >= 0 && edge->type < 32 && (typeMask & (1u << edge->type)) != 0;
        const bool breakable = edge->type != kPhysEdgeContact && edge->object != nullptr &&
                               static_cast<CPhysJoint*>(edge->object)->m_breakable != 0;
        if (typed && (force || edge->type == kPhysEdgeContact || breakable)) {
            RemoveEdge(edge);
        }
        edge = next;
    }
}

} // namespace qhgl
