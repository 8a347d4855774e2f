// The game's one application object: for now its 32-bit state word of requests posted by other parts of
// the game, changed only by atomic compare-and-swap, and the main window it serves.
#pragma once

#include <atomic>
#include <cstdint>

namespace plat {
struct S_WINDOW;
}

inline constexpr uint32_t kAppStateFocusRegained = 1u << 16;
inline constexpr uint32_t kAppStateInFrameCallback = 1u << 17;
inline constexpr uint32_t kAppStateSettleRequest = 1u << 27;
inline constexpr uint32_t kAppStateLockB = 1u << 28;
inline constexpr uint32_t kAppStateLockA = 1u << 29;
inline constexpr uint32_t kAppStateCameraReset = 1u << 30;
inline constexpr uint32_t kAppStateExitRequest = 1u << 31;

class CZevraApplication {
public:
    static CZevraApplication& GetInstance();

    uint32_t GetState() const { return m_state.load(std::memory_order_acquire); }
    // Each returns the word before the change.
    uint32_t SetStateBits(uint32_t bits);
    uint32_t ClearStateBits(uint32_t bits);
    // The exit request (bit 31).
    uint32_t AtomicSetTopBit() { return SetStateBits(kAppStateExitRequest); }

    plat::S_WINDOW* GetWindow() const { return m_window; }
    void SetWindow(plat::S_WINDOW* window) { m_window = window; }

    // Test face: back to the constructor's state.
    void ResetForTest();

private:
    CZevraApplication() = default;

    std::atomic<uint32_t> m_state{kAppStateCameraReset};
    plat::S_WINDOW* m_window = nullptr;
};
