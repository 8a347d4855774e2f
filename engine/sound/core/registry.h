// The registry of named sound-library objects: intrusive AVL trees keyed by 32-bit id (single-id trees for
// run-time objects, chained trees for bank-fed entries that several banks may define under one id),
// the handles made for run-time objects, and the intrusive doubly linked lists.
#pragma once

#include <atomic>
#include <cstdint>

namespace qhgl {

// Every registered object starts with these links. Height is 0 for a node without children, otherwise one
// more than its taller child.
struct QHSLTreeLinks {
    QHSLTreeLinks* parent = nullptr;
    QHSLTreeLinks* left = nullptr;
    QHSLTreeLinks* right = nullptr;
    std::uint32_t height = 0;
    std::uint32_t id = 0;
};

// Bank-fed entries: one tree node per id, further entries with that id in the duplicate chain behind it.
struct QHSLChainLinks : QHSLTreeLinks {
    QHSLChainLinks* chainNext = nullptr;
    // The entry's chunk in its bank image.
    const std::uint8_t* chunk = nullptr;
};

// Single-id tree: equal ids go right. The tree never owns its nodes.
class CQHSLIdTreeBase {
public:
    QHSLTreeLinks* Root() const { return m_root; }
    bool IsEmpty() const { return m_root == nullptr; }
    // Files a node whose links are zero and whose id is set.
    void Insert(QHSLTreeLinks* node);
    // Unfiles a node located by its id and identity; a node not in the tree changes nothing.
    void Remove(QHSLTreeLinks* node);
    // First node met with this id on the descent; null when absent.
    QHSLTreeLinks* Find(std::uint32_t id) const;
    // Forgets every node without touching them (their owners reset their links).
    void Clear() { m_root = nullptr; }

protected:
    QHSLTreeLinks* m_root = nullptr;
};

class CQHSLChainTreeBase {
public:
    QHSLChainLinks* Root() const { return static_cast<QHSLChainLinks*>(m_root); }
    bool IsEmpty() const { return m_root == nullptr; }
    // Null when the id was new; otherwise the chain end the entry was appended behind (override clear) or
    // the displaced head (override set: the new entry takes the tree position).
    QHSLChainLinks* InsertChained(QHSLChainLinks* node, bool override);
    // Unfiles node, which is head (the tree node for its id, whose tree parent is parent) or a member of
    // head's duplicate chain.
    void RemoveChained(QHSLChainLinks* parent, QHSLChainLinks* head, QHSLChainLinks* node);
    // The chain head filed under this id; null when absent.
    QHSLChainLinks* FindHead(std::uint32_t id) const;
    // Unfiles and returns the entry with this id whose chunk is the given one; null when none.
    QHSLChainLinks* FindDetach(std::uint32_t id, const std::uint8_t* chunk);
    // Unfiles exactly this entry; false when it was not filed.
    bool DetachNode(QHSLChainLinks* node);
    // Unfiles and returns the first entry with this id whose chunk holds these words at 12 and 16.
    QHSLChainLinks* FindDetachPatch(std::uint32_t id, std::uint32_t word12, std::uint32_t word16);
    void Clear() { m_root = nullptr; }

protected:
    QHSLTreeLinks* m_root = nullptr;
};

// Typed faces over the two tree forms.
template <class T> class QHSLIdTree : public CQHSLIdTreeBase {
public:
    T* Find(std::uint32_t id) const { return static_cast<T*>(CQHSLIdTreeBase::Find(id)); }
};

template <class T> class QHSLIdChainTree : public CQHSLChainTreeBase {
public:
    T* FindHead(std::uint32_t id) const { return static_cast<T*>(CQHSLChainTreeBase::FindHead(id)); }
    T* FindDetach(std::uint32_t id, const std::uint8_t* chunk) {
        return static_cast<T*>(CQHSLChainTreeBase::FindDetach(id, chunk));
    }
};

// Handle nibbles (bits 28-31) of the kinds created at run time; no handle is 0.
enum class EQHSLHandleKind : std::uint32_t {
    Emitter = 1,
    MemoryVoice = 2,
    StreamVoice = 3,
    Code4Voice = 4,
    BusMapInstance = 5,
    CategoryLinkInstance = 6,
    VoiceGroup = 7,
    Tracker = 8,
    Occluder = 9,
    Portal = 10,
};

// The handle candidate for an object at this address with this counter value.
constexpr std::uint32_t ComposeHandle(std::uint32_t counter, std::uintptr_t address, EQHSLHandleKind kind) {
    return (counter & 0xffu) | (static_cast<std::uint32_t>(address << 6) & 0x0fffff00u) |
           (static_cast<std::uint32_t>(kind) << 28);
}

// The process-wide counter of a kind (advanced atomically before each use).
std::atomic<std::uint32_t>& QHSLHandleCounter(EQHSLHandleKind kind);

// A handle not yet filed in the kind's tree: the counter advances until the candidate is free.
std::uint32_t MakeHandle(const CQHSLIdTreeBase& tree, const void* object, EQHSLHandleKind kind);

// Intrusive doubly linked list; elements keep their two links in the member Links.
template <class T> struct QHSLListLinks {
    T* prev = nullptr;
    T* next = nullptr;
};

template <class T, QHSLListLinks<T> T::*Links> class QHSLList {
public:
    T* Head() const { return m_head; }
    T* Tail() const { return m_tail; }
    std::uint32_t Count() const { return m_count; }
    static T* Next(const T* element) { return (element->*Links).next; }

    void PushBack(T* element) {
        QHSLListLinks<T>& links = element->*Links;
        links.prev = m_tail;
        links.next = nullptr;
        if (m_tail != nullptr) {
            (m_tail->*Links).next = element;
        } else {
            m_head = element;
        }
        m_tail = element;
        ++m_count;
    }

    void PushFront(T* element) {
        QHSLListLinks<T>& links = element->*Links;
        links.prev = nullptr;
        links.next = m_head;
        if (m_head != nullptr) {
            (m_head->*Links).prev = element;
        } else {
            m_tail = element;
        }
        m_head = element;
        ++m_count;
    }

    // Removes an element known to be in this list; false for null.
    bool Unlink(T* element) {
        if (element == nullptr) {
            return false;
        }
        QHSLListLinks<T>& links = element->*Links;
        --m_count;
        if (element == m_head) {
            m_head = links.next;
            if (element == m_tail) {
                m_tail = nullptr;
            } else {
                (m_head->*Links).prev = nullptr;
            }
        } else if (element == m_tail) {
            m_tail = links.prev;
            (m_tail->*Links).next = nullptr;
        } else {
            (links.prev->*Links).next = links.next;
            (links.next->*Links).prev = links.prev;
        }
        links.prev = nullptr;
        links.next = nullptr;
        return true;
    }

    bool Contains(const T* element) const {
        for (T* it = m_head; it != nullptr; it = (it->*Links).next) {
            if (it == element) {
                return true;
            }
        }
        return false;
    }

private:
    T* m_head = nullptr;
    T* m_tail = nullptr;
    std::uint32_t m_count = 0;
};

} // namespace qhgl
