// Module creation, the image loader, the export index and the name and string lookups.
#include "engine/script/vm/module.h"

#include "engine/core/debug_log.h"
#include "engine/script/vm/name_hash.h"
#include "engine/script/vm/script_memory.h"
#include "engine/script/vm/stream.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace zop {

void InitModuleBody(S_MODULE_BODY* body, CModule* owner) {
    std::memset(static_cast<void*>(body), 0, sizeof(S_MODULE_BODY));
    body->m_owner = owner;
}

CModule::CModule(qhgl::IMemoryAllocator* allocator) : m_allocator(allocator) {
    m_names.Bind(allocator);
    m_buckets.Bind(allocator);
    for (auto& list : m_nameLists) {
        list.Bind(allocator);
    }
    m_pendingImports.Bind(allocator);
    m_linkScratch.Bind(allocator);
}

CModule::~CModule() {
    Release();
}

size_t CModule::SingleBlockSize(uint64_t linkCapacity, uint64_t scopeMapCapacity) {
    size_t size = RoundUp(sizeof(S_MODULE_BODY), 16) +
                  static_cast<size_t>(linkCapacity) * sizeof(S_MODULE_LINK) +
                  RoundUp(static_cast<size_t>(scopeMapCapacity) * 2, 4);
    return RoundUp(size, 16);
}

void CModule::LayOutBody(void* block, uint64_t linkCapacity, uint64_t scopeMapCapacity) {
    uint8_t* bytes = static_cast<uint8_t*>(block);
    uint8_t* links = bytes + RoundUp(sizeof(S_MODULE_BODY), 16);
    uint8_t* scopes = links + static_cast<size_t>(linkCapacity) * sizeof(S_MODULE_LINK);
    m_body->m_linkCount.m_capacity = linkCapacity;
    m_body->m_scopeMapCount.m_capacity = scopeMapCapacity;
    m_links.Adopt(&m_body->m_linkCount, reinterpret_cast<S_MODULE_LINK*>(links));
    m_scopeMap.Adopt(&m_body->m_scopeMapCount, reinterpret_cast<uint16_t*>(scopes));
}

bool CModule::Init(const S_MODULE_DESC& desc) {
    if (desc.m_builtins == nullptr) {
        return false;
    }
    m_builtins = desc.m_builtins;
    if (desc.m_sharedBody != nullptr) {
        // Only a body laid out as one block keeps its link entries and scope map right after itself;
        // adopting the bytes after a separately allocated body would read and write past it.
        if (desc.m_sharedBody->m_block != desc.m_sharedBody) {
            return false;
        }
        m_flags |= kFlagSharedBody;
        m_body = desc.m_sharedBody;
        // The shared body keeps its link entries and scope map right after itself.
        uint8_t* links = reinterpret_cast<uint8_t*>(m_body) + RoundUp(sizeof(S_MODULE_BODY), 16);
        uint8_t* scopes = links + static_cast<size_t>(m_body->m_linkCount.m_capacity) * sizeof(S_MODULE_LINK);
        m_links.Adopt(&m_body->m_linkCount, reinterpret_cast<S_MODULE_LINK*>(links));
        m_scopeMap.Adopt(&m_body->m_scopeMapCount, reinterpret_cast<uint16_t*>(scopes));
        m_imports = desc.m_sharedImports;
        m_strings = desc.m_sharedStrings;
    } else if (desc.m_flags & 1) {
        m_body = static_cast<S_MODULE_BODY*>(zop::Allocate(desc.m_allocator, sizeof(S_MODULE_BODY)));
        if (m_body == nullptr) {
            return false;
        }
        InitModuleBody(m_body, this);
        m_links.Attach(desc.m_allocator, &m_body->m_linkCount);
        m_scopeMap.Attach(desc.m_allocator, &m_body->m_scopeMapCount);
        if (!m_links.Reserve(desc.m_linkCapacity) || !m_scopeMap.Reserve(desc.m_scopeMapCapacity)) {
            return false;
        }
    } else {
        if (desc.m_linkCapacity > kMaxBlockCapacity || desc.m_scopeMapCapacity > kMaxBlockCapacity) {
            return false;
        }
        size_t size = SingleBlockSize(desc.m_linkCapacity, desc.m_scopeMapCapacity);
        void* block = AllocateAligned(desc.m_allocator, size, 16);
        if (block == nullptr) {
            return false;
        }
        m_body = static_cast<S_MODULE_BODY*>(block);
        InitModuleBody(m_body, this);
        m_body->m_block = block;
        m_body->m_blockSize = static_cast<uint32_t>(size);
        LayOutBody(block, desc.m_linkCapacity, desc.m_scopeMapCapacity);
    }
    if (m_readBufferCapacity != kReadBufferCapacity) {
        uint8_t* buffer = static_cast<uint8_t*>(zop::Allocate(m_allocator, kReadBufferCapacity));
        if (buffer != nullptr) {
            if (m_readBuffer != nullptr) {
                Free(m_allocator, m_readBuffer);
            }
            m_readBuffer = buffer;
            m_readBufferCapacity = kReadBufferCapacity;
            m_readBuffer[0] = 0;
        }
    }
    return true;
}

CModule* CModule::Create(const S_MODULE_DESC& desc) {
    void* block = zop::Allocate(desc.m_allocator, sizeof(CModule));
    if (block == nullptr) {
        return nullptr;
    }
    CModule* module = new (block) CModule(desc.m_allocator);
    if (!module->Init(desc)) {
        Destroy(module);
        return nullptr;
    }
    return module;
}

void CModule::Destroy(CModule* module) {
    if (module == nullptr) {
        return;
    }
    qhgl::IMemoryAllocator* allocator = module->m_allocator;
    module->~CModule();
    Free(allocator, module);
}

void CModule::ReleaseBody() {
    m_links.Release();
    m_scopeMap.Release();
    if (m_body != nullptr && !(m_flags & kFlagSharedBody)) {
        if (m_strings != nullptr) {
            Free(m_allocator, m_strings);
        }
        if (m_imports != nullptr) {
            Free(m_allocator, m_imports);
        }
        Free(m_allocator, m_body);
    }
    m_strings = nullptr;
    m_imports = nullptr;
    m_body = nullptr;
}

void CModule::Release() {
    ReleaseBody();
    m_hostBindings.Release();
    m_linkScratch.Release();
    m_pendingImports.Release();
    for (int i = 2; i >= 0; --i) {
        m_nameLists[i].Release();
    }
    if (m_readBuffer != nullptr) {
        Free(m_allocator, m_readBuffer);
        m_readBuffer = nullptr;
        m_readBufferCapacity = 0;
    }
    m_buckets.Release();
    m_bucketMask = 0;
    m_names.Release();
    m_exports.Release();
    m_pageCache.Release();
    m_sequences.Release();
}

// ---------------------------------------------------------------------------------------------
// Version stamp

namespace {

// The stamp: a length byte (at most 128) and the text, compared up to its first NUL.
E_MODULE_LOAD ReadVersionStamp(S_ALLOCATOR_HOLDER* holder, IInputStream* stream) {
    uint8_t length = 0;
    if (holder == nullptr || stream == nullptr || !stream->ReadU8(&length) || length > 128) {
        return E_MODULE_LOAD::VERSION_STAMP;
    }
    char* text = static_cast<char*>(zop::Allocate(holder->m_allocator, length + 1u));
    if (text == nullptr) {
        return E_MODULE_LOAD::OUT_OF_MEMORY;
    }
    bool ok = stream->Read(text, length);
    if (ok) {
        text[length] = '\0';
        ok = std::strcmp(text, kVersionStamp) == 0;
    }
    Free(holder->m_allocator, text);
    return ok ? E_MODULE_LOAD::OK : E_MODULE_LOAD::VERSION_STAMP;
}

} // namespace

bool CheckVersionStamp(S_ALLOCATOR_HOLDER* holder, IInputStream* stream) {
    return ReadVersionStamp(holder, stream) == E_MODULE_LOAD::OK;
}

bool WriteVersionStamp(S_ALLOCATOR_HOLDER* /*holder*/, IOutputStream* stream) {
    return stream->WriteU8(24) && stream->WriteText(kVersionStamp, 24);
}

// ---------------------------------------------------------------------------------------------
// Loading

namespace {

E_MODULE_LOAD ReadNameList(IInputStream* stream, CGrowArray<uint16_t>& list) {
    uint16_t count = 0;
    if (!stream->ReadU16(&count)) {
        return E_MODULE_LOAD::NAME_LISTS;
    }
    if (!list.Reserve(count)) {
        return E_MODULE_LOAD::OUT_OF_MEMORY;
    }
    for (uint32_t i = 0; i < count; ++i) {
        uint16_t value = 0;
        if (!stream->ReadU16(&value)) {
            return E_MODULE_LOAD::NAME_LISTS;
        }
        list.Append(value); // reserved above
    }
    return E_MODULE_LOAD::OK;
}

} // namespace

bool ReadNameEntry(IInputStream* stream, const IMemoryView* view, S_NAME_ENTRY* out) {
    uint16_t length = 0;
    uint32_t hash = 0;
    const char* text = nullptr;
    if (!stream->ReadU16(&length) || !stream->ReadU32(&hash) ||
        !ReadTextInPlace(stream, view, length, &text)) {
        return false;
    }
    *out = S_NAME_ENTRY{text, length, hash};
    return true;
}

const char* DescribeModuleLoad(E_MODULE_LOAD result) {
    switch (result) {
    case E_MODULE_LOAD::OK:
        return "loaded";
    case E_MODULE_LOAD::NOT_LOADED:
        return "not loaded";
    case E_MODULE_LOAD::NOT_LOADABLE:
        return "no stream or no body of its own";
    case E_MODULE_LOAD::NO_MEMORY_VIEW:
        return "stream without a memory view";
    case E_MODULE_LOAD::OUT_OF_MEMORY:
        return "out of memory";
    case E_MODULE_LOAD::VERSION_STAMP:
        return "version stamp";
    case E_MODULE_LOAD::NAME_TABLE:
        return "name table";
    case E_MODULE_LOAD::EXPORT_TABLE:
        return "export table";
    case E_MODULE_LOAD::IMPORT_TABLE:
        return "import table";
    case E_MODULE_LOAD::NAME_LISTS:
        return "name lists";
    case E_MODULE_LOAD::HOST_BINDINGS:
        return "host bindings";
    case E_MODULE_LOAD::STRING_TABLE:
        return "string table";
    case E_MODULE_LOAD::CODE_HEADER:
        return "code section header";
    case E_MODULE_LOAD::CODE_OUTSIDE_IMAGE:
        return "code section outside the image";
    case E_MODULE_LOAD::CODE_VERSION:
        return "code version";
    case E_MODULE_LOAD::VARIABLE_TABLE:
        return "variable table";
    }
    return "unknown";
}

bool CModule::Refuse(E_MODULE_LOAD reason) {
    m_loadResult = reason;
    qhgl::DebugLog(qhgl::E_DEBUG_LOG_LEVEL_WAR1_R, 0, __FILE__, __LINE__, "script",
                   "script module refused: %s", DescribeModuleLoad(reason));
    return false;
}

bool CModule::Load(IInputStream* stream) {
    if (stream == nullptr || m_body == nullptr || (m_flags & kFlagSharedBody)) {
        return Refuse(E_MODULE_LOAD::NOT_LOADABLE);
    }
    m_view = stream->GetMemoryView();
    if (m_view == nullptr) {
        return Refuse(E_MODULE_LOAD::NO_MEMORY_VIEW);
    }
    const uint8_t* base = m_view->GetBase();
    const uint64_t size = m_view->GetSize();
    const uint64_t start = stream->Tell();
    m_loadResult = E_MODULE_LOAD::NOT_LOADED;

    S_ALLOCATOR_HOLDER* holder = CreateAllocatorHolder(m_allocator);
    if (holder == nullptr) {
        return Refuse(E_MODULE_LOAD::OUT_OF_MEMORY);
    }
    const E_MODULE_LOAD stamp = ReadVersionStamp(holder, stream);
    DestroyAllocatorHolder(holder);
    if (stamp != E_MODULE_LOAD::OK) {
        return Refuse(stamp);
    }

    // Name table.
    uint16_t count = 0;
    m_names.Clear();
    if (!stream->ReadU16(&count)) {
        return Refuse(E_MODULE_LOAD::NAME_TABLE);
    }
    if (!m_names.Reserve(count)) {
        return Refuse(E_MODULE_LOAD::OUT_OF_MEMORY);
    }
    for (uint32_t i = 0; i < count; ++i) {
        S_NAME_ENTRY entry;
        if (!ReadNameEntry(stream, m_view, &entry)) {
            return Refuse(E_MODULE_LOAD::NAME_TABLE);
        }
        m_names.Append(entry); // reserved above
    }

    // Exports.
    m_exports.Attach(m_allocator, &m_exportCount);
    m_exportCount.m_count = 0;
    if (!stream->ReadU16(&count)) {
        return Refuse(E_MODULE_LOAD::EXPORT_TABLE);
    }
    if (!m_exports.Reserve(count)) {
        return Refuse(E_MODULE_LOAD::OUT_OF_MEMORY);
    }
    for (uint32_t i = 0; i < count; ++i) {
        uint16_t name = 0, index = 0, kind = 0;
        if (!stream->ReadU16(&name) || !stream->ReadU16(&index) || !stream->ReadU16(&kind)) {
            return Refuse(E_MODULE_LOAD::EXPORT_TABLE);
        }
        m_exports.Append(S_EXPORT{kind, index, name}); // reserved above
    }
    BuildExportIndex();
    if (m_buckets.Count() != static_cast<uint64_t>(m_bucketMask) + 2) {
        return Refuse(E_MODULE_LOAD::OUT_OF_MEMORY);
    }

    // Imports.
    if (!stream->ReadU16(&count)) {
        return Refuse(E_MODULE_LOAD::IMPORT_TABLE);
    }
    // The count is published with the table, so a module whose load failed here never claims
    // imports it has no table for.
    m_body->m_importCount = 0;
    m_body->m_importTableSize = static_cast<uint32_t>(RoundUp(count * sizeof(S_IMPORT), 16));
    if (m_imports != nullptr) {
        Free(m_allocator, m_imports);
        m_imports = nullptr;
    }
    if (count > 0) {
        m_imports = static_cast<S_IMPORT*>(AllocateAligned(m_allocator, m_body->m_importTableSize, 16));
        if (m_imports == nullptr) {
            return Refuse(E_MODULE_LOAD::OUT_OF_MEMORY);
        }
        for (uint32_t i = 0; i < count; ++i) {
            m_imports[i] = S_IMPORT{0xFFFFFFFFu, 0, 0};
        }
    }
    m_body->m_importCount = count;
    m_pendingImports.Clear();
    m_linkScratch.Clear();
    if (!m_pendingImports.Reserve(count) || !m_linkScratch.Reserve(count)) {
        return Refuse(E_MODULE_LOAD::OUT_OF_MEMORY);
    }
    for (uint32_t i = 0; i < count; ++i) {
        uint16_t name = 0, kind = 0;
        if (!stream->ReadU16(&name) || !stream->ReadU16(&kind)) {
            return Refuse(E_MODULE_LOAD::IMPORT_TABLE);
        }
        m_imports[i] = S_IMPORT{0xFFFFFFFFu, name, kind};
        m_pendingImports.Append(static_cast<uint16_t>(i));
    }

    for (auto& list : m_nameLists) {
        list.Clear();
        const E_MODULE_LOAD result = ReadNameList(stream, list);
        if (result != E_MODULE_LOAD::OK) {
            return Refuse(result);
        }
    }

    // Host bindings.
    m_hostBindings.Attach(m_allocator, &m_hostBindingCount);
    m_hostBindingCount.m_count = 0;
    if (!stream->ReadU16(&count)) {
        return Refuse(E_MODULE_LOAD::HOST_BINDINGS);
    }
    if (!m_hostBindings.Reserve(count)) {
        return Refuse(E_MODULE_LOAD::OUT_OF_MEMORY);
    }
    for (uint32_t i = 0; i < count; ++i) {
        uint16_t function = 0, offset = 0;
        if (!stream->ReadU16(&function) || !stream->ReadU16(&offset)) {
            return Refuse(E_MODULE_LOAD::HOST_BINDINGS);
        }
        m_hostBindings.Append(S_HOST_BINDING{function, offset}); // reserved above
    }

    // String constants: the table is published only once every entry was read.
    if (!stream->ReadU16(&count)) {
        return Refuse(E_MODULE_LOAD::STRING_TABLE);
    }
    m_body->m_stringCount = 0;
    m_body->m_stringTableSize = static_cast<uint32_t>(count * sizeof(S_STRING_CONSTANT));
    if (m_strings != nullptr) {
        Free(m_allocator, m_strings);
        m_strings = nullptr;
    }
    S_STRING_CONSTANT* strings = nullptr;
    if (count > 0) {
        strings =
            static_cast<S_STRING_CONSTANT*>(AllocateAligned(m_allocator, m_body->m_stringTableSize, 16));
        if (strings == nullptr) {
            return Refuse(E_MODULE_LOAD::OUT_OF_MEMORY);
        }
    }
    for (uint32_t i = 0; i < count; ++i) {
        uint16_t length = 0;
        const char* text = nullptr;
        if (!stream->ReadU16(&length) || !ReadTextInPlace(stream, m_view, length, &text)) {
            Free(m_allocator, strings);
            return Refuse(E_MODULE_LOAD::STRING_TABLE);
        }
        strings[i] = S_STRING_CONSTANT{text, length};
    }
    m_strings = strings;
    m_body->m_stringCount = count;

    // Code section.
    uint32_t codeSize = 0;
    if (!stream->ReadU32(&codeSize)) {
        return Refuse(E_MODULE_LOAD::CODE_HEADER);
    }
    m_body->m_codeSize = codeSize;
    if ((stream->Tell() - start) & 1) {
        uint8_t padding = 0;
        if (!stream->ReadU8(&padding)) {
            return Refuse(E_MODULE_LOAD::CODE_HEADER);
        }
    }
    const uint64_t c = stream->Tell();
    m_body->m_imageBase = base;
    // The whole code section must lie inside the image and offsets are 32-bit.
    if (c > size || codeSize > size - c || c + codeSize > 0xFFFFFFFFull) {
        return Refuse(E_MODULE_LOAD::CODE_OUTSIDE_IMAGE);
    }
    uint16_t version = 0, variableCount = 0;
    if (codeSize < 2 || !stream->ReadU16(&version) || version != kCodeVersion) {
        return Refuse(E_MODULE_LOAD::CODE_VERSION);
    }
    if (codeSize < 4 || !stream->ReadU16(&variableCount)) {
        return Refuse(E_MODULE_LOAD::VARIABLE_TABLE);
    }
    // The variable table must fit in the section, or stores would copy bytes from beyond it.
    if (4 + 8ull * variableCount > codeSize) {
        return Refuse(E_MODULE_LOAD::VARIABLE_TABLE);
    }
    m_body->m_variableCount = variableCount;
    const uint32_t tableBegin = static_cast<uint32_t>(c + 4);
    const uint32_t codeBegin = tableBegin + 8u * variableCount;
    m_body->m_variables.Init(base, tableBegin, codeBegin);
    m_body->m_code.Init(base, codeBegin, static_cast<uint32_t>(c + codeSize));
    // The side table only speeds runs up: without memory for it the code runs instruction by instruction.
    m_sequences.Build(m_allocator, base, codeBegin, static_cast<uint32_t>(c + codeSize));
    m_loadResult = E_MODULE_LOAD::OK;
    return true;
}

void CModule::BuildExportIndex() {
    const uint64_t n = m_exports.Count();
    uint32_t mask = 0;
    if (n >= 2) {
        mask = 1;
        while (static_cast<uint64_t>(mask) + 1 < n) {
            mask = (mask << 1) | 1;
        }
    }
    m_bucketMask = mask;
    S_EXPORT* exports = m_exports.Data();
    auto hashOf = [this, mask](const S_EXPORT& e) { return GetNameHash(e.m_name) & mask; };
    if (n > 1) {
        std::stable_sort(exports, exports + n, [&](const S_EXPORT& a, const S_EXPORT& b) {
            uint32_t ha = hashOf(a), hb = hashOf(b);
            if (ha != hb) {
                return ha < hb;
            }
            S_STRING_VIEW na = NameView(a.m_name), nb = NameView(b.m_name);
            return CompareNames(na.m_text, na.m_length, nb.m_text, nb.m_length) > 0;
        });
    }
    m_buckets.Clear();
    if (!m_buckets.Reserve(static_cast<uint64_t>(mask) + 2)) {
        return;
    }
    uint64_t position = 0;
    for (uint32_t h = 0; h <= mask; ++h) {
        while (position < n && hashOf(exports[position]) < h) {
            ++position;
        }
        m_buckets.Append(exports + position);
    }
    m_buckets.Append(exports + n);
}

S_STRING_VIEW CModule::NameView(uint32_t index) const {
    if (index >= m_names.Count()) {
        return S_STRING_VIEW{"", 0};
    }
    return S_STRING_VIEW{m_names[index].m_text, m_names[index].m_length};
}

const CModule* CModule::BodyOwner() const {
    const CModule* module = this;
    // A shared body names the module that built it; follow until a module owns its own body.
    for (int hops = 0; module != nullptr && (module->m_flags & kFlagSharedBody) && hops < 64; ++hops) {
        if (module->m_body == nullptr || module->m_body->m_owner == module) {
            break;
        }
        module = module->m_body->m_owner;
    }
    return module;
}

bool CModule::FindExport(const char* name, uint64_t length, uint32_t hash, S_EXPORT* out) const {
    const CModule* owner = BodyOwner();
    if (owner != this && owner != nullptr) {
        return owner->FindExport(name, length, hash, out);
    }
    if (m_buckets.Count() == 0 || name == nullptr) {
        return false;
    }
    uint32_t h = hash & m_bucketMask;
    const S_EXPORT* first = m_buckets[h];
    const S_EXPORT* last = m_buckets[h + 1];
    // Within a bucket names descend: find the first name not greater than the query.
    while (first < last) {
        const S_EXPORT* middle = first + (last - first) / 2;
        S_STRING_VIEW candidate = NameView(middle->m_name);
        if (CompareNames(candidate.m_text, candidate.m_length, name, length) > 0) {
            first = middle + 1;
        } else {
            last = middle;
        }
    }
    if (first == m_buckets[h + 1]) {
        return false;
    }
    S_STRING_VIEW found = NameView(first->m_name);
    if (CompareNames(found.m_text, found.m_length, name, length) != 0) {
        return false;
    }
    *out = *first;
    return true;
}

bool CModule::FindVariable(const char* name, S_CALL_TARGET* out) const {
    if (name == nullptr) {
        return false;
    }
    return FindVariable(name, HashName(name), out);
}

bool CModule::FindVariable(const char* name, uint32_t hash, S_CALL_TARGET* out) const {
    const CModule* owner = BodyOwner();
    if (owner != this && owner != nullptr) {
        return owner->FindVariable(name, hash, out);
    }
    if (name == nullptr || m_body == nullptr) {
        return false;
    }
    S_EXPORT found;
    if (!FindExport(name, std::strlen(name), hash, &found) || found.m_kind != 1 ||
        found.m_index >= m_body->m_variableCount) {
        return false;
    }
    *out = S_CALL_TARGET{0, S_ADDRESS::Make(0, found.m_index), 1};
    return true;
}

const S_STRING_CONSTANT* CModule::GetStringConstant(uint32_t index) const {
    if (m_body == nullptr || m_strings == nullptr || index >= m_body->m_stringCount) {
        return nullptr;
    }
    return &m_strings[index];
}

const char* CModule::GetStringConstantText(uint32_t index) const {
    const S_STRING_CONSTANT* constant = GetStringConstant(index);
    return constant != nullptr ? constant->m_text : nullptr;
}

bool CModule::GetExport(uint32_t index, S_EXPORT* out) const {
    if (index >= m_exports.Count()) {
        return false;
    }
    *out = m_exports[index];
    return true;
}

bool CModule::GetName(uint32_t index, const char** text, uint64_t* length) const {
    if (index >= m_names.Count()) {
        return false;
    }
    *text = m_names[index].m_text;
    *length = m_names[index].m_length;
    return true;
}

bool CModule::GetName(uint32_t index, S_STRING_VIEW* out) const {
    if (index >= m_names.Count()) {
        return false;
    }
    *out = S_STRING_VIEW{m_names[index].m_text, m_names[index].m_length};
    return true;
}

uint32_t CModule::GetNameHash(uint32_t index) const {
    return index < m_names.Count() ? m_names[index].m_hash : 0;
}

bool CModule::ReadString(IInputStream* stream) {
    uint16_t length = 0;
    if (m_readBuffer == nullptr || stream == nullptr || !stream->ReadU16(&length) ||
        length >= m_readBufferCapacity) {
        return false;
    }
    if (!stream->Read(m_readBuffer, length)) {
        return false;
    }
    m_readBuffer[length] = 0;
    return true;
}

bool CModule::ReadVariableCell(uint32_t index, S_CELL* out) const {
    if (m_body == nullptr || index >= m_body->m_variableCount || m_body->m_variables.m_data == nullptr) {
        return false;
    }
    // The table may sit at any even offset of the image: copy rather than load in place.
    std::memcpy(out, m_body->m_variables.m_data + m_body->m_variables.m_begin + 8ull * index, sizeof(S_CELL));
    return true;
}

const S_IMPORT* CModule::GetImport(uint32_t index) const {
    if (m_body == nullptr || m_imports == nullptr || index >= m_body->m_importCount) {
        return nullptr;
    }
    return &m_imports[index];
}

const CSequenceTable& CModule::GetSequenceTable() const {
    const CModule* owner = BodyOwner();
    return owner != nullptr ? owner->m_sequences : m_sequences;
}

bool CModule::GetCodeRange(S_CODE_RANGE* out) const {
    if (m_body == nullptr) {
        return false;
    }
    *out = m_body->m_code;
    out->m_position = out->m_begin;
    return true;
}

} // namespace zop
