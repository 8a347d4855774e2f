// The active-screen lists, registration, the per-frame screen update and closing every screen.
#include "game/screens/screen_layout_mgr.h"

#include "engine/core/global_lock.h"
#include "engine/layout/animation.h"
#include "engine/layout/layout.h"
#include "engine/layout/layout_manager.h"
#include "game/screens/screen_layout_base.h"
#include "game/screens/screen_layout_host.h"
#include "platform/kernel/critical_section.h"

namespace {
CScreenLayoutMgr* g_manager = nullptr;

bool IsWesternLanguage(int32_t language) {
    return language == 0 || language == 1 || language == 2 || language == 3 || language == 6;
}
} // namespace

CScreenLayoutMgr* GetScreenLayoutMgr() {
    return g_manager;
}

void SetScreenLayoutMgr(CScreenLayoutMgr* manager) {
    g_manager = manager;
}

CScreenLayoutMgr::CScreenLayoutMgr() = default;
CScreenLayoutMgr::~CScreenLayoutMgr() = default;

plat::CCriticalSection& CScreenLayoutMgr::Lock() const {
    return m_lock ? *m_lock : qhgl::GetEngineGlobalLock();
}

bool CScreenLayoutMgr::Setup() {
    CScreenLayoutHost* host = GetScreenLayoutHost();
    if (!host) {
        return false;
    }
    m_layoutManager = qhgl::scl::GetLayoutManager();
    if (!m_layoutManager) {
        return false;
    }
    m_layoutManager->SetReferenceSize(host->GetDisplayWidth(), host->GetDisplayHeight());
    if (!m_layoutManager->GetLayoutViewSlot(0)) {
        return false;
    }
    for (ScreenList& list : m_lists) {
        list.Init();
    }
    m_lock = std::make_unique<plat::CCriticalSection>();
    m_setUp = true;
    Initialize();
    return true;
}

void CScreenLayoutMgr::Shutdown() {
    Finalize();
    m_lock.reset();
    for (ScreenList& list : m_lists) {
        list.Init();
    }
    m_setUp = false;
    m_textSetupDone = false;
    m_layoutManager = nullptr;
}

void CScreenLayoutMgr::AssignLayout(int32_t layoutId, CScreenLayoutLayer* screen) {
    if (!screen) {
        return;
    }
    screen->SetLayoutId(layoutId);
    screen->LoadLayout();
    if (screen->GetLayout()) {
        if (auto* base = dynamic_cast<CScreenLayoutBase*>(screen)) {
            base->StopAllAnimations();
        }
    }
}

void CScreenLayoutMgr::Update(float frameTime) {
    UpdateScreens(frameTime);
}

int32_t CScreenLayoutMgr::FindNode(const ScreenList& list, const CScreenLayoutLayer* screen) const {
    for (int32_t node = list.Head(); node != ScreenList::kNoNode; node = list.Next(node)) {
        if (list.Value(node) == screen) {
            return node;
        }
    }
    return ScreenList::kNoNode;
}

bool CScreenLayoutMgr::RegisterLayout(CScreenLayoutLayer* screen) {
    if (!screen || !m_setUp) {
        return false;
    }
    plat::CCriticalSectionGuard guard(Lock());
    ScreenList& list = m_lists[m_currentList];
    if (FindNode(list, screen) != ScreenList::kNoNode) {
        return false;
    }
    int32_t before = ScreenList::kNoNode;
    for (int32_t node = list.Head(); node != ScreenList::kNoNode; node = list.Next(node)) {
        const CScreenLayoutLayer* other = list.Value(node);
        if (other && other->GetDrawPriority() > screen->GetDrawPriority()) {
            before = node;
            break;
        }
    }
    if (list.InsertBefore(before, screen) == ScreenList::kNoNode) {
        return false; // the list is full: the screen stays out and unmarked
    }
    screen->SetRegistrationBits(static_cast<uint8_t>(screen->GetRegistrationBits() | (1u << m_currentList)));
    return true;
}

bool CScreenLayoutMgr::UnregisterLayout(CScreenLayoutLayer* screen) {
    if (!screen) {
        return false;
    }
    plat::CCriticalSectionGuard guard(Lock());
    ScreenList& list = m_lists[m_currentList];
    const int32_t node = FindNode(list, screen);
    if (node == ScreenList::kNoNode) {
        return false;
    }
    list.Remove(node);
    screen->SetRegistrationBits(static_cast<uint8_t>(screen->GetRegistrationBits() & ~(1u << m_currentList)));
    return true;
}

CScreenLayoutLayer* CScreenLayoutMgr::GetScreen(int32_t listIndex, uint32_t position) const {
    const ScreenList& list = m_lists[listIndex & 1];
    uint32_t at = 0;
    for (int32_t node = list.Head(); node != ScreenList::kNoNode; node = list.Next(node), ++at) {
        if (at == position) {
            return list.Value(node);
        }
    }
    return nullptr;
}

bool CScreenLayoutMgr::UpdateScreens(float frameTime) {
    CScreenLayoutHost* host = GetScreenLayoutHost();
    if (host) {
        host->ResetDrawList();
    }
    ScreenList& list = m_lists[m_currentList];
    // A screen's update may close or open others: walk a copy and skip screens no longer listed, so the
    // walk goes on with the screen that followed a removed one.
    CScreenLayoutLayer* screens[kActiveScreenCapacity];
    uint32_t count = 0;
    for (int32_t node = list.Head(); node != ScreenList::kNoNode; node = list.Next(node)) {
        screens[count++] = list.Value(node);
    }
    for (uint32_t i = 0; i < count; ++i) {
        CScreenLayoutLayer* screen = screens[i];
        if (!screen || FindNode(list, screen) == ScreenList::kNoNode || screen->GetLayoutId() == -1 ||
            (screen->GetStateFlags() & kScreenFlagFrozen) || !screen->Update(frameTime)) {
            continue;
        }
        screen->SetStateFlags(0);
        UnregisterLayout(screen);
        screen->SetRegistrationBits(0);
    }
    for (int32_t node = list.Head(); node != ScreenList::kNoNode; node = list.Next(node)) {
        CScreenLayoutLayer* screen = list.Value(node);
        if (!screen || screen->GetLayoutId() == -1) {
            continue;
        }
        screen->PrepareLayoutObject();
        if ((screen->GetStateFlags() & kScreenFlagAnimating) && host && screen->GetLayoutObject()) {
            host->AddToDrawList(screen->GetLayoutObject());
        }
    }
    if (!m_textSetupDone) {
        m_textSetupDone = true;
        RegisterLineBreakCharacters(!host || IsWesternLanguage(host->GetLanguageIndex()));
    }
    return true;
}

bool CScreenLayoutMgr::IsKeptOpen(const CScreenLayoutLayer& screen) const {
    return screen.GetLayoutId() == 85 || (screen.GetStateFlags() & kScreenFlagKeepOpen) ||
           screen.GetDrawPriority() == kKeptDrawPriority;
}

void CScreenLayoutMgr::CloseAllScreens() {
    for (int32_t index = 0; index < 2; ++index) {
        m_currentList = index;
        // Closing takes screens out of the list: collect first, then close.
        CScreenLayoutLayer* screens[kActiveScreenCapacity];
        uint32_t count = 0;
        const ScreenList& list = m_lists[index];
        for (int32_t node = list.Head(); node != ScreenList::kNoNode; node = list.Next(node)) {
            screens[count++] = list.Value(node);
        }
        for (uint32_t i = 0; i < count; ++i) {
            CScreenLayoutLayer* screen = screens[i];
            if (!screen || IsKeptOpen(*screen)) {
                continue;
            }
            if (auto* base = dynamic_cast<CScreenLayoutBase*>(screen)) {
                base->StopAllAnimations();
            }
            screen->Close(true, 0, 0);
        }
    }
    m_currentList = 1;
}

void CScreenLayoutMgr::DrawScreens(IScreenLayoutDrawTarget* target, int32_t a, int32_t b) {
    const ScreenList& list = m_lists[m_currentList];
    for (int32_t node = list.Head(); node != ScreenList::kNoNode; node = list.Next(node)) {
        if (CScreenLayoutLayer* screen = list.Value(node); screen && screen->GetLayoutId() != -1) {
            target = screen->Draw(target, a, b);
        }
    }
}

void CScreenLayoutMgr::SuspendAllScreens() {
    const ScreenList& list = m_lists[m_currentList];
    for (int32_t node = list.Head(); node != ScreenList::kNoNode; node = list.Next(node)) {
        if (auto* base = dynamic_cast<CScreenLayoutBase*>(list.Value(node));
            base && base->GetLayoutId() != -1) {
            base->SuspendAnimations();
        }
    }
}

void CScreenLayoutMgr::ResumeAllScreens() {
    // Resuming re-registers screens, which does not change the list's membership (they are in it).
    CScreenLayoutLayer* screens[kActiveScreenCapacity];
    uint32_t count = 0;
    const ScreenList& list = m_lists[m_currentList];
    for (int32_t node = list.Head(); node != ScreenList::kNoNode; node = list.Next(node)) {
        screens[count++] = list.Value(node);
    }
    for (uint32_t i = 0; i < count; ++i) {
        if (auto* base = dynamic_cast<CScreenLayoutBase*>(screens[i]); base && base->GetLayoutId() != -1) {
            base->ResumeAnimations();
        }
    }
}

void CScreenLayoutMgr::UpdateLayoutObjectsJob(float frameSeconds) {
    CScreenLayoutHost* host = GetScreenLayoutHost();
    if (!host) {
        return;
    }
    for (CStaticScreenLayoutObject* object : host->UpdateList()) {
        object->UpdateInstance(frameSeconds);
    }
}
