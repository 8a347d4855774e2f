// Three-dimensional gradient noise for the cloth layer's wind gusts and swing noise.
#pragma once

namespace qhgl {

// Gradient noise on the unit lattice, about -1 to 1, repeating every 256 units along each axis; 0 at every
// lattice point.
float ClothGradientNoise(float x, float y, float z);

} // namespace qhgl
