// Settings record: load rules for bad and odd files, the written document, accessors and derived values.
#include "app/platform/config_setting.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "app/application/frame_interval.h"
#include "app/platform/app_test_support.h"
#include "platform/fs/folder.h"
#include "platform/window/display.h"
#include "platform/xml/xml_reader.h"

namespace {

class ConfigSettingTest : public ::testing::Test {
protected:
    void SetUp() override {
        CConfigSetting::ResetToDefaults();
        plat::SetVirtualMonitors(
            {plat::MakeVirtualMonitor(1920, 1080, true), plat::MakeVirtualMonitor(1280, 720, false)});
    }
    void TearDown() override {
        CConfigSetting::ResetToDefaults();
        plat::SetVirtualMonitors({});
        SetPresentIntervalSink(nullptr);
    }
    void WriteConfig(const std::string& text) {
        plat::CreateFolder(m_roaming.ConfigFolder(), true);
        std::ofstream(m_roaming.ConfigFolder() + "/config.xml", std::ios::binary) << text;
    }
    std::string ReadConfig() {
        std::ostringstream out;
        out << std::ifstream(m_roaming.ConfigFolder() + "/config.xml", std::ios::binary).rdbuf();
        return out.str();
    }
    static std::string Document(const std::string& body) {
        return "<XmlSettingFile>" + body + "</XmlSettingFile>";
    }

    app_testing::CTempRoamingFolder m_roaming;
};

TEST_F(ConfigSettingTest, MissingFileLoadsNothingAndKeepsDefaults) {
    EXPECT_FALSE(CConfigSetting::Load());
    EXPECT_EQ(CConfigSetting::GetResolution(), 8);
    EXPECT_EQ(CConfigSetting::GetSound(), 1);
    EXPECT_EQ(CConfigSetting::GetStoredDisplaySetting(), 2);
}

TEST_F(ConfigSettingTest, ValuesAreClampedOrDefaultedAsTheyLoad) {
    struct S_CASE {
        const char* element;
        const char* text;
        int32_t (*get)();
        int32_t expected;
    } cases[] = {
        {"FPS", "7", &CConfigSetting::GetFps, 0},
        {"FPS", "1", &CConfigSetting::GetFps, 1},
        {"Monitor", "3", &CConfigSetting::GetMonitor, 0},
        {"Monitor", "1", &CConfigSetting::GetMonitor, 1},
        {"Monitor", "-1", &CConfigSetting::GetMonitor, 0},
        {"RenderScale", "4", &CConfigSetting::GetRenderScale, 10},
        {"RenderScale", "21", &CConfigSetting::GetRenderScale, 10},
        {"RenderScale", "5", &CConfigSetting::GetRenderScale, 5},
        {"RenderScale", "20", &CConfigSetting::GetRenderScale, 20},
        {"SE", "-1", &CConfigSetting::GetSE, 10},
        {"SE", "abc", &CConfigSetting::GetSE, 0},
        {"SE", "  +7xyz", &CConfigSetting::GetSE, 7},
        {"SE", "99999999999999999999", &CConfigSetting::GetSE, 10},
        {"DisplaySetting", "15", &CConfigSetting::GetStoredDisplaySetting, 15},
        {"DisplaySetting", "3", &CConfigSetting::GetStoredDisplaySetting, 2},
        {"Resolution", "10", &CConfigSetting::GetResolution, 6},
        {"Resolution", "-2", &CConfigSetting::GetResolution, 6},
        {"Sound", "2", &CConfigSetting::GetSound, 1},
        {"StickS", "5", &CConfigSetting::GetStickS, 2},
        {"LanguageID", "8", &CConfigSetting::GetStoredLanguageId, 0},
        {"LanguageID", "7", &CConfigSetting::GetStoredLanguageId, 7},
        {"FarDistance", "2", &CConfigSetting::GetFarDistance, 0}, // accepted and dropped
        {"fps", "1", &CConfigSetting::GetFps, 0},                 // names compare exactly
    };
    for (const S_CASE& c : cases) {
        CConfigSetting::ResetToDefaults();
        WriteConfig(Document(std::string("<") + c.element + ">" + c.text + "</" + c.element + ">"));
        EXPECT_TRUE(CConfigSetting::Load());
        EXPECT_EQ(c.get(), c.expected) << c.element << "=" << c.text;
    }
}

TEST_F(ConfigSettingTest, BadDocumentsKeepWhatCameBeforeTheFault) {
    // Unknown, duplicated and nested elements; text before the first element.
    WriteConfig("<XmlSettingFile>9<Unknown>1</Unknown><SE>3</SE><SE>4</SE><Outer><BGM>2</BGM></Outer>"
                "</XmlSettingFile>");
    EXPECT_TRUE(CConfigSetting::Load());
    EXPECT_EQ(CConfigSetting::GetSE(), 4);
    EXPECT_EQ(CConfigSetting::GetBGM(), 2);
    EXPECT_EQ(CConfigSetting::GetResolution(), 8);

    CConfigSetting::ResetToDefaults();
    for (const char* broken : {"", "not xml", "<XmlSettingFile><SE>3</S", "<!DOCTYPE x><XmlSettingFile/>"}) {
        WriteConfig(broken);
        EXPECT_TRUE(CConfigSetting::Load()) << broken;
        EXPECT_EQ(CConfigSetting::GetSE(), 10) << broken;
    }
    WriteConfig(Document("\n  <SE>3</SE>\n  <BGM>4</BGM>\n  <Voice>5</Voice>\n  <MouseS>1</Mou"));
    EXPECT_TRUE(CConfigSetting::Load());
    EXPECT_EQ(CConfigSetting::GetSE(), 3);
    EXPECT_EQ(CConfigSetting::GetMouseS(), 2);

    // A node whose value cannot be fetched ends the load with false; what was stored stays.
    CConfigSetting::ResetToDefaults();
    WriteConfig(Document("<SE>3</SE><BGM>4</BGM>"));
    plat::SetXmlFaults({.failGetValue = 2});
    EXPECT_FALSE(CConfigSetting::Load());
    plat::SetXmlFaults({});
    EXPECT_EQ(CConfigSetting::GetSE(), 3);
    EXPECT_EQ(CConfigSetting::GetBGM(), 10);
}

TEST_F(ConfigSettingTest, SaveWritesTwentySixElementsInRecordOrderAndRoundTrips) {
    CConfigSetting::SetDisplayMode(1);
    CConfigSetting::SetFarDistance(2);
    CConfigSetting::SetMouseS(4);
    CConfigSetting::SetMonitor(1);
    ASSERT_TRUE(CConfigSetting::Save());
    const std::string text = ReadConfig();
    EXPECT_EQ(
        text,
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<XmlSettingFile>\n"
        "  <DisplaySetting>1</DisplaySetting>\n  <LanguageID>0</LanguageID>\n  <Monitor>1</Monitor>\n"
        "  <Resolution>8</Resolution>\n  <RenderScale>10</RenderScale>\n  <FPS>0</FPS>\n  <VSync>0</VSync>\n"
        "  <Shadow>0</Shadow>\n  <Texture>0</Texture>\n  <AA>0</AA>\n  <AO>0</AO>\n  <Bloom>0</Bloom>\n"
        "  <Blur>0</Blur>\n  <SSR>0</SSR>\n  <DOF>0</DOF>\n  <PadDecideId>0</PadDecideId>\n  "
        "<Movie>0</Movie>\n"
        "  <Sound>1</Sound>\n  <SE>10</SE>\n  <BGM>10</BGM>\n  <Voice>10</Voice>\n"
        "  <MovieVolume>10</MovieVolume>\n  <MasterVolume>10</MasterVolume>\n  <VoiceLang>0</VoiceLang>\n"
        "  <StickS>2</StickS>\n  <MouseS>4</MouseS>\n</XmlSettingFile>\n");
    CConfigSetting::ResetToDefaults();
    EXPECT_TRUE(CConfigSetting::Load());
    EXPECT_EQ(CConfigSetting::GetStoredDisplaySetting(), 1);
    EXPECT_EQ(CConfigSetting::GetMonitor(), 1);
    EXPECT_EQ(CConfigSetting::GetMouseS(), 4);
    EXPECT_EQ(CConfigSetting::GetFarDistance(), 0);
}

TEST_F(ConfigSettingTest, FailedSaveLeavesThePreviousFileWhole) {
    ASSERT_TRUE(CConfigSetting::Save());
    const std::string before = ReadConfig();
    CConfigSetting::SetSE(3);
    for (int failAt : {1, 5, 40, 81}) {
        plat::SetXmlFaults({.failWrite = failAt});
        EXPECT_FALSE(CConfigSetting::Save()) << failAt;
        EXPECT_EQ(ReadConfig(), before) << failAt;
    }
    plat::SetXmlFaults({});
}

TEST_F(ConfigSettingTest, DisplayModeAccessorsAndToggle) {
    EXPECT_EQ(CConfigSetting::SetDisplayMode(1), 1);
    EXPECT_EQ(CConfigSetting::SetDisplayMode(2), 15); // a window entered from borderless
    EXPECT_EQ(CConfigSetting::GetDisplayMode(), 2);
    EXPECT_EQ(CConfigSetting::SetDisplayMode(7), 15); // ignored
    EXPECT_EQ(CConfigSetting::ToggleDisplayMode(), 1);
    EXPECT_EQ(CConfigSetting::ToggleDisplayMode(), 15);
    EXPECT_EQ(CConfigSetting::ToggleDisplayMode(), 1);
    CConfigSetting::SetDisplayMode(2);
    CConfigSetting::SetDisplayMode(2);
    EXPECT_EQ(CConfigSetting::ToggleDisplayMode(), 0);
    EXPECT_EQ(CConfigSetting::ToggleDisplayMode(), 2);
}

int32_t g_sunkInterval = -1;

TEST_F(ConfigSettingTest, FrameAndPresentIntervalsFollowFpsAndVSync) {
    SetPresentIntervalSink([](int32_t interval) { g_sunkInterval = interval; });
    CConfigSetting::SetVSync(1);
    EXPECT_EQ(g_sunkInterval, 0);
    for (int32_t fps : {0, 1}) {
        CConfigSetting::SetFps(fps);
        EXPECT_EQ(CConfigSetting::GetPresentInterval(), 0);
        EXPECT_EQ(CConfigSetting::GetFrameInterval(), 1);
        EXPECT_EQ(GetBaseFrameInterval(), 1u);
    }
    CConfigSetting::SetVSync(0);
    EXPECT_EQ(g_sunkInterval, 2);
    EXPECT_EQ(GetBaseFrameInterval(), 1u); // the frame interval follows at the next frame-rate change
    CConfigSetting::SetFps(1);
    EXPECT_EQ(CConfigSetting::GetFrameInterval(), 2);
    EXPECT_EQ(GetBaseFrameInterval(), 2u);
    EXPECT_EQ(GetFrameRate(), 30u);
    EXPECT_EQ(CConfigSetting::SetFps(5), 0);
    EXPECT_EQ(g_sunkInterval, 1);
    SetBaseFrameInterval(1);
}

TEST_F(ConfigSettingTest, TierDefaultsResolutionTableAndDerivedValues) {
    EXPECT_FALSE(ApplyGraphicsTierDefaults(1));
    EXPECT_EQ(CConfigSetting::GetShadow(), 1);
    EXPECT_EQ(CConfigSetting::GetTexture(), 1);
    EXPECT_EQ(CConfigSetting::GetAO(), 1);
    EXPECT_EQ(CConfigSetting::GetAA(), 0);
    EXPECT_EQ(CConfigSetting::GetBloom(), 0);
    EXPECT_TRUE(ApplyGraphicsTierDefaults(2));
    EXPECT_EQ(CConfigSetting::GetBlur(), 1);
    EXPECT_FALSE(ApplyGraphicsTierDefaults(0));
    EXPECT_EQ(CConfigSetting::GetAO(), 0);

    EXPECT_EQ(CConfigSetting::GetResolutionWidth(), 3840);
    EXPECT_EQ(CConfigSetting::GetResolutionHeight(0), 360);
    EXPECT_EQ(CConfigSetting::GetResolutionWidth(10), 1280);
    EXPECT_EQ(CConfigSetting::GetResolutionHeight(-1), 720);
    EXPECT_EQ(CConfigSetting::SetResolution(12), 6);
    EXPECT_FLOAT_EQ(CConfigSetting::GetRenderScaleFactor(), 1.0f);
    CConfigSetting::SetFarDistance(1);
    EXPECT_FLOAT_EQ(CConfigSetting::GetFarDistanceScale(), 0.8f);
    CConfigSetting::SetMovie(1);
    EXPECT_FALSE(CConfigSetting::IsMovieEnabled());
    EXPECT_EQ(SetVoiceLanguageSetting(3), 0);
    EXPECT_EQ(CConfigSetting::FindKey(u"DisplaySetting"), 0);
    EXPECT_EQ(CConfigSetting::FindKey(u"LanguageID"), 1);
    EXPECT_EQ(CConfigSetting::FindKey(u"MouseS"), 26);
    EXPECT_EQ(CConfigSetting::FindKey(u"XmlSettingFile"), -1);
    EXPECT_FALSE(CConfigSetting::SetValue(27, u"1"));
    EXPECT_FALSE(CConfigSetting::SetValue(-1, u"1"));

    // A monitor unplugged after loading: the getter answers 0.
    CConfigSetting::SetMonitor(1);
    plat::SetVirtualMonitors({plat::MakeVirtualMonitor(1920, 1080, true)});
    EXPECT_EQ(CConfigSetting::GetMonitor(), 0);
}

} // namespace
