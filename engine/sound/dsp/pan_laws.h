// Constant-power pan laws: a source position (pan x, depth y), a centre amount and an optional spread
// give one gain per output speaker for stereo, four-speaker, 5.1 and 7.1 layouts.
#pragma once

namespace qhgl {

// Output orders: stereo L R; four speakers FL FR BL BR; 5.1 FL FR C LFE BL BR; 7.1 FL FR C LFE SL SR BL BR.
// LFE is always 0. A NaN in any input sets every output of the routine to 0.
void PanStereo(float* out, float x);
void PanStereoSpread(float* out, float x, float w);
void PanQuad(float* out, float x, float y);
void PanQuadSpread(float* out, float x, float y, float w);
void Pan51(float* out, float x, float y, float t);
void Pan51Spread(float* out, float x, float y, float t, float w);
void Pan71(float* out, float x, float y, float t);
void Pan71Spread(float* out, float x, float y, float t, float w);
// The 5.1 law into eight outputs: the last two silent, or (Back) the rear pair moved onto outputs 6 and 7.
void Pan51In8(float* out, float x, float y, float t);
void Pan51In8Spread(float* out, float x, float y, float t, float w);
void Pan51BackIn8(float* out, float x, float y, float t);
void Pan51BackIn8Spread(float* out, float x, float y, float t, float w);

} // namespace qhgl
