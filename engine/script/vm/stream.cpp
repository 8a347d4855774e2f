// Input and output streams through which script images are read, and a stream over memory.
#include "engine/script/vm/stream.h"

#include "engine/script/vm/script_memory.h"

#include <cstring>
#include <new>
#include <utility>

namespace zop {

bool IInputStream::ReadU16(uint16_t* out) {
    uint8_t bytes[2];
    if (!Read(bytes, 2)) {
        return false;
    }
    *out = static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
    return true;
}

bool IInputStream::ReadU32(uint32_t* out) {
    uint8_t bytes[4];
    if (!Read(bytes, 4)) {
        return false;
    }
    *out = static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8) |
           (static_cast<uint32_t>(bytes[2]) << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
    return true;
}

void IInputStream::Release(IInputStream* stream) {
    if (stream == nullptr) {
        return;
    }
    qhgl::IMemoryAllocator* allocator = stream->m_allocator;
    void* block = dynamic_cast<void*>(stream);
    stream->~IInputStream();
    Free(allocator, block);
}

bool IOutputStream::WriteU16(uint16_t value) {
    uint8_t bytes[2] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)};
    if (m_swap) {
        std::swap(bytes[0], bytes[1]);
    }
    return Write(bytes, 2);
}

bool IOutputStream::WriteU32(uint32_t value) {
    uint8_t bytes[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                        static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
    if (m_swap) {
        std::swap(bytes[0], bytes[3]);
        std::swap(bytes[1], bytes[2]);
    }
    return Write(bytes, 4);
}

bool IOutputStream::WriteF32(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    return WriteU32(bits);
}

bool IOutputStream::WriteCString(const char* text) {
    if (text == nullptr) {
        return false;
    }
    return Write(text, std::strlen(text));
}

void IOutputStream::Release(IOutputStream* stream) {
    if (stream == nullptr) {
        return;
    }
    qhgl::IMemoryAllocator* allocator = stream->m_allocator;
    void* block = dynamic_cast<void*>(stream);
    stream->~IOutputStream();
    Free(allocator, block);
}

bool ReadTextInPlace(IInputStream* stream, const IMemoryView* view, uint64_t length, const char** text) {
    const uint8_t* base = view->GetBase();
    const uint64_t size = view->GetSize();
    const uint64_t position = stream->Tell();
    if (base == nullptr || position > size || length >= size - position || base[position + length] != 0) {
        return false;
    }
    *text = reinterpret_cast<const char*>(base + position);
    return stream->Skip(length + 1);
}

CMemoryInputStream* CMemoryInputStream::Create(qhgl::IMemoryAllocator* allocator, const void* data,
                                               uint64_t size) {
    void* block = Allocate(allocator, sizeof(CMemoryInputStream));
    if (block == nullptr) {
        return nullptr;
    }
    return new (block) CMemoryInputStream(allocator, data, size);
}

bool CMemoryInputStream::Read(void* destination, uint64_t count) {
    if (count > m_size - m_position) {
        return false;
    }
    if (count > 0) {
        std::memcpy(destination, m_data + m_position, count);
    }
    m_position += count;
    m_lastSize = count;
    return true;
}

bool CMemoryInputStream::Skip(uint64_t count) {
    if (count > m_size - m_position) {
        return false;
    }
    m_position += count;
    m_lastSize = count;
    return true;
}

} // namespace zop
