// The shell's pokes at the application renderer's state word. The renderer is reached through the
// framework engine; until the engine set-up creates one there is no renderer, and the pokes do nothing
// and the state value reads 0.
#pragma once

#include <atomic>
#include <cstdint>

inline constexpr uint32_t kRenderStateDisplayUpdate = 1u << 31;
inline constexpr uint32_t kRenderStateHold = 1u << 30;
inline constexpr uint32_t kRenderStatePumping = 1u << 29;

// The render state word of the application renderer, registered by the renderer while it lives.
void SetApplicationRendererStateWord(std::atomic<uint32_t>* word);
// The application renderer's state word, 0 without a renderer.
uint32_t GetApplicationRendererState();
void RequestDisplayUpdate();
void SetRenderHold(bool hold);
int32_t GetRendererStateValue();
bool IsRendererStateValue6();
