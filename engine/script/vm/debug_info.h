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

// Why debug information was refused (OK after a load that succeeded). Each refusal is logged once.
enum class E_DEBUG_INFO_LOAD : uint8_t {
    OK = 0,
    NOT_LOADED,     // no load has been tried
    NO_STREAM,      // no stream was given
    NO_MEMORY_VIEW, // the stream is not backed by memory the names can stay in
    OUT_OF_MEMORY,  // the object, a table or an index could not be allocated
    FILE_TABLE,     // the file table is cut short or a file name leaves the image
    LINE_TABLE,     // the line count is missing, more than the image holds, or an entry is cut short
    NAME_TABLE,     // the name table is cut short or a name leaves the image
};
const char* DescribeDebugInfoLoad(E_DEBUG_INFO_LOAD result);

class CDebugInfo {
public:
    explicit CDebugInfo(qhgl::IMemoryAllocator* allocator);
    virtual ~CDebugInfo();
    CDebugInfo(const CDebugInfo&) = delete;
    CDebugInfo& operator=(const CDebugInfo&) = delete;

    // A loaded object, or null; *result (when given) receives why the load failed, or OK.
    static CDebugInfo* Create(qhgl::IMemoryAllocator* allocator, IInputStream* stream,
                              E_DEBUG_INFO_LOAD* result = nullptr);
    void Release();
    bool Load(IInputStream* stream);
    E_DEBUG_INFO_LOAD GetLoadResult() const { return m_loadResult; }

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
    // Records and logs why a load failed; always false.
    bool Refuse(E_DEBUG_INFO_LOAD reason);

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
    E_DEBUG_INFO_LOAD m_loadResult = E_DEBUG_INFO_LOAD::NOT_LOADED;
};

// The holder the framework keeps for a program's debug information.
struct S_DEBUG_INFO_HOLDER {
    qhgl::IMemoryAllocator* m_allocator;
    CDebugInfo* m_info;

    CDebugInfo* Get() const { return m_info; }
    // Replaces the information with a newly loaded one; a failed load keeps the old one.
    bool Reload(IInputStream* stream, E_DEBUG_INFO_LOAD* result = nullptr);
    void ReleaseInfo();
};

// A holder with loaded information, or null; *result (when given) receives why, or OK.
S_DEBUG_INFO_HOLDER* CreateDebugInfoHolder(qhgl::IMemoryAllocator* allocator, IInputStream* stream,
                                           E_DEBUG_INFO_LOAD* result = nullptr);
void DestroyDebugInfoHolder(S_DEBUG_INFO_HOLDER* holder);

} // namespace zop
