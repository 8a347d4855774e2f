// The parameters of the final colour pass's debug and preview features: display gamut emulation, the
// overlay grid and the NaN-pixel check, from a frame's settings.
#pragma once

#include <cstdint>

namespace wexo {
class CEngine;
}

namespace wexo::impl_qhgl {

struct S_COMMON_VIEW_SETTING;

// A shader's named parameters; a parameter the shader lacks is skipped (false).
class IShaderParameterSet {
public:
    virtual bool SetParameter(const char* name, const void* data, std::uint32_t bytes) = 0;

protected:
    ~IShaderParameterSet() = default;
};

// Name hashes of the two emulation lookup-table objects.
inline constexpr std::uint32_t kDisplayEmulationLutHash[2] = {0x5E1F0A01u, 0x5E1F0A02u};

// 1 when any of the three features is on, else 0. The grid interval and thickness are the settings'
// "Grid" pair, the emulation type "DisplayEmulateType", the NaN check mode "PixelNANCheckTarget".
std::uint32_t SetDisplayEmulationParameters(const S_COMMON_VIEW_SETTING* settings, CEngine* engine,
                                            IShaderParameterSet* parameters, void* textureSet);

} // namespace wexo::impl_qhgl
