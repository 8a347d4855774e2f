// Glyph keys of text panes: tags and escapes, line breaks, each key once, other kinds passed over.
#include "engine/layout/glyph_collect.h"

#include <gtest/gtest.h>

#include "engine/layout/pane_kinds.h"
#include "engine/layout/text_box_pane.h"

namespace qhgl::scl {
namespace {

TEST(GlyphCollect, TagsAndBreaksGiveNoKeysAndKeysComeOnce) {
    CTextBoxPane text("t", nullptr, false, false);
    text.GetTextStyle(0)->layout.font = 2;
    text.SetText(u"A^c1~red~B^^\r\nAB", 16);
    CPane* picture = CPaneFactory::CreatePane(E_PANE_KIND_PICTURE, "p", nullptr, {});
    CGlyphKeySet set;
    CollectLayoutGlyphs(&set, {&text, picture});
    ASSERT_EQ(set.size(), 3u);
    EXPECT_EQ(set[0], (SGlyphKey{u'A', 2, 0}));
    EXPECT_EQ(set[1].character, u'B');
    EXPECT_EQ(set[2].character, u'^');

    // Tags cut by the end of the text stop the walk there.
    for (const char16_t* cut : {u"x^", u"x^c", u"x^c1~open"}) {
        CTextBoxPane tail("t", nullptr, false, false);
        tail.SetText(cut, static_cast<u32>(std::u16string(cut).size()));
        CGlyphKeySet keys;
        CollectPaneGlyphs(&keys, &tail);
        EXPECT_EQ(keys.size(), 1u);
    }
    picture->Release();
}

} // namespace
} // namespace qhgl::scl
