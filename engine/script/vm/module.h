// A loaded script module: its image tables referenced in place, the export index, the link table
// and scope map through which it reaches other machines, and its host bindings.
#pragma once

#include "engine/script/vm/cell.h"
#include "engine/script/vm/counted_array.h"
#include "engine/script/vm/page_cache.h"
#include "engine/script/vm/sequence_table.h"
#include "engine/script/vm/string_view.h"

#include <cstdint>

namespace qhgl {
class IMemoryAllocator;
}

namespace zop {

class CBuiltinTable;
class CDebugInfo;
class CVariableStore;
class CVirtualMachine;
class IInputStream;
class IMemoryView;
class IOutputStream;

inline constexpr char kVersionStamp[] = "2011-04-29T14:26:48+0900";
inline constexpr uint16_t kCodeVersion = 0x0035;

struct S_NAME_ENTRY {
    const char* m_text;
    uint64_t m_length;
    uint32_t m_hash;
};

// Reads one entry of a name table (16-bit length, 32-bit hash, the text and its NUL) in place.
bool ReadNameEntry(IInputStream* stream, const IMemoryView* view, S_NAME_ENTRY* out);

struct S_EXPORT {
    uint32_t m_kind = 0;
    uint16_t m_index = 0xFFFF;
    uint16_t m_name = 0;
};
static_assert(sizeof(S_EXPORT) == 8);

struct S_IMPORT {
    uint32_t m_address;
    uint16_t m_name;
    uint16_t m_expectedKind;
};

struct S_HOST_BINDING {
    uint32_t m_hostFunctionIndex;
    uint16_t m_variableOffset;
};

// A window on an image: offsets are from m_data.
struct S_CODE_RANGE {
    const uint8_t* m_data;
    uint32_t m_begin;
    uint32_t m_end;
    uint32_t m_position;

    void Init(const uint8_t* data, uint32_t begin, uint32_t end) {
        m_data = data;
        m_begin = begin;
        m_end = end;
        m_position = begin;
    }
    void Clear() { *this = S_CODE_RANGE{}; }
    // Copies n bytes at the position and advances; refused when position + n passes the end.
    bool Read(void* destination, uint32_t n) {
        if (static_cast<uint64_t>(m_position) + n > m_end) {
            return false;
        }
        std::memcpy(destination, m_data + m_position, n);
        m_position += n;
        return true;
    }
};

// A target for a call from the host: the address of the function variable and a validity byte.
struct S_CALL_TARGET {
    uint32_t m_reserved;
    S_ADDRESS m_address;
    uint8_t m_valid;

    void Invalidate() { m_valid = 0; }
    bool IsValid() const { return m_valid != 0; }
};

struct S_MODULE_LINK {
    S_CODE_RANGE m_code;
    CVirtualMachine* m_machine;
    CVariableStore* m_store;
    uint16_t m_base;
};

class CModule;

// Why CModule::Load refused an image (OK after a load that succeeded). Each refusal is logged once.
enum class E_MODULE_LOAD : uint8_t {
    OK = 0,
    NOT_LOADED,         // no load has been tried
    NOT_LOADABLE,       // no stream, no body, or a body shared from another module
    NO_MEMORY_VIEW,     // the stream is not backed by memory the tables can stay in
    OUT_OF_MEMORY,      // a table or index could not be allocated
    VERSION_STAMP,      // the stamp is missing, too long or not this system's
    NAME_TABLE,         // the name table is cut short or a name leaves the image
    EXPORT_TABLE,       // the export table is cut short
    IMPORT_TABLE,       // the import table is cut short
    NAME_LISTS,         // one of the three name lists is cut short
    HOST_BINDINGS,      // the host-binding table is cut short
    STRING_TABLE,       // the string table is cut short or a string leaves the image
    CODE_HEADER,        // the code size or its padding byte is missing
    CODE_OUTSIDE_IMAGE, // the code section does not lie inside the image
    CODE_VERSION,       // the code section is too short for its version or has another version
    VARIABLE_TABLE,     // the variable count is missing or its table runs past the section
};
const char* DescribeModuleLoad(E_MODULE_LOAD result);

struct S_MODULE_BODY {
    CModule* m_owner;
    S_COUNT_RECORD m_linkCount;
    S_COUNT_RECORD m_scopeMapCount;
    S_CODE_RANGE m_variables;
    S_CODE_RANGE m_code;
    void* m_block;
    const uint8_t* m_imageBase;
    uint32_t m_codeSize;
    uint32_t m_blockSize;
    uint32_t m_importTableSize;
    uint32_t m_stringTableSize;
    uint16_t m_variableCount;
    uint16_t m_importCount;
    uint16_t m_stringCount;
};

void InitModuleBody(S_MODULE_BODY* body, CModule* owner);

struct S_MODULE_DESC {
    qhgl::IMemoryAllocator* m_allocator = nullptr;
    CBuiltinTable* m_builtins = nullptr;
    uint64_t m_linkCapacity = 0;
    uint64_t m_scopeMapCapacity = 0;
    S_MODULE_BODY* m_sharedBody = nullptr;
    S_IMPORT* m_sharedImports = nullptr;
    S_STRING_CONSTANT* m_sharedStrings = nullptr;
    uint8_t m_flags = 0; // bit 0: separately allocated, growable body
};

class CModule {
public:
    static constexpr uint8_t kFlagSharedBody = 1;
    static constexpr uint32_t kReadBufferCapacity = 256;

    explicit CModule(qhgl::IMemoryAllocator* allocator);
    ~CModule();
    CModule(const CModule&) = delete;
    CModule& operator=(const CModule&) = delete;

    static CModule* Create(const S_MODULE_DESC& desc);
    static void Destroy(CModule* module);
    bool Init(const S_MODULE_DESC& desc);
    void Release();
    // Size of the single block the single-block layout asks for.
    static size_t SingleBlockSize(uint64_t linkCapacity, uint64_t scopeMapCapacity);

    // Loads an image whose tables stay in the stream's memory; false with a reason (GetLoadResult) when
    // any table is cut short, leaves the image or cannot be allocated.
    bool Load(IInputStream* stream);
    E_MODULE_LOAD GetLoadResult() const { return m_loadResult; }

    // Lookups.
    bool FindExport(const char* name, uint64_t length, uint32_t hash, S_EXPORT* out) const;
    bool FindVariable(const char* name, S_CALL_TARGET* out) const;
    bool FindVariable(const char* name, uint32_t hash, S_CALL_TARGET* out) const;
    const S_STRING_CONSTANT* GetStringConstant(uint32_t index) const;
    const char* GetStringConstantText(uint32_t index) const;
    uint32_t GetExportCount() const { return static_cast<uint32_t>(m_exports.Count()); }
    bool GetExport(uint32_t index, S_EXPORT* out) const;
    bool GetName(uint32_t index, const char** text, uint64_t* length) const;
    bool GetName(uint32_t index, S_STRING_VIEW* out) const;
    uint32_t GetNameHash(uint32_t index) const;
    uint32_t GetNameCount() const { return static_cast<uint32_t>(m_names.Count()); }
    uint8_t* GetReadBuffer() const { return m_readBuffer; }
    bool ReadString(IInputStream* stream);

    // Linking (see module_link.cpp).
    bool Link(CVirtualMachine* machine);
    uint16_t AddLink(CVirtualMachine* machine);
    uint16_t FindLink(const S_MODULE_LINK& link) const;
    uint16_t FindLinkOfMachine(const CVirtualMachine* machine) const;
    void MergeLinks(CModule* other);
    bool ResolveAddress(S_ADDRESS address, S_CELL* out) const;
    bool ResolveForeignAddress(uint16_t scope, S_ADDRESS address, S_CELL* out) const;
    // Translates an address seen by the machine at scope into this module's scope space.
    bool TranslateForeignAddress(uint16_t scope, S_ADDRESS address, S_ADDRESS* out) const;
    bool ResolveImport(uint32_t importIndex, S_CELL* out) const;
    bool ResolveLinkedImport(uint16_t scope, uint32_t importIndex, S_CELL* out,
                             S_ADDRESS* finalAddress = nullptr) const;
    bool WriteLinkedVariable(const S_CELL& cell, S_ADDRESS address);
    bool GetLinkedHostFunction(uint16_t scope, uint32_t index, HostFunction* out) const;
    CVirtualMachine* GetLinkedMachine(uint16_t scope) const;
    CModule* GetLinkedModule(uint16_t scope) const;
    CDebugInfo* GetLinkedDebugInfo(uint16_t scope) const;
    bool CopyLinkCodeRange(uint16_t scope, S_CODE_RANGE* out) const;
    const S_STRING_CONSTANT* GetStringConstantByReference(uint32_t payload) const;
    const char* GetLinkedStringConstantText(uint32_t payload) const;
    bool CopyLinks(const CModule* other);
    bool ApplyHostBindings(CVariableStore* store, uint32_t first, uint32_t limit) const;
    uint32_t GetNameListCount(uint32_t list) const;
    bool GetNameList(uint32_t list, S_STRING_VIEW* out) const;
    uint32_t GetUnresolvedImportCount() const { return static_cast<uint32_t>(m_pendingImports.Count()); }
    void GetUnresolvedImports(S_STRING_VIEW* out) const;

    // Accessors.
    qhgl::IMemoryAllocator* GetAllocator() const { return m_allocator; }
    S_MODULE_BODY* GetBody() const { return m_body; }
    CBuiltinTable* GetBuiltins() const { return m_builtins; }
    uint16_t GetVariableCount() const { return m_body != nullptr ? m_body->m_variableCount : 0; }
    bool ReadVariableCell(uint32_t index, S_CELL* out) const;
    uint16_t GetImportCount() const { return m_body != nullptr ? m_body->m_importCount : 0; }
    const S_IMPORT* GetImport(uint32_t index) const;
    uint16_t GetStringConstantCount() const { return m_body != nullptr ? m_body->m_stringCount : 0; }
    uint64_t GetLinkCount() const { return m_links.Count(); }
    uint64_t GetLinkCapacity() const { return m_links.Capacity(); }
    const S_MODULE_LINK* GetLink(uint16_t scope) const;
    uint64_t GetScopeMapCount() const { return m_scopeMap.Count(); }
    uint16_t GetScopeMapEntry(uint64_t i) const { return m_scopeMap[i]; }
    uint32_t GetHostBindingCount() const { return static_cast<uint32_t>(m_hostBindings.Count()); }
    const S_HOST_BINDING& GetHostBinding(uint32_t i) const { return m_hostBindings[i]; }
    bool GetCodeRange(S_CODE_RANGE* out) const;
    const CModule* BodyOwner() const;
    CPageCache& GetPageCache() { return m_pageCache; }
    // The fused sequences of the code, decoded when the module loaded (those of the body's owner).
    const CSequenceTable& GetSequenceTable() const;

private:
    void BuildExportIndex();
    S_STRING_VIEW NameView(uint32_t index) const;
    void LayOutBody(void* block, uint64_t linkCapacity, uint64_t scopeMapCapacity);
    void ReleaseBody();
    bool MergeLinksFrom(CModule* other, int depth);
    // Records and logs why a load failed; always false.
    bool Refuse(E_MODULE_LOAD reason);

    qhgl::IMemoryAllocator* m_allocator;
    S_MODULE_BODY* m_body = nullptr;
    CCountedArray<S_MODULE_LINK> m_links;
    CCountedArray<uint16_t> m_scopeMap;
    CBuiltinTable* m_builtins = nullptr;
    S_IMPORT* m_imports = nullptr;
    S_STRING_CONSTANT* m_strings = nullptr;
    CPageCache m_pageCache;
    CSequenceTable m_sequences;
    S_COUNT_RECORD m_exportCount{};
    CCountedArray<S_EXPORT> m_exports;
    CGrowArray<S_NAME_ENTRY> m_names;
    CGrowArray<S_EXPORT*> m_buckets;
    uint32_t m_bucketMask = 0;
    uint8_t* m_readBuffer = nullptr;
    uint32_t m_readBufferCapacity = 0;
    CGrowArray<uint16_t> m_nameLists[3];
    CGrowArray<uint16_t> m_pendingImports;
    CGrowArray<uint16_t> m_linkScratch;
    S_COUNT_RECORD m_hostBindingCount{};
    CCountedArray<S_HOST_BINDING> m_hostBindings;
    IMemoryView* m_view = nullptr;
    uint8_t m_flags = 0;
    E_MODULE_LOAD m_loadResult = E_MODULE_LOAD::NOT_LOADED;
};

// Version stamp routines.
struct S_ALLOCATOR_HOLDER;
bool CheckVersionStamp(S_ALLOCATOR_HOLDER* holder, IInputStream* stream);
bool WriteVersionStamp(S_ALLOCATOR_HOLDER* holder, IOutputStream* stream);
inline constexpr uint32_t GetVersionStampSize() {
    return 25;
}
inline S_STRING_VIEW GetVersionStampText() {
    return S_STRING_VIEW{kVersionStamp, 24};
}

} // namespace zop
