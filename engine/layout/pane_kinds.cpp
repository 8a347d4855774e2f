// Pane kinds and the factory that creates them by kind.
#include "engine/layout/pane_kinds.h"

#include <algorithm>
#include <iterator>

#include "engine/layout/allocator_holder.h"
#include "engine/layout/animation_bindings.h"
#include "engine/layout/canvas_pane.h"
#include "engine/layout/layout.h"
#include "engine/layout/picture_pane.h"
#include "engine/layout/text_box_pane.h"
#include "engine/layout/text_canvas_pane.h"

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
    case E_PANE_KIND_RUNTIME_5:
        pane = new CTextCanvasPane(name, userName);
        break;
    case E_PANE_KIND_RUNTIME_9:
        pane = new CCanvasPane(name, userName, params.absolute);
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

CPane* CPaneFactory::DuplicatePane(CAllocatorHolder* holder, const CPane* source, CLayout* target,
                                   const char* name, bool copyCurves) {
    (void)holder;
    if (!source || !name) {
        return nullptr;
    }
    const s32 kind = source->GetPaneType();
    if (kind > E_PANE_KIND_FXAA) {
        return nullptr;
    }
    SPaneCreateParameters params;
    params.width = source->GetWidth();
    params.height = source->GetHeight();
    if (kind == E_PANE_KIND_TEXT_BOX) {
        const auto* text = static_cast<const CTextBoxPane*>(source);
        params.option0 = text->m_option0;
        params.option1 = text->m_option1;
    } else if (kind == E_PANE_KIND_RUNTIME_9) {
        params.absolute = static_cast<const CCanvasPane*>(source)->IsAbsolute();
    } else if (kind == E_PANE_KIND_POLYGON) {
        const auto* polygon = static_cast<const CPolygonPane*>(source);
        params.vertices = polygon->GetVertices();
        params.indices = polygon->GetIndices();
    }
    CPane* pane = CreatePane(kind, name, source->GetUserName(), params);
    if (!pane) {
        return nullptr;
    }

    // Common properties.
    const S_VECTOR4 translation = source->GetTranslation();
    pane->SetTranslation(translation.x, translation.y, translation.z);
    const S_VECTOR3& rotation = source->GetRotation();
    pane->SetRotation(rotation.x, rotation.y, rotation.z);
    pane->SetSize(source->GetWidth(), source->GetHeight());
    const S_VECTOR2 scale = source->GetScale();
    pane->SetScale(scale.x, scale.y);
    pane->SetOrigin(source->GetOrigin());
    pane->SetAnchor(source->GetAnchor());
    pane->SetFlags(kPaneFlagWorldValid, false);
    for (u32 corner = 0; corner < source->GetCornerCount() && corner < 4; ++corner) {
        pane->SetColor(corner, source->GetColor(corner));
    }
    if (copyCurves && target) {
        // Curves keep their indexes in the copy's curve list.
        const std::vector<CAnimationCurve>& sourceCurves =
            source->GetLayout() ? source->GetLayout()->Curves() : target->Curves();
        for (u32 i = 0; i < source->GetBindingCount(); ++i) {
            const SPaneBinding* binding = source->GetBinding(i);
            for (size_t c = 0; c < sourceCurves.size() && c < target->Curves().size(); ++c) {
                if (&sourceCurves[c] == binding->track) {
                    pane->BindAnimation(binding->code, &target->Curves()[c], true, binding->material);
                    break;
                }
            }
        }
    }
    for (u32 flag : {0x1u, 0x2u, 0x80u, kPaneFlagHidden, kPaneFlagLayoutOption}) {
        pane->SetFlags(flag, source->HasFlag(flag));
    }
    pane->SetTagValue(source->GetTagValue());
    pane->SetId(source->GetId());

    // The kind's own records.
    if (const auto* from = dynamic_cast<const CMaterialPane*>(source)) {
        auto* to = static_cast<CMaterialPane*>(pane);
        for (u32 m = 0; m < from->GetMaterialCount(); ++m) {
            const SPaneMaterial* material = const_cast<CMaterialPane*>(from)->GetMaterial(m);
            if (SPaneMaterial* copy = to->GetMaterial(m); material && copy) {
                *copy = *material;
            }
        }
    }
    switch (kind) {
    case E_PANE_KIND_TEXT_BOX: {
        const auto* from = static_cast<const CTextBoxPane*>(source);
        auto* to = static_cast<CTextBoxPane*>(pane);
        to->m_styleRecord = from->m_styleRecord;
        *to->GetTextStyle(0) = *const_cast<CTextBoxPane*>(from)->GetTextStyle(0);
        to->SetFlags(kTextBoxFlagNoTextures, from->HasFlag(kTextBoxFlagNoTextures));
        if (!from->GetText().empty()) {
            to->SetText(from->GetText().c_str(), static_cast<u32>(from->GetText().size()));
        }
        break;
    }
    case E_PANE_KIND_WINDOW:
        std::copy(std::begin(static_cast<const CWindowPane*>(source)->m_frame),
                  std::end(static_cast<const CWindowPane*>(source)->m_frame),
                  static_cast<CWindowPane*>(pane)->m_frame);
        break;
    case E_PANE_KIND_BLUR: {
        const auto* from = static_cast<const CBlurPane*>(source);
        auto* to = static_cast<CBlurPane*>(pane);
        to->m_effect[0] = from->m_effect[0];
        to->m_effect[1] = from->m_effect[1];
        to->m_effectByte = from->m_effectByte;
        break;
    }
    case E_PANE_KIND_CYLINDER: {
        const auto* from = static_cast<const CCylinderPane*>(source);
        auto* to = static_cast<CCylinderPane*>(pane);
        to->m_subdivisions[0] = from->m_subdivisions[0];
        to->m_subdivisions[1] = from->m_subdivisions[1];
        break;
    }
    case E_PANE_KIND_FXAA:
        std::copy(std::begin(static_cast<const CScreenEffectPane*>(source)->m_parameters),
                  std::end(static_cast<const CScreenEffectPane*>(source)->m_parameters),
                  static_cast<CScreenEffectPane*>(pane)->m_parameters);
        break;
    case E_PANE_KIND_EFFECT_PICTURE:
        *static_cast<CEffectPicturePane*>(pane)->GetEffectParameters() =
            *static_cast<const CEffectPicturePane*>(source)->GetEffectParameters();
        break;
    default:
        break;
    }
    return pane;
}

CPane* CPaneFactory::CreatePaneByKind(s32 kind, const char* name, const char* userName, u32 sizeWord) {
    if (kind == E_PANE_KIND_POLYGON || kind > E_PANE_KIND_FXAA) {
        return nullptr;
    }
    SPaneCreateParameters params;
    params.width = static_cast<s16>(sizeWord & 0xFFFF);
    params.height = static_cast<s16>(sizeWord >> 16);
    params.option0 = kind == E_PANE_KIND_TEXT_BOX;
    params.option1 = kind == E_PANE_KIND_TEXT_BOX;
    CPane* pane = CreatePane(kind, name, userName, params);
    if (pane) {
        pane->SetSize(params.width, params.height);
    }
    return pane;
}

CPaneGroup* CPaneGroupFactory::Create(const char* name) const {
    if (!m_layout) {
        return nullptr;
    }
    auto* group = new CPaneGroup(name);
    group->AddReference();
    return group;
}

void CAnimationFactory::Init(CLayout* layout, CAllocatorHolder* holder) {
    Release();
    m_layout = layout;
    m_holder = holder;
    if (m_holder) {
        m_holder->AddReference();
    }
}

void CAnimationFactory::Release() {
    if (m_holder) {
        m_holder->Release();
    }
    m_holder = nullptr;
    m_layout = nullptr;
}

CAnimation* CAnimationFactory::CreatePaneAnimation(const CAnimationData* data, CPane* pane) const {
    return CPaneAnimation::Create(m_layout, m_holder, data, pane);
}

CAnimation* CAnimationFactory::CreateGroupAnimation(const CAnimationData* data, CPaneGroup* group) const {
    return CGroupAnimation::Create(m_layout, m_holder, data, group);
}

CAnimation* CAnimationFactory::CreateMultiGroupAnimation(const CAnimationData* data) const {
    return CMultiGroupAnimation::Create(m_layout, m_holder, data);
}

CAnimation* CAnimationFactory::CreateMultiGroupAnimationByNames(const CAnimationData* data,
                                                                const char* const* names, u32 count) const {
    return CMultiGroupAnimation::CreateByNames(m_layout, m_holder, data, names, count);
}

} // namespace qhgl::scl
