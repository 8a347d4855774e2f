// The framework engine: state and option words, allocators, the type table, object creation, the object
// table and the name index.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/allocator.h"
#include "engine/core/io/file_system.h"
#include "engine/framework/frame_context.h"
#include "engine/framework/object.h"
#include "engine/framework/object_table.h"
#include "engine/framework/result.h"
#include "engine/framework/task_graph_slots.h"
#include "engine/framework/type_info.h"

namespace wexo {

class CTaskScheduler;
struct S_TASK_SCHEDULER_START;
class IRenderer;
class CObjectDatabase;
struct S_GRAPH_RECORD;

// The running main loop: frames run while `running` is not 0; the application clears it to end the loop.
struct S_MAIN_LOOP_RECORD {
    std::atomic<std::uint64_t> frame{0};
    std::atomic<std::uint64_t> running{0};
};
// The application's frame callback: the main loop calls it once per frame, after the task graph and before
// the render graph, with the application it was given and the frame context (null: the loop keeps none).
struct S_APPLICATION_FRAME_HOOK {
    std::uint32_t (*frame)(void* application, void* frameContext, CEngine* engine) = nullptr;
    void* application = nullptr;
};
struct S_OBJECT_DEFINITION;
class IResourceInformationSectionDataAnalyzer;
class CCustomDecompressInputStreamBase;

// Engine state word bits (changed by compare-and-swap only).
constexpr std::uint32_t kEngineDepthMask = 0xFFFFu;
constexpr std::uint32_t kEngineRenderRootLockBit = 1u << 16;
constexpr std::uint32_t kEngineDatabaseLockBit = 1u << 17;
constexpr std::uint32_t kEnginePushPendingBit = 1u << 18;
constexpr std::uint32_t kEngineShuttingDownBit = 1u << 21;
constexpr std::uint32_t kEngineTypeRegistrationBit = 1u << 22;
constexpr std::uint32_t kEngineResourceInformationBit = 1u << 23;
// Engine option word bits, fixed at creation.
constexpr std::uint32_t kEngineOptionUncheckedFormats = 1u << 27;
constexpr std::uint32_t kEngineOptionDebug = 1u << 31;

constexpr std::uint32_t kApplicationTypeCapacity = 2048;

struct S_ENGINE_SETUP {
    qhgl::IMemoryAllocator* objectAllocator = nullptr; // headers, nodes, indexes, tasks
    qhgl::IMemoryAllocator* secondAllocator = nullptr; // temporary blocks; the object allocator when null
    qhgl::IMemoryAllocator* instanceAllocator = nullptr;
    // Null: the file system of the engine core's system object.
    qhgl::CFileSystem* fileSystem = nullptr;
    std::uint32_t options = 0;
};

// A parameter-block layout gathered at the end of type registration.
struct S_PARAMETER_BLOCK_LAYOUT {
    std::uint32_t count;
    const S_PROPERTY_DESCRIPTOR* descriptors;
};

// How a scene database holds a named object: lock word (bit 31), mode word (negative = strong), the name
// hash as second word, the target.
class CObjectReference {
public:
    std::atomic<std::uint32_t> m_lockWord{0};
    std::int32_t m_mode = 0;
    std::uint32_t m_nameHash = 0;
    std::uint32_t m_reserved = 0;
    std::atomic<CObject*> m_target{nullptr};
    // The database definition the target is created from on first lookup, and the database layer that
    // registered the name (null for names the engine holds itself).
    const S_OBJECT_DEFINITION* m_definition = nullptr;
    CObject* m_layer = nullptr;

    static CObject* Get(const CObjectReference* reference) {
        return reference != nullptr ? reference->m_target.load(std::memory_order_acquire) : nullptr;
    }
    // Drops the reference a lookup took: weak release for mode >= 0, else strong release under the lock.
    static void Release(CObjectReference* reference, CWorkerContext* context, CEngine* engine);
    // Strong release of the target; answers the target's new strong count (0 without a target).
    static std::uint32_t ReleaseStrong(CObjectReference* reference, CWorkerContext* context, CEngine* engine);
};

class CEngine {
public:
    explicit CEngine(const S_ENGINE_SETUP& setup);
    ~CEngine();
    CEngine(const CEngine&) = delete;
    CEngine& operator=(const CEngine&) = delete;

    // Sets the shutting-down bit, stops the resource scheduler and unregisters every type info.
    void Shutdown();

    // --- Services, fixed at creation ---------------------------------------------------------------------
    qhgl::IMemoryAllocator* GetObjectAllocator() const { return m_objectAllocator; }
    qhgl::IMemoryAllocator* GetSecondAllocator() const { return m_secondAllocator; }
    qhgl::IMemoryAllocator* GetInstanceAllocator() const { return m_instanceAllocator; }
    qhgl::CFileSystem* GetFileSystem() const { return m_fileSystem; }
    std::uint32_t GetOptions() const { return m_options; }
    bool HasOption(std::uint32_t bit) const { return (m_options & bit) != 0; }
    CObjectTable& GetObjectTable() { return m_objectTable; }
    const CObjectTable& GetObjectTable() const { return m_objectTable; }
    // The running main loop's task scheduler (null while no main loop runs).
    CTaskScheduler* GetTaskScheduler() const { return m_taskScheduler; }
    // The renderer of this engine, installed by the start-up once it made it (null before and after).
    IRenderer* GetRenderer() const { return m_renderer.load(std::memory_order_acquire); }
    void SetRenderer(IRenderer* renderer) { m_renderer.store(renderer, std::memory_order_release); }

    // --- State word: read anywhere; its bits change only through the transitions below (engine.cpp) -----
    std::uint32_t GetState() const { return m_state.load(std::memory_order_acquire); }
    bool IsShuttingDown() const { return (GetState() & kEngineShuttingDownBit) != 0; }
    bool IsPushPending() const { return (GetState() & kEnginePushPendingBit) != 0; }
    std::uint32_t GetDatabaseDepth() const { return GetState() & kEngineDepthMask; }
    // The scene-database lock guards the database layers and the name records they own.
    void LockDatabases(CWorkerContext* context);
    void UnlockDatabases();
    void LockRenderRoot(CWorkerContext* context);
    void UnlockRenderRoot();
    // Depth of the newest database layer and the push-pending bit, changed together or apart.
    void SetDatabaseDepth(std::uint32_t depth);
    void SetPushPending(bool pending);

    // --- Type registration -------------------------------------------------------------------------------
    ResultWord BeginTypeRegistration(std::uint32_t capacity);
    // Low byte 1 with the staged index above it on success.
    ResultWord RegisterTypeInfo(std::uint32_t typeHash, ITypeInfo* info);
    ResultWord EndTypeRegistration();
    ITypeInfo* FindTypeInfo(std::uint32_t typeHash) const;
    const S_PARAMETER_BLOCK_LAYOUT* FindParameterBlockLayout(std::uint32_t typeHash) const;
    bool IsKindOf(const ITypeInfo* info, std::uint32_t typeHash) const {
        return wexo::IsKindOf(info, this, typeHash);
    }
    bool IsObjectKind(const ITypeInfo* info) const { return wexo::IsKindOf(info, this, kObjectCategoryHash); }
    std::uint32_t GetTypeCount() const { return m_typeCount; }

    // --- Objects -----------------------------------------------------------------------------------------
    // Creates an object of `info` from `list`; null when the kind refuses it or memory runs out. The caller
    // owns the creation's strong reference and must Build the object.
    CObject* CreateObject(CWorkerContext* context, IObjectTypeInfo* info, const CParameterList* list,
                          std::uint64_t options = 0);
    // Creates the object a definition describes: its stored values overridden by `list`.
    CObject* CreateObjectFromDefinition(CWorkerContext* context, const S_OBJECT_DEFINITION* definition,
                                        const CParameterList* list);
    // Creates the object that definition `definitionHash` of a built object database describes (its stored
    // values, overridden by `list`); null when the database is not ready or has no such definition.
    CObject* CreateObject2(CWorkerContext* context, CObjectEntry* entry, std::uint32_t definitionHash,
                           const CParameterList* list, const S_OBJECT_DEFINITION** out);
    // Lists the object name (definition) hashes of the object database `packageHash` a batch at a time,
    // under the scene-database lock: up to `capacity` names from position `start` into `out`, their number in
    // `*written` and the number of `capacity`-sized batches the whole package takes in `*batchCount`. True
    // while names remain after this batch; false (nothing written) when the package is no object database or
    // is not loaded.
    bool ListPackageObjectHashes(CWorkerContext* context, std::uint32_t packageHash, std::uint32_t* out,
                                 std::uint32_t capacity, std::uint32_t start, std::uint32_t reserved,
                                 std::uint32_t* batchCount, std::uint32_t* written);
    // One-record list setting the first property of `info` to `value`.
    CObject* CreateObjectWithValue(CWorkerContext* context, std::uint32_t value, IObjectTypeInfo* info);
    void FreeObjectMemory(CObject* object);

    // --- Names -------------------------------------------------------------------------------------------
    // Reference record of a named object with a reference taken on its target, or null for 0 or an unknown
    // name. The caller ends with CObjectReference::Release.
    CObjectReference* FindObjectByNameHash(CWorkerContext* context, std::uint32_t nameHash);
    // The object with an extra strong reference, or null.
    CObject* FindObjectStrong(CWorkerContext* context, std::uint32_t nameHash);
    // Files a record holding one strong reference to `object` in the top database layer, under `nameHash`
    // unless it is 0 (an unnamed record, which no lookup finds); null when there is no layer or that layer
    // already holds the name. An older layer's record of the name is shadowed while this one exists. The
    // record goes with its layer, a named one also by UnbindObjectName.
    CObjectReference* AcquireObjectFromRoot(CWorkerContext* context, CObject* object, std::uint64_t* key,
                                            std::uint32_t nameHash);
    bool UnbindObjectName(CWorkerContext* context, std::uint32_t nameHash);

    // --- Scene databases: layers of "SceneDatabase" objects, newest on top ----------------------------
    struct S_DATABASE_LAYER {
        CObject* database;
        std::uint32_t depth;
        std::uint32_t fileNameHash;
        bool namesRegistered;
    };
    // Creates a database of the file `fileNameHash` and puts it on a new layer (or, without `newLayer`,
    // into the top layer); sets the push-pending bit. Low byte 0 when it cannot be created.
    ResultWord PushSceneDatabase(CWorkerContext* context, std::uint32_t fileNameHash, bool findCreated,
                                 bool second, bool newLayer = true);
    // One build step of the newest database; true when nothing is pending any more (a database built
    // without contents is dropped). Callers poll it.
    bool CompletePendingSceneDatabasePush(CWorkerContext* context);
    // Drops the top layer; false at depth 0.
    bool PopSceneDatabase(CWorkerContext* context);
    // Unlinks and releases the database of `fileNameHash`; false when absent or a layer lies above it.
    bool UnloadDatabase(CWorkerContext* context, std::uint32_t fileNameHash);
    bool IsDatabaseLoaded(CWorkerContext* context, std::uint32_t fileNameHash);
    // Low byte 1 when no database is left or the top one finished building and was released.
    ResultWord ReleaseRootObject(CWorkerContext* context);
    const CObjectDatabase* GetTopDatabase() const;

    // --- Render root and frame hand-over -----------------------------------------------------------------
    // The factory that finishes the frame contexts of the objects the frame task graph names (the views);
    // set at start-up, before any frame. Without one no frame context is opened and frames render none.
    void SetFrameContextFactory(IFrameContextFactory* factory) { m_frameContextFactory = factory; }
    IFrameContextFactory* GetFrameContextFactory() const { return m_frameContextFactory; }
    // Gives back the context being filled, if any, and takes the one `factoryObject` filled, stamped with the
    // next frame number, as the context being filled. False when no context was taken.
    bool OpenFrameContext(CWorkerContext* context, CObject* factoryObject);
    // With a graph that is not the render root: builds it to completion (helping the scheduler) and, when it
    // is a built render graph, orders its records; then under the render-root lock makes it the render root.
    // With a graph that is the root already nothing happens. Otherwise (also for null) the frame number
    // advances (255 wraps to 1) and the context being filled is committed to the render step, replacing
    // a committed one the render step has not taken yet.
    void CommitFrame(CWorkerContext* context, CObject* graph);
    void CommitToNextRender(CWorkerContext* context, CObject* object) { CommitFrame(context, object); }
    // Renders one frame on the render step's thread: the render root's graph with the committed context (a
    // new commit replaces the context rendered before, which is given back; without one the previous
    // context is rendered again while it carries the current frame number, else nothing is rendered).
    // `first` overrides the graph's first record when not null. With a renderer that draws render graphs:
    // its device-reset report resets the graph's nodes, its frame hook runs, then the graph's run; without
    // one the records run in order with no context. True when a frame was rendered.
    // `context` is the calling thread's worker context, which the walk without a renderer hands to the nodes.
    bool RenderFrame(S_GRAPH_RECORD* first, bool present, CWorkerContext* context = nullptr);
    // Gives back every frame context the engine holds (the end of the main loop, shut-down).
    void ReleaseFrameContexts(CWorkerContext* context);
    // The render root with one strong reference added, or null.
    CObject* AcquireRenderRoot(CWorkerContext* context);
    std::uint32_t GetFrameNumber() const { return m_frameNumber.load(std::memory_order_acquire); }
    // The frame number of the context the last rendered frame rendered (0 before any).
    std::uint32_t GetRenderedFrameNumber() const { return m_rendered.frameNumber; }
    // The context the render step holds (the one rendered last), or null; render thread only.
    void* GetRenderedFrameContext() const { return m_rendered.context; }
    // The database layers, oldest first; read under the scene-database lock.
    const std::vector<S_DATABASE_LAYER>& GetDatabaseLayers() const { return m_databaseLayers; }

    // --- Main loop ---------------------------------------------------------------------------------------
    // Finds the named task-graph and render-graph objects, starts the task scheduler from `start` (defaults
    // when null), builds both graphs and runs frames (task graph, then render graph in its order) until the
    // main-loop record's running word is cleared or the engine shuts down. The task graph is the first of the
    // task-graph slots the loop publishes; a graph left in the second slot takes over at the next frame once
    // built (one that is no task graph or fails to build is dropped). Low byte 0 when a graph is missing or
    // fails to build; the number of frames run above it.
    ResultWord RunMainLoop(std::uint32_t taskGraphHash, std::uint32_t renderGraphHash,
                           const S_TASK_SCHEDULER_START* start, std::uint64_t optionC = 0,
                           std::uint64_t optionD = 0, std::uint64_t optionE = 0, std::uint64_t optionF = 0);
    S_MAIN_LOOP_RECORD* GetMainLoop() const { return m_mainLoop.load(std::memory_order_acquire); }
    // Set before the main loop starts (read by the loop's thread only); an empty hook calls nothing.
    void SetApplicationFrameHook(const S_APPLICATION_FRAME_HOOK& hook) { m_frameHook = hook; }
    // The task-graph slots of the running frame loop (null when none runs). The main loop publishes its own
    // for as long as it runs; a frame loop of the application's may publish its own with the setter.
    S_TASK_GRAPH_SLOTS* GetTaskGraphSlots() const { return m_taskGraphSlots.load(std::memory_order_acquire); }
    void SetTaskGraphSlots(S_TASK_GRAPH_SLOTS* slots) {
        m_taskGraphSlots.store(slots, std::memory_order_release);
    }

    // --- Resources ---------------------------------------------------------------------------------------
    ResultWord BeginResourceInformation(std::uint32_t slots,
                                        IResourceInformationSectionDataAnalyzer* analyzer,
                                        const std::int32_t* alternativeOpen, std::uint64_t parameter);
    ResultWord AddResourceDatabase(const char* path, std::uint32_t flags, std::uint32_t fileClass);
    bool LoadResourceInformation(const S_RESOURCE_SCHEDULER_SETUP* setup, bool extraPass, bool handOn,
                                 std::uint64_t ignored, const std::uint32_t* typeHashes,
                                 std::uint32_t typeHashCount, CCustomDecompressInputStreamBase* customStream);
    CObjectEntry* FindTypeRecord(std::uint32_t key) { return CObjectTable::FindEntry(this, key); }

    // --- Alternative names -------------------------------------------------------------------------------
    // Other spellings the engine's callers use for the operations above; each only forwards.
    const ITypeInfo* FindTypeInfoConst(std::uint32_t typeHash) const { return FindTypeInfo(typeHash); }
    ResultWord PushDatabaseLayer(CWorkerContext* context, std::uint32_t fileNameHash, bool a, bool b) {
        return PushSceneDatabase(context, fileNameHash, a, b, true);
    }
    ResultWord AddDatabaseToLayer(CWorkerContext* context, std::uint32_t fileNameHash, bool a, bool b) {
        return PushSceneDatabase(context, fileNameHash, a, b, false);
    }
    ResultWord CreateRootObject(CWorkerContext* context, std::uint32_t fileNameHash, bool a, bool b) {
        return PushSceneDatabase(context, fileNameHash, a, b, true);
    }
    ResultWord PushStage(CWorkerContext* context, std::uint32_t fileNameHash) {
        return PushSceneDatabase(context, fileNameHash, false, false, true);
    }
    ResultWord StepDatabaseLoading(CWorkerContext* context) {
        return MakeResult(CompletePendingSceneDatabasePush(context));
    }
    bool UpdateRootObjectBuild(CWorkerContext* context) { return CompletePendingSceneDatabasePush(context); }
    bool WaitStagesReady(CWorkerContext* context) { return CompletePendingSceneDatabasePush(context); }
    bool WaitForPendingBuilds(CWorkerContext* context) { return CompletePendingSceneDatabasePush(context); }
    bool PopStage(CWorkerContext* context) { return PopSceneDatabase(context); }
    bool RemoveRootObject(CWorkerContext* context, std::uint32_t fileNameHash) {
        return UnloadDatabase(context, fileNameHash);
    }
    bool HasRootObject(CWorkerContext* context, std::uint32_t fileNameHash) {
        return IsDatabaseLoaded(context, fileNameHash);
    }
    ResultWord OpenResourceInformation(std::uint32_t slots,
                                       IResourceInformationSectionDataAnalyzer* analyzer) {
        return BeginResourceInformation(slots, analyzer, nullptr, 0);
    }
    ResultWord AddResourcePackage(const char* path, std::uint32_t flags, std::uint32_t fileClass) {
        return AddResourceDatabase(path, flags, fileClass);
    }

private:
    // Bits of the state word change here and in engine.cpp's transitions only.
    std::uint32_t UpdateState(std::uint32_t clear, std::uint32_t set);

    std::atomic<std::uint32_t> m_state{0};
    std::uint32_t m_options = 0;
    qhgl::IMemoryAllocator* m_objectAllocator;
    qhgl::IMemoryAllocator* m_secondAllocator;
    qhgl::IMemoryAllocator* m_instanceAllocator;
    qhgl::CFileSystem* m_fileSystem;
    CObjectTable m_objectTable;
    CTaskScheduler* m_taskScheduler = nullptr;
    std::atomic<IRenderer*> m_renderer{nullptr};
    std::vector<S_DATABASE_LAYER> m_databaseLayers;

    void ReleaseAllDatabases();
    CObjectReference* NewNameRecord(std::uint32_t nameHash, const S_OBJECT_DEFINITION* definition,
                                    CObject* layer);
    void FreeNameRecord(CWorkerContext* context, CObjectReference* reference);
    // Every definition of a built database becomes a name of its layer; its object is made on first lookup.
    bool RegisterDatabaseNames(CWorkerContext* context, CObject* layer, const CObjectDatabase* database);
    void UnregisterLayerNames(CWorkerContext* context, CObject* layer);
    void RegisterBuiltLayers(CWorkerContext* context);
    void DropEmptyLayers(std::vector<CObject*>* dropped);
    void ReleaseLayer(CWorkerContext* context, CObject* database);
    std::atomic<CObject*> m_renderRoot{nullptr};
    // Frame hand-over; the first two under the render-root lock, the last on the render thread only.
    IFrameContextFactory* m_frameContextFactory = nullptr;
    S_HELD_FRAME_CONTEXT m_filling;
    S_HELD_FRAME_CONTEXT m_committed;
    bool m_commitPending = false;
    S_HELD_FRAME_CONTEXT m_rendered;
    void GiveBack(CWorkerContext* context, S_HELD_FRAME_CONTEXT* held);
    std::atomic<S_MAIN_LOOP_RECORD*> m_mainLoop{nullptr};
    S_APPLICATION_FRAME_HOOK m_frameHook;
    std::atomic<S_TASK_GRAPH_SLOTS*> m_taskGraphSlots{nullptr};
    std::atomic<std::uint32_t> m_frameNumber{0};
    struct S_TYPE_TABLE;
    struct S_NAME_INDEX;
    std::unique_ptr<S_TYPE_TABLE> m_types;
    std::uint32_t m_typeCount = 0;
    std::unique_ptr<S_NAME_INDEX> m_names;
};

// The loader of resource information, run by the engine's guarded entry and by start-up code directly.
bool LoadResourceInformationWithCachedStream(CObjectTable* table, CEngine* engine,
                                             const S_RESOURCE_SCHEDULER_SETUP* setup, bool extraPass,
                                             bool handOn, std::uint64_t ignored,
                                             const std::uint32_t* typeHashes, std::uint32_t typeHashCount,
                                             CCustomDecompressInputStreamBase* customStream);

// Error lines of the framework's loaders.
void LogFrameworkError(const char* format, ...) __attribute__((format(printf, 1, 2)));

} // namespace wexo
