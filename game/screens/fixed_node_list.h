// A circular doubly linked list over a fixed pool of nodes with a ring of free node indexes: inserts
// never allocate, and an insert into a full list reports no node and changes nothing.
#pragma once

#include <array>

#include <cstdint>

template <class T, uint32_t Capacity> class CFixedNodeList {
public:
    static constexpr int32_t kNoNode = -1;

    CFixedNodeList() { Init(); }

    // Empties the list and makes every node free.
    void Init() {
        m_head = kNoNode;
        m_count = 0;
        for (uint32_t i = 0; i < Capacity; ++i) {
            m_free[i] = static_cast<int32_t>(i);
            m_nodes[i] = SNode{};
        }
        m_freeRead = 0;
        m_freeCount = Capacity;
    }

    uint32_t Count() const { return m_count; }
    int32_t Head() const { return m_head; }
    // The node after one, kNoNode after the tail.
    int32_t Next(int32_t node) const {
        const int32_t next = m_nodes[node].next;
        return next == m_head ? kNoNode : next;
    }
    T& Value(int32_t node) { return m_nodes[node].value; }
    const T& Value(int32_t node) const { return m_nodes[node].value; }

    // Before the node (kNoNode: at the tail); the new node, or kNoNode when the pool is used up.
    int32_t InsertBefore(int32_t before, const T& value) {
        if (m_freeCount == 0) {
            return kNoNode;
        }
        const int32_t node = m_free[m_freeRead];
        m_freeRead = (m_freeRead + 1) % Capacity;
        --m_freeCount;
        m_nodes[node].value = value;
        if (m_head == kNoNode) {
            m_nodes[node].prev = m_nodes[node].next = node;
            m_head = node;
        } else {
            const int32_t at = before == kNoNode ? m_head : before;
            const int32_t prev = m_nodes[at].prev;
            m_nodes[node].prev = prev;
            m_nodes[node].next = at;
            m_nodes[prev].next = node;
            m_nodes[at].prev = node;
            if (before == m_head) {
                m_head = node;
            }
        }
        ++m_count;
        return node;
    }

    void Remove(int32_t node) {
        if (m_nodes[node].next == node) {
            m_head = kNoNode;
        } else {
            const int32_t prev = m_nodes[node].prev;
            const int32_t next = m_nodes[node].next;
            m_nodes[prev].next = next;
            m_nodes[next].prev = prev;
            if (m_head == node) {
                m_head = next;
            }
        }
        m_nodes[node] = SNode{};
        m_free[(m_freeRead + m_freeCount) % Capacity] = node;
        ++m_freeCount;
        --m_count;
    }

private:
    struct SNode {
        T value{};
        int32_t prev = kNoNode;
        int32_t next = kNoNode;
    };
    std::array<SNode, Capacity> m_nodes{};
    std::array<int32_t, Capacity> m_free{};
    uint32_t m_freeRead = 0;
    uint32_t m_freeCount = Capacity;
    int32_t m_head = kNoNode;
    uint32_t m_count = 0;
};
