// A layout: its pane list with lookups by id, name and name hash, named texture entries, pane groups,
// animation data with event keys, animation curves with their bindings, and the layout settings.
#pragma once

#include <string>
#include <vector>

#include "engine/core/math/math_types.h"
#include "engine/core/resource.h"
#include "engine/layout/animation_curve.h"
#include "engine/layout/pane.h"

namespace qhgl::scl {

struct STextureEntry {
    std::string name;
    u8 flag = 0;
};

// A named set of panes moved, shown or hidden together and driven by animations; each member holds one
// count.
class CPaneGroup : public CResource {
public:
    explicit CPaneGroup(const char* name) : m_name(name ? name : "") {}
    ~CPaneGroup() override;
    void DeleteThis() override { delete this; }

    const std::string& GetName() const { return m_name; }
    u32 GetPaneCount() const { return static_cast<u32>(m_panes.size()); }
    CPane* GetPane(u32 index) const { return index < m_panes.size() ? m_panes[index] : nullptr; }
    const std::vector<CPane*>& Panes() const { return m_panes; }
    // Nothing when the pane is a member already; otherwise takes one count on it.
    void AddPane(CPane* pane);
    // The first member with exactly that name; null when none.
    CPane* FindPane(const char* name) const;
    // Moves every member by the difference from the previous position (written within the tolerance rule).
    void MoveTo(const S_VECTOR4& position, bool force);
    void SetVisible(bool visible, bool force);
    // Room for the members a file gives the group, taken before they are added.
    void SetStorage(u32 count) { m_panes.reserve(count); }
    u16 GetListIndex() const { return m_listIndex; }
    void SetListIndex(u16 index) { m_listIndex = index; }

private:
    std::string m_name;
    std::vector<CPane*> m_panes;
    S_VECTOR4 m_position{0.0f, 0.0f, 0.0f, 0.0f};
    u16 m_listIndex = 0xFFFF;
};

// One event key of an animation: fired when the play head passes its frame.
struct S_ANIMATION_EVENT {
    u32 frame = 0;
    char name[21] = {};
    u32 value = 0;
    u8 kind = 0;
};

// A named animation of a layout: its frame range, the groups it drives, its event keys and flags. A plain
// record held by the layout; the play heads point at it.
struct CAnimationData {
    std::string name;
    std::vector<u16> groups; // indices into the layout's groups
    u16 startFrame = 0;
    u16 endFrame = 0;
    s16 limit[2] = {0, 9999};
    s32 value = 1;
    u32 flags = 0x7FF;     // the flag word (channel groups); the loader sets it from the file's flag bits
    u32 firstFlags = 0x7F; // the first flag word (channel sub-switches)
    std::vector<S_ANIMATION_EVENT> events;

    // Room for the groups and event keys a file gives the data, taken before they are added.
    void SetStorage(u32 groupCount, u32 eventCount) {
        groups.reserve(groupCount);
        events.reserve(eventCount);
    }
};

struct SCurveBinding {
    u32 curve = 0;
    CPane* pane = nullptr;
    s32 channel = 0;
    u32 material = 0;
};

struct SLayoutSettings {
    float valueA = 0.0f;
    S_VECTOR4 vectorB{0.0f, 0.0f, 0.0f, 1.0f};
    S_VECTOR4 vectorC{0.0f, 0.0f, 0.0f, 1.0f};
    S_VECTOR4 vectorD{0.0f, 0.0f, 0.0f, 0.0f};
    float valueE = 0.0f;
    float valueF = 0.0f;
    u32 flags = 0; // bit 0 from the file's flag bit 1
    u8 settingsByte = 0;
    u32 baseSize[2] = {};
    u32 currentSize[2] = {};
};

class CAnimation;
class CAllocatorHolder;

class CLayout : public CResource {
public:
    CLayout() = default;
    ~CLayout() override;
    void DeleteThis() override { delete this; }

    // Adds a reference to the pane, makes this its layout, gives it id = current pane count and appends
    // it; then applies the pane option (0x200 set while the option is on).
    void AddPane(CPane* pane);
    u32 GetPaneCount() const { return static_cast<u32>(m_panes.size()); }
    CPane* GetPane(u32 index) const { return index < m_panes.size() ? m_panes[index] : nullptr; }

    // The first pane in list order with that id (compared as a sign-extended 16-bit value), name or name
    // hash; null when none.
    CPane* FindPaneById(s32 id) const;
    CPane* FindPaneByName(const char* name) const;
    CPane* FindPaneByNameHash(u32 hash) const;

    void AddTextureEntry(const char* name, u8 flag) { m_textures.push_back(STextureEntry{name, flag}); }
    u32 GetTextureCount() const { return static_cast<u32>(m_textures.size()); }
    const STextureEntry* GetTextureEntry(u32 index) const {
        return index < m_textures.size() ? &m_textures[index] : nullptr;
    }
    // Index of the texture entry with that name, -1 when none.
    s32 FindTextureByName(const char* name) const;

    // Groups are held by the layout (one count each).
    void AddGroup(CPaneGroup* group);
    u32 GetGroupCount() const { return static_cast<u32>(m_groups.size()); }
    CPaneGroup* GetGroup(u32 index) const { return index < m_groups.size() ? m_groups[index] : nullptr; }
    std::vector<CAnimationData>& Animations() { return m_animations; }
    const std::vector<CAnimationData>& Animations() const { return m_animations; }
    const CAnimationData* FindAnimationByName(const char* name) const;
    std::vector<CAnimationCurve>& Curves() { return m_curves; }
    std::vector<SCurveBinding>& CurveBindings() { return m_curveBindings; }
    const std::vector<SCurveBinding>& CurveBindings() const { return m_curveBindings; }
    // Binds a curve to a pane attribute; an existing binding of that channel and material stays and the
    // new one is not added (returns false then).
    bool BindCurve(u32 curve, CPane* pane, s32 channel, u32 material);

    SLayoutSettings& Settings() { return m_settings; }
    const SLayoutSettings& Settings() const { return m_settings; }
    // Switch 1 (the default): panes joining the layout lose flag 0x200; 0: they get it. Applied to the
    // panes already listed as well.
    void SetPaneFlagMode(s32 on);
    CPaneGroup* FindGroup(const char* name) const;
    // The group with exactly that name; null when none.
    CPaneGroup* FindGroupByName(const char* name) const { return FindGroup(name); }

    // Animation instances, each held by the layout; screens address them by index.
    u32 GetAnimationCount() const { return static_cast<u32>(m_playing.size()); }
    CAnimation* GetAnimation(u32 index) const {
        return index < m_playing.size() ? m_playing[index] : nullptr;
    }
    void AddAnimation(CAnimation* animation);
    // An animation of the named data over the data's groups (every pane when it names none), over one
    // group, or over one pane; held by the layout and returned without an added reference, or null when
    // a name is unknown.
    CAnimation* CreateLayoutAnimation(const char* dataName);
    CAnimation* CreateGroupAnimation(const char* dataName, const char* groupName);
    CAnimation* CreatePaneAnimation(const char* dataName, const char* paneName);
    // Every pane takes the values of its bound tracks at the frame, every category switched on.
    void ApplyFrameToPanes(float frame);
    // Apply, then Advance, of every animation in order.
    void UpdateAnimations(float elapsedSeconds);

    // The private heap the layout's arrays draw on (one count held; released with the layout).
    void SetAllocatorHolder(CAllocatorHolder* holder);
    CAllocatorHolder* GetAllocatorHolder() const { return m_holder; }
    s32 GetPaneFlagMode() const { return m_paneFlagMode; }

    // Matrices and draw state of every root pane's tree.
    void UpdatePanes(const S_VECTOR4* viewPoint);

private:
    std::vector<CPane*> m_panes;
    std::vector<STextureEntry> m_textures;
    std::vector<CPaneGroup*> m_groups;
    std::vector<CAnimationData> m_animations;
    std::vector<CAnimationCurve> m_curves;
    std::vector<SCurveBinding> m_curveBindings;
    SLayoutSettings m_settings;
    std::vector<CAnimation*> m_playing;
    s32 m_paneFlagMode = 1;
    CAllocatorHolder* m_holder = nullptr;
};

} // namespace qhgl::scl
