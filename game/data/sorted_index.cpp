// B-tree index over a node pool.
#include "game/data/sorted_index.h"

#include <cstring>

#include "engine/core/engine_heap.h"

int32_t CSortedIndex::Compare(const S_SORTED_ENTRY& a, const S_SORTED_ENTRY& b) const {
    switch (m_kind) {
    case E_SORTED_KEY::UNSIGNED32:
        return a.single.key < b.single.key ? -1 : a.single.key > b.single.key ? 1 : 0;
    case E_SORTED_KEY::SIGNED32: {
        const int32_t x = static_cast<int32_t>(a.single.key);
        const int32_t y = static_cast<int32_t>(b.single.key);
        return x < y ? -1 : x > y ? 1 : 0;
    }
    case E_SORTED_KEY::TRIPLE:
        for (int i = 0; i < 3; ++i) {
            if (a.triple.key[i] != b.triple.key[i]) {
                return a.triple.key[i] < b.triple.key[i] ? -1 : 1;
            }
        }
        return 0;
    }
    return 0;
}

bool CSortedIndex::Init(qhgl::IMemoryAllocator* allocator, int32_t n) {
    Clear();
    m_allocator = allocator != nullptr ? allocator : &qhgl::CEngineHeap::Get();
    if (n < 0) {
        return false;
    }
    const int32_t nodes = (n + 8) / 9 + 4;
    const int32_t cells = m_valueCells ? n + 1 : 0;
    const size_t nodeBytes = sizeof(S_SORTED_NODE) * static_cast<size_t>(nodes);
    const size_t size =
        nodeBytes + sizeof(S_BLOCK_LINK) + static_cast<size_t>(cells) * (sizeof(void*) + sizeof(S_CELL_LINK));
    uint8_t* block = static_cast<uint8_t*>(m_allocator->AllocateAlignedCleared(size, 16, nullptr));
    if (block == nullptr) {
        return false;
    }
    S_SORTED_NODE* pool = reinterpret_cast<S_SORTED_NODE*>(block);
    for (int32_t i = 0; i < nodes; ++i) {
        ReturnNode(&pool[i]);
    }
    m_totalNodes += nodes;
    S_BLOCK_LINK* link = reinterpret_cast<S_BLOCK_LINK*>(block + nodeBytes);
    link->start = block;
    link->next = m_blocks;
    m_blocks = link;
    m_root = TakeNode();
    if (m_valueCells) {
        void** cellArea = reinterpret_cast<void**>(block + nodeBytes + sizeof(S_BLOCK_LINK));
        S_CELL_LINK* links = reinterpret_cast<S_CELL_LINK*>(cellArea + cells);
        for (int32_t i = cells - 1; i >= 0; --i) {
            links[i].cell = &cellArea[i];
            links[i].next = m_freeCells;
            m_freeCells = &links[i];
        }
        m_usedCells = nullptr;
        m_cellCount = cells;
    }
    return true;
}

void CSortedIndex::Clear() {
    for (S_BLOCK_LINK* link = m_blocks; link != nullptr;) {
        S_BLOCK_LINK* next = link->next;
        m_allocator->Free(link->start);
        link = next;
    }
    m_root = nullptr;
    m_freeNodes_ = nullptr;
    m_blocks = nullptr;
    m_totalNodes = 0;
    m_freeNodes = 0;
    m_entryCount = 0;
    m_freeCells = nullptr;
    m_usedCells = nullptr;
    m_cellCount = 0;
}

S_SORTED_NODE* CSortedIndex::TakeNode() {
    S_SORTED_NODE* node = m_freeNodes_;
    if (node != nullptr) {
        m_freeNodes_ = node->children[0];
        node->children[0] = nullptr;
        node->count = 0;
        --m_freeNodes;
    }
    return node;
}

void CSortedIndex::ReturnNode(S_SORTED_NODE* node) {
    std::memset(node, 0, sizeof(*node));
    node->children[0] = m_freeNodes_;
    m_freeNodes_ = node;
    ++m_freeNodes;
}

int32_t CSortedIndex::Height() const {
    int32_t height = 0;
    for (const S_SORTED_NODE* node = m_root; node != nullptr; node = node->children[0]) {
        ++height;
    }
    return height;
}

bool CSortedIndex::Insert(S_SORTED_NODE* node, S_INSERT_REQUEST* request) {
    const int32_t n = node->count;
    int32_t i = n;
    for (int32_t j = 0; j < n; ++j) {
        const int32_t order = Compare(*request->entry, node->entries[j]);
        if (order == 0) {
            request->found = &node->entries[j];
            return true;
        }
        if (order < 0) {
            i = j;
            break;
        }
    }
    S_SORTED_NODE* carrier = nullptr;
    if (node->children[i] != nullptr) {
        if (Insert(node->children[i], request)) {
            return true;
        }
        carrier = node->children[i];
    } else {
        carrier = TakeNode();
        if (carrier == nullptr) {
            return true; // pool exhausted: nothing inserted
        }
        carrier->entries[0] = *request->entry;
        carrier->count = 1;
        request->inserted = true;
    }
    if (n < kSortedNodeEntries) {
        for (int32_t j = n; j > i; --j) {
            node->entries[j] = node->entries[j - 1];
            node->children[j + 1] = node->children[j];
        }
        node->entries[i] = carrier->entries[0];
        node->children[i] = carrier->children[0];
        node->children[i + 1] = carrier->children[1];
        node->count = n + 1;
        ReturnNode(carrier);
        return true;
    }
    // Split the 19 ordered entries: 9 to a new node, the 10th as median, 9 to the carrier.
    S_SORTED_ENTRY entries[kSortedNodeEntries + 1];
    S_SORTED_NODE* children[kSortedNodeEntries + 2];
    for (int32_t j = 0, k = 0; j <= n; ++j) {
        if (j == i) {
            entries[j] = carrier->entries[0];
        } else {
            entries[j] = node->entries[k++];
        }
    }
    for (int32_t j = 0, k = 0; j <= n + 1; ++j) {
        if (j == i) {
            children[j] = carrier->children[0];
        } else if (j == i + 1) {
            children[j] = carrier->children[1];
            ++k; // node child i is replaced by the carrier's two halves
        } else {
            children[j] = node->children[k++];
        }
    }
    S_SORTED_NODE* left = TakeNode();
    std::memset(carrier, 0, sizeof(*carrier));
    for (int32_t j = 0; j < 9; ++j) {
        left->entries[j] = entries[j];
        carrier->entries[j] = entries[10 + j];
    }
    for (int32_t j = 0; j < 10; ++j) {
        left->children[j] = children[j];
        carrier->children[j] = children[10 + j];
    }
    left->count = 9;
    carrier->count = 9;
    const S_SORTED_ENTRY median = entries[9];
    std::memset(node, 0, sizeof(*node));
    node->entries[0] = median;
    node->children[0] = left;
    node->children[1] = carrier;
    node->count = 1;
    return false;
}

bool CSortedIndex::Add(const S_SORTED_ENTRY& entry, S_SORTED_ENTRY** found) {
    if (found != nullptr) {
        *found = nullptr;
    }
    // An insertion takes one carrier plus one node per split level: refuse rather than run dry mid-way.
    if (m_root == nullptr || m_freeNodes < Height() + 2) {
        return false;
    }
    S_INSERT_REQUEST request{&entry, nullptr, false, nullptr};
    Insert(m_root, &request);
    if (found != nullptr) {
        *found = request.found;
    }
    m_entryCount += request.inserted ? 1 : 0;
    return request.inserted;
}

S_SORTED_ENTRY* CSortedIndex::Find(const S_SORTED_ENTRY& key) const {
    const S_SORTED_NODE* node = m_root;
    while (node != nullptr) {
        int32_t i = node->count;
        for (int32_t j = 0; j < node->count; ++j) {
            const int32_t order = Compare(key, node->entries[j]);
            if (order == 0) {
                return const_cast<S_SORTED_ENTRY*>(&node->entries[j]);
            }
            if (order < 0) {
                i = j;
                break;
            }
        }
        node = node->children[i];
    }
    return nullptr;
}

bool CSortedIndex::FindCopy(S_SORTED_ENTRY* entry) const {
    const S_SORTED_ENTRY* found = entry != nullptr ? Find(*entry) : nullptr;
    if (found == nullptr) {
        return false;
    }
    *entry = *found;
    return true;
}

void** CSortedIndex::TakeValueCell() {
    S_CELL_LINK* link = m_freeCells;
    if (link == nullptr) {
        return nullptr;
    }
    m_freeCells = link->next;
    link->next = m_usedCells;
    m_usedCells = link;
    return link->cell;
}

void CSortedIndex::ReturnValueCell(void** cell) {
    for (S_CELL_LINK** at = &m_usedCells; *at != nullptr; at = &(*at)->next) {
        if ((*at)->cell == cell) {
            S_CELL_LINK* link = *at;
            *at = link->next;
            *cell = nullptr;
            link->next = m_freeCells;
            m_freeCells = link;
            return;
        }
    }
}
