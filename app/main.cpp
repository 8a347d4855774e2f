// The program: a thin entry over the application library. The command line is not read.
#include "app/platform/process_entry.h"
#include "platform/d3d11/test_face.h"
#include "platform/window/window.h"

int main() {
    plat::d3d11::CTestFace& device = plat::d3d11::CTestFace::Get();
    // Nothing in the program reads the graphics device's call log, which would otherwise grow every frame.
    device.m_logEnabled = false;
    // On a display, each presented frame is shown in its window.
    if (plat::HasDisplayWindows()) {
        device.m_presentSink = [](void* window, uint32_t width, uint32_t height, const uint8_t* rgba) {
            plat::PresentPixels(static_cast<plat::WindowHandle>(window), width, height, rgba);
        };
    }
    return WinMain();
}
