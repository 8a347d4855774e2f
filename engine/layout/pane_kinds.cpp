// Pane kinds and the factory that creates them by kind.
#include "engine/layout/pane_kinds.h"
#include "engine/layout/text_box_pane.h"

#include "engine/layout/picture_pane.h"

namespace qhgl::scl {

CMaterialPane::CMaterialPane(const char* name, const char* userName, u8 paneType, u8 materialCount)
    : CPane(name, userName, paneType, materialCount), m_materials(materialCount) {}

void CMaterialPane::ApplyKindValue(u32 material, u16 code, float value) {
    SPaneMaterial* target = GetMaterial(material);
    if (!target) {
        return;
    }
    if (code == 55 || code == 56) {
        (code == 55 ? target->scalePair.x : target->scalePair.y) = value;
        return;
    }
    if (code < 36 || code > 50) {
        return;
    }
    const u32 texture = (code - 36u) / 5u;
    // The texture count of material 0 decides, whatever the binding's material.
    if (texture >= m_materials[0].textures.size() || texture >= target->textures.size()) {
        return;
    }
    STextureTransform& transform = target->textures[texture].transform;
    switch ((code - 36u) % 5u) {
    case 0:
        transform.translation[0] = value;
        break;
    case 1:
        transform.translation[1] = value;
        break;
    case 2:
        transform.scale[0] = value;
        break;
    case 3:
        transform.scale[1] = value;
        break;
    default:
        transform.rotation[2] = value;
        break;
    }
}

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
