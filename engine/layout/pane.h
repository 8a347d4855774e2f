// The node of a layout's pane tree: name, id, parent and children, transform with lazily rebuilt local
// and world matrices, visibility and the effective alpha.
#pragma once

#include <string>
#include <vector>

#include "engine/core/math/math_types.h"
#include "engine/core/resource.h"
#include "engine/layout/layout_types.h"

namespace qhgl::scl {

class CLayout;
class CAnimationCurve;
class CDrawContext;
class ILayoutRenderTarget;

// Attribute codes 0 to 75 fall into ten categories: 0 transform, 1 size, 2 material colour, 3 pane
// colours, 4 texture transforms, 5 texture patterns, 6 visibility, 7 further colours, 8 and 9 kind values.
inline constexpr u16 kPaneAttributeCodeCount = 76;
// Category of an attribute code; 0xFF for a code outside 0 to 75.
u8 GetPaneAttributeCategory(u16 code);

// Switches of ApplyAnimation, at the bit positions the animation play head keeps them.
inline constexpr u32 kApplyCategory0 = 0x80;
inline constexpr u32 kApplyCategory1 = 0x100;
inline constexpr u32 kApplyCategory2 = 0x200;
inline constexpr u32 kApplyCategory3 = 0x400;
inline constexpr u32 kApplyTexture0 = 0x800;
inline constexpr u32 kApplyTexture1 = 0x1000;
inline constexpr u32 kApplyTexture2 = 0x2000;
inline constexpr u32 kApplyTexturePair = 0x4000;
inline constexpr u32 kApplyPattern0 = 0x8000;
inline constexpr u32 kApplyPattern1 = 0x10000;
inline constexpr u32 kApplyPattern2 = 0x20000;
inline constexpr u32 kApplyCategory6 = 0x40000;
inline constexpr u32 kApplyItems = 0x80000;
inline constexpr u32 kApplyCategory7 = 0x100000;
inline constexpr u32 kApplyCategory8 = 0x200000;
inline constexpr u32 kApplyCategory9 = 0x400000;
inline constexpr u32 kApplyAll = 0x7FFF80;

// One animated attribute of a pane: the track that drives it, the material and the attribute code. The
// tracks belong to the pane's layout, which outlives its panes' use of them.
struct SPaneBinding {
    const CAnimationCurve* track;
    u32 material;
    u16 code;
};

// Colour record of one pane material: a 32-bit colour word, two animated bytes and the material's own
// alpha (byte 6), which is what the pane's effective alpha starts from.
struct S_PANE_COLOR_RECORD {
    u32 color;
    u8 byte4;
    u8 byte5;
    u8 alpha;
    u8 reserved;
};
static_assert(sizeof(S_PANE_COLOR_RECORD) == 8);

// Matrix update results.
enum E_PANE_MATRIX_UPDATE : u32 {
    E_PANE_MATRIX_UPDATE_NONE = 0,
    E_PANE_MATRIX_UPDATE_FULL = 1,
    E_PANE_MATRIX_UPDATE_TRANSLATION = 2,
};

class CPane : public CResource {
public:
    // name must not be null; userName may be. Both are copied.
    CPane(const char* name, const char* userName, u8 paneType, u8 materialCount);
    ~CPane() override;
    void DeleteThis() override { delete this; }

    const char* GetName() const { return m_name.c_str(); }
    // Null when the pane has no second name.
    const char* GetUserName() const { return m_hasUserName ? m_userName.c_str() : nullptr; }
    u32 GetNameHash() const { return m_nameHash; }
    u16 GetNameLength() const { return static_cast<u16>(m_name.size()); }
    s16 GetId() const { return m_id; }
    void SetId(s16 id) { m_id = id; }
    u8 GetPaneType() const { return m_paneType; }
    u8 GetMaterialCount() const { return m_materialCount; }

    u32 GetFlags() const { return m_flags; }
    bool HasFlag(u32 flag) const { return (m_flags & flag) != 0; }
    // Sets or clears one flag bit (bit number 0 to 31); returns the new flags.
    u32 SetFlag(u32 bit, bool on);
    void SetFlags(u32 mask, bool on) { m_flags = on ? (m_flags | mask) : (m_flags & ~mask); }

    // Tree. The parent holds one reference on each child.
    CPane* GetParent() const { return m_parent; }
    u32 GetChildCount() const { return static_cast<u32>(m_children.size()); }
    CPane* GetChild(u32 index) const { return index < m_children.size() ? m_children[index] : nullptr; }
    // Appends child; with keepWorldTransform the child keeps its place on screen. False (nothing done) for
    // a null child, the pane itself, a child that has a parent already, or an ancestor of this pane.
    bool AddChild(CPane* child, bool keepWorldTransform = false);

    CLayout* GetLayout() const { return m_layout; }
    void SetLayout(CLayout* layout) { m_layout = layout; }

    // Drawn through a view mask: view flag 2 and the mask's view id.
    u32 GetViewFlags() const { return m_viewFlags; }
    void SetViewFlags(u32 flags) { m_viewFlags = flags; }
    s32 GetViewId() const { return m_viewId; }
    void SetViewId(s32 id) { m_viewId = id; }
    // A value of the pane's user (-1 until set).
    s32 GetTagValue() const { return m_tagValue; }
    void SetTagValue(s32 value) { m_tagValue = value; }

    // Drawing into the frame's draw list. The base draws nothing: it marks the pane visited.
    virtual bool Draw(CDrawContext* context);
    // Draw of this pane only; kinds that draw their children override it.
    virtual bool DrawTree(CDrawContext* context) { return Draw(context); }
    // Submits the pane's draw items to a recording. The kinds submit through their materials; a pane
    // without any submits nothing and answers true.
    virtual bool DrawSelf(ILayoutRenderTarget* target, u32 pass) {
        (void)target;
        (void)pass;
        return true;
    }

    // Visibility: only the own flag changes; children keep theirs.
    void SetVisible(bool visible) { SetFlags(kPaneFlagHidden, !visible); }
    bool IsVisible() const { return !HasFlag(kPaneFlagHidden); }
    // True when neither the pane nor any ancestor is hidden.
    bool IsVisibleInTree() const;

    // Transform. Each setter writes only values outside the tolerance of the current ones.
    void SetTranslation(float x, float y, float z);
    // The name the controllers use for the same rule.
    void SetTranslate(float x, float y, float z) { SetTranslation(x, y, z); }
    S_VECTOR4 GetTranslation() const { return m_local.r[3]; }
    void SetRotation(float xDegrees, float yDegrees, float zDegrees);
    const S_VECTOR3& GetRotation() const { return m_rotation; }
    void SetScale(float x, float y);
    S_VECTOR2 GetScale() const { return m_scale; }
    S_VECTOR2 GetWorldScale() const { return m_worldScale; }
    void SetSize(s16 width, s16 height) {
        m_width = width;
        m_height = height;
    }
    s16 GetWidth() const { return m_width; }
    s16 GetHeight() const { return m_height; }
    // Nibble codes: high = horizontal (0 left, 1 centre, 2 right), low = vertical (0 top, 1 centre, 2
    // bottom).
    void SetOrigin(u8 origin) { m_origin = origin; }
    u8 GetOrigin() const { return m_origin; }
    void SetAnchor(u8 anchor) { m_anchor = anchor; }
    u8 GetAnchor() const { return m_anchor; }

    const S_MATRIX& GetLocalMatrix() const { return m_local; }
    const S_MATRIX& GetWorldMatrix() const { return m_world; }

    // Rebuilds the local matrix from rotation and scale when it is out of date.
    void BuildLocalMatrix();
    // Brings the world matrix up to date (parent first unless skipParent); returns E_PANE_MATRIX_UPDATE.
    u32 UpdateMatrix(const S_MATRIX* extra, bool skipParent);
    // UpdateMatrix here, then on each child that is visible or whose world matrix is out of date.
    void UpdateTree(const S_MATRIX* extra, bool skipParent);

    // Effective alpha (0 to 255) as the last draw-state update left it.
    u8 GetAlpha() const { return m_alpha; }
    float GetDepth() const { return m_depth; }
    // Alpha from material 0's colour record and the parent, depth, rotated and scaled flags.
    virtual void UpdateDrawState(const S_VECTOR4* viewPoint);
    void UpdateDrawStateTree(const S_VECTOR4* viewPoint);

    // Colour record of a material; null for a material the kind does not have.
    virtual S_PANE_COLOR_RECORD* GetColorRecord(u32 material) {
        (void)material;
        return nullptr;
    }
    virtual u32 GetCornerCount() const = 0;
    // The pane's colours (category 3); 0 and nothing in the base.
    virtual u32 GetColor(u32 index) const {
        (void)index;
        return 0;
    }
    virtual void SetColor(u32 index, u32 value) {
        (void)index;
        (void)value;
    }
    // Whether the kind animates a category of attributes on a material.
    virtual bool SupportsCategory(u32 material, u32 category) const;

    // Animation bindings. BindAnimation stores only when the kind accepts the code's category for the
    // material and no binding exists or overwrite is set.
    bool BindAnimation(u16 code, const CAnimationCurve* track, bool overwrite, u32 material);
    void SetBinding(u32 material, u16 code, const CAnimationCurve* track);
    const CAnimationCurve* FindBinding(u16 code, u32 material = 0) const;
    bool HasBinding(u16 code, u32 material = 0) const { return FindBinding(code, material) != nullptr; }
    u32 GetBindingCount() const { return static_cast<u32>(m_bindings.size()); }
    const SPaneBinding* GetBinding(u32 index) const {
        return index < m_bindings.size() ? &m_bindings[index] : nullptr;
    }
    // Evaluates every bound track whose category is switched on at the frame and writes the values.
    void ApplyAnimation(float frame, u32 switches);
    void ApplyAnimationTree(float frame, u32 switches);

    // Integer rectangle {left, top, width, height} in screen pixels, centred on the layout's screen size
    // (0 x 0 without a layout).
    struct SScreenRect {
        s32 left;
        s32 top;
        s32 width;
        s32 height;
    };
    SScreenRect GetScreenRect();

    // Offset of child's anchor point in parent's rectangle (y grows upwards).
    static S_VECTOR2 GetAnchorOffset(const CPane& parent, const CPane& child);

protected:
    // For kinds built on another kind's constructor.
    void SetPaneType(u8 type) { m_paneType = type; }
    // Attribute codes of categories 4, 5, 7, 8 and 9, whose records belong to the kinds; passed over here.
    virtual void ApplyKindValue(u32 material, u16 code, float value) {
        (void)material;
        (void)code;
        (void)value;
    }

private:
    void RefreshSnapshots();
    void ApplyValue(u32 material, u16 code, double value);
    void DetachChildren();

    std::vector<CPane*> m_children;
    std::vector<SPaneBinding> m_bindings;
    S_VECTOR3 m_translationFactors{1.0f, 1.0f, 1.0f};
    S_VECTOR2 m_sizeFactors{1.0f, 1.0f};
    std::string m_name;
    std::string m_userName;
    bool m_hasUserName = false;
    u32 m_nameHash = 0;
    CPane* m_parent = nullptr;
    CLayout* m_layout = nullptr;
    S_MATRIX m_world;
    S_MATRIX m_local;
    S_VECTOR3 m_rotation{0.0f, 0.0f, 0.0f};
    S_VECTOR2 m_scale{1.0f, 1.0f};
    S_VECTOR2 m_worldScale{1.0f, 1.0f};
    S_VECTOR4 m_parentSnapshot{0.0f, 0.0f, 0.0f, 1.0f};
    S_VECTOR4 m_ownSnapshot{0.0f, 0.0f, 0.0f, 1.0f};
    u32 m_flags = 0;
    float m_depth = 0.0f;
    s16 m_width = 0;
    s16 m_height = 0;
    s16 m_id = -1;
    s32 m_tagValue = -1;
    u32 m_viewFlags = 0;
    s32 m_viewId = 0;
    u8 m_origin = 0x11;
    u8 m_anchor = 0x11;
    u8 m_paneType = E_PANE_KIND_RESET;
    u8 m_alpha = 255;
    u8 m_materialCount = 0;
};

} // namespace qhgl::scl
