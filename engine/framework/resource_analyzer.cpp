// Package analyser: identifiers, data-file names, the part-file ring and the entry stream.
#include "engine/framework/resource_analyzer.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "engine/framework/engine.h"
#include "engine/framework/load_refusal.h"
#include "platform/kernel/clock.h"

namespace wexo {

S_PACKAGE_LOCATION ParsePackageIdentifier(const char* text, std::uint64_t length) {
    std::uint64_t fields[4] = {0, 0, 0, 0};
    bool present[4] = {true, false, false, false};
    std::uint32_t field = 0;
    const std::uint64_t limit = length < 48 ? length : 48;
    for (std::uint64_t i = 0; text != nullptr && i < limit && text[i] != '\0'; ++i) {
        const char c = text[i];
        if (c == '@' || c == '#' || c == '&') {
            field = c == '@' ? 1 : (c == '#' ? 2 : 3);
            present[field] = true;
            fields[field] = 0;
            continue;
        }
        std::uint32_t digit = 0;
        if (c >= '0' && c <= '9') {
            digit = static_cast<std::uint32_t>(c - '0');
        } else if (c >= 'a' && c <= 'f') {
            digit = static_cast<std::uint32_t>(c - 'a' + 10);
        }
        fields[field] = fields[field] * 16 + digit;
    }
    const std::uint32_t part = present[2] ? static_cast<std::uint32_t>(fields[2] & 0xFFFu) : 0xFFFu;
    const std::uint32_t variant = present[3] ? static_cast<std::uint32_t>(fields[3] & 0xFu) : 0xFu;
    return S_PACKAGE_LOCATION{fields[0], fields[1], static_cast<std::uint16_t>((variant << 12) | part)};
}

bool FormatPackageFileName(char* out, std::size_t capacity, const char* databasePath,
                           std::uint16_t locationWord) {
    const unsigned part = locationWord & 0xFFFu;
    const unsigned variant = (locationWord >> 12) & 0xFu;
    int n;
    if (variant == 0xF && part == 0xFFF) {
        n = std::snprintf(out, capacity, "%s.bin", databasePath);
    } else if (variant == 0xF) {
        n = std::snprintf(out, capacity, "%s.bin%u", databasePath, part);
    } else if (part == 0xFFF) {
        n = std::snprintf(out, capacity, "%s.bin_%u", databasePath, variant);
    } else {
        n = std::snprintf(out, capacity, "%s.bin%u_%u", databasePath, part, variant);
    }
    return n > 0 && static_cast<std::size_t>(n) < capacity;
}

// ---------------------------------------------------------------------------------------------------------

template <std::uint32_t C>
bool CPackageResourceInformationSectionDataAnalyzer<C>::CCRVFIS::OpenRange(
    std::uint32_t packageIndex, std::uint16_t locationWord, std::uint16_t partSlot, CEngine* engine,
    std::uint64_t file, std::uint64_t offset, std::uint64_t size, std::uint32_t flags,
    std::uint32_t fileClass) {
    this->m_fill = 0;
    this->m_cursor = 0;
    this->CloseFile();
    if (packageIndex == m_packageIndex && locationWord == m_locationWord && this->m_cacheStart <= offset &&
        offset + size >= offset && offset + size <= this->m_cacheStart + this->m_lastRefill) {
        this->m_cursor = offset - this->m_cacheStart;
        this->m_fill = offset + size - this->m_cacheStart;
        m_partSlot = partSlot;
        return true;
    }
    if (CVirtualFileInputStream::Open(engine, file, offset, size, flags, fileClass) == 0) {
        return false;
    }
    m_packageIndex = packageIndex;
    m_locationWord = locationWord;
    m_partSlot = partSlot;
    this->m_cacheStart = this->m_position;
    this->m_lastRefill = this->ReadFile(this->m_cache, C);
    this->m_cursor = 0;
    this->m_fill = this->m_lastRefill;
    if (size > C) {
        return true; // the rest of the range is read through the open sub-file
    }
    this->CloseFile();
    return true;
}

template <std::uint32_t C>
CPackageResourceInformationSectionDataAnalyzer<C>::CPackageResourceInformationSectionDataAnalyzer(
    CEngine* engine, std::uint32_t databaseCount, std::uint32_t openFlags, std::uint32_t openClass,
    const std::int32_t* alternativeOpen, std::uint64_t openArgument)
    : m_databaseCount(databaseCount), m_openFlags(openFlags), m_openClass(openClass), m_engine(engine),
      m_alternativeOpen(alternativeOpen), m_openArgument(openArgument) {}

template <std::uint32_t C>
CPackageResourceInformationSectionDataAnalyzer<C>::~CPackageResourceInformationSectionDataAnalyzer() =
    default;

template <std::uint32_t C>
CPackageResourceInformationSectionDataAnalyzer<C>*
CPackageResourceInformationSectionDataAnalyzer<C>::CreateAnalyzer(
    CEngine* engine, std::uint32_t databaseCount, std::uint32_t openFlags, std::uint32_t openClass,
    const std::int32_t* alternativeOpen, std::uint64_t openArgument) {
    void* memory = engine->GetObjectAllocator()->AllocateAlignedCleared(
        sizeof(CPackageResourceInformationSectionDataAnalyzer),
        alignof(CPackageResourceInformationSectionDataAnalyzer), &kFrameworkTag);
    if (memory == nullptr) {
        return nullptr;
    }
    return new (memory) CPackageResourceInformationSectionDataAnalyzer(
        engine, databaseCount, openFlags, openClass, alternativeOpen, openArgument);
}

template <std::uint32_t C>
void CPackageResourceInformationSectionDataAnalyzer<C>::DestroyAnalyzer(
    CPackageResourceInformationSectionDataAnalyzer* a) {
    if (a == nullptr) {
        return;
    }
    CEngine* engine = a->m_engine;
    if (a->m_mainHandles != nullptr) {
        a->m_stream.Close();
        for (std::uint32_t i = 0; i < a->m_databaseCount; ++i) {
            if (a->m_mainHandles[i] != 0) {
                engine->GetFileSystem()->CloseFile(&a->m_mainHandles[i], false);
                a->m_mainHandles[i] = 0;
            }
        }
        for (std::uint32_t i = 0; i < a->m_partSlotCount; ++i) {
            if (a->m_partHandles[i] != 0) {
                engine->GetFileSystem()->CloseFile(&a->m_partHandles[i], false);
                a->m_partHandles[i] = 0;
            }
        }
        engine->GetObjectAllocator()->Free(a->m_mainHandles);
    }
    a->~CPackageResourceInformationSectionDataAnalyzer();
    engine->GetObjectAllocator()->Free(a);
}

template <std::uint32_t C>
bool CPackageResourceInformationSectionDataAnalyzer<C>::SetEntryCount(std::uint32_t count) {
    if (m_mainHandles != nullptr) {
        return false;
    }
    m_entryCount = count;
    return true;
}

template <std::uint32_t C> bool CPackageResourceInformationSectionDataAnalyzer<C>::AllocateTables() {
    if (m_mainHandles != nullptr) {
        return false;
    }
    const std::uint64_t e = static_cast<std::uint64_t>(m_entryCount) + 1;
    const std::uint64_t bytes = 8ull * m_databaseCount + 16ull * e + ((2ull * e + 7) & ~7ull) +
                                8ull * m_partSlotCount + 4ull * m_partSlotCount +
                                4ull * (m_partSlotCount + 2);
    auto* block = static_cast<std::uint8_t*>(
        m_engine->GetObjectAllocator()->AllocateAlignedCleared(bytes, 16, &kFrameworkTag));
    if (block == nullptr) {
        return false;
    }
    m_mainHandles = reinterpret_cast<std::uint64_t*>(block);
    m_offsets = m_mainHandles + m_databaseCount;
    m_sizes = m_offsets + e;
    m_locationWords = reinterpret_cast<std::uint16_t*>(m_sizes + e);
    m_partHandles = reinterpret_cast<std::uint64_t*>(block + 8ull * m_databaseCount + 16ull * e +
                                                     ((2ull * e + 7) & ~7ull));
    m_useCounts = reinterpret_cast<std::int32_t*>(m_partHandles + m_partSlotCount);
    m_ring = reinterpret_cast<std::uint32_t*>(m_useCounts + m_partSlotCount);
    for (std::uint32_t i = 0; i < m_partSlotCount + 2; ++i) {
        m_ring[i] = 0xFFFFFFFFu;
    }
    OnTablesAllocated();
    return true;
}

template <std::uint32_t C>
bool CPackageResourceInformationSectionDataAnalyzer<C>::DatabasePath(std::uint32_t database, char* out,
                                                                     std::size_t capacity) {
    const CObjectTable& table = m_engine->GetObjectTable();
    if (table.m_databaseFiles == nullptr || database >= kMaxResourceDatabases) {
        return false;
    }
    qhgl::S_FILE_INFO info;
    if (m_engine->GetFileSystem()->GetFileInfo(table.m_databaseFiles[database], &info) !=
        qhgl::kFileResultOk) {
        return false;
    }
    const std::size_t length = std::strlen(info.path);
    if (length >= capacity) {
        return false;
    }
    std::memcpy(out, info.path, length + 1);
    return true;
}

template <std::uint32_t C>
std::uint64_t CPackageResourceInformationSectionDataAnalyzer<C>::OpenPackage(const char* name) {
    qhgl::FileHandle handle = qhgl::kNoFileHandle;
    qhgl::CFileSystem& files = *m_engine->GetFileSystem();
    if (files.OpenFileOnDevice(name, m_openFlags | 1u, 0, &m_openClass, 0, &handle, false) !=
        qhgl::kFileResultOk) {
        handle = qhgl::kNoFileHandle;
        RefuseLoad(ELoadRefusal::kCannotOpen, "cannot open package file %s", name);
        if (m_openErrorHandler != nullptr) {
            m_openErrorHandler->OnOpenFailure(name);
        }
    }
    return handle;
}

template <std::uint32_t C>
ResultWord CPackageResourceInformationSectionDataAnalyzer<C>::AnalyzeEntry(std::uint32_t database,
                                                                           std::uint32_t entry, std::uint32_t,
                                                                           const char* text,
                                                                           std::uint64_t length) {
    if (m_mainHandles == nullptr || entry > m_entryCount) {
        return MakeResult(false);
    }
    if (database < m_databaseCount && m_mainHandles[database] == 0) {
        char path[1024];
        char name[1024];
        if (!DatabasePath(database, path, sizeof(path)) ||
            !FormatPackageFileName(name, sizeof(name), path, 0xFFFF)) {
            return MakeResult(false);
        }
        const std::uint64_t handle = OpenPackage(name);
        if (handle == 0) {
            return MakeResult(false);
        }
        m_mainHandles[database] = handle;
    }
    const S_PACKAGE_LOCATION location = ParsePackageIdentifier(text, text != nullptr ? length : 0);
    m_offsets[entry] = location.offset;
    m_sizes[entry] = location.size;
    m_locationWords[entry] = location.locationWord;
    return MakeResult(true);
}

template <std::uint32_t C>
void CPackageResourceInformationSectionDataAnalyzer<C>::EvictSlot(std::uint32_t slot) {
    while (std::atomic_ref<std::int32_t>(m_useCounts[slot]).load(std::memory_order_acquire) > 0) {
        plat::YieldThread();
    }
    if (m_partHandles[slot] != 0) {
        m_engine->GetFileSystem()->CloseFile(&m_partHandles[slot], false);
        m_partHandles[slot] = 0;
    }
}

template <std::uint32_t C>
std::uint64_t CPackageResourceInformationSectionDataAnalyzer<C>::GetPackageFile(std::uint32_t database,
                                                                                std::uint16_t locationWord,
                                                                                std::uint16_t* partSlot) {
    if (locationWord == 0xFFFF) {
        *partSlot = 0xFFFF;
        return database < m_databaseCount ? m_mainHandles[database] : 0;
    }
    const std::uint32_t positions = m_partSlotCount + 2;
    const std::uint32_t wanted = (static_cast<std::uint32_t>(locationWord) << 16) | (database & 0xFFu);
    const std::uint32_t next = (m_ringCursor + 1) % positions;
    for (std::uint32_t back = 0; back < positions; ++back) {
        const std::uint32_t p = (m_ringCursor + positions - back) % positions;
        const std::uint32_t key = m_ring[p];
        if (key == 0xFFFFFFFFu || (key & 0xFFFF00FFu) != wanted) {
            continue;
        }
        const std::uint32_t slot = (key >> 8) & 0xFFu;
        ++m_useCounts[slot];
        if (p != m_ringCursor) {
            // Close the gap by moving every older key one position toward the newer end.
            std::uint32_t at = p;
            while (at != next) {
                const std::uint32_t older = (at + positions - 1) % positions;
                m_ring[at] = m_ring[older];
                at = older;
            }
            m_ring[next] = 0xFFFFFFFFu;
            m_ring[next] = key;
            m_ringCursor = next;
        }
        *partSlot = static_cast<std::uint16_t>(slot);
        return m_partHandles[slot];
    }
    std::uint32_t slot = m_partSlotCount;
    for (std::uint32_t s = 0; s < m_partSlotCount; ++s) {
        if (m_partHandles[s] == 0) {
            slot = s;
            break;
        }
    }
    if (slot == m_partSlotCount) {
        for (std::uint32_t step = 0; step < positions; ++step) {
            const std::uint32_t p = (next + step) % positions;
            if (m_ring[p] != 0xFFFFFFFFu) {
                slot = (m_ring[p] >> 8) & 0xFFu;
                EvictSlot(slot);
                m_ring[p] = 0xFFFFFFFFu;
                break;
            }
        }
        if (slot >= m_partSlotCount) {
            *partSlot = 0xFFFF;
            return 0;
        }
    }
    if (m_ring[next] != 0xFFFFFFFFu) {
        EvictSlot((m_ring[next] >> 8) & 0xFFu);
        m_ring[next] = 0xFFFFFFFFu;
    }
    char path[1024];
    char name[1024];
    if (!DatabasePath(database, path, sizeof(path)) ||
        !FormatPackageFileName(name, sizeof(name), path, locationWord)) {
        *partSlot = 0xFFFF;
        return 0;
    }
    const std::uint64_t handle = OpenPackage(name);
    if (handle == 0) {
        *partSlot = 0xFFFF;
        return 0;
    }
    m_partHandles[slot] = handle;
    m_useCounts[slot] = 1;
    m_ring[next] = (static_cast<std::uint32_t>(locationWord) << 16) | (slot << 8) | (database & 0xFFu);
    m_ringCursor = next;
    *partSlot = static_cast<std::uint16_t>(slot);
    return handle;
}

template <std::uint32_t C>
qhgl::IInputStream* CPackageResourceInformationSectionDataAnalyzer<C>::OpenEntryStream(
    std::uint32_t entry, void*, std::uint64_t, qhgl::IInputStream** ownStream, std::uint64_t* consumed) {
    if (m_mainHandles == nullptr || entry > m_entryCount) {
        return nullptr;
    }
    const CObjectEntry* tableEntry = m_engine->GetObjectTable().GetEntry(entry);
    std::uint32_t database = tableEntry != nullptr ? tableEntry->GetDatabaseIndex() : 0;
    std::uint64_t offset = m_offsets[entry];
    std::uint64_t size = m_sizes[entry];
    std::uint16_t locationWord = m_locationWords[entry];
    AdjustEntryLocation(entry, &database, &offset, &size, &locationWord);
    std::uint16_t slot = 0xFFFF;
    const std::uint64_t handle = GetPackageFile(database, locationWord, &slot);
    if (ownStream != nullptr) {
        *ownStream = nullptr;
    }
    if (consumed != nullptr) {
        *consumed = 0;
    }
    if (!m_stream.OpenRange(database, locationWord, slot, m_engine, handle, offset, size, m_openFlags,
                            m_openClass)) {
        if (slot != 0xFFFF) {
            --m_useCounts[slot];
        }
        return nullptr;
    }
    return &m_stream;
}

template <std::uint32_t C>
void CPackageResourceInformationSectionDataAnalyzer<C>::CloseEntryStream(std::uint32_t,
                                                                         qhgl::IInputStream* stream) {
    if (m_stream.m_partSlot != 0xFFFF && m_stream.m_partSlot < m_partSlotCount) {
        --m_useCounts[m_stream.m_partSlot];
        m_stream.m_partSlot = 0xFFFF;
    }
    if (stream != nullptr) {
        stream->Close();
    }
}

template class CPackageResourceInformationSectionDataAnalyzer<262144>;

} // namespace wexo
