// Builds a layout from a screen-layout file: textures, panes of every kind with their tree, groups,
// animations with their event keys, settings, curves and their bindings.
#pragma once

#include <cstddef>

#include "engine/layout/layout.h"
#include "engine/layout/screen_layout_file.h"

namespace qhgl::scl {

// The built layout holding one reference, or null with the reason set. Every refusal logs one line.
CLayout* LoadLayout(const u8* data, size_t size, ELayoutFileRefusal* reason);

// Builds from a structure already read; the same checks of item references and indices apply.
CLayout* BuildLayout(const SScreenLayoutFile& file, ELayoutFileRefusal* reason);

} // namespace qhgl::scl
