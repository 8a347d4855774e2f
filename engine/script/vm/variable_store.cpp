// The variables of one running module with the host functions its code can call.
#include "engine/script/vm/variable_store.h"

#include "engine/script/vm/builtin_table.h"
#include "engine/script/vm/module.h"
#include "engine/script/vm/script_memory.h"

#include <cstring>
#include <new>

namespace zop {

void S_STORE_HEADER::Init() {
    std::memset(static_cast<void*>(this), 0, sizeof(*this));
}

bool WriteHeaderVariable(S_STORE_HEADER* header, uint32_t index, const S_CELL& cell) {
    if (header == nullptr || index >= header->m_variableCount) {
        return false;
    }
    header->m_cells[index] = cell;
    return true;
}

bool GetHostFunctionFromList(const CBuiltinTable* builtins, uint32_t index, uint64_t count,
                             const HostFunction* list, HostFunction* out) {
    if (index >= kBuiltinCount + count) {
        return false;
    }
    if (index < kBuiltinCount) {
        return builtins != nullptr && builtins->Get(index, out);
    }
    *out = list[index - kBuiltinCount];
    return true;
}

CVariableStore::~CVariableStore() {
    Release();
}

bool CVariableStore::Init(CBuiltinTable* builtins, bool growable, uint32_t variableCount,
                          const S_BLOCK& globalBlock, uint64_t hostFunctionCapacity) {
    m_builtins = builtins;
    m_growable = growable;
    if (m_header == nullptr) {
        if (growable) {
            m_header = static_cast<S_STORE_HEADER*>(zop::Allocate(m_allocator, sizeof(S_STORE_HEADER)));
            if (m_header == nullptr) {
                return false;
            }
            m_header->Init();
            m_hostFunctions.Attach(m_allocator, &m_header->m_hostFunctionCount);
            if (!m_hostFunctions.Reserve(hostFunctionCapacity)) {
                return false;
            }
        } else {
            if (hostFunctionCapacity > kMaxBlockCapacity) {
                return false;
            }
            size_t headerSize = RoundUp(sizeof(S_STORE_HEADER), 16);
            size_t size =
                RoundUp(headerSize + static_cast<size_t>(hostFunctionCapacity) * sizeof(HostFunction), 16);
            void* block = AllocateAligned(m_allocator, size, 16);
            if (block == nullptr) {
                return false;
            }
            m_header = static_cast<S_STORE_HEADER*>(block);
            m_header->Init();
            m_header->m_self = block;
            m_header->m_blockSize = static_cast<uint32_t>(size);
            m_header->m_hostFunctionCount.m_capacity = hostFunctionCapacity;
            m_hostFunctions.Adopt(&m_header->m_hostFunctionCount,
                                  reinterpret_cast<HostFunction*>(static_cast<uint8_t*>(block) + headerSize));
        }
    }
    if (variableCount > 0xFFFF) {
        return false;
    }
    m_header->m_variableCount = static_cast<uint16_t>(variableCount);
    if (variableCount > 0) {
        m_header->m_cells =
            static_cast<S_CELL*>(AllocateAligned(m_allocator, variableCount * sizeof(S_CELL), 128));
        if (m_header->m_cells == nullptr) {
            m_header->m_variableCount = 0;
            return false;
        }
    }
    m_header->m_globalBlock = globalBlock;
    return true;
}

void CVariableStore::Release() {
    m_hostFunctions.Release();
    m_pageCache.Release();
    if (m_header != nullptr && !(m_flags & kFlagSuppliedHeader)) {
        if (m_header->m_cells != nullptr) {
            Free(m_allocator, m_header->m_cells);
        }
        Free(m_allocator, m_header);
    }
    m_header = nullptr;
}

namespace {

// A constructed, empty store for total variables; null when the 16-bit count cannot hold them (a
// wrapped sum would give a store smaller than the cells copied into it) or the allocation fails.
CVariableStore* NewStore(qhgl::IMemoryAllocator* allocator, uint32_t total) {
    if (total > 0xFFFF) {
        return nullptr;
    }
    void* block = zop::Allocate(allocator, sizeof(CVariableStore));
    return block != nullptr ? new (block) CVariableStore(allocator) : nullptr;
}

} // namespace

CVariableStore* CVariableStore::Create(const S_STORE_DESC& desc) {
    if (desc.m_module == nullptr || desc.m_module->GetBody() == nullptr) {
        return nullptr;
    }
    const CModule* module = desc.m_module;
    const uint32_t moduleCount = module->GetVariableCount();
    const uint32_t total = moduleCount + desc.m_extraVariables;
    CVariableStore* store = NewStore(desc.m_allocator, total);
    if (store == nullptr) {
        return nullptr;
    }
    if (desc.m_suppliedHeader != nullptr) {
        store->m_flags |= kFlagSuppliedHeader;
        store->m_header = desc.m_suppliedHeader;
        store->m_hostFunctions.Adopt(&desc.m_suppliedHeader->m_hostFunctionCount, nullptr);
        desc.m_suppliedHeader->m_hostFunctionCount = S_COUNT_RECORD{};
    }
    S_BLOCK global{0, static_cast<uint16_t>(moduleCount), module->GetBody()->m_code.m_begin};
    bool ok = desc.m_suppliedHeader == nullptr ? store->Init(module->GetBuiltins(), (desc.m_flags & 1) != 0,
                                                             total, global, desc.m_hostFunctionCapacity)
                                               : (desc.m_suppliedHeader->m_variableCount >= moduleCount);
    if (ok) {
        if (desc.m_suppliedHeader != nullptr) {
            store->m_builtins = module->GetBuiltins();
            desc.m_suppliedHeader->m_globalBlock = global;
        }
        S_CELL* cells = store->m_header->m_cells;
        for (uint32_t i = 0; i < moduleCount; ++i) {
            module->ReadVariableCell(i, &cells[i]);
        }
        // Block variables above the globals get defined contents until a block writes its images.
        for (uint32_t i = moduleCount; i < store->m_header->m_variableCount; ++i) {
            cells[i] = S_CELL{};
        }
        module->ApplyHostBindings(store, 0, moduleCount);
        return store;
    }
    Destroy(store);
    return nullptr;
}

CVariableStore* CVariableStore::Clone(const CVariableStore* source, const S_STORE_CLONE_DESC& desc) {
    if (source == nullptr || source->m_header == nullptr) {
        return nullptr;
    }
    const uint32_t templateCount = source->GetVariableCount();
    const uint32_t total = templateCount + desc.m_extraVariables;
    CVariableStore* store = NewStore(desc.m_allocator, total);
    if (store == nullptr) {
        return nullptr;
    }
    uint64_t capacity = source->m_hostFunctions.Capacity();
    if (!store->Init(source->m_builtins, source->m_growable, total, source->m_header->m_globalBlock,
                     capacity)) {
        Destroy(store);
        return nullptr;
    }
    if (templateCount > 0) {
        std::memcpy(static_cast<void*>(store->m_header->m_cells), source->m_header->m_cells,
                    templateCount * sizeof(S_CELL));
    }
    for (uint32_t i = templateCount; i < total; ++i) {
        store->m_header->m_cells[i] = S_CELL{};
    }
    const uint64_t count = source->m_hostFunctions.Count();
    if (count > store->m_hostFunctions.Capacity() && !store->m_hostFunctions.Reserve(count)) {
        Destroy(store);
        return nullptr;
    }
    for (uint64_t i = 0; i < count; ++i) {
        store->m_hostFunctions[i] = source->m_hostFunctions[i];
    }
    store->m_hostFunctions.SetCount(count);
    return store;
}

void CVariableStore::Destroy(CVariableStore* store) {
    if (store == nullptr) {
        return;
    }
    qhgl::IMemoryAllocator* allocator = store->m_allocator;
    store->~CVariableStore();
    Free(allocator, store);
}

bool CVariableStore::GetHostFunction(uint32_t index, HostFunction* out) const {
    return GetHostFunctionFromList(m_builtins, index, m_hostFunctions.Count(), m_hostFunctions.Data(), out);
}

uint16_t CVariableStore::AddHostFunction(HostFunction function) {
    uint64_t position = m_hostFunctions.Count();
    if (position + kBuiltinCount >= 0xFFFF || !m_hostFunctions.Append(function)) {
        return 0xFFFF;
    }
    return static_cast<uint16_t>(kBuiltinCount + position);
}

S_CELL* CVariableStore::GetVariables(uint32_t first, uint32_t n) {
    if (m_header == nullptr) {
        return nullptr;
    }
    uint64_t count = m_header->m_variableCount;
    if (first > count || static_cast<uint64_t>(first) + n > count) {
        return nullptr;
    }
    return m_header->m_cells + first;
}

bool CVariableStore::WriteVariables(uint32_t first, uint32_t n, const S_CELL* cells) {
    S_CELL* destination = GetVariables(first, n);
    if (destination == nullptr) {
        return false;
    }
    if (n > 0) {
        std::memmove(static_cast<void*>(destination), cells, n * sizeof(S_CELL));
    }
    return true;
}

uint16_t CVariableStore::IndexOfCell(const S_CELL* cell) const {
    if (m_header == nullptr || m_header->m_cells == nullptr || cell < m_header->m_cells ||
        cell >= m_header->m_cells + m_header->m_variableCount) {
        return 0xFFFF;
    }
    return static_cast<uint16_t>(cell - m_header->m_cells);
}

} // namespace zop
