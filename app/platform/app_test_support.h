// Test support of the application: a temporary roaming folder for the duration of a test, restored
// afterwards, and the headless desktop.
#pragma once

#include <cstdlib>
#include <string>

#include "platform/fs/temp_folder_test_support.h"
#include "platform/window/display.h"

namespace app_testing {

class CTempRoamingFolder {
public:
    CTempRoamingFolder() {
        const char* saved = std::getenv("XDG_CONFIG_HOME");
        m_hadSaved = saved != nullptr;
        m_saved = saved != nullptr ? saved : "";
        setenv("XDG_CONFIG_HOME", m_folder.Path().c_str(), 1);
        plat::ForceHeadlessDisplay();
    }
    ~CTempRoamingFolder() {
        m_hadSaved ? setenv("XDG_CONFIG_HOME", m_saved.c_str(), 1) : unsetenv("XDG_CONFIG_HOME");
    }
    CTempRoamingFolder(const CTempRoamingFolder&) = delete;
    CTempRoamingFolder& operator=(const CTempRoamingFolder&) = delete;

    const std::string& Path() const { return m_folder.Path(); }
    std::string ConfigFolder() const { return m_folder.Path() + "/Dorvane/Steam/R7T"; }

private:
    plat::testing_support::CTempFolder m_folder;
    std::string m_saved;
    bool m_hadSaved = false;
};

} // namespace app_testing
