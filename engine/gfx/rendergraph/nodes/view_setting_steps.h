// Further per-frame steps of the "ViewSetting" node: the scene texture kind it points the scene texture at,
// the sky-light luminance, the renderer's view-change word, the sound listener record and the size of a
// polygonal-light grid buffer.
#pragma once

#include <cstdint>

namespace wexo::impl_qhgl {

// The scene texture kinds.
enum class E_SCENE_KIND : std::uint8_t { LINEAR_LDR, HDR, HDR_NO_ALPHA };
// The wanted kind: nonlinear is bit 31 of the selected-objects visibility word (the view's tone switch 1 / 0
// overrides it), full HDR bit 29.
E_SCENE_KIND WantedSceneKind(std::uint32_t selectedVisibility, std::int32_t viewToneSwitch);
// The kind an aliased texture's format code tells: 3 HDR, 107 HDR without alpha, any other linear LDR.
E_SCENE_KIND AliasedSceneKind(std::uint32_t formatCode);

// The sky light's luminance: 0.299 R + 0.587 G + 0.114 B of its colour when its kind byte is 3, 4 or 5 or
// its flag bit 0 is set, else the camera's "LumiMax"; at least 1e-6.
float SkyLightLuminance(std::uint8_t kindByte, std::uint32_t flags, const float (&colour)[3], float lumiMax);

// The renderer's view-change word: bit 3 when the tracked values changed, the camera's two-bit output mode in
// bits 4-5 (OR), bit 6 set when the output switch is on and the mode non-zero, else cleared.
std::uint32_t UpdateViewChangeWord(std::uint32_t word, bool changed, std::uint32_t outputMode,
                                   bool outputSwitch);

// The sound listener record: position, direction to the target (normalised), up, two zero vectors, then
// 0.01, 1.0, 1.0, the word 0x5CBCBC05, -1.0 and 1.0.
struct S_LISTENER_RECORD {
    float position[4];
    float direction[4];
    float up[4];
    float zero[2][4];
    float nearValue;
    float scale[2];
    std::uint32_t tag;
    float range[2];
};
S_LISTENER_RECORD MakeListenerRecord(const float (&position)[3], const float (&target)[3],
                                     const float (&up)[3]);

// A polygonal-light grid buffer's bytes: (X Y Z 4 + 3 X Y Z) 16-bit elements; 0 when that does not fit 32
// bits.
std::uint32_t PolygonalLightGridBytes(std::uint32_t x, std::uint32_t y, std::uint32_t z);

} // namespace wexo::impl_qhgl
