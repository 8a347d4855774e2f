// Fuzz target: pane text with caret tags laid out through the font system (tags on, a custom-tag callback
// that feeds ruby commands back), in a wrapping box whose width the first bytes choose; the rest is the
// UTF-16 text. Nothing may read past the terminating zero.
#include <cstdint>
#include <vector>

#include "engine/layout/font_set.h"
#include "engine/layout/font_system.h"
#include "fuzz/fuzz_input.h"
#include "testing/layout/font_set_writer.h"

namespace {
bool FeedBack(qhgl::scl::CTextFormatter* formatter, qhgl::u32 code, const char16_t*, void*,
              const qhgl::scl::STextTagPart& name, const qhgl::scl::STextTagPart&) {
    if (code == 0x20) {
        return formatter->SetRubyScale(0.5f, 0.5f);
    }
    if (code == 0x21) {
        return formatter->SetRubyFont(static_cast<qhgl::s32>(name.length));
    }
    return formatter->OpenTag(static_cast<qhgl::s32>(code & 7), name.buffer, name.length);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace qhgl::scl;
    static CFontSet* fontSet = [] {
        const std::vector<qhgl::u8> bytes = testing::WriteSampleFontSet();
        EFontSetRefusal reason = EFontSetRefusal::kNone;
        return CFontSet::Load(bytes.data(), bytes.size(), &reason);
    }();
    if (!fontSet || size > 16384) {
        return 0;
    }
    qhgl::test::CFuzzInput input(data, size);
    const qhgl::u16 width = input.Take<qhgl::u16>();
    const qhgl::u8 mode = input.Take<qhgl::u8>();
    std::vector<char16_t> text(input.RestSize() / 2 + 1, 0);
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        text[i] = static_cast<char16_t>(input.Rest()[2 * i] | (input.Rest()[2 * i + 1] << 8));
    }

    CFontSystem system;
    system.Initialize(fontSet);
    system.SetCustomTagCallback(&FeedBack, nullptr);
    STextStyle style;
    style.tagsEnabled = 1;
    style.wrapMode = mode % 3;
    style.breakFlags = mode >> 3;
    style.rubyFont = static_cast<qhgl::s16>(static_cast<qhgl::s8>(mode));
    std::vector<STextCommand> sink;
    (void)system.LayoutString(&sink, text.data(), style, {width % 2048, 512});
    STextMeasure measure;
    (void)system.MeasureString(&measure, text.data(), style, {width % 2048, 512});
    return 0;
}
