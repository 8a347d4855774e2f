// Registration records of the library's effects.
#include "engine/sound/dsp/effect_frame.h"

#include <array>

namespace qhgl {
namespace {

struct Entry {
    const char* name;
    plat::S_GUID clsid;
};

constexpr Entry kEntries[] = {
    {"Qhsl2BiquadFilterAPO", {0xD4A10ECD, 0x3AD8, 0x407D, {0x87, 0xC6, 0x54, 0x50, 0x3D, 0x07, 0xA2, 0x4F}}},
    {"Qhsl2VolumeFaderAPO", {0x10003793, 0x82D8, 0x4A8E, {0x9F, 0xCF, 0x85, 0xA2, 0x0B, 0xA9, 0x85, 0xCA}}},
    {"Qhsl2LevelMeterAPO", {0xE23DE876, 0x8F7D, 0x4E04, {0xBB, 0xB4, 0x96, 0xBB, 0xD9, 0x0C, 0x23, 0x0F}}},
    {"Qhsl2SilencerAPO", {0x9C9D084E, 0xB75A, 0x4079, {0xB9, 0xF1, 0xCA, 0xD7, 0x03, 0xDD, 0xA3, 0xB3}}},
    {"Qhsl2ParametricEqualizerAPO",
     {0xC547F0BF, 0x9914, 0x4C43, {0xAC, 0xBF, 0xFF, 0x3B, 0x6B, 0xC1, 0xD5, 0xC7}}},
    {"Qhsl2PeakDetectorAPO", {0xB0C90C67, 0x1F5F, 0x4899, {0x8E, 0x8D, 0x79, 0x6B, 0xEB, 0x42, 0xA3, 0xEE}}},
    {"Qhsl2MSFilterCompressorAPO",
     {0x62844ED5, 0xFBB2, 0x406A, {0x99, 0x62, 0x71, 0x81, 0x73, 0x58, 0x65, 0x88}}},
    {"Qhsl2LevelDetectorAPO", {0xDE533F46, 0x2A4B, 0x41E9, {0xAE, 0xCE, 0x89, 0x56, 0x8A, 0x9C, 0xE0, 0x42}}},
    {"Qhsl2CaptureAPO", {0x346D1A03, 0x7464, 0x4238, {0xA3, 0xAE, 0x22, 0x63, 0xE7, 0x03, 0x13, 0xB9}}},
    {"Qhsl2UserFxAPO", {0xE62FDC6F, 0xCC79, 0x4913, {0x8C, 0x22, 0xF0, 0xC2, 0xCF, 0xED, 0x0B, 0xE9}}},
};
static_assert(std::size(kEntries) == static_cast<std::size_t>(EQHSLEffectClass::Count));

// The records, built once on first use (the second text field names the library).
const std::array<plat::XAPO_REGISTRATION_PROPERTIES, std::size(kEntries)>& Records() {
    static const auto records = [] {
        std::array<plat::XAPO_REGISTRATION_PROPERTIES, std::size(kEntries)> out{};
        for (std::size_t i = 0; i < out.size(); ++i) {
            plat::XAPO_REGISTRATION_PROPERTIES& r = out[i];
            r.clsid = kEntries[i].clsid;
            for (std::size_t c = 0; kEntries[i].name[c] != 0; ++c) {
                r.friendlyName[c] = static_cast<char16_t>(kEntries[i].name[c]);
            }
            const char* library = "Qhsl2";
            for (std::size_t c = 0; library[c] != 0; ++c) {
                r.copyrightInfo[c] = static_cast<char16_t>(library[c]);
            }
            r.majorVersion = 1;
            r.minorVersion = 0;
            r.flags = 0x3f;
            r.minInputBufferCount = 1;
            r.maxInputBufferCount = 1;
            r.minOutputBufferCount = 1;
            r.maxOutputBufferCount = 1;
        }
        return out;
    }();
    return records;
}

} // namespace

const plat::XAPO_REGISTRATION_PROPERTIES& QHSLEffectRegistration(EQHSLEffectClass effect) {
    return Records()[static_cast<std::size_t>(effect)];
}

} // namespace qhgl
