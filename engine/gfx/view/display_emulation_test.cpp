// Tests of the display emulation, grid and NaN-check parameters.
#include "engine/gfx/view/display_emulation.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "engine/gfx/view/common_view_setting.h"

namespace wexo::impl_qhgl {
namespace {

class CParameters final : public IShaderParameterSet {
public:
    bool SetParameter(const char* name, const void* data, std::uint32_t bytes) override {
        std::vector<float> values(bytes / 4);
        std::memcpy(values.data(), data, bytes);
        written[name] = values;
        return true;
    }
    std::map<std::string, std::vector<float>> written;
};

TEST(DisplayEmulation, FeaturesAndTheirParameters) {
    S_COMMON_VIEW_SETTING settings;
    settings.DisplayEmulateType = 3;
    settings.Grid[0] = -1.0f;
    settings.PixelNANCheckTarget = 0;
    CParameters p;
    EXPECT_EQ(SetDisplayEmulationParameters(&settings, nullptr, &p, nullptr), 0u);
    EXPECT_EQ(p.written["fColorCorrectionForWEXOWeight"][0], 0.0f);
    EXPECT_EQ(p.written["fGridIntervalForWEXO"][0], 0.0f);
    EXPECT_EQ(p.written["fGridThicknessForWEXO"][0], 20.0f);
    EXPECT_EQ(p.written.count("matColGamutConvMatrixForWEXO_1"), 0u);

    settings.DisplayEmulateType = 0;
    settings.PixelNANCheckTarget = 2;
    CParameters nan;
    EXPECT_EQ(SetDisplayEmulationParameters(&settings, nullptr, &nan, nullptr), 1u);
    EXPECT_EQ(nan.written["fWEXONANChecker"][0], 1.0f);
    EXPECT_EQ(nan.written.count("matColGamutConvMatrixForWEXO_2"), 0u);

    settings.DisplayEmulateType = 2;
    settings.Grid[0] = 10.0f;
    settings.Grid[1] = 3.0f;
    settings.PixelNANCheckTarget = 1;
    CParameters all;
    EXPECT_EQ(SetDisplayEmulationParameters(&settings, nullptr, &all, nullptr), 1u);
    EXPECT_FLOAT_EQ(all.written["fWEXONANChecker"][0], 0.1f);
    EXPECT_EQ(all.written["fGridThicknessForWEXO"][0], 3.0f);
    ASSERT_EQ(all.written["matColGamutConvMatrixForWEXO_3"].size(), 3u);
    EXPECT_FLOAT_EQ(all.written["matColGamutConvMatrixForWEXO_3"][2], 1.22604f);
}

} // namespace
} // namespace wexo::impl_qhgl
