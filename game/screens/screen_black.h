// The black screen: the full-screen layer the transition controller fades to black or white and back,
// with the mirroring that lets a fade change direction half-way without a jump.
#pragma once

#include "game/screens/screen_layout_base.h"

namespace Layout_00_common_screen_black {

class CSL_ScreenBlack : public CScreenLayoutBase {
public:
    // -1 idle (covered or revealed), 0 fading out to the colour, 1 fading back in.
    int32_t phase = -1;
    // 0 black, 1 white.
    int32_t colorMode = 0;

    // Pane 1 in opaque white for colour mode 1, else opaque black.
    void ApplyColor();
    float GetOpenAnimLength() const;
    float GetCloseAnimLength() const;
    // Puts the animation of the new direction on the frame that mirrors the current one.
    void MirrorFade();

protected:
    void OnOpen() override { ApplyColor(); }
    void OnRelease() override {
        phase = -1;
        colorMode = 0;
    }
    void OnOpenAnimEnd(float frameTime) override {
        (void)frameTime;
        phase = -1;
    }
    // A fade back in asked for while still fading out starts the close at once, from the mirrored frame.
    bool IsOpenFinished(float frameTime) override { return (void)frameTime, phase == 1; }
    bool IsCloseRequested(float frameTime) override { return (void)frameTime, false; }
};

} // namespace Layout_00_common_screen_black
