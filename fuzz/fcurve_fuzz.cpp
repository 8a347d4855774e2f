// Fuzz target: function curves: evaluation over keys taken from the input, with and without a separate
// key-time array, and the cubic solver on the input's coefficients.
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/framework/fcurve.h"
#include "fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    qhgl::test::CFuzzInput input(data, size);
    const double time = input.Take<double>();
    const double minimum = input.Take<double>();
    const double maximum = input.Take<double>();
    const double without = input.Take<double>();
    const bool separateTimes = (input.Take<std::uint8_t>() & 1) != 0;
    const double a = input.Take<double>(), b = input.Take<double>(), c = input.Take<double>(),
                 d = input.Take<double>();
    (void)wexo::SolveCurveParameter(a, b, c, d);

    std::vector<wexo::S_FCURVE_KEY> keys(input.RestSize() / sizeof(wexo::S_FCURVE_KEY));
    if (!keys.empty()) {
        std::memcpy(keys.data(), input.Rest(), keys.size() * sizeof(wexo::S_FCURVE_KEY));
    }
    std::vector<double> times;
    for (const auto& key : keys) {
        times.push_back(key.time);
    }
    wexo::S_FCURVE_BLOCK block{};
    block.keyTimes = separateTimes && !times.empty() ? times.data() : nullptr;
    block.keys = keys.empty() ? nullptr : keys.data();
    block.count = static_cast<std::int32_t>(keys.size());
    block.valueWithoutKeys = without;
    block.minimum = minimum;
    block.maximum = maximum;
    (void)wexo::EvaluateFCurveObject(&block, time);
    return 0;
}
