// A growable byte string with a small inline buffer, owned through an allocator.
#include "engine/script/vm/script_string.h"

#include "engine/script/vm/script_memory.h"

#include <cstring>

namespace zop {

bool CScriptString::Assign(const char* text, uint64_t length) {
    if (length <= kInlineCapacity) {
        std::memmove(m_inline, text, length);
        m_inline[length] = '\0';
        FreeHeap();
        m_length = length;
        return true;
    }
    char* heap = static_cast<char*>(m_allocator != nullptr ? zop::Allocate(m_allocator, length + 1)
                                                           : DefaultAllocate(length + 1));
    if (heap == nullptr) {
        return false;
    }
    std::memcpy(heap, text, length);
    heap[length] = '\0';
    FreeHeap();
    m_heap = heap;
    m_length = length;
    return true;
}

void CScriptString::Release() {
    FreeHeap();
    m_length = 0;
    m_inline[0] = '\0';
}

void CScriptString::FreeHeap() {
    if (m_heap != nullptr) {
        if (m_allocator != nullptr) {
            zop::Free(m_allocator, m_heap);
        } else {
            DefaultFree(m_heap);
        }
        m_heap = nullptr;
    }
}

} // namespace zop
