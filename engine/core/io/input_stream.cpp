// Byte-wise default implementations of the input stream interface.
#include "engine/core/io/input_stream.h"

namespace qhgl {

uint64_t IInputStream::Skip(uint64_t count) {
    uint64_t skipped = 0;
    uint8_t scratch = 0;
    while (skipped < count && ReadByte(&scratch) == 1) {
        ++skipped;
    }
    return skipped;
}

uint64_t IInputStream::Read(void* buffer, uint64_t offset, uint64_t count) {
    if (buffer == nullptr) {
        return 0;
    }
    uint8_t* out = static_cast<uint8_t*>(buffer) + offset;
    uint64_t done = 0;
    while (done < count && ReadByte(out + done) == 1) {
        ++done;
    }
    return done;
}

uint64_t ReadInputStream(IInputStream* stream, void* buffer, uint64_t offset, uint64_t count) {
    return stream != nullptr ? stream->Read(buffer, offset, count) : 0;
}

} // namespace qhgl
