// What the library's in-place effects share: their registration records and the capture of the processing
// format at lock time.
#pragma once

#include <cstdint>

#include "platform/audio/xapo.h"

namespace qhgl {

enum class EQHSLEffectClass : std::uint32_t {
    BiquadFilter,
    VolumeFader,
    LevelMeter,
    Silencer,
    ParametricEqualizer,
    PeakDetector,
    MSFilterCompressor,
    LevelDetector,
    Capture,
    UserFx,
    Count,
};

// The class's registration record: version 1.0, flags 0x3F, one input and one output buffer.
const plat::XAPO_REGISTRATION_PROPERTIES& QHSLEffectRegistration(EQHSLEffectClass effect);

// Base of the effects with a parameter block of Size bytes: the block triple and the locked format.
template <std::uint32_t Size> class CQHSLParameterEffect : public plat::CXapoParametersBase {
public:
    CQHSLParameterEffect(EQHSLEffectClass effect, bool producer)
        : plat::CXapoParametersBase(&QHSLEffectRegistration(effect), m_blocks, Size, producer) {}
    plat::HRESULT LockForProcess(std::uint32_t inputCount,
                                 const plat::S_XAPO_LOCKFORPROCESS_PARAMETERS* inputs,
                                 std::uint32_t outputCount,
                                 const plat::S_XAPO_LOCKFORPROCESS_PARAMETERS* outputs) override {
        const plat::HRESULT result =
            plat::CXapoParametersBase::LockForProcess(inputCount, inputs, outputCount, outputs);
        if (result == plat::kS_OK) {
            m_format = *inputs[0].format;
            m_maxFrames = inputs[0].maxFrameCount;
            OnLocked();
        }
        return result;
    }
    std::uint32_t Channels() const { return m_format.channels; }

protected:
    virtual void OnLocked() {}
    plat::S_WAVEFORMATEX m_format{};
    std::uint32_t m_maxFrames = 0;

private:
    std::uint8_t m_blocks[3 * Size] = {};
};

// Base of the effects without parameters: the locked format.
class CQHSLPlainEffect : public plat::CXapoBase {
public:
    explicit CQHSLPlainEffect(EQHSLEffectClass effect) : plat::CXapoBase(&QHSLEffectRegistration(effect)) {}
    plat::HRESULT LockForProcess(std::uint32_t inputCount,
                                 const plat::S_XAPO_LOCKFORPROCESS_PARAMETERS* inputs,
                                 std::uint32_t outputCount,
                                 const plat::S_XAPO_LOCKFORPROCESS_PARAMETERS* outputs) override {
        const plat::HRESULT result =
            plat::CXapoBase::LockForProcess(inputCount, inputs, outputCount, outputs);
        if (result == plat::kS_OK) {
            m_format = *inputs[0].format;
        }
        return result;
    }
    std::uint32_t Channels() const { return m_format.channels; }

protected:
    plat::S_WAVEFORMATEX m_format{};
};

} // namespace qhgl
