// Interning of render values: the copy and release rules of each element kind, and the B-tree that keeps
// one entry per distinct value.
#include "engine/gfx/renderer/render_value_table.h"

#include "engine/core/allocator.h"
#include "engine/core/resource.h"
#include "engine/gfx/renderer/deferred_release.h"
#include "engine/gfx/renderer/renderer_tags.h"

#include <cstring>

namespace wexo::impl_qhgl {

namespace {

constexpr std::uint32_t kMaxDepth = 32;

struct SBlockTrailer {
    void* start;
    void* previous;
};

qhgl::CResource* LoadObject(const std::uint8_t* at) {
    qhgl::CResource* object;
    std::memcpy(&object, at, sizeof object);
    return object;
}

void StoreWord64(std::uint8_t* at, std::uint64_t value) {
    std::memcpy(at, &value, 8);
}

void QueueObject(SDeferredReleaseList* releases, qhgl::CResource* object) {
    if (object == nullptr) {
        return;
    }
    // Without a release list (a table outside a renderer) the count is dropped in place; when no node can
    // be had the object is released at once rather than kept forever.
    if (releases == nullptr || !QueueDeferredRelease(releases, object)) {
        object->Release();
    }
}

// Index of the first key that does not order before the sought value, and whether it is equal.
std::uint32_t LowerBound(const CRenderValueTable::SNode* node, std::uint32_t typeWord, const void* data,
                         bool* equal) {
    std::uint32_t i = 0;
    for (; i < node->count; ++i) {
        const int order =
            CompareRenderValues(typeWord, data, node->keys[i]->m_typeWord, node->keys[i]->m_elements);
        if (order <= 0) {
            *equal = order == 0;
            return i;
        }
    }
    *equal = false;
    return i;
}

bool IsLeaf(const CRenderValueTable::SNode* node) {
    return node->children[0] == nullptr;
}

} // namespace

CRenderValueTable::CRenderValueTable(qhgl::IMemoryAllocator* allocator, std::uint32_t capacity,
                                     SDeferredReleaseList* releases)
    : m_allocator(allocator), m_releases(releases) {
    ReserveNodes((capacity + 8) / 9 + 4);
}

CRenderValueTable::~CRenderValueTable() {
    m_lock.LockWrite(nullptr);
    // Entries still interned are not destroyed one by one: their holders are gone with the renderer.
    void* block = m_blocks;
    while (block != nullptr) {
        SBlockTrailer trailer;
        std::memcpy(&trailer, block, sizeof trailer);
        m_allocator->Free(trailer.start);
        block = trailer.previous;
    }
    m_blocks = nullptr;
    m_root = m_freeNodes = nullptr;
    m_lock.UnlockWrite();
}

bool CRenderValueTable::ReserveNodes(std::uint32_t nodes) {
    if (m_allocator == nullptr || nodes == 0) {
        return false;
    }
    const std::uint64_t bytes = std::uint64_t(nodes) * sizeof(SNode) + sizeof(SBlockTrailer);
    auto* start = static_cast<std::uint8_t*>(m_allocator->AllocateCleared(bytes, &kRenderValueNodeTag));
    if (start == nullptr) {
        return false;
    }
    auto* first = reinterpret_cast<SNode*>(start);
    for (std::uint32_t i = 0; i < nodes; ++i) {
        first[i].children[0] = m_freeNodes;
        m_freeNodes = &first[i];
    }
    std::uint8_t* trailerAt = start + std::uint64_t(nodes) * sizeof(SNode);
    const SBlockTrailer trailer{start, m_blocks};
    std::memcpy(trailerAt, &trailer, sizeof trailer);
    m_blocks = trailerAt;
    m_nodesReserved += nodes;
    m_nodesFree += nodes;
    return true;
}

CRenderValueTable::SNode* CRenderValueTable::TakeNode() {
    SNode* node = m_freeNodes;
    if (node == nullptr) {
        return nullptr;
    }
    m_freeNodes = node->children[0];
    --m_nodesFree;
    std::memset(node, 0, sizeof *node);
    return node;
}

void CRenderValueTable::ReturnNode(SNode* node) {
    node->children[0] = m_freeNodes;
    m_freeNodes = node;
    ++m_nodesFree;
}

SRenderValue* CRenderValueTable::Find(std::uint32_t typeWord, const void* data) const {
    const SNode* node = m_root;
    while (node != nullptr) {
        bool equal = false;
        const std::uint32_t i = LowerBound(node, typeWord, data, &equal);
        if (equal) {
            return node->keys[i];
        }
        node = node->children[i];
    }
    return nullptr;
}

SRenderValue* CRenderValueTable::Insert(SRenderValue* entry) {
    SNode* path[kMaxDepth];
    std::uint32_t slots[kMaxDepth];
    std::uint32_t depth = 0;
    for (SNode* node = m_root; node != nullptr && depth < kMaxDepth;) {
        bool equal = false;
        const std::uint32_t i = LowerBound(node, entry->m_typeWord, entry->m_elements, &equal);
        if (equal) {
            return node->keys[i];
        }
        path[depth] = node;
        slots[depth] = i;
        ++depth;
        node = node->children[i];
    }
    // A split per level and a new root half at most: grow the pool first so that the insertion cannot
    // stop half-way.
    if (m_nodesFree < depth + 2 && !ReserveNodes(depth + 2 > 64 ? depth + 2 : 64)) {
        return nullptr;
    }
    if (m_root == nullptr) {
        m_root = TakeNode();
        if (m_root == nullptr) {
            return nullptr;
        }
        m_root->keys[0] = entry;
        m_root->count = 1;
        return entry;
    }
    SRenderValue* key = entry;
    SNode* right = nullptr;
    while (depth > 0) {
        --depth;
        SNode* node = path[depth];
        const std::uint32_t at = slots[depth];
        if (node->count < kMaxKeys) {
            std::memmove(&node->keys[at + 1], &node->keys[at], (node->count - at) * sizeof(SRenderValue*));
            std::memmove(&node->children[at + 2], &node->children[at + 1],
                         (node->count - at) * sizeof(SNode*));
            node->keys[at] = key;
            node->children[at + 1] = right;
            ++node->count;
            return entry;
        }
        // A full node: the 19 keys split into 9 + median + 9.
        SRenderValue* keys[kMaxKeys + 1];
        SNode* children[kMaxKeys + 2];
        std::memcpy(keys, node->keys, at * sizeof(SRenderValue*));
        keys[at] = key;
        std::memcpy(&keys[at + 1], &node->keys[at], (kMaxKeys - at) * sizeof(SRenderValue*));
        std::memcpy(children, node->children, (at + 1) * sizeof(SNode*));
        children[at + 1] = right;
        std::memcpy(&children[at + 2], &node->children[at + 1], (kMaxKeys - at) * sizeof(SNode*));
        SNode* upper = TakeNode();
        if (upper == nullptr) {
            return nullptr; // not reached: the nodes of every split were reserved before the descent
        }
        std::memcpy(upper->keys, &keys[kMinKeys + 1], kMinKeys * sizeof(SRenderValue*));
        std::memcpy(upper->children, &children[kMinKeys + 1], (kMinKeys + 1) * sizeof(SNode*));
        upper->count = kMinKeys;
        SRenderValue* median = keys[kMinKeys];
        if (node == m_root) {
            // The root stays where it is: its lower half moves to a new node.
            SNode* lower = TakeNode();
            if (lower == nullptr) {
                return nullptr; // not reached, as above
            }
            std::memcpy(lower->keys, keys, kMinKeys * sizeof(SRenderValue*));
            std::memcpy(lower->children, children, (kMinKeys + 1) * sizeof(SNode*));
            lower->count = kMinKeys;
            std::memset(node, 0, sizeof *node);
            node->keys[0] = median;
            node->children[0] = lower;
            node->children[1] = upper;
            node->count = 1;
            return entry;
        }
        std::memset(node, 0, sizeof *node);
        std::memcpy(node->keys, keys, kMinKeys * sizeof(SRenderValue*));
        std::memcpy(node->children, children, (kMinKeys + 1) * sizeof(SNode*));
        node->count = kMinKeys;
        key = median;
        right = upper;
    }
    return entry;
}

bool CRenderValueTable::Erase(const SRenderValue* value) {
    SNode* path[kMaxDepth];
    std::uint32_t slots[kMaxDepth];
    std::uint32_t depth = 0;
    SNode* node = m_root;
    std::uint32_t at = 0;
    bool found = false;
    while (node != nullptr && depth < kMaxDepth) {
        at = LowerBound(node, value->m_typeWord, value->m_elements, &found);
        path[depth] = node;
        slots[depth] = at;
        ++depth;
        if (found) {
            break;
        }
        node = node->children[at];
    }
    if (!found) {
        return false;
    }
    if (!IsLeaf(node)) {
        // Replace by the leftmost key of the right subtree, then erase that key from its leaf.
        SNode* leaf = node->children[at + 1];
        slots[depth - 1] = at + 1;
        while (true) {
            path[depth] = leaf;
            slots[depth] = 0;
            ++depth;
            if (IsLeaf(leaf)) {
                break;
            }
            leaf = leaf->children[0];
        }
        node->keys[at] = leaf->keys[0];
        node = leaf;
        at = 0;
    }
    std::memmove(&node->keys[at], &node->keys[at + 1], (node->count - at - 1) * sizeof(SRenderValue*));
    --node->count;
    node->keys[node->count] = nullptr;
    // Refill from the leaf up.
    for (std::uint32_t level = depth - 1; level > 0; --level) {
        SNode* current = path[level];
        if (current->count >= kMinKeys) {
            return true;
        }
        SNode* parent = path[level - 1];
        const std::uint32_t index = slots[level - 1];
        SNode* left = index > 0 ? parent->children[index - 1] : nullptr;
        SNode* right = index < parent->count ? parent->children[index + 1] : nullptr;
        if (right != nullptr && right->count > kMinKeys) {
            // The right sibling gives its first key through the separator.
            current->keys[current->count] = parent->keys[index];
            current->children[current->count + 1] = right->children[0];
            ++current->count;
            parent->keys[index] = right->keys[0];
            std::memmove(&right->keys[0], &right->keys[1], (right->count - 1) * sizeof(SRenderValue*));
            std::memmove(&right->children[0], &right->children[1], right->count * sizeof(SNode*));
            --right->count;
            right->keys[right->count] = nullptr;
            right->children[right->count + 1] = nullptr;
            return true;
        }
        if (left != nullptr && left->count > kMinKeys) {
            std::memmove(&current->keys[1], &current->keys[0], current->count * sizeof(SRenderValue*));
            std::memmove(&current->children[1], &current->children[0], (current->count + 1) * sizeof(SNode*));
            current->keys[0] = parent->keys[index - 1];
            current->children[0] = left->children[left->count];
            ++current->count;
            parent->keys[index - 1] = left->keys[left->count - 1];
            left->keys[left->count - 1] = nullptr;
            left->children[left->count] = nullptr;
            --left->count;
            return true;
        }
        // Merge with the right neighbour (the left one for the last child) and the separator.
        const std::uint32_t separator = right != nullptr ? index : index - 1;
        SNode* lower = right != nullptr ? current : left;
        SNode* upper = right != nullptr ? right : current;
        lower->keys[lower->count] = parent->keys[separator];
        std::memcpy(&lower->keys[lower->count + 1], upper->keys, upper->count * sizeof(SRenderValue*));
        std::memcpy(&lower->children[lower->count + 1], upper->children, (upper->count + 1) * sizeof(SNode*));
        lower->count += upper->count + 1;
        std::memmove(&parent->keys[separator], &parent->keys[separator + 1],
                     (parent->count - separator - 1) * sizeof(SRenderValue*));
        std::memmove(&parent->children[separator + 1], &parent->children[separator + 2],
                     (parent->count - separator - 1) * sizeof(SNode*));
        --parent->count;
        parent->keys[parent->count] = nullptr;
        parent->children[parent->count + 1] = nullptr;
        ReturnNode(upper);
    }
    if (m_root->count == 0) {
        SNode* old = m_root;
        m_root = old->children[0];
        ReturnNode(old);
    }
    return true;
}

SRenderValue* CRenderValueTable::Build(CWorkerContext* context, const SRenderValueKey& key) {
    auto* entry =
        static_cast<SRenderValue*>(m_allocator->Allocate(sizeof(SRenderValue), &kRendererAllocationTag));
    if (entry == nullptr) {
        return nullptr;
    }
    const std::uint32_t typeWord = key.m_typeWord & kRenderValueCompareMask;
    const std::uint32_t kind = RenderValueKind(typeWord);
    const std::uint32_t count = RenderValueCount(typeWord);
    const std::uint32_t size = RenderValueElementSize(kind);
    const std::uint64_t bytes = std::uint64_t(count) * size;
    std::uint8_t* data = nullptr;
    if (bytes != 0) {
        data = static_cast<std::uint8_t*>(
            m_allocator->Allocate((bytes + 3) & ~std::uint64_t(3), &kRendererAllocationTag));
        if (data == nullptr) {
            m_allocator->Free(entry);
            return nullptr;
        }
    }
    new (&entry->m_referenceCount) std::atomic<std::uint32_t>(1);
    entry->m_typeWord = typeWord | kRenderValueInternedBit;
    entry->m_elements = data;
    const auto* source = static_cast<const std::uint8_t*>(key.m_elements);
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint8_t* to = data + std::uint64_t(i) * size;
        const std::uint8_t* from = source + std::uint64_t(i) * size;
        switch (kind) {
        case E_RENDER_VALUE_INDEX_BUFFER:
        case E_RENDER_VALUE_VERTEX_STREAM:
        case E_RENDER_VALUE_OPTIONAL_OBJECT:
        case E_RENDER_VALUE_VERTEX_SHADER:
        case E_RENDER_VALUE_PIXEL_SHADER:
        case E_RENDER_VALUE_COUNTED_OBJECT:
        case E_RENDER_VALUE_PIPELINE_STAGE:
            std::memcpy(to, from, size);
            if (qhgl::CResource* object = LoadObject(to)) {
                object->AddReference();
            }
            break;
        case E_RENDER_VALUE_VERTEX_DECLARATION:
            std::memcpy(to, from, size);
            qhgl::AddReferenceUnderGlobalLock(LoadObject(to));
            break;
        case E_RENDER_VALUE_MATERIAL_COLOUR:
            std::memcpy(to, from, 66);
            std::memset(to + 66, 0, 2);
            std::memcpy(to + 68, from + 68, 4);
            std::memset(to + 72, 0, 8);
            break;
        case E_RENDER_VALUE_NESTED: {
            SRenderValueKey* nestedKey;
            std::memcpy(&nestedKey, from, sizeof nestedKey);
            SRenderValue* nested = nestedKey != nullptr ? Acquire(context, *nestedKey) : nullptr;
            if (nested == nullptr) {
                // Give back what this value acquired so far; the entry was never published.
                for (std::uint32_t j = 0; j < i; ++j) {
                    SRenderValue* held;
                    std::memcpy(&held, data + std::uint64_t(j) * size, sizeof held);
                    Release(context, held);
                }
                m_allocator->Free(data);
                m_allocator->Free(entry);
                return nullptr;
            }
            std::memcpy(to, &nested, sizeof nested);
            break;
        }
        case E_RENDER_VALUE_DRAW_RECORD:
            std::memset(to, 0, 4);
            std::memcpy(to + 4, from + 4, 44);
            StoreWord64(to + 48, 0);
            break;
        case E_RENDER_VALUE_LOOKUP_KEY:
            std::memcpy(to, from, 8);
            std::memset(to + 8, 0, 8);
            break;
        default: // plain bytes, state keys and kind 20, whose reference the caller hands over
            std::memcpy(to, from, size);
            break;
        }
    }
    return entry;
}

void CRenderValueTable::Destroy(CWorkerContext* context, SRenderValue* entry) {
    const std::uint32_t kind = RenderValueKind(entry->m_typeWord);
    const std::uint32_t count = RenderValueCount(entry->m_typeWord);
    const std::uint32_t size = RenderValueElementSize(kind);
    auto* data = static_cast<std::uint8_t*>(entry->m_elements);
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint8_t* at = data + std::uint64_t(i) * size;
        switch (kind) {
        case E_RENDER_VALUE_INDEX_BUFFER:
        case E_RENDER_VALUE_VERTEX_DECLARATION:
        case E_RENDER_VALUE_VERTEX_STREAM:
        case E_RENDER_VALUE_OPTIONAL_OBJECT:
        case E_RENDER_VALUE_OWNED_OBJECT:
        case E_RENDER_VALUE_VERTEX_SHADER:
        case E_RENDER_VALUE_PIXEL_SHADER:
        case E_RENDER_VALUE_COUNTED_OBJECT:
        case E_RENDER_VALUE_PIPELINE_STAGE:
            QueueObject(m_releases, LoadObject(at));
            break;
        case E_RENDER_VALUE_DRAW_RECORD:
            QueueObject(m_releases, LoadObject(at + 48));
            break;
        case E_RENDER_VALUE_NESTED: {
            SRenderValue* nested;
            std::memcpy(&nested, at, sizeof nested);
            Release(context, nested);
            break;
        }
        default:
            break;
        }
    }
    if (data != nullptr) {
        m_allocator->Free(data);
    }
    m_allocator->Free(entry);
}

SRenderValue* CRenderValueTable::Acquire(CWorkerContext* context, const SRenderValueKey& key) {
    m_lock.LockRead(context);
    SRenderValue* found = Find(key.m_typeWord, key.m_elements);
    if (found != nullptr) {
        found->m_referenceCount.fetch_add(1, std::memory_order_relaxed);
        m_lock.UnlockRead();
        return found;
    }
    m_lock.UnlockRead();
    SRenderValue* entry = Build(context, key);
    if (entry == nullptr) {
        return nullptr;
    }
    m_lock.LockWrite(context);
    SRenderValue* present = Insert(entry);
    if (present == entry) {
        m_entries.fetch_add(1, std::memory_order_relaxed);
    } else if (present != nullptr) {
        present->m_referenceCount.fetch_add(1, std::memory_order_relaxed);
    }
    m_lock.UnlockWrite();
    if (present != entry) {
        // Refused: another thread interned the value first, or no node was left.
        entry->m_referenceCount.fetch_sub(1, std::memory_order_relaxed);
        Destroy(context, entry);
    }
    return present;
}

std::uint32_t CRenderValueTable::Release(CWorkerContext* context, const SRenderValue* value) {
    if (value == nullptr) {
        return 0;
    }
    m_lock.LockRead(context);
    SRenderValue* entry = Find(value->m_typeWord, value->m_elements);
    if (entry == nullptr) {
        m_lock.UnlockRead();
        return 0;
    }
    // The last reference is not dropped under the read lock: the caller's reference keeps the entry alive
    // until the write lock is held, so no second releaser can destroy it in between.
    std::uint32_t count = entry->m_referenceCount.load(std::memory_order_relaxed);
    if (count == 0) {
        m_lock.UnlockRead(); // a holder released more often than it acquired: nothing to drop
        return 0;
    }
    while (count > 1) {
        if (entry->m_referenceCount.compare_exchange_weak(count, count - 1, std::memory_order_acq_rel,
                                                          std::memory_order_relaxed)) {
            m_lock.UnlockRead();
            return count - 1;
        }
    }
    m_lock.UnlockRead();
    m_lock.LockWrite(context);
    const std::uint32_t remaining = entry->m_referenceCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (remaining != 0) {
        // Acquired again between the two locks.
        m_lock.UnlockWrite();
        return remaining;
    }
    Erase(entry);
    m_entries.fetch_sub(1, std::memory_order_relaxed);
    m_lock.UnlockWrite();
    Destroy(context, entry);
    return 0;
}

namespace {

bool ValidateNode(const CRenderValueTable::SNode* node, bool root, const SRenderValue* low,
                  const SRenderValue* high, std::uint32_t depth, std::uint32_t* leafDepth) {
    if (node->count > CRenderValueTable::kMaxKeys || (!root && node->count < CRenderValueTable::kMinKeys) ||
        node->count == 0) {
        return false;
    }
    for (std::uint32_t i = 0; i < node->count; ++i) {
        const SRenderValue* key = node->keys[i];
        const SRenderValue* before = i == 0 ? low : node->keys[i - 1];
        if (before != nullptr && RenderValueLessOrEqual(key, before) != 0) {
            return false;
        }
        if (high != nullptr && RenderValueGreaterOrEqual(key, high) != 0) {
            return false;
        }
    }
    if (IsLeaf(node)) {
        for (std::uint32_t i = 0; i <= node->count; ++i) {
            if (node->children[i] != nullptr) {
                return false;
            }
        }
        if (*leafDepth == 0) {
            *leafDepth = depth;
        }
        return *leafDepth == depth;
    }
    for (std::uint32_t i = 0; i <= node->count; ++i) {
        const CRenderValueTable::SNode* child = node->children[i];
        if (child == nullptr ||
            !ValidateNode(child, false, i == 0 ? low : node->keys[i - 1],
                          i == node->count ? high : node->keys[i], depth + 1, leafDepth)) {
            return false;
        }
    }
    return true;
}

std::uint32_t CountKeys(const CRenderValueTable::SNode* node) {
    if (node == nullptr) {
        return 0;
    }
    std::uint32_t keys = node->count;
    for (std::uint32_t i = 0; i <= node->count; ++i) {
        keys += CountKeys(node->children[i]);
    }
    return keys;
}

} // namespace

bool CRenderValueTable::Validate() const {
    if (m_root == nullptr) {
        return EntryCount() == 0;
    }
    std::uint32_t leafDepth = 0;
    return ValidateNode(m_root, true, nullptr, nullptr, 1, &leafDepth) && CountKeys(m_root) == EntryCount();
}

} // namespace wexo::impl_qhgl
