// The application's veto and rewrite hooks that the framework consults: effects and sounds started by
// timeline tracks, sounds of sound placeables, the per-frame steps before light registration, and the
// inline tags of text sprites (colours, icons, input-button glyphs).
#pragma once

#include <cstdint>
#include <string>

// A framework property set as the hooks read it: an absent property answers false.
class IPropertySet {
public:
    virtual ~IPropertySet() = default;
    virtual bool GetBool(uint32_t nameHash, bool* value) const = 0;
    virtual bool GetInt(uint32_t nameHash, int32_t* value) const = 0;
};

struct SEffectRequest {
    const IPropertySet* track = nullptr;
    int32_t effectId = 0;
    float* scale = nullptr; // x, y, z
    const void* owner = nullptr;
};

struct SSoundRequest {
    const IPropertySet* track = nullptr;
    const IPropertySet* target = nullptr;
    uint8_t suppress = 0;
    uint8_t follow = 0;
    float volume = 1.0f;
    uint32_t cue = 0;
    uint32_t substitute = 0;
    int32_t context = 0;
    const void* owner = nullptr;
};

struct SSoundPlaceableRequest {
    uint32_t cue = 0;
    uint32_t secondary = 0;
};

// A part of a screen layout's image lists.
struct STagPart {
    float width = 0.0f;
    float height = 0.0f;
};

// The text object that draws a line with inline tags.
class ITagText {
public:
    virtual ~ITagText() = default;
    virtual uint32_t GetColour() const = 0;
    virtual void SetColour(uint32_t colour) = 0;
    // Its three size values.
    virtual float SizeValue(int32_t index) const = 0;
    // Hands a part to the line at a scale and reserves its room (width, or width and height).
    virtual void DrawPart(const STagPart& part, float scale, bool reserveHeight) = 0;
};

// What the hooks ask of the effect table, the game view and environment, the stage, the sound managers
// and the screen layouts. Each answer is an absent object's until the owning subsystem exists.
class CFilterServices {
public:
    static constexpr int32_t kEffectEntryCount = 8000;

    virtual ~CFilterServices() = default;
    // Effect table: no table, so no entry for any effect id.
    virtual int32_t PrimaryEffectEntry(int32_t effectId) { return (void)effectId, -1; }
    virtual int32_t SecondaryEffectEntry(int32_t effectId) { return (void)effectId, -1; }
    virtual uint32_t EffectEntryFlags(int32_t entry) { return (void)entry, 0; }
    virtual int32_t EffectEntryScale(int32_t entry) { return (void)entry, 100; }
    virtual int32_t EffectIdOfEntry(int32_t entry) { return (void)entry, -1; }
    virtual int32_t SubstituteEffectEntry(int32_t groundClass) { return (void)groundClass, -1; }
    // The game view's first tracked object's state, -1 without one.
    virtual int32_t TrackedObjectState() { return -1; }
    // Game environment: absent.
    virtual bool HasGameEnv() { return false; }
    virtual uint32_t GameEnvFlagWord() { return 0; }
    virtual bool GameEnvFirstStateByte() { return false; }
    virtual int32_t GameEnvAreaId() { return -1; }
    virtual int32_t DateSituation() { return -1; }
    // The ground class under a track's owner, -1 without a stage.
    virtual int32_t GroundClassUnder(const void* owner) { return (void)owner, -1; }
    // Sound managers: no context, no class table, nothing queued.
    virtual int32_t SoundContextValue() { return 0; }
    virtual int32_t PositionClass(int32_t position) { return (void)position, 0; }
    virtual void QueuePendingCue(uint32_t cue) { (void)cue; }
    virtual void QueueTrackCue(uint32_t cue) { (void)cue; }
    // Per-frame steps before light registration.
    virtual void StepStartupObjectAndWorkers() {}
    virtual void StepScreenLayoutFrame() {}
    // Screen layouts: no parts.
    virtual bool FindTagPart(const std::string& name, int32_t set, STagPart* part) {
        return (void)name, (void)set, (void)part, false;
    }
    virtual std::string IconPartName(int32_t set, int32_t index) {
        return (void)set, (void)index, std::string();
    }
    virtual float IconSize(int32_t set) { return (void)set, 1.0f; }
    // The glyph part of a logical button for a style, icon set and device kind ("" when none).
    virtual std::string ButtonGlyphPartName(int32_t button, int32_t style, int32_t iconSet) {
        return (void)button, (void)style, (void)iconSet, std::string();
    }
    virtual bool HasPadLayer() { return false; }
    virtual int32_t PadDeviceKind() { return 0; }
    virtual bool DoubledSizeMode() { return false; }
    virtual int32_t PadDecideId();
    virtual bool IsWesternLanguage();
};

CFilterServices& GetFilterServices();
void SetFilterServices(CFilterServices* services);

// Slot 4: before light registration.
void OnPreBeginRegisterLight();
// True: allow.
bool FilterEffect(SEffectRequest* request);
bool FilterSound(SSoundRequest* request);
// True: substituted (the request's cue, and possibly its secondary id, rewritten).
bool SubstituteSoundId(SSoundPlaceableRequest* request);

// The inline tags of one text line: the saved colour, the icon set and the style persist between tags.
class CTextTagState {
public:
    void OnTextTag(ITagText* text, int32_t code, const std::u16string& argument);
    // "r,g,b,a" (each starting at 255); the saved tag colour with fewer than four numbers.
    uint32_t ParseTagColour(const std::u16string& argument) const;
    void DrawTagIcon(ITagText* text, const std::string& part, int32_t set);
    void DrawTagImage(ITagText* text, const std::string& part, int32_t set, float scale);
    bool IsColourActive() const { return m_colourActive; }
    int32_t GetIconSet() const { return m_iconSet; }
    int32_t GetStyle() const { return m_style; }
    // The logical button tag 193 draws for an argument (the decide button resolved).
    static int32_t ResolveTagButton(int32_t button);

private:
    void DrawInputButton(ITagText* text, int32_t button);

    uint32_t m_savedColour = 0xFFFFFFFFu;
    bool m_colourActive = false;
    int32_t m_iconSet = -1;
    int32_t m_style = 0;
};
