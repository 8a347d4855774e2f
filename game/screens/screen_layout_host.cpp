// The application's layout objects and lists as the screens see them.
#include "game/screens/screen_layout_host.h"

#include <algorithm>

#include "engine/layout/animation.h"
#include "engine/layout/layout.h"
#include "engine/layout/layout_manager.h"

namespace {
CScreenLayoutHost* g_host = nullptr;
}

CStaticScreenLayoutObject::CStaticScreenLayoutObject(qhgl::scl::CLayout* layout) : m_layout(layout) {
    if (!m_layout) {
        return;
    }
    m_layout->AddReference();
    // One play head per animation of the data, in data order, unless the layout has them already.
    if (m_layout->GetAnimationCount() == 0) {
        for (const qhgl::scl::CAnimationData& data : m_layout->Animations()) {
            m_layout->CreateLayoutAnimation(data.name.c_str());
        }
    }
}

CStaticScreenLayoutObject::~CStaticScreenLayoutObject() {
    if (!m_layout) {
        return;
    }
    if (qhgl::scl::CLayoutManager* manager = qhgl::scl::GetLayoutManager()) {
        manager->ReleaseLayout(m_layout); // nothing when the manager does not list it
    }
    m_layout->Release();
}

void CStaticScreenLayoutObject::UpdateInstance(float frameSeconds) {
    if (m_layout) {
        m_layout->UpdateAnimations(frameSeconds);
    }
}

CScreenLayoutHost::~CScreenLayoutHost() {
    ClearList(m_updateList);
    ClearList(m_drawList);
    ClearList(m_buildList);
}

CStaticScreenLayoutObject* CScreenLayoutHost::CreateLayoutObject(uint32_t nameHash) {
    if (nameHash == 0 || !m_source) {
        return nullptr;
    }
    qhgl::scl::CLayout* layout = m_source(nameHash);
    if (!layout) {
        return nullptr;
    }
    auto* object = new CStaticScreenLayoutObject(layout);
    layout->Release();
    object->AddReference();
    return object;
}

void CScreenLayoutHost::AddToUpdateList(CStaticScreenLayoutObject* object) {
    if (object && std::find(m_updateList.begin(), m_updateList.end(), object) == m_updateList.end()) {
        object->AddReference();
        m_updateList.push_back(object);
    }
}

void CScreenLayoutHost::RemoveFromUpdateList(CStaticScreenLayoutObject* object) {
    Remove(m_updateList, object);
}

void CScreenLayoutHost::AddToDrawList(CStaticScreenLayoutObject* object) {
    if (object) {
        object->AddReference();
        m_drawList.push_back(object);
    }
}

void CScreenLayoutHost::RemoveFromDrawList(CStaticScreenLayoutObject* object) {
    Remove(m_drawList, object);
}

void CScreenLayoutHost::AddToBuildList(CStaticScreenLayoutObject* object) {
    if (object) {
        object->AddReference();
        m_buildList.push_back(object);
    }
}

void CScreenLayoutHost::ClearList(std::vector<CStaticScreenLayoutObject*>& list) {
    std::vector<CStaticScreenLayoutObject*> held;
    held.swap(list);
    for (CStaticScreenLayoutObject* object : held) {
        object->Release();
    }
}

void CScreenLayoutHost::Remove(std::vector<CStaticScreenLayoutObject*>& list,
                               CStaticScreenLayoutObject* object) {
    for (auto it = list.begin(); it != list.end();) {
        if (*it == object) {
            it = list.erase(it);
            object->Release();
        } else {
            ++it;
        }
    }
}

CScreenLayoutHost* GetScreenLayoutHost() {
    return g_host;
}

void SetScreenLayoutHost(CScreenLayoutHost* host) {
    g_host = host;
}

uint32_t GetScreenFrameInterval() {
    return g_host ? g_host->GetFrameInterval() : 1;
}
