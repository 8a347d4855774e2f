// The counted face of a byte stream that banks hold as their data source; decoders read through the
// fuller stream interface built on it.
#pragma once

#include <cstdint>

namespace qhgl {

class IQHSLStream {
public:
    virtual std::uint32_t AddRef() = 0;
    virtual std::uint32_t Release() = 0;

protected:
    ~IQHSLStream() = default;
};

} // namespace qhgl
