// Parameter blocks: chains of id-tagged records through which a bus's settings are read and written and its
// status (meters, compressor gain, detector level, captured audio) is read.
#pragma once

#include <cstdint>

namespace qhgl {

// A block: id, size in bytes (header included), the next block; the payload follows at offset 16.
struct QHSLParameterBlock {
    std::uint32_t id;
    std::uint32_t size;
    QHSLParameterBlock* next;
};
static_assert(sizeof(QHSLParameterBlock) == 16, "parameter block header");

// Bus ids: 0x4000 to 0x8FFF.
constexpr bool QHSLIsBusBlockId(std::uint32_t id) {
    return (id & 0xf000u) >= 0x4000u && (id & 0xf000u) <= 0x8000u;
}

inline constexpr std::uint32_t kQHSLBlockMasterValue = 0x4000;     // uint32, always 0
inline constexpr std::uint32_t kQHSLBlockEqualizer = 0x4001;       // 4 bands {type, frequency, q, gain}
inline constexpr std::uint32_t kQHSLBlockUserOrMeter = 0x8000;     // mix: 64 user bytes; master status: meter
inline constexpr std::uint32_t kQHSLBlockReverbOrCapture = 0x8001; // reverb set; master status: capture
inline constexpr std::uint32_t kQHSLBlockCompressor = 0x8002;      // 6 values; status: 8 peaks and the gain
inline constexpr std::uint32_t kQHSLBlockDetector = 0x8003;        // threshold, hold; status: level, active
inline constexpr std::uint32_t kQHSLBlockGainOrSnapshot = 0x8004;  // master gain; mix status: meter snapshot
inline constexpr std::uint32_t kQHSLBlockFilterOrCapture = 0x8005; // filter compressor; mix status: capture

enum class EQHSLBlockAccess { Get, Set, Status };

// The payload of the capture reads.
struct QHSLCaptureReadPayload {
    std::uint32_t channels;
    std::uint32_t frames;
    void* destination;
    std::uint32_t capacity;
};

} // namespace qhgl
