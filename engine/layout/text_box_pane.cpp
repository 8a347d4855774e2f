// Text box panes: construction with their own textures, text, measurement, fit and attachments.
#include "engine/layout/text_box_pane.h"

#include <cstring>
#include <new>

#include "engine/layout/allocator_holder.h"
#include "engine/layout/font_system.h"
#include "engine/layout/layout_manager.h"
#include "engine/layout/render_job_queue.h"
#include "engine/layout/render_jobs.h"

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
    // Drawing the body and its layers waits for the text box's drawing side; the pane is visited.
    return CPane::Draw(context);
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
    for (CTextureHolder*& texture : m_textures) {
        if (!texture) {
            continue;
        }
        // The texture may still be drawn this frame: a deletion job frees it once nobody holds it.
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
    m_externalTarget = target;
    m_externalValue = value;
    if (target) {
        QueueTextureDeletion();
    }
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
