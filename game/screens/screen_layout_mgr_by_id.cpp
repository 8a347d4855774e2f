// The screen-layout manager's services that address an active screen by its id.
#include "engine/layout/animation.h"
#include "game/screens/screen_layout_base.h"
#include "game/screens/screen_layout_mgr.h"
#include "game/screens/screen_pane_helpers.h"

CScreenLayoutLayer* CScreenLayoutMgr::FindScreenById(int32_t id) const {
    const ScreenList& list = m_lists[m_currentList];
    for (int32_t node = list.Head(); node != ScreenList::kNoNode; node = list.Next(node)) {
        if (CScreenLayoutLayer* screen = list.Value(node); screen && screen->GetScreenId() == id) {
            return screen;
        }
    }
    return nullptr;
}

qhgl::scl::CAnimation* CScreenLayoutMgr::FindAnimationById(int32_t id, uint32_t slot) const {
    const CScreenLayoutLayer* screen = FindScreenById(id);
    if (!screen || slot >= kScreenAnimationSlotCount) {
        return nullptr;
    }
    return screen->GetSlot(slot).animation; // GetSlot folds indexes past the slot count to slot 0
}

void CScreenLayoutMgr::StopAnimationById(int32_t id, uint32_t slot) {
    if (qhgl::scl::CAnimation* animation = FindAnimationById(id, slot)) {
        animation->Stop();
    }
}

void CScreenLayoutMgr::StopAllAnimationsById(int32_t id) {
    if (auto* screen = dynamic_cast<CScreenLayoutBase*>(FindScreenById(id))) {
        screen->StopAllAnimations();
    }
}

bool CScreenLayoutMgr::IsAnimationPlayingById(int32_t id, uint32_t slot) const {
    const qhgl::scl::CAnimation* animation = FindAnimationById(id, slot);
    return animation && animation->IsPlaying();
}

void CScreenLayoutMgr::SetPaneTranslateById(int32_t id, int32_t viewIndex, const qhgl::S_VECTOR3& position) {
    if (auto* screen = dynamic_cast<CScreenLayoutBase*>(FindScreenById(id))) {
        SetPaneTranslate(*screen, viewIndex, position, 0);
    }
}

void CScreenLayoutMgr::SetRootPaneCenteredById(int32_t id, int32_t viewIndex, const qhgl::S_VECTOR3& point) {
    if (auto* screen = dynamic_cast<CScreenLayoutBase*>(FindScreenById(id))) {
        SetRootPaneCentered(*screen, viewIndex, point);
    }
}

void CScreenLayoutMgr::SetPaneWorldPositionById(int32_t id, int32_t viewIndex,
                                                const qhgl::S_VECTOR3& position) {
    if (auto* screen = dynamic_cast<CScreenLayoutBase*>(FindScreenById(id))) {
        SetPaneWorldPosition(*screen, viewIndex, position, 0);
    }
}

void CScreenLayoutMgr::SetPaneScaleById(int32_t id, float scale) {
    if (auto* screen = dynamic_cast<CScreenLayoutBase*>(FindScreenById(id))) {
        SetPaneScale(*screen, scale, 0);
    }
}

float CScreenLayoutMgr::GetAnimationEndFrameById(int32_t id, uint32_t slot) const {
    const qhgl::scl::CAnimation* animation = FindAnimationById(id, slot);
    return animation ? animation->GetEndFrame() : -1.0f;
}

float CScreenLayoutMgr::GetAnimationStartFrameById(int32_t id, uint32_t slot) const {
    const qhgl::scl::CAnimation* animation = FindAnimationById(id, slot);
    return animation ? animation->GetStartFrame() : -1.0f;
}

float CScreenLayoutMgr::GetAnimationFrameById(int32_t id, uint32_t slot) const {
    const qhgl::scl::CAnimation* animation = FindAnimationById(id, slot);
    return animation ? animation->GetFrame() : -1.0f;
}

void CScreenLayoutMgr::SetAnimationFrameById(int32_t id, float frame, uint32_t slot) {
    if (qhgl::scl::CAnimation* animation = FindAnimationById(id, slot)) {
        animation->SetFrame(frame, true);
    }
}

void CScreenLayoutMgr::ApplyAnimationFrameById(int32_t id, uint32_t slot) {
    if (qhgl::scl::CAnimation* animation = FindAnimationById(id, slot)) {
        animation->SetFrame(animation->GetFrame(), true); // marks the frame to be applied
        animation->Apply();
    }
}
