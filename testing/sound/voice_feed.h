// Test helper: a started source voice of the audio platform playing float frames into one destination voice.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/audio/audio_engine.h"

namespace qhgl::test {

// Null when the platform refuses the voice or the buffer; the frames must outlive the voice.
plat::IXAudio2SourceVoice* FeedFloatFrames(plat::CAudioEngine* engine, plat::IXAudio2Voice* destination,
                                           const std::vector<float>& frames, std::uint32_t channels);

} // namespace qhgl::test
