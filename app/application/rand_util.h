// All game randomness: one linear congruential step applied to a global state and to sixteen numbered
// streams. A valid stream gives values that depend only on its own history and the caller's salt.
#pragma once

#include <atomic>
#include <cstdint>

// (state x 1103515245 + 12345) >> 16, nothing stored.
uint32_t LcgOutput(uint32_t state);

class CRandUtil {
public:
    static constexpr int32_t kStreamCount = 16;

    static CRandUtil* GetInstance();
    // Creates the instance when absent, clears the streams and seeds them.
    static void Setup();
    static void Shutdown();
    // Seeds the global state and every stream from the local date and time to the minute.
    static void Seed(CRandUtil* instance);

    static uint32_t RandRaw(int32_t stream, uint32_t salt);
    static uint32_t Rand(int32_t stream, int32_t range, uint32_t salt);
    static int32_t RandRange(int32_t stream, int32_t low, int32_t high, uint32_t salt);
    static float RandomFloat(int32_t stream, float scale, uint32_t salt);
    static float RandomFloatCentered(int32_t stream, float scale, uint32_t salt);
    static float RandFloat(int32_t stream, float low, float high, uint32_t salt);
    static bool RandPercent(int32_t stream, uint32_t percent, uint32_t salt);

    static uint32_t GetStreamState(int32_t index);
    static void SetStreamState(int32_t index, uint32_t value);
    static void SeedStream(int32_t index, uint32_t value) { SetStreamState(index, value); }
    static uint32_t NextState(int32_t index);

    // The global state (tests and seeding).
    static uint32_t GetGlobalState();
    static void SetGlobalState(uint32_t value);

    void ClearStreams();

private:
    // Relaxed atomic words: draws from several threads may interleave but never tear a state.
    std::atomic<uint32_t> m_streams[kStreamCount] = {};
};
