// Boots the program in-process, headless, on freshly written sample data and reports: the time to write
// the data, the wall time from the program's entry to its first frame and to the title's loop, the peak
// resident memory, and in the title loop the frame interval (paced to the configured rate), the frame's
// work (from the application callback, just after the frame synchronisation, to the present; it includes
// one read of the back buffer for the timestamp) and the process CPU time per frame, all threads: the
// frame synchronisation helps or yields until the interval has passed, so that figure includes its wait.
// Usage: boot_bench [title-loop frames, default 300].
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <vector>

#include "app/application/app_filter_hooks.h"
#include "app/game/main_game.h"
#include "app/game/title_mode.h"
#include "app/platform/app_test_support.h"
#include "app/platform/process_entry.h"
#include "platform/d3d11/test_face.h"
#include "platform/window/window.h"
#include "testing/sample/boot_data.h"

namespace {

using Clock = std::chrono::steady_clock;

double ProcessCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}

double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// Called once per frame from the task graph's application callback.
class CFrameClock final : public CFilterServices {
public:
    explicit CFrameClock(Clock::time_point entry) : m_entry(entry) {}

    void StepStartupObjectAndWorkers() override {
        const Clock::time_point now = Clock::now();
        const double cpu = ProcessCpuMs();
        if (m_frames++ == 0) {
            m_firstFrame = now;
        }
        IGameModule* module = CMain::GetInstance().GetModuleStack().GetCurrentModule();
        auto* title = dynamic_cast<CGMTitle*>(module);
        const bool inLoop = title != nullptr && title->GetStep() == 13;
        if (inLoop) {
            if (m_loopFrames == 0) {
                m_loopStart = now;
            } else {
                m_intervals.push_back(Ms(now - m_previous));
                m_cpu.push_back(cpu - m_previousCpu);
            }
            ++m_loopFrames;
        }
        m_inLoop.store(inLoop);
        m_callback.store(now.time_since_epoch().count());
        m_previous = now;
        m_previousCpu = cpu;
    }

    // At the present that follows a title-loop callback: the frame's work.
    void Presented() {
        if (m_inLoop.load()) {
            const Clock::time_point now = Clock::now();
            m_work.push_back(Ms(now.time_since_epoch() - Clock::duration(m_callback.load())));
        }
    }

    Clock::time_point m_entry;
    std::atomic<bool> m_inLoop{false};
    std::atomic<Clock::rep> m_callback{0};
    std::vector<double> m_work;
    Clock::time_point m_firstFrame{};
    Clock::time_point m_loopStart{};
    Clock::time_point m_previous{};
    double m_previousCpu = 0.0;
    int m_frames = 0;
    int m_loopFrames = 0;
    std::vector<double> m_intervals;
    std::vector<double> m_cpu;
};

CFrameClock* g_clock = nullptr;

double Percentile(std::vector<double> values, double p) {
    if (values.empty()) {
        return 0.0;
    }
    std::sort(values.begin(), values.end());
    const auto index = static_cast<size_t>(p * static_cast<double>(values.size() - 1) + 0.5);
    return values[std::min(index, values.size() - 1)];
}

} // namespace

int main(int argc, char** argv) {
    const int loopFrames = argc > 1 ? std::max(10, std::atoi(argv[1])) : 300;
    // As the program runs: the graphics device keeps no call log.
    plat::d3d11::CTestFace::Get().m_logEnabled = false;
    app_testing::CTempRoamingFolder roaming;
    app_testing::CScopedEnvironment noUser{"QH_STORE_USER", "none"};
    const std::filesystem::path game =
        std::filesystem::temp_directory_path() / ("qh_boot_bench_" + std::to_string(::getpid()));
    std::filesystem::create_directories(game);
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(game);

    const Clock::time_point writeStart = Clock::now();
    if (!qhgl::test::WriteSampleBootData({game.string(), roaming.Path()})) {
        return 1;
    }
    const double writeMs = Ms(Clock::now() - writeStart);

    // The start-up takes well under 200 message passes on the sample data; the rest are title-loop frames.
    plat::SetCloseAfterPumpPasses(static_cast<uint32_t>(200 + loopFrames));
    const Clock::time_point entry = Clock::now();
    CFrameClock clock(entry);
    g_clock = &clock;
    plat::d3d11::CTestFace::Get().m_presentSink = [](void*, uint32_t, uint32_t, const uint8_t*) {
        g_clock->Presented();
    };
    SetFilterServices(&clock);
    const int code = WinMain();
    const double totalMs = Ms(Clock::now() - entry);
    SetFilterServices(nullptr);
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(game);

    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("sample data written in           %8.1f ms\n", writeMs);
    std::printf("entry to first frame             %8.1f ms\n",
                clock.m_frames ? Ms(clock.m_firstFrame - entry) : -1.0);
    std::printf("entry to the title loop          %8.1f ms\n",
                clock.m_loopFrames ? Ms(clock.m_loopStart - entry) : -1.0);
    std::printf("whole run (exit code %d)          %8.1f ms, %d frames, %d in the title loop\n", code,
                totalMs, clock.m_frames, clock.m_loopFrames);
    std::printf("peak resident memory             %8.1f MiB\n",
                static_cast<double>(usage.ru_maxrss) / 1024.0);
    std::printf("title loop frame interval        median %.2f ms, p99 %.2f ms\n",
                Percentile(clock.m_intervals, 0.5), Percentile(clock.m_intervals, 0.99));
    std::printf("title loop frame work            median %.3f ms, p99 %.3f ms\n",
                Percentile(clock.m_work, 0.5), Percentile(clock.m_work, 0.99));
    std::printf("title loop CPU per frame (all)   median %.3f ms, p99 %.3f ms\n",
                Percentile(clock.m_cpu, 0.5), Percentile(clock.m_cpu, 0.99));
    return code == 0 && clock.m_loopFrames > 0 ? 0 : 1;
}
