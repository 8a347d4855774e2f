// The sound system object: its locks, heaps, registries of bank-fed entries and the bank operations
// (load, override load, register again, attach a data source). Further system operations join it as
// their subsystems are built.
#pragma once

#include <atomic>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <type_traits>

#include "engine/sound/core/bank.h"
#include "engine/sound/core/bank_iteration.h"
#include "engine/sound/core/effect_modules.h"
#include "engine/sound/core/monitor.h"
#include "engine/sound/core/reader_object.h"
#include "engine/sound/core/registry.h"
#include "engine/sound/core/result.h"
#include "engine/sound/core/system_interface.h"
#include "engine/sound/core/tracker.h"
#include "engine/sound/core/voice.h"
#include "engine/sound/core/voice_group.h"
#include "engine/sound/core/voice_limits.h"
#include "platform/kernel/critical_section.h"
#include "platform/kernel/event.h"
#include "platform/kernel/srw_lock.h"

namespace qhgl {

class IQHSLHeap;
class IQHSLRenderPacing;
class IQHSLStepBatch;
class CQHSLThread;

// A category's pending fade request: pending while bit 0 of the command is set; the update step takes it.
struct QHSLCategoryFadeRequest {
    std::uint32_t command = 0; // 1 or 2
    std::uint32_t value = 0;
    float target = 0.0f;
    float time = 0.0f;
};

// A mixer category as the main bank's mixer set-up files it; mix entries read its bit and volumes.
struct QHSLCategory : QHSLChainLinks {
    std::uint32_t bitIndex = 0;
    float volume = 1.0f;
    float volumeScale = 1.0f;
    QHSLCategoryFadeRequest fade;
    // The category-link instance that owns the category (its handle), or 0.
    std::uint32_t ownerInstance = 0;
    // Requests for the owner's update: kQHSLCategoryPauseRequest or kQHSLCategoryResumeRequest.
    std::uint32_t requestFlags = 0;
};
inline constexpr std::uint32_t kQHSLCategoryPauseRequest = 4;
inline constexpr std::uint32_t kQHSLCategoryResumeRequest = 8;

// A bus of the output configuration: 16 bytes whose first word is the bus id.
struct QHSLBusRecord {
    std::uint32_t id;
    std::uint32_t faderBits;
    std::uint32_t reserved[2];
};

struct QHSLRouteRecord {
    std::uint32_t id;
    float level;
};

struct QHSLSystemHeaps {
    IQHSLHeap* bankHeap = nullptr;
    IQHSLHeap* overrideHeap = nullptr;
    IQHSLHeap* objectHeap = nullptr;
};

// What a host gives to create the system. The object, bank and override heaps default to the main heap;
// the system allocates from these heaps only, and the host destroys them after the system is gone.
struct QHSLCreateDesc {
    IQHSLHeap* mainHeap = nullptr;
    IQHSLHeap* objectHeap = nullptr;
    IQHSLHeap* bankHeap = nullptr;
    IQHSLHeap* overrideHeap = nullptr;
    // Copied into a bank of the bank heap; its entries are filed when the mixer configuration is built.
    const void* mainBank = nullptr;
    std::uint32_t mainBankSize = 0;
    std::uint32_t listenerCount = 1; // 1 to 4
    std::uint32_t options = 0;       // the system flags word
    std::int32_t updateThreadPriority = 0;
    std::int32_t updateThreadStackSize = 0; // 0: 65536 bytes
    IQHSLMonitor* monitor = nullptr;
};

// Bits of the system flags word.
inline constexpr std::uint32_t kQHSLOptionLowPass = 1u << 0;
inline constexpr std::uint32_t kQHSLOptionHighPass = 1u << 1;
// Emitters carry a listener block (bit 4) and a listener-point block (bit 5, which also keeps the emitter
// arguments of play requests).
inline constexpr std::uint32_t kQHSLOptionEmitterListenerBlock = 1u << 4;
inline constexpr std::uint32_t kQHSLOptionEmitterPassArguments = 1u << 5;
inline constexpr std::uint32_t kQHSLOptionMeterMaster = 0x1000;
inline constexpr std::uint32_t kQHSLOptionExternalSync = 0x2000;
inline constexpr std::uint32_t kQHSLOptionMeterEveryBus = 0x4000;
inline constexpr std::uint32_t kQHSLOptionFoldLfe = 0x8000;
inline constexpr std::uint32_t kQHSLMaxListeners = 4;
inline constexpr std::int32_t kQHSLDefaultUpdateStack = 65536;

// A host object told when the output has started and when it has stopped; the system links listeners
// through their own next pointer.
class IQHSLOutputListener {
public:
    virtual void Reserved() {}
    virtual void OnOutputStarted() = 0;
    virtual void OnOutputStopped() = 0;
    IQHSLOutputListener* nextListener = nullptr;

protected:
    ~IQHSLOutputListener() = default;
};

// A bare id in one of the solo and mute sets.
struct QHSLIdSetEntry : QHSLTreeLinks {};

// What GetSystemInfo reports (148 bytes): the output format, the stamp of the last bank filed, the heaps'
// statistics (a role that is the main heap stays zero), and the voice and channel counts.
struct QHSLSystemInfo {
    std::uint32_t sampleRate;
    std::uint32_t framesPerBlock;
    std::uint32_t bankStamp;
    std::uint32_t mainHeap[6];
    std::uint32_t objectHeap[6];
    std::uint32_t bankHeap[6];
    std::uint32_t overrideHeap[6];
    std::uint32_t memoryVoices; // new and started
    std::uint32_t memoryVoicesEnded;
    std::uint32_t streamVoices;
    std::uint32_t streamVoicesEnded;
    std::uint32_t sampleVoicePool;
    std::uint32_t sampleVoicesInUse;
    std::uint32_t streamChannels;
    std::uint32_t streamChannelsInUse;
    std::uint32_t code4Voices;
    std::uint32_t code4VoicesEnded;
};
static_assert(sizeof(QHSLSystemInfo) == 148, "system info record");

class CQHSLSystem final : public IQHSLSystem {
public:
    explicit CQHSLSystem(const QHSLSystemHeaps& heaps);
    CQHSLSystem(const CQHSLSystem&) = delete;
    CQHSLSystem& operator=(const CQHSLSystem&) = delete;
    // Releases every bank still loaded.
    ~CQHSLSystem() override;

    // The operations of the table (system_interface.h tells what each does).
    QHSLResult GetOutputState() override;
    QHSLResult LoadBank(const void* image, std::uint32_t length, CQHSLBank** out,
                        IQHSLHeap* allocator) override;
    QHSLResult LoadOverrideBank(const void* image, std::uint32_t length, CQHSLBank** out,
                                IQHSLHeap* allocator) override;
    QHSLResult LoadBank(CQHSLBank* bank) override;
    QHSLResult AttachReader(CQHSLBank* bank, IQHSLDataSource* source) override;
    // Slots 8 to 10: a bank object with room for `size` bytes (64 at least, else -1), its first word 0, held
    // by the caller and listed, from the heap named or by default the bank heap (the second form: the
    // override heap, the role of bank objects); the caller fills the image and files it with slot 11.
    // Freeing answers -1 for an unlisted object and -2 while its entries are filed or its image is lent.
    QHSLResult CreateDataBuffer(std::uint32_t size, CQHSLBank** out, IQHSLHeap* heap) override;
    QHSLResult CreateDataBufferInBankHeap(std::uint32_t size, CQHSLBank** out, IQHSLHeap* heap) override;
    QHSLResult FreeBankObject(CQHSLBank* bank) override;
    // Slots 5 to 7: reader objects over a block or around the caller's reader, with the caller's reference;
    // -1 for what they need missing, -51 when no block is left. Destroying tells the release callback and
    // frees the object: -56 while a bank still has it attached, -1 for null or a source this system did not
    // make.
    QHSLResult CreateMemoryReader(const void* data, std::uint32_t size, QHSLMemoryReleaseCallback release,
                                  IQHSLDataSource** out) override;
    QHSLResult CreateReader(IQHSLStreamSource* source, std::uint32_t value, QHSLReaderReleaseCallback release,
                            IQHSLDataSource** out) override;
    QHSLResult DestroyReader(IQHSLDataSource* reader) override;
    // Slot 14: takes every entry of a registered bank out of the system (the bank stays listed with its image
    // and can be filed again). Voices of its sounds end: one whose handle the caller keeps waits in its
    // kind's ended list, detached from its sound, until the handle is released; the others are disposed of.
    // Voices holding one of its mix entries let go of it first. -1 for a null or unlisted bank, -55 when not
    // registered, -52 or -54 for a header the removal cannot walk.
    QHSLResult UnloadBank(CQHSLBank* bank) override;
    // Slot 16: takes a registered bank's data source away; the stream voices of its sounds end first (as in
    // UnloadBank), its memory voices play on. The system's reference is released and the source handed to
    // the caller when `out` is given. -1 for a null or unlisted bank, -55 when not registered or without one.
    QHSLResult DetachReader(CQHSLBank* bank, IQHSLDataSource** out) override;

    // Copies the patch chunks of a patch bank into entries of their own (the image may go once this
    // returns); a chunk replaces the entry of the same identity. Not all-or-nothing: entries copied before a
    // failing chunk stay.
    QHSLResult LoadPatchBank(const void* image, std::uint32_t length) override;
    QHSLResult ClearPatches() override;
    // -1 for id 0; 0 also when no entry had the id.
    QHSLResult RemovePatches(std::uint32_t id) override;
    // The first patch entry filed under the id, or null.
    QHSLPatchEntry* FindPatch(std::uint32_t id) const;

    // Adds a sound id to the solo (mute) set or takes it out; -51 when no node can be allocated.
    QHSLResult SetSoundSolo(std::uint32_t id, std::uint8_t on) override;
    QHSLResult SetSoundMute(std::uint32_t id, std::uint8_t on) override;
    // Writes 1 when the id is in the set, else 0 (nothing for a null out); always 0.
    QHSLResult IsSoundSolo(std::uint32_t id, std::uint8_t* out) const override;
    QHSLResult IsSoundMute(std::uint32_t id, std::uint8_t* out) const override;
    // The mixer's rule: while any sound is soloed, a voice is silent unless its sound (or its parent's) is
    // soloed; otherwise it is silent when its sound (or its parent's) is muted.
    bool IsVoiceSilenced(std::uint32_t soundId, std::uint32_t parentSoundId) const;

    // Header checks and entry building; used by the operations above and the main-bank load.
    QHSLResult ParseBank(CQHSLBank* bank);
    EQHSLBankRefusal LastBankRefusal() const { return m_lastRefusal; }
    std::uint32_t StatusStamp() const { return m_statusStamp; }

    // Lookups by id: the tree first, then the alias tables of the kind, newest first.
    QHSLSoundEntry* FindSoundEntry(std::uint32_t id) const;
    QHSLWaveEntry* FindWaveEntry(std::uint32_t id) const;
    QHSLStreamWaveEntry* FindStreamWaveEntry(std::uint32_t id) const;
    QHSLMixEntry* FindMixEntry(std::uint32_t id) const;
    QHSLBusMapEntry* FindBusMapEntry(std::uint32_t id) const;
    QHSLCategoryLinkEntry* FindCategoryLinkEntry(std::uint32_t id) const;
    QHSLGroupEntry* FindGroupEntry(std::uint32_t id) const;
    QHSLIntervalEntry* FindIntervalEntry(std::uint32_t id) const;
    // The first entry of the id's chain whose chunk lies in the bank (through the aliases when needed).
    QHSLSoundEntry* FindSoundEntryInBank(std::uint32_t id, const CQHSLBank* bank) const;

    // Creation state: the heaps, flags word, listener count, monitor and the copied main bank (not yet
    // registered: its flags hold only the copied bit).
    IQHSLHeap* MainHeap() const { return m_mainHeap; }
    IQHSLHeap* ObjectHeap() const { return m_heaps.objectHeap; }
    IQHSLHeap* BankHeap() const { return m_heaps.bankHeap; }
    IQHSLHeap* OverrideHeap() const { return m_heaps.overrideHeap; }
    std::uint32_t Options() const { return m_options; }
    std::uint32_t ListenerCount() const { return m_listenerCount; }
    std::int32_t UpdateThreadPriority() const { return m_updateThreadPriority; }
    std::int32_t UpdateThreadStackSize() const { return m_updateThreadStackSize; }
    IQHSLMonitor* Monitor() const { return m_monitor; }
    CQHSLBank* MainBank() const { return m_mainBank; }

    // Slot 82: validates the request (-1 before any lock), resolves its mix entry and optional objects
    // (-1 when an id names nothing) and creates a voice that waits in its kind's new-voice list for the
    // update pass. With a handle pointer the caller keeps the handle.
    QHSLResult Play(const QHSLPlayRequest* request, std::uint32_t* handle) override;
    QHSLResult PlayInput(const QHSLInputRequest* request, std::uint32_t* handle) override;
    QHSLResult UpdateObjects(std::uint32_t count, const std::uint32_t* ids) override;
    QHSLResult SubmitInputFrames(std::uint32_t handle, std::uint32_t frames, bool last) override;
    // Builds a voice for a request whose objects are resolved: under a parent it starts at once, else it
    // is filed for the update pass. The caller holds the API lock and the entry lock shared.
    QHSLResult CreateVoice(const QHSLPlayRequest& request, CQHSLVoice* parent, const CQHSLBank* bank,
                           QHSLMixEntry* mixEntry, CQHSLVoice** voice, std::uint32_t* handle,
                           CQHSLVoiceGroup* voiceGroup = nullptr, CQHSLTracker* tracker = nullptr,
                           CQHSLEmitter* emitter = nullptr);
    // Lets go of everything a voice holds (its blocks' mix entries and emitters, its parent link, its own
    // mix entry, emitter and sound entry), destroys it and frees its block. The voice is already out of
    // every tree and list; the caller does not hold the entry lock. Emitters whose last reference went
    // are appended to `pending` for the caller to release.
    void DisposeVoice(CQHSLVoice* voice, QHSLEmitterList* pending);
    // Destroys a run-time mix entry and returns its block to the override or the bank heap.
    void ReleaseMixEntry(QHSLMixEntry* entry);
    // The voice tree the handle's top nibble selects (2 memory, 3 stream, 4 code-4); null for any other.
    CQHSLVoice* FindVoice(std::uint32_t handle) const;
    const QHSLList<CQHSLVoice, &CQHSLVoice::listLinks>& NewVoices(EQHSLVoiceKind kind) const {
        return m_newVoices[VoiceKindIndex(kind)];
    }
    std::uint64_t Seed() const { return m_seed; }
    void SetSeed(std::uint64_t seed) { m_seed = seed; }
    // Output ports voices may play to (at most 4) and the channel figure track nodes are sized with; both
    // come with the output configuration.
    void SetOutputPorts(std::uint32_t ports, std::uint32_t channelFigure);

    // The output pass hooks (platform processing thread; atomics and an event only): a pass start counts a
    // commit request and wakes the mixer thread; a pass end counts the pass while the output runs.
    static void RequestCommit(void* system, std::uint32_t bytesRequired);
    static void CountPass(void* system);
    // The mixer thread "QHSL2HLCommit": wakes on the commit event and runs one mixer step over the requests
    // counted since the last one. -16 while it runs; -5 when it cannot start.
    QHSLResult StartCommitThread();
    // Sets the stop byte, signals the thread and joins it; its exit result (-27 when none ran).
    QHSLResult StopCommitThread();
    void SetOutputRunning(bool running) { m_outputRunning.store(running ? 1 : 0, std::memory_order_release); }
    // The output's pacing while it runs (null once it stops): installing or removing it waits for a block
    // being rendered by hand. Removing it ends block-by-block rendering.
    void SetRenderPacing(IQHSLRenderPacing* pacing);

    // Block-by-block rendering (slots 194 to 197). Begin: -27 without an output, -64 when already on, the
    // output's refusal unchanged; the counters restart at 0. End: -27 without an output, else 0 (the output
    // paces itself again). Played frames: the passes counted while the output runs times the block length,
    // -65 while it does not run. Adding blocks renders that many on the mixer thread and returns once they
    // are rendered: -27 without an output, -65 when not rendering by hand (or when that ended meanwhile), -4
    // while an earlier request is unfinished, -46 when the device was lost while waiting; 0 blocks answer 0.
    QHSLResult BeginManualRender() override;
    QHSLResult EndManualRender() override;
    QHSLResult GetPlayedFrames(std::uint64_t* out) override;
    QHSLResult AddManualRenderBlocks(std::uint32_t count) override;
    bool IsManualRender() const { return m_manualRender.load(std::memory_order_acquire) != 0; }

    // Voice parameters (slots 92 to 100, 103, 105 to 107 by handle; 116 to 128 by selection mask): the
    // values are recorded in the voice's parameter block for its update. -59 for handle 0, no voice, a
    // voice whose handle the caller does not keep, or a child; -1 for a value out of range.
    QHSLResult SetVoiceLevel(std::uint32_t handle, float level, float time) override;
    QHSLResult SetVoiceIndexedLevel(std::uint32_t handle, std::uint32_t index, float level,
                                    float time) override;
    QHSLResult SetVoiceIndexedLevels(std::uint32_t handle, std::uint32_t count, const std::uint32_t* indices,
                                     const float* levels, const float* times) override;
    QHSLResult SetVoicePan(std::uint32_t handle, float pan, float time) override;
    QHSLResult SetVoiceLowPass(std::uint32_t handle, float frequency, float time) override;
    QHSLResult SetVoiceHighPass(std::uint32_t handle, float frequency, float time) override;
    QHSLResult SetVoiceMixEntry(std::uint32_t handle, std::uint32_t id) override;
    QHSLResult SetVoiceEmitter(std::uint32_t handle, std::uint32_t emitterHandle) override;
    QHSLResult SetVoiceEmitter3D(std::uint32_t handle, std::uint32_t flags,
                                 const QHSL3DAttributes* a) override;
    QHSLResult SetVoiceUserValue(std::uint32_t handle, std::uint64_t value) override;
    QHSLResult SetVoiceParameter(std::uint32_t handle, std::uint32_t hash, float value) override;
    QHSLResult SetVoiceSection(std::uint32_t handle, std::uint32_t section, std::uint32_t next) override;
    QHSLResult SetVoicePlayLimit(std::uint32_t handle, float seconds, std::uint8_t force) override;
    QHSLResult SetVoiceLevelByMask(std::uint32_t mode, std::uint32_t mask, float level, float time) override;
    QHSLResult SetVoiceIndexedLevelByMask(std::uint32_t mode, std::uint32_t mask, std::uint32_t index,
                                          float level, float time) override;
    QHSLResult SetVoiceIndexedLevelsByMask(std::uint32_t mode, std::uint32_t mask, std::uint32_t count,
                                           const std::uint32_t* indices, const float* levels,
                                           const float* times) override;
    QHSLResult SetVoicePanByMask(std::uint32_t mode, std::uint32_t mask, float pan, float time) override;
    QHSLResult SetVoiceLowPassByMask(std::uint32_t mode, std::uint32_t mask, float frequency,
                                     float time) override;
    QHSLResult SetVoiceHighPassByMask(std::uint32_t mode, std::uint32_t mask, float frequency,
                                      float time) override;
    QHSLResult SetVoiceMixEntryByMask(std::uint32_t mode, std::uint32_t mask, std::uint32_t id) override;
    QHSLResult SetVoiceEmitterByMask(std::uint32_t mode, std::uint32_t mask,
                                     std::uint32_t emitterHandle) override;
    QHSLResult SetVoiceEmitter3DByMask(std::uint32_t mode, std::uint32_t mask, std::uint32_t flags,
                                       const QHSL3DAttributes* a) override;
    QHSLResult SetVoiceUserValueByMask(std::uint32_t mode, std::uint32_t mask, std::uint64_t value) override;
    QHSLResult SetVoiceParameterByMask(std::uint32_t mode, std::uint32_t mask, std::uint32_t hash,
                                       float value) override;
    QHSLResult SetVoiceSectionByMask(std::uint32_t mode, std::uint32_t mask, std::uint32_t section,
                                     std::uint32_t next) override;
    QHSLResult SetVoicePlayLimitByMask(std::uint32_t mode, std::uint32_t mask, float seconds,
                                       std::uint8_t force) override;

    // Voice stops (slots 110 to 113 and 129): a stop command merged into the voice's pending one; an
    // immediate stop (mode 1, or a fading mode with time 0) also ends the voice's memberships at once. -1 for
    // a fading mode with a negative or NaN time (and, by bank, a bank that is null or not listed); -55 for a
    // bank not registered; -59 as the parameter operations.
    QHSLResult StopVoice(std::uint32_t handle, std::uint32_t mode, float time) override;
    QHSLResult StopVoicesBySound(std::uint32_t soundId, std::uint32_t mode, float time) override;
    QHSLResult StopVoicesByBank(CQHSLBank* bank, std::uint32_t mode, float time) override;
    QHSLResult StopAllVoices(std::uint32_t mode, float time) override;
    QHSLResult StopVoicesByMask(std::uint32_t selectionMode, std::uint32_t selectionMask, std::uint32_t mode,
                                float time) override;
    // Fade requests (slots 114, 115 by handle, 130, 131 by selection): -1 for a negative or NaN time.
    QHSLResult FadeOutVoice(std::uint32_t handle, float time) override;
    QHSLResult FadeInVoice(std::uint32_t handle, float time) override;
    QHSLResult FadeOutVoicesByMask(std::uint32_t mode, std::uint32_t mask, float time) override;
    QHSLResult FadeInVoicesByMask(std::uint32_t mode, std::uint32_t mask, float time) override;
    // Slot 108: the caller lets go of the handle, with stop also ending the voice at once. Slot 109: every
    // handle let go of.
    QHSLResult ReleaseVoice(std::uint32_t handle, std::uint8_t stop) override;
    QHSLResult ReleaseAllVoices() override;

    // Voice groups (slots 149 to 151): a group with its own member list keeps the caller's value (its
    // voice limit); one made for a group entry stands for that entry's members. -1 for a null out (or entry
    // id 0), -51 when no block is left; destroying answers -59 for an unknown handle and stops every own
    // member at once.
    QHSLResult CreatePlaySet(std::uint32_t value, std::uint32_t* out) override;
    QHSLResult CreatePlaySetForEntry(std::uint32_t entryId, std::uint32_t* out) override;
    QHSLResult DestroyPlaySet(std::uint32_t handle) override;
    CQHSLVoiceGroup* FindVoiceGroup(std::uint32_t handle) const { return m_voiceGroupTree.Find(handle); }
    // Slots 152 to 164: one voice operation on every member of a group, recorded as the single-voice forms
    // record it. -59 for handle 0 or no such group; -60 when a bound group's entry is gone; -1 for a value
    // out of range (before any lock). A group without members answers 0.
    QHSLResult SetGroupLevel(std::uint32_t handle, float level, float time) override;
    QHSLResult SetGroupIndexedLevel(std::uint32_t handle, std::uint32_t index, float level,
                                    float time) override;
    QHSLResult SetGroupIndexedLevels(std::uint32_t handle, std::uint32_t count, const std::uint32_t* indices,
                                     const float* levels, const float* times) override;
    QHSLResult SetGroupPan(std::uint32_t handle, float pan, float time) override;
    QHSLResult SetGroupLowPass(std::uint32_t handle, float frequency, float time) override;
    QHSLResult SetGroupHighPass(std::uint32_t handle, float frequency, float time) override;
    QHSLResult AttachMixEntryToGroup(std::uint32_t handle, std::uint32_t id) override;
    QHSLResult SetGroupEmitter(std::uint32_t handle, std::uint32_t emitterHandle) override;
    QHSLResult SetGroupEmitter3D(std::uint32_t handle, std::uint32_t flags,
                                 const QHSL3DAttributes* a) override;
    QHSLResult SetGroupUserValue(std::uint32_t handle, std::uint64_t value) override;
    QHSLResult SetGroupParameter(std::uint32_t handle, std::uint32_t hash, float value) override;
    QHSLResult SetGroupSection(std::uint32_t handle, std::uint32_t section, std::uint32_t next) override;
    QHSLResult SetGroupPlayLimit(std::uint32_t handle, float seconds, std::uint8_t force) override;
    // Slot 165: a stop merged into every member's pending one (an immediate stop also ends the memberships).
    QHSLResult StopVoiceGroup(std::uint32_t handle, std::uint32_t mode, float time) override;
    // Slots 166 and 167: fade requests for every member; -1 for a negative or NaN time.
    QHSLResult FadeOutVoiceGroup(std::uint32_t handle, float time) override;
    QHSLResult FadeInVoiceGroup(std::uint32_t handle, float time) override;
    // The voice leaves its group entry and its voice group, when it has them.
    void LeaveBankAndVoiceGroup(CQHSLVoice& voice);
    // The voice leaves its tracker record, when it has one.
    void LeaveTrackerRecord(CQHSLVoice& voice);

    // Trackers (slots 168 to 171): created empty; play requests that name one keep a record per interval or
    // sound in it. Destroying or clearing one lets its records' voices go and frees the records. -1 for a
    // null out, -51 when no block is left, -59 for handle 0 or an unknown tracker.
    QHSLResult CreateControlSet(std::uint32_t* out) override;
    QHSLResult DestroyControlSet(std::uint32_t handle) override;
    QHSLResult ClearTracker(std::uint32_t handle) override;
    QHSLResult ClearAllTrackers() override;
    CQHSLTracker* FindTracker(std::uint32_t handle) const { return m_trackerTree.Find(handle); }

    // Effect modules and exclusive groups (effect_modules.cpp). Their creators build them in object-heap
    // blocks (a group's member modules inside its own block) and file them here: a module without an owner
    // gets a handle and enters the tree, every module enters the waiting list, and each holds a reference
    // on its definition. -1 for a null object or definition, -4 for an owner not filed.
    QHSLResult FileBusMapInstance(CQHSLBusMapInstanceBase* instance, CQHSLCategoryLinkInstance* owner);
    QHSLResult FileCategoryLinkInstance(CQHSLCategoryLinkInstance* instance);
    CQHSLBusMapInstanceBase* FindBusMapInstance(std::uint32_t handle) const {
        return m_busMapInstanceTree.Find(handle);
    }
    CQHSLCategoryLinkInstance* FindCategoryLinkInstance(std::uint32_t handle) const {
        return m_categoryLinkInstanceTree.Find(handle);
    }
    // Moves a module between the waiting, mixing and retired lists (the mixer step's hand-over).
    void MoveBusMapInstance(CQHSLBusMapInstanceBase* instance, EQHSLModuleList to);
    // The running output's callback batch, which the update pass fills with the modules' work items; null
    // while no output runs (the modules then step without handing work out).
    // Setting waits for a pass that is filling the batch, so its owner may go afterwards.
    void SetStepBatch(IQHSLStepBatch* batch);
    // The id of the last module definition whose ramp on bus position `bus` completed; 0 before any did.
    std::uint32_t FinishedBusEntry(std::uint32_t bus) const {
        return bus < kFinishedBusWords ? m_finishedBusEntries[bus].load(std::memory_order_acquire) : 0;
    }
    // Building from definitions (slots 135 and 143) goes through the installed builder; without one the
    // answer is -27 and nothing is made. A new module stops the tasks of older modules of its type on the
    // bus positions it uses; the older modules that finish so are released. A group stages its category
    // presets as their owner and sweeps away the groups no longer in use.
    void SetModuleBuilder(IQHSLModuleBuilder* builder) {
        m_moduleBuilder.store(builder, std::memory_order_release);
    }
    // For builders, which run with the bus lock held: a module definition by id with aliases, no lock taken.
    const QHSLBusMapEntry* FindBusMapEntryHeld(std::uint32_t id) const {
        return FindAliased(m_busMapTree, EQHSLAliasKind::BusMap, id);
    }
    std::uint32_t OutputSampleRate() const { return m_outputSampleRate.load(std::memory_order_acquire); }
    QHSLResult CreateModule(std::uint32_t entryId, float seconds, std::uint32_t* out) override;
    QHSLResult CreateGroup(std::uint32_t entryId, float seconds, std::uint32_t* out) override;
    // Halting: a module of the waiting list that finished (or, immediate, is finished at once) leaves its
    // list and owner and is released; one still running without immediate is left (0). A module of the
    // mixing list is taken out when finished, or finished at once when immediate; any other state is -4. A
    // group lets go of the categories it owns, halts each member (-4 when one cannot be) and goes once it
    // has no members left.
    QHSLResult HaltModule(std::uint32_t handle, std::uint8_t immediate) override;
    QHSLResult HaltGroup(std::uint32_t handle, std::uint8_t immediate) override;
    QHSLResult PauseBusMapInstance(std::uint32_t handle) override;
    // Neither query reports to the monitor; a refused handle clears the byte asked for.
    QHSLResult IsModuleHeld(std::uint32_t handle, std::uint8_t* out) override;
    QHSLResult ModuleExists(std::uint32_t handle) override;
    QHSLResult IsGroupHeld(std::uint32_t handle, std::uint8_t* out) override;
    QHSLResult GroupExists(std::uint32_t handle) override;
    QHSLResult ResumeBusMapInstance(std::uint32_t handle) override;
    QHSLResult PauseCategoryLinkInstance(std::uint32_t handle) override;
    QHSLResult ResumeCategoryLinkInstance(std::uint32_t handle) override;
    // The release routines: the object leaves what refers to it, is destroyed in place and (when it has a
    // block of its own) freed; the definition whose reference it held is returned with that reference gone.
    // A module must already be out of the system lists; a group leaves its tree and list here.
    QHSLBusMapEntry* ReleaseBusMapInstance(CQHSLBusMapInstanceBase* instance);
    QHSLCategoryLinkEntry* ReleaseCategoryLinkInstance(CQHSLCategoryLinkInstance* instance);
    // A module owned by a group moves to the group's released links.
    void DetachFromOwner(CQHSLBusMapInstanceBase* instance);
    // A group is in use while it has links or owns one of the categories its definition lists.
    bool IsCategoryLinkInstanceInUse(const CQHSLCategoryLinkInstance* instance) const;

    // Mixer-wide settings. Values out of range (NaN included) answer -1 and store nothing; -60 names no
    // gain-control record or category.
    QHSLResult SetDynamicsParameters(std::uint32_t id, std::uint32_t flags,
                                     const QHSLDynamicsParameters* values) override;
    QHSLResult FadeCategory(std::uint32_t id, float level, float time) override;
    QHSLResult FadeCategoryMode2(std::uint32_t id, float level, float time) override;
    QHSLResult SetRenderLoadCheck(float period, std::uint32_t a, std::uint32_t b) override;
    QHSLResult SetUpdateSpan(float seconds) override;
    QHSLResult SetSpreadWeights(float weight1, float weight2) override;
    QHSLResult SetGlobalVoiceParameter(float value) override;
    // The gain-control records the mixer configuration builds (the caller's array).
    void SetDynamicsRecords(QHSLDynamicsRecord* records, std::uint32_t count);
    void SetOutputSampleRate(std::uint32_t rate) {
        m_outputSampleRate.store(rate, std::memory_order_release);
    }
    float GlobalVoiceParameter() const { return m_globalVoiceParameter; }
    std::uint32_t UpdateSpanFrames() const { return m_updateSpanFrames.load(std::memory_order_acquire); }
    void LoadCheck(float* period, std::uint32_t* a, std::uint32_t* b) const;
    void SpreadWeights(float* weight1, float* weight2) const;

    // Placement of the 3D scene: -1 for a flagged member out of range (before any lock), -58 for a listener
    // index past the count, -59 for no emitter (or one not ready), occluder or portal (or one without shape).
    QHSLResult SetListenerAttributes(std::uint32_t index, std::uint32_t flags,
                                     const QHSLListenerAttributes* a) override;
    QHSLResult SetEmitterAttributes(std::uint32_t handle, std::uint32_t flags,
                                    const QHSL3DAttributes* a) override;
    QHSLResult SetOccluderAttributes(std::uint32_t handle, std::uint32_t flags,
                                     const QHSLOccluderAttributes* a) override;
    QHSLResult SetPortalAttributes(std::uint32_t handle, std::uint32_t flags,
                                   const QHSLPortalAttributes* a) override;
    const QHSLListener& Listener(std::uint32_t index) const { return m_listeners[index % kQHSLMaxListeners]; }
    // The scene objects by handle (their creation files them).
    QHSLIdTree<CQHSLEmitter>& Emitters() { return m_emitterTree; }
    QHSLIdTree<QHSLOccluder>& Occluders() { return m_occluderTree; }
    QHSLIdTree<QHSLPortal>& Portals() { return m_portalTree; }

    // Occluders and portals (slots 48 to 65, 183 and 186). Creation checks its geometry before any lock
    // (-1) and files a live object with the creator's reference; retiring clears the live flag (-59 when
    // unknown or retired) and the next scene sweep destroys it once nothing holds it. Group membership and
    // portal connections hold references on both sides. Fades stage a time in samples at the output rate.
    // Every change of the sets or their relations advances the kind's change counter.
    QHSLResult CreateOccluderBox(const float* halfExtents, std::uint32_t slotCount,
                                 std::uint32_t* out) override;
    QHSLResult CreateOccluderPrism(float height, std::uint32_t vertexCount, const QHSLPlaneVertex* vertices,
                                   std::uint32_t triangleCount, const QHSLTriangle* triangles,
                                   std::uint32_t slotCount, std::uint32_t* out) override;
    QHSLResult CreateOccluderGroup(std::uint32_t* out) override;
    // -38 when the member has a group, -4 when it is linked already; -59 for a group that is not a live
    // group occluder or a member that is not live.
    QHSLResult AddToOccluderGroup(std::uint32_t group, std::uint32_t member) override;
    // -4 when the member is not in this group.
    QHSLResult RemoveFromOccluderGroup(std::uint32_t group, std::uint32_t member) override;
    QHSLResult RetireOccluder(std::uint32_t handle) override;
    QHSLResult FadeInOccluder(std::uint32_t handle, float seconds) override;
    QHSLResult FadeOutOccluder(std::uint32_t handle, float seconds) override;
    QHSLResult CreatePortalBox(const float* halfExtents, std::uint32_t* out) override;
    QHSLResult RetirePortal(std::uint32_t handle) override;
    QHSLResult FadeInPortal(std::uint32_t handle, float seconds) override;
    QHSLResult FadeOutPortal(std::uint32_t handle, float seconds) override;
    // -38 when the portal is connected to the occluder already; -4 when it is not (disconnect).
    QHSLResult ConnectPortal(std::uint32_t occluder, std::uint32_t portal, std::uint8_t flag) override;
    QHSLResult DisconnectPortal(std::uint32_t occluder, std::uint32_t portal) override;
    // Live objects in creation order; the record receives position, rotation and scale (x, y, z) at float
    // offsets 4, 8 and 12. -1 for a null out, -59 for an unknown previous (or none live), -63 past the last.
    QHSLResult NextOccluder(std::uint32_t previous, std::uint32_t* out, std::uint32_t* kind, float* record,
                            std::uint8_t* state) override;
    QHSLResult NextPortal(std::uint32_t previous, std::uint32_t* out, std::uint32_t* kind, float* record,
                          std::uint8_t* state) override;
    // The update's scene step: live objects latch their staged fades and remember that they are live;
    // retired ones that nothing holds (an occluder still in a group stays) are destroyed, a portal after it
    // is disconnected from every occluder.
    void SweepScene();
    std::uint32_t OccluderChanges() const { return m_occluderChanges.load(std::memory_order_acquire); }
    std::uint32_t PortalChanges() const { return m_portalChanges.load(std::memory_order_acquire); }

    // Queries (slots 1, 23, 25 to 28, 31 to 33, 200, 202, 204 to 206). Records are required (-1); the other
    // outs may be null. -58 for a listener index past the count, -60 for no gain-control record (category)
    // with the id, -1 for an index past the count, -55 for no settings record. The gain-control records'
    // first set is their bank set, the second the set last requested. The pair of slot 202 and the value of
    // slot 204 are the spread weights and the global voice parameter; slot 200 the update span in seconds.
    QHSLResult GetSystemInfo(QHSLSystemInfo* out) override;
    QHSLResult GetListenerState(std::uint32_t index, std::uint32_t mask, float* record) override;
    QHSLResult GetVoiceLimitSecondSet(std::uint32_t key, std::uint32_t mask, std::uint32_t* out8) override;
    QHSLResult GetVoiceLimitFirstSet(std::uint32_t key, std::uint32_t mask, std::uint32_t* out8) override;
    QHSLResult GetVoiceLimitCount(std::uint32_t* out) override;
    QHSLResult GetVoiceLimitKey(std::uint32_t index, std::uint32_t* out) override;
    QHSLResult GetCategoryVolumes(std::uint32_t id, float* volume, float* scale) override;
    QHSLResult GetCategoryCount(std::uint32_t* out) override;
    QHSLResult GetCategoryId(std::uint32_t index, std::uint32_t* out) override;
    QHSLResult GetTimeSetting(float* out) override;
    QHSLResult GetSettingPair(float* first, float* second) override;
    QHSLResult GetMixValue(float* out) override;
    QHSLResult FindSettingsRecord(std::uint32_t id, std::uint32_t* a, std::uint32_t* b,
                                  std::uint32_t* c) override;
    QHSLResult GetDefaultSettingsRecord(std::uint32_t* a, std::uint32_t* b, std::uint32_t* c) override;

    // Slots 68 and 141: 0 when the sound (group) entry is filed, through the aliases; -55 otherwise.
    QHSLResult IsSoundEntryLoaded(std::uint32_t id) override;
    QHSLResult IsGroupEntryLoaded(std::uint32_t id) override;
    // Slots 192 and 193: empty the solo (mute) set.
    QHSLResult ClearSoloSet() override;
    QHSLResult ClearMuteSet() override;

    // The update thread "QHSL2HLUpdate": one pass per update event (the mixer sets it after each step). A
    // pass admits started voices, runs the load check over the blocks rendered and ends by calling the
    // host's update callback with the frames captured. -16 when it runs; the thread's start result.
    QHSLResult StartUpdateThread();
    // Sets the quit byte, wakes the thread and joins it; -27 when none ran.
    QHSLResult StopUpdateThread();
    // Slot 3: replaces the main bank with a copy of the image (or, without one, files the current one again)
    // while the system runs: the update thread is held at a block boundary, every voice goes (kept handles
    // included), the old main bank is released, the new one is copied into the bank heap and filed, and the
    // mixer thread starts again. -51 when the copy has no room (the old main bank is gone already); a header
    // the loader refuses gives its result; 0 without any main bank.
    QHSLResult ApplyConfigurationBank(const void* image, std::uint32_t length) override;
    // Slot 21: the host's update once a frame. Voices queued since the last update are started; starting
    // builds their track nodes, which the effects half owns and which are not built, so each ends as a voice
    // that could not start (monitor entry 13, reason 4; 3 while suspended) and waits in its ended-voice list
    // while the caller keeps its handle. Ended voices nobody holds go; the scene sweep runs.
    QHSLResult Update() override;
    // Slot 172: the live voices in the library's order (memory, stream, code-4; each new, started, ended),
    // child voices passed over. -1 for a null out, -59 for an unknown previous, -63 past the last (or for a
    // handle of no voice kind).
    QHSLResult NextInstance(std::uint32_t previous, std::uint32_t* out) override;
    // Slot 4: parks the update thread at a block boundary, ends every voice at once (voices whose handle the
    // caller keeps wait in the ended-voice lists, the others are disposed of) and stops the mixer thread;
    // the system stays suspended. The mixer thread's exit result (0 when there was none).
    QHSLResult Suspend() override;
    // The inner sequence: ended voices nobody holds go; with force, or once suspended, every new and started
    // voice ends (without force a voice fading out is left); the mixer thread stops.
    QHSLResult SuspendHighLevel(bool force);
    bool IsSuspended() const { return m_suspended.load(std::memory_order_acquire) != 0; }
    // Set while no output runs (the host starts one over its sink and clears it).
    void MarkSuspended(bool suspended) { m_suspended.store(suspended ? 1 : 0, std::memory_order_release); }
    // In the process-wide list of live systems (QHSLCreateSystem, QHSLDestroySystem).
    QHSLListLinks<CQHSLSystem> liveLinks;
    // Slot 2 (see system_interface.h).
    QHSLResult SetEventCallback(QHSLEventCallback function, std::uint64_t user) override;
    // The mixer side: blocks rendered by a step, counted for the pass and the callback, then the wake-up.
    void SignalUpdate(std::uint32_t blocks);
    // Stops the thread at the next block boundary (begin-block event) until EndBlockBoundary.
    void HoldAtBlockBoundary();
    bool WaitForBlockBoundary(std::uint32_t milliseconds);
    void EndBlockBoundary();
    // The mixer step the output installs: the mixer thread runs it with the blocks of each wake that
    // counted any, under the hook's own lock, so replacing or removing it waits for a step that runs.
    void SetStepHook(void (*hook)(void* context, std::uint32_t blocks), void* context);
    // A hook run at the start of each pass (the output monitor's hand-over to the host).
    void SetPassStartHook(void (*hook)(void* context, IQHSLMonitor* monitor), void* context);
    // What the load check last told the load tracker: (overloaded, A, B).
    struct QHSLLoadVerdict {
        std::uint32_t overloaded = 0;
        std::uint32_t a = 0;
        std::uint32_t b = 0;
    };
    QHSLLoadVerdict LastLoadVerdict() const;
    // Counts an engine call for the load check (the host-side update does it).
    void CountEngineCall();
    std::uint32_t UpdateBlockCounter() const { return m_updateBlocks.load(std::memory_order_acquire); }
    const QHSLList<CQHSLVoice, &CQHSLVoice::listLinks>& StartedVoices(EQHSLVoiceKind kind) const {
        return m_startedVoices[VoiceKindIndex(kind)];
    }
    // Ended voices whose handle the caller still keeps; releasing the handle disposes of them.
    const QHSLList<CQHSLVoice, &CQHSLVoice::listLinks>& EndedVoices(EQHSLVoiceKind kind) const {
        return m_endedVoices[VoiceKindIndex(kind)];
    }
    void SetFramesPerBlock(std::uint32_t frames) { m_framesPerBlock = frames; }

    // False for null or a listener already listed (add) or not listed (remove).
    bool AddOutputListener(IQHSLOutputListener* listener);
    bool RemoveOutputListener(IQHSLOutputListener* listener);
    // Every listener in list order, under the listener-list lock.
    void NotifyOutputStarted();
    void NotifyOutputStopped();
    std::uint32_t PassCount() const { return m_passCount.load(std::memory_order_acquire); }
    // Update blocks the mixer steps have taken so far.
    std::uint64_t StepBlocks() const { return m_stepBlocks.load(std::memory_order_acquire); }
    // Blocks of the main heap, with the heap's statistics reported to the monitor (entry 0) after each
    // successful or failed request.
    void* AllocateMainBlock(std::uint32_t size, std::uint32_t alignment, bool fromBottom);
    QHSLResult FreeMainBlock(void* pointer);
    // The same for the object, bank and override heaps (alignment 8, from the bottom); a heap that is the
    // main heap reports with the main heap's tags.
    void* AllocateObjectMemory(std::uint32_t size) { return AllocateFrom(m_heaps.objectHeap, size); }
    QHSLResult FreeObjectMemory(void* pointer) { return FreeTo(m_heaps.objectHeap, pointer); }
    void* AllocateBankMemory(std::uint32_t size) { return AllocateFrom(m_heaps.bankHeap, size); }
    QHSLResult FreeBankMemory(void* pointer) { return FreeTo(m_heaps.bankHeap, pointer); }
    void* AllocateOverrideMemory(std::uint32_t size) { return AllocateFrom(m_heaps.overrideHeap, size); }
    QHSLResult FreeOverrideMemory(void* pointer) { return FreeTo(m_heaps.overrideHeap, pointer); }
    // Reports a heap's four use values after blocks went back in bulk.
    void ReportHeapUse(IQHSLHeap* heap) const;
    // Reports the emitter's handle (monitor entry 16), destroys it and frees it to the object heap. The
    // emitter is out of the tree already.
    void DestroyEmitter(CQHSLEmitter* emitter);

    // Emitters (slots 34 to 42 and 173): created by shape with the caller's reference, the geometry copied
    // into the emitter's block; -1 for a value the shape refuses (before any lock), -51 when no block is
    // left. Releasing drops the caller's reference (-59 for an unknown or already released emitter); the
    // emitter goes when its last voice lets go of it. Enumeration walks the handles in ascending order: -63
    // past the last, -59 for a handle that names no emitter.
    QHSLResult CreateEmitter(std::uint32_t* out) override;
    QHSLResult CreateEmitterScalar(float value, std::uint32_t* out) override;
    QHSLResult CreateEmitterBox(const float* halfExtents, std::uint32_t* out) override;
    QHSLResult CreateEmitterLine(std::uint32_t pointCount, const QHSLEmitterPoint* points,
                                 std::uint32_t segmentCount, const QHSLEmitterSegment* segments,
                                 std::uint32_t* out) override;
    QHSLResult CreateEmitterPrism(float height, std::uint32_t vertexCount, const QHSLPlaneVertex* vertices,
                                  std::uint32_t triangleCount, const QHSLTriangle* triangles,
                                  std::uint32_t* out) override;
    QHSLResult CreateEmitterPointSet(std::uint32_t pointCount, const QHSLEmitterPoint* points,
                                     std::uint32_t start, std::uint32_t* out) override;
    QHSLResult CreateEmitterGrid(const float* vector, std::uint32_t columns, std::uint32_t rows,
                                 std::uint32_t cellCount, const std::uint32_t* cells, float value,
                                 std::uint32_t start, std::uint32_t* out) override;
    QHSLResult CreateEmitterVolume(const float* vector, std::uint32_t columns, std::uint32_t rows,
                                   std::uint32_t layers, std::uint32_t cellCount, const std::uint32_t* cells,
                                   float value, std::uint32_t start, std::uint32_t* out) override;
    QHSLResult ReleaseEmitter(std::uint32_t handle) override;
    // Bank entry queries (slots 69 to 80, 133, 134, 142): entries found with their aliases; -57 for an
    // unknown sound, -54 for a sound chunk of another kind, -55 for an unknown bus-map or category-link
    // definition, -63 for an item, element or index the entry does not have. Sound infos use the iteration
    // record ({value or id, play kind, loops, two format words, variations}). Names: the bytes copied before
    // the terminator (the stored length without a buffer); user data: the block's length (-7 when the buffer
    // is smaller), 0 without such a block; links: how many lead to an element.
    QHSLResult GetSoundInfo(std::uint32_t id, std::uint32_t value, QHSLBankEntryInfo* out) override;
    QHSLResult GetSoundItemCount(std::uint32_t id, std::uint32_t* out) override;
    QHSLResult FindSoundItemIndex(std::uint32_t id, std::uint32_t value, std::int32_t* out) override;
    QHSLResult GetSoundItemInfo(std::uint32_t id, std::uint32_t index, QHSLBankEntryInfo* out) override;
    QHSLResult GetSoundElementCount(std::uint32_t id, std::uint32_t* out) override;
    QHSLResult FindSoundElementIndex(std::uint32_t id, std::uint32_t value, std::int32_t* out) override;
    QHSLResult GetSoundElementInfo(std::uint32_t id, std::uint32_t index, std::uint32_t* out4) override;
    QHSLResult GetSoundElementLinks(std::uint32_t id, std::uint32_t index, std::uint32_t* values,
                                    std::uint32_t capacity) override;
    QHSLResult GetSoundName(std::uint32_t id, char* buffer, std::uint32_t size) override;
    QHSLResult GetSoundItemName(std::uint32_t id, std::uint32_t index, char* buffer,
                                std::uint32_t size) override;
    QHSLResult GetSoundElementName(std::uint32_t id, std::uint32_t index, char* buffer,
                                   std::uint32_t size) override;
    QHSLResult GetSoundUserData(std::uint32_t id, std::uint32_t key, void* buffer,
                                std::uint32_t size) override;
    QHSLResult GetModuleName(std::uint32_t id, char* buffer, std::uint32_t size) override;
    QHSLResult GetModuleParameters(std::uint32_t id, std::uint32_t* out, std::uint32_t count) override;
    QHSLResult GetGroupName(std::uint32_t id, char* buffer, std::uint32_t size) override;

    // Voice queries (slots 84, 88 to 90, 101, 102, 104): the voice must be one the caller keeps and not a
    // child (-59, handle 0 before any lock). The stream source of a stream voice is not built: -4. Levels
    // are the words the rendering writes. An emitter read without an attached emitter gives -39 (masked
    // fields zero, the scalar -1.0). The lists stop at the first id 0 or unknown id and answer the count
    // filled, with the error -59 when an unknown id stopped them.
    QHSLResult GetStreamSource(std::uint32_t handle, void** out, std::uint32_t flag) override;
    std::uint32_t GetInstanceLevels(const std::uint32_t* handles, std::uint32_t count, std::uint32_t* out,
                                    QHSLResult* error) override;
    QHSLResult GetInstanceLevel(std::uint32_t handle, std::uint32_t* out) override;
    QHSLResult GetInstanceSecondLevel(std::uint32_t handle, std::uint32_t* out) override;
    QHSLResult GetInstanceEmitterState(std::uint32_t handle, std::uint32_t mask, float* record) override;
    QHSLResult GetInstanceEmitterListenerValue(std::uint32_t handle, std::uint32_t listener,
                                               float* out) override;
    QHSLResult GetInstanceUserPointer(std::uint32_t handle, std::uint64_t* out) override;

    // Reading emitters back (slots 44 to 47, 174 to 182): -59 for an unknown emitter, one of another shape
    // or (state, listener value, shape, test) one the caller released. Paged copies: a count of 0 asks for
    // what is left from the start; -40 for a start past the end. Whole copies: a count of 0 asks for the
    // total, a smaller buffer gives -7. A listener value needs a holder besides the creator (-46); the
    // evaluation that gives it is not built, so it reads -1.0.
    QHSLResult GetEmitterState(std::uint32_t handle, std::uint32_t mask, float* record) override;
    QHSLResult GetEmitterListenerValue(std::uint32_t handle, std::uint32_t listener, float* out) override;
    QHSLResult GetEmitterShape(std::uint32_t handle, std::uint32_t* out) override;
    QHSLResult TestEmitter(std::uint32_t handle, const void* a, const void* b) override;
    QHSLResult GetEmitterScalar(std::uint32_t handle, float* out) override;
    QHSLResult GetEmitterBox(std::uint32_t handle, float* halfExtents) override;
    QHSLResult GetEmitterLinePaged(std::uint32_t handle, std::uint32_t pointStart, std::uint32_t* pointCount,
                                   QHSLEmitterPoint* points, std::uint32_t segmentStart,
                                   std::uint32_t* segmentCount, QHSLEmitterSegment* segments) override;
    QHSLResult GetEmitterLine(std::uint32_t handle, std::uint32_t* pointCount, QHSLEmitterPoint* points,
                              std::uint32_t* segmentCount, QHSLEmitterSegment* segments) override;
    QHSLResult GetEmitterPrismPaged(std::uint32_t handle, float* height, std::uint32_t vertexStart,
                                    std::uint32_t* vertexCount, QHSLPlaneVertex* vertices,
                                    std::uint32_t triangleStart, std::uint32_t* triangleCount,
                                    QHSLTriangle* triangles) override;
    QHSLResult GetEmitterPrism(std::uint32_t handle, float* height, std::uint32_t* vertexCount,
                               QHSLPlaneVertex* vertices, std::uint32_t* triangleCount,
                               QHSLTriangle* triangles) override;
    QHSLResult GetEmitterPointsPaged(std::uint32_t handle, std::uint32_t start, std::uint32_t* count,
                                     QHSLEmitterPoint* points, std::uint32_t* startIndex) override;
    QHSLResult GetEmitterGrid(std::uint32_t handle, float* vector, std::uint32_t* columns,
                              std::uint32_t* rows, std::uint32_t start, std::uint32_t* count,
                              std::uint32_t* cells, float* value, std::uint32_t* startIndex) override;
    QHSLResult GetEmitterVolume(std::uint32_t handle, float* vector, std::uint32_t* columns,
                                std::uint32_t* rows, std::uint32_t* layers, std::uint32_t start,
                                std::uint32_t* count, std::uint32_t* cells, float* value,
                                std::uint32_t* startIndex) override;
    // Occluders and portals read back (slots 55, 61, 184, 185, 187): live ones only (-59). State records:
    // the words at float offsets 0 to 3 (portals 0 and 1), the vectors at 4, 8 and 12.
    QHSLResult GetOccluderState(std::uint32_t handle, std::uint32_t mask, float* record) override;
    QHSLResult GetPortalState(std::uint32_t handle, std::uint32_t mask, float* record) override;
    QHSLResult GetOccluderBox(std::uint32_t handle, float* halfExtents) override;
    QHSLResult GetOccluderPrism(std::uint32_t handle, float* height, std::uint32_t* vertexCount,
                                QHSLPlaneVertex* vertices, std::uint32_t* triangleCount,
                                QHSLTriangle* triangles) override;
    QHSLResult GetPortalBox(std::uint32_t handle, float* halfExtents) override;
    // Slots 66 and 67: the scene's occlusion of a point for a listener and of a path. The scene evaluation is
    // not built: a point answers (1, 0) for listener 0 and (0, 0) otherwise, a path (1, 0).
    QHSLResult GetPointOcclusion(std::uint32_t index, const float* point, float* a, float* b) override;
    QHSLResult GetPathOcclusion(const float* from, const float* to, float* a, float* b) override;
    // The transform is three 3-float vectors at float offsets 0, 4 and 8 (position, rotation, scale).
    QHSLResult NextEmitter(std::uint32_t previous, std::uint32_t* out, std::uint32_t* shape,
                           float* transform) override;

    // The API lock every slot takes first and releases last; the arguments are for the trace.
    void LockApi(std::initializer_list<std::uint64_t> arguments = {});
    void UnlockApi();

    const QHSLList<CQHSLBank, &CQHSLBank::listLinks>& Banks() const { return m_banks; }
    const QHSLChunkRefList& PlainChunks() const { return m_plainChunks; }
    const QHSLChunkRefList& AliasList(EQHSLAliasKind kind) const {
        return m_aliasLists[static_cast<int>(kind)];
    }

    // The output configuration the main bank's mixer set-up provides; bus maps and mix entries resolve
    // against it as banks load. Both arrays stay the caller's.
    void SetOutputTables(const QHSLBusRecord* buses, std::uint32_t busCount, const QHSLRouteRecord* routes,
                         std::uint32_t routeCount);
    QHSLIdChainTree<QHSLCategory>& Categories() { return m_categoryTree; }

private:
    friend QHSLResult CreateSystem(const QHSLCreateDesc& desc, void* block, std::uint32_t size,
                                   CQHSLSystem** out);
    template <class T> static std::uint64_t Word(T value) {
        if constexpr (std::is_pointer_v<T>) {
            return reinterpret_cast<std::uintptr_t>(value);
        } else {
            return static_cast<std::uint64_t>(value);
        }
    }
    void ReportCall(std::uint32_t entry, std::initializer_list<std::uint64_t> arguments,
                    QHSLResult result) const {
        if (m_monitor != nullptr) {
            m_monitor->ReportCall(entry, arguments.begin(), static_cast<std::uint32_t>(arguments.size()),
                                  result);
        }
    }
    static int VoiceKindIndex(EQHSLVoiceKind kind) {
        return kind == EQHSLVoiceKind::Memory ? 0 : kind == EQHSLVoiceKind::Stream ? 1 : 2;
    }
    QHSLSoundEntry* FindSoundEntryInBankLocked(std::uint32_t id, const CQHSLBank* bank) const;
    void StopOne(CQHSLVoice& voice, std::uint32_t mode, float time, bool immediate);
    QHSLResult FadeVoice(std::uint32_t handle, float time, bool out);
    // Teardown: every group and module goes.
    void ReleaseEffectModules();
    // The groups and modules made from a bank's definitions go before the bank's entries do.
    void ReleaseModulesOfBank(const CQHSLBank* bank);
    // Suspension: retired modules go; with stopAll the waiting and mixing ones are finished and go too;
    // every group goes (with the members still inside it).
    void SuspendEffectModules(bool stopAll);
    QHSLResult PauseOrResumeModule(std::uint32_t handle, bool pause);
    // Stops the tasks of the modules of a list that clash with the new module; those that finish leave
    // the list and their owner and join dead.
    void TakeOutClashing(const CQHSLBusMapInstanceBase& fresh, EQHSLModuleList list, QHSLModuleList& dead);
    bool AnyClashing(const CQHSLBusMapInstanceBase& fresh, EQHSLModuleList list) const;
    QHSLResult BuildModule(std::uint32_t entryId, float seconds, std::uint32_t* out);
    // The update's steps over the modules (module_step.cpp): the host update starts new modules' tasks and
    // stages their pauses; the pass admits started modules to mixing, applies the staged pauses, steps the
    // mixing ones into the callback batch and retires the finished ones.
    void PrepareModules();
    // One module of a commit by ids: a new one starts its tasks (finished at once while suspended), a
    // started one stages its pauses; true when it finished and leaves its list for `dead`.
    bool CommitModule(CQHSLBusMapInstanceBase* module, QHSLModuleList& dead);
    // A live occluder or portal by handle latches its staged settings, as the scene sweep does.
    void LatchSceneObject(std::uint32_t handle);
    void AdmitModules();
    void StepModules(std::uint32_t frames);
    QHSLResult HaltOne(CQHSLBusMapInstanceBase* module, bool immediate, QHSLModuleList& dead);
    QHSLResult HaltGroupCall(std::uint32_t handle, bool immediate);
    QHSLResult BuildGroup(std::uint32_t entryId, float* seconds, std::uint32_t* out);
    QHSLResult PauseOrResumeGroup(std::uint32_t handle, bool pause);
    QHSLResult FadeVoicesByMask(std::uint32_t mode, std::uint32_t mask, float time, bool out);
    QHSLResult FadeVoiceGroup(std::uint32_t handle, float time, bool out);
    QHSLResult CreateVoiceGroup(std::uint32_t value, std::uint32_t entryId, std::uint32_t* out);
    // The member list a group operation walks: the group's own, or its bound entry's (-60 when gone). -59 for
    // no such group. The caller holds the API lock.
    QHSLResult GroupMembers(std::uint32_t handle, QHSLMemberList** members) const;
    // Finds the members under the API lock and visits each (stopping at a visit that fails).
    template <class Visit> QHSLResult ForGroupMembers(std::uint32_t handle, Visit&& visit);
    // Places an emitter of `shapeBytes` of geometry (written by `fill` into the block behind the emitter),
    // files it with the caller's reference and reports to its monitor entry.
    // Runs `read` on the emitter under the API lock and the object lock, shared; -59 when absent or (a shape
    // other than None given) of another shape.
    template <class Read> QHSLResult ReadSoundEntry(std::uint32_t id, Read&& read);
    QHSLResult FillSoundInfo(const QHSLSoundEntry& entry, std::uint32_t value, QHSLBankEntryInfo* out,
                             int depth);
    template <class Read> QHSLResult ReadEmitter(std::uint32_t handle, EQHSLEmitterShape shape, Read&& read);
    template <class Fill>
    QHSLResult MakeEmitter(EQHSLEmitterShape shape, std::uint32_t shapeBytes, std::uint32_t elements,
                           Fill&& fill, std::uint32_t* out);
    // Ends an immediate stop's or a disposal's memberships: group entry, voice group and tracker record.
    void LeaveMemberships(CQHSLVoice& voice) {
        LeaveBankAndVoiceGroup(voice);
        LeaveTrackerRecord(voice);
    }
    // The record of the key the voice's track information names, made or refreshed; null when the key names
    // nothing or no block is left (the voice is then made without a record).
    QHSLTrackerRecord* KeepTrackerRecord(CQHSLTracker* tracker, const QHSLTrackInfo& info,
                                         const QHSLSoundEntry& sound);
    // Lets every voice of the tracker's records go and frees the records.
    void EmptyTracker(CQHSLTracker* tracker);
    template <class Reach>
    QHSLResult StopReached(std::uint32_t mode, float time, bool immediate, Reach&& reach);
    // A voice the caller may address: filed, its handle kept, not a child.
    CQHSLVoice* FindCallerVoice(std::uint32_t handle) const;
    template <class Change> QHSLResult ChangeVoice(std::uint32_t handle, Change&& change);
    template <class Visit>
    QHSLResult ForSelectedVoices(std::uint32_t mode, std::uint32_t mask, std::uint32_t kinds, Visit&& visit);
    template <class Visit>
    QHSLResult ChangeSelected(std::uint32_t mode, std::uint32_t mask, std::uint32_t kinds, Visit&& visit);
    // Replaces the recorded mix entry; one whose last reference went is handed back.
    void ReplaceMixEntry(CQHSLVoice& voice, QHSLMixEntry* entry, QHSLMixEntry** released);
    // Replaces the recorded emitter under the status lock; one whose last reference went is returned.
    CQHSLEmitter* ReplaceEmitter(CQHSLVoice& voice, CQHSLEmitter* emitter);
    // Unfiles a voice from its tree and new-voice list, then disposes of it.
    void FreeVoice(CQHSLVoice* voice);
    void DropMixEntry(QHSLMixEntry* entry);
    static std::int32_t CommitThreadMain(void* system);
    const std::uint32_t* TagsOf(IQHSLHeap* heap) const;
    void* AllocateFrom(IQHSLHeap* heap, std::uint32_t size);
    QHSLResult FreeTo(IQHSLHeap* heap, void* pointer);
    QHSLResult CopyMainBank(const void* image, std::uint32_t length);
    friend QHSLResult DestroySystem(CQHSLSystem* system, void** block);
    QHSLResult LoadBankObjectCall(CQHSLBank* bank);
    QHSLResult LoadBankCall(const void* image, std::uint32_t length, CQHSLBank** out, IQHSLHeap* allocator);
    QHSLResult LoadOverrideBankCall(const void* image, std::uint32_t length, CQHSLBank** out,
                                    IQHSLHeap* allocator);
    QHSLResult AttachReaderCall(CQHSLBank* bank, IQHSLDataSource* source);
    QHSLResult LoadPatchBankCall(const void* image, std::uint32_t length);
    QHSLResult ClearPatchesCall();
    QHSLResult RemovePatchesCall(std::uint32_t id);
    QHSLResult SetSoundSoloCall(std::uint32_t id, std::uint8_t on);
    QHSLResult SetSoundMuteCall(std::uint32_t id, std::uint8_t on);
    QHSLResult LoadBankInto(const void* image, std::uint32_t length, CQHSLBank** out, IQHSLHeap* allocator,
                            bool override);
    bool IsListed(const CQHSLBank* bank) const;
    QHSLResult Refuse(EQHSLBankRefusal refusal, QHSLResult result);
    QHSLResult ParseEntryBank(CQHSLBank* bank, std::uint32_t usable, std::uint32_t bankKind, bool override);
    QHSLResult ParseSoundBank(CQHSLBank* bank, std::uint32_t usable, bool override);
    void ReleaseEntries(CQHSLBank* bank);
    QHSLResult UnloadBankCall(CQHSLBank* bank);
    // Takes every entry of the bank out (its voices end first) after checking the header the walk needs;
    // the caller holds the API lock and the bank lock. -4 for null, -52 or -54 for the header.
    QHSLResult RemoveBankEntries(CQHSLBank* bank);
    // Every voice ended and disposed of, the mixer thread stopped: nothing runs on the old configuration.
    QHSLResult ResetRunningState();
    // Takes the main bank's entries out when filed, destroys it and frees its block.
    QHSLResult ReleaseMainBank();
    QHSLResult MakeDataBuffer(std::uint32_t size, CQHSLBank** out, IQHSLHeap* heap, bool bankHeap);
    // Tells the release callback, destroys and frees a reader object out of the list.
    void DestroyReaderObject(CQHSLReaderObject* reader);
    // Ends the voices of the bank's sounds (see UnloadBank) and lets go of its mix entries where voices hold
    // them. The caller holds the API lock and the bank lock.
    // kinds bit i selects voice kind index i; with `ended` the ended-voice lists are walked as well.
    void EndVoicesOfBank(const CQHSLBank* bank, std::uint32_t kinds, bool ended);
    QHSLResult DetachReaderCall(CQHSLBank* bank, IQHSLDataSource** out);
    void DropHeldMixEntries(const CQHSLBank* bank);
    void DestroyBank(CQHSLBank* bank);
    void ReleasePatchTree(QHSLChainLinks* root);
    QHSLResult SetIdInSet(QHSLIdTree<QHSLIdSetEntry>& set, std::uint32_t id, std::uint8_t on);
    void ClearIdSet(QHSLIdTree<QHSLIdSetEntry>& set);
    template <class T>
    T* FindAliased(const QHSLIdChainTree<T>& tree, EQHSLAliasKind kind, std::uint32_t id) const;

    QHSLSystemHeaps m_heaps;
    IQHSLHeap* m_mainHeap = nullptr;
    IQHSLMonitor* m_monitor = nullptr;
    CQHSLBank* m_mainBank = nullptr;
    void* m_block = nullptr;
    std::atomic<std::uint32_t> m_commitRequests{0};
    std::atomic<std::uint32_t> m_passCount{0};
    std::atomic<std::uint8_t> m_outputRunning{0};
    std::atomic<std::uint8_t> m_commitStop{0};
    std::atomic<std::uint64_t> m_stepBlocks{0};
    std::unique_ptr<plat::CEvent> m_commitEvent;
    std::unique_ptr<CQHSLThread> m_commitThread;
    // Block-by-block rendering: on while set; blocks asked for and rendered since it began; set when they
    // meet (or when it ends).
    IQHSLRenderPacing* m_pacing = nullptr; // under the step-hook lock; written under the API lock as well
    std::atomic<std::uint8_t> m_manualRender{0};
    std::atomic<std::uint8_t> m_suspended{0};
    std::atomic<std::int32_t> m_manualTarget{0};
    std::atomic<std::int32_t> m_manualDone{0};
    plat::CEvent m_syncRender{true, false};
    // Renders one block by hand when asked; true when the mixer thread should come back for the next.
    bool RenderManualBlock();
    QHSLIdTree<CQHSLVoice> m_voiceTrees[3];
    QHSLList<CQHSLVoice, &CQHSLVoice::listLinks> m_newVoices[3];
    std::uint64_t m_seed = 1; // the random state every pick draws from
    std::uint32_t m_portCount = 1;
    std::uint32_t m_channelFigure = 2;
    std::uint32_t m_options = 0;
    std::uint32_t m_listenerCount = 1;
    std::int32_t m_updateThreadPriority = 0;
    std::int32_t m_updateThreadStackSize = kQHSLDefaultUpdateStack;
    // Lock order: API lock, a bank's lock, then the entry lock; the bus, category and group locks alone.
    mutable plat::CCriticalSection m_apiLock;
    mutable plat::CCriticalSection m_renderStateLock;
    mutable plat::CCriticalSection m_statusLock; // voice status words and recorded emitters
    static std::int32_t UpdateThreadMain(void* system);
    void RunPass();
    void LoadCheck(std::uint32_t blocks);
    std::unique_ptr<CQHSLThread> m_updateThread;
    plat::CEvent m_updateEvent{false, false};
    plat::CEvent m_beginBlock{true, false};
    plat::CEvent m_endBlock{true, false};
    plat::CEvent m_callbackDone{true, false};
    std::atomic<std::uint8_t> m_blocking{0};
    std::atomic<std::uint8_t> m_parked{0}; // the update thread waits at the block boundary
    std::atomic<std::uint8_t> m_quit{0};
    mutable plat::CCriticalSection m_callbackLock;
    QHSLEventCallback m_callback = nullptr;
    std::uint64_t m_callbackUser = 0;
    std::atomic<std::uint32_t> m_passBlocks{0};
    std::atomic<std::uint32_t> m_callbackBlocks{0};
    std::atomic<std::uint32_t> m_updateBlocks{0};
    std::uint32_t m_updateFrames = 0;
    std::uint32_t m_updatePasses = 0; // passes that found blocks (update thread only)
    std::uint32_t m_framesPerBlock = 480;
    void (*m_passStartHook)(void*, IQHSLMonitor*) = nullptr;
    plat::CCriticalSection m_stepHookLock;
    void (*m_stepHook)(void*, std::uint32_t) = nullptr;
    void* m_stepContext = nullptr;
    void* m_passStartContext = nullptr;
    plat::CCriticalSection m_passHookLock; // held while the pass-start hook runs
    QHSLList<CQHSLVoice, &CQHSLVoice::listLinks> m_startedVoices[3];
    QHSLList<CQHSLVoice, &CQHSLVoice::listLinks> m_endedVoices[3];
    // Load check: the engine calls since the last history entry, the blocks likewise, the period last used
    // and the two 32-entry histories (entry 0 the newest).
    std::uint32_t m_engineCalls = 0;
    std::uint32_t m_callAccumulator = 0;
    std::uint32_t m_blockAccumulator = 0;
    float m_lastPeriod = 0.0f;
    std::uint16_t m_callHistory[32] = {};
    std::uint16_t m_blockHistory[32] = {};
    QHSLLoadVerdict m_loadVerdict;
    QHSLListener m_listeners[kQHSLMaxListeners];
    mutable plat::CSrwLock m_objectLock;
    QHSLIdTree<CQHSLEmitter> m_emitterTree;
    QHSLIdTree<QHSLOccluder> m_occluderTree;
    QHSLIdTree<QHSLPortal> m_portalTree;
    QHSLList<QHSLOccluder, &QHSLOccluder::listLinks> m_occluderList;
    QHSLList<QHSLPortal, &QHSLPortal::listLinks> m_portalList;
    std::atomic<std::uint32_t> m_occluderChanges{0};
    std::atomic<std::uint32_t> m_portalChanges{0};
    template <class T, class Fill>
    QHSLResult MakeSceneUnit(std::uint64_t extraBytes, std::uint32_t slotCount, Fill&& fill,
                             std::uint32_t* out);
    QHSLResult CopyLimitSet(std::uint32_t key, std::uint32_t mask, std::uint32_t* out8, bool second);
    QHSLResult ReadSettingsRecord(bool byId, std::uint32_t id, std::uint32_t* a, std::uint32_t* b,
                                  std::uint32_t* c);
    QHSLResult StageSceneFade(std::uint32_t handle, float seconds, bool occluder, bool in);
    void DestroyOccluder(QHSLOccluder* occluder);
    void DestroyPortal(QHSLPortal* portal);
    // Every occluder lets go of the portal (pre-order over the occluder tree).
    void DisconnectPortalFromAll(QHSLPortal* portal);
    QHSLDynamicsRecord* m_dynamics = nullptr;
    std::uint32_t m_dynamicsCount = 0;
    float m_globalVoiceParameter = -1.0f;
    float m_loadPeriod = 0.0f;
    std::uint32_t m_loadA = 1;
    std::uint32_t m_loadB = 1;
    float m_spread1 = 0.0f;
    float m_spread2 = 0.0f;
    float m_updateSpanSeconds = 0.0f;
    std::atomic<std::uint32_t> m_updateSpanFrames{0};
    std::atomic<std::uint32_t> m_outputSampleRate{0}; // the update thread reads it while output stops
    plat::CCriticalSection m_listenerLock;
    IQHSLOutputListener* m_firstListener = nullptr;
    mutable plat::CSrwLock m_voiceLock;
    mutable plat::CSrwLock m_entryLock;
    mutable plat::CSrwLock m_busLock;
    mutable plat::CSrwLock m_categoryLock;
    mutable plat::CCriticalSection m_groupLock;
    mutable plat::CSrwLock m_soloMuteLock;

    QHSLIdChainTree<QHSLMixEntry> m_mixTree;
    QHSLIdChainTree<QHSLBusMapEntry> m_busMapTree;
    QHSLIdChainTree<QHSLCategoryLinkEntry> m_categoryLinkTree;
    QHSLIdChainTree<QHSLGroupEntry> m_groupEntryTree;
    QHSLIdChainTree<QHSLIntervalEntry> m_intervalTree;
    QHSLIdChainTree<QHSLSoundEntry> m_soundTree;
    QHSLIdChainTree<QHSLWaveEntry> m_waveTree;
    QHSLIdChainTree<QHSLStreamWaveEntry> m_streamWaveTree;
    QHSLIdChainTree<QHSLCategory> m_categoryTree;
    QHSLIdChainTree<QHSLPatchEntry> m_patchTree;
    QHSLIdTree<CQHSLVoiceGroup> m_voiceGroupTree;
    QHSLIdTree<CQHSLTracker> m_trackerTree;
    // Guarded by the bus lock.
    QHSLIdTree<CQHSLBusMapInstanceBase> m_busMapInstanceTree;
    QHSLIdTree<CQHSLCategoryLinkInstance> m_categoryLinkInstanceTree;
    QHSLModuleList m_modules[3]; // waiting, mixing, retired
    QHSLCategoryLinkInstanceList m_categoryLinkInstances;
    // Set and cleared by the output while it starts and stops; the builder itself keeps no state.
    std::atomic<IQHSLModuleBuilder*> m_moduleBuilder{nullptr};
    plat::CCriticalSection m_stepBatchLock; // taken before the bus lock
    IQHSLStepBatch* m_stepBatch = nullptr;
    // The same batch for releases, which hold the bus lock and so cannot take the step-batch lock.
    std::atomic<IQHSLStepBatch*> m_releaseBatch{nullptr};
    static constexpr std::uint32_t kFinishedBusWords = 16;
    std::atomic<std::uint32_t> m_finishedBusEntries[kFinishedBusWords] = {};
    QHSLIdTree<QHSLIdSetEntry> m_soloSet;
    QHSLIdTree<QHSLIdSetEntry> m_muteSet;
    QHSLChunkRefList m_plainChunks;
    QHSLChunkRefList m_aliasLists[static_cast<int>(EQHSLAliasKind::Count)];
    QHSLList<CQHSLBank, &CQHSLBank::listLinks> m_banks;
    QHSLList<CQHSLReaderObject, &CQHSLReaderObject::listLinks> m_readers;

    const QHSLBusRecord* m_buses = nullptr;
    std::uint32_t m_busCount = 0;
    const QHSLRouteRecord* m_routes = nullptr;
    std::uint32_t m_routeCount = 0;

    std::uint32_t m_statusStamp = 0;
    EQHSLBankRefusal m_lastRefusal = EQHSLBankRefusal::None;
};

// Merges a stop command into a voice's pending one: a pending immediate end stays; mode 1 replaces any;
// mode 6 turns a pending 0 or 2 to 5 into its ending form (6 to 10); mode 0 adds nothing; other modes
// replace the pending command when their fade is shorter.
void QHSLMergeStopCommand(QHSLVoiceParamBlock& block, std::uint32_t mode, float time);

// The selection test of the mask operations: modes 0 to 5 on a voice's selection mask, any other never.
bool QHSLVoiceSelected(std::uint32_t voiceMask, std::uint32_t mode, std::uint32_t mask);

// Makes a system in a block of the descriptor's main heap, starts its update thread and lists it as live.
// -1 for a null descriptor or out, no main heap, a role naming the main heap again (leave it empty) or a
// listener count outside 1 to 4; -51 when the main heap has no room; a failed start undone and returned.
QHSLResult QHSLCreateSystem(const QHSLCreateDesc* desc, CQHSLSystem** out);
// Destroys a live system (its threads joined) and frees its block; -1 for one not in the live list.
QHSLResult QHSLDestroySystem(CQHSLSystem* system);

// The library's version number.
std::uint32_t QHSLGetVersion();
// Bytes before the terminating NUL.
std::uint32_t QHSLTextLength(const char* text);

// Bytes of caller memory one system needs (the object and 8 bytes of alignment slack).
std::uint32_t GetSystemSize();
// Places the system at the block rounded up to 8. -1 for a null main heap, block or out, or a listener count
// outside 1 to 4; -7 for a block below GetSystemSize(); -51 when the main bank cannot be copied.
QHSLResult CreateSystem(const QHSLCreateDesc& desc, void* block, std::uint32_t size, CQHSLSystem** out);
// Destroys the system in place (banks, then the main bank) and hands back its block.
QHSLResult DestroySystem(CQHSLSystem* system, void** block);

} // namespace qhgl
