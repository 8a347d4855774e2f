// The plain material record, the material override, the quad geometry with its snapshot copies, the
// sprite, and the quad writer geometries use through their geometry context.
#include "engine/layout/draw_material.h"

#include <cstring>
#include <new>

#include "engine/core/allocator.h"
#include "engine/core/math/matrix.h"
#include "engine/layout/allocator_holder.h"
#include "engine/layout/layout_render_target.h"
#include "engine/layout/layout_utilities.h"

namespace qhgl::scl {

namespace {
constexpr u32 kWhite = 0xFFFFFFFFu;
constexpr u32 Align16(u32 bytes) {
    return (bytes + 15u) & ~15u;
}
} // namespace

bool AddQuads(SLayoutGeometryContext* context, float width, float height, u8 origin,
              const float coords[3][4][2], const u32 colours[4]) {
    if (!context || !context->list || !context->list->GetStream()) {
        return false;
    }
    SShapeDrawRecord counts;
    CShapeWriter writer(context->list->GetStream(), &counts, context->list->ConvertsColours());
    if (!writer.WriteQuad(width, height, origin, coords, colours)) {
        return false;
    }
    if (context->record) {
        context->record->vertexCount = counts.vertexCount;
        context->record->indexCount = counts.indexCount;
    }
    return true;
}

void CMaterialRecord::Reset() {
    colorBlock = SMaterialColorBlock{};
    std::memset(stateBlock, 0, sizeof(stateBlock));
    for (SMaterialTextureRecord& texture : textures) {
        texture = SMaterialTextureRecord{};
    }
    textureExtra[0] = textureExtra[1] = 0.0f;
    matrixPointer = &matrix;
    drawKind = kDrawKindQuads;
    option17 = 0;
    effectMode = kEffectBatched;
    textureCount = 0;
    paneSwitch = 1;
    maskFlag = 0;
    option19 = 0;
    maskIndex = -1;
    MatrixIdentity(&matrix);
}

CMaterialRecord::CMaterialRecord(const CMaterialRecord& source) : IDrawMaterial() {
    *this = source;
}

CMaterialRecord& CMaterialRecord::operator=(const CMaterialRecord& source) {
    if (this == &source) {
        return *this;
    }
    colorBlock = source.colorBlock;
    std::memcpy(stateBlock, source.stateBlock, sizeof(stateBlock));
    for (u32 i = 0; i < kMaterialTextureLimit; ++i) {
        textures[i] = source.textures[i];
    }
    textureExtra[0] = source.textureExtra[0];
    textureExtra[1] = source.textureExtra[1];
    drawKind = source.drawKind;
    option17 = source.option17;
    effectMode = source.effectMode;
    textureCount = source.textureCount;
    paneSwitch = source.paneSwitch;
    maskFlag = source.maskFlag;
    option19 = source.option19;
    maskIndex = source.maskIndex;
    matrix = source.matrix;
    matrixPointer = source.matrixPointer == &source.matrix ? &matrix : source.matrixPointer;
    return *this;
}

IDrawMaterial* CMaterialRecord::CopyTo(void* storage) const {
    if (!storage) {
        return nullptr;
    }
    auto* copy = new (storage) CMaterialRecord(*this);
    copy->matrix = matrixPointer ? *matrixPointer : matrix;
    copy->matrixPointer = &copy->matrix;
    copy->SetMaskIndex(maskIndex);
    return copy;
}

void CMaterialRecord::CollectTextures(ITextureCollector* collector) const {
    for (u32 i = 0; i < textureCount && i < kMaterialTextureLimit; ++i) {
        if (textures[i].texture) {
            collector->AddTexture(textures[i]);
        }
    }
}

void CMaterialRecord::GetStateBlock(u8 out[8]) const {
    std::memcpy(out, stateBlock, sizeof(stateBlock));
}

void CMaterialRecord::GetTextureRecord(u32 index, SMaterialTextureRecord* out) const {
    *out = index < kMaterialTextureLimit ? textures[index] : SMaterialTextureRecord{};
}

CMaterialOverride::CMaterialOverride(IDrawMaterial* inner) : m_inner(inner) {
    MatrixIdentity(&m_matrix);
}

float CMaterialOverride::GetAlpha() const {
    u8 state[8];
    GetStateBlock(state);
    return static_cast<float>(state[7]) / 255.0f;
}

void CMaterialOverride::GetTextureRecord(u32 index, SMaterialTextureRecord* out) const {
    (void)index;
    *out = m_texture;
}

namespace {

// The sprite's corner coordinates as three sets (the first n filled), flipped when asked.
void SpriteCoords(const CSprite& sprite, u32 count, bool flip, float out[3][4][2]) {
    std::memset(out, 0, sizeof(float) * 3 * 4 * 2);
    for (u32 set = 0; set < count && set < kMaterialTextureLimit; ++set) {
        std::memcpy(out[set], sprite.texCoords, sizeof(sprite.texCoords));
        if (flip) {
            SwapHalves(out[set]);
        }
    }
}

} // namespace

bool CQuadGeometry::BuildVertices(SLayoutGeometryContext* context) {
    float coords[3][4][2];
    if (m_isSnapshot) {
        if (!m_snapshot || m_snapshot->kind != 4) {
            return false;
        }
        std::memset(coords, 0, sizeof(coords));
        std::memcpy(coords, m_snapshot->coords, sizeof(float) * 8 * m_snapshot->textureCount);
        return AddQuads(context, static_cast<float>(m_snapshot->size[0]),
                        static_cast<float>(m_snapshot->size[1]), m_snapshot->origin, coords,
                        m_snapshot->colours);
    }
    const u32 count = m_sprite->GetMaterialTextureCount();
    SpriteCoords(*m_sprite, count, m_flip != 0, coords);
    const u32 white[4] = {kWhite, kWhite, kWhite, kWhite};
    return AddQuads(context, static_cast<float>(m_sprite->size[0]), static_cast<float>(m_sprite->size[1]),
                    m_sprite->origin, coords, white);
}

u32 CQuadGeometry::GetCopySize() const {
    const u32 textures = m_sprite ? m_sprite->GetMaterialTextureCount() : 0;
    return Align16(static_cast<u32>(sizeof(CQuadGeometry)) + Align16(sizeof(SSnapshot)) + 32u * textures);
}

IDrawGeometry* CQuadGeometry::CopyTo(void* storage) const {
    if (!storage || !m_sprite) {
        return nullptr;
    }
    auto* copy = new (storage) CQuadGeometry(m_sprite);
    auto* snapshot = reinterpret_cast<SSnapshot*>(static_cast<u8*>(storage) + Align16(sizeof(CQuadGeometry)));
    std::memset(snapshot, 0, sizeof(SSnapshot));
    snapshot->size[0] = m_sprite->size[0];
    snapshot->size[1] = m_sprite->size[1];
    snapshot->kind = 4;
    const u32 count = m_sprite->GetMaterialTextureCount();
    snapshot->textureCount = static_cast<u8>(count < kMaterialTextureLimit ? count : kMaterialTextureLimit);
    snapshot->origin = m_sprite->origin;
    for (u32& colour : snapshot->colours) {
        colour = kWhite;
    }
    SpriteCoords(*m_sprite, snapshot->textureCount, m_flip != 0, snapshot->coords);
    copy->m_snapshot = snapshot;
    copy->m_isSnapshot = 1;
    copy->m_flip = m_flip;
    return copy;
}

CSprite* CSprite::Create(IMemoryAllocator* allocator) {
    if (!allocator) {
        return nullptr;
    }
    const u32 spriteBytes = Align16(sizeof(CSprite));
    const u32 geometryBytes = Align16(sizeof(CQuadGeometry));
    const AllocationTag tag(kLayoutAllocationTag);
    void* block =
        allocator->AllocateAligned(spriteBytes + geometryBytes + Align16(sizeof(CMaterialRecord)), 16, &tag);
    if (!block) {
        return nullptr;
    }
    u8* bytes = static_cast<u8*>(block);
    auto* sprite = new (bytes) CSprite(allocator);
    sprite->m_geometry = new (bytes + spriteBytes) CQuadGeometry(sprite);
    sprite->m_material = new (bytes + spriteBytes + geometryBytes) CMaterialRecord();
    CMaterialRecord& material = *sprite->m_material;
    material.effectMode = kEffectMaskWriter;
    material.paneSwitch = 0;
    material.colorBlock = SMaterialColorBlock{0, kWhite, 1.0f, 1.0f};
    const u8 state[8] = {0x00, 0x44, 0x55, 0x00, 0x07, 0x00, 0x00, 0xFF};
    std::memcpy(material.stateBlock, state, sizeof(state));
    sprite->m_built = true;
    sprite->AddReference();
    return sprite;
}

void CSprite::DeleteThis() {
    IMemoryAllocator* allocator = m_allocator;
    m_material->~CMaterialRecord();
    m_geometry->~CQuadGeometry();
    this->~CSprite();
    if (allocator) {
        allocator->Free(this);
    }
}

bool CSprite::Submit(ILayoutRenderTarget* target) {
    if (!target || !m_built) {
        return false;
    }
    return target->AddDrawItem(m_geometry, m_material, true, &maskIndex);
}

void CSprite::SetTexture(ILayoutTexture* texture) {
    SMaterialTextureRecord& record = m_material->textures[0];
    record.texture = texture;
    record.colorBlend = 4;
    record.alphaBlend = 0;
    m_material->textureCount = texture ? 1 : 0;
}

void CSprite::SetTexCoords(const float coords[8]) {
    std::memcpy(texCoords, coords, sizeof(texCoords));
}

void CSprite::UpdateMatrix() {
    S_QUATERNION rotationQuaternion;
    QuaternionFromEulerDegrees(&rotationQuaternion, &rotation);
    const S_VECTOR4 scale{1.0f, 1.0f, 1.0f, 0.0f};
    MatrixFromScaleQuaternionTranslation(m_material->GetMatrix(), &scale, &rotationQuaternion, &translation);
}

} // namespace qhgl::scl
