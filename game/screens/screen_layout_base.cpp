// The screen base: open and close state machine, registration and the animation slot operations.
#include "game/screens/screen_layout_base.h"

#include <cstring>

#include "engine/layout/animation.h"
#include "engine/layout/layout.h"
#include "game/screens/screen_layout_host.h"
#include "game/screens/screen_layout_mgr.h"

using qhgl::scl::CAnimation;

CScreenLayoutBase::CScreenLayoutBase() = default;
CScreenLayoutBase::~CScreenLayoutBase() = default;

CAnimation* CScreenLayoutBase::SlotAnimation(int32_t slot) const {
    if (slot < 0 || slot >= static_cast<int32_t>(kScreenAnimationSlotCount)) {
        return nullptr;
    }
    return GetSlot(static_cast<uint32_t>(slot)).animation;
}

bool CScreenLayoutBase::IsRegistered() const {
    const CScreenLayoutMgr* manager = GetScreenLayoutMgr();
    return manager && (GetRegistrationBits() & (1u << manager->GetCurrentListIndex())) != 0;
}

bool CScreenLayoutBase::RefreshRegistration() {
    CScreenLayoutMgr* manager = GetScreenLayoutMgr();
    if (!manager || !manager->UnregisterLayout(this)) {
        return false;
    }
    return !IsManualRegistration() && manager->RegisterLayout(this);
}

bool CScreenLayoutBase::Open(int32_t openSlot, int32_t loopSlot, int32_t closeSlot) {
    OnOpenParams(openSlot, loopSlot, closeSlot);
    if (IsRegistered()) {
        return true;
    }
    if (!IsManualRegistration()) {
        if (CScreenLayoutMgr* manager = GetScreenLayoutMgr()) {
            manager->RegisterLayout(this);
        }
    }
    m_openState = 0;
    m_closeRequest = false;
    m_openSlot = openSlot;
    m_loopSlot = loopSlot;
    m_closeSlot = closeSlot;
    SetStateFlag(kScreenFlagActive, true);
    SetStateFlag(kScreenFlagSuspended, false);
    OnOpen();
    return true;
}

void CScreenLayoutBase::RestartOpen() {
    if (CAnimation* loop = SlotAnimation(m_loopSlot)) {
        loop->Stop();
    }
    if (CAnimation* close = SlotAnimation(m_closeSlot)) {
        close->Stop();
    }
    m_openState = 0;
    m_closeRequest = false;
    SetStateFlag(kScreenFlagActive, true);
}

void CScreenLayoutBase::Close(bool immediate, int32_t a, int32_t b) {
    OnClose(immediate, a, b);
    if (immediate) {
        ReleaseScreen();
    } else {
        m_closeRequest = true;
    }
}

void CScreenLayoutBase::ClearOpenState() {
    m_openState = 0;
    m_closeRequest = false;
}

void CScreenLayoutBase::ReleaseScreen() {
    OnRelease();
    StopAllAnimations();
    SetStateFlags(0);
    m_openState = 0;
    m_closeRequest = false;
    m_openDelay = 0.0f;
    m_autoCloseTimer = 0.0f;
    m_openSpeed = m_closeSpeed = 1.0f;
    m_openRewind = m_closeRewind = true;
    SetDrawPriority(GetDefaultDrawPriority());
    if (ReleaseCallback callback = m_releaseCallback) {
        m_releaseCallback = nullptr;
        callback(m_releaseContext);
    }
    if (CScreenLayoutMgr* manager = GetScreenLayoutMgr()) {
        manager->UnregisterLayout(this);
    }
}

void CScreenLayoutBase::StartClose(float frameTime) {
    if (CAnimation* open = SlotAnimation(m_openSlot)) {
        open->Stop();
    }
    if (CAnimation* loop = SlotAnimation(m_loopSlot)) {
        loop->Stop();
    }
    if (m_closeSlot >= 0 && m_closeSlot < kNoAnimationSlot) {
        PlayAnimation(0, static_cast<uint32_t>(m_closeSlot), m_closeRewind, m_closeSpeed);
    }
    OnCloseStart(frameTime);
    m_openState = 3;
}

bool CScreenLayoutBase::Update(float frameTime) {
    if (!(GetStateFlags() & kScreenFlagActive)) {
        return true;
    }
    if (GetStateFlags() & kScreenFlagSuspended) {
        return false;
    }
    if (m_openDelay > 0.0f) {
        m_openDelay -= frameTime;
        OnDelayUpdate(frameTime);
        if (m_openDelay > 0.0f) {
            return false;
        }
        m_openDelay = 0.0f;
        OnDelayEnd();
    }
    if (m_autoCloseTimer > 0.0f) {
        m_autoCloseTimer -= frameTime;
        OnAutoCloseUpdate(frameTime);
        if (m_autoCloseTimer <= 0.0f) {
            m_autoCloseTimer = 0.0f;
            m_closeRequest = true;
        }
    }
    if (!IsUpdateSuspended(frameTime)) {
        switch (m_openState) {
        case 0:
            OnOpenStart(frameTime);
            if (m_openSlot >= 0 && m_openSlot < kNoAnimationSlot) {
                PlayAnimation(0, static_cast<uint32_t>(m_openSlot), m_openRewind, m_openSpeed);
            }
            SetStateFlag(kScreenFlagAnimating, true);
            m_openState = 1;
            break;
        case 1:
            if (IsOpenFinished(frameTime)) {
                StartClose(frameTime);
            } else if (!SlotAnimation(m_openSlot) || CheckAnimationEnd(static_cast<uint32_t>(m_openSlot))) {
                if (m_loopSlot >= 0 && m_loopSlot < kNoAnimationSlot) {
                    PlayAnimation(1, static_cast<uint32_t>(m_loopSlot), true, 1.0f);
                }
                m_openState = 2;
                OnOpenAnimEnd(frameTime);
            }
            break;
        case 2:
            if (IsCloseRequested(frameTime) || m_closeRequest) {
                StartClose(frameTime);
            }
            break;
        default:
            if (!SlotAnimation(m_closeSlot) || CheckAnimationEnd(static_cast<uint32_t>(m_closeSlot))) {
                ReleaseScreen();
                return true;
            }
            break;
        }
        // A close asked for while still opening waits for the open animation to end, then runs.
    }
    if (IsReleaseRequested(frameTime)) {
        ReleaseScreen();
        return true;
    }
    return CScreenLayoutLayer::Update(frameTime);
}

void CScreenLayoutBase::ReleaseLayout() {
    if (GetScreenLayoutMgr() && IsRegistered()) {
        Close(true, 0, 0);
    }
    ClearSlots();
    ReleaseObjects();
    SetStateFlags(0);
    SetRegistrationBits(0);
    SetLayoutId(-1);
}

void CScreenLayoutBase::BindAnimation(const char* name, uint32_t slot) {
    qhgl::scl::CLayout* layout = GetLayout();
    if (!layout || !name || !name[0] || slot >= kScreenAnimationSlotCount || Slot(slot).animation) {
        return;
    }
    for (uint32_t i = 0; i < layout->GetAnimationCount(); ++i) {
        CAnimation* animation = layout->GetAnimation(i);
        if (animation->GetData() && animation->GetData()->name == name) {
            Slot(slot).animation = animation;
            return;
        }
    }
}

void CScreenLayoutBase::PlayAnimation(int32_t mode, uint32_t slot, bool rewind, float speed) {
    if (slot >= kScreenAnimationSlotCount) {
        return;
    }
    SScreenAnimationSlot& record = Slot(slot);
    if (!record.animation) {
        return;
    }
    SetStateFlags(GetStateFlags() | kScreenFlagActive | kScreenFlagAnimating);
    if (!IsRegistered()) {
        if (CScreenLayoutMgr* manager = GetScreenLayoutMgr()) {
            manager->RegisterLayout(this);
        }
    }
    record.speed = speed;
    record.mode = mode;
    record.animation->Play(mode, speed * static_cast<float>(GetScreenFrameInterval()), rewind);
}

void CScreenLayoutBase::StopAnimation(uint32_t slot) {
    if (slot < kScreenAnimationSlotCount && Slot(slot).animation) {
        Slot(slot).animation->Stop();
    }
}

void CScreenLayoutBase::StopAllAnimations() {
    SetStateFlags(GetStateFlags() & ~(kScreenFlagActive | kScreenFlagAnimating));
    for (uint32_t i = 0; i < kScreenAnimationSlotCount; ++i) {
        SScreenAnimationSlot& record = Slot(i);
        if (!record.animation) {
            continue;
        }
        record.animation->Stop();
        record.animation->ResetRange();
        record.mode = 0;
        record.suspended = false;
        record.speed = 0.0f;
        record.animatingBeforeSuspension = false;
    }
}

void CScreenLayoutBase::ResetAnimation(uint32_t slot) {
    if (slot >= kScreenAnimationSlotCount || !Slot(slot).animation) {
        return;
    }
    CAnimation* animation = Slot(slot).animation;
    animation->SetFrame(animation->GetStartFrame(), true);
    animation->Apply();
    animation->Stop();
}

bool CScreenLayoutBase::CheckAnimationEnd(uint32_t slot) {
    if (slot >= kScreenAnimationSlotCount || !Slot(slot).animation) {
        return false;
    }
    CAnimation* animation = Slot(slot).animation;
    if (!(animation->GetFlags() & qhgl::scl::kAnimationEnded)) {
        return false;
    }
    animation->SetFrame(animation->GetEndFrame(), true);
    animation->Stop();
    return true;
}

bool CScreenLayoutBase::IsAnimationPlaying(uint32_t slot) const {
    return slot < kScreenAnimationSlotCount && GetSlot(slot).animation &&
           GetSlot(slot).animation->IsPlaying();
}

bool CScreenLayoutBase::IsAnimationEnded(uint32_t slot) const {
    return slot < kScreenAnimationSlotCount && GetSlot(slot).animation &&
           (GetSlot(slot).animation->GetFlags() & qhgl::scl::kAnimationEnded);
}

bool CScreenLayoutBase::IsAnimationAtEndFrame(uint32_t slot) const {
    if (slot >= kScreenAnimationSlotCount || !GetSlot(slot).animation) {
        return false;
    }
    const CAnimation* animation = GetSlot(slot).animation;
    return animation->GetFrame() == animation->GetEndFrame();
}

float CScreenLayoutBase::GetAnimationStartFrame(uint32_t slot) const {
    return slot < kScreenAnimationSlotCount && GetSlot(slot).animation
               ? GetSlot(slot).animation->GetStartFrame()
               : 0.0f;
}

float CScreenLayoutBase::GetAnimationLength(uint32_t slot) const {
    if (slot >= kScreenAnimationSlotCount || !GetSlot(slot).animation) {
        return 0.0f;
    }
    const CAnimation* animation = GetSlot(slot).animation;
    return animation->GetEndFrame() - animation->GetStartFrame();
}

float CScreenLayoutBase::GetAnimationRemainingFrames(uint32_t slot) const {
    if (slot >= kScreenAnimationSlotCount || !GetSlot(slot).animation) {
        return 0.0f;
    }
    const CAnimation* animation = GetSlot(slot).animation;
    return animation->GetEndFrame() - animation->GetFrame();
}

void CScreenLayoutBase::SetAnimationFrame(float frame, uint32_t slot) {
    if (slot < kScreenAnimationSlotCount && Slot(slot).animation) {
        Slot(slot).animation->SetFrame(frame, true);
    }
}

void CScreenLayoutBase::SetAnimationEndFrame(float frame, uint32_t slot) {
    if (slot < kScreenAnimationSlotCount && Slot(slot).animation) {
        Slot(slot).animation->SetEndFrame(frame);
    }
}

void CScreenLayoutBase::SuspendAnimations() {
    for (uint32_t i = 0; i < kScreenAnimationSlotCount; ++i) {
        SScreenAnimationSlot& record = Slot(i);
        if (record.animation && record.animation->IsPlaying()) {
            record.suspended = true;
            record.animatingBeforeSuspension = (GetStateFlags() & kScreenFlagAnimating) != 0;
            record.animation->Stop();
        }
    }
    SetStateFlags(GetStateFlags() | kScreenFlagSuspended);
}

void CScreenLayoutBase::ResumeAnimations() {
    for (uint32_t i = 0; i < kScreenAnimationSlotCount; ++i) {
        SScreenAnimationSlot& record = Slot(i);
        if (!record.animation || !record.suspended) {
            continue;
        }
        record.suspended = false;
        const bool wasAnimating = record.animatingBeforeSuspension;
        PlayAnimation(record.mode, i, false, record.speed);
        if (!wasAnimating) {
            SetStateFlags(GetStateFlags() & ~kScreenFlagAnimating);
        }
    }
    SetStateFlags(GetStateFlags() & ~kScreenFlagSuspended);
}
