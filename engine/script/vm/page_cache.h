// A two-way set-associative write-back cache of fixed-size pages over a range of backing memory.
// Modules and variable stores embed one; it stays empty unless somebody sets it up.
#pragma once

#include <cstdint>

namespace qhgl {
class IMemoryAllocator;
}

namespace zop {

struct S_PAGE_CACHE_CONFIG {
    uint64_t m_setMask;
    uint64_t m_offsetMask;
    uint64_t m_pageBaseMask;
    uint64_t m_setCount;
    uint64_t m_pageSize;
    uint8_t m_setShift;
    uint8_t m_pageShift;
};

struct S_PAGE_CACHE_INIT {
    qhgl::IMemoryAllocator* m_allocator;
    S_PAGE_CACHE_CONFIG m_geometry;
    uint8_t m_alignmentShift;
};

struct S_PAGE_SLOT {
    static constexpr uint32_t kDirty = 0x200000;
    static constexpr uint32_t kValidMask = 0xFFFFF;

    uint8_t* m_page;
    uint32_t m_state; // dirty bit and valid byte count
};
static_assert(sizeof(S_PAGE_SLOT) == 16);

class CPageCache {
public:
    CPageCache() = default;
    ~CPageCache() { Release(); }
    CPageCache(const CPageCache&) = delete;
    CPageCache& operator=(const CPageCache&) = delete;

    static S_PAGE_CACHE_CONFIG SetGeometry(uint8_t setShift, uint8_t pageShift);
    bool Init(const S_PAGE_CACHE_INIT& configuration);
    bool Read(void* destination, uint64_t source, uint64_t size, uint64_t rangeBegin, uint64_t rangeEnd);
    bool Write(uint64_t destination, const void* source, uint64_t size, uint64_t rangeBegin,
               uint64_t rangeEnd);
    bool CopyFrom(uint64_t destination, uint64_t size, uint64_t rangeBegin, uint64_t rangeEnd,
                  CPageCache& other, uint64_t source, uint64_t sourceBegin, uint64_t sourceEnd);
    S_PAGE_SLOT* GetSlot(uint64_t address, uint64_t rangeBegin, uint64_t rangeEnd);
    S_PAGE_SLOT* GetSecondSlot(uint64_t address, uint64_t rangeBegin, uint64_t rangeEnd);
    bool Flush();
    void Release();

    uint32_t GetMissCount() const { return m_misses; }
    bool IsEmpty() const { return m_slots == nullptr; }

private:
    uint64_t PageOf(uint64_t address, uint64_t rangeBegin) const {
        return rangeBegin + ((address - rangeBegin) & m_pageBaseMask);
    }
    S_PAGE_SLOT* FindSlot(uint64_t page, uint64_t rangeBegin, uint64_t rangeEnd);
    S_PAGE_SLOT* Remembered(uint64_t address, uint64_t rangeBegin, uint64_t rangeEnd, uint64_t* page,
                            S_PAGE_SLOT** slot);
    // The range walk of reads (into out) and writes (from in, when it is not null).
    bool Walk(uint64_t address, uint64_t size, uint64_t rangeBegin, uint64_t rangeEnd, uint8_t* out,
              const uint8_t* in);
    S_PAGE_SLOT* Fill(uint64_t set, uint64_t page, uint64_t rangeEnd);
    void WriteBack(S_PAGE_SLOT& slot, uint64_t tag);

    qhgl::IMemoryAllocator* m_allocator = nullptr;
    uint8_t* m_recentWay = nullptr;
    S_PAGE_SLOT* m_slots = nullptr;
    uint64_t* m_tags = nullptr;
    uint8_t* m_storage = nullptr;
    uint64_t m_setMask = 0;
    uint64_t m_offsetMask = 0;
    uint64_t m_pageBaseMask = 0;
    uint64_t m_setCount = 0;
    uint64_t m_pageSize = 0;
    uint8_t m_setShift = 0;
    uint8_t m_pageShift = 0;
    uint64_t m_alignmentMask = 0;
    uint64_t m_lastPage = 0;
    S_PAGE_SLOT* m_lastSlot = nullptr;
    uint64_t m_secondPage = 0;
    S_PAGE_SLOT* m_secondSlot = nullptr;
    uint32_t m_misses = 0;
};

} // namespace zop
