// The base of the transition wipes: a wipe phase the transition controller drives (-1 idle or covered,
// 0 covering, 1 uncovering) and the keep-open mark every wipe sets when it opens.
#pragma once

#include "game/screens/screen_layout_base.h"

class CScreenLayoutWipeBase : public CScreenLayoutBase {
public:
    int32_t GetWipePhase() const { return m_wipePhase; }
    void SetWipePhase(int32_t phase) { m_wipePhase = phase; }
    // The open, loop and close slots the controller opens this wipe with.
    virtual void GetOpenSlots(int32_t* openSlot, int32_t* loopSlot, int32_t* closeSlot) const {
        *openSlot = 0;
        *loopSlot = 1;
        *closeSlot = 2;
    }

protected:
    void OnOpen() override { SetStateFlag(kScreenFlagKeepOpen, true); }
    void OnOpenAnimEnd(float frameTime) override {
        (void)frameTime;
        m_wipePhase = -1; // covered
    }
    void OnRelease() override { m_wipePhase = -1; }

private:
    int32_t m_wipePhase = -1;
};
