// The user's settings record: 27 integer settings read from and written to "config.xml", with clamping
// accessors so that the record never holds a value outside its range. One record for the process.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

class CConfigSetting {
public:
    static constexpr int32_t kKeyCount = 27;
    static constexpr uint32_t kResolutionCount = 10;

    // Display modes: 0 exclusive full screen, 1 borderless, 2 framed window, 15 framed window that returns
    // to borderless when toggled.
    static int32_t GetDisplayMode();
    static int32_t SetDisplayMode(int32_t mode);
    static int32_t ToggleDisplayMode();

    static int32_t GetMonitor();
    static int32_t SetMonitor(int32_t value);
    static int32_t GetResolution();
    static int32_t SetResolution(int32_t value);
    static int32_t GetRenderScale();
    static int32_t SetRenderScale(int32_t value);
    static int32_t GetFps();
    static int32_t SetFps(int32_t value);
    static int32_t GetVSync();
    static int32_t SetVSync(int32_t value);
    static int32_t GetShadow();
    static int32_t SetShadow(int32_t value);
    static int32_t GetTexture();
    static int32_t SetTexture(int32_t value);
    static int32_t GetFarDistance();
    static int32_t SetFarDistance(int32_t value);
    static int32_t GetAA();
    static int32_t SetAA(int32_t value);
    static int32_t GetAO();
    static int32_t SetAO(int32_t value);
    static int32_t GetBloom();
    static int32_t SetBloom(int32_t value);
    static int32_t GetBlur();
    static int32_t SetBlur(int32_t value);
    static int32_t GetSSR();
    static int32_t SetSSR(int32_t value);
    static int32_t GetDOF();
    static int32_t SetDOF(int32_t value);
    static int32_t GetPadDecideId();
    static int32_t SetPadDecideId(int32_t value);
    static int32_t GetMovie();
    static int32_t SetMovie(int32_t value);
    static int32_t GetSound();
    static int32_t SetSound(int32_t value);
    static int32_t GetSE();
    static int32_t SetSE(int32_t value);
    static int32_t GetBGM();
    static int32_t SetBGM(int32_t value);
    static int32_t GetVoice();
    static int32_t SetVoice(int32_t value);
    static int32_t GetMovieVolume();
    static int32_t SetMovieVolume(int32_t value);
    static int32_t GetMasterVolume();
    static int32_t SetMasterVolume(int32_t value);
    static int32_t GetStickS();
    static int32_t SetStickS(int32_t value);
    static int32_t GetMouseS();
    static int32_t SetMouseS(int32_t value);

    // Derived values.
    static int32_t GetResolutionWidth();
    static int32_t GetResolutionHeight();
    static int32_t GetResolutionWidth(int32_t index);  // 1280 for an index above 9
    static int32_t GetResolutionHeight(int32_t index); // 720 for an index above 9
    static float GetRenderScaleFactor();
    static float GetFarDistanceScale();
    static bool IsMovieEnabled();
    static int32_t GetFrameInterval();
    static int32_t GetPresentInterval();

    // Reads "config.xml"; false (record untouched) when the file cannot be opened or read node by node
    // fails to give a name or value; malformed XML keeps what was read before it and gives true.
    static bool Load();
    // Writes the 26 stored settings; the file is replaced only when the whole document was written.
    static bool Save();
    // Key index 0..26 of an element name (exact comparison), or -1.
    static int32_t FindKey(std::u16string_view name);
    // Parses text as a decimal integer and stores it by the load rule of the key; false for keys outside
    // 0..26.
    static bool SetValue(int32_t key, std::u16string_view text);

    // "<config folder>/config.xml"; empty when the roaming folder cannot be obtained.
    static std::string GetFilePath();
    // Puts every setting back to its default (start-up state of the record; tests use it).
    static void ResetToDefaults();
    // The stored language id (written back only) and display setting, for the start-up code and tests.
    static int32_t GetStoredLanguageId();
    static int32_t GetStoredDisplaySetting();
};

// Graphics defaults of a tier 0..2 from the GPU probe; returns whether the tier is 2.
bool ApplyGraphicsTierDefaults(int32_t tier);
int32_t GetVoiceLanguageSetting();
int32_t SetVoiceLanguageSetting(int32_t value);

// Where the present interval goes when the frame-rate or sync setting changes. The graphics set-up
// installs it; without one the value only stays in the record.
using PresentIntervalSink = void (*)(int32_t interval);
void SetPresentIntervalSink(PresentIntervalSink sink);
