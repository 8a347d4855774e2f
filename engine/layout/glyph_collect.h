// The glyphs the text panes of a layout will show, collected as keys (character and font bytes) so their
// images can be prepared before drawing.
#pragma once

#include <vector>

#include "engine/core/types.h"

namespace qhgl::scl {

class CPane;

struct SGlyphKey {
    char16_t character = 0;
    u8 font = 0;
    u8 secondary = 0;
    bool operator==(const SGlyphKey&) const = default;
};

// Each key once, in the order first met.
using CGlyphKeySet = std::vector<SGlyphKey>;

// Text panes only: "^^" is a caret, a caret and the two units after it are a tag (with a tilde
// argument after them when one follows), CR and LF are skipped, every other unit is a key. Never reads
// past the text's terminating zero.
void CollectPaneGlyphs(CGlyphKeySet* set, const CPane* pane);
void CollectLayoutGlyphs(CGlyphKeySet* set, const std::vector<CPane*>& panes);

} // namespace qhgl::scl
