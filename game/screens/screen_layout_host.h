// What the screens use of the application: layout objects made by layout-name hash, the application's
// layout update and draw lists, the frame interval and the language, behind one process-wide pointer.
#pragma once

#include <functional>
#include <vector>

#include "engine/core/resource.h"
#include <cstdint>

namespace qhgl::scl {
class CLayout;
}

// The framework object of one screen layout: holds one reference on its layout (and gives the layout
// manager's back when it goes) and one layout animation
// per animation of the layout's data, in data order, so that a screen addresses them by index.
class CStaticScreenLayoutObject : public qhgl::CResource {
public:
    // Takes one reference on the layout (null makes an object without a layout).
    explicit CStaticScreenLayoutObject(qhgl::scl::CLayout* layout);
    ~CStaticScreenLayoutObject() override;
    void DeleteThis() override { delete this; }

    qhgl::scl::CLayout* GetLayout() const { return m_layout; }
    // The object's "built" property: the screen hands it to the build list once it is true. Objects made
    // from a loaded layout are built at once.
    bool IsBuilt() const { return m_built; }
    void SetBuilt(bool built) { m_built = built; }
    // The update of the application's layout update list: every animation of the layout applies its
    // frame and advances by one step of its speed.
    void UpdateInstance(float frameSeconds);

private:
    qhgl::scl::CLayout* m_layout = nullptr;
    bool m_built = true;
};

// The application's side of the screens. The lists hold one reference on each object they list.
class CScreenLayoutHost {
public:
    // Builds the layout of a layout-name hash (one reference for the caller) or answers null.
    using LayoutSource = std::function<qhgl::scl::CLayout*(uint32_t nameHash)>;

    explicit CScreenLayoutHost(LayoutSource source) : m_source(std::move(source)) {}
    ~CScreenLayoutHost();
    CScreenLayoutHost(const CScreenLayoutHost&) = delete;
    CScreenLayoutHost& operator=(const CScreenLayoutHost&) = delete;

    // A layout object for the hash with one reference, or null when the source has no such layout.
    CStaticScreenLayoutObject* CreateLayoutObject(uint32_t nameHash);

    void AddToUpdateList(CStaticScreenLayoutObject* object);
    void RemoveFromUpdateList(CStaticScreenLayoutObject* object);
    void ResetUpdateList() { ClearList(m_updateList); }
    void AddToDrawList(CStaticScreenLayoutObject* object);
    void RemoveFromDrawList(CStaticScreenLayoutObject* object);
    void ResetDrawList() { ClearList(m_drawList); }
    void AddToBuildList(CStaticScreenLayoutObject* object);
    const std::vector<CStaticScreenLayoutObject*>& UpdateList() const { return m_updateList; }
    const std::vector<CStaticScreenLayoutObject*>& DrawList() const { return m_drawList; }
    const std::vector<CStaticScreenLayoutObject*>& BuildList() const { return m_buildList; }

    // A game frame lasts interval / 60 s (1 at 60 frames per second, 2 at 30).
    uint32_t GetFrameInterval() const { return m_frameInterval; }
    void SetFrameInterval(uint32_t interval) { m_frameInterval = interval ? interval : 1; }
    // The display size the layout manager's render targets follow.
    int32_t GetDisplayWidth() const { return m_displaySize[0]; }
    int32_t GetDisplayHeight() const { return m_displaySize[1]; }
    void SetDisplaySize(int32_t width, int32_t height) {
        m_displaySize[0] = width;
        m_displaySize[1] = height;
    }
    // 0 English, 1 French, 2 German, 3 Italian, 4 Japanese, 5 Korean, 6 Spanish, 7 Traditional Chinese.
    int32_t GetLanguageIndex() const { return m_language; }
    void SetLanguageIndex(int32_t language) { m_language = language; }

private:
    static void ClearList(std::vector<CStaticScreenLayoutObject*>& list);
    static void Remove(std::vector<CStaticScreenLayoutObject*>& list, CStaticScreenLayoutObject* object);

    LayoutSource m_source;
    std::vector<CStaticScreenLayoutObject*> m_updateList;
    std::vector<CStaticScreenLayoutObject*> m_drawList;
    std::vector<CStaticScreenLayoutObject*> m_buildList;
    uint32_t m_frameInterval = 1;
    int32_t m_language = 0;
    int32_t m_displaySize[2] = {1920, 1080};
};

// The application's screen side; null (the default) means no application: layouts are not made and the
// screens stay without them.
CScreenLayoutHost* GetScreenLayoutHost();
void SetScreenLayoutHost(CScreenLayoutHost* host);

// The number of 1/60 s steps per game frame: the host's, 1 without one.
uint32_t GetScreenFrameInterval();
