// The application's side of the frame task graph: the callbacks the "ApplicationCallback" node calls, the
// node's application finder, and the frame hook the engine's main loop calls once per frame.
#pragma once

#include <cstdint>

namespace wexo {
class CEngine;
} // namespace wexo

// Gives the "ApplicationCallback" kind its finder: nodes created afterwards reach the application object
// while the engine they run in is the application's.
void InstallApplicationCallbackFinder();
// The main loop's frame hook: the application's frame callback, then what the application renderer's
// hooks do around a frame (the engine's render-graph renderer does not call them): the background jobs'
// pumps and the frame end that pumps the window messages.
std::uint32_t RunApplicationFrame(void* application, void* frameContext, wexo::CEngine* engine);
