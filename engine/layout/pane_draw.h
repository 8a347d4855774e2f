// What panes hand to the frame's draw list: the draw-data builder that writes a pane's vertices (live or
// from a snapshot), the material adapter the layout shader reads blending and textures through, the draw
// context that collects them, and the library-wide settings that size the draw buffers.
#pragma once

#include "engine/core/types.h"

namespace qhgl::scl {

class CShapeWriter;
struct CTextureRef;

// Writes a pane's vertices for the frame. A snapshot copies the drawing state into a caller block so
// the pane may change while an earlier frame is still being drawn.
class IPaneDrawData {
public:
    virtual ~IPaneDrawData() = default;
    virtual bool WriteDrawData(CShapeWriter* writer) = 0;
    virtual bool IsReady() const = 0;
    // Builds a snapshot in destination (16-byte aligned, GetSnapshotSize bytes) and returns the builder
    // that now lives there, or null.
    virtual IPaneDrawData* MakeSnapshot(void* destination) = 0;
    virtual u32 GetSnapshotSize() const = 0;
};

// Hears the textures of a pane (the layout shader binds them).
class ITextureReceiver {
public:
    virtual ~ITextureReceiver() = default;
    virtual void ReceiveTexture(u32 index, const CTextureRef& texture) = 0;
};

// The effect block of effect pictures: mode, strength, time and three constants of the effect shader.
struct SEffectParameters {
    s32 mode = 0;
    float strength = 1.0f;
    float time = 0.0f;
    float constants[3] = {90.0f, 0.0009f, 0.3f};
};
static_assert(sizeof(SEffectParameters) == 24);

// The record an adapter's BuildDrawRecord writes: what the layout shader needs of the material.
struct SPaneMaterialRecord {
    s32 shaderKind = -1;
    s32 userValue = -1;
    u8 blend[4] = {};
    u16 blendWord = 0;
    u8 alpha = 255;
    u8 textureCount = 0;
};
static_assert(sizeof(SPaneMaterialRecord) == 16);

struct SEffectMaterialRecord {
    SPaneMaterialRecord material;
    SEffectParameters effect;
};
static_assert(sizeof(SEffectMaterialRecord) == 40);

// How the layout shader sees a pane's material.
class IPaneMaterialAdapter {
public:
    virtual ~IPaneMaterialAdapter() = default;
    virtual bool IsActive() const = 0;
    virtual u32 GetPassMask() const = 0;
    virtual bool IsDefaultStateOff() const = 0;
    virtual s32 GetUserValue() const = 0;
    virtual void SetUserValue(s32 value) = 0;
    // 0 the picture kind, 4 the effect kind, -1 none.
    virtual s32 GetShaderKind() const = 0;
    virtual u32 GetDrawRecordSize() const = 0;
    // Writes GetDrawRecordSize bytes; false when there is nothing to describe.
    virtual bool BuildDrawRecord(void* record) const = 0;
    virtual bool IsScreenEffect() const = 0;
    virtual u32 GetTextureCount() const = 0;
    // Null for an index without a texture.
    virtual const CTextureRef* GetTexture(u32 index) const = 0;
    virtual void RegisterTextures(ITextureReceiver* receiver) const { (void)receiver; }
    virtual s32 GetEffectMode() const { return 0; }
    virtual bool CopyEffectParameters(SEffectParameters* out) const {
        (void)out;
        return false;
    }
};

// The frame's draw list as panes see it.
class CDrawContext {
public:
    virtual ~CDrawContext() = default;
    // True when the item was taken.
    virtual bool AddItem(IPaneDrawData* builder, IPaneMaterialAdapter* adapter, bool ownerMode,
                         u32 reserved) = 0;
    virtual void RemoveLastItem() = 0;
    // A region of the text atlas: its top-left corner, or false when the atlas has no room (or none).
    virtual bool AllocateAtlasRegion(s32 width, s32 height, s32* x, s32* y) {
        (void)width;
        (void)height;
        (void)x;
        (void)y;
        return false;
    }
    virtual void GetAtlasSize(s32* width, s32* height) const {
        *width = 0;
        *height = 0;
    }
    // Renders text command batches into a target texture (the batch ends are command counts); true when
    // taken. Without a text renderer behind the context: false.
    virtual bool RenderTextCommands(void* target, const void* style, const void* commands, u32 commandCount,
                                    const u8* data, u32 dataCount, const u32* batchEnds, u32 batchCount) {
        (void)target;
        (void)style;
        (void)commands;
        (void)commandCount;
        (void)data;
        (void)dataCount;
        (void)batchEnds;
        (void)batchCount;
        return false;
    }
};

// The layout library's global settings. The draw-buffer count is the layout vertex size (40, or 44 with
// the vertex weight): a quad needs four vertices of it.
struct CLayoutSettings {
    bool sharedAtlas = false;
    u32 drawBufferCount = 40;
};
CLayoutSettings& GetLayoutSettings();

} // namespace qhgl::scl
