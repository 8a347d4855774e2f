// The screen root: layout binding through the application's layout objects, the per-frame update and
// the draw hand-off.
#include "game/screens/screen_layout_layer.h"

#include "engine/layout/animation.h"
#include "engine/layout/layout.h"
#include "game/screens/screen_layout_host.h"
#include "game/screens/screen_layout_names.h"

CScreenLayoutLayer::CScreenLayoutLayer() = default;
CScreenLayoutLayer::~CScreenLayoutLayer() {
    ReleaseObjects();
}

void CScreenLayoutLayer::LoadLayout() {
    CScreenLayoutHost* host = GetScreenLayoutHost();
    if (!host) {
        return;
    }
    if (m_layoutNameHash == 0) {
        m_layoutNameHash = GetScreenLayoutNameHash(m_layoutId);
    }
    if (m_layoutNameHash == 0 || m_layoutObject) {
        return;
    }
    m_layoutObject = host->CreateLayoutObject(m_layoutNameHash);
    if (m_layoutObject) {
        m_layout = m_layoutObject->GetLayout();
    }
}

void CScreenLayoutLayer::ShareLayout(const CScreenLayoutLayer& source) {
    CScreenLayoutHost* host = GetScreenLayoutHost();
    if (!host || m_layoutObject) {
        return;
    }
    m_layoutNameHash = source.m_layoutNameHash;
    m_layoutObject = host->CreateLayoutObject(m_layoutNameHash);
    if (m_layoutObject) {
        m_layoutId = source.m_layoutId;
        SetDrawPriorities(source.m_drawPriority);
        m_layout = m_layoutObject->GetLayout();
    }
}

void CScreenLayoutLayer::PrepareLayoutObject() {
    CScreenLayoutHost* host = GetScreenLayoutHost();
    if (!host || !m_layoutObject || m_layoutObjectPrepared) {
        return;
    }
    if (!m_layoutObject->IsBuilt()) {
        host->AddToUpdateList(m_layoutObject);
        return;
    }
    host->AddToBuildList(m_layoutObject);
    // The built object is updated with the others every frame from now on.
    host->AddToUpdateList(m_layoutObject);
    m_layoutObjectPrepared = true;
}

void CScreenLayoutLayer::QueueLayoutDraw() {
    if (CScreenLayoutHost* host = GetScreenLayoutHost(); host && m_layoutObject) {
        host->AddToDrawList(m_layoutObject);
    }
}

bool CScreenLayoutLayer::Update(float frameTime) {
    if (!(m_stateFlags & kScreenFlagActive)) {
        return true;
    }
    OnUpdate(frameTime);
    if (m_layout) {
        // The animation pass with no step: every animation applies its frame; the update list's job
        // advances them.
        for (uint32_t i = 0; i < m_layout->GetAnimationCount(); ++i) {
            m_layout->GetAnimation(i)->Apply();
        }
        m_layout->UpdatePanes(nullptr);
    }
    return false;
}

IScreenLayoutDrawTarget* CScreenLayoutLayer::Draw(IScreenLayoutDrawTarget* target, int32_t a, int32_t b) {
    if (target && m_layout && (m_stateFlags & kScreenFlagAnimating)) {
        target->DrawLayout(m_layout, a, b);
    }
    return target;
}

void CScreenLayoutLayer::ClearSlots() {
    for (uint32_t i = kScreenAnimationSlotCount; i-- > 0;) {
        m_slots[i] = SScreenAnimationSlot{};
    }
}

void CScreenLayoutLayer::ReleaseObjects() {
    if (CScreenLayoutHost* host = GetScreenLayoutHost(); host && m_layoutObject) {
        host->RemoveFromUpdateList(m_layoutObject);
        host->RemoveFromDrawList(m_layoutObject);
    }
    if (m_layoutObject) {
        m_layoutObject->Release();
        m_layoutObject = nullptr;
    }
    m_layoutObjectPrepared = false;
    m_layout = nullptr;
}
