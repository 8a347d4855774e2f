// The silencer, capture and user effects.
#include "engine/sound/dsp/utility_effects.h"

#include <cstring>

namespace qhgl {

CQHSLSilencerEffect::CQHSLSilencerEffect(const std::atomic<std::uint32_t>* muteFlag)
    : CQHSLPlainEffect(EQHSLEffectClass::Silencer), m_muteFlag(muteFlag) {}

void CQHSLSilencerEffect::Process(std::uint32_t, const plat::S_XAPO_PROCESS_BUFFER_PARAMETERS*, std::uint32_t,
                                  plat::S_XAPO_PROCESS_BUFFER_PARAMETERS* outputs, bool enabled) {
    if (enabled && m_muteFlag != nullptr && m_muteFlag->load(std::memory_order_relaxed) != 0) {
        outputs[0].bufferFlags = plat::XAPO_BUFFER_SILENT;
    }
}

CQHSLCaptureEffect::CQHSLCaptureEffect(QHSLCaptureRing* ring)
    : CQHSLPlainEffect(EQHSLEffectClass::Capture), m_ring(ring) {}

void CQHSLCaptureEffect::Process(std::uint32_t, const plat::S_XAPO_PROCESS_BUFFER_PARAMETERS* inputs,
                                 std::uint32_t, plat::S_XAPO_PROCESS_BUFFER_PARAMETERS* outputs,
                                 bool enabled) {
    if (!enabled || m_ring == nullptr || m_ring->slots == nullptr || m_ring->slotCount == 0) {
        return;
    }
    ++m_sequence; // counts dropped passes too, so the consumer sees the gap
    if (m_ring->filled.load(std::memory_order_acquire) >= static_cast<std::int32_t>(m_ring->slotCount)) {
        return;
    }
    const plat::S_XAPO_PROCESS_BUFFER_PARAMETERS& in = inputs[0];
    const std::uint64_t bytes = static_cast<std::uint64_t>(Channels()) * in.validFrameCount * 4;
    if (bytes + sizeof(QHSLCaptureSlotHeader) > m_ring->slotSize) {
        return;
    }
    std::uint8_t* slot = m_ring->slots + static_cast<std::size_t>(m_ring->writeIndex) * m_ring->slotSize;
    QHSLCaptureSlotHeader header{static_cast<std::int32_t>(m_sequence), 0, Channels(), in.validFrameCount};
    if (in.bufferFlags == plat::XAPO_BUFFER_VALID) {
        header.byteCount = static_cast<std::uint32_t>(bytes);
        std::memcpy(slot + sizeof header, in.buffer, bytes);
    } else {
        outputs[0].bufferFlags = plat::XAPO_BUFFER_SILENT;
    }
    std::memcpy(slot, &header, sizeof header);
    m_ring->writeIndex = static_cast<std::uint16_t>((m_ring->writeIndex + 1u) % m_ring->slotCount);
    m_ring->filled.fetch_add(1, std::memory_order_release);
}

CQHSLUserFxEffect::CQHSLUserFxEffect(QHSLUserFxCallback callback, void* user)
    : CQHSLParameterEffect(EQHSLEffectClass::UserFx, false), m_callback(callback), m_user(user) {}

void CQHSLUserFxEffect::Process(std::uint32_t, const plat::S_XAPO_PROCESS_BUFFER_PARAMETERS* inputs,
                                std::uint32_t, plat::S_XAPO_PROCESS_BUFFER_PARAMETERS* outputs,
                                bool enabled) {
    if (!enabled || m_callback == nullptr) {
        return;
    }
    const void* parameters = BeginProcess();
    const plat::S_XAPO_PROCESS_BUFFER_PARAMETERS& in = inputs[0];
    auto* samples = static_cast<float*>(in.buffer);
    if (in.bufferFlags != plat::XAPO_BUFFER_VALID) {
        std::memset(samples, 0, static_cast<std::size_t>(Channels()) * in.validFrameCount * sizeof(float));
        outputs[0].bufferFlags = plat::XAPO_BUFFER_VALID;
    }
    m_callback(m_user, samples, Channels(), in.validFrameCount, parameters);
    EndProcess();
}

} // namespace qhgl
