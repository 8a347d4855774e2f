// Texture regions and the two value types that pass and keep texture references: a region is a named
// rectangle of a texture given by its four corners' texture coordinates, so panes share atlases and
// layouts' named textures can be replaced at run time.
#pragma once

#include "engine/core/allocator.h"
#include "engine/core/resource.h"

namespace qhgl::scl {

// What the layout library needs of a texture object: its size.
class ILayoutTexture {
public:
    virtual ~ILayoutTexture() = default;
    virtual u16 GetWidth() const = 0;
    virtual u16 GetHeight() const = 0;
};

// A counted holder of one texture object (the graphics side provides them).
class CTextureHolder : public CResource {
public:
    virtual ILayoutTexture* GetTexture() const = 0;
};

struct STexturePoint {
    float u;
    float v;
};

class CTextureRegion : public CResource {
public:
    // Corner order.
    static constexpr u32 kTopLeft = 0;
    static constexpr u32 kTopRight = 1;
    static constexpr u32 kBottomLeft = 2;
    static constexpr u32 kBottomRight = 3;

    // A region with count 1 and its name in one zero-filled allocation over a texture that is not
    // counted (render targets) or a counted holder (one count taken); null when the allocator fails.
    static CTextureRegion* Create(IMemoryAllocator* allocator, const char* name, ILayoutTexture* texture,
                                  const STexturePoint corners[4]);
    static CTextureRegion* Create(IMemoryAllocator* allocator, const char* name, CTextureHolder* holder,
                                  const STexturePoint corners[4]);

    ~CTextureRegion() override;
    void DeleteThis() override;

    const char* GetName() const { return m_name; }
    // The region's size in pixels, computed on the first call and kept even if the corners change.
    void GetPixelSize(s32* width, s32* height);
    // A point given in 0..1 inside the region to texture coordinates, and back.
    STexturePoint RegionToTexture(STexturePoint point) const;
    STexturePoint TextureToRegion(STexturePoint point) const;
    STexturePoint GetCorner(u32 index) const { return m_corners[index & 3]; }
    void SetCorner(u32 index, STexturePoint point) { m_corners[index & 3] = point; }
    // Copies a name no longer than the stored one over it; a longer name is ignored.
    void SetName(const char* name);
    void SetUncountedTexture(ILayoutTexture* texture);
    // Takes a count on the holder; for a region without one (an earlier holder is not released).
    void SetTextureHolder(CTextureHolder* holder);
    CTextureHolder* GetTextureHolder() const { return m_holder; }
    ILayoutTexture* GetTexture() const;

private:
    CTextureRegion() = default;
    static CTextureRegion* Allocate(IMemoryAllocator* allocator, const char* name,
                                    const STexturePoint corners[4]);
    void ResetCorners();

    char* m_name = nullptr;
    STexturePoint m_corners[4] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    ILayoutTexture* m_texture = nullptr;
    CTextureHolder* m_holder = nullptr;
    IMemoryAllocator* m_allocator = nullptr;
    u8 m_rawTexture = 0;
    u8 m_sizeKnown = 0;
    s32 m_pixelWidth = 0;
    s32 m_pixelHeight = 0;
};

// What a texture reference names.
inline constexpr s32 kTextureRefNone = -1;
inline constexpr s32 kTextureRefUncounted = 0;
inline constexpr s32 kTextureRefHolder = 1;
inline constexpr s32 kTextureRefRegion = 2;

class CLayout;

// A kept texture reference; kinds 1 and 2 hold one count on their object. Plain value: Release it
// before dropping it.
struct CTextureRef {
    s32 kind = kTextureRefNone;
    void* object = nullptr;
    CLayout* owner = nullptr;
    u16 index = 0xFFFF;

    void Init();
    void InitWithIndex(u16 slot);
    void Release();
};

// A texture handed to a reference or to a layout's texture entry; a counted object holds one count.
struct CTextureSource {
    void* object = nullptr;
    u8 holdsHolder = 0;
    u8 holdsRegion = 0;
    u8 holdsUncounted = 0;

    CTextureSource() = default;
    explicit CTextureSource(ILayoutTexture* texture) { Assign(texture); }
    explicit CTextureSource(CTextureHolder* holder) { Assign(holder); }
    explicit CTextureSource(CTextureRegion* region) { Assign(region); }
    explicit CTextureSource(const CTextureRef& reference) { Assign(reference); }
    CTextureSource(const CTextureSource&) = delete;
    CTextureSource& operator=(const CTextureSource&) = delete;
    ~CTextureSource() {
        Release();
        Clear();
    }

    bool IsEmpty() const { return !holdsHolder && !holdsRegion && !holdsUncounted; }
    // All zero; no count is given back.
    void Clear() {
        object = nullptr;
        holdsHolder = holdsRegion = holdsUncounted = 0;
    }
    // Each applies only to an empty source.
    void Assign(ILayoutTexture* texture);
    void Assign(CTextureHolder* holder);
    void Assign(CTextureRegion* region);
    void Assign(const CTextureRef& reference);
    // Gives back a counted object's count and clears the flag and the object.
    void Release();
    // Writes kind and object into the reference (holder, then uncounted texture, then region; counted
    // kinds take one more count) and the owner; an empty source leaves kind and object as they were.
    void MakeReference(CTextureRef* reference, CLayout* owner) const;
};

} // namespace qhgl::scl
