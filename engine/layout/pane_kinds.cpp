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
    case E_PANE_KIND_ATTACH:
        pane = new CAttachPane(name, userName);
        break;
    case E_PANE_KIND_BLUR:
        pane = new CBlurPane(name, userName);
        break;
    case E_PANE_KIND_CYLINDER:
        pane = new CCylinderPane(name, userName);
        break;
    case E_PANE_KIND_POLYGON:
        pane = new CPolygonPane(name, userName, params.vertices, params.indices);
        break;
    case E_PANE_KIND_EFFECT_PICTURE:
        pane = new CEffectPicturePane(name, userName);
        break;
    case E_PANE_KIND_FXAA:
        pane = new CFxaaPane(name, userName);
        break;
    case E_PANE_KIND_RADIAL_BLUR:
        pane = new CRadialBlurPane(name, userName);
        break;
    case E_PANE_KIND_DEPTH_OF_FIELD:
        pane = new CDepthOfFieldPane(name, userName);
        break;
    default:
        return nullptr;
    }
    if (kind != E_PANE_KIND_POLYGON) {
        pane->SetSize(params.width, params.height);
    }
    pane->SetFlags(kPaneFlagBuilt, true);
    pane->AddReference();
    return pane;
}

} // namespace qhgl::scl
