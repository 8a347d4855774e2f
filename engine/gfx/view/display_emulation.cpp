// Display emulation, grid and NaN-check parameters.
#include "engine/gfx/view/display_emulation.h"

#include "engine/framework/engine.h"
#include "engine/gfx/view/common_view_setting.h"

namespace wexo::impl_qhgl {

namespace {

constexpr float kGamutRows[2][3][3] = {
    {{1.33628f, -0.0053f, -0.02705f}, {-0.32442f, 0.99093f, -0.06711f}, {-0.04796f, -0.0108f, 1.44981f}},
    {{1.3398f, 0.00557f, -0.02844f}, {-0.39446f, 1.03944f, -0.0625f}, {0.00598f, -0.04417f, 1.22604f}},
};

} // namespace

std::uint32_t SetDisplayEmulationParameters(const S_COMMON_VIEW_SETTING* settings, CEngine* engine,
                                            IShaderParameterSet* parameters, void* textureSet) {
    if (settings == nullptr || parameters == nullptr) {
        return 0;
    }
    const std::int32_t type = settings->DisplayEmulateType;
    const bool emulate = type == 1 || type == 2;
    const float weight = emulate ? 1.0f : 0.0f;
    const bool grid = settings->Grid[0] > 0.0f;
    const float interval = grid ? settings->Grid[0] : 0.0f;
    const float thickness = grid ? settings->Grid[1] : 20.0f;
    const std::int32_t nanMode = settings->PixelNANCheckTarget;
    const float highlight = nanMode == 1 ? 0.1f : (nanMode == 2 ? 1.0f : 0.0f);
    const std::uint32_t result = (emulate || grid || nanMode == 1 || nanMode == 2) ? 1u : 0u;

    parameters->SetParameter("fColorCorrectionForWEXOWeight", &weight, 4);
    parameters->SetParameter("fGridIntervalForWEXO", &interval, 4);
    parameters->SetParameter("fGridThicknessForWEXO", &thickness, 4);
    parameters->SetParameter("fWEXONANChecker", &highlight, 4);
    if (!emulate) {
        return result;
    }
    const auto& rows = kGamutRows[type - 1];
    parameters->SetParameter("matColGamutConvMatrixForWEXO_1", rows[0], 12);
    parameters->SetParameter("matColGamutConvMatrixForWEXO_2", rows[1], 12);
    parameters->SetParameter("matColGamutConvMatrixForWEXO_3", rows[2], 12);
    if (textureSet != nullptr && engine != nullptr) {
        // The table is looked up and let go again; the pass binds what it needs itself.
        CObjectReference* table = engine->FindObjectByNameHash(nullptr, kDisplayEmulationLutHash[type - 1]);
        if (table != nullptr) {
            CObjectReference::Release(table, nullptr, engine);
        }
    }
    return result;
}

} // namespace wexo::impl_qhgl
