// The effect, sound and sound-placeable filters and the inline text tags.
#include "app/application/app_filter_hooks.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "app/game/game_unit_helpers.h"
#include "app/platform/config_setting.h"
#include "app/platform/text_conversion.h"

namespace {

CFilterServices g_neutralFilters;
CFilterServices* g_filters = &g_neutralFilters;

// Property name hashes of the tracks and targets.
constexpr uint32_t kTrackUsesTable = 0xEBC31AF7;
constexpr uint32_t kTrackGround = 0xCE8E4335;
constexpr uint32_t kTrackScalePercent = 0x4DACA4C6;
constexpr uint32_t kTrackEntryScale = 0x645988C9;
constexpr uint32_t kTrackFirstUse = 0x13CC4921;
constexpr uint32_t kTrackSide = 0x2BB6C62F;
constexpr uint32_t kTrackPosition = 0xC1D7A559;
constexpr uint32_t kTargetUsed = 0x539047ED;
constexpr uint32_t kTargetFollow = 0x12C948EF;
constexpr uint32_t kTargetSide = 0xC9883AF0;

constexpr int32_t kGroundEntry = 5000;
constexpr uint32_t kFlagScalable = 1u << 3;
constexpr uint32_t kFlagSuppressInStates = 1u << 5;
constexpr uint32_t kFlagSuppressed = 1u << 6;
constexpr uint32_t kEnvBattle = 1u << 24;
constexpr uint32_t kEnvTableSounds = 1u << 15;
constexpr uint32_t kSilentCue = 0x82A2F5E6;

// Set A: cues whose substitute depends on the track's position class. The rest of the set comes with
// the game's sound data.
constexpr uint32_t kPositionCues[] = {0x0091AC31, 0x092A2B71, 0x09CD19A6};
constexpr uint32_t kPositionSubstitutes[3] = {1488, 1519, 1550};
// Set B: cues whose substitute depends on the ground.
constexpr uint32_t kGroundCues[] = {0x1116C489, 0x3E8E27C6, 0x4EBCF92B, 0x6D1453EA, 0x92D37866, 0xB12AD325};
constexpr uint32_t kGroundTable[15] = {0,          0xB29BC6BB, 0xBDD88E59, 0xAB0BE30B, 0x06980F07,
                                       0x05B4A944, 0xB5F8AD98, 0x002F3984, 0x06C10D03, 0,
                                       0x002F69D5, 0,          0,          0,          0};
constexpr uint32_t kGroundSpecialCue = 0xB12AD325;
constexpr uint32_t kGroundSpecialSubstitute = 0xD69BD189;

struct SMappedCue {
    uint32_t cue;
    uint32_t pending;
};
constexpr SMappedCue kMappedCues[] = {{0xBBD4F6F7, 0x709FFF2F},
                                      {0x3015C198, 0xF07C24EE},
                                      {0xFBC43D06, 0x9629CAC0},
                                      {0xFE8BB0B2, 0xFE97A794},
                                      {0x90CB0BBB, 0xF95A83EB}};
// The silenced cues: 80 rows searched in order; rows still 0 (supplied with the game's sound data) never
// match.
constexpr uint32_t kSilencedCues[80] = {0x57F4E267, 0x44E86D04, 0x39D2AC06, 0x1BB075A5};

template <size_t N> bool Contains(const uint32_t (&set)[N], uint32_t cue) {
    for (const uint32_t entry : set) {
        if (entry != 0 && entry == cue) {
            return true;
        }
    }
    return false;
}

bool Bool(const IPropertySet* set, uint32_t hash) {
    bool value = false;
    return set != nullptr && set->GetBool(hash, &value) && value;
}

bool Int(const IPropertySet* set, uint32_t hash, int32_t* value) {
    return set != nullptr && set->GetInt(hash, value);
}

bool ValidEntry(int32_t entry) {
    return entry >= 0 && entry < CFilterServices::kEffectEntryCount;
}

void Scale(float* scale, float factor) {
    if (scale != nullptr) {
        scale[0] *= factor;
        scale[1] *= factor;
        scale[2] *= factor;
    }
}

std::string ToUtf8(const std::u16string& text) {
    char buffer[1024];
    const auto length = static_cast<uint32_t>(std::min<size_t>(text.size(), 340));
    uint32_t capacity = sizeof(buffer) - 1;
    if (length == 0 || Utf16ToUtf8(text.data(), &length, buffer, &capacity) < 0 ||
        capacity >= sizeof(buffer)) {
        return std::string();
    }
    return std::string(buffer, capacity);
}

int32_t ReadInt(const std::u16string& text) {
    return static_cast<int32_t>(std::strtol(ToUtf8(text).c_str(), nullptr, 10));
}

} // namespace

int32_t CFilterServices::PadDecideId() {
    return CConfigSetting::GetPadDecideId();
}

bool CFilterServices::IsWesternLanguage() {
    return ::IsWesternLanguage();
}

CFilterServices& GetFilterServices() {
    return *g_filters;
}

void SetFilterServices(CFilterServices* services) {
    g_filters = services != nullptr ? services : &g_neutralFilters;
}

void OnPreBeginRegisterLight() {
    CFilterServices& services = GetFilterServices();
    services.StepStartupObjectAndWorkers();
    services.StepScreenLayoutFrame();
}

bool FilterEffect(SEffectRequest* request) {
    CFilterServices& services = GetFilterServices();
    int32_t entry = -1;
    // The entry of the primary map; false when there is none.
    auto ensureEntry = [&]() {
        if (!ValidEntry(entry)) {
            entry = services.PrimaryEffectEntry(request->effectId);
        }
        return ValidEntry(entry);
    };
    if (Bool(request->track, kTrackUsesTable)) {
        if (!ensureEntry() || (services.EffectEntryFlags(entry) & kFlagSuppressed) != 0) {
            return false;
        }
    }
    const int32_t state = services.TrackedObjectState();
    if (state >= 4 && state <= 11) {
        if (!ensureEntry() || (services.EffectEntryFlags(entry) & kFlagSuppressInStates) != 0) {
            return false;
        }
    }
    if (!ValidEntry(entry)) {
        entry = services.SecondaryEffectEntry(request->effectId);
    }
    int32_t ground = 0;
    if (entry == kGroundEntry && Int(request->track, kTrackGround, &ground)) {
        if ((services.GameEnvFlagWord() & kEnvBattle) != 0) {
            ground = services.GroundClassUnder(request->owner);
            if (ground == 15 || ground == 6) {
                return false;
            }
        } else if (ground == 6 && services.HasGameEnv() && services.GameEnvFirstStateByte()) {
            return false;
        }
        entry = services.SubstituteEffectEntry(ground);
        request->effectId = services.EffectIdOfEntry(entry);
    }
    int32_t percent = 100;
    if (Int(request->track, kTrackScalePercent, &percent) && percent != 100) {
        if (!ensureEntry()) {
            return false;
        }
        if ((services.EffectEntryFlags(entry) & kFlagScalable) != 0) {
            Scale(request->scale, static_cast<float>(percent) / 100.0f);
        }
    }
    if (Bool(request->track, kTrackEntryScale)) {
        if (!ensureEntry()) {
            return false;
        }
        Scale(request->scale, static_cast<float>(services.EffectEntryScale(entry)) / 100.0f);
    }
    return true;
}

bool FilterSound(SSoundRequest* request) {
    CFilterServices& services = GetFilterServices();
    request->context = services.SoundContextValue();
    const bool battle = (services.GameEnvFlagWord() & kEnvBattle) != 0;
    const bool firstUse = Bool(request->track, kTrackFirstUse);
    if ((battle || firstUse) && request->suppress == 0) {
        bool used = false;
        if (request->target != nullptr && request->target->GetBool(kTargetUsed, &used)) {
            request->suppress = used ? 0 : 1;
        }
        if (request->suppress != 0) {
            int32_t follow = 0;
            if (Int(request->target, kTargetFollow, &follow)) {
                request->follow = static_cast<uint8_t>(follow);
            }
        }
    }
    if (firstUse && !Bool(request->target, kTargetUsed)) {
        request->volume *= 0.5f;
    }
    if (Bool(request->track, kTrackSide) != Bool(request->target, kTargetSide)) {
        return false;
    }
    if (Bool(request->track, kTrackUsesTable) &&
        (!services.HasGameEnv() || (services.GameEnvFlagWord() & kEnvTableSounds) == 0)) {
        return false;
    }
    if (Contains(kPositionCues, request->cue)) {
        int32_t position = -1;
        if (Int(request->track, kTrackPosition, &position) && position != -1) {
            const int32_t positionClass = services.PositionClass(position);
            request->substitute =
                kPositionSubstitutes[positionClass >= 0 && positionClass <= 2 ? positionClass : 0];
        }
    } else if (Contains(kGroundCues, request->cue)) {
        int32_t ground = -1;
        if (battle) {
            ground = services.GroundClassUnder(request->owner);
        } else if (!Int(request->track, kTrackGround, &ground)) {
            return true;
        }
        if (ground == 15) {
            return false;
        }
        if (ground >= 1 && ground <= 14) {
            const int32_t area = services.GameEnvAreaId();
            if (ground == 1 && (area == 115 || area == 177) && services.DateSituation() == 2 &&
                request->cue == kGroundSpecialCue) {
                request->substitute = kGroundSpecialSubstitute;
            } else {
                request->substitute = kGroundTable[ground];
            }
        }
    }
    return true;
}

bool SubstituteSoundId(SSoundPlaceableRequest* request) {
    CFilterServices& services = GetFilterServices();
    if (request->cue == 0) {
        return false;
    }
    for (const SMappedCue& mapped : kMappedCues) {
        if (mapped.cue == request->cue) {
            request->cue = kSilentCue;
            services.QueuePendingCue(mapped.pending);
            return true;
        }
    }
    if (Contains(kSilencedCues, request->cue)) {
        request->cue = kSilentCue;
        return true;
    }
    if (request->cue == 0x13026D48 && request->secondary == 0x0018D31B) {
        request->cue = 0x4506AEA3;
        request->secondary = 0x321D1476;
        services.QueueTrackCue(0x641B9B3E);
        return true;
    }
    return false;
}

// ---- inline text tags ----

uint32_t CTextTagState::ParseTagColour(const std::u16string& argument) const {
    const std::string text = ToUtf8(argument);
    int32_t values[4] = {255, 255, 255, 255};
    int32_t count = 0;
    const char* cursor = text.c_str();
    while (count < 4 && *cursor != '\0') {
        char* end = nullptr;
        const long value = std::strtol(cursor, &end, 10);
        if (end == cursor) {
            break;
        }
        values[count++] = static_cast<int32_t>(value);
        cursor = end;
        if (*cursor == ',') {
            ++cursor;
        }
    }
    if (count < 4) {
        return m_savedColour;
    }
    return static_cast<uint32_t>(values[3] & 0xFF) << 24 | static_cast<uint32_t>(values[2] & 0xFF) << 16 |
           static_cast<uint32_t>(values[1] & 0xFF) << 8 | static_cast<uint32_t>(values[0] & 0xFF);
}

void CTextTagState::DrawTagImage(ITagText* text, const std::string& name, int32_t set, float scale) {
    CFilterServices& services = GetFilterServices();
    STagPart part;
    if (text == nullptr || !services.FindTagPart(name, set, &part) || part.height <= 0.0f ||
        part.width <= 0.0f) {
        return;
    }
    if (scale <= 0.0f) {
        const bool western = services.IsWesternLanguage();
        if (part.width > part.height) {
            if (services.DoubledSizeMode()) {
                scale = std::trunc(text->SizeValue(2)) * 2.0f;
            } else if (western) {
                scale = 32.0f;
            } else {
                scale = std::trunc(text->SizeValue(2));
            }
            scale /= part.width;
        } else {
            scale = western ? text->SizeValue(0) * 64.0f / part.height
                            : std::trunc(text->SizeValue(1)) / part.height;
        }
    }
    text->DrawPart(part, scale, true);
}

void CTextTagState::DrawTagIcon(ITagText* text, const std::string& name, int32_t set) {
    STagPart part;
    if (text != nullptr && GetFilterServices().FindTagPart(name, set, &part)) {
        text->DrawPart(part, 1.0f, false);
    }
}

int32_t CTextTagState::ResolveTagButton(int32_t button) {
    if (button == 20) {
        return GetFilterServices().PadDecideId() == 0 ? 1 : 0;
    }
    return button;
}

void CTextTagState::DrawInputButton(ITagText* text, int32_t button) {
    CFilterServices& services = GetFilterServices();
    button = ResolveTagButton(button);
    if (button < 0 || button > 31) {
        return;
    }
    const std::string name = services.ButtonGlyphPartName(button, m_style, m_iconSet);
    if (!name.empty()) {
        DrawTagImage(text, name, m_iconSet < 0 ? 0 : m_iconSet, services.IconSize(m_iconSet));
    }
}

void CTextTagState::OnTextTag(ITagText* text, int32_t code, const std::u16string& argument) {
    if (text == nullptr) {
        return;
    }
    CFilterServices& services = GetFilterServices();
    switch (code) {
    case 176:
        if (m_colourActive) {
            text->SetColour(m_savedColour);
            m_colourActive = false;
        }
        break;
    case 177:
        if (!m_colourActive) {
            m_savedColour = text->GetColour();
            m_colourActive = true;
        }
        text->SetColour(ParseTagColour(argument));
        break;
    case 192:
    case 194: {
        const int32_t set = code == 192 ? 0 : 2;
        const int32_t index = ReadInt(argument);
        if (index >= 0 && index <= (set == 0 ? 14 : 45)) {
            DrawTagImage(text, services.IconPartName(set, index), set, services.IconSize(set));
        }
        break;
    }
    case 193:
        DrawInputButton(text, ReadInt(argument));
        break;
    case 208:
        switch (ReadInt(argument)) {
        case 0:
            m_iconSet = -1;
            m_style = 0;
            break;
        case 1:
            m_iconSet = 0;
            break;
        case 2:
            m_iconSet = 1;
            break;
        case 3:
            m_style = 1;
            break;
        case 4:
            m_style = 6;
            break;
        default:
            break;
        }
        break;
    case 224:
        DrawTagIcon(text, std::string(), 0);
        break;
    case 225:
        DrawTagImage(text, std::string(), 0, 1.0f);
        break;
    case 226:
        text->SetColour(0xFF0000FFu);
        break;
    default:
        break;
    }
}
