// Reading fixed-size values off the front of a fuzz input, zero once it runs out, so a target can take its
// parameters from the same bytes the fuzzer mutates.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace qhgl::test {

class CFuzzInput {
public:
    CFuzzInput(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}

    template <class T> T Take() {
        static_assert(std::is_trivially_copyable_v<T>);
        T value{};
        if (m_size >= sizeof(T)) {
            std::memcpy(&value, m_data, sizeof(T));
            m_data += sizeof(T);
            m_size -= sizeof(T);
        } else {
            m_size = 0;
        }
        return value;
    }
    const std::uint8_t* Rest() const { return m_data; }
    std::size_t RestSize() const { return m_size; }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
};

} // namespace qhgl::test
