// The shell's helpers over the framework: holding and releasing objects by name hash, waiting for a
// build, the application locks, the texture level, and the pokes at the application renderer's state
// word. The renderer is reached through the framework engine; until one exists the pokes do nothing and
// the state value reads 0.
#pragma once

#include <atomic>
#include <cstdint>

namespace wexo {
class CEngine;
class CObject;
class CWorkerContext;
} // namespace wexo

inline constexpr uint32_t kRenderStateDisplayUpdate = 1u << 31;
inline constexpr uint32_t kRenderStateHold = 1u << 30;
inline constexpr uint32_t kRenderStatePumping = 1u << 29;

// The render state word of the application renderer, registered by the renderer while it lives.
void SetApplicationRendererStateWord(std::atomic<uint32_t>* word);
std::atomic<uint32_t>* GetApplicationRendererStateWord();
// The application renderer's state word, 0 without a renderer.
uint32_t GetApplicationRendererState();
void RequestDisplayUpdate();
void SetRenderHold(bool hold);
int32_t GetRendererStateValue();
bool IsRendererStateValue6();

// The main game object's framework engine (null before the engine step).
wexo::CEngine* GetEngine();
// The object named `nameHash` with one strong reference, or null (no object, or an unbound name).
wexo::CObject* AcquireEngineObjectByHash(wexo::CEngine* engine, wexo::CWorkerContext* context,
                                         uint32_t nameHash);
// Drops one strong reference with the main game object's engine; the remaining count, 0 for null.
uint32_t ReleaseEngineObject(wexo::CObject* object);
// Runs the object's build to its end; an object without contents then is released (false).
bool WaitEngineObjectBuilt(wexo::CWorkerContext* context, wexo::CEngine* engine, wexo::CObject* object);

// Application locks A (state bit 29) and B (bit 28), one non-nested scope each. Another thread that finds
// the bit set waits for the lock; only the holding thread passes.
void EnterApplicationLockA();
void LeaveApplicationLockA();
void EnterApplicationLockB();
void LeaveApplicationLockB();

void SetApplicationTextureLevel(uint32_t value);
// Back to the `Texture` setting.
void RestoreApplicationTextureLevel();

// The movie object is not part of the program: every command answers false.
bool BindMovieObject(wexo::CWorkerContext* context, uint32_t nameHash);
bool UnbindMovieObject(wexo::CWorkerContext* context);
bool SetApplicationMovieCommand(int32_t value);
bool SetMovieCommandM4(wexo::CWorkerContext* context);
bool SetMovieCommandM3(wexo::CWorkerContext* context);
bool SetMovieCommandM2(wexo::CWorkerContext* context);
// The object held by one of the application object's named-object fields, or null.
wexo::CObject* GetApplicationBoundObject(uint32_t index);

// 0..4 unchanged, anything else 15.
uint32_t ModeValueOrDefault(uint32_t value);
