// System object and file system held for the length of one test.
#include "testing/resource/engine_services.h"

namespace qhgl::test {

CEngineServices::CEngineServices() {
    m_system = qhgl::AcquireSystem(nullptr, nullptr);
    m_files.Initialize();
    if (m_system != nullptr) {
        m_previousFiles = m_system->GetFileSystem();
        m_system->SetFileSystem(&m_files);
    }
}

CEngineServices::~CEngineServices() {
    if (m_system != nullptr && m_system->GetFileSystem() == &m_files) {
        m_system->SetFileSystem(m_previousFiles);
    }
    m_files.Shutdown();
    if (m_system != nullptr) {
        m_system->Release();
    }
}

} // namespace qhgl::test
