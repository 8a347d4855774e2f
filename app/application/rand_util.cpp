// LCG draws over the global state and the sixteen streams.
#include "app/application/rand_util.h"

#include <new>

#include "app/platform/save_file_io.h"

namespace {

constexpr uint32_t kMultiplier = 1103515245u;
constexpr uint32_t kIncrement = 12345u;

std::atomic<uint32_t> g_globalState{0};
CRandUtil* g_instance = nullptr;

uint32_t Step(uint32_t state) {
    return state * kMultiplier + kIncrement;
}

// One draw: a valid stream advances and salts its old state; otherwise the global state advances.
uint32_t Draw(int32_t stream, uint32_t salt) {
    CRandUtil* instance = g_instance;
    if (instance != nullptr && static_cast<uint32_t>(stream) < CRandUtil::kStreamCount) {
        const uint32_t old = CRandUtil::GetStreamState(stream);
        CRandUtil::SetStreamState(stream, Step(old));
        return Step(salt + old) >> 16;
    }
    const uint32_t next = Step(g_globalState.load(std::memory_order_relaxed));
    g_globalState.store(next, std::memory_order_relaxed);
    return next >> 16;
}

} // namespace

uint32_t LcgOutput(uint32_t state) {
    return Step(state) >> 16;
}

CRandUtil* CRandUtil::GetInstance() {
    return g_instance;
}

void CRandUtil::Setup() {
    if (g_instance == nullptr) {
        g_instance = new (std::nothrow) CRandUtil();
    }
    if (g_instance != nullptr) {
        g_instance->ClearStreams();
        Seed(g_instance);
    }
}

void CRandUtil::Shutdown() {
    delete g_instance;
    g_instance = nullptr;
}

void CRandUtil::Seed(CRandUtil* instance) {
    S_DATE_TIME now;
    GetLocalDateTime(&now);
    now.second = 0;
    now.subSecond = 0;
    uint64_t fileTime = 0;
    DateTimeToFileTime(&now, &fileTime);
    const auto seed = static_cast<uint32_t>(fileTime);
    g_globalState.store(seed, std::memory_order_relaxed);
    if (instance != nullptr) {
        for (std::atomic<uint32_t>& stream : instance->m_streams) {
            stream.store(seed, std::memory_order_relaxed);
        }
    }
}

void CRandUtil::ClearStreams() {
    for (std::atomic<uint32_t>& stream : m_streams) {
        stream.store(0, std::memory_order_relaxed);
    }
}

uint32_t CRandUtil::RandRaw(int32_t stream, uint32_t salt) {
    return Draw(stream, salt);
}

uint32_t CRandUtil::Rand(int32_t stream, int32_t range, uint32_t salt) {
    if (range < 2) {
        return 0;
    }
    return Draw(stream, salt) % static_cast<uint32_t>(range);
}

int32_t CRandUtil::RandRange(int32_t stream, int32_t low, int32_t high, uint32_t salt) {
    const int32_t span = static_cast<int32_t>(static_cast<uint32_t>(high) - static_cast<uint32_t>(low) + 1u);
    if (span < 2) {
        return low;
    }
    return low + static_cast<int32_t>(Draw(stream, salt) % static_cast<uint32_t>(span));
}

float CRandUtil::RandomFloat(int32_t stream, float scale, uint32_t salt) {
    return static_cast<float>(Draw(stream, salt)) * scale * (1.0f / 65536.0f);
}

float CRandUtil::RandomFloatCentered(int32_t stream, float scale, uint32_t salt) {
    return static_cast<float>(Draw(stream, salt)) * scale * (1.0f / 65536.0f) - scale * 0.5f;
}

float CRandUtil::RandFloat(int32_t stream, float low, float high, uint32_t salt) {
    return static_cast<float>(Draw(stream, salt)) * (high - low) * (1.0f / 65536.0f) + low;
}

bool CRandUtil::RandPercent(int32_t stream, uint32_t percent, uint32_t salt) {
    return Draw(stream, salt) % 100 < percent;
}

uint32_t CRandUtil::GetStreamState(int32_t index) {
    return g_instance != nullptr && static_cast<uint32_t>(index) < kStreamCount
               ? g_instance->m_streams[index].load(std::memory_order_relaxed)
               : 0;
}

void CRandUtil::SetStreamState(int32_t index, uint32_t value) {
    if (g_instance != nullptr && static_cast<uint32_t>(index) < kStreamCount) {
        g_instance->m_streams[index].store(value, std::memory_order_relaxed);
    }
}

uint32_t CRandUtil::NextState(int32_t index) {
    const uint32_t next = Step(GetStreamState(index));
    SetStreamState(index, next);
    return next;
}

uint32_t CRandUtil::GetGlobalState() {
    return g_globalState.load(std::memory_order_relaxed);
}
void CRandUtil::SetGlobalState(uint32_t value) {
    g_globalState.store(value, std::memory_order_relaxed);
}
