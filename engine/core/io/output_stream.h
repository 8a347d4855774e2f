// The engine's output stream interface.
#pragma once

#include <cstdint>

namespace qhgl {

// Output side, as far as the engine writes to it: a block of bytes or a single byte. Nothing is read back.
class IOutputStream {
public:
    IOutputStream() = default;
    IOutputStream(const IOutputStream&) = delete;
    IOutputStream& operator=(const IOutputStream&) = delete;
    virtual ~IOutputStream() = default;

    // Returns the number of bytes accepted.
    virtual uint64_t Write(const void* data, uint64_t count) = 0;
    // Returns 1 when the byte was accepted, 0 otherwise.
    virtual uint64_t WriteByte(uint8_t value) = 0;
};

} // namespace qhgl
