// Call log, validation list and fault injection shared by every recording-device object.
#include "platform/d3d11/test_face.h"

namespace plat::d3d11 {

CTestFace& CTestFace::Get() {
    static CTestFace face;
    return face;
}

void CTestFace::Reset() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_calls.clear();
    m_validation.clear();
    m_snapshots.clear();
    m_faults.clear();
    m_logEnabled = true;
    m_snapshotDraws = false;
    m_gpuLatency = 0;
    m_forceDisjoint = false;
    m_deviceRemoved = false;
    m_fullscreenUnavailable = false;
    m_minimised = false;
    m_modeListUnavailable = false;
    m_dwmFailure = false;
    m_maxFeatureLevel = D3D_FEATURE_LEVEL_11_0;
    m_refreshNumerator = 60;
    m_refreshDenominator = 1;
    m_gammaPoints = 1025;
    for (auto& l : m_msaaLevels)
        l = 1;
    m_pngDirectory.clear();
    m_presentSink = nullptr;
    m_profileLibraryMissing = false;
    m_systemMessages.clear();
}

void CTestFace::SetSystemMessage(HRESULT code, const std::string& text) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_systemMessages.emplace_back(code, text);
}

std::string CTestFace::SystemMessage(HRESULT code) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const auto& [c, text] : m_systemMessages)
        if (c == code)
            return text;
    return {};
}

void CTestFace::FailNext(const std::string& call, uint32_t n, HRESULT hr) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_faults.push_back({call, n == 0 ? 1 : n, hr});
}

HRESULT CTestFace::Fault(const char* call) {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (size_t i = 0; i < m_faults.size(); ++i) {
        if (m_faults[i].call != call)
            continue;
        if (--m_faults[i].countdown == 0) {
            const HRESULT hr = m_faults[i].result;
            m_faults.erase(m_faults.begin() + long(i));
            return hr;
        }
    }
    return S_OK;
}

void CTestFace::Log(uint32_t context, const char* call, std::vector<uint64_t> args, HRESULT result) {
    if (!m_logEnabled.load(std::memory_order_relaxed))
        return;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_calls.push_back({++m_sequence, context, call, std::move(args), result});
}

void CTestFace::Invalid(std::string text) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_validation.push_back(std::move(text));
}

void CTestFace::Created(const char* kind) {
    m_liveObjects.fetch_add(1);
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_creations[kind];
}

std::vector<S_CALL> CTestFace::Calls() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_calls;
}

std::vector<S_CALL> CTestFace::CallsOf(uint32_t context) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<S_CALL> out;
    for (const S_CALL& c : m_calls)
        if (c.context == context)
            out.push_back(c);
    return out;
}

std::vector<S_CALL> CTestFace::CallsNamed(const std::string& call) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<S_CALL> out;
    for (const S_CALL& c : m_calls)
        if (c.call == call)
            out.push_back(c);
    return out;
}

void CTestFace::ClearLog() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_calls.clear();
    m_snapshots.clear();
}

std::vector<S_DRAW_SNAPSHOT> CTestFace::Snapshots() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_snapshots;
}

void CTestFace::AddSnapshot(S_DRAW_SNAPSHOT snapshot) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_snapshots.push_back(std::move(snapshot));
}

std::vector<std::string> CTestFace::Validation() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_validation;
}

void CTestFace::ClearValidation() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_validation.clear();
}

uint64_t CTestFace::Creations(const std::string& kind) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_creations.find(kind);
    return it == m_creations.end() ? 0 : it->second;
}

} // namespace plat::d3d11
