// The root of every game screen: one layout bound to the screen through its layout object, a table of
// 150 animation slots, and the state the screen-layout manager reads when it updates and draws.
#pragma once

#include <cstdint>

namespace qhgl::scl {
class CAnimation;
class CLayout;
} // namespace qhgl::scl

class CStaticScreenLayoutObject;

inline constexpr uint32_t kScreenAnimationSlotCount = 150;
// The slot index meaning "no animation".
inline constexpr int32_t kNoAnimationSlot = 150;

// Screen state flags.
inline constexpr uint32_t kScreenFlagActive = 0x1;
inline constexpr uint32_t kScreenFlagAnimating = 0x2;
inline constexpr uint32_t kScreenFlagListInput = 0x4;
inline constexpr uint32_t kScreenFlagKeepOpen = 0x8;
inline constexpr uint32_t kScreenFlagMarkA = 0x10;
inline constexpr uint32_t kScreenFlagFrozen = 0x20;
inline constexpr uint32_t kScreenFlagSuspended = 0x40;

struct SScreenAnimationSlot {
    qhgl::scl::CAnimation* animation = nullptr; // the layout's; not owned
    int32_t mode = 0;                           // 0 once, 1 loop: the mode of the last start
    bool suspended = false;
    float speed = 0.0f; // as the caller gave it, before the frame-interval factor
    bool animatingBeforeSuspension = false;
};

// Something that draws a screen's layout; the render context's layout-draw operation.
class IScreenLayoutDrawTarget {
public:
    virtual ~IScreenLayoutDrawTarget() = default;
    virtual void DrawLayout(qhgl::scl::CLayout* layout, int32_t a, int32_t b) = 0;
};

class CScreenLayoutLayer {
public:
    CScreenLayoutLayer();
    // Drops the layout object a screen still holds (screens normally release their layouts first).
    virtual ~CScreenLayoutLayer();
    CScreenLayoutLayer(const CScreenLayoutLayer&) = delete;
    CScreenLayoutLayer& operator=(const CScreenLayoutLayer&) = delete;

    virtual void Close(bool immediate, int32_t a, int32_t b) { (void)immediate, (void)a, (void)b; }
    virtual void ClearOpenState() {}
    virtual void LoadLayoutTextures() {}
    // True when the screen has finished (it is not active); the manager then takes it out of its list.
    virtual bool Update(float frameTime);
    virtual IScreenLayoutDrawTarget* Draw(IScreenLayoutDrawTarget* target, int32_t a, int32_t b);
    virtual void OnUpdate(float frameTime) { (void)frameTime; }

    // Makes the layout object of the layout-name hash (taken from the table by layout id when 0) through
    // the application and takes its layout. Quietly nothing without an application or layout.
    void LoadLayout();
    // A second layout object of the source's layout; only while this screen has none.
    void ShareLayout(const CScreenLayoutLayer& source);
    // Hands the layout object to the application's build list once it is built, or to its update list
    // until then.
    void PrepareLayoutObject();
    void QueueLayoutDraw();

    // The screen's own id, by which the manager's by-id services find it; -1 for none.
    int32_t GetScreenId() const { return m_screenId; }
    void SetScreenId(int32_t id) { m_screenId = id; }
    int32_t GetLayoutId() const { return m_layoutId; }
    void SetLayoutId(int32_t id) { m_layoutId = id; }
    qhgl::scl::CLayout* GetLayout() const { return m_layout; }
    CStaticScreenLayoutObject* GetLayoutObject() const { return m_layoutObject; }
    uint32_t GetLayoutNameHash() const { return m_layoutNameHash; }
    void SetLayoutNameHash(uint32_t hash) { m_layoutNameHash = hash; }
    uint32_t GetStateFlags() const { return m_stateFlags; }
    void SetStateFlags(uint32_t flags) { m_stateFlags = flags; }
    void SetStateFlag(uint32_t flag, bool on) {
        m_stateFlags = on ? (m_stateFlags | flag) : (m_stateFlags & ~flag);
    }
    uint8_t GetRegistrationBits() const { return m_registrationBits; }
    void SetRegistrationBits(uint8_t bits) { m_registrationBits = bits; }
    int32_t GetDrawPriority() const { return m_drawPriority; }
    void SetDrawPriority(int32_t priority) { m_drawPriority = priority; }
    int32_t GetDefaultDrawPriority() const { return m_defaultDrawPriority; }
    // Both priorities, as a group load gives them.
    void SetDrawPriorities(int32_t priority) { m_drawPriority = m_defaultDrawPriority = priority; }
    bool IsManualRegistration() const { return m_manualRegistration; }
    void SetManualRegistration(bool manual) { m_manualRegistration = manual; }
    bool UsesDepthPlacement() const { return m_depthPlacement; }
    void SetDepthPlacement(bool on) { m_depthPlacement = on; }

    const SScreenAnimationSlot& GetSlot(uint32_t slot) const {
        return m_slots[slot < m_slotCount ? slot : 0];
    }
    uint32_t GetSlotCount() const { return m_slotCount; }

protected:
    // The slot record for an index already checked against 150; indexes at or past the slot count fold
    // to slot 0.
    SScreenAnimationSlot& Slot(uint32_t slot) { return m_slots[slot < m_slotCount ? slot : 0]; }
    void ClearSlots();
    void ReleaseObjects();
    void ClearLayoutPointer() { m_layout = nullptr; }

private:
    int32_t m_screenId = -1;
    int32_t m_layoutId = -1;
    qhgl::scl::CLayout* m_layout = nullptr;
    SScreenAnimationSlot m_slots[kScreenAnimationSlotCount];
    uint32_t m_slotCount = kScreenAnimationSlotCount;
    uint32_t m_stateFlags = 0;
    uint8_t m_registrationBits = 0;
    int32_t m_drawPriority = 0;
    int32_t m_defaultDrawPriority = 0;
    bool m_depthPlacement = false;
    bool m_manualRegistration = false;
    uint32_t m_layoutNameHash = 0;
    bool m_layoutObjectPrepared = false;
    CStaticScreenLayoutObject* m_layoutObject = nullptr;
};
