// Test helper: one parameter record (type, size, next, payload from offset 16) with room for the largest
// payload, written and read by byte offset.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/sound/output/bus_parameters.h"

namespace qhgl::test {

class CParamRecord {
public:
    CParamRecord(std::uint32_t type, std::uint32_t size) : m_bytes(320) {
        header()->id = type;
        header()->size = size;
    }
    QHSLParameterBlock* header() { return reinterpret_cast<QHSLParameterBlock*>(m_bytes.data()); }
    template <class T> CParamRecord& Put(std::uint32_t offset, const T& value) {
        std::memcpy(m_bytes.data() + offset, &value, sizeof value);
        return *this;
    }
    template <class T> T Get(std::uint32_t offset) const {
        T value;
        std::memcpy(&value, m_bytes.data() + offset, sizeof value);
        return value;
    }

private:
    std::vector<std::uint8_t> m_bytes;
};

} // namespace qhgl::test
