// Picture and effect picture panes: their texture records, the quad builder with its snapshots, and the
// material adapters the layout shader reads.
#include "engine/layout/picture_pane.h"

#include <cmath>
#include <cstring>
#include <new>

#include "engine/layout/shape_writer.h"

namespace qhgl::scl {

namespace {

constexpr u32 kTransformBlockBytes = 3 * sizeof(STextureTransform); // 144
constexpr STexturePoint kUnitQuad[4] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 1.0f}};

constexpr u32 Align16(u32 value) {
    return (value + 15u) & ~15u;
}

u32 PaneBlockSize(u32 objectSize, const char* name, const char* userName) {
    if (!name) {
        return 0;
    }
    u32 size = Align16(objectSize) + 2 * 64; // world and local matrices
    size += static_cast<u32>(std::strlen(name)) + 1;
    if (userName) {
        size += static_cast<u32>(std::strlen(userName)) + 1;
    }
    return Align16(size);
}

constexpr float kPictureDegreesToRadians = 3.14159265358979323846f / 180.0f;

} // namespace

CLayoutSettings& GetLayoutSettings() {
    static CLayoutSettings settings;
    return settings;
}

// ---------------------------------------------------------------------------------------------------
// Builder

void CPictureDrawData::TransformTexCoords(float uv[4][2], const STextureTransform& transform) {
    const float cx = std::fabs(uv[0][0] - uv[1][0]) * 0.5f;
    const float cy = std::fabs(uv[0][1] - uv[2][1]) * 0.5f;
    // Sine and cosine through the half angle.
    const float half = transform.rotation[2] * kPictureDegreesToRadians * 0.5f;
    const float sh = std::sin(half);
    const float ch = std::cos(half);
    const float sine = 2.0f * sh * ch;
    const float cosine = ch * ch - sh * sh;
    const float su = transform.scale[0];
    const float sv = transform.scale[1];
    const float tu = transform.translation[0];
    const float tv = transform.translation[1];
    for (u32 k = 0; k < 4; ++k) {
        const float du = uv[k][0] - cx;
        const float dv = uv[k][1] - cy;
        uv[k][0] = su * cosine * du - sv * sine * dv + cx + tu;
        uv[k][1] = su * sine * du + sv * cosine * dv + cy + tv;
    }
}

void CPictureDrawData::ReadLive(SPictureSnapshotHeader* header, float uv[3][4][2],
                                STextureTransform transforms[3]) const {
    CPicturePane* pane = m_pane;
    header->width = pane->GetWidth();
    header->height = pane->GetHeight();
    header->texCoordCount = static_cast<u8>(pane->GetTexCoordCount());
    header->textureCount = static_cast<u8>(pane->GetTextureCount());
    header->spare = 0;
    header->alignment = pane->GetOrigin();
    for (u32 corner = 0; corner < 4; ++corner) {
        header->colours[corner] = pane->GetVertexColor(corner);
    }
    const bool flip = (m_flags & kFlipVertical) != 0;
    for (u32 t = 0; t < header->textureCount && t < 3; ++t) {
        for (u32 corner = 0; corner < 4; ++corner) {
            // The flip exchanges the top pair (0, 1) and the bottom pair (2, 3).
            const STexturePoint point = pane->GetTexCoord(t, flip ? corner ^ 2u : corner);
            uv[t][corner][0] = point.u;
            uv[t][corner][1] = point.v;
        }
    }
    if (transforms && (m_flags & kTransforms)) {
        for (u32 t = 0; t < 3; ++t) {
            const STextureTransform* source = pane->GetTextureTransform(t);
            transforms[t] = STextureTransform{};
            if (source) {
                std::memcpy(transforms[t].translation, source->translation, sizeof(float) * 2);
                std::memcpy(transforms[t].rotation, source->rotation, sizeof(source->rotation));
                std::memcpy(transforms[t].scale, source->scale, sizeof(source->scale));
            }
        }
    }
}

u32 CPictureDrawData::GetSnapshotSize() const {
    u32 size = Align16(sizeof(CPictureDrawData)) + Align16(sizeof(SPictureSnapshotHeader));
    if (m_flags & kTransforms) {
        size += kTransformBlockBytes;
    }
    const u32 textures = m_header ? m_header->textureCount : (m_pane ? m_pane->GetTextureCount() : 0);
    return size + Align16(textures * 32u);
}

IPaneDrawData* CPictureDrawData::MakeSnapshot(void* destination) {
    if (!destination || (!m_pane && !m_header)) {
        return nullptr;
    }
    u8* block = static_cast<u8*>(destination);
    auto* header = reinterpret_cast<SPictureSnapshotHeader*>(block + Align16(sizeof(CPictureDrawData)));
    float uv[3][4][2] = {};
    STextureTransform transforms[3];
    SPictureSnapshotHeader source{};
    if (m_header) {
        // A snapshot of a snapshot copies what the first one holds.
        source = *m_header;
        for (u32 t = 0; t < source.textureCount && t < 3; ++t) {
            std::memcpy(uv[t], m_header->texCoords + t * 8, sizeof(uv[t]));
        }
        if (m_header->transforms) {
            std::memcpy(transforms, m_header->transforms, sizeof(transforms));
        }
    } else {
        ReadLive(&source, uv, transforms);
    }
    const u32 textures = source.textureCount < 3 ? source.textureCount : 3u;

    auto* builder = new (destination) CPictureDrawData(m_pane);
    builder->m_flags = static_cast<u16>((m_flags & ~kTransforms) | kSnapshot);
    builder->m_header = header;
    *header = source;
    header->textureCount = static_cast<u8>(textures);
    header->texCoords = reinterpret_cast<float*>(reinterpret_cast<u8*>(header) + Align16(sizeof(*header)));
    std::memset(header->texCoords, 0, textures * 32u);
    std::memcpy(header->texCoords, uv, textures * 32u);
    header->transforms = nullptr;
    if (m_flags & kTransforms) {
        header->transforms = reinterpret_cast<STextureTransform*>(reinterpret_cast<u8*>(header->texCoords) +
                                                                  Align16(textures * 32u));
        std::memcpy(header->transforms, transforms, kTransformBlockBytes);
        builder->m_flags |= kTransforms;
    }
    return builder;
}

bool CPictureDrawData::WriteDrawData(CShapeWriter* writer) {
    if (!writer || (!m_pane && !m_header)) {
        return false;
    }
    SPictureSnapshotHeader header{};
    float uv[3][4][2] = {};
    STextureTransform transforms[3];
    if ((m_flags & kSnapshot) && m_header) {
        header = *m_header;
        for (u32 t = 0; t < header.textureCount && t < 3; ++t) {
            std::memcpy(uv[t], m_header->texCoords + t * 8, sizeof(uv[t]));
        }
        if (m_header->transforms) {
            std::memcpy(transforms, m_header->transforms, sizeof(transforms));
        }
    } else {
        ReadLive(&header, uv, transforms);
    }
    if (header.texCoordCount != 4) {
        return false;
    }
    if (m_flags & kTransforms) {
        for (u32 t = 0; t < header.textureCount && t < 3; ++t) {
            TransformTexCoords(uv[t], transforms[t]);
        }
    }
    return writer->WriteQuad(static_cast<float>(header.width), static_cast<float>(header.height),
                             header.alignment, uv, header.colours);
}

// ---------------------------------------------------------------------------------------------------
// Adapters

bool CPictureMaterialAdapter::IsDefaultStateOff() const {
    return m_pane && m_pane->HasFlag(kPaneFlagDefaultStateOff);
}

s32 CPictureMaterialAdapter::GetUserValue() const {
    return m_pane ? m_pane->GetTagValue() : -1;
}

void CPictureMaterialAdapter::SetUserValue(s32 value) {
    if (m_pane) {
        m_pane->SetTagValue(value);
    }
}

s32 CPictureMaterialAdapter::GetShaderKind() const {
    return m_pane && m_pane->GetPaneType() == E_PANE_KIND_PICTURE ? 0 : -1;
}

bool CPictureMaterialAdapter::BuildDrawRecord(void* record) const {
    if (!m_pane || !record) {
        return false;
    }
    SPaneMaterialRecord out;
    out.shaderKind = GetShaderKind();
    out.userValue = m_pane->GetTagValue();
    if (const S_PANE_COLOR_RECORD* colour = m_pane->GetColorRecord(0)) {
        std::memcpy(out.blend, &colour->color, 4);
        out.blendWord = colour->byte4;
    }
    out.alpha = m_pane->GetAlpha();
    out.textureCount = static_cast<u8>(m_pane->GetTextureCount());
    std::memcpy(record, &out, sizeof(out));
    return true;
}

u32 CPictureMaterialAdapter::GetTextureCount() const {
    return m_pane ? m_pane->GetTextureCount() : 0;
}

const CTextureRef* CPictureMaterialAdapter::GetTexture(u32 index) const {
    return m_pane ? m_pane->GetTexture(0, index) : nullptr;
}

CEffectMaterialAdapter::~CEffectMaterialAdapter() {
    if (m_inner) {
        m_inner->ClearPane();
    }
    m_inner = nullptr;
}

bool CEffectMaterialAdapter::BuildDrawRecord(void* record) const {
    if (!m_inner || !record) {
        return false;
    }
    SEffectMaterialRecord out;
    if (!m_inner->BuildDrawRecord(&out.material)) {
        return false;
    }
    out.material.shaderKind = GetShaderKind();
    // The mode and the constants are the effect shader's; they travel unchanged.
    (void)CopyEffectParameters(&out.effect);
    std::memcpy(record, &out, sizeof(out));
    return true;
}

void CEffectMaterialAdapter::RegisterTextures(ITextureReceiver* receiver) const {
    if (!receiver) {
        return;
    }
    const u32 count = GetTextureCount();
    for (u32 i = 0; i < count; ++i) {
        if (const CTextureRef* texture = GetTexture(i)) {
            receiver->ReceiveTexture(i, *texture);
        }
    }
}

s32 CEffectMaterialAdapter::GetEffectMode() const {
    SEffectParameters parameters;
    return CopyEffectParameters(&parameters) ? parameters.mode : 0;
}

bool CEffectMaterialAdapter::CopyEffectParameters(SEffectParameters* out) const {
    CPicturePane* pane = m_inner ? m_inner->GetPane() : nullptr;
    if (!out || !pane || pane->GetPaneType() != E_PANE_KIND_EFFECT_PICTURE) {
        return false;
    }
    *out = *static_cast<CEffectPicturePane*>(pane)->GetEffectParameters();
    return true;
}

// ---------------------------------------------------------------------------------------------------
// Picture pane

CPicturePane* CPicturePane::Create(const char* name, const char* userName, s16 width, s16 height) {
    if (!name) {
        return nullptr;
    }
    auto* pane = new (std::nothrow) CPicturePane(name, userName);
    if (pane) {
        pane->SetSize(width, height);
        pane->AddReference();
    }
    return pane;
}

u32 CPicturePane::GetAllocationSize(const char* name, const char* userName) {
    return PaneBlockSize(sizeof(CPicturePane), name, userName);
}

CPicturePane::CPicturePane(const char* name, const char* userName, u8 paneType)
    : CMaterialPane(name, userName, paneType, 1) {
    for (CTextureRef& texture : m_textures) {
        texture.Init();
    }
    ReleaseContents(); // construction has not finished: this only clears the companions
    m_adapter = &m_adapterStorage;
    m_drawData = &m_drawDataStorage;
    m_adapterStorage = CPictureMaterialAdapter(this);
    m_drawDataStorage.SetPane(this);
    if (SupportsChannelGroup(0, 4)) {
        m_drawDataStorage.SetFlags(m_drawDataStorage.GetFlags() | CPictureDrawData::kTransforms);
    }
    SetFlags(kPaneFlagBuilt, true);
}

CPicturePane::~CPicturePane() {
    ReleaseContents();
}

void CPicturePane::ReleaseContents() {
    if (HasFlag(kPaneFlagBuilt)) {
        m_adapterStorage.ClearPane();
        m_drawDataStorage.SetPane(nullptr);
        for (CTextureRef& texture : m_textures) {
            texture.Release();
        }
        if (SPaneMaterial* material = GetMaterial(0)) {
            material->textures.clear();
        }
    }
    m_adapter = nullptr;
    m_drawData = nullptr;
}

bool CPicturePane::Draw(CDrawContext* context) {
    SetFlags(kPaneFlagDrawn, true);
    if (!HasFlag(kPaneFlagAlwaysDraw)) {
        if (!HasFlag(kPaneFlagDrawable) || !IsVisibleInTree() || GetAlpha() == 0) {
            return true;
        }
    }
    IPaneMaterialAdapter* adapter = GetDrawAdapter();
    // Without a draw list or companions nothing can be drawn: that is no success.
    if (!context || !m_drawData || !adapter) {
        return false;
    }
    return context->AddItem(m_drawData, adapter, HasFlag(0x80), 0);
}

bool CPicturePane::DrawTree(CDrawContext* context) {
    (void)Draw(context);
    for (u32 i = 0; i < GetChildCount(); ++i) {
        if (!GetChild(i)->DrawTree(context)) {
            return false;
        }
    }
    return true;
}

void CPicturePane::SetVertexColorInTree(u32 corner, u32 colour) {
    SetVertexColor(corner, colour);
    for (u32 i = 0; i < GetChildCount(); ++i) {
        CPane* child = GetChild(i);
        if (child->GetCornerCount() == 4 && corner < 4) {
            child->SetColor(corner, colour);
        }
        if (child->GetPaneType() == E_PANE_KIND_PICTURE ||
            child->GetPaneType() == E_PANE_KIND_EFFECT_PICTURE) {
            static_cast<CPicturePane*>(child)->SetVertexColorInTree(corner, colour);
        }
    }
}

STexturePoint CPicturePane::GetTexCoord(u32 texture, u32 corner) const {
    const SPaneMaterial* material = const_cast<CPicturePane*>(this)->GetMaterial(0);
    if (!material || texture >= material->textures.size() || corner >= 4) {
        return kUnitQuad[corner & 3];
    }
    const S_VECTOR2& point = material->textures[texture].coords[corner];
    return STexturePoint{point.x, point.y};
}

void CPicturePane::SetTexCoord(u32 texture, u32 corner, STexturePoint point) {
    SPaneMaterial* material = GetMaterial(0);
    if (!material || texture >= material->textures.size() || corner >= 4) {
        return;
    }
    material->textures[texture].coords[corner] = S_VECTOR2{point.u, point.v};
}

STexturePoint CPicturePane::GetTransformedTexCoord(u32 texture, u32 corner) const {
    const STexturePoint point = GetTexCoord(texture, corner);
    if (texture < 3 && m_textures[texture].kind == kTextureRefRegion && m_textures[texture].object) {
        return static_cast<const CTextureRegion*>(m_textures[texture].object)->TextureToRegion(point);
    }
    return point;
}

void CPicturePane::SetTransformedTexCoord(u32 texture, u32 corner, STexturePoint point) {
    if (texture < 3 && m_textures[texture].kind == kTextureRefRegion && m_textures[texture].object) {
        point = static_cast<const CTextureRegion*>(m_textures[texture].object)->RegionToTexture(point);
    }
    SetTexCoord(texture, corner, point);
}

STintRecord* CPicturePane::GetTintRecord(u32 material) {
    SPaneMaterial* record = material == 0 ? GetMaterial(0) : nullptr;
    return record ? &record->tint : nullptr;
}

S_VECTOR2* CPicturePane::GetScalePair(u32 material) {
    SPaneMaterial* record = material == 0 ? GetMaterial(0) : nullptr;
    return record ? &record->scalePair : nullptr;
}

const CTextureRef* CPicturePane::GetTexture(u32 material, u32 texture) const {
    if (material != 0 || texture >= GetTextureCount()) {
        return nullptr;
    }
    return &m_textures[texture];
}

bool CPicturePane::SetTexture(u32 texture, const CTextureSource& source) {
    if (texture >= GetTextureCount()) {
        return false;
    }
    CTextureRef& reference = m_textures[texture];
    reference.Release();
    reference.Init();
    source.MakeReference(&reference, GetLayout());
    return true;
}

bool CPicturePane::SetTextureProperty(const char* name, u32 texture, const CTextureSource* source, u32 id) {
    if (!name || texture >= GetTextureCount()) {
        return false;
    }
    if (std::strcmp(name, "TextureHandle") == 0) {
        return source && SetTexture(texture, *source);
    }
    if (std::strcmp(name, "TextureHandleByID") == 0 && id <= 0xFFFF) {
        GetMaterial(0)->textures[texture].textureIndex = static_cast<u16>(id);
        return true;
    }
    return false;
}

void CPicturePane::SetTextureCount(u32 count) {
    SPaneMaterial* material = GetMaterial(0);
    if (!material) {
        return;
    }
    const u32 wanted = count < 3 ? count : 3u;
    for (u32 t = wanted; t < material->textures.size() && t < 3; ++t) {
        m_textures[t].Release();
        m_textures[t].Init();
    }
    material->textures.resize(wanted);
}

u32 CPicturePane::GetTextureCount() const {
    const SPaneMaterial* material = const_cast<CPicturePane*>(this)->GetMaterial(0);
    if (!material) {
        return 0;
    }
    return material->textures.size() < 3 ? static_cast<u32>(material->textures.size()) : 3u;
}

STextureTransform* CPicturePane::GetTextureTransform(u32 texture) {
    SPaneMaterial* material = GetMaterial(0);
    if (!material || texture >= material->textures.size()) {
        return nullptr;
    }
    return &material->textures[texture].transform;
}

u32 CPicturePane::GetDrawVertexBytes() const {
    return 4 * GetLayoutSettings().drawBufferCount;
}

u32 CPicturePane::GetDrawDataBytes() const {
    const u32 snapshot = m_drawData ? m_drawData->GetSnapshotSize() : 0;
    const u32 record = m_adapter ? m_adapter->GetDrawRecordSize() : 0;
    return snapshot + record;
}

// ---------------------------------------------------------------------------------------------------
// Effect picture pane

CEffectPicturePane* CEffectPicturePane::Create(const char* name, const char* userName, s16 width,
                                               s16 height) {
    if (!name) {
        return nullptr;
    }
    auto* pane = new (std::nothrow) CEffectPicturePane(name, userName);
    if (pane) {
        pane->SetSize(width, height);
        pane->AddReference();
    }
    return pane;
}

u32 CEffectPicturePane::GetAllocationSize(const char* name, const char* userName) {
    return PaneBlockSize(sizeof(CEffectPicturePane), name, userName);
}

CEffectPicturePane::CEffectPicturePane(const char* name, const char* userName)
    : CPicturePane(name, userName, E_PANE_KIND_EFFECT_PICTURE) {
    m_effectAdapter = new (std::nothrow) CEffectMaterialAdapter(GetMaterialAdapter());
}

CEffectPicturePane::~CEffectPicturePane() {
    ReleaseContents();
}

void CEffectPicturePane::ReleaseContents() {
    delete m_effectAdapter; // clears the material adapter's pane
    m_effectAdapter = nullptr;
    CPicturePane::ReleaseContents();
}

void CEffectPicturePane::UpdateDrawState(const S_VECTOR4* viewPoint) {
    CPicturePane::UpdateDrawState(viewPoint);
    m_effect.time += 1.0f;
}

void CEffectPicturePane::ApplyKindValue(u32 material, u16 code, float value) {
    if (code == 74) {
        m_effect.strength = value; // one record whatever the binding's material
        return;
    }
    CPicturePane::ApplyKindValue(material, code, value);
}

} // namespace qhgl::scl
