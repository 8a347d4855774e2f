// Pane kinds and the factory that creates them by kind.
#include "engine/layout/pane_kinds.h"

namespace qhgl::scl {

CMaterialPane::CMaterialPane(const char* name, const char* userName, u8 paneType, u8 materialCount)
    : CPane(name, userName, paneType, materialCount), m_materials(materialCount) {}

CPane* CPaneFactory::CreatePane(s32 kind, const char* name, const char* userName,
                                const SPaneCreateParameters& params) {
    if (!name) {
        return nullptr;
    }
    CPane* pane = nullptr;
    switch (kind) {
    case E_PANE_KIND_NULL:
        pane = new CNullPane(name, userName);
        break;
    case E_PANE_KIND_PICTURE:
        pane = new CPicturePane(name, userName);
        break;
    case E_PANE_KIND_TEXT_BOX:
        pane = new CTextBoxPane(name, userName, params.option0, params.option1);
        break;
    case E_PANE_KIND_WINDOW:
        pane = new CWindowPane(name, userName);
        break;
    case E_PANE_KIND_BOUNDING:
        pane = new CBoundingPane(name, userName);
        break;
    case E_PANE_KIND_EFFECT:
        pane = new CEffectPane(name, userName);
        break;
    case E_PANE_KIND_GRID_SHAPE:
        pane = new CGridShapePane(name, userName);
        break;
    case E_PANE_KIND_FREE_SHAPE:
        pane = new CFreeShapePane(name, userName, params.vertices, params.indices);
        break;
    case E_PANE_KIND_EFFECT_PICTURE:
        pane = new CEffectPicturePane(name, userName);
        break;
    case E_PANE_KIND_SCREEN_EFFECT_0:
    case E_PANE_KIND_SCREEN_EFFECT_2:
    case E_PANE_KIND_SCREEN_EFFECT_3:
        pane = new CScreenEffectPane(name, userName, static_cast<u8>(kind));
        break;
    default:
        return nullptr;
    }
    if (kind != E_PANE_KIND_FREE_SHAPE) {
        pane->SetSize(params.width, params.height);
    }
    pane->SetFlags(kPaneFlagBuilt, true);
    pane->AddReference();
    return pane;
}

} // namespace qhgl::scl
