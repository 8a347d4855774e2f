// Texture regions, texture references and texture sources.
#include "engine/layout/texture_region.h"

#include <cmath>
#include <cstring>
#include <new>

#include "engine/layout/allocator_holder.h"

namespace qhgl::scl {

CTextureRegion* CTextureRegion::Allocate(IMemoryAllocator* allocator, const char* name,
                                         const STexturePoint corners[4]) {
    if (!allocator) {
        return nullptr;
    }
    const size_t length = name ? std::strlen(name) : 0;
    const AllocationTag tag(kLayoutAllocationTag);
    void* memory = allocator->AllocateCleared(sizeof(CTextureRegion) + length + 1, &tag);
    if (!memory) {
        return nullptr;
    }
    auto* region = new (memory) CTextureRegion();
    region->m_allocator = allocator;
    region->m_name = reinterpret_cast<char*>(region + 1);
    if (length) {
        std::memcpy(region->m_name, name, length);
    }
    region->m_name[length] = '\0';
    if (corners) {
        for (u32 i = 0; i < 4; ++i) {
            region->m_corners[i] = corners[i];
        }
    }
    region->AddReference();
    return region;
}

CTextureRegion* CTextureRegion::Create(IMemoryAllocator* allocator, const char* name, ILayoutTexture* texture,
                                       const STexturePoint corners[4]) {
    CTextureRegion* region = Allocate(allocator, name, corners);
    if (region) {
        region->SetUncountedTexture(texture);
    }
    return region;
}

CTextureRegion* CTextureRegion::Create(IMemoryAllocator* allocator, const char* name, CTextureHolder* holder,
                                       const STexturePoint corners[4]) {
    CTextureRegion* region = Allocate(allocator, name, corners);
    if (region && holder) {
        region->SetTextureHolder(holder);
    }
    return region;
}

CTextureRegion::~CTextureRegion() {
    if (m_allocator && m_holder) {
        m_holder->Release();
    }
    ResetCorners();
    m_name = nullptr;
    m_holder = nullptr;
    m_texture = nullptr;
    m_rawTexture = 0;
    m_sizeKnown = 0;
    m_pixelWidth = 0;
    m_pixelHeight = 0;
}

void CTextureRegion::DeleteThis() {
    IMemoryAllocator* allocator = m_allocator;
    this->~CTextureRegion();
    if (allocator) {
        allocator->Free(this);
    }
}

void CTextureRegion::ResetCorners() {
    m_corners[0] = {0, 0};
    m_corners[1] = {1, 0};
    m_corners[2] = {0, 1};
    m_corners[3] = {1, 1};
}

ILayoutTexture* CTextureRegion::GetTexture() const {
    return m_holder ? m_holder->GetTexture() : m_texture;
}

void CTextureRegion::GetPixelSize(s32* width, s32* height) {
    if (!m_sizeKnown) {
        const ILayoutTexture* texture =
            m_rawTexture ? m_texture : (m_holder ? m_holder->GetTexture() : nullptr);
        const float w = texture ? static_cast<float>(texture->GetWidth()) : 0.0f;
        const float h = texture ? static_cast<float>(texture->GetHeight()) : 0.0f;
        m_pixelWidth =
            static_cast<s32>(std::fabs(w * m_corners[kTopRight].u - w * m_corners[kTopLeft].u) + 0.5f);
        m_pixelHeight =
            static_cast<s32>(std::fabs(h * m_corners[kBottomLeft].v - h * m_corners[kTopLeft].v) + 0.5f);
        m_sizeKnown = 1;
    }
    *width = m_pixelWidth;
    *height = m_pixelHeight;
}

STexturePoint CTextureRegion::RegionToTexture(STexturePoint point) const {
    const STexturePoint& tl = m_corners[kTopLeft];
    return {tl.u + (m_corners[kTopRight].u - tl.u) * point.u,
            tl.v + (m_corners[kBottomLeft].v - tl.v) * point.v};
}

STexturePoint CTextureRegion::TextureToRegion(STexturePoint point) const {
    const STexturePoint& tl = m_corners[kTopLeft];
    return {(point.u - tl.u) / (m_corners[kTopRight].u - tl.u),
            (point.v - tl.v) / (m_corners[kBottomLeft].v - tl.v)};
}

void CTextureRegion::SetName(const char* name) {
    if (!name || !m_name) {
        return;
    }
    const size_t length = std::strlen(name);
    if (length <= std::strlen(m_name)) {
        std::memcpy(m_name, name, length + 1);
    }
}

void CTextureRegion::SetUncountedTexture(ILayoutTexture* texture) {
    m_texture = texture;
    m_rawTexture = 1;
}

void CTextureRegion::SetTextureHolder(CTextureHolder* holder) {
    if (!holder) {
        return;
    }
    holder->AddReference();
    m_holder = holder;
    m_texture = holder->GetTexture();
    m_rawTexture = 0;
}

void CTextureRef::Init() {
    kind = kTextureRefNone;
    object = nullptr;
    owner = nullptr;
    index = 0xFFFF;
}

void CTextureRef::InitWithIndex(u16 slot) {
    Init();
    index = slot;
}

void CTextureRef::Release() {
    if (kind == kTextureRefHolder && object) {
        static_cast<CTextureHolder*>(object)->Release();
    } else if (kind == kTextureRefRegion && object) {
        static_cast<CTextureRegion*>(object)->Release();
    }
    Init();
}

void CTextureSource::Assign(ILayoutTexture* texture) {
    if (IsEmpty() && texture) {
        object = texture;
        holdsUncounted = 1;
    }
}

void CTextureSource::Assign(CTextureHolder* holder) {
    if (IsEmpty() && holder) {
        holder->AddReference();
        object = holder;
        holdsHolder = 1;
    }
}

void CTextureSource::Assign(CTextureRegion* region) {
    if (IsEmpty() && region) {
        region->AddReference();
        object = region;
        holdsRegion = 1;
    }
}

void CTextureSource::Assign(const CTextureRef& reference) {
    switch (reference.kind) {
    case kTextureRefHolder:
        Assign(static_cast<CTextureHolder*>(reference.object));
        break;
    case kTextureRefRegion:
        Assign(static_cast<CTextureRegion*>(reference.object));
        break;
    case kTextureRefUncounted:
        Assign(static_cast<ILayoutTexture*>(reference.object));
        break;
    default:
        break;
    }
}

void CTextureSource::Release() {
    if (holdsHolder && object) {
        static_cast<CTextureHolder*>(object)->Release();
    } else if (holdsRegion && object) {
        static_cast<CTextureRegion*>(object)->Release();
    }
    holdsHolder = holdsRegion = holdsUncounted = 0;
    object = nullptr;
}

void CTextureSource::MakeReference(CTextureRef* reference, CLayout* owner) const {
    if (holdsHolder) {
        static_cast<CTextureHolder*>(object)->AddReference();
        reference->kind = kTextureRefHolder;
        reference->object = object;
    } else if (holdsUncounted) {
        reference->kind = kTextureRefUncounted;
        reference->object = object;
    } else if (holdsRegion) {
        static_cast<CTextureRegion*>(object)->AddReference();
        reference->kind = kTextureRefRegion;
        reference->object = object;
    }
    reference->owner = owner;
}

} // namespace qhgl::scl
