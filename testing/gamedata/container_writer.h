// Builds container files (entry count, then offset and size of each entry, then the entries) and the
// little-endian record streams of the archive-read tables.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

namespace qhgl::test {

// Layout 0: count, (offset, size) per entry, entries 4-byte aligned.
std::vector<uint8_t> BuildContainer(const std::vector<std::vector<uint8_t>>& entries);

// Appends little-endian values to a record stream.
class CRecordStream {
public:
    template <typename T> CRecordStream& Put(T value) {
        const size_t at = m_bytes.size();
        m_bytes.resize(at + sizeof(T));
        std::memcpy(m_bytes.data() + at, &value, sizeof(T));
        return *this;
    }
    template <typename T> CRecordStream& Repeat(T value, int count) {
        for (int i = 0; i < count; ++i) {
            Put(value);
        }
        return *this;
    }
    const std::vector<uint8_t>& Bytes() const { return m_bytes; }
    size_t Size() const { return m_bytes.size(); }

private:
    std::vector<uint8_t> m_bytes;
};

} // namespace qhgl::test
