// Glyph keys of text panes.
#include "engine/layout/glyph_collect.h"

#include <algorithm>

#include "engine/layout/layout_utilities.h"
#include "engine/layout/text_box_pane.h"

namespace qhgl::scl {

void CollectPaneGlyphs(CGlyphKeySet* set, const CPane* pane) {
    if (!set || !pane || pane->GetPaneType() != E_PANE_KIND_TEXT_BOX) {
        return;
    }
    auto* text = static_cast<const CTextBoxPane*>(pane);
    const char16_t* units = text->GetTextData();
    const STextBoxStyle* style = const_cast<CTextBoxPane*>(text)->GetTextStyle(0);
    const u8 font = style->layout.font;
    set->reserve(set->size() + CountTaggedChars(units, -1, false));
    const auto add = [&](char16_t ch) {
        const SGlyphKey key{ch, font, 0};
        if (std::find(set->begin(), set->end(), key) == set->end()) {
            set->push_back(key);
        }
    };
    for (size_t i = 0; units[i] != 0;) {
        const char16_t ch = units[i];
        if (ch == u'^') {
            if (units[i + 1] == u'^') {
                add(u'^');
                i += 2;
                continue;
            }
            // The caret and the two units after it, each only while the text goes on.
            size_t skip = 1;
            while (skip < 3 && units[i + skip] != 0) {
                ++skip;
            }
            i += skip;
            if (skip == 3 && units[i] == u'~') {
                ++i;
                while (units[i] != 0 && units[i] != u'~') {
                    ++i;
                }
                if (units[i] == u'~') {
                    ++i;
                }
            }
            continue;
        }
        if (ch != u'\r' && ch != u'\n') {
            add(ch);
        }
        ++i;
    }
}

void CollectLayoutGlyphs(CGlyphKeySet* set, const std::vector<CPane*>& panes) {
    for (const CPane* pane : panes) {
        CollectPaneGlyphs(set, pane);
    }
}

} // namespace qhgl::scl
