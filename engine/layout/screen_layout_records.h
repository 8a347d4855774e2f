// Record layouts of screen-layout files at their newest forms (version "0052" and later for panes and
// animations, "0055" and later for bindings). Offsets are those on disk; records are copied with memcpy.
#pragma once

#include <bit>
#include <cstddef>

#include "engine/core/types.h"

namespace qhgl::scl {

static_assert(std::endian::native == std::endian::little, "records are copied as stored on disk");

struct S_SCL_TEXTURE_RECORD {
    u16 unread;
    u16 nameItem;
    u8 flags; // bit 0: the texture entry's flag
    u8 unread2[3];
};
static_assert(sizeof(S_SCL_TEXTURE_RECORD) == 8);

struct S_SCL_PANE_RECORD {
    u16 id;
    u16 nameItem;
    u32 flags; // bit 0: visible
    float translation[3];
    float rotation[4]; // quaternion x, y, z, w
    float scale[2];
    s16 width;
    s16 height;
    u8 basePosition;
    u8 afterBasePosition;
    s16 parent; // negative: no parent
    u16 curveBindingCapacity;
    u16 childCapacity;
    s8 kind;
    u8 unread;
    u16 userNameItem; // 0xFFFF: none
    u8 unread2[4];
};
static_assert(sizeof(S_SCL_PANE_RECORD) == 64);
static_assert(offsetof(S_SCL_PANE_RECORD, scale) == 36 && offsetof(S_SCL_PANE_RECORD, parent) == 50);
static_assert(offsetof(S_SCL_PANE_RECORD, kind) == 56 && offsetof(S_SCL_PANE_RECORD, userNameItem) == 58);

struct S_SCL_COLOR_BLOCK {
    u32 flags; // bit 0: pane flag 0x1, bit 1: pane flag 0x2
    u32 color;
    float alpha; // 0 to 1
    u8 byte4;
    u8 byte5;
    u8 unread[10];
};
static_assert(sizeof(S_SCL_COLOR_BLOCK) == 24);

struct S_SCL_TEXTURE_MAP_REF {
    float scale[2];
    u16 slotTableItem; // 0xFFFF: none
    s8 slotCount;      // 0 to 3
    u8 unread;
};
static_assert(sizeof(S_SCL_TEXTURE_MAP_REF) == 12);

struct S_SCL_TEXTURE_SLOT {
    u16 patternItem; // 0xFFFF: none
    u16 coordsItem;  // required
    u16 textureIndex;
    u8 wrap0;
    u8 wrap1;
    u8 byte2;
    u8 unread[19];
};
static_assert(sizeof(S_SCL_TEXTURE_SLOT) == 28);
inline constexpr u32 kSclMaxTextureSlots = 3;

struct S_SCL_TEXT_BOX_RECORD {
    u32 flags;
    u32 styleValues0To3[4];
    u32 styleValues4And5[2];
    u16 styleShort1;
    u16 styleShort2;
    u16 textItem; // 0xFFFF: none
    u8 styleByte3;
    u8 styleByte1;
    u8 styleByte2;
    u8 styleByte4;
    s8 styleValue6;
    u8 styleSwitch2;
    s16 floatPair[2];
    u32 styleValues8To11[4];
    u32 styleValue12;
    u32 styleValue13;
    u8 styleBytes5To8[4];
    float optionA;
    u16 optionB;
    u16 optionC;
    u8 optionF;
    u8 optionG;
    u16 optionD;
    u32 styleValue7;
};
static_assert(sizeof(S_SCL_TEXT_BOX_RECORD) == 88);
static_assert(offsetof(S_SCL_TEXT_BOX_RECORD, textItem) == 32 &&
              offsetof(S_SCL_TEXT_BOX_RECORD, optionA) == 72);

// Kind data, offsets counted from the start of the whole pane record.
struct S_SCL_NULL_PANE_RECORD {
    S_SCL_PANE_RECORD common;
    S_SCL_COLOR_BLOCK color;
};
static_assert(sizeof(S_SCL_NULL_PANE_RECORD) == 88);

struct S_SCL_PICTURE_PANE_RECORD {
    S_SCL_PANE_RECORD common;
    u32 cornerColors[4];
    S_SCL_COLOR_BLOCK color;
    S_SCL_TEXTURE_MAP_REF textures;
    u32 tint[4];
    u8 unread[12];
};
static_assert(sizeof(S_SCL_PICTURE_PANE_RECORD) == 144);

struct S_SCL_EFFECT_PICTURE_PANE_RECORD {
    S_SCL_PICTURE_PANE_RECORD picture;
    u32 effectValues[4]; // into effect parameter fields 3, 4, 5 and 1
    u8 unread[84];
};
static_assert(sizeof(S_SCL_EFFECT_PICTURE_PANE_RECORD) == 244);

struct S_SCL_TEXT_BOX_PANE_RECORD {
    S_SCL_PANE_RECORD common;
    S_SCL_COLOR_BLOCK color;
    u32 tint[4];
    u8 unread[12];
    S_SCL_TEXT_BOX_RECORD text;
    u8 unread2[20];
};
static_assert(sizeof(S_SCL_TEXT_BOX_PANE_RECORD) == 224);
static_assert(offsetof(S_SCL_TEXT_BOX_PANE_RECORD, text) == 116);

struct S_SCL_WINDOW_PANE_RECORD {
    S_SCL_PANE_RECORD common;
    u32 cornerColors[4];
    S_SCL_COLOR_BLOCK bodyColor;
    S_SCL_COLOR_BLOCK frameColors[9];
    S_SCL_TEXTURE_MAP_REF frameTextures[9];
    struct {
        u32 tint[4];
        u8 unread[12];
    } frameTints[9];
    u32 frame[4];
    s8 frameField4;
    u8 unread[39];
};
static_assert(sizeof(S_SCL_WINDOW_PANE_RECORD) == 736);
static_assert(offsetof(S_SCL_WINDOW_PANE_RECORD, frameTextures) == 320);
static_assert(offsetof(S_SCL_WINDOW_PANE_RECORD, frameTints) == 428);
static_assert(offsetof(S_SCL_WINDOW_PANE_RECORD, frame) == 680);

struct S_SCL_BLUR_PANE_RECORD {
    S_SCL_PANE_RECORD common;
    u32 effectField0;
    u32 effectField1;
    u8 effectByte8;
    u8 unread[31];
    S_SCL_COLOR_BLOCK color;
    u8 unread2[16];
};
static_assert(sizeof(S_SCL_BLUR_PANE_RECORD) == 144);
static_assert(offsetof(S_SCL_BLUR_PANE_RECORD, color) == 104);

struct S_SCL_CYLINDER_PANE_RECORD {
    S_SCL_PANE_RECORD common;
    S_SCL_COLOR_BLOCK color;
    S_SCL_TEXTURE_MAP_REF textures;
    u16 subdivisions[2];
    u8 unread[88];
};
static_assert(sizeof(S_SCL_CYLINDER_PANE_RECORD) == 192);

struct S_SCL_POLYGON_PANE_RECORD {
    S_SCL_PANE_RECORD common;
    S_SCL_COLOR_BLOCK color;
    S_SCL_TEXTURE_MAP_REF textures;
    u32 tint[4];
    u8 unread[12];
    u16 verticesItem;
    u16 indicesItem;
    u32 vertexCount;
    u32 indexCount;
    u16 meshElementCount;
    u8 unread2[86];
};
static_assert(sizeof(S_SCL_POLYGON_PANE_RECORD) == 228);
static_assert(offsetof(S_SCL_POLYGON_PANE_RECORD, verticesItem) == 128);
inline constexpr u32 kSclShapeVertexSize = 40;

// Screen-effect panes (kinds 11, 12, 13): 32-bit values from offset 64.
struct S_SCL_SCREEN_EFFECT_PANE_RECORD {
    S_SCL_PANE_RECORD common;
    u32 values[5];
};

struct S_SCL_GROUP_RECORD {
    u16 nameItem;
    u16 membersItem;
};
static_assert(sizeof(S_SCL_GROUP_RECORD) == 4);

struct S_SCL_ANIMATION_RECORD {
    u16 nameItem;
    u16 groupsItem; // 0xFFFF: none
    u32 flags;
    u16 startFrame;
    u16 endFrame;
    s16 limit[2];
    u16 unread;
    s8 value;
    u8 unread2[25];
};
static_assert(sizeof(S_SCL_ANIMATION_RECORD) == 44);

struct S_SCL_LAYOUT_SETTINGS {
    float valueA;
    float vectorB[3];
    float vectorC[3];
    float vectorD[4];
    float valueE;
    float valueF;
    u32 flags;
    u32 size[2];
    u8 unread[48];
};
static_assert(sizeof(S_SCL_LAYOUT_SETTINGS) == 112);
static_assert(offsetof(S_SCL_LAYOUT_SETTINGS, flags) == 52);

struct S_SCL_ANIMATION_EVENT_RECORD {
    u32 frame;
    u32 value;
    u16 animationIndex;
    u8 kind;
    u8 unread;
    char name[20];
    u8 unread2[40];
};
static_assert(sizeof(S_SCL_ANIMATION_EVENT_RECORD) == 72);

struct S_SCL_CONTROLLER_RECORD {
    u32 setupParameter;
    float vector[3];
    float pair[2];
    u32 word;
    u8 unread[24];
    u16 paneIndex;
    u8 unread2[26];
};
static_assert(sizeof(S_SCL_CONTROLLER_RECORD) == 80);
static_assert(offsetof(S_SCL_CONTROLLER_RECORD, paneIndex) == 52);

struct S_SCL_CURVE_BINDING {
    u32 curveIndex;
    u16 paneIndex;
    u8 unread;
    s8 channel;
    u8 materialIndex;
    u8 unread2[3];
};
static_assert(sizeof(S_SCL_CURVE_BINDING) == 12);

struct S_SCL_CONTROLLER_BINDING {
    u32 curveIndex;
    u16 controllerIndex;
    s8 parameter;
    u8 unread[13];
};
static_assert(sizeof(S_SCL_CONTROLLER_BINDING) == 20);

struct S_SCL_CURVE_RECORD {
    double defaultValue;
    double minimum;
    double maximum;
    u16 keysItem;
    u8 unread[6];
};
static_assert(sizeof(S_SCL_CURVE_RECORD) == 32);

// Files before "0055": one curve together with its pane binding (section 2) or its controller binding
// (section 8).
struct S_SCL_PANE_CURVE_RECORD {
    S_SCL_CURVE_RECORD curve;
    u16 paneIndex;
    u8 unread;
    s8 channel;
    u8 materialIndex;
    u8 unread2[3];
};
static_assert(sizeof(S_SCL_PANE_CURVE_RECORD) == 40);

struct S_SCL_CONTROLLER_CURVE_RECORD {
    S_SCL_CURVE_RECORD curve;
    u16 controllerIndex;
    s8 parameter;
    u8 unread[13];
};
static_assert(sizeof(S_SCL_CONTROLLER_CURVE_RECORD) == 48);

struct S_SCL_CURVE_KEY_RECORD {
    double frame;
    double outTangent[2];
    double inTangent[2];
    double outValue;
    double inValue;
    u8 interpolation; // 1 step, 2 linear, 3 cubic Bezier
    u8 unread[7];
};
static_assert(sizeof(S_SCL_CURVE_KEY_RECORD) == 64);

} // namespace qhgl::scl
