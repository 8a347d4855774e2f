// Text box panes: construction with their own textures, text, measurement, fit and attachments.
#include "engine/layout/text_box_pane.h"

#include <cstring>
#include <new>

#include "engine/layout/allocator_holder.h"
#include "engine/layout/font_system.h"
#include "engine/layout/layout_manager.h"
#include "engine/layout/render_job_queue.h"
#include "engine/layout/render_jobs.h"
#include "engine/layout/shape_writer.h"
#include "engine/layout/text_scroller.h"

namespace qhgl::scl {

namespace {

bool SharedAtlas() {
    return GetLayoutSettings().sharedAtlas;
}

s32 TextureWidth(const CTextureHolder* holder) {
    const ILayoutTexture* texture = holder ? holder->GetTexture() : nullptr;
    return texture ? texture->GetWidth() : -1;
}

s32 TextureHeight(const CTextureHolder* holder) {
    const ILayoutTexture* texture = holder ? holder->GetTexture() : nullptr;
    return texture ? texture->GetHeight() : -1;
}

} // namespace

bool CTextBoxDrawItem::WriteDrawData(CShapeWriter* writer) {
    if (!m_pane || !writer) {
        return false;
    }
    const float coords[3][4][2] = {{{m_uv[0][0], m_uv[0][1]},
                                    {m_uv[1][0], m_uv[1][1]},
                                    {m_uv[2][0], m_uv[2][1]},
                                    {m_uv[3][0], m_uv[3][1]}}};
    u32 colours[4];
    for (u32 k = 0; k < 4; ++k) {
        colours[k] = m_pane->GetVertexColor(k);
    }
    return writer->WriteQuad(static_cast<float>(m_pane->GetWidth()), static_cast<float>(m_pane->GetHeight()),
                             m_pane->GetOrigin(), coords, colours);
}

IPaneDrawData* CTextBoxDrawItem::MakeSnapshot(void* destination) {
    return destination ? new (destination) CTextBoxDrawItem(*this) : nullptr;
}

void CTextBoxDrawItem::SetTexCoords(const float uv[4][2]) {
    std::memcpy(m_uv, uv, sizeof(m_uv));
}

bool CTextBoxAdapter::IsDefaultStateOff() const {
    return m_pane && m_pane->HasFlag(kPaneFlagDefaultStateOff);
}

s32 CTextBoxAdapter::GetUserValue() const {
    return m_pane ? m_pane->GetTagValue() : -1;
}

void CTextBoxAdapter::SetUserValue(s32 value) {
    if (m_pane) {
        m_pane->SetTagValue(value);
    }
}

s32 CTextBoxAdapter::GetShaderKind() const {
    return m_pane && m_pane->GetPaneType() == E_PANE_KIND_TEXT_BOX ? 1 : -1;
}

bool CTextBoxAdapter::BuildDrawRecord(void* record) const {
    if (!m_pane || !record) {
        return false;
    }
    SPaneMaterialRecord out;
    out.shaderKind = GetShaderKind();
    out.userValue = m_pane->GetTagValue();
    out.alpha = m_layer == 0 ? m_pane->GetAlpha() : static_cast<u8>(m_alpha * 255.0f);
    out.textureCount = 1;
    std::memset(record, 0, GetDrawRecordSize());
    std::memcpy(record, &out, sizeof(out));
    return true;
}

CTextBoxPane* CTextBoxPane::Create(ILayoutTextureFactory* device, const char* name, const char* userName,
                                   const S_PANE_CREATE_PARAM& param, bool noTextures) {
    if (!name) {
        return nullptr;
    }
    CTextureHolder* textures[3] = {};
    if (!SharedAtlas() && !noTextures) {
        const bool wanted[3] = {true, param.option0, param.option1};
        for (u32 i = 0; i < 3; ++i) {
            if (!wanted[i]) {
                continue;
            }
            textures[i] = device ? device->CreateLayoutTexture(param.width, param.height) : nullptr;
            if (!textures[i]) {
                for (CTextureHolder* made : textures) {
                    if (made) {
                        made->Release();
                    }
                }
                return nullptr;
            }
        }
    }
    auto* pane =
        new (std::nothrow) CTextBoxPane(name, userName, param.option0, param.option1, noTextures, textures);
    if (!pane) {
        for (CTextureHolder* made : textures) {
            if (made) {
                made->Release();
            }
        }
        return nullptr;
    }
    pane->SetTextureFactory(device);
    pane->SetSize(param.width, param.height);
    pane->AddReference();
    return pane;
}

u32 CTextBoxPane::GetAllocationSize(const char* name, const char* userName) {
    if (!name) {
        return 0;
    }
    u32 size = ((sizeof(CTextBoxPane) + 15u) & ~15u) + 2 * 64 + static_cast<u32>(std::strlen(name)) + 1;
    if (userName) {
        size += static_cast<u32>(std::strlen(userName)) + 1;
    }
    return (size + 15u) & ~15u;
}

CTextBoxPane::CTextBoxPane(const char* name, const char* userName, bool option0, bool option1,
                           bool noTextures, CTextureHolder* const* textures)
    : CMaterialPane(name, userName, E_PANE_KIND_TEXT_BOX, 1), m_option0(option0), m_option1(option1) {
    m_textureEntry.Init();
    ReleaseContents(); // construction has not finished: only the empty state
    if (textures) {
        for (u32 i = 0; i < 3; ++i) {
            m_textures[i] = textures[i];
        }
    }
    SetFlags(kPaneFlagBuilt, true);
    SetFlags(kTextBoxFlagNoTextures, noTextures);
}

CTextBoxPane::~CTextBoxPane() {
    ReleaseContents();
    m_textureEntry.Release();
}

bool CTextBoxPane::Draw(CDrawContext* context) {
    SetFlags(kPaneFlagDrawn, true);
    if (!HasFlag(kPaneFlagAlwaysDraw) &&
        (!HasFlag(kPaneFlagDrawable) || !IsVisibleInTree() || GetAlpha() == 0)) {
        return true;
    }
    if (m_text.empty()) {
        return true;
    }
    const bool texturePath = m_externalTarget || (!SharedAtlas() && !HasFlag(kTextBoxFlagNoTextures)) ||
                             (SharedAtlas() && HasFlag(kTextBoxFlagSharedAtlas));
    if (!texturePath) {
        return DrawDirect(context);
    }
    const bool ok = HasFlag(kTextBoxFlagSharedAtlas) && !m_externalTarget ? DrawFromAtlas(context)
                                                                          : DrawThroughJobs(context);
    if (ok) {
        SetFlags(kTextBoxFlagTextChanged, false);
    }
    return true;
}

bool CTextBoxPane::LayoutGlyphs(s32 width, s32 height) {
    if (!CreateGlyphArrays() || !m_fontSystem) {
        return false;
    }
    m_glyphArrays->glyphs.Clear();
    m_glyphArrays->characters.Clear();
    STextStyle style = m_style.layout;
    style.scaleX *= m_textScale;
    style.scaleY *= m_textScale;
    std::vector<STextCommand> laid;
    if (!m_fontSystem->LayoutString(&laid, GetTextData(), style, {width, height})) {
        return false;
    }
    for (const STextCommand& command : laid) {
        m_glyphArrays->glyphs.Push(command);
        if (command.code == E_TEXT_COMMAND_CHAR) {
            char16_t unit = 0;
            std::memcpy(&unit, command.args, 2);
            m_glyphArrays->characters.Push(unit);
        }
    }
    return m_glyphArrays->glyphs.GetCount() == laid.size();
}

bool CTextBoxPane::DrawFromAtlas(CDrawContext* context) {
    if (!context) {
        return false;
    }
    if ((HasFlag(kTextBoxFlagTextChanged) || m_style.fitMode) && !LayoutGlyphs(GetWidth(), GetHeight())) {
        return false;
    }
    const bool layers[3] = {true, m_style.secondLayer, m_style.thirdLayer};
    s32 atlasWidth = 0;
    s32 atlasHeight = 0;
    context->GetAtlasSize(&atlasWidth, &atlasHeight);
    for (u32 i = 0; i < 3; ++i) {
        if (!layers[i]) {
            continue;
        }
        s32 x = 0;
        s32 y = 0;
        if (!context->AllocateAtlasRegion(GetWidth(), GetHeight(), &x, &y) || atlasWidth <= 0 ||
            atlasHeight <= 0) {
            return false;
        }
        m_atlasPositions[i][0] = x;
        m_atlasPositions[i][1] = y;
        const float u0 = static_cast<float>(x) / static_cast<float>(atlasWidth);
        const float v0 = static_cast<float>(y) / static_cast<float>(atlasHeight);
        const float u1 = static_cast<float>(x + GetWidth()) / static_cast<float>(atlasWidth);
        const float v1 = static_cast<float>(y + GetHeight()) / static_cast<float>(atlasHeight);
        const float uv[4][2] = {{u0, v0}, {u1, v0}, {u0, v1}, {u1, v1}};
        m_items[i].SetTexCoords(uv);
    }
    for (u32 i = 1; i < 3; ++i) {
        m_adapters[i].m_matrix = &GetWorldMatrix();
        m_adapters[i].m_alpha = static_cast<float>(GetAlpha()) / 255.0f;
    }
    u32 added = 0;
    for (u32 i = 0; i < 3; ++i) {
        if (!layers[i]) {
            continue;
        }
        if (!context->AddItem(&m_items[i], &m_adapters[i], HasFlag(0x80), 0)) {
            for (; added > 0; --added) {
                context->RemoveLastItem();
            }
            return false;
        }
        ++added;
    }
    return true;
}

bool CTextBoxPane::DrawThroughJobs(CDrawContext* context) {
    if (HasFlag(kTextBoxFlagTextChanged)) {
        STextConversionRequest request;
        request.text = m_convertedText ? m_convertedText : GetTextData();
        request.style = m_style.layout;
        ILayoutTexture* targets[3] = {};
        for (u32 i = 0; i < 3; ++i) {
            targets[i] = m_externalTarget ? static_cast<ILayoutTexture*>(m_externalTarget)
                                          : (m_textures[i] ? m_textures[i]->GetTexture() : nullptr);
        }
        if (!RequestTextJob(request, m_fontSystem, targets[0], targets[1], targets[2], 1)) {
            return false;
        }
        const STextEffectController* effect = m_attachments ? m_attachments->effect : nullptr;
        if (effect && effect->running &&
            !RequestTextJob(request, m_fontSystem, targets[0], targets[1], targets[2], 0)) {
            return false;
        }
    } else {
        m_convertedText = nullptr;
    }
    if (m_externalTarget) {
        return true;
    }
    return context && context->AddItem(&m_items[0], &m_adapters[0], HasFlag(0x80), 0);
}

bool CTextBoxPane::DrawDirect(CDrawContext* context) {
    if ((HasFlag(kTextBoxFlagTextChanged) || m_style.fitMode) &&
        !LayoutGlyphs(static_cast<s32>(m_textScale * GetWidth()),
                      static_cast<s32>(m_textScale * GetHeight()))) {
        return false;
    }
    SetFlags(kTextBoxFlagTextChanged, false);
    // The glyphs themselves are drawn by the render context's text drawer from the glyph arrays.
    return context && context->AddItem(&m_items[0], &m_adapters[0], HasFlag(0x80), 0);
}

bool CTextBoxPane::RequestTextJob(const STextConversionRequest& request, CFontSystem* fontSystem,
                                  ILayoutTexture* target1, ILayoutTexture* target2, ILayoutTexture* target3,
                                  u8 pass) {
    CLayoutManager* manager = GetLayoutManager();
    CRenderJobQueue* queue = manager ? manager->GetRenderJobQueue() : nullptr;
    if (!queue) {
        return false;
    }
    S_TEXT_CONV_WITH_DRAW_JOB_CREATE_CTX context;
    context.key = -1;
    context.pass = pass;
    context.fontSystem = fontSystem;
    context.targets[0] = target1;
    context.targets[1] = target2;
    context.targets[2] = target3;
    context.request = &request;
    context.external = m_externalTarget ? 1 : 0;
    context.externalValue = m_externalValue;
    IRenderJob* job = manager->CreateRenderJob(0, context);
    if (!job) {
        return false;
    }
    if (!queue->Append(job)) {
        job->Destroy();
        return false;
    }
    ++m_requestedJobs;
    return true;
}

void CTextBoxPane::StepScroller(float dt) {
    if (m_scroller && m_scroller->Step(dt) > 0) {
        SetFlags(kTextBoxFlagTextChanged, true);
        m_convertedText = GetTextData();
    }
}

bool CTextBoxPane::DisableTextures(bool immediate) {
    if (HasFlag(kTextBoxFlagNoTextures) || !CreateGlyphArrays()) {
        return false;
    }
    if (immediate) {
        for (CTextureHolder*& texture : m_textures) {
            if (texture) {
                texture->Release();
                texture = nullptr;
            }
        }
    } else {
        QueueTextureDeletion();
    }
    SetFlags(kTextBoxFlagNoTextures, true);
    return true;
}

bool CTextBoxPane::EnsureLayer(u32 layer, ILayoutTextureFactory* device) {
    if (!m_textures[layer] && device) {
        m_textures[layer] = device->CreateLayoutTexture(GetWidth(), GetHeight());
    }
    return m_textures[layer] != nullptr;
}

bool CTextBoxPane::EnsureSecondTexture(ILayoutTextureFactory* device, u32 usage) {
    (void)usage;
    return EnsureLayer(1, device);
}

bool CTextBoxPane::EnsureThirdTexture(ILayoutTextureFactory* device, u32 usage) {
    (void)usage;
    return EnsureLayer(2, device);
}

bool CTextBoxPane::EnsureLayerTextures(ILayoutTextureFactory* device, u32 usage) {
    const bool hadThird = m_textures[2] != nullptr;
    if (!EnsureThirdTexture(device, usage)) {
        return false;
    }
    if (!EnsureSecondTexture(device, usage)) {
        if (!hadThird) {
            m_textures[2]->Release();
            m_textures[2] = nullptr;
        }
        return false;
    }
    return true;
}

void CTextBoxPane::SetExternalTarget(CPane* pane, void* target, s32 value) {
    if (pane && pane->GetPaneType() == E_PANE_KIND_TEXT_BOX) {
        static_cast<CTextBoxPane*>(pane)->SetExternalTarget(target, value);
    }
}

namespace {
CTextBoxPane* EnsurableTextBox(CPane* pane) {
    if (!pane || pane->GetPaneType() != E_PANE_KIND_TEXT_BOX) {
        return nullptr;
    }
    auto* text = static_cast<CTextBoxPane*>(pane);
    return SharedAtlas() && text->HasFlag(kTextBoxFlagNoTextures) ? nullptr : text;
}
} // namespace

bool CTextBoxPane::EnsureSecondTexture(CPane* pane, ILayoutTextureFactory* device) {
    CTextBoxPane* text = EnsurableTextBox(pane);
    return text && text->EnsureSecondTexture(device, 1);
}

bool CTextBoxPane::EnsureThirdTexture(CPane* pane, ILayoutTextureFactory* device) {
    CTextBoxPane* text = EnsurableTextBox(pane);
    return text && text->EnsureThirdTexture(device, 1);
}

bool CTextBoxPane::EnsureLayerTextures(CPane* pane, ILayoutTextureFactory* device) {
    CTextBoxPane* text = EnsurableTextBox(pane);
    return text && text->EnsureLayerTextures(device, 1);
}

bool CTextBoxPane::DrawTree(CDrawContext* context) {
    (void)Draw(context);
    for (u32 i = 0; i < GetChildCount(); ++i) {
        if (!GetChild(i)->DrawTree(context)) {
            return false;
        }
    }
    return true;
}

STintRecord* CTextBoxPane::GetTintRecord(u32 material) {
    SPaneMaterial* record = material == 0 ? GetMaterial(0) : nullptr;
    return record ? &record->tint : nullptr;
}

void CTextBoxPane::AfterTextChange() {
    if (m_attachments && m_attachments->effect) {
        m_attachments->effect->Clear();
        Measure(m_fontSystem);
        UpdateEffectSizes(m_attachments->effect, true, false);
        m_attachments->effect->Start();
    }
    if (m_attachments && m_attachments->extent) {
        Measure(m_fontSystem);
        UpdateExtentRecord(m_attachments->extent, false, false);
    }
    if (m_attachments && m_attachments->fit) {
        SetFlags(kTextBoxFlagFitDirty, true);
    }
    SetFlags(kTextBoxFlagTextChanged, true);
    m_convertedText = GetTextData();
}

void CTextBoxPane::SetText(const char16_t* text, u32 length) {
    if (!text) {
        m_text.clear();
    } else if (text != m_text.data()) {
        m_text.assign(text, length);
    }
    SetFlags(kTextBoxFlagMeasured, false);
    AfterTextChange();
}

void CTextBoxPane::Measure(CFontSystem* fontSystem) {
    if (HasFlag(kTextBoxFlagMeasured) || !fontSystem) {
        return;
    }
    STextStyle style = m_style.layout;
    style.scaleX *= m_textScale;
    style.scaleY *= m_textScale;
    STextMeasure measure;
    if (!fontSystem->MeasureString(&measure, GetTextData(), style, {GetWidth(), GetHeight()})) {
        return;
    }
    m_measured[0] = measure.width;
    m_measured[1] = measure.height;
    m_lineCount = measure.lines;
    SetFlags(kTextBoxFlagMeasured, true);
}

void CTextBoxPane::QueueTextureDeletion() {
    CLayoutManager* manager = GetLayoutManager();
    CRenderJobQueue* queue = manager ? manager->GetRenderJobQueue() : nullptr;
    if (queue && m_textures[0] && m_textures[0]->GetTexture()) {
        // Conversions still waiting to draw into the body texture are pointless now.
        const ILayoutTexture* body = m_textures[0]->GetTexture();
        queue->DropLeadingPending(
            [](const IRenderJob* job, const void* user) {
                return job->GetJobKind() == 0 &&
                       static_cast<const STextConvWithDrawJob*>(job)->GetTarget(0) == user;
            },
            body);
    }
    for (CTextureHolder*& texture : m_textures) {
        if (!texture) {
            continue;
        }
        // The texture may still be drawn this frame: a deletion job frees it once nobody holds it. Without
        // a job the pointer is cleared all the same (the reference is given back at once).
        S_DELETE_GRAPHICS_RESOURCE_JOB_CREATE_CTX context;
        context.resource = texture;
        IRenderJob* job = queue ? manager->CreateRenderJob(5, context) : nullptr;
        if (!job) {
            texture->Release();
        } else if (!queue->Append(job)) {
            job->Destroy(); // gives the reference back
        }
        texture = nullptr;
    }
}

void CTextBoxPane::RefreshText() {
    const bool own = !HasFlag(kTextBoxFlagNoTextures) && !SharedAtlas() && !m_externalTarget;
    if (own && (!m_textures[0] || TextureWidth(m_textures[0]) != GetWidth() ||
                TextureHeight(m_textures[0]) != GetHeight())) {
        QueueTextureDeletion();
        for (CTextureHolder*& texture : m_textures) {
            texture = m_factory ? m_factory->CreateLayoutTexture(GetWidth(), GetHeight()) : nullptr;
        }
        const std::u16string copy = m_text;
        SetText(copy.c_str(), static_cast<u32>(copy.size()));
    }
    SetFlags(kTextBoxFlagMeasured, false);
    AfterTextChange();
}

void* CTextBoxPane::GetAttachment(u32 type, CLayout* layout) {
    (void)layout;
    if (type > 2) {
        return nullptr;
    }
    if (!m_attachments) {
        m_attachments = new (std::nothrow) SAttachments();
        if (!m_attachments) {
            return nullptr;
        }
    }
    switch (type) {
    case 0:
        if (!m_attachments->effect) {
            m_attachments->effect = new (std::nothrow) STextEffectController();
        }
        return m_attachments->effect;
    case 1:
        if (!m_attachments->extent) {
            m_attachments->extent = new (std::nothrow) STextExtentRecord();
            if (m_attachments->extent) {
                UpdateExtentRecord(m_attachments->extent, true, true);
            }
        }
        return m_attachments->extent;
    default:
        if (!m_attachments->effect && !GetAttachment(0, layout)) {
            return nullptr;
        }
        if (!m_attachments->fit) {
            m_attachments->fit = new (std::nothrow) STextFitRecord();
            if (m_attachments->fit) {
                m_attachments->fit->pane = this;
                SetFlags(kTextBoxFlagFitDirty, true);
            }
        }
        return m_attachments->fit;
    }
}

bool CTextBoxPane::HasAttachment(u32 type) const {
    if (!m_attachments) {
        return false;
    }
    switch (type) {
    case 0:
        return m_attachments->effect != nullptr;
    case 1:
        return m_attachments->extent != nullptr;
    case 2:
        return m_attachments->fit != nullptr;
    default:
        return false;
    }
}

void CTextBoxPane::UpdateExtentRecord(STextExtentRecord* record, bool storeSize, bool measure) {
    if (!record) {
        return;
    }
    if (measure) {
        Measure(m_fontSystem);
    }
    if (storeSize) {
        record->paneSize[0] = GetWidth();
        record->paneSize[1] = GetHeight();
    }
    record->extent[0] = m_measured[0] > GetWidth() ? m_measured[0] : GetWidth();
    record->extent[1] = m_measured[1] > GetHeight() ? m_measured[1] : GetHeight();
    record->lineHeight = m_measured[1] / (m_lineCount > 0 ? m_lineCount : 1);
    record->width = m_measured[0];
}

void CTextBoxPane::UpdateEffectSizes(STextEffectController* controller, bool measuredSize, bool paneSize) {
    if (!controller) {
        return;
    }
    if (measuredSize) {
        controller->measuredSize[0] = m_measured[0];
        controller->measuredSize[1] = m_measured[1];
    }
    if (paneSize) {
        controller->paneSize[0] = GetWidth();
        controller->paneSize[1] = GetHeight();
    }
}

void CTextBoxPane::ReevaluateFit() {
    Measure(m_fontSystem);
    const STextFitRecord fallback;
    const STextFitRecord& fit = m_attachments && m_attachments->fit ? *m_attachments->fit : fallback;
    STextEffectController* effect = m_attachments ? m_attachments->effect : nullptr;
    if (m_measured[0] - GetWidth() < static_cast<s32>(fit.threshold)) {
        m_style.fitMode = fit.mode;
        if (effect) {
            effect->Clear();
        }
        m_style.fitReference = nullptr;
    } else {
        m_style.fitMode = 0;
        if (effect) {
            effect->Stop();
            effect->Stop();
            effect->Clear();
            effect->Start();
        }
    }
    SetFlags(kTextBoxFlagFitDirty, false);
}

bool CTextBoxPane::CreateGlyphArrays() {
    if (m_glyphArrays) {
        return true;
    }
    CAllocatorHolder* holder = GetFallbackAllocator();
    m_glyphArrays = new (std::nothrow) SGlyphArrays();
    if (!m_glyphArrays) {
        return false;
    }
    SetFlags(kTextBoxFlagGlyphsFromFallback, holder != nullptr);
    if (holder) {
        m_glyphArrays->glyphs.BindAllocator(holder);
        m_glyphArrays->characters.BindAllocator(holder);
    }
    m_glyphArrays->glyphs.Reserve(32);
    m_glyphArrays->characters.Reserve(32);
    return true;
}

void CTextBoxPane::PrepareResources() {
    if (HasFlag(kTextBoxFlagSharedAtlas) || SharedAtlas() || HasFlag(kTextBoxFlagNoTextures)) {
        (void)CreateGlyphArrays();
    }
}

void CTextBoxPane::SetExternalTarget(void* target, s32 value) {
    if (!SharedAtlas()) {
        for (CTextureHolder*& texture : m_textures) {
            if (texture) {
                texture->Release();
                texture = nullptr;
            }
        }
    }
    m_externalTarget = target;
    m_externalValue = value;
}

void CTextBoxPane::ReleaseContents() {
    if (HasFlag(kPaneFlagBuilt)) {
        m_text.clear();
        m_text.shrink_to_fit();
        if (m_attachments) {
            delete m_attachments->effect;
            delete m_attachments->extent;
            delete m_attachments->fit;
            delete m_attachments;
        }
        if (m_glyphArrays) {
            m_glyphArrays->glyphs.Release();
            m_glyphArrays->characters.Release();
            delete m_glyphArrays;
        }
        for (CTextureHolder* texture : m_textures) {
            if (texture) {
                texture->Release();
            }
        }
    }
    m_attachments = nullptr;
    m_glyphArrays = nullptr;
    for (CTextureHolder*& texture : m_textures) {
        texture = nullptr;
    }
    m_measured[0] = m_measured[1] = 0;
    m_lineCount = 0;
    m_textScale = 1.0f;
    m_convertedText = nullptr;
    m_externalTarget = nullptr;
    m_externalValue = 0;
    std::memset(m_atlasPositions, 0, sizeof(m_atlasPositions));
}

} // namespace qhgl::scl
