// Voices the host feeds itself: the checks of an input request, the look-ups it needs, and the frames the
// host hands such a voice.
#include "engine/sound/core/system.h"

namespace qhgl {
namespace {

bool InRange(float value, float low, float high) {
    return value >= low && value <= high; // NaN fails
}

bool ValidFrequency(float value) {
    return value == 0.0f || InRange(value, 20.0f, 23500.0f);
}

} // namespace

QHSLResult QHSLValidateInputRequest(const QHSLInputRequest& request, std::uint32_t options) {
    const bool enabled =
        (request.kind == 2 && (options & 0x4u) != 0) || (request.kind == 36 && (options & 0x8u) != 0);
    if (!enabled) {
        return kQHSLUnsupportedFormat;
    }
    // 1, 2, 6 and 8 channels are mixed; a channel mask, when given, names as many speakers.
    if (request.channels > 8 || ((0b101000110u >> request.channels) & 1u) == 0) {
        return kQHSLChannelCount;
    }
    if (request.format == 0) {
        return kQHSLBadArgument;
    }
    if (request.channelMask != 0 &&
        static_cast<std::uint32_t>(__builtin_popcount(request.channelMask)) != request.channels) {
        return kQHSLChannelCount;
    }
    if (request.sampleRate == 0 || request.bufferFrames == 0 || request.bufferCount < 2 ||
        !InRange(request.levels[0], 0.0f, 1.0f) || !InRange(request.levels[1], 0.0f, 1.0f) ||
        !InRange(request.levels[2], 0.0f, 1.0f) || !InRange(request.levels[3], -1.0f, 1.0f) ||
        !ValidFrequency(request.lowPass) || !ValidFrequency(request.highPass)) {
        return kQHSLBadArgument;
    }
    return kQHSLOk;
}

QHSLResult CQHSLSystem::PlayInput(const QHSLInputRequest* request, std::uint32_t* handle) {
    auto report = [&](QHSLResult result) {
        ReportCall(72, {Word(request), 1, 0}, result);
        return result;
    };
    if (request == nullptr) {
        return report(kQHSLBadArgument);
    }
    const QHSLResult valid = QHSLValidateInputRequest(*request, m_options);
    if (valid == kQHSLUnsupportedFormat) {
        return report(valid);
    }
    if (handle == nullptr) {
        return report(kQHSLBadArgument);
    }
    if (valid != kQHSLOk) {
        return report(valid);
    }
    plat::CCriticalSectionGuard api(m_apiLock);
    // The stream channel groups that carry such voices are built by the output and not yet handed to the
    // system, so no group id names one: the request is refused as for a group that does not exist.
    return report(kQHSLBadArgument);
}

QHSLResult CQHSLSystem::SubmitInputFrames(std::uint32_t handle, std::uint32_t frames, bool last) {
    QHSLResult result = kQHSLNoSuchObject;
    if (handle != 0 && (handle >> 28) == 3) {
        plat::CCriticalSectionGuard api(m_apiLock);
        const CQHSLVoice* voice = FindCallerVoice(handle);
        // Only voices made from an input request take frames; none exists while no group can carry one.
        if (voice != nullptr && static_cast<std::uint32_t>(voice->kind) == kQHSLInputVoiceCode) {
            result = kQHSLWrongState;
        }
    }
    ReportCall(74, {Word(handle), Word(frames), Word(last ? 1u : 0u)}, result);
    return result;
}

} // namespace qhgl
