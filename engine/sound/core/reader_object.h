// Reader objects: the counted sources a caller makes for streamed sound data, either around a reader of its
// own or over a block of its memory, with the release callback the caller is told through when the library
// is done with one.
#pragma once

#include <atomic>
#include <cstdint>

#include "engine/sound/core/registry.h"
#include "engine/sound/core/stream_source.h"

namespace qhgl {

class CQHSLSystem;

// Told once, when the reader object is destroyed: the wrapped reader, or the block and its size.
using QHSLReaderReleaseCallback = void (*)(IQHSLDataSource* reader, IQHSLStreamSource* wrapped);
using QHSLMemoryReleaseCallback = void (*)(IQHSLDataSource* reader, const void* data, std::uint32_t size);

class CQHSLReaderObject final : public IQHSLDataSource {
public:
    // Around the caller's reader, keeping its value.
    CQHSLReaderObject(CQHSLSystem* system, IQHSLStreamSource* wrapped, std::uint32_t value,
                      QHSLReaderReleaseCallback release);
    // Over the caller's block.
    CQHSLReaderObject(CQHSLSystem* system, const void* data, std::uint32_t size,
                      QHSLMemoryReleaseCallback release);

    // The wrapped reader (its value through `value`), or this object for a memory reader (value 0).
    IQHSLStreamSource* GetSource(std::uint32_t* value);
    // Tells the release callback, once.
    void Finish();
    CQHSLSystem* System() const { return m_system; }
    std::uint32_t References() const { return m_refs.load(std::memory_order_acquire); }

    std::uint32_t AddRef() override { return m_refs.fetch_add(1, std::memory_order_acq_rel) + 1; }
    std::uint32_t Release() override { return m_refs.fetch_sub(1, std::memory_order_acq_rel) - 1; }
    std::uint64_t GetSize() override;
    QHSLResult ReadAt(std::uint64_t offset, void* dest, std::uint32_t count, std::uint64_t* read) override;
    // The wrapped reader's own request; a memory reader has none (-26).
    QHSLResult Request(void* first, void* second, void* third) override;
    std::int32_t Kind() override;
    QHSLResult BeginAccess() override;
    QHSLResult EndAccess() override;

    QHSLListLinks<CQHSLReaderObject> listLinks; // in the system's list of reader objects

private:
    CQHSLSystem* m_system;
    IQHSLStreamSource* m_wrapped = nullptr;
    std::uint32_t m_value = 0;
    QHSLReaderReleaseCallback m_readerRelease = nullptr;
    CQHSLMemorySource m_memory{nullptr, 0};
    const void* m_data = nullptr;
    std::uint32_t m_size = 0;
    QHSLMemoryReleaseCallback m_memoryRelease = nullptr;
    std::atomic<std::uint32_t> m_refs{0};
};

} // namespace qhgl
