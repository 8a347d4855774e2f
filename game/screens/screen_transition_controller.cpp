// Fades and wipes: what the controller writes into its instruments and how it reads them back.
#include "game/screens/screen_transition_controller.h"

#include <cstring>

#include "game/screens/screen_black.h"
#include "game/screens/screen_layout_wipe_base.h"

namespace {

// The play speed of a fade over seconds for an animation of that many frames; at once for 0 or less.
float FadeSpeed(float length, float seconds) {
    return seconds <= 0.0f ? length : length / (seconds * 60.0f);
}

bool IsMoving(int32_t phase) {
    return phase == 0 || phase == 1;
}

} // namespace

void CScreenTransitionController::SetWipeScreen(int32_t type, CScreenLayoutWipeBase* screen) {
    if (type >= 0 && type < kWipeTypeCount) {
        m_wipes[type] = screen;
    }
}

CScreenLayoutWipeBase* CScreenTransitionController::GetWipeScreen(int32_t type) const {
    return type >= 0 && type < kWipeTypeCount ? m_wipes[type] : nullptr;
}

bool CScreenTransitionController::StartFade(float seconds, int32_t colour, int32_t priority) {
    if (m_kind != kTransitionNone) {
        return false;
    }
    m_kind = kTransitionFade;
    m_state = 1;
    if (!m_black || m_black->GetLayoutId() == -1 || !m_black->GetLayout()) {
        return true; // nothing to show: covered at once
    }
    const bool fadingIn = m_black->IsRegistered() && m_black->phase == 1;
    m_black->colorMode = colour;
    m_black->phase = 0;
    m_black->SetDrawPriority(priority);
    if (fadingIn) {
        m_black->MirrorFade();
    }
    if (m_black->IsRegistered()) {
        // Still on screen: replay the open animation from the mirrored frame.
        m_black->ApplyColor();
        m_black->RestartOpen();
    } else {
        m_black->Open(0, 1, 2);
    }
    // The open animation starts on the screen's next update, at this speed.
    m_black->SetOpenAnimSpeed(FadeSpeed(m_black->GetCloseAnimLength(), seconds));
    return true;
}

bool CScreenTransitionController::EndTransition(float seconds) {
    if (m_kind == kTransitionNone) {
        return false;
    }
    if (m_kind == kTransitionFade) {
        if (m_black && m_black->IsRegistered()) {
            const bool fadingOut = m_black->phase == 0;
            m_black->phase = 1;
            if (fadingOut) {
                m_black->MirrorFade();
            }
            m_black->SetCloseAnimSpeed(FadeSpeed(m_black->GetOpenAnimLength(), seconds));
            m_black->Close(false, 0, 0);
        }
    } else if (m_currentWipe && m_currentWipe->IsRegistered()) {
        m_currentWipe->SetWipePhase(1);
        const float length = m_currentWipe->GetAnimationLength(static_cast<uint32_t>(
            m_currentWipe->GetCloseSlot() < kNoAnimationSlot ? m_currentWipe->GetCloseSlot() : 0));
        if (m_currentWipe->GetCloseSlot() < kNoAnimationSlot && length > 0.0f) {
            m_currentWipe->SetCloseAnimSpeed(FadeSpeed(length, seconds));
        }
        m_currentWipe->Close(false, 0, 0);
    }
    m_kind = kTransitionNone;
    return true;
}

bool CScreenTransitionController::StartWipe(int32_t type, int32_t priority, const void* parameters,
                                            uint32_t parameterSize) {
    if (type < 0 || type >= kWipeTypeCount || m_kind != kTransitionNone) {
        return false;
    }
    if (type == 10) {
        type = 0;
    }
    m_kind = kTransitionWipe;
    m_wipeType = type;
    m_state = 1;
    std::memset(m_parameters, 0, sizeof(m_parameters));
    if (parameters) {
        std::memcpy(m_parameters, parameters,
                    parameterSize < sizeof(m_parameters) ? parameterSize : sizeof(m_parameters));
    }
    CScreenLayoutWipeBase* wipe = m_wipes[type];
    if (!wipe || wipe->GetLayoutId() == -1 || !wipe->GetLayout()) {
        m_currentWipe = nullptr;
        return true; // nothing to show: covered at once, so waits end
    }
    m_currentWipe = wipe;
    if (priority >= -1) {
        wipe->SetDrawPriority(priority);
    }
    wipe->SetWipePhase(0);
    wipe->SetOpenAnimSpeed(1.0f);
    int32_t openSlot = 0;
    int32_t loopSlot = 0;
    int32_t closeSlot = 0;
    wipe->GetOpenSlots(&openSlot, &loopSlot, &closeSlot);
    wipe->Open(openSlot, loopSlot, closeSlot);
    return true;
}

bool CScreenTransitionController::EndWipe(float seconds) {
    if (m_kind != kTransitionWipe) {
        return false;
    }
    return EndTransition(seconds);
}

void CScreenTransitionController::Update() {
    if (m_currentWipe && !m_currentWipe->IsRegistered() && m_currentWipe->GetWipePhase() == -1) {
        m_currentWipe = nullptr; // released
    }
    if (m_kind != kTransitionNone) {
        return;
    }
    const bool blackMoving = m_black && IsMoving(m_black->phase);
    const bool wipeMoving = m_currentWipe && IsMoving(m_currentWipe->GetWipePhase());
    if (!blackMoving && !wipeMoving) {
        m_state = 0;
    }
}

bool CScreenTransitionController::IsFinished() const {
    if (m_black && IsMoving(m_black->phase)) {
        return false;
    }
    return !m_currentWipe || !IsMoving(m_currentWipe->GetWipePhase());
}

bool CScreenTransitionController::IsWipeFinished() const {
    if (!m_currentWipe) {
        return true;
    }
    return m_currentWipe->GetWipePhase() == -1 &&
           (!m_currentWipe->IsRegistered() || m_currentWipe->GetOpenState() >= 2);
}

bool CScreenTransitionController::IsWipeOrBlackScreenActive() const {
    return (m_black && m_black->IsRegistered()) || (m_currentWipe && m_currentWipe->IsRegistered());
}

bool CScreenTransitionController::IsWipeActive(int32_t type) const {
    if (type == -1) {
        for (const CScreenLayoutWipeBase* wipe : m_wipes) {
            if (wipe && wipe->IsRegistered()) {
                return true;
            }
        }
        return false;
    }
    if (type == 10) {
        type = 0;
    }
    const CScreenLayoutWipeBase* wipe = GetWipeScreen(type);
    return wipe && wipe->IsRegistered();
}

bool CScreenTransitionController::IsCurrentWipeType(int32_t type) const {
    if (type == 10) {
        type = 0;
    }
    return m_kind == kTransitionWipe && m_wipeType == type;
}

void CScreenTransitionController::SetFlagBit(bool set, int32_t bit) {
    const uint32_t mask = 1u << (static_cast<uint32_t>(bit) % 32u);
    m_flags = set ? (m_flags | mask) : (m_flags & ~mask);
}
