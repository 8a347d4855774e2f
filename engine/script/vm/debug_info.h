// Debug information of a compiled script: source files, a line table keyed by code offset, names.
#pragma once

#include "engine/script/vm/counted_array.h"
#include "engine/script/vm/module.h"
#include "engine/script/vm/string_view.h"

namespace qhgl {
class IMemoryAllocator;
}

namespace zop {

class IInputStream;
class IMemoryView;

struct S_LINE_ENTRY {
    uint32_t m_codeOffset;
    uint16_t m_fileIndex;
    uint16_t m_line;
};
static_assert(sizeof(S_LINE_ENTRY) == 8);

class CDebugInfo {
public:
    explicit CDebugInfo(qhgl::IMemoryAllocator* allocator);
    virtual ~CDebugInfo();
    CDebugInfo(const CDebugInfo&) = delete;
    CDebugInfo& operator=(const CDebugInfo&) = delete;

    static CDebugInfo* Create(qhgl::IMemoryAllocator* allocator, IInputStream* stream);
    void Release();
    bool Load(IInputStream* stream);

    bool FindLineByOffset(uint32_t codeOffset, S_LINE_ENTRY* out) const;
    bool FindLineNear(uint32_t codeOffset, S_LINE_ENTRY* out) const;
    uint16_t FindFile(const char* text) const;
    bool FindLineByFileAndLine(const char* file, uint16_t line, S_LINE_ENTRY* out) const;
    S_STRING_VIEW GetFileName(uint32_t index) const;
    bool GetName(uint32_t index, const char** text, uint64_t* length) const;
    bool GetName(uint32_t index, S_STRING_VIEW* out) const;
    bool FindName(const char* text, uint64_t length, uint32_t hash, uint16_t* index) const;

    uint32_t GetFileCount() const { return static_cast<uint32_t>(m_files.Count()); }
    uint32_t GetLineCount() const { return static_cast<uint32_t>(m_lines.Count()); }
    uint32_t GetNameCount() const { return static_cast<uint32_t>(m_names.Count()); }
    uint32_t GetOffsetBucketMask() const { return m_offsetMask; }

private:
    void BuildOffsetIndex();
    void BuildNameIndex();

    qhgl::IMemoryAllocator* m_allocator;
    CGrowArray<const char*> m_files;
    CGrowArray<S_LINE_ENTRY> m_lines;
    CGrowArray<uint32_t> m_linePositions;
    CGrowArray<const uint32_t*> m_offsetBuckets;
    uint32_t m_offsetMask = 0;
    CGrowArray<uint16_t> m_namePositions;
    CGrowArray<S_NAME_ENTRY> m_names;
    CGrowArray<const uint16_t*> m_nameBuckets;
    uint32_t m_nameMask = 0;
    IMemoryView* m_view = nullptr;
};

// The holder the framework keeps for a program's debug information.
struct S_DEBUG_INFO_HOLDER {
    qhgl::IMemoryAllocator* m_allocator;
    CDebugInfo* m_info;

    CDebugInfo* Get() const { return m_info; }
    bool Reload(IInputStream* stream);
    void ReleaseInfo();
};

S_DEBUG_INFO_HOLDER* CreateDebugInfoHolder(qhgl::IMemoryAllocator* allocator, IInputStream* stream);
void DestroyDebugInfoHolder(S_DEBUG_INFO_HOLDER* holder);

} // namespace zop
