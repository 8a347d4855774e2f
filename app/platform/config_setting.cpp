// The settings record, its load and save rules and "config.xml" through the XML reader and writer.
#include "app/platform/config_setting.h"

#include <array>
#include <cstring>

#include "app/application/frame_interval.h"
#include "app/platform/text_conversion.h"
#include "app/platform/user_folders.h"
#include "platform/window/display.h"
#include "platform/xml/xml_reader.h"
#include "platform/xml/xml_writer.h"

namespace {

// Key indexes; the record lists DisplaySetting and LanguageID the other way round.
enum E_KEY : int32_t {
    KEY_DISPLAY_SETTING = 0,
    KEY_LANGUAGE_ID,
    KEY_MONITOR,
    KEY_RESOLUTION,
    KEY_RENDER_SCALE,
    KEY_FPS,
    KEY_VSYNC,
    KEY_SHADOW,
    KEY_TEXTURE,
    KEY_FAR_DISTANCE,
    KEY_AA,
    KEY_AO,
    KEY_BLOOM,
    KEY_BLUR,
    KEY_SSR,
    KEY_DOF,
    KEY_PAD_DECIDE_ID,
    KEY_MOVIE,
    KEY_SOUND,
    KEY_SE,
    KEY_BGM,
    KEY_VOICE,
    KEY_MOVIE_VOLUME,
    KEY_MASTER_VOLUME,
    KEY_VOICE_LANG,
    KEY_STICK_S,
    KEY_MOUSE_S,
};

struct S_KEY_RULE {
    const char16_t* name;
    int32_t defaultValue;
    uint32_t maximum; // values above it (unsigned comparison) are replaced
    int32_t fallback; // what replaces them
};

// The simple keys follow "above maximum: fallback"; display setting, monitor, render scale and far
// distance have rules of their own below.
constexpr std::array<S_KEY_RULE, CConfigSetting::kKeyCount> kKeys = {{
    {u"DisplaySetting", 2, 0, 2},
    {u"LanguageID", 0, 7, 0},
    {u"Monitor", 0, 0, 0},
    {u"Resolution", 8, 9, 6},
    {u"RenderScale", 10, 20, 10},
    {u"FPS", 0, 1, 0},
    {u"VSync", 0, 1, 0},
    {u"Shadow", 0, 2, 0},
    {u"Texture", 0, 2, 0},
    {u"FarDistance", 0, 2, 0},
    {u"AA", 0, 1, 0},
    {u"AO", 0, 1, 0},
    {u"Bloom", 0, 1, 0},
    {u"Blur", 0, 1, 0},
    {u"SSR", 0, 1, 0},
    {u"DOF", 0, 1, 0},
    {u"PadDecideId", 0, 1, 0},
    {u"Movie", 0, 1, 0},
    {u"Sound", 1, 1, 1},
    {u"SE", 10, 10, 10},
    {u"BGM", 10, 10, 10},
    {u"Voice", 10, 10, 10},
    {u"MovieVolume", 10, 10, 10},
    {u"MasterVolume", 10, 10, 10},
    {u"VoiceLang", 0, 1, 0},
    {u"StickS", 2, 4, 2},
    {u"MouseS", 2, 4, 2},
}};

// Written in record order: display setting first, far distance never.
constexpr std::array<E_KEY, 26> kSaveOrder = {
    KEY_DISPLAY_SETTING,
    KEY_LANGUAGE_ID,
    KEY_MONITOR,
    KEY_RESOLUTION,
    KEY_RENDER_SCALE,
    KEY_FPS,
    KEY_VSYNC,
    KEY_SHADOW,
    KEY_TEXTURE,
    KEY_AA,
    KEY_AO,
    KEY_BLOOM,
    KEY_BLUR,
    KEY_SSR,
    KEY_DOF,
    KEY_PAD_DECIDE_ID,
    KEY_MOVIE,
    KEY_SOUND,
    KEY_SE,
    KEY_BGM,
    KEY_VOICE,
    KEY_MOVIE_VOLUME,
    KEY_MASTER_VOLUME,
    KEY_VOICE_LANG,
    KEY_STICK_S,
    KEY_MOUSE_S,
};

constexpr int32_t kResolutions[CConfigSetting::kResolutionCount][2] = {
    {640, 360},  {800, 450},   {1024, 576},  {1280, 720},  {1360, 765},
    {1600, 900}, {1920, 1080}, {2560, 1440}, {3840, 2160}, {7680, 4320},
};

std::array<int32_t, CConfigSetting::kKeyCount> MakeDefaults() {
    std::array<int32_t, CConfigSetting::kKeyCount> values{};
    for (size_t i = 0; i < kKeys.size(); ++i) {
        values[i] = kKeys[i].defaultValue;
    }
    return values;
}

std::array<int32_t, CConfigSetting::kKeyCount> g_values = MakeDefaults();
PresentIntervalSink g_presentIntervalSink = nullptr;

bool IsMonitorIndexValid(int32_t index) {
    return index >= 0 && static_cast<uint32_t>(index) < plat::GetMonitorCount();
}

// The value a key stores for v (shared by loading and the setters, which follow the same rules).
int32_t Clamp(E_KEY key, int32_t value) {
    switch (key) {
    case KEY_DISPLAY_SETTING:
        return (value >= 0 && value <= 2) || value == 15 ? value : 2;
    case KEY_MONITOR:
        return IsMonitorIndexValid(value) ? value : 0;
    case KEY_RENDER_SCALE:
        return value >= 5 && value <= 20 ? value : 10;
    default:
        return static_cast<uint32_t>(value) > kKeys[key].maximum ? kKeys[key].fallback : value;
    }
}

int32_t Store(E_KEY key, int32_t value) {
    g_values[key] = Clamp(key, value);
    return g_values[key];
}

// Leading blanks, an optional sign, digits; the first other character ends the number. Saturates.
int32_t ParseDecimal(const char* text) {
    while (*text == ' ' || (*text >= '\t' && *text <= '\r')) {
        ++text;
    }
    bool negative = false;
    if (*text == '+' || *text == '-') {
        negative = *text == '-';
        ++text;
    }
    int64_t value = 0;
    while (*text >= '0' && *text <= '9') {
        value = value * 10 + (*text - '0');
        if (value > INT64_C(0x80000000)) {
            value = INT64_C(0x80000000);
        }
        ++text;
    }
    value = negative ? -value : value;
    return value > INT32_MAX ? INT32_MAX : static_cast<int32_t>(value);
}

void PushPresentInterval() {
    if (g_presentIntervalSink != nullptr) {
        g_presentIntervalSink(CConfigSetting::GetPresentInterval());
    }
}

} // namespace

int32_t CConfigSetting::GetDisplayMode() {
    return g_values[KEY_DISPLAY_SETTING] == 15 ? 2 : g_values[KEY_DISPLAY_SETTING];
}

int32_t CConfigSetting::SetDisplayMode(int32_t mode) {
    if ((mode < 0 || mode > 2) && mode != 15) {
        return g_values[KEY_DISPLAY_SETTING];
    }
    g_values[KEY_DISPLAY_SETTING] = mode == 2 && g_values[KEY_DISPLAY_SETTING] == 1 ? 15 : mode;
    return g_values[KEY_DISPLAY_SETTING];
}

int32_t CConfigSetting::ToggleDisplayMode() {
    int32_t& setting = g_values[KEY_DISPLAY_SETTING];
    switch (setting) {
    case 0:
        setting = 2;
        break;
    case 1:
        setting = 15;
        break;
    case 2:
        setting = 0;
        break;
    case 15:
        setting = 1;
        break;
    default:
        break;
    }
    return setting;
}

int32_t CConfigSetting::GetMonitor() {
    return IsMonitorIndexValid(g_values[KEY_MONITOR]) ? g_values[KEY_MONITOR] : 0;
}
int32_t CConfigSetting::SetMonitor(int32_t value) {
    return Store(KEY_MONITOR, value);
}
int32_t CConfigSetting::GetResolution() {
    return g_values[KEY_RESOLUTION];
}
int32_t CConfigSetting::SetResolution(int32_t value) {
    return Store(KEY_RESOLUTION, value);
}
int32_t CConfigSetting::GetRenderScale() {
    return g_values[KEY_RENDER_SCALE];
}
int32_t CConfigSetting::SetRenderScale(int32_t value) {
    return Store(KEY_RENDER_SCALE, value);
}
int32_t CConfigSetting::GetFps() {
    return g_values[KEY_FPS];
}

int32_t CConfigSetting::SetFps(int32_t value) {
    Store(KEY_FPS, value);
    SetBaseFrameInterval(static_cast<uint32_t>(GetFrameInterval()));
    PushPresentInterval();
    return g_values[KEY_FPS];
}

int32_t CConfigSetting::GetVSync() {
    return g_values[KEY_VSYNC];
}

int32_t CConfigSetting::SetVSync(int32_t value) {
    Store(KEY_VSYNC, value);
    PushPresentInterval();
    return g_values[KEY_VSYNC];
}

int32_t CConfigSetting::GetShadow() {
    return g_values[KEY_SHADOW];
}
int32_t CConfigSetting::SetShadow(int32_t value) {
    return Store(KEY_SHADOW, value);
}
int32_t CConfigSetting::GetTexture() {
    return g_values[KEY_TEXTURE];
}
int32_t CConfigSetting::SetTexture(int32_t value) {
    return Store(KEY_TEXTURE, value);
}
int32_t CConfigSetting::GetFarDistance() {
    return g_values[KEY_FAR_DISTANCE];
}
int32_t CConfigSetting::SetFarDistance(int32_t value) {
    return Store(KEY_FAR_DISTANCE, value);
}
int32_t CConfigSetting::GetAA() {
    return g_values[KEY_AA];
}
int32_t CConfigSetting::SetAA(int32_t value) {
    return Store(KEY_AA, value);
}
int32_t CConfigSetting::GetAO() {
    return g_values[KEY_AO];
}
int32_t CConfigSetting::SetAO(int32_t value) {
    return Store(KEY_AO, value);
}
int32_t CConfigSetting::GetBloom() {
    return g_values[KEY_BLOOM];
}
int32_t CConfigSetting::SetBloom(int32_t value) {
    return Store(KEY_BLOOM, value);
}
int32_t CConfigSetting::GetBlur() {
    return g_values[KEY_BLUR];
}
int32_t CConfigSetting::SetBlur(int32_t value) {
    return Store(KEY_BLUR, value);
}
int32_t CConfigSetting::GetSSR() {
    return g_values[KEY_SSR];
}
int32_t CConfigSetting::SetSSR(int32_t value) {
    return Store(KEY_SSR, value);
}
int32_t CConfigSetting::GetDOF() {
    return g_values[KEY_DOF];
}
int32_t CConfigSetting::SetDOF(int32_t value) {
    return Store(KEY_DOF, value);
}
int32_t CConfigSetting::GetPadDecideId() {
    return g_values[KEY_PAD_DECIDE_ID];
}
int32_t CConfigSetting::SetPadDecideId(int32_t value) {
    return Store(KEY_PAD_DECIDE_ID, value);
}
int32_t CConfigSetting::GetMovie() {
    return g_values[KEY_MOVIE];
}
int32_t CConfigSetting::SetMovie(int32_t value) {
    return Store(KEY_MOVIE, value);
}
int32_t CConfigSetting::GetSound() {
    return g_values[KEY_SOUND];
}
int32_t CConfigSetting::SetSound(int32_t value) {
    return Store(KEY_SOUND, value);
}
int32_t CConfigSetting::GetSE() {
    return g_values[KEY_SE];
}
int32_t CConfigSetting::SetSE(int32_t value) {
    return Store(KEY_SE, value);
}
int32_t CConfigSetting::GetBGM() {
    return g_values[KEY_BGM];
}
int32_t CConfigSetting::SetBGM(int32_t value) {
    return Store(KEY_BGM, value);
}
int32_t CConfigSetting::GetVoice() {
    return g_values[KEY_VOICE];
}
int32_t CConfigSetting::SetVoice(int32_t value) {
    return Store(KEY_VOICE, value);
}
int32_t CConfigSetting::GetMovieVolume() {
    return g_values[KEY_MOVIE_VOLUME];
}
int32_t CConfigSetting::SetMovieVolume(int32_t value) {
    return Store(KEY_MOVIE_VOLUME, value);
}
int32_t CConfigSetting::GetMasterVolume() {
    return g_values[KEY_MASTER_VOLUME];
}
int32_t CConfigSetting::SetMasterVolume(int32_t value) {
    return Store(KEY_MASTER_VOLUME, value);
}
int32_t CConfigSetting::GetStickS() {
    return g_values[KEY_STICK_S];
}
int32_t CConfigSetting::SetStickS(int32_t value) {
    return Store(KEY_STICK_S, value);
}
int32_t CConfigSetting::GetMouseS() {
    return g_values[KEY_MOUSE_S];
}
int32_t CConfigSetting::SetMouseS(int32_t value) {
    return Store(KEY_MOUSE_S, value);
}

int32_t GetVoiceLanguageSetting() {
    return g_values[KEY_VOICE_LANG];
}
int32_t SetVoiceLanguageSetting(int32_t value) {
    return Store(KEY_VOICE_LANG, value);
}

int32_t CConfigSetting::GetResolutionWidth() {
    return GetResolutionWidth(g_values[KEY_RESOLUTION]);
}
int32_t CConfigSetting::GetResolutionHeight() {
    return GetResolutionHeight(g_values[KEY_RESOLUTION]);
}

int32_t CConfigSetting::GetResolutionWidth(int32_t index) {
    return static_cast<uint32_t>(index) < kResolutionCount ? kResolutions[index][0] : 1280;
}

int32_t CConfigSetting::GetResolutionHeight(int32_t index) {
    return static_cast<uint32_t>(index) < kResolutionCount ? kResolutions[index][1] : 720;
}

float CConfigSetting::GetRenderScaleFactor() {
    return static_cast<float>(g_values[KEY_RENDER_SCALE]) / 10.0f;
}

float CConfigSetting::GetFarDistanceScale() {
    switch (g_values[KEY_FAR_DISTANCE]) {
    case 1:
        return 0.8f;
    case 2:
        return 0.5f;
    default:
        return 1.0f;
    }
}

bool CConfigSetting::IsMovieEnabled() {
    return g_values[KEY_MOVIE] != 1;
}

int32_t CConfigSetting::GetFrameInterval() {
    return g_values[KEY_FPS] == 1 && g_values[KEY_VSYNC] != 1 ? 2 : 1;
}

int32_t CConfigSetting::GetPresentInterval() {
    if (g_values[KEY_VSYNC] == 1) {
        return 0;
    }
    return g_values[KEY_FPS] == 1 ? 2 : 1;
}

bool ApplyGraphicsTierDefaults(int32_t tier) {
    g_values[KEY_SHADOW] = Clamp(KEY_SHADOW, tier);
    g_values[KEY_TEXTURE] = Clamp(KEY_TEXTURE, tier);
    g_values[KEY_AO] = tier != 0 ? 1 : 0;
    const int32_t offWhenLowest = tier == 2 ? 1 : 0;
    g_values[KEY_AA] = offWhenLowest;
    g_values[KEY_BLOOM] = offWhenLowest;
    g_values[KEY_BLUR] = offWhenLowest;
    return tier == 2;
}

void SetPresentIntervalSink(PresentIntervalSink sink) {
    g_presentIntervalSink = sink;
}

int32_t CConfigSetting::FindKey(std::u16string_view name) {
    for (size_t i = 0; i < kKeys.size(); ++i) {
        if (name == kKeys[i].name) {
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

bool CConfigSetting::SetValue(int32_t key, std::u16string_view text) {
    if (key < 0 || key >= kKeyCount) {
        return false;
    }
    // The text goes through UTF-8 into a 1024-byte buffer; a text that does not fit parses as 0.
    char utf8[1024] = {};
    uint32_t length = static_cast<uint32_t>(text.size());
    uint32_t capacity = sizeof(utf8) - 1;
    if (!text.empty() && Utf16ToUtf8(text.data(), &length, utf8, &capacity) != 0) {
        utf8[0] = 0;
    }
    const int32_t value = ParseDecimal(utf8);
    if (key != KEY_FAR_DISTANCE) {
        Store(static_cast<E_KEY>(key), value);
    }
    return true;
}

std::string CConfigSetting::GetFilePath() {
    const std::string folder = GetConfigFolder();
    return folder.empty() ? std::string() : folder + "/config.xml";
}

void CConfigSetting::ResetToDefaults() {
    g_values = MakeDefaults();
}
int32_t CConfigSetting::GetStoredLanguageId() {
    return g_values[KEY_LANGUAGE_ID];
}
int32_t CConfigSetting::GetStoredDisplaySetting() {
    return g_values[KEY_DISPLAY_SETTING];
}

bool CConfigSetting::Load() {
    const std::string path = GetFilePath();
    plat::CXmlReader reader;
    if (path.empty() || !reader.Open(path)) {
        return false;
    }
    int32_t key = -1;
    plat::E_XML_NODE_TYPE type;
    while (reader.Read(&type) == plat::E_XML_READ::NODE) {
        if (type == plat::E_XML_NODE_TYPE::ELEMENT) {
            std::u16string name;
            if (!reader.GetLocalName(&name)) {
                return false;
            }
            key = FindKey(name);
        } else if (type == plat::E_XML_NODE_TYPE::TEXT) {
            std::u16string value;
            if (!reader.GetValue(&value)) {
                return false;
            }
            SetValue(key, value);
        }
    }
    return true;
}

bool CConfigSetting::Save() {
    CreateConfigFolder();
    const std::string path = GetFilePath();
    if (path.empty()) {
        return false;
    }
    plat::CXmlWriter writer;
    if (!writer.Open(path)) {
        return false;
    }
    writer.SetIndent(true);
    if (!writer.WriteStartDocument() || !writer.WriteStartElement(u"XmlSettingFile")) {
        return false;
    }
    for (E_KEY key : kSaveOrder) {
        const std::string text = std::to_string(g_values[key]);
        char16_t wide[16] = {};
        uint32_t length = static_cast<uint32_t>(text.size());
        uint32_t capacity = 15;
        if (Utf8ToUtf16(text.c_str(), &length, wide, &capacity) != 0 ||
            !writer.WriteStartElement(kKeys[key].name) ||
            !writer.WriteString(std::u16string_view(wide, capacity)) || !writer.WriteFullEndElement()) {
            return false;
        }
    }
    return writer.WriteFullEndElement() && writer.WriteEndDocument() && writer.Flush();
}
