// The screen manager's life and frame.
#include "game/screens/screen_layout_drav_mgr.h"

#include "engine/layout/animation.h"
#include "engine/layout/font_system.h"
#include "engine/layout/layout_manager.h"
#include "game/screens/screen_layout_base.h"
#include "game/screens/screen_layout_names.h"

namespace {

CScreenLayoutDravMgr* g_dravManager = nullptr;

const char* const kScreenBlackAnimations[] = {"IN", "STOP", "OUT"};

} // namespace

CScreenLayoutDravMgr::CScreenLayoutDravMgr() = default;

CScreenLayoutDravMgr::~CScreenLayoutDravMgr() {
    m_screenBlack.ReleaseLayout();
}

void CScreenLayoutDravMgr::SetGroupFlag(uint8_t bits, bool on) {
    if (on) {
        m_groupFlags.fetch_or(bits, std::memory_order_release);
    } else {
        m_groupFlags.fetch_and(static_cast<uint8_t>(~bits), std::memory_order_release);
    }
}

void CScreenLayoutDravMgr::AttachLayout(int32_t layoutId, CScreenLayoutBase* screen,
                                        const char* const* animationNames, uint32_t nameCount,
                                        int32_t drawPriority) {
    if (!screen || !GetScreenLayoutName(layoutId)) {
        return;
    }
    screen->SetLayoutId(layoutId);
    screen->LoadLayout();
    screen->StopAllAnimations();
    for (uint32_t i = 0; i < nameCount && i < kScreenAnimationSlotCount; ++i) {
        screen->BindAnimation(animationNames[i], i);
    }
    screen->SetDrawPriorities(drawPriority);
}

void CScreenLayoutDravMgr::Initialize() {
    // The common base: of its three layouts (loading screen, black screen, anti-aliasing screen) only the
    // black screen exists here.
    AttachLayout(kLayoutIdScreenBlack, &m_screenBlack, kScreenBlackAnimations, 3, kScreenBlackPriority);
    SetGroupFlag(kScreenGroupCommonBase, true);
}

void CScreenLayoutDravMgr::LoadGroups() {
    // No group's screens exist yet: no flag is set, so every function on those groups answers its
    // neutral value rather than reporting screens that are not there.
}

void CScreenLayoutDravMgr::UnloadGroups() {
    SetGroupFlag(static_cast<uint8_t>(kScreenGroupEvent | kScreenGroupTutorial | kScreenGroupCamp |
                                      kScreenGroupBattle | kScreenGroupFieldMap | kScreenGroupCommon),
                 false);
}

void CScreenLayoutDravMgr::Finalize() {
    if (m_screenBlack.IsRegistered()) {
        m_screenBlack.Close(true, 0, 0);
    }
    SetGroupFlag(kScreenGroupCommonBase, false);
    m_screenBlack.ReleaseLayout();
}

void CScreenLayoutDravMgr::Update(float frameTime) {
    m_transition.Update();
    for (float& timer : m_displayTimers) {
        timer = timer > frameTime ? timer - frameTime : 0.0f;
    }
    UpdateScreens(frameTime);
    // The layout update job, run here on the calling thread: the update list is complete now.
    UpdateLayoutObjectsJob(frameTime * qhgl::scl::kAnimationFrameTime);
}

void CScreenLayoutDravMgr::RegisterLineBreakCharacters(bool western) {
    qhgl::scl::CLayoutManager* layoutManager = GetLayoutManager();
    qhgl::scl::CFontSystem* fonts = layoutManager ? layoutManager->GetFontSystem() : nullptr;
    if (!fonts) {
        return;
    }
    if (western) {
        // Closing punctuation stays with the word before it, opening brackets with the word after.
        fonts->SetCharClassLists(u",.!?:;)]}\u00BB", u"", u"([{\u00AB", u"");
        fonts->SetDefaultRules(qhgl::scl::E_TEXT_BREAK_NO_LINE_START | qhgl::scl::E_TEXT_BREAK_NO_LINE_END |
                               qhgl::scl::E_TEXT_BREAK_KEEP_WORDS);
        return;
    }
    // The line-start and line-end prohibitions of Japanese, Korean and Chinese text; the ideographic comma
    // and full stop may hang.
    fonts->SetCharClassLists(u"\u3001\u3002\uFF0C\uFF0E\u30FB\uFF1A\uFF1B\uFF1F\uFF01\u30FC\uFF09\u300D"
                             u"\u300F\u3011\u3015\u3009\u300B\u2019\u201D\u2026\u2025\u3041\u3043\u3045"
                             u"\u3047\u3049\u3063\u3083\u3085\u3087\u308E\u30A1\u30A3\u30A5\u30A7\u30A9"
                             u"\u30C3\u30E3\u30E5\u30E7\u30EE\u30F5\u30F6,.!?:;)]}",
                             u"", u"\uFF08\u300C\u300E\u3010\u3014\u3008\u300A\u2018\u201C([{",
                             u"\u3001\u3002\uFF0C\uFF0E");
    fonts->SetDefaultRules(qhgl::scl::E_TEXT_BREAK_NO_LINE_START | qhgl::scl::E_TEXT_BREAK_NO_LINE_END |
                           qhgl::scl::E_TEXT_BREAK_HANGING);
}

CScreenLayoutDravMgr* CreateScreenLayoutDravMgr() {
    if (!g_dravManager) {
        g_dravManager = new CScreenLayoutDravMgr();
        SetScreenLayoutMgr(g_dravManager);
    }
    return g_dravManager;
}

void DestroyScreenLayoutDravMgr() {
    CScreenLayoutDravMgr* manager = g_dravManager;
    g_dravManager = nullptr;
    if (GetScreenLayoutMgr() == manager) {
        SetScreenLayoutMgr(nullptr);
    }
    delete manager;
}

CScreenLayoutDravMgr* GetScreenLayoutDravMgr() {
    return g_dravManager;
}
