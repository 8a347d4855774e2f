// The seven-operation reader interface through which streams read their bytes: from files opened by the
// engine, from caller blocks, from a bank's own image, or deciphered from any of these.
#pragma once

#include <cstdint>

#include "engine/sound/core/result.h"

namespace qhgl {

class IQHSLStreamSource {
public:
    virtual std::uint64_t GetSize() = 0;
    // 0 with *read the bytes delivered, or a negative result.
    virtual QHSLResult ReadAt(std::uint64_t offset, void* dest, std::uint32_t count, std::uint64_t* read) = 0;
    // A request particular to the source; sources without one answer -26.
    virtual QHSLResult Request(void* first, void* second, void* third) = 0;
    // The source's kind figure: 2 for sources over memory.
    virtual std::int32_t Kind() = 0;
    // Around a burst of reads (a file source opens and closes its file); -26 where there is nothing to do.
    virtual QHSLResult BeginAccess() = 0;
    virtual QHSLResult EndAccess() = 0;
    virtual ~IQHSLStreamSource() = default;
};

// A counted source: what a bank holds as its data source, one reference per holder.
class IQHSLDataSource : public IQHSLStreamSource {
public:
    virtual std::uint32_t AddRef() = 0;
    virtual std::uint32_t Release() = 0;
};

// The source over a block of memory the caller keeps alive.
class CQHSLMemorySource final : public IQHSLStreamSource {
public:
    CQHSLMemorySource(const void* data, std::uint32_t length) : m_data(data), m_length(length) {}
    std::uint64_t GetSize() override { return m_length; }
    // -1 at or past the end; the count is cut to what the block holds.
    QHSLResult ReadAt(std::uint64_t offset, void* dest, std::uint32_t count, std::uint64_t* read) override;
    QHSLResult Request(void*, void*, void*) override { return kQHSLUnsupported; }
    std::int32_t Kind() override { return 2; }
    QHSLResult BeginAccess() override { return kQHSLUnsupported; }
    QHSLResult EndAccess() override { return kQHSLUnsupported; }

private:
    const void* m_data;
    std::uint32_t m_length;
};

} // namespace qhgl
