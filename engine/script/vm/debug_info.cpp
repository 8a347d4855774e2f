// Debug information of a compiled script: source files, a line table keyed by code offset, names.
#include "engine/script/vm/debug_info.h"

#include "engine/core/debug_log.h"
#include "engine/script/vm/script_memory.h"
#include "engine/script/vm/stream.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace zop {

namespace {

uint32_t MaskFor(uint64_t count) {
    if (count < 2) {
        return 0;
    }
    uint32_t mask = 1;
    while (static_cast<uint64_t>(mask) + 1 < count) {
        mask = (mask << 1) | 1;
    }
    return mask;
}

} // namespace

CDebugInfo::CDebugInfo(qhgl::IMemoryAllocator* allocator) : m_allocator(allocator) {
    m_files.Bind(allocator);
    m_lines.Bind(allocator);
    m_linePositions.Bind(allocator);
    m_offsetBuckets.Bind(allocator);
    m_namePositions.Bind(allocator);
    m_names.Bind(allocator);
    m_nameBuckets.Bind(allocator);
}

CDebugInfo::~CDebugInfo() = default;

const char* DescribeDebugInfoLoad(E_DEBUG_INFO_LOAD result) {
    switch (result) {
    case E_DEBUG_INFO_LOAD::OK:
        return "loaded";
    case E_DEBUG_INFO_LOAD::NOT_LOADED:
        return "not loaded";
    case E_DEBUG_INFO_LOAD::NO_STREAM:
        return "no stream";
    case E_DEBUG_INFO_LOAD::NO_MEMORY_VIEW:
        return "stream without a memory view";
    case E_DEBUG_INFO_LOAD::OUT_OF_MEMORY:
        return "out of memory";
    case E_DEBUG_INFO_LOAD::FILE_TABLE:
        return "file table";
    case E_DEBUG_INFO_LOAD::LINE_TABLE:
        return "line table";
    case E_DEBUG_INFO_LOAD::NAME_TABLE:
        return "name table";
    }
    return "unknown";
}

CDebugInfo* CDebugInfo::Create(qhgl::IMemoryAllocator* allocator, IInputStream* stream,
                               E_DEBUG_INFO_LOAD* result) {
    E_DEBUG_INFO_LOAD ignored = E_DEBUG_INFO_LOAD::NOT_LOADED;
    E_DEBUG_INFO_LOAD& out = result != nullptr ? *result : ignored;
    void* block = zop::Allocate(allocator, sizeof(CDebugInfo));
    if (block == nullptr) {
        out = E_DEBUG_INFO_LOAD::OUT_OF_MEMORY;
        qhgl::DebugLog(qhgl::E_DEBUG_LOG_LEVEL_WAR1_R, 0, __FILE__, __LINE__, "script",
                       "script debug information refused: %s", DescribeDebugInfoLoad(out));
        return nullptr;
    }
    auto* info = new (block) CDebugInfo(allocator);
    const bool loaded = info->Load(stream);
    out = info->GetLoadResult();
    if (!loaded) {
        info->Release();
        return nullptr;
    }
    return info;
}

bool CDebugInfo::Refuse(E_DEBUG_INFO_LOAD reason) {
    m_loadResult = reason;
    qhgl::DebugLog(qhgl::E_DEBUG_LOG_LEVEL_WAR1_R, 0, __FILE__, __LINE__, "script",
                   "script debug information refused: %s", DescribeDebugInfoLoad(reason));
    return false;
}

void CDebugInfo::Release() {
    qhgl::IMemoryAllocator* allocator = m_allocator;
    this->~CDebugInfo();
    Free(allocator, this);
}

bool CDebugInfo::Load(IInputStream* stream) {
    m_loadResult = E_DEBUG_INFO_LOAD::NOT_LOADED;
    if (stream == nullptr) {
        return Refuse(E_DEBUG_INFO_LOAD::NO_STREAM);
    }
    m_view = stream->GetMemoryView();
    if (m_view == nullptr) {
        return Refuse(E_DEBUG_INFO_LOAD::NO_MEMORY_VIEW);
    }
    const uint64_t size = m_view->GetSize();

    uint16_t fileCount = 0;
    m_files.Clear();
    if (!stream->ReadU16(&fileCount)) {
        return Refuse(E_DEBUG_INFO_LOAD::FILE_TABLE);
    }
    if (!m_files.Reserve(fileCount)) {
        return Refuse(E_DEBUG_INFO_LOAD::OUT_OF_MEMORY);
    }
    for (uint32_t i = 0; i < fileCount; ++i) {
        // File hashes are read and not kept.
        S_NAME_ENTRY file;
        if (!ReadNameEntry(stream, m_view, &file)) {
            return Refuse(E_DEBUG_INFO_LOAD::FILE_TABLE);
        }
        m_files.Append(file.m_text); // reserved above
    }

    uint32_t lineCount = 0;
    m_lines.Clear();
    m_linePositions.Clear();
    if (!stream->ReadU32(&lineCount)) {
        return Refuse(E_DEBUG_INFO_LOAD::LINE_TABLE);
    }
    // Each entry takes 8 bytes of the image: refuse a count the image cannot hold before reserving.
    const uint64_t position = stream->Tell();
    if (position > size || lineCount > (size - position) / 8) {
        return Refuse(E_DEBUG_INFO_LOAD::LINE_TABLE);
    }
    if (!m_lines.Reserve(lineCount) || !m_linePositions.Reserve(lineCount)) {
        return Refuse(E_DEBUG_INFO_LOAD::OUT_OF_MEMORY);
    }
    for (uint32_t i = 0; i < lineCount; ++i) {
        S_LINE_ENTRY entry{};
        if (!stream->ReadU32(&entry.m_codeOffset) || !stream->ReadU16(&entry.m_fileIndex) ||
            !stream->ReadU16(&entry.m_line)) {
            return Refuse(E_DEBUG_INFO_LOAD::LINE_TABLE);
        }
        m_linePositions.Append(i); // reserved above
        m_lines.Append(entry);
    }
    BuildOffsetIndex();
    if (m_offsetBuckets.Count() != static_cast<uint64_t>(m_offsetMask) + 2) {
        return Refuse(E_DEBUG_INFO_LOAD::OUT_OF_MEMORY);
    }

    uint16_t nameCount = 0;
    m_names.Clear();
    m_namePositions.Clear();
    if (!stream->ReadU16(&nameCount)) {
        return Refuse(E_DEBUG_INFO_LOAD::NAME_TABLE);
    }
    if (!m_names.Reserve(nameCount) || !m_namePositions.Reserve(nameCount)) {
        return Refuse(E_DEBUG_INFO_LOAD::OUT_OF_MEMORY);
    }
    for (uint32_t i = 0; i < nameCount; ++i) {
        S_NAME_ENTRY name;
        if (!ReadNameEntry(stream, m_view, &name)) {
            return Refuse(E_DEBUG_INFO_LOAD::NAME_TABLE);
        }
        m_names.Append(name); // reserved above
        m_namePositions.Append(static_cast<uint16_t>(i));
    }
    BuildNameIndex();
    if (m_nameBuckets.Count() != static_cast<uint64_t>(m_nameMask) + 2) {
        return Refuse(E_DEBUG_INFO_LOAD::OUT_OF_MEMORY);
    }
    m_loadResult = E_DEBUG_INFO_LOAD::OK;
    return true;
}

void CDebugInfo::BuildOffsetIndex() {
    const uint64_t n = m_lines.Count();
    m_offsetMask = MaskFor(n);
    const uint32_t mask = m_offsetMask;
    const S_LINE_ENTRY* lines = m_lines.Data();
    auto key = [&](uint32_t position) { return (lines[position].m_codeOffset >> 2) & mask; };
    uint32_t* positions = m_linePositions.Data();
    if (n > 1) {
        std::stable_sort(positions, positions + n, [&](uint32_t a, uint32_t b) {
            if (key(a) != key(b)) {
                return key(a) < key(b);
            }
            return lines[a].m_codeOffset < lines[b].m_codeOffset;
        });
    }
    m_offsetBuckets.Clear();
    if (!m_offsetBuckets.Reserve(static_cast<uint64_t>(mask) + 2)) {
        return;
    }
    uint64_t position = 0;
    for (uint32_t h = 0; h <= mask; ++h) {
        while (position < n && key(positions[position]) < h) {
            ++position;
        }
        m_offsetBuckets.Append(positions + position);
    }
    m_offsetBuckets.Append(positions + n);
}

void CDebugInfo::BuildNameIndex() {
    const uint64_t n = m_names.Count();
    m_nameMask = MaskFor(n);
    const uint32_t mask = m_nameMask;
    const S_NAME_ENTRY* names = m_names.Data();
    uint16_t* positions = m_namePositions.Data();
    if (n > 1) {
        std::stable_sort(positions, positions + n, [&](uint16_t a, uint16_t b) {
            const uint32_t ha = names[a].m_hash & mask, hb = names[b].m_hash & mask;
            if (ha != hb) {
                return ha < hb;
            }
            return CompareNames(names[a].m_text, names[a].m_length, names[b].m_text, names[b].m_length) > 0;
        });
    }
    m_nameBuckets.Clear();
    if (!m_nameBuckets.Reserve(static_cast<uint64_t>(mask) + 2)) {
        return;
    }
    uint64_t position = 0;
    for (uint32_t h = 0; h <= mask; ++h) {
        while (position < n && (names[positions[position]].m_hash & mask) < h) {
            ++position;
        }
        m_nameBuckets.Append(positions + position);
    }
    m_nameBuckets.Append(positions + n);
}

bool CDebugInfo::FindLineByOffset(uint32_t codeOffset, S_LINE_ENTRY* out) const {
    if (m_offsetBuckets.Count() == 0) {
        return false;
    }
    const uint32_t h = (codeOffset >> 2) & m_offsetMask;
    const uint32_t* first = m_offsetBuckets[h];
    const uint32_t* end = m_offsetBuckets[h + 1];
    const uint32_t* found = std::lower_bound(first, end, codeOffset, [&](uint32_t position, uint32_t offset) {
        return m_lines[position].m_codeOffset < offset;
    });
    if (found == end || m_lines[*found].m_codeOffset != codeOffset) {
        return false;
    }
    *out = m_lines[*found];
    return true;
}

bool CDebugInfo::FindLineNear(uint32_t codeOffset, S_LINE_ENTRY* out) const {
    const uint64_t n = m_lines.Count();
    if (n == 0) {
        return false;
    }
    if (FindLineByOffset(codeOffset, out)) {
        return true;
    }
    for (uint64_t i = 0; i < n; ++i) {
        if (m_lines[i].m_codeOffset > codeOffset) {
            *out = m_lines[i];
            return true;
        }
    }
    *out = m_lines[n - 1];
    return true;
}

uint16_t CDebugInfo::FindFile(const char* text) const {
    const S_STRING_VIEW suffix = S_STRING_VIEW::FromCString(text);
    for (uint64_t i = 0; i < m_files.Count() && i < 0xFFFF; ++i) {
        if (S_STRING_VIEW::FromCString(m_files[i]).EndsWith(suffix)) {
            return static_cast<uint16_t>(i);
        }
    }
    return 0xFFFF;
}

bool CDebugInfo::FindLineByFileAndLine(const char* file, uint16_t line, S_LINE_ENTRY* out) const {
    const uint16_t f = FindFile(file);
    const uint64_t n = m_lines.Count();
    if (f == 0xFFFF || n == 0) {
        return false;
    }
    if (m_lines[0].m_fileIndex == f && m_lines[0].m_line == line) {
        *out = m_lines[0];
        return true;
    }
    S_LINE_ENTRY q = m_lines[0];
    for (uint64_t i = 1; i < n; ++i) {
        const S_LINE_ENTRY& p = m_lines[i];
        if (p.m_fileIndex != f) {
            continue;
        }
        if (p.m_line == line || (p.m_line > line && q.m_line < line)) {
            *out = p;
            return true;
        }
        q = p;
    }
    return false;
}

S_STRING_VIEW CDebugInfo::GetFileName(uint32_t index) const {
    if (index >= m_files.Count()) {
        return S_STRING_VIEW{};
    }
    return S_STRING_VIEW::FromCString(m_files[index]);
}

bool CDebugInfo::GetName(uint32_t index, const char** text, uint64_t* length) const {
    if (index >= m_names.Count()) {
        *text = nullptr;
        *length = 0;
        return false;
    }
    *text = m_names[index].m_text;
    *length = m_names[index].m_length;
    return true;
}

bool CDebugInfo::GetName(uint32_t index, S_STRING_VIEW* out) const {
    if (index >= m_names.Count()) {
        return false;
    }
    *out = S_STRING_VIEW{m_names[index].m_text, m_names[index].m_length};
    return true;
}

bool CDebugInfo::FindName(const char* text, uint64_t length, uint32_t hash, uint16_t* index) const {
    if (m_nameBuckets.Count() == 0 || text == nullptr) {
        return false;
    }
    const uint32_t h = hash & m_nameMask;
    const uint16_t* first = m_nameBuckets[h];
    const uint16_t* last = m_nameBuckets[h + 1];
    while (first < last) {
        const uint16_t* middle = first + (last - first) / 2;
        const S_NAME_ENTRY& name = m_names[*middle];
        if (CompareNames(name.m_text, name.m_length, text, length) > 0) {
            first = middle + 1;
        } else {
            last = middle;
        }
    }
    if (first == m_nameBuckets[h + 1]) {
        return false;
    }
    const S_NAME_ENTRY& found = m_names[*first];
    if (CompareNames(found.m_text, found.m_length, text, length) != 0) {
        return false;
    }
    *index = *first;
    return true;
}

bool S_DEBUG_INFO_HOLDER::Reload(IInputStream* stream, E_DEBUG_INFO_LOAD* result) {
    CDebugInfo* info = CDebugInfo::Create(m_allocator, stream, result);
    if (info == nullptr) {
        return false;
    }
    ReleaseInfo();
    m_info = info;
    return true;
}

void S_DEBUG_INFO_HOLDER::ReleaseInfo() {
    if (m_info != nullptr) {
        m_info->Release();
        m_info = nullptr;
    }
}

S_DEBUG_INFO_HOLDER* CreateDebugInfoHolder(qhgl::IMemoryAllocator* allocator, IInputStream* stream,
                                           E_DEBUG_INFO_LOAD* result) {
    auto* holder = static_cast<S_DEBUG_INFO_HOLDER*>(zop::Allocate(allocator, sizeof(S_DEBUG_INFO_HOLDER)));
    if (holder == nullptr) {
        if (result != nullptr) {
            *result = E_DEBUG_INFO_LOAD::OUT_OF_MEMORY;
        }
        return nullptr;
    }
    holder->m_allocator = allocator;
    holder->m_info = CDebugInfo::Create(allocator, stream, result);
    if (holder->m_info == nullptr) {
        Free(allocator, holder);
        return nullptr;
    }
    return holder;
}

void DestroyDebugInfoHolder(S_DEBUG_INFO_HOLDER* holder) {
    if (holder == nullptr) {
        return;
    }
    holder->ReleaseInfo();
    Free(holder->m_allocator, holder);
}

} // namespace zop
