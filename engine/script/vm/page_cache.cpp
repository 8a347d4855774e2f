// A two-way set-associative write-back cache of fixed-size pages over a range of backing memory.
#include "engine/script/vm/page_cache.h"

#include "engine/script/vm/script_memory.h"

#include <cstdint>
#include <cstring>

namespace zop {

namespace {
uint8_t* At(uint64_t address) {
    return reinterpret_cast<uint8_t*>(static_cast<uintptr_t>(address));
}
} // namespace

S_PAGE_CACHE_CONFIG CPageCache::SetGeometry(uint8_t setShift, uint8_t pageShift) {
    S_PAGE_CACHE_CONFIG config{};
    // Shifts this wide give no usable geometry; the empty one is refused by Init.
    if (setShift >= 32 || pageShift >= 32) {
        return config;
    }
    config.m_setCount = 1ull << setShift;
    config.m_pageSize = 1ull << pageShift;
    config.m_setMask = (config.m_setCount - 1) << pageShift;
    config.m_offsetMask = config.m_pageSize - 1;
    config.m_pageBaseMask = ~config.m_offsetMask;
    config.m_setShift = setShift;
    config.m_pageShift = pageShift;
    return config;
}

bool CPageCache::Init(const S_PAGE_CACHE_INIT& configuration) {
    const S_PAGE_CACHE_CONFIG& g = configuration.m_geometry;
    // Valid byte counts live in 20 bits: pages stay below 1 MiB.
    if (g.m_pageSize == 0 || g.m_pageSize % 16 != 0 || g.m_pageSize >= (1u << 20) || g.m_setCount == 0) {
        return false;
    }
    // The masks must keep every offset inside a page and every set index inside the tables, and the
    // table sizes must not wrap.
    if (g.m_pageShift >= 64 || configuration.m_alignmentShift >= 32 || g.m_offsetMask >= g.m_pageSize ||
        (g.m_setMask >> g.m_pageShift) >= g.m_setCount || g.m_setCount > (SIZE_MAX / 2) / g.m_pageSize) {
        return false;
    }
    Release();
    m_allocator = configuration.m_allocator;
    m_setMask = g.m_setMask;
    m_offsetMask = g.m_offsetMask;
    m_pageBaseMask = g.m_pageBaseMask;
    m_setCount = g.m_setCount;
    m_pageSize = g.m_pageSize;
    m_setShift = g.m_setShift;
    m_pageShift = g.m_pageShift;
    m_alignmentMask = (1ull << configuration.m_alignmentShift) - 1;
    m_recentWay = static_cast<uint8_t*>(zop::Allocate(m_allocator, m_setCount));
    m_slots =
        static_cast<S_PAGE_SLOT*>(AllocateAligned(m_allocator, m_setCount * 2 * sizeof(S_PAGE_SLOT), 8));
    m_tags = static_cast<uint64_t*>(AllocateAligned(m_allocator, m_setCount * 2 * sizeof(uint64_t), 8));
    const uint64_t alignment = m_alignmentMask + 1 < 16 ? 16 : m_alignmentMask + 1;
    m_storage = static_cast<uint8_t*>(AllocateAligned(m_allocator, 2 * m_setCount * m_pageSize, alignment));
    if (m_recentWay == nullptr || m_slots == nullptr || m_tags == nullptr || m_storage == nullptr) {
        Release();
        return false;
    }
    std::memset(m_recentWay, 0, m_setCount);
    std::memset(m_tags, 0, m_setCount * 2 * sizeof(uint64_t));
    for (uint64_t k = 0; k < 2 * m_setCount; ++k) {
        m_slots[k] = S_PAGE_SLOT{m_storage + k * m_pageSize, 0};
    }
    m_lastPage = m_secondPage = 0;
    m_lastSlot = m_secondSlot = nullptr;
    m_misses = 0;
    return true;
}

void CPageCache::Release() {
    if (m_allocator != nullptr) {
        Free(m_allocator, m_recentWay);
        Free(m_allocator, m_slots);
        Free(m_allocator, m_tags);
        Free(m_allocator, m_storage);
    }
    m_recentWay = nullptr;
    m_slots = nullptr;
    m_tags = nullptr;
    m_storage = nullptr;
    m_lastSlot = m_secondSlot = nullptr;
}

void CPageCache::WriteBack(S_PAGE_SLOT& slot, uint64_t tag) {
    if ((slot.m_state & S_PAGE_SLOT::kDirty) != 0 && tag != 0) {
        std::memcpy(At(tag), slot.m_page, slot.m_state & S_PAGE_SLOT::kValidMask);
    }
    slot.m_state &= ~S_PAGE_SLOT::kDirty;
}

S_PAGE_SLOT* CPageCache::Fill(uint64_t set, uint64_t page, uint64_t rangeEnd) {
    ++m_misses;
    const uint64_t victim = m_recentWay[set] == 0 ? 1 : 0;
    S_PAGE_SLOT& slot = m_slots[set * 2 + victim];
    WriteBack(slot, m_tags[set * 2 + victim]);
    uint64_t valid = rangeEnd > page ? rangeEnd - page : 0;
    valid = valid < m_pageSize ? valid : m_pageSize;
    const uint64_t rounded = (valid + 15) / 16 * 16;
    // Only the bytes inside the range are read; the rounding tail is cleared instead of read past the end.
    std::memcpy(slot.m_page, At(page), valid);
    std::memset(slot.m_page + valid, 0, rounded - valid);
    slot.m_state = static_cast<uint32_t>(valid);
    m_tags[set * 2 + victim] = page;
    m_recentWay[set] = static_cast<uint8_t>(victim);
    return &slot;
}

S_PAGE_SLOT* CPageCache::FindSlot(uint64_t page, uint64_t rangeBegin, uint64_t rangeEnd) {
    const uint64_t set = ((page - rangeBegin) & m_setMask) >> m_pageShift;
    if (m_tags[set * 2 + 1] == page) {
        return &m_slots[set * 2 + 1];
    }
    if (m_tags[set * 2] == page) {
        return &m_slots[set * 2];
    }
    return Fill(set, page, rangeEnd);
}

S_PAGE_SLOT* CPageCache::Remembered(uint64_t address, uint64_t rangeBegin, uint64_t rangeEnd, uint64_t* page,
                                    S_PAGE_SLOT** slot) {
    if (m_slots == nullptr || address < rangeBegin || address >= rangeEnd) {
        return nullptr;
    }
    const uint64_t wanted = PageOf(address, rangeBegin);
    // A remembered slot is reused only while it still holds the page: a fill through the other
    // remembered pair may have given it to another page since.
    if (wanted == *page && *slot != nullptr && m_tags[*slot - m_slots] == wanted) {
        return *slot;
    }
    *slot = FindSlot(wanted, rangeBegin, rangeEnd);
    *page = wanted;
    return *slot;
}

S_PAGE_SLOT* CPageCache::GetSlot(uint64_t address, uint64_t rangeBegin, uint64_t rangeEnd) {
    return Remembered(address, rangeBegin, rangeEnd, &m_lastPage, &m_lastSlot);
}

S_PAGE_SLOT* CPageCache::GetSecondSlot(uint64_t address, uint64_t rangeBegin, uint64_t rangeEnd) {
    return Remembered(address, rangeBegin, rangeEnd, &m_secondPage, &m_secondSlot);
}

bool CPageCache::Walk(uint64_t address, uint64_t size, uint64_t rangeBegin, uint64_t rangeEnd, uint8_t* out,
                      const uint8_t* in) {
    while (size > 0) {
        S_PAGE_SLOT* slot = GetSlot(address, rangeBegin, rangeEnd);
        if (slot == nullptr) {
            return false;
        }
        const uint64_t offset = (address - rangeBegin) & m_offsetMask;
        const uint64_t step = m_pageSize - offset < size ? m_pageSize - offset : size;
        if (in != nullptr) {
            slot->m_state |= S_PAGE_SLOT::kDirty;
            std::memcpy(slot->m_page + offset, in, step);
            in += step;
        } else {
            std::memcpy(out, slot->m_page + offset, step);
            out += step;
        }
        address += step;
        size -= step;
    }
    return true;
}

bool CPageCache::Read(void* destination, uint64_t source, uint64_t size, uint64_t rangeBegin,
                      uint64_t rangeEnd) {
    return Walk(source, size, rangeBegin, rangeEnd, static_cast<uint8_t*>(destination), nullptr);
}

bool CPageCache::Write(uint64_t destination, const void* source, uint64_t size, uint64_t rangeBegin,
                       uint64_t rangeEnd) {
    return Walk(destination, size, rangeBegin, rangeEnd, nullptr, static_cast<const uint8_t*>(source));
}

bool CPageCache::CopyFrom(uint64_t destination, uint64_t size, uint64_t rangeBegin, uint64_t rangeEnd,
                          CPageCache& other, uint64_t source, uint64_t sourceBegin, uint64_t sourceEnd) {
    uint8_t buffer[256];
    while (size > 0) {
        const uint64_t step = size < sizeof(buffer) ? size : sizeof(buffer);
        if (!other.Read(buffer, source, step, sourceBegin, sourceEnd) ||
            !Write(destination, buffer, step, rangeBegin, rangeEnd)) {
            return false;
        }
        destination += step;
        source += step;
        size -= step;
    }
    return true;
}

bool CPageCache::Flush() {
    if (m_slots == nullptr) {
        return false;
    }
    for (uint64_t k = 0; k < 2 * m_setCount; ++k) {
        WriteBack(m_slots[k], m_tags[k]);
    }
    return true;
}

} // namespace zop
