// Ordered tree map: lookup, erase with borrowing from the nearest lender or merging, clear and insertion.
#include "engine/physics/collision_kinds/ordered_tree_map.h"

#include <cstring>

#include "engine/framework/result.h"

namespace wexo::impl_qhgl {

namespace {

void RemoveEntryAt(S_TREE_MAP_NODE* n, std::uint32_t i) {
    for (std::uint32_t k = i; k + 1 < n->entryCount; ++k) {
        n->entries[k] = n->entries[k + 1];
    }
    --n->entryCount;
}

bool IsLeaf(const S_TREE_MAP_NODE* n) {
    return n->children[0] == nullptr;
}

} // namespace

S_TREE_MAP_ENTRY* COrderedTreeMap::Find(S_TREE_MAP_NODE* node, std::uint64_t key) {
    while (node != nullptr) {
        if (node->entryCount == 0) {
            node = node->children[0];
            continue;
        }
        S_TREE_MAP_NODE* next = node->children[node->entryCount];
        for (std::uint32_t i = 0; i < node->entryCount; ++i) {
            if (key < node->entries[i].key) {
                next = node->children[i];
                break;
            }
            if (key == node->entries[i].key) {
                return &node->entries[i];
            }
        }
        node = next;
    }
    return nullptr;
}

bool COrderedTreeMap::Erase(std::uint64_t key) {
    S_TREE_MAP_ENTRY* entry = Find(m_root, key);
    if (entry == nullptr) {
        return false;
    }
    if (m_freeCells != nullptr) {
        S_TREE_MAP_VALUE_CELL* cell = m_freeCells;
        m_freeCells = cell->next;
        cell->value = entry->value;
        cell->next = m_erasedValues;
        m_erasedValues = cell;
    }
    if (EraseFrom(m_root, key) == E_ERASE_UNDERFLOW && m_root->entryCount == 0 &&
        m_root->children[0] != nullptr) {
        S_TREE_MAP_NODE* old = m_root;
        m_root = old->children[0];
        FreeNode(old);
    }
    --m_size;
    return true;
}

COrderedTreeMap::E_ERASE_RESULT COrderedTreeMap::EraseFrom(S_TREE_MAP_NODE* n, std::uint64_t key) {
    if (n->entryCount == 0) {
        if (n->children[0] == nullptr) {
            return E_ERASE_FINE;
        }
        return EraseFrom(n->children[0], key) == E_ERASE_FINE ? E_ERASE_FINE : Repair(n, 0);
    }
    std::uint32_t c = n->entryCount;
    for (std::uint32_t j = 0; j < n->entryCount; ++j) {
        if (key < n->entries[j].key) {
            c = j;
            break;
        }
        if (key == n->entries[j].key) {
            if (IsLeaf(n)) {
                RemoveEntryAt(n, j);
                return n->entryCount > kTreeMapMinEntries - 1 ? E_ERASE_FINE : E_ERASE_UNDERFLOW;
            }
            S_TREE_MAP_NODE* leaf = n->children[j + 1];
            while (!IsLeaf(leaf)) {
                leaf = leaf->children[0];
            }
            n->entries[j] = leaf->entries[0];
            key = leaf->entries[0].key;
            c = j + 1;
            break;
        }
    }
    if (EraseFrom(n->children[c], key) == E_ERASE_FINE) {
        return E_ERASE_FINE;
    }
    return Repair(n, c);
}

COrderedTreeMap::E_ERASE_RESULT COrderedTreeMap::Repair(S_TREE_MAP_NODE* n, std::uint32_t c) {
    const std::uint32_t last = n->entryCount; // index of the last child
    int left = -1;
    for (int i = static_cast<int>(c) - 1; i >= 0; --i) {
        if (n->children[i]->entryCount > kTreeMapMinEntries) {
            left = i;
            break;
        }
    }
    int right = -1;
    for (std::uint32_t i = c + 1; i <= last; ++i) {
        if (n->children[i]->entryCount > kTreeMapMinEntries) {
            right = static_cast<int>(i);
            break;
        }
    }
    const int ci = static_cast<int>(c);
    if (left >= 0 && (right < 0 || ci - left < right - ci)) {
        for (int i = left; i < ci; ++i) {
            S_TREE_MAP_NODE* from = n->children[i];
            S_TREE_MAP_NODE* to = n->children[i + 1];
            std::memmove(&to->entries[1], &to->entries[0], to->entryCount * sizeof(S_TREE_MAP_ENTRY));
            std::memmove(&to->children[1], &to->children[0], (to->entryCount + 1) * sizeof(S_TREE_MAP_NODE*));
            to->entries[0] = n->entries[i];
            to->children[0] = from->children[from->entryCount];
            ++to->entryCount;
            n->entries[i] = from->entries[from->entryCount - 1];
            from->children[from->entryCount] = nullptr;
            --from->entryCount;
        }
        return E_ERASE_FINE;
    }
    if (right >= 0) {
        for (int i = right - 1; i >= ci; --i) {
            S_TREE_MAP_NODE* to = n->children[i];
            S_TREE_MAP_NODE* from = n->children[i + 1];
            to->entries[to->entryCount] = n->entries[i];
            to->children[to->entryCount + 1] = from->children[0];
            ++to->entryCount;
            n->entries[i] = from->entries[0];
            std::memmove(&from->entries[0], &from->entries[1],
                         (from->entryCount - 1) * sizeof(S_TREE_MAP_ENTRY));
            std::memmove(&from->children[0], &from->children[1], from->entryCount * sizeof(S_TREE_MAP_NODE*));
            from->children[from->entryCount] = nullptr;
            --from->entryCount;
        }
        return E_ERASE_FINE;
    }
    // No lender: merge with the right neighbour (the left one for the last child).
    const std::uint32_t l = c == last ? c - 1 : c;
    S_TREE_MAP_NODE* a = n->children[l];
    S_TREE_MAP_NODE* b = n->children[l + 1];
    a->entries[a->entryCount] = n->entries[l];
    std::memcpy(&a->entries[a->entryCount + 1], &b->entries[0], b->entryCount * sizeof(S_TREE_MAP_ENTRY));
    std::memcpy(&a->children[a->entryCount + 1], &b->children[0],
                (b->entryCount + 1) * sizeof(S_TREE_MAP_NODE*));
    a->entryCount += b->entryCount + 1;
    FreeNode(b);
    for (std::uint32_t k = l; k + 1 < n->entryCount; ++k) {
        n->entries[k] = n->entries[k + 1];
    }
    for (std::uint32_t k = l + 1; k < n->entryCount; ++k) {
        n->children[k] = n->children[k + 1];
    }
    n->children[n->entryCount] = nullptr;
    --n->entryCount;
    return n->entryCount > kTreeMapMinEntries - 1 ? E_ERASE_FINE : E_ERASE_UNDERFLOW;
}

void COrderedTreeMap::FreeNode(S_TREE_MAP_NODE* node) {
    std::memset(node, 0, sizeof(*node));
    node->children[0] = m_freeNodes;
    m_freeNodes = node;
    ++m_freeNodeCount;
}

void COrderedTreeMap::Clear() {
    if (m_blocks != nullptr) {
        S_TREE_MAP_BLOCK_CELL* cell = m_blocks;
        while (cell != nullptr) {
            S_TREE_MAP_BLOCK_CELL* next = cell->next;
            m_allocator->Free(cell->block); // the cell lives inside its own block
            cell = next;
        }
        m_root = nullptr;
        m_freeNodes = nullptr;
        m_freeNodeCount = 0;
        m_blocks = nullptr;
        m_allocator = nullptr;
        m_size = 0;
    }
    m_erasedValues = nullptr;
    m_freeCells = nullptr;
}

void* COrderedTreeMap::AllocateBlock(std::uint64_t bytes) {
    if (m_allocator == nullptr) {
        return nullptr;
    }
    const std::uint64_t total = sizeof(S_TREE_MAP_BLOCK_CELL) + bytes;
    void* block = m_allocator->AllocateAligned(total, 16, &kFrameworkTag);
    if (block == nullptr) {
        return nullptr;
    }
    std::memset(block, 0, total);
    auto* cell = static_cast<S_TREE_MAP_BLOCK_CELL*>(block);
    cell->block = block;
    cell->next = m_blocks;
    m_blocks = cell;
    return cell + 1;
}

S_TREE_MAP_NODE* COrderedTreeMap::NewNode() {
    if (m_freeNodes != nullptr) {
        S_TREE_MAP_NODE* node = m_freeNodes;
        m_freeNodes = node->children[0];
        --m_freeNodeCount;
        std::memset(node, 0, sizeof(*node));
        return node;
    }
    return static_cast<S_TREE_MAP_NODE*>(AllocateBlock(sizeof(S_TREE_MAP_NODE)));
}

bool COrderedTreeMap::AddCell() {
    auto* cell = static_cast<S_TREE_MAP_VALUE_CELL*>(AllocateBlock(sizeof(S_TREE_MAP_VALUE_CELL)));
    if (cell == nullptr) {
        return false;
    }
    cell->next = m_freeCells;
    m_freeCells = cell;
    return true;
}

bool COrderedTreeMap::InsertInto(S_TREE_MAP_NODE* n, const S_TREE_MAP_ENTRY& entry, S_TREE_MAP_ENTRY* median,
                                 S_TREE_MAP_NODE** right, bool* split, bool* replaced) {
    *split = false;
    std::uint32_t pos = n->entryCount;
    for (std::uint32_t i = 0; i < n->entryCount; ++i) {
        if (entry.key == n->entries[i].key) {
            n->entries[i].value = entry.value;
            *replaced = true;
            return true;
        }
        if (entry.key < n->entries[i].key) {
            pos = i;
            break;
        }
    }
    S_TREE_MAP_ENTRY up = entry;
    S_TREE_MAP_NODE* upRight = nullptr;
    if (!IsLeaf(n)) {
        bool childSplit = false;
        if (!InsertInto(n->children[pos], entry, &up, &upRight, &childSplit, replaced)) {
            return false;
        }
        if (!childSplit) {
            return true;
        }
    }
    // Place `up` (and its right child) at pos in a temporary of up to 19 entries and 20 children.
    S_TREE_MAP_ENTRY entries[kTreeMapMaxEntries + 1];
    S_TREE_MAP_NODE* children[kTreeMapMaxEntries + 2];
    const std::uint32_t count = n->entryCount;
    std::memcpy(entries, n->entries, pos * sizeof(S_TREE_MAP_ENTRY));
    entries[pos] = up;
    std::memcpy(&entries[pos + 1], &n->entries[pos], (count - pos) * sizeof(S_TREE_MAP_ENTRY));
    std::memcpy(children, n->children, (pos + 1) * sizeof(S_TREE_MAP_NODE*));
    children[pos + 1] = upRight;
    std::memcpy(&children[pos + 2], &n->children[pos + 1], (count - pos) * sizeof(S_TREE_MAP_NODE*));
    if (count + 1 <= kTreeMapMaxEntries) {
        std::memcpy(n->entries, entries, (count + 1) * sizeof(S_TREE_MAP_ENTRY));
        std::memcpy(n->children, children, (count + 2) * sizeof(S_TREE_MAP_NODE*));
        n->entryCount = count + 1;
        return true;
    }
    // 19 entries: 9 stay, the tenth goes up, 9 move to a new right node.
    S_TREE_MAP_NODE* other = NewNode();
    if (other == nullptr) {
        return false;
    }
    std::memset(n->entries, 0, sizeof(n->entries));
    std::memset(n->children, 0, sizeof(n->children));
    std::memcpy(n->entries, entries, 9 * sizeof(S_TREE_MAP_ENTRY));
    std::memcpy(n->children, children, 10 * sizeof(S_TREE_MAP_NODE*));
    n->entryCount = 9;
    *median = entries[9];
    std::memcpy(other->entries, &entries[10], 9 * sizeof(S_TREE_MAP_ENTRY));
    std::memcpy(other->children, &children[10], 10 * sizeof(S_TREE_MAP_NODE*));
    other->entryCount = 9;
    *right = other;
    *split = true;
    return true;
}

bool COrderedTreeMap::Insert(std::uint64_t key, std::uint64_t value) {
    // Reserve what the insertion may need so that a failure changes nothing: a cell for a later erase and up
    // to one node per level plus a new root.
    if (!AddCell()) {
        return false;
    }
    std::uint32_t depth = 1;
    for (S_TREE_MAP_NODE* n = m_root; n != nullptr && !IsLeaf(n); n = n->children[0]) {
        ++depth;
    }
    while (m_freeNodeCount < depth + 1) {
        S_TREE_MAP_NODE* node = static_cast<S_TREE_MAP_NODE*>(AllocateBlock(sizeof(S_TREE_MAP_NODE)));
        if (node == nullptr) {
            return false;
        }
        FreeNode(node);
    }
    if (m_root == nullptr) {
        m_root = NewNode();
    }
    S_TREE_MAP_ENTRY median{};
    S_TREE_MAP_NODE* right = nullptr;
    bool split = false;
    bool replaced = false;
    InsertInto(m_root, S_TREE_MAP_ENTRY{key, value}, &median, &right, &split, &replaced);
    if (split) {
        S_TREE_MAP_NODE* root = NewNode();
        root->entries[0] = median;
        root->children[0] = m_root;
        root->children[1] = right;
        root->entryCount = 1;
        m_root = root;
    }
    if (!replaced) {
        ++m_size;
    }
    return true;
}

namespace {

void Collect(const S_TREE_MAP_NODE* n, std::uint64_t* out, std::uint32_t capacity, std::uint32_t* written) {
    if (n == nullptr) {
        return;
    }
    for (std::uint32_t i = 0; i <= n->entryCount; ++i) {
        Collect(n->children[i], out, capacity, written);
        if (i < n->entryCount && *written < capacity) {
            out[(*written)++] = n->entries[i].key;
        }
    }
}

} // namespace

std::uint32_t COrderedTreeMap::CollectKeys(std::uint64_t* out, std::uint32_t capacity) const {
    std::uint32_t written = 0;
    Collect(m_root, out, capacity, &written);
    return written;
}

} // namespace wexo::impl_qhgl
