// A growable byte string with a small inline buffer, owned through an allocator.
#pragma once

#include <cstdint>

namespace qhgl {
class IMemoryAllocator;
}

namespace zop {

class CScriptString {
public:
    explicit CScriptString(qhgl::IMemoryAllocator* allocator = nullptr) : m_allocator(allocator) {}
    ~CScriptString() { Release(); }
    CScriptString(const CScriptString&) = delete;
    CScriptString& operator=(const CScriptString&) = delete;

    // Copies the text; false when the storage cannot grow (the old text is kept).
    bool Assign(const char* text, uint64_t length);
    const char* Text() const { return m_heap != nullptr ? m_heap : m_inline; }
    uint64_t Length() const { return m_length; }
    void Release();

private:
    void FreeHeap();
    static constexpr uint64_t kInlineCapacity = 15;
    qhgl::IMemoryAllocator* m_allocator;
    char* m_heap = nullptr;
    uint64_t m_length = 0;
    char m_inline[kInlineCapacity + 1] = {};
};

} // namespace zop
