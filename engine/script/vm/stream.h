// Input and output streams through which script images are read, and a stream over memory.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qhgl {
class IMemoryAllocator;
}

namespace zop {

class IMemoryView {
public:
    virtual ~IMemoryView() = default;
    virtual const uint8_t* GetBase() const = 0;
    virtual uint64_t GetSize() const = 0;
};

class IInputStream {
public:
    explicit IInputStream(qhgl::IMemoryAllocator* allocator) : m_allocator(allocator) {}
    virtual ~IInputStream() = default;
    // Copies exactly count bytes and advances; false, with nothing consumed, when fewer remain.
    virtual bool Read(void* destination, uint64_t count) = 0;
    virtual uint64_t GetLastSize() const = 0;
    virtual IMemoryView* GetMemoryView() = 0;
    virtual uint64_t Tell() const = 0;
    virtual bool Skip(uint64_t count) = 0;

    bool ReadU8(uint8_t* out) { return Read(out, 1); }
    bool ReadU16(uint16_t* out);
    bool ReadU32(uint32_t* out);

    // Destroys a stream made through an allocator and frees its memory there.
    static void Release(IInputStream* stream);

protected:
    qhgl::IMemoryAllocator* m_allocator;
};

class IOutputStream {
public:
    explicit IOutputStream(qhgl::IMemoryAllocator* allocator) : m_allocator(allocator) {}
    virtual bool Write(const void* source, uint64_t count) = 0;
    virtual ~IOutputStream() = default;

    bool GetSwap() const { return m_swap != 0; }
    void SetSwap(bool swap) { m_swap = swap ? 1 : 0; }
    bool WriteU8(uint8_t value) { return Write(&value, 1); }
    bool WriteU16(uint16_t value);
    bool WriteU32(uint32_t value);
    bool WriteF32(float value);
    bool WriteText(const char* text, uint64_t length) { return Write(text, length); }
    // Writes the text without its terminator; a null text writes nothing and gives false.
    bool WriteCString(const char* text);

    static void Release(IOutputStream* stream);

protected:
    qhgl::IMemoryAllocator* m_allocator;
    uint8_t m_swap = 0;
};

// Reads a counted text that stays in place in the image behind the stream's memory view: it must lie
// inside the view and be followed by a NUL, so every pointer handed out is a terminated text inside
// the image. The stream then stands after the NUL.
bool ReadTextInPlace(IInputStream* stream, const IMemoryView* view, uint64_t length, const char** text);

// A stream over bytes in memory that is its own memory view; Tell is the offset from the base,
// which is what the loaders need to form pointers into the image.
class CMemoryInputStream final : public IInputStream, public IMemoryView {
public:
    CMemoryInputStream(qhgl::IMemoryAllocator* allocator, const void* data, uint64_t size)
        : IInputStream(allocator), m_data(static_cast<const uint8_t*>(data)), m_size(size) {}

    static CMemoryInputStream* Create(qhgl::IMemoryAllocator* allocator, const void* data, uint64_t size);

    bool Read(void* destination, uint64_t count) override;
    uint64_t GetLastSize() const override { return m_lastSize; }
    IMemoryView* GetMemoryView() override { return m_data != nullptr ? this : nullptr; }
    uint64_t Tell() const override { return m_position; }
    bool Skip(uint64_t count) override;

    const uint8_t* GetBase() const override { return m_data; }
    uint64_t GetSize() const override { return m_size; }

private:
    const uint8_t* m_data;
    uint64_t m_size;
    uint64_t m_position = 0;
    uint64_t m_lastSize = 0;
};

} // namespace zop
