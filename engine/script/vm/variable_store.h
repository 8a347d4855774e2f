// The variables of one running module with the host functions its code can call.
#pragma once

#include "engine/script/vm/cell.h"
#include "engine/script/vm/counted_array.h"
#include "engine/script/vm/page_cache.h"

namespace qhgl {
class IMemoryAllocator;
}

namespace zop {

class CBuiltinTable;
class CModule;

struct S_BLOCK {
    uint16_t m_base;
    uint16_t m_count;
    uint32_t m_codeOffset;
};
static_assert(sizeof(S_BLOCK) == 8);

struct S_STORE_HEADER {
    S_COUNT_RECORD m_hostFunctionCount;
    S_BLOCK m_globalBlock;
    void* m_self;
    S_CELL* m_cells;
    uint32_t m_blockSize;
    uint16_t m_variableCount;

    void Init();
};

struct S_STORE_DESC {
    qhgl::IMemoryAllocator* m_allocator = nullptr;
    qhgl::IMemoryAllocator* m_secondAllocator = nullptr; // kept for the caller; the store does not use it
    CModule* m_module = nullptr;
    uint64_t m_hostFunctionCapacity = 0;
    S_STORE_HEADER* m_suppliedHeader = nullptr;
    uint16_t m_extraVariables = 0;
    uint8_t m_flags = 0; // bit 0: growable host-function list
};

struct S_STORE_CLONE_DESC {
    qhgl::IMemoryAllocator* m_allocator = nullptr;
    qhgl::IMemoryAllocator* m_secondAllocator = nullptr;
    uint16_t m_extraVariables = 0;
};

class CVariableStore {
public:
    static constexpr uint8_t kFlagSuppliedHeader = 1;

    explicit CVariableStore(qhgl::IMemoryAllocator* allocator) : m_allocator(allocator) {}
    ~CVariableStore();
    CVariableStore(const CVariableStore&) = delete;
    CVariableStore& operator=(const CVariableStore&) = delete;

    static CVariableStore* Create(const S_STORE_DESC& desc);
    static CVariableStore* Clone(const CVariableStore* source, const S_STORE_CLONE_DESC& desc);
    static void Destroy(CVariableStore* store);
    bool Init(CBuiltinTable* builtins, bool growable, uint32_t variableCount, const S_BLOCK& globalBlock,
              uint64_t hostFunctionCapacity);
    void Release();

    bool GetHostFunction(uint32_t index, HostFunction* out) const;
    uint16_t AddHostFunction(HostFunction function);
    uint64_t GetHostFunctionCount() const { return m_hostFunctions.Count(); }
    uint64_t GetHostFunctionCapacity() const { return m_hostFunctions.Capacity(); }

    bool ReadVariable(uint32_t index, S_CELL* out) const {
        if (m_header == nullptr || index >= m_header->m_variableCount) {
            return false;
        }
        *out = m_header->m_cells[index];
        return true;
    }
    bool WriteVariable(uint32_t index, const S_CELL& cell) {
        if (m_header == nullptr || index >= m_header->m_variableCount) {
            return false;
        }
        m_header->m_cells[index] = cell;
        return true;
    }
    S_CELL* GetVariables(uint32_t first, uint32_t n);
    bool WriteVariables(uint32_t first, uint32_t n, const S_CELL* cells);
    uint16_t IndexOfCell(const S_CELL* cell) const;

    uint16_t GetVariableCount() const { return m_header != nullptr ? m_header->m_variableCount : 0; }
    const S_BLOCK& GetGlobalBlock() const { return m_header->m_globalBlock; }
    S_STORE_HEADER* GetHeader() const { return m_header; }
    CBuiltinTable* GetBuiltins() const { return m_builtins; }
    bool IsGrowable() const { return m_growable; }
    qhgl::IMemoryAllocator* GetAllocator() const { return m_allocator; }
    CPageCache& GetPageCache() { return m_pageCache; }

private:
    qhgl::IMemoryAllocator* m_allocator;
    S_STORE_HEADER* m_header = nullptr;
    CCountedArray<HostFunction> m_hostFunctions;
    CBuiltinTable* m_builtins = nullptr;
    CPageCache m_pageCache;
    uint8_t m_flags = 0;
    bool m_growable = false;
};

bool WriteHeaderVariable(S_STORE_HEADER* header, uint32_t index, const S_CELL& cell);
bool GetHostFunctionFromList(const CBuiltinTable* builtins, uint32_t index, uint64_t count,
                             const HostFunction* list, HostFunction* out);

} // namespace zop
