// Test support of the application: a temporary roaming folder (and folder of lock files) for the duration
// of a test, restored afterwards, and the headless desktop. Tests run as parallel processes, so nothing
// they write or lock may be shared.
#pragma once

#include <cstdlib>
#include <string>

#include "platform/fs/temp_folder_test_support.h"
#include "platform/window/display.h"

namespace app_testing {

// Sets an environment variable for the life of the object and puts the previous value back afterwards.
class CScopedEnvironment {
public:
    CScopedEnvironment(const char* name, const std::string& value) : m_name(name) {
        const char* previous = std::getenv(name);
        m_hadPrevious = previous != nullptr;
        m_previous = previous != nullptr ? previous : "";
        setenv(name, value.c_str(), 1);
    }
    ~CScopedEnvironment() { m_hadPrevious ? setenv(m_name, m_previous.c_str(), 1) : unsetenv(m_name); }
    CScopedEnvironment(const CScopedEnvironment&) = delete;
    CScopedEnvironment& operator=(const CScopedEnvironment&) = delete;

private:
    const char* m_name;
    std::string m_previous;
    bool m_hadPrevious = false;
};

class CTempRoamingFolder {
public:
    CTempRoamingFolder() { plat::ForceHeadlessDisplay(); }
    CTempRoamingFolder(const CTempRoamingFolder&) = delete;
    CTempRoamingFolder& operator=(const CTempRoamingFolder&) = delete;

    const std::string& Path() const { return m_folder.Path(); }
    std::string ConfigFolder() const { return m_folder.Path() + "/Dorvane/Steam/R7T"; }

private:
    plat::testing_support::CTempFolder m_folder;
    CScopedEnvironment m_config{"XDG_CONFIG_HOME", m_folder.Path()};
    CScopedEnvironment m_runtime{"XDG_RUNTIME_DIR", m_folder.Path()};
};

} // namespace app_testing
