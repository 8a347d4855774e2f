// The black screen's colour and the mirroring of a fade that changes direction.
#include "game/screens/screen_black.h"

#include "engine/layout/animation.h"
#include "engine/layout/layout.h"
#include "engine/layout/pane.h"

namespace Layout_00_common_screen_black {

namespace {
float Length(const qhgl::scl::CAnimation* animation) {
    return animation ? animation->GetEndFrame() - animation->GetStartFrame() : 0.0f;
}
} // namespace

void CSL_ScreenBlack::ApplyColor() {
    qhgl::scl::CLayout* layout = GetLayout();
    qhgl::scl::CPane* pane = layout ? layout->FindPaneById(1) : nullptr;
    if (!pane) {
        return;
    }
    const uint32_t colour = colorMode == 1 ? 0xFFFFFFFFu : 0xFF000000u;
    for (uint32_t corner = 0; corner < pane->GetCornerCount(); ++corner) {
        pane->SetColor(corner, colour);
    }
}

float CSL_ScreenBlack::GetOpenAnimLength() const {
    return Length(SlotAnimation(GetOpenSlot()));
}

float CSL_ScreenBlack::GetCloseAnimLength() const {
    return Length(SlotAnimation(GetCloseSlot()));
}

void CSL_ScreenBlack::MirrorFade() {
    qhgl::scl::CAnimation* open = SlotAnimation(GetOpenSlot());
    qhgl::scl::CAnimation* close = SlotAnimation(GetCloseSlot());
    const auto start = [](const qhgl::scl::CAnimation* a) { return a ? a->GetStartFrame() : 0.0f; };
    const auto end = [](const qhgl::scl::CAnimation* a) { return a ? a->GetEndFrame() : 0.0f; };
    const auto frame = [](const qhgl::scl::CAnimation* a) { return a ? a->GetFrame() : 0.0f; };
    if (phase == 0) {
        if (open) {
            open->SetFrame(end(open) + start(open) - (frame(close) - start(close)), true);
        }
        SetOpenRewind(false);
    } else if (phase == 1) {
        if (close) {
            close->SetFrame(start(close) + (end(open) - frame(open)), true);
        }
        SetCloseRewind(false);
    }
}

} // namespace Layout_00_common_screen_black
