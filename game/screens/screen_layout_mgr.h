// The base of the game's screen manager: the two active-screen lists in ascending draw priority,
// registration under the manager's lock, the per-frame update of the active screens and the hand-off of
// their layout objects to the application's draw list.
#pragma once

#include <memory>

#include "engine/core/math/math_types.h"
#include "game/screens/fixed_node_list.h"
#include <cstdint>

namespace plat {
class CCriticalSection;
}

class CScreenLayoutLayer;
class IScreenLayoutDrawTarget;
namespace qhgl::scl {
class CAnimation;
class CLayoutManager;
} // namespace qhgl::scl

inline constexpr uint32_t kActiveScreenCapacity = 60;
// Screens of this priority are never closed by CloseAllScreens.
inline constexpr int32_t kKeptDrawPriority = 10000;

class CScreenLayoutMgr {
public:
    CScreenLayoutMgr();
    virtual ~CScreenLayoutMgr();
    CScreenLayoutMgr(const CScreenLayoutMgr&) = delete;
    CScreenLayoutMgr& operator=(const CScreenLayoutMgr&) = delete;

    // Links the manager to the application's screen side and the layout manager, gives the layout
    // manager the display size, builds the lists and the lock and calls Initialize. Stops without an
    // application or a layout manager (no lists then: nothing registers). True when it ran through.
    bool Setup();
    // Finalize, then the lock and the lists go.
    void Shutdown();
    bool IsSetUp() const { return m_setUp; }
    void LoadScreenGroups() { LoadGroups(); }
    void UnloadScreenGroups() { UnloadGroups(); }

    virtual void Initialize() {}
    virtual void LoadGroups() {}
    virtual void Finalize() {}
    virtual void UnloadGroups() {}
    // Sets the screen's layout id, loads its layout and empties its animation slots.
    virtual void AssignLayout(int32_t layoutId, CScreenLayoutLayer* screen);
    // The layout camera set-up, then UpdateScreens.
    virtual void Update(float frameTime);
    // Into the current list before the first screen of strictly greater priority; false when the screen
    // is there already or the list cannot take it (its registration bit is set only when it is in).
    virtual bool RegisterLayout(CScreenLayoutLayer* screen);
    virtual CScreenLayoutLayer* FindScreen(int32_t id) { return (void)id, nullptr; }

    bool UnregisterLayout(CScreenLayoutLayer* screen);
    // Updates every screen of the current list, takes out those that finished, prepares the layout
    // objects and hands those of the animating screens to the draw list in priority order. Always true.
    bool UpdateScreens(float frameTime);
    // Closes at once every screen of both lists except the kept ones; the current index ends at 1.
    void CloseAllScreens();
    // Draws the screens of the current list in ascending draw priority through the target (each
    // animating screen with a layout hands its layout over).
    void DrawScreens(IScreenLayoutDrawTarget* target, int32_t a = 0, int32_t b = 0);
    void SuspendAllScreens();
    void ResumeAllScreens();
    // The layout update job: every object of the application's update list advances by the frame.
    void UpdateLayoutObjectsJob(float frameSeconds);

    int32_t GetCurrentListIndex() const { return m_currentList; }
    void SetCurrentListIndex(int32_t index) { m_currentList = index & 1; }
    // The screens of a list in order (for the draw pass and for queries).
    uint32_t GetScreenCount(int32_t list) const { return m_lists[list & 1].Count(); }
    CScreenLayoutLayer* GetScreen(int32_t list, uint32_t position) const;
    bool IsTextSetupDone() const { return m_textSetupDone; }

    // Services by screen id: the first screen of the current list with that id; each gives its neutral
    // result (nothing, false, -1.0) without such a screen, for a slot above 149 or an empty slot.
    CScreenLayoutLayer* FindScreenById(int32_t id) const;
    void StopAnimationById(int32_t id, uint32_t slot);
    void StopAllAnimationsById(int32_t id);
    bool IsAnimationPlayingById(int32_t id, uint32_t slot) const;
    void SetPaneTranslateById(int32_t id, int32_t viewIndex, const qhgl::S_VECTOR3& position);
    void SetRootPaneCenteredById(int32_t id, int32_t viewIndex, const qhgl::S_VECTOR3& point);
    void SetPaneWorldPositionById(int32_t id, int32_t viewIndex, const qhgl::S_VECTOR3& position);
    void SetPaneScaleById(int32_t id, float scale);
    float GetAnimationEndFrameById(int32_t id, uint32_t slot) const;
    float GetAnimationStartFrameById(int32_t id, uint32_t slot) const;
    float GetAnimationFrameById(int32_t id, uint32_t slot) const;
    void SetAnimationFrameById(int32_t id, float frame, uint32_t slot);
    void ApplyAnimationFrameById(int32_t id, uint32_t slot);
    qhgl::scl::CLayoutManager* GetLayoutManager() const { return m_layoutManager; }

protected:
    // Which line-breaking set the pane text engine registers on the first update (Western or the Asian
    // one); the manager that owns a text engine overrides it.
    virtual void RegisterLineBreakCharacters(bool western) { (void)western; }
    // A screen the kept rules of CloseAllScreens leave open.
    virtual bool IsKeptOpen(const CScreenLayoutLayer& screen) const;

private:
    using ScreenList = CFixedNodeList<CScreenLayoutLayer*, kActiveScreenCapacity>;
    plat::CCriticalSection& Lock() const;
    qhgl::scl::CAnimation* FindAnimationById(int32_t id, uint32_t slot) const;
    int32_t FindNode(const ScreenList& list, const CScreenLayoutLayer* screen) const;

    qhgl::scl::CLayoutManager* m_layoutManager = nullptr;
    ScreenList m_lists[2];
    int32_t m_currentList = 1;
    std::unique_ptr<plat::CCriticalSection> m_lock;
    bool m_textSetupDone = false;
    bool m_setUp = false;
};

// The screen manager every screen operation reads; null before it exists and after it is destroyed.
CScreenLayoutMgr* GetScreenLayoutMgr();
void SetScreenLayoutMgr(CScreenLayoutMgr* manager);
