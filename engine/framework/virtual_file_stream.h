// Input streams over a byte range of an open file, with and without a read cache.
#pragma once

#include <cstdint>

#include "engine/core/allocator.h"
#include "engine/core/io/input_stream.h"

namespace wexo {

class CEngine;

class CVirtualFileInputStream : public qhgl::IInputStream {
public:
    CVirtualFileInputStream() = default;
    ~CVirtualFileInputStream() override;
    CVirtualFileInputStream(const CVirtualFileInputStream&) = delete;
    CVirtualFileInputStream& operator=(const CVirtualFileInputStream&) = delete;

    // Closes, then opens [offset, offset + size) of `file`; answers the sub-file handle or 0.
    std::uint64_t Open(CEngine* engine, std::uint64_t file, std::uint64_t offset, std::uint64_t size,
                       std::uint32_t flags, std::uint32_t fileClass);
    void Close() override;
    std::uint64_t Skip(std::uint64_t count) override;
    std::uint64_t ReadByte(std::uint8_t* destination) override;
    std::uint64_t Read(void* buffer, std::uint64_t offset, std::uint64_t count) override;

    std::uint64_t GetPosition() const { return m_position; }
    bool IsOpen() const { return m_handle != 0; }

protected:
    void CloseFile();
    std::uint64_t ReadFile(void* destination, std::uint64_t count);
    std::uint64_t SkipFile(std::uint64_t count);

    CEngine* m_engine = nullptr;
    std::uint64_t m_handle = 0;
    std::uint64_t m_position = 0; // absolute offset in the containing file
};

template <std::uint32_t CacheSize> class CCachedVirtualFileInputStream : public CVirtualFileInputStream {
public:
    static constexpr std::uint64_t kCacheSize = CacheSize;

    ~CCachedVirtualFileInputStream() override { Close(); }

    void Close() override {
        if (m_fill != 0) {
            m_cursor = 0;
            m_fill = 0;
        }
        CloseFile();
    }

    std::uint64_t Read(void* buffer, std::uint64_t offset, std::uint64_t count) override {
        if (count == 0) {
            return 0;
        }
        auto* destination = static_cast<std::uint8_t*>(buffer) + offset;
        const std::uint64_t available = m_fill - m_cursor;
        if (available >= count) {
            CopyOut(destination, count);
            return count;
        }
        if (available != 0) {
            CopyOut(destination, available);
        }
        m_cursor = 0;
        m_fill = 0;
        const std::uint64_t rest = count - available;
        if (rest >= kCacheSize) {
            return available + ReadFile(destination + available, rest);
        }
        if (!IsOpen()) {
            // Nothing more to read; keep the cache's base and size so a later range inside it is still
            // served.
            return available;
        }
        m_cacheStart = m_position;
        m_lastRefill = ReadFile(m_cache, kCacheSize);
        m_fill = m_lastRefill;
        if (m_fill == 0) {
            return available;
        }
        const std::uint64_t n = rest < m_fill ? rest : m_fill;
        CopyOut(destination + available, n);
        return available + n;
    }

    std::uint64_t ReadByte(std::uint8_t* destination) override { return Read(destination, 0, 1); }

    std::uint64_t Skip(std::uint64_t count) override {
        if (count == 0) {
            return 0;
        }
        std::uint64_t taken = 0;
        if (m_cursor < m_fill) {
            taken = m_fill - m_cursor < count ? m_fill - m_cursor : count;
            m_cursor += taken;
        }
        if (taken < count) {
            taken += SkipFile(count - taken);
        }
        return taken;
    }

    std::uint64_t GetFill() const { return m_fill; }
    std::uint64_t GetCursor() const { return m_cursor; }

protected:
    void CopyOut(std::uint8_t* destination, std::uint64_t count) {
        for (std::uint64_t i = 0; i < count; ++i) {
            destination[i] = m_cache[m_cursor + i];
        }
        m_cursor += count;
    }

    std::uint64_t m_fill = 0;
    std::uint64_t m_cursor = 0;
    std::uint64_t m_cacheStart = 0;
    std::uint64_t m_lastRefill = 0;
    std::uint8_t m_cache[CacheSize];
};

} // namespace wexo
