// Test face of the recording device: call log, validation list, fault injection and knobs.
// Not reachable from game code; tests and manual runs use it to see and steer what the device did.
#pragma once

#include "platform/d3d11/graphics_api.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace plat::d3d11 {

struct S_CALL {
    uint64_t sequence = 0;
    uint32_t context = 0; // object id of the context (0 for device and DXGI calls)
    std::string call;
    std::vector<uint64_t> args; // object ids for objects, bit patterns for floats
    HRESULT result = S_OK;
};

// What was bound when a draw or dispatch executed on the immediate context.
struct S_DRAW_SNAPSHOT {
    uint32_t context = 0;
    std::string call;
    std::vector<uint64_t> args;
    uint32_t topology = 0;
    std::string shaders[6]; // identities of the bound programs by stage: vertex, hull, domain, geometry,
                            // pixel, compute
    std::vector<uint8_t> vertexBytes[2]; // streams 0 and 1 from their bound offsets
    std::vector<uint8_t> indexBytes;
    struct S_CONSTANTS {
        uint32_t stage, slot;
        std::vector<uint8_t> bytes;
    };
    std::vector<S_CONSTANTS> constants;
};

class CTestFace {
public:
    static CTestFace& Get();

    // Back to defaults: empty log, no faults, default knobs. Counters of live objects are kept.
    void Reset();

    // The n-th next call named `call` (1 = the very next one) returns hr instead of working.
    void FailNext(const std::string& call, uint32_t n, HRESULT hr);

    std::vector<S_CALL> Calls() const;
    std::vector<S_CALL> CallsOf(uint32_t context) const;
    std::vector<S_CALL> CallsNamed(const std::string& call) const;
    void ClearLog();
    std::vector<std::string> Validation() const;
    void ClearValidation();
    int64_t LiveObjects() const { return m_liveObjects.load(); }
    uint64_t Creations(const std::string& kind) const;
    uint64_t Presents() const { return m_presents.load(); }
    std::vector<S_DRAW_SNAPSHOT> Snapshots() const;
    void AddSnapshot(S_DRAW_SNAPSHOT snapshot);

    // Knobs (read by the device on every relevant call).
    std::atomic<bool> m_logEnabled{true};
    std::atomic<bool> m_snapshotDraws{false}; // keep a snapshot of every executed draw
    std::atomic<uint32_t> m_gpuLatency{0};    // Flush/Present boundaries before work retires
    std::atomic<bool> m_forceDisjoint{false}; // next disjoint query reports disjoint
    std::atomic<bool> m_deviceRemoved{false}; // Present returns DXGI_ERROR_DEVICE_REMOVED
    std::atomic<bool> m_fullscreenUnavailable{false};
    std::atomic<bool> m_minimised{false}; // Present(TEST) reports occluded
    std::atomic<bool> m_modeListUnavailable{false};
    std::atomic<bool> m_dwmFailure{false};
    std::atomic<uint32_t> m_maxFeatureLevel{D3D_FEATURE_LEVEL_11_0};
    std::atomic<uint32_t> m_refreshNumerator{60};
    std::atomic<uint32_t> m_refreshDenominator{1};
    std::atomic<uint32_t> m_gammaPoints{1025};
    // Quality levels reported for 1, 2, 4 and 8 samples of renderable formats.
    std::atomic<uint32_t> m_msaaLevels[4] = {1, 1, 1, 1};
    std::string m_pngDirectory; // when set, each Present writes the back buffer there (set before use)
    // When set, each Present hands the back buffer (RGBA rows) to it with the swap chain's output window:
    // how a program shows its frames in a real window.
    using PresentSink = void (*)(HWND window, uint32_t width, uint32_t height, const uint8_t* rgba);
    std::atomic<PresentSink> m_presentSink{nullptr};
    std::atomic<bool> m_profileLibraryMissing{false}; // LoadSystemLibrary("d3d9.dll") fails
    // Message texts the system knows (none by default), by code.
    void SetSystemMessage(HRESULT code, const std::string& text);
    std::string SystemMessage(HRESULT code) const;
    std::atomic<int64_t> m_loadedLibraries{0};

    // Device-side hooks.
    HRESULT Fault(const char* call);
    void Log(uint32_t context, const char* call, std::vector<uint64_t> args, HRESULT result);
    void Invalid(std::string text);
    void Created(const char* kind);
    void Destroyed() { m_liveObjects.fetch_sub(1); }
    void CountPresent() { m_presents.fetch_add(1); }
    uint32_t NextId() { return m_nextId.fetch_add(1) + 1; }

private:
    struct S_FAULT {
        std::string call;
        uint32_t countdown;
        HRESULT result;
    };
    mutable std::mutex m_mutex;
    std::vector<S_CALL> m_calls;
    std::vector<std::string> m_validation;
    std::vector<S_DRAW_SNAPSHOT> m_snapshots;
    std::vector<std::pair<HRESULT, std::string>> m_systemMessages;
    std::vector<S_FAULT> m_faults;
    std::map<std::string, uint64_t> m_creations;
    uint64_t m_sequence = 0;
    std::atomic<int64_t> m_liveObjects{0};
    std::atomic<uint64_t> m_presents{0};
    std::atomic<uint32_t> m_nextId{0};
};

// Object id of a recording-device object (0 for null or foreign objects), and its debug name.
uint32_t ObjectId(const IUnknown* object);
std::string ObjectName(const IUnknown* object);
// Reference count of a recording-device object without changing it (0 for null).
uint32_t ReferenceCount(const IUnknown* object);
// The bytes a resource holds in one subresource (empty when never written).
std::vector<uint8_t> ResourceBytes(ID3D11Resource* resource, uint32_t subresource);
// Identity of the program a shader object was made from (the blob's identity chunk).
std::string ShaderIdentity(const IUnknown* shader);

inline uint64_t FloatBits(float f) {
    uint32_t u;
    static_assert(sizeof u == sizeof f);
    __builtin_memcpy(&u, &f, 4);
    return u;
}

} // namespace plat::d3d11
