// The engine's input stream interface: sequential reads with byte-wise defaults.
#pragma once

#include <cstdint>

namespace qhgl {

// Five operations in this order: destructor, Close, Skip, ReadByte, Read. Counts are unsigned 64-bit.
// Only a short count reports the end of the data; there is no other error channel.
class IInputStream {
public:
    IInputStream() = default;
    IInputStream(const IInputStream&) = delete;
    IInputStream& operator=(const IInputStream&) = delete;
    virtual ~IInputStream() = default;

    // Default: nothing to release.
    virtual void Close() {}
    // Default: repeated ReadByte, stopping at the first byte that cannot be read; counts only bytes read.
    virtual uint64_t Skip(uint64_t count);
    // Reads one byte into out; 1 when a byte was read, 0 otherwise.
    virtual uint64_t ReadByte(uint8_t* out) = 0;
    // Copies up to count bytes to buffer + offset; returns the number copied. Default: repeated ReadByte.
    virtual uint64_t Read(void* buffer, uint64_t offset, uint64_t count);
};

// Free form of IInputStream::Read used by sequential readers; 0 for a null stream.
uint64_t ReadInputStream(IInputStream* stream, void* buffer, uint64_t offset, uint64_t count);

} // namespace qhgl
