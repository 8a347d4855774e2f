// The game's one application object: its grip on the framework engine (the engine, the resource
// information of the system packages, the display target, the named objects the game keeps), its frame
// callback with the ordered exit sequence, and the 32-bit state word of requests that other parts of the
// game post to it, changed only by atomic compare-and-swap.
#pragma once

#include <atomic>
#include <cstdint>

namespace plat {
struct S_WINDOW;
}
namespace qhgl {
class CLockObject;
}
namespace wexo {
class CEngine;
class CObject;
class CObjectEntry;
class CCustomDecompressInputStream;
class IResourceInformationSectionDataAnalyzer;
using ResultWord = std::uint64_t;
} // namespace wexo

inline constexpr uint32_t kAppStateFocusRegained = 1u << 16;
inline constexpr uint32_t kAppStateInFrameCallback = 1u << 17;
inline constexpr uint32_t kAppStateMovieRestart = 1u << 18;
inline constexpr uint32_t kAppStateStreamRepositioned = 1u << 19;
inline constexpr uint32_t kAppStateClearEffectCounter = 1u << 21;
inline constexpr uint32_t kAppStateStageCamera = 1u << 22;
inline constexpr uint32_t kAppStateSettleRequest = 1u << 27;
inline constexpr uint32_t kAppStateLockB = 1u << 28;
inline constexpr uint32_t kAppStateLockA = 1u << 29;
inline constexpr uint32_t kAppStateCameraReset = 1u << 30;
inline constexpr uint32_t kAppStateExitRequest = 1u << 31;

// Task-graph and render-graph objects the main loop runs.
inline constexpr uint32_t kAppTaskGraphHash = 0xBD13A52E;
inline constexpr uint32_t kAppRenderGraphHash = 0x024496EE;

// What the main game object hands to the resource start-up: the resource root and the main window.
struct S_APP_STARTUP_RECORD {
    const char* resourceRoot = nullptr;
    plat::S_WINDOW* window = nullptr;
};

// Where the resource start-up stopped; kNone after success.
enum class E_APP_STARTUP_FAILURE : uint8_t {
    kNone,
    kTypeRegistration,
    kResourceInformation,
    kSystemPackage,
    kDecompressStream,
    kResourceInformationRead,
    kDisplay,
    kProjectDatabase,
    kEditorDatabase,
};

inline constexpr uint32_t kBoundObjectCount = 11;

struct S_APP_UPDATE_PARAMETERS {
    uint32_t mask = 0;
    float timeStep = 0.0f;
    uint32_t frameRate = 0;
};

// Short text of a start-up failure for the debug output.
const char* GetStartupFailureText(E_APP_STARTUP_FAILURE failure);

class CZevraApplication {
public:
    static constexpr uint32_t kPinnedTypeRecordCount = 25;
    static constexpr uint32_t kSystemPackageCount = 8;

    static CZevraApplication& GetInstance();
    static const char* GetSystemPackageName(uint32_t index);

    uint32_t GetState() const { return m_state.load(std::memory_order_acquire); }
    // Each returns the word before the change.
    uint32_t SetStateBits(uint32_t bits);
    uint32_t ClearStateBits(uint32_t bits);
    // The exit request (bit 31).
    uint32_t AtomicSetTopBit() { return SetStateBits(kAppStateExitRequest); }

    plat::S_WINDOW* GetWindow() const { return m_window; }
    void SetWindow(plat::S_WINDOW* window) { m_window = window; }
    wexo::CEngine* GetEngine() const { return m_engine; }

    // --- Start-up resources and their release ---------------------------------------------------------
    bool LoadResourceDatabases(wexo::CEngine* engine, const S_APP_STARTUP_RECORD& record);
    bool LoadSystemResources(wexo::CEngine* engine, const S_APP_STARTUP_RECORD& record);
    bool InitDisplay(wexo::CEngine* engine);
    void ReleaseResources(wexo::CEngine* engine);
    // The second start-up step, run on the start-up job: the application lock, the start-up job
    // databases, their named objects and type records.
    wexo::ResultWord LoadStartupResources();
    qhgl::CLockObject* GetAppLock() const { return m_appLock; }
    E_APP_STARTUP_FAILURE GetStartupFailure() const { return m_startupFailure; }
    // The three sound objects, bound by name and built; released in reverse order.
    void BindSoundObjects(wexo::CEngine* engine);
    void ReleaseSoundObjects(wexo::CEngine* engine);
    wexo::CObject* GetSoundObject(uint32_t index) const {
        return index < 3 ? m_soundObjects[index] : nullptr;
    }
    // The sound output configuration: the program's own (not part of this program's resources) or the
    // database's object.
    void ApplySoundConfiguration(wexo::CEngine* engine, bool useEmbedded);
    void InitSoundSystem(wexo::CEngine* engine);
    void AttachInputDevices(wexo::CEngine* engine);
    // The object bound under one of the named-object fields (index into the binding order), or null.
    wexo::CObject* GetBoundObject(uint32_t index) const {
        return index < kBoundObjectCount ? m_boundObjects[index] : nullptr;
    }
    int32_t GetEmbeddedSoundConfiguration() const { return m_embeddedSoundConfiguration; }
    // Voice-language databases: index 1 the common one alone, 0 the English one over it, -1 none.
    bool SelectVoiceLanguageDatabase(wexo::CEngine* engine, int32_t index);
    int32_t GetVoiceDatabaseIndex() const { return m_voiceDatabaseIndex; }
    // The `VoiceLang` setting (above 1 read as 0) differs from the loaded voice database.
    bool IsVoiceDatabaseStale() const;
    // The `Sound` setting differs from the embedded-configuration flag.
    bool IsSoundConfigurationStale() const;
    // The system package that could not be added, or -1.
    int32_t GetFailedPackage() const { return m_failedPackage; }
    // Display format code the display target was set up with, or -1.
    int32_t GetDisplayFormat() const { return m_displayFormat; }

    // --- Object services for the game ---------------------------------------------------------------
    // Built objects of the three creation families, or null (zero name, no engine, no type record, a
    // type record not ready, a failed creation or a build without contents).
    wexo::CObject* CreateSceneObject(uint32_t nameHash);
    wexo::CObject* CreateSceneObjectByName(const char* name);
    wexo::CObject* CreateSingletonObject(uint32_t nameHash);
    wexo::CObject* CreateSingletonObjectByName(const char* name);
    wexo::CObject* CreateObject(uint32_t nameHash);
    wexo::CObject* CreateObjectUnchecked(uint32_t nameHash);
    // Objects named through the name table (its first mapped name, or its second when the hash is listed
    // in its first column) and the lookup object. Their contents are those of setting objects the program
    // does not read yet: no name is mapped, so these create nothing.
    wexo::CObject* CreateObjectByAlias(uint32_t hash);
    wexo::CObject* CreateObjectIfListed(uint32_t hash);
    wexo::CObject* CreateObjectByLookup(uint32_t hash);
    bool HasLookupEntry(uint32_t hash) const;
    // A placeable-texture object holding the given object; its kind is not registered yet: null.
    wexo::CObject* CreateReferenceObject(wexo::CObject* object);
    // The remembered movie stream's notification while the renderer's run state is 2; no stream is
    // remembered without the movie player.
    void NotifyMovieStream();
    // The object a name holds with one strong reference, once its build has finished; null otherwise.
    wexo::CObject* FindBuiltObject(uint32_t nameHash);
    void BindStageObject();
    void ReleaseStageObject();
    wexo::CObject* GetStageObject() const { return m_stageObject; }
    // Application locks A and B: state bits 29 and 28 over the application lock's critical section.
    void SetLockA(bool enter);
    void SetLockB(bool enter);

    // --- Type registration --------------------------------------------------------------------------
    // Opens registration, registers the installed log writer as "IDebugLogWriter", runs the ordered pass
    // and closes registration in every case.
    wexo::ResultWord RegisterTypes(wexo::CEngine* engine);

    // --- Main loop and frame callback ---------------------------------------------------------------
    wexo::ResultWord Run(wexo::CEngine* engine);
    // Once per frame of the main loop; answers the state word at the frame's end.
    uint32_t OnFrame(void* frameContext, wexo::CEngine* engine);
    // Renderer frame end: the window messages, the request flag, the cursor and the idle timer.
    void OnRendererFrameEnd(wexo::CEngine* engine);
    void PumpWindowMessages();
    // Setting objects' queries: while lock A (B) is held the linked scene (reference) is dropped.
    void OnLinkedSceneQuery(uint32_t* sceneNameHash) const;
    void OnReferenceQuery(uint32_t* objectNameHash) const;
    // The update mask and time step handed to the framework's update each frame.
    S_APP_UPDATE_PARAMETERS BuildUpdateParameters() const;
    // Video stream end of frame: a pending restart clears the stream's ended byte; the reposition mark goes.
    void OnVideoStreamFrameEnd(uint8_t* endedByte);
    bool IsSettled() const { return m_settleCountdown == 0 && (GetState() & kAppStateSettleRequest) == 0; }
    int32_t GetSettleCountdown() const { return m_settleCountdown; }
    bool IsSoundSilenced() const { return m_soundSilenced; }
    // The exit sequence has run its last step.
    bool IsExitComplete() const { return m_exitComplete; }
    bool IsPaused() const { return m_pauseFlag; }
    void SetPaused(bool paused) { m_pauseFlag = paused; }
    // Held while a mode pauses for lost focus: the frame keeps its last picture.
    bool IsRenderingHeld() const { return m_renderingHold; }
    void SetRenderingHold(bool hold) { m_renderingHold = hold; }
    uint16_t GetTextureLevel() const { return m_textureLevel; }
    void SetTextureLevel(uint16_t level) { m_textureLevel = level; }
    float GetRenderScaleX() const { return m_renderScaleX; }
    float GetRenderScaleY() const { return m_renderScaleY; }
    void SetRenderScale(float x, float y) {
        m_renderScaleX = x;
        m_renderScaleY = y;
    }

    // Test face: back to the constructor's state (nothing may be held).
    void ResetForTest();

private:
    CZevraApplication() = default;

    // One step of the exit sequence.
    void RunExitFrame(void* frameContext, wexo::CEngine* engine);
    void HandleResetAndSettle(uint32_t state, wexo::CEngine* engine);
    void ResetCameras();
    wexo::CObject* CreateFromRecord(wexo::CObjectEntry* record, uint32_t nameHash, uint32_t zone,
                                    bool checkReady);
    void SetLock(uint32_t bit, bool enter);

    wexo::CEngine* m_engine = nullptr;
    std::atomic<uint32_t> m_state{kAppStateCameraReset};
    plat::S_WINDOW* m_window = nullptr;
    wexo::IResourceInformationSectionDataAnalyzer* m_analyzer = nullptr;
    wexo::CCustomDecompressInputStream* m_decompressStream = nullptr;
    qhgl::CLockObject* m_appLock = nullptr;
    wexo::CObjectEntry** m_pinnedTypeRecords = nullptr;
    wexo::CObject* m_boundObjects[kBoundObjectCount] = {};
    // Start-up sets A and B and the two loader objects, bound by the start-up job.
    wexo::CObject* m_startupObjects[6] = {};
    // The scene and singleton type records.
    wexo::CObjectEntry* m_startupTypeRecords[2] = {};
    // The object type record (0x208BE13A), pinned with the named objects.
    wexo::CObjectEntry* m_objectTypeRecord = nullptr;
    wexo::CObject* m_stageObject = nullptr;
    wexo::CObject* m_soundObjects[3] = {};
    // Thread holding lock A or B (index 0 and 1), 0 for none.
    std::atomic<uint64_t> m_lockHolders[2] = {};
    uint32_t m_pinnedTypeRecordCount = 0;
    uint32_t m_rendererFrameId = 0;
    uint16_t m_textureLevel = 0;
    bool m_pauseFlag = false;
    float m_renderScaleX = 1.0f;
    float m_renderScaleY = 1.0f;
    bool m_renderingHold = false;
    int32_t m_settleCountdown = 0;
    int32_t m_voiceDatabaseIndex = -1;
    int32_t m_embeddedSoundConfiguration = 1;
    bool m_soundSilenced = false;
    bool m_camerasResetRequested = false;
    bool m_exitComplete = false;
    E_APP_STARTUP_FAILURE m_startupFailure = E_APP_STARTUP_FAILURE::kNone;
    int32_t m_failedPackage = -1;
    int32_t m_displayFormat = -1;
};
