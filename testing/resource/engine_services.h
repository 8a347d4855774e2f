// The engine-core services a framework test stands on: the system object (engine threads need one) and a
// running file system attached to it.
#pragma once

#include "engine/core/io/file_system.h"
#include "engine/core/system.h"

namespace qhgl::test {

class CEngineServices {
public:
    // Acquires the system object and starts a file system; the system keeps it while this object lives.
    CEngineServices();
    // Detaches and stops the file system, then drops the system reference.
    ~CEngineServices();
    CEngineServices(const CEngineServices&) = delete;
    CEngineServices& operator=(const CEngineServices&) = delete;

    bool IsReady() const { return m_system != nullptr && m_files.IsReady(); }
    qhgl::CSystem* GetSystem() const { return m_system; }
    qhgl::CFileSystem& Files() { return m_files; }

private:
    qhgl::CSystem* m_system = nullptr;
    qhgl::CFileSystem* m_previousFiles = nullptr;
    qhgl::CFileSystem m_files;
};

} // namespace qhgl::test
