// Texture kinds that take their contents from other objects: "Static" (one texture of a texture-set
// resource), "StaticForSLE" (a 2D texture filled once from a colour image resource) and "Video" (a texture
// fed by a movie player or a fixed source texture object).
#pragma once

#include <cstdint>

#include "engine/gfx/renderresource/render_resource_kind.h"

namespace qhgl {
struct S_TEXTURE;
}

namespace wexo::impl_qhgl {

inline constexpr std::uint32_t kStaticForSLEKindHash = 0xA51E3D31u;
inline constexpr std::uint32_t kVideoTextureKindHash = 0xBBC7BF3Du;
// The framework object a "Video" texture shows while no player drives it.
inline constexpr std::uint32_t kVideoSourceObjectNameHash = 0x79A772A5u;

// The instance of a texture-set resource as "Static" reads it: its render value of kind 20 whose element
// is the texture set.
struct STextureSetResource {
    S_RENDER_RESOURCE* value;
};

// The image of a colour resource as "StaticForSLE" reads it (its instance's first field points at it).
struct SColourImage {
    std::uint16_t width;
    std::uint16_t height;
    const std::uint8_t* pixels; // rows of width x 4 bytes, packed
    std::uint32_t flags;        // bits 0, 2 and 3 set: ready to copy
    std::uint32_t format;       // 0: four bytes per pixel
};
struct SColourResource {
    const SColourImage* image;
};

// Why a "StaticForSLE" fill copied nothing (its texture keeps what it had).
enum class E_SLE_FILL_RESULT : std::uint8_t {
    Copied,
    AlreadyFilled,
    SourceNotReady, // the fill is tried again later
    NoTexture,
    LockFailed,
    ImageNotReady, // flag bits or format do not fit
    ImageTooLarge, // the image does not fit the texture
};

// The record of texture `index` (bit 31 ignored) of the texture set a texture-set resource's instance
// holds; null without an instance, a kind-20 value or a texture set, or for an index beyond the set.
const qhgl::S_TEXTURE* FindSetTexture(const void* instance, std::uint32_t index);

class CStaticForSLETextureResource;
// Runs the fill of a "StaticForSLE" holder; the screen-layout renderer calls it before it draws a texture
// that is not filled yet.
E_SLE_FILL_RESULT FillStaticForSLE(CEngine* engine, CStaticForSLETextureResource* holder);
bool IsStaticForSLEFilled(const CStaticForSLETextureResource* holder);

// A movie player that drives "Video" textures: its current frame and the slot it writes to.
class IVideoFramePlayer {
public:
    virtual ~IVideoFramePlayer() = default;
    // The current frame's record; null when there is none.
    virtual const qhgl::S_TEXTURE* GetCurrentFrameRecord() = 0;
    virtual void SetHolderSlot(std::uint64_t* slot) = 0;
};
class CVideoTextureResource;
// Takes the player's current frame, or (without a player, when a refresh is due) the source texture, into
// the holder's record with the kind's sampling settings.
void RefreshVideoTexture(CVideoTextureResource* holder, IVideoFramePlayer* player);

// Registers "Static", "StaticForSLE" and "Video" (after the "Texture" category).
ResultWord RegisterStaticTextureKinds(CEngine* engine);

} // namespace wexo::impl_qhgl
