// AVL routines shared by every registered kind: insertion, removal with successor or predecessor
// replacement, the four rotations and the walk that rebalances up to the root; and handle making.
#include "engine/sound/core/registry.h"

#include <algorithm>
#include <array>

namespace qhgl {
namespace {

using Links = QHSLTreeLinks;

// Height a child contributes to its parent: h + 1, or 0 when absent.
std::uint32_t ChildHeight(const Links* child) {
    return child != nullptr ? child->height + 1 : 0;
}

void Recompute(Links* node) {
    node->height = std::max(ChildHeight(node->left), ChildHeight(node->right));
}

void SetParent(Links* child, Links* parent) {
    if (child != nullptr) {
        child->parent = parent;
    }
}

// One side's child pointer and the other's: a rotation written once serves both directions.
using Side = Links* Links::*;

// Single rotation lifting n's child on side `up` into n's place; right rotation when up is left.
Links* Rotate(Links* n, Side up, Side down) {
    Links* parent = n->parent;
    Links* r = n->*up;
    n->*up = r->*down;
    SetParent(n->*up, n);
    r->*down = n;
    r->parent = parent;
    n->parent = r;
    Recompute(n);
    r->height = std::max(n->height + 1, ChildHeight(r->*up));
    return r;
}

// Double rotation lifting the inner grandchild on side `up` then `down` into n's place (left-right when
// up is left).
Links* RotateDouble(Links* n, Side up, Side down) {
    Links* parent = n->parent;
    Links* a = n->*up;
    Links* r = a->*down;
    a->*down = r->*up;
    SetParent(a->*down, a);
    n->*up = r->*down;
    SetParent(n->*up, n);
    r->*up = a;
    r->*down = n;
    r->parent = parent;
    n->parent = r;
    a->parent = r;
    Recompute(a);
    Recompute(n);
    r->height = std::max(n->height, a->height) + 1;
    return r;
}

std::int64_t Balance(const Links* n) {
    return static_cast<std::int64_t>(ChildHeight(n->right)) - static_cast<std::int64_t>(ChildHeight(n->left));
}

// At most one rotation; returns the subtree's root.
Links* Rebalance(Links* n) {
    const std::int64_t d = Balance(n);
    if (d >= 2) {
        return Balance(n->right) < 0 ? RotateDouble(n, &Links::right, &Links::left)
                                     : Rotate(n, &Links::right, &Links::left);
    }
    if (d <= -2) {
        return Balance(n->left) <= 0 ? Rotate(n, &Links::left, &Links::right)
                                     : RotateDouble(n, &Links::left, &Links::right);
    }
    return n;
}

// Rebalances every node from start up to the root, fixing each parent's height on the way.
void WalkToRoot(Links*& root, Links* start) {
    Links* p = start;
    while (p != nullptr) {
        Links* q = p->parent;
        if (q == nullptr) {
            root = Rebalance(p);
            return;
        }
        if (q->left == p) {
            q->left = Rebalance(p);
            q->height = std::max(q->left->height + 1, ChildHeight(q->right));
        } else {
            q->right = Rebalance(p);
            q->height = std::max(q->right->height + 1, ChildHeight(q->left));
        }
        p = q;
    }
}

// Places child below parent on the side chosen by the last descent step and walks up.
void AttachLeaf(Links*& root, Links* parent, Links** slot, Links* node) {
    *slot = node;
    node->parent = parent;
    Links* other = slot == &parent->left ? parent->right : parent->left;
    parent->height = other != nullptr ? ChildHeight(other) : 1;
    WalkToRoot(root, parent);
}

void ReplaceInParent(Links*& root, Links* parent, Links* old, Links* replacement) {
    if (parent == nullptr) {
        root = replacement;
    } else if (parent->left == old) {
        parent->left = replacement;
    } else {
        parent->right = replacement;
    }
}

// Detaches n's in-order neighbour on the side `inner` (right: the successor, left: the predecessor): the
// extreme node of that subtree toward `outer`, whose own inner child takes its place. *start is where the
// rebalancing walk begins.
Links* DetachNeighbour(Links* n, Side inner, Side outer, Links** start) {
    Links* r = n->*inner;
    if (r->*outer != nullptr) {
        Links* s = r;
        Links* c = r->*outer;
        while (c->*outer != nullptr) {
            s = c;
            c = c->*outer;
        }
        s->*outer = c->*inner;
        SetParent(s->*outer, s);
        Recompute(s);
        c->*inner = nullptr;
        c->parent = nullptr;
        *start = s;
        return c;
    }
    n->*inner = r->*inner;
    SetParent(n->*inner, n);
    Recompute(n);
    r->*inner = nullptr;
    r->parent = nullptr;
    r->height = 0;
    *start = n;
    return r;
}

// Removes a located node whose tree parent is p; returns where the rebalancing walk starts.
Links* RemoveLocated(Links*& root, Links* p, Links* node) {
    Links* start = nullptr;
    if (node->left == nullptr && node->right == nullptr) {
        if (p != nullptr) {
            if (p->left == node) {
                p->left = nullptr;
                p->height = ChildHeight(p->right);
            } else {
                p->right = nullptr;
                p->height = ChildHeight(p->left);
            }
        } else {
            root = nullptr;
        }
        node->parent = nullptr;
        start = p;
    } else {
        Links* detachStart = nullptr;
        Links* replacement = ChildHeight(node->left) > ChildHeight(node->right)
                                 ? DetachNeighbour(node, &Links::left, &Links::right, &detachStart)
                                 : DetachNeighbour(node, &Links::right, &Links::left, &detachStart);
        replacement->left = node->left;
        SetParent(replacement->left, replacement);
        replacement->right = node->right;
        SetParent(replacement->right, replacement);
        replacement->height = node->height;
        replacement->parent = p;
        ReplaceInParent(root, p, node, replacement);
        node->parent = nullptr;
        if (detachStart == node) {
            if (p != nullptr) {
                Recompute(p);
            }
            start = p;
        } else {
            start = detachStart;
        }
    }
    node->left = nullptr;
    node->right = nullptr;
    node->height = 0;
    return start;
}

} // namespace

void CQHSLIdTreeBase::Insert(QHSLTreeLinks* node) {
    if (m_root == nullptr) {
        m_root = node;
        return;
    }
    Links* cur = m_root;
    for (;;) {
        Links** slot = node->id < cur->id ? &cur->left : &cur->right;
        if (*slot == nullptr) {
            AttachLeaf(m_root, cur, slot, node);
            return;
        }
        cur = *slot;
    }
}

void CQHSLIdTreeBase::Remove(QHSLTreeLinks* node) {
    // Located through its parent links rather than by descent: rotations can move a node with an equal id
    // into the left subtree, where a descent by id would miss it and leave a stale object filed.
    if (node == nullptr || m_root == nullptr) {
        return;
    }
    Links* top = node;
    while (top->parent != nullptr) {
        top = top->parent;
    }
    if (top != m_root) {
        return;
    }
    WalkToRoot(m_root, RemoveLocated(m_root, node->parent, node));
}

QHSLTreeLinks* CQHSLIdTreeBase::Find(std::uint32_t id) const {
    Links* cur = m_root;
    while (cur != nullptr && cur->id != id) {
        cur = id < cur->id ? cur->left : cur->right;
    }
    return cur;
}

QHSLChainLinks* CQHSLChainTreeBase::InsertChained(QHSLChainLinks* node, bool override) {
    if (m_root == nullptr) {
        m_root = node;
        return nullptr;
    }
    Links* cur = m_root;
    Links* parent = nullptr;
    for (;;) {
        if (node->id == cur->id) {
            auto* head = static_cast<QHSLChainLinks*>(cur);
            if (!override) {
                QHSLChainLinks* end = head;
                while (end->chainNext != nullptr) {
                    end = end->chainNext;
                }
                end->chainNext = node;
                return end;
            }
            node->parent = head->parent;
            ReplaceInParent(m_root, parent, head, node);
            node->left = head->left;
            SetParent(node->left, node);
            node->right = head->right;
            SetParent(node->right, node);
            node->height = head->height;
            node->chainNext = head;
            head->parent = nullptr;
            head->left = nullptr;
            head->right = nullptr;
            head->height = 0;
            return head;
        }
        Links** slot = node->id < cur->id ? &cur->left : &cur->right;
        if (*slot == nullptr) {
            AttachLeaf(m_root, cur, slot, node);
            return nullptr;
        }
        parent = cur;
        cur = *slot;
    }
}

void CQHSLChainTreeBase::RemoveChained(QHSLChainLinks* parent, QHSLChainLinks* head, QHSLChainLinks* node) {
    Links* start = parent;
    if (node != head) {
        QHSLChainLinks* prev = head;
        while (prev != nullptr && prev->chainNext != node) {
            prev = prev->chainNext;
        }
        if (prev != nullptr) {
            prev->chainNext = node->chainNext;
        }
        node->chainNext = nullptr;
    } else if (head->chainNext != nullptr) {
        QHSLChainLinks* s = head->chainNext;
        s->parent = head->parent;
        s->left = head->left;
        SetParent(s->left, s);
        s->right = head->right;
        SetParent(s->right, s);
        s->height = head->height;
        ReplaceInParent(m_root, parent, head, s);
        head->chainNext = nullptr;
        head->parent = nullptr;
    } else {
        start = RemoveLocated(m_root, parent, head);
    }
    node->left = nullptr;
    node->right = nullptr;
    node->height = 0;
    WalkToRoot(m_root, start);
}

QHSLChainLinks* CQHSLChainTreeBase::FindHead(std::uint32_t id) const {
    Links* cur = m_root;
    while (cur != nullptr && cur->id != id) {
        cur = id < cur->id ? cur->left : cur->right;
    }
    return static_cast<QHSLChainLinks*>(cur);
}

QHSLChainLinks* CQHSLChainTreeBase::FindDetach(std::uint32_t id, const std::uint8_t* chunk) {
    Links* parent = nullptr;
    Links* cur = m_root;
    while (cur != nullptr && cur->id != id) {
        parent = cur;
        cur = id < cur->id ? cur->left : cur->right;
    }
    if (cur == nullptr) {
        return nullptr;
    }
    auto* head = static_cast<QHSLChainLinks*>(cur);
    for (QHSLChainLinks* entry = head; entry != nullptr; entry = entry->chainNext) {
        if (entry->chunk == chunk) {
            RemoveChained(static_cast<QHSLChainLinks*>(parent), head, entry);
            return entry;
        }
    }
    return nullptr;
}

bool CQHSLChainTreeBase::DetachNode(QHSLChainLinks* node) {
    Links* parent = nullptr;
    Links* cur = m_root;
    while (cur != nullptr && cur->id != node->id) {
        parent = cur;
        cur = node->id < cur->id ? cur->left : cur->right;
    }
    if (cur == nullptr) {
        return false;
    }
    auto* head = static_cast<QHSLChainLinks*>(cur);
    for (QHSLChainLinks* entry = head; entry != nullptr; entry = entry->chainNext) {
        if (entry == node) {
            RemoveChained(static_cast<QHSLChainLinks*>(parent), head, entry);
            return true;
        }
    }
    return false;
}

QHSLChainLinks* CQHSLChainTreeBase::FindDetachPatch(std::uint32_t id, std::uint32_t word12,
                                                    std::uint32_t word16) {
    auto word = [](const std::uint8_t* p) {
        return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
               static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
    };
    for (QHSLChainLinks* entry = FindHead(id); entry != nullptr; entry = entry->chainNext) {
        if (entry->chunk != nullptr && word(entry->chunk + 12) == word12 &&
            word(entry->chunk + 16) == word16) {
            DetachNode(entry);
            return entry;
        }
    }
    return nullptr;
}

std::atomic<std::uint32_t>& QHSLHandleCounter(EQHSLHandleKind kind) {
    // One counter per nibble value; shared by every system of the process, as handles are.
    static std::array<std::atomic<std::uint32_t>, 16> counters{};
    return counters[static_cast<std::uint32_t>(kind) & 0xfu];
}

std::uint32_t MakeHandle(const CQHSLIdTreeBase& tree, const void* object, EQHSLHandleKind kind) {
    std::atomic<std::uint32_t>& counter = QHSLHandleCounter(kind);
    const auto address = reinterpret_cast<std::uintptr_t>(object);
    for (;;) {
        const std::uint32_t value = counter.fetch_add(1, std::memory_order_relaxed) + 1;
        const std::uint32_t candidate = ComposeHandle(value, address, kind);
        if (tree.Find(candidate) == nullptr) {
            return candidate;
        }
    }
}

} // namespace qhgl
