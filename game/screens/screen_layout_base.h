// The base of every game screen: the open and close state machine over the open, loop and close
// animation slots, registration with the screen-layout manager, and the animation slot operations.
#pragma once

#include "game/screens/screen_layout_layer.h"

class CScreenLayoutBase : public CScreenLayoutLayer {
public:
    using ReleaseCallback = void (*)(void* context);

    CScreenLayoutBase();
    ~CScreenLayoutBase() override;

    // Immediate: released and unregistered now; otherwise the close animation runs first.
    void Close(bool immediate, int32_t a, int32_t b) override;
    void ClearOpenState() override;
    // The open and close state machine, then the layer's animation pass and pane update. True once the
    // screen has finished.
    bool Update(float frameTime) override;

    // Registers the screen (unless it registers manually) and starts its open sequence; true at once when
    // the screen is already registered in the current list.
    bool Open(int32_t openSlot, int32_t loopSlot, int32_t closeSlot);
    // For a screen still on screen: the running loop or close animation stops and the open sequence runs
    // again with the stored slots (from the open animation's current frame when its rewind is off).
    void RestartOpen();

    // Layout binding.
    void ReleaseLayout();
    // Binds the slot to the layout's animation of that name when the slot is empty and the layout has it.
    void BindAnimation(const char* name, uint32_t slot);

    // Registration in the manager's current list.
    bool IsRegistered() const;
    bool RefreshRegistration();

    // Animation slots: every operation gives its neutral result for a slot above 149 or an empty slot.
    void PlayAnimation(int32_t mode, uint32_t slot, bool rewind, float speed);
    void StopAnimation(uint32_t slot);
    void StopAllAnimations();
    void ResetAnimation(uint32_t slot);
    bool CheckAnimationEnd(uint32_t slot);
    bool IsAnimationPlaying(uint32_t slot) const;
    bool IsAnimationEnded(uint32_t slot) const;
    bool IsAnimationAtEndFrame(uint32_t slot) const;
    float GetAnimationStartFrame(uint32_t slot) const;
    float GetAnimationLength(uint32_t slot) const;
    float GetAnimationRemainingFrames(uint32_t slot) const;
    void SetAnimationFrame(float frame, uint32_t slot);
    void SetAnimationEndFrame(float frame, uint32_t slot);
    void SuspendAnimations();
    void ResumeAnimations();

    // The state machine: 0 opening requested, 1 open animation, 2 open (loop), 3 closing.
    int32_t GetOpenState() const { return m_openState; }
    int32_t GetOpenSlot() const { return m_openSlot; }
    int32_t GetLoopSlot() const { return m_loopSlot; }
    int32_t GetCloseSlot() const { return m_closeSlot; }
    bool IsCloseRequestedFlag() const { return m_closeRequest; }
    // Speeds and rewinds of the open and close animations for the next start (1.0 and rewind by default;
    // reset when the screen is released).
    void SetOpenAnimSpeed(float speed) { m_openSpeed = speed; }
    void SetCloseAnimSpeed(float speed) { m_closeSpeed = speed; }
    void SetOpenRewind(bool rewind) { m_openRewind = rewind; }
    void SetCloseRewind(bool rewind) { m_closeRewind = rewind; }
    void SetOpenDelay(float frames) { m_openDelay = frames; }
    void SetAutoCloseTimer(float frames) { m_autoCloseTimer = frames; }
    // Called once by the next release, then cleared.
    void SetReleaseCallback(void* context, ReleaseCallback callback) {
        m_releaseContext = context;
        m_releaseCallback = callback;
    }

protected:
    virtual void OnOpen() {}
    virtual void OnRelease() {}
    virtual void OnDelayUpdate(float frameTime) { (void)frameTime; }
    virtual void OnDelayEnd() {}
    virtual void OnAutoCloseUpdate(float frameTime) { (void)frameTime; }
    virtual bool IsUpdateSuspended(float frameTime) { return (void)frameTime, false; }
    virtual void OnOpenStart(float frameTime) { (void)frameTime; }
    virtual bool IsOpenFinished(float frameTime) { return (void)frameTime, false; }
    virtual void OnOpenAnimEnd(float frameTime) { (void)frameTime; }
    virtual bool IsCloseRequested(float frameTime) { return (void)frameTime, false; }
    virtual void OnCloseStart(float frameTime) { (void)frameTime; }
    virtual bool IsReleaseRequested(float frameTime) { return (void)frameTime, false; }
    virtual void OnOpenParams(int32_t openSlot, int32_t loopSlot, int32_t closeSlot) {
        (void)openSlot, (void)loopSlot, (void)closeSlot;
    }
    virtual void OnClose(bool immediate, int32_t a, int32_t b) { (void)immediate, (void)a, (void)b; }

    qhgl::scl::CAnimation* SlotAnimation(int32_t slot) const;

private:
    void StartClose(float frameTime);
    // Resets a closed screen: OnRelease, animations stopped, open state cleared, the loaded priority
    // back, the release callback once; then out of the manager's current list.
    void ReleaseScreen();

    int32_t m_openSlot = kNoAnimationSlot;
    int32_t m_loopSlot = kNoAnimationSlot;
    int32_t m_closeSlot = kNoAnimationSlot;
    int32_t m_openState = 0;
    bool m_closeRequest = false;
    float m_openDelay = 0.0f;
    float m_autoCloseTimer = 0.0f;
    float m_openSpeed = 1.0f;
    float m_closeSpeed = 1.0f;
    bool m_openRewind = true;
    bool m_closeRewind = true;
    void* m_releaseContext = nullptr;
    ReleaseCallback m_releaseCallback = nullptr;
};
