// The scene's constraint graph as far as joints need it: one node per entity, one edge per joint (edge
// type = joint type 0 to 5, 7 for any other; contacts are type 6), the rings of edges around each node, and
// the edge queries and removals the entity and joint operations use. Islands and rigid clusters are not kept
// yet (every node is awake).
#pragma once

#include <cstdint>

#include "engine/core/allocator.h"
#include "engine/core/math/math_types.h"

namespace qhgl {

class CPhysEntity;
class CPhysJoint;
struct S_PHYS_GRAPH_EDGE;
struct S_PHYS_ISLAND;

constexpr std::int32_t kPhysEdgeContact = 6;
constexpr std::int32_t kPhysEdgeOther = 7;

// One point of a contact between two entities: a world witness point on each body and the entity the
// first witness belongs to.
struct S_PHYS_CONTACT_POINT {
    S_VECTOR4 witness[2];
    CPhysEntity* firstEntity;
};

// The contact-pair object of a contact edge: its points (the edge's point count of them).
struct S_PHYS_CONTACT_PAIR {
    S_PHYS_CONTACT_POINT* points;
    std::int32_t count;
};

struct S_PHYS_GRAPH_NODE {
    CPhysEntity* entity;
    S_PHYS_GRAPH_EDGE* firstEdge;
    std::int32_t edgeCount;
    std::int32_t counters[3];
    std::uint8_t wake;
    void* cluster;
    S_PHYS_ISLAND* island; // null while awake
    std::uint8_t movable;
    std::uint8_t visited; // scratch of the graph's searches, clear between them
};

struct S_PHYS_GRAPH_EDGE {
    std::int32_t type;
    void* object; // the joint, or the contact pair
    std::int32_t pointCount;
    S_PHYS_GRAPH_NODE* nodes[2];
    S_PHYS_GRAPH_EDGE* next[2]; // next edge in each end's ring
    std::uint8_t wake;
    S_PHYS_ISLAND* island;
};

class CPhysConstraintGraph {
public:
    explicit CPhysConstraintGraph(IMemoryAllocator* allocator) : m_allocator(allocator) {}
    ~CPhysConstraintGraph();
    CPhysConstraintGraph(const CPhysConstraintGraph&) = delete;
    CPhysConstraintGraph& operator=(const CPhysConstraintGraph&) = delete;

    // A node for the entity (stored in its graph-node field); null when memory runs out.
    S_PHYS_GRAPH_NODE* AddEntity(CPhysEntity* entity);
    // Removes every edge of the entity's node, then the node.
    void RemoveEntity(CPhysEntity* entity);
    // An edge for the joint between its entities' nodes (type = joint type 0 to 5, else 7), stored in the
    // joint; null when memory runs out or a node is missing.
    S_PHYS_GRAPH_EDGE* AddJointEdge(CPhysJoint* joint);
    // An edge of the given type between two entities' nodes (contacts and tests); null on failure.
    S_PHYS_GRAPH_EDGE* AddEdge(std::int32_t type, void* object, CPhysEntity* entity0, CPhysEntity* entity1);
    // True when an edge of entity0's node other than a contact leads to entity1's node.
    bool AlreadyJoined(const CPhysEntity* entity0, const CPhysEntity* entity1) const;
    // Removes the node's edges whose type bit is in typeMask and which are contacts, or whose joint is
    // breakable, or all of them with `force`. Joints of removed edges lose their edge pointer.
    void RemoveEdges(S_PHYS_GRAPH_NODE* node, std::uint32_t typeMask, bool force);
    void RemoveEdge(S_PHYS_GRAPH_EDGE* edge);

    // Appends `node` and, breadth first, every unvisited movable node reached over weld (type 1) edges:
    // crossing a breakable weld moves one level on, an unbreakable one stays on the level; levels 0 to
    // `depth`. The scratch array grows by doubling from 64; false when it cannot grow.
    bool CollectWeldChain(S_PHYS_GRAPH_NODE* node, std::int32_t depth);
    // Empties the scratch array and frees its storage.
    void ClearScratch();
    S_PHYS_GRAPH_NODE* const* GetScratch() const { return m_scratch; }
    std::uint32_t GetScratchCount() const { return m_scratchCount; }

    // The edge after `edge` in the ring of `node`.
    static S_PHYS_GRAPH_EDGE* NextInRing(const S_PHYS_GRAPH_EDGE* edge, const S_PHYS_GRAPH_NODE* node);
    static S_PHYS_GRAPH_NODE* OtherEnd(const S_PHYS_GRAPH_EDGE* edge, const S_PHYS_GRAPH_NODE* node);

    std::uint32_t GetNodeCount() const { return m_nodeCount; }
    std::uint32_t GetEdgeCount() const { return m_edgeCount; }
    std::uint8_t m_rebuild = 0;

private:
    IMemoryAllocator* m_allocator;
    bool PushScratch(S_PHYS_GRAPH_NODE* node);

    std::uint32_t m_nodeCount = 0;
    std::uint32_t m_edgeCount = 0;
    S_PHYS_GRAPH_NODE** m_scratch = nullptr;
    std::uint32_t m_scratchCount = 0;
    std::uint32_t m_scratchCapacity = 0;
};

} // namespace qhgl
