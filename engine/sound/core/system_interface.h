// The operation table of the sound system object: every slot by number, and the interface of the
// operations built so far, declared in table order.
#pragma once

#include <cstdint>

#include "engine/sound/core/reader_object.h"
#include "engine/sound/core/result.h"

namespace qhgl {

class CQHSLBank;
class CQHSLSystem;
class IQHSLDataSource;
class IQHSLStreamSource;
struct QHSLEmitterPoint;
struct QHSLEmitterSegment;
struct QHSLPlaneVertex;
struct QHSLTriangle;
class IQHSLHeap;
struct QHSL3DAttributes;
struct QHSLDynamicsParameters;
struct QHSLListenerAttributes;
struct QHSLOccluderAttributes;
struct QHSLPlayRequest;
struct QHSLInputRequest;
struct QHSLPortalAttributes;
struct QHSLSystemInfo;
struct QHSLBankEntryInfo;

// Slot numbers of the system's operations. Slot 208 is the destructor. Slot 12 loads a bank image (the
// second form of LoadBank); slot 11 loads a bank object already in the bank list.
enum class EQHSLSystemSlot : std::uint32_t {
    GetOutputState = 0,
    GetSystemInfo = 1,
    SetEventCallback = 2,
    ApplyConfigurationBank = 3,
    Suspend = 4,
    CreateMemoryReader = 5,
    CreateReader = 6,
    DestroyReader = 7,
    CreateDataBuffer = 8,
    CreateDataBufferInBankHeap = 9,
    FreeBankObject = 10,
    LoadBank = 11,
    LoadBankImage = 12,
    LoadOverrideBank = 13,
    UnloadBank = 14,
    AttachReader = 15,
    DetachReader = 16,
    LoadPatchBank = 17,
    ClearPatches = 18,
    RemovePatches = 19,
    UpdateObjects = 20,
    Update = 21,
    SetListenerAttributes = 22,
    GetListenerState = 23,
    SetDynamicsParameters = 24,
    GetVoiceLimitSecondSet = 25,
    GetVoiceLimitFirstSet = 26,
    GetVoiceLimitCount = 27,
    GetVoiceLimitKey = 28,
    FadeCategory = 29,
    FadeCategoryMode2 = 30,
    GetCategoryVolumes = 31,
    GetCategoryCount = 32,
    GetCategoryId = 33,
    CreateEmitter = 34,
    CreateEmitterScalar = 35,
    CreateEmitterBox = 36,
    CreateEmitterLine = 37,
    CreateEmitterPrism = 38,
    CreateEmitterPointSet = 39,
    CreateEmitterGrid = 40,
    CreateEmitterVolume = 41,
    ReleaseEmitter = 42,
    SetEmitterAttributes = 43,
    GetEmitterState = 44,
    GetEmitterListenerValue = 45,
    GetEmitterShape = 46,
    TestEmitter = 47,
    CreateOccluderBox = 48,
    CreateOccluderPrism = 49,
    CreateOccluderGroup = 50,
    AddToOccluderGroup = 51,
    RemoveFromOccluderGroup = 52,
    RetireOccluder = 53,
    SetOccluderAttributes = 54,
    GetOccluderState = 55,
    FadeInOccluder = 56,
    FadeOutOccluder = 57,
    CreatePortalBox = 58,
    RetirePortal = 59,
    SetPortalAttributes = 60,
    GetPortalState = 61,
    FadeInPortal = 62,
    FadeOutPortal = 63,
    ConnectPortal = 64,
    DisconnectPortal = 65,
    GetPointOcclusion = 66,
    GetPathOcclusion = 67,
    IsSoundEntryLoaded = 68,
    GetSoundInfo = 69,
    GetSoundItemCount = 70,
    FindSoundItemIndex = 71,
    GetSoundItemInfo = 72,
    GetSoundElementCount = 73,
    FindSoundElementIndex = 74,
    GetSoundElementInfo = 75,
    GetSoundElementLinks = 76,
    GetSoundName = 77,
    GetSoundItemName = 78,
    GetSoundElementName = 79,
    GetSoundUserData = 80,
    PlayInput = 81,
    Play = 82,
    WaitInputSpace = 83,
    GetStreamSource = 84,
    SubmitInputFrames = 85,
    GetInstance3DRecords = 86,
    GetInstance3DRecord = 87,
    GetInstanceLevels = 88,
    GetInstanceLevel = 89,
    GetInstanceSecondLevel = 90,
    QueryKind4Instance = 91,
    SetVoiceLevel = 92,
    SetVoiceIndexedLevel = 93,
    SetVoiceIndexedLevels = 94,
    SetVoicePan = 95,
    SetVoiceLowPass = 96,
    SetVoiceHighPass = 97,
    SetVoiceMixEntry = 98,
    SetVoiceEmitter = 99,
    SetVoiceEmitter3D = 100,
    GetInstanceEmitterState = 101,
    GetInstanceEmitterListenerValue = 102,
    SetVoiceUserValue = 103,
    GetInstanceUserPointer = 104,
    SetVoiceParameter = 105,
    SetVoiceSection = 106,
    SetVoicePlayLimit = 107,
    ReleaseVoice = 108,
    ReleaseAllVoices = 109,
    StopVoice = 110,
    StopVoicesBySound = 111,
    StopVoicesByBank = 112,
    StopAllVoices = 113,
    FadeOutVoice = 114,
    FadeInVoice = 115,
    SetVoiceLevelByMask = 116,
    SetVoiceIndexedLevelByMask = 117,
    SetVoiceIndexedLevelsByMask = 118,
    SetVoicePanByMask = 119,
    SetVoiceLowPassByMask = 120,
    SetVoiceHighPassByMask = 121,
    SetVoiceMixEntryByMask = 122,
    SetVoiceEmitterByMask = 123,
    SetVoiceEmitter3DByMask = 124,
    SetVoiceUserValueByMask = 125,
    SetVoiceParameterByMask = 126,
    SetVoiceSectionByMask = 127,
    SetVoicePlayLimitByMask = 128,
    StopVoicesByMask = 129,
    FadeOutVoicesByMask = 130,
    FadeInVoicesByMask = 131,
    IsModuleEntryLoaded = 132,
    GetModuleName = 133,
    GetModuleParameters = 134,
    CreateModule = 135,
    PauseBusMapInstance = 136,
    ResumeBusMapInstance = 137,
    IsModuleHeld = 138,
    HaltModule = 139,
    ModuleExists = 140,
    IsGroupEntryLoaded = 141,
    GetGroupName = 142,
    CreateGroup = 143,
    PauseCategoryLinkInstance = 144,
    ResumeCategoryLinkInstance = 145,
    IsGroupHeld = 146,
    HaltGroup = 147,
    GroupExists = 148,
    CreatePlaySet = 149,
    CreatePlaySetForEntry = 150,
    DestroyPlaySet = 151,
    SetGroupLevel = 152,
    SetGroupIndexedLevel = 153,
    SetGroupIndexedLevels = 154,
    SetGroupPan = 155,
    SetGroupLowPass = 156,
    SetGroupHighPass = 157,
    AttachMixEntryToGroup = 158,
    SetGroupEmitter = 159,
    SetGroupEmitter3D = 160,
    SetGroupUserValue = 161,
    SetGroupParameter = 162,
    SetGroupSection = 163,
    SetGroupPlayLimit = 164,
    StopVoiceGroup = 165,
    FadeOutVoiceGroup = 166,
    FadeInVoiceGroup = 167,
    CreateControlSet = 168,
    DestroyControlSet = 169,
    ClearTracker = 170,
    ClearAllTrackers = 171,
    NextInstance = 172,
    NextEmitter = 173,
    GetEmitterScalar = 174,
    GetEmitterBox = 175,
    GetEmitterLinePaged = 176,
    GetEmitterLine = 177,
    GetEmitterPrismPaged = 178,
    GetEmitterPrism = 179,
    GetEmitterPointsPaged = 180,
    GetEmitterGrid = 181,
    GetEmitterVolume = 182,
    NextOccluder = 183,
    GetOccluderBox = 184,
    GetOccluderPrism = 185,
    NextPortal = 186,
    GetPortalBox = 187,
    SetSoundSolo = 188,
    SetSoundMute = 189,
    IsSoundSolo = 190,
    IsSoundMute = 191,
    ClearSoloSet = 192,
    ClearMuteSet = 193,
    BeginManualRender = 194,
    EndManualRender = 195,
    GetPlayedFrames = 196,
    AddManualRenderBlocks = 197,
    SetRenderLoadCheck = 198,
    SetUpdateSpan = 199,
    GetTimeSetting = 200,
    SetSpreadWeights = 201,
    GetSettingPair = 202,
    SetGlobalVoiceParameter = 203,
    GetMixValue = 204,
    FindSettingsRecord = 205,
    GetDefaultSettingsRecord = 206,
    SetBusCallback = 207,
    AddOutputListener = 209,
    RemoveOutputListener = 210,
    GetPlatformEngine = 211,
    IsOutputLost = 212,
    NeedsOutputRestart = 213,
};
inline constexpr std::uint32_t kQHSLSystemSlotCount = 214;

// The host's event callback: called once per update pass with the frames rendered since the last call.
using QHSLEventCallback = void (*)(CQHSLSystem* system, std::uint64_t user, std::uint32_t frames);

// The operations of the system object a host calls. Each takes the API lock, reports its arguments and
// result to the monitor and answers a result code; argument checks come before the lock.
class IQHSLSystem {
public:
    // Slot 0: 0 while the output has a sample rate, else -27.
    virtual QHSLResult GetOutputState() = 0;
    // Slot 1: the output format, heap statistics and voice counts.
    virtual QHSLResult GetSystemInfo(QHSLSystemInfo* out) = 0;
    // Slot 2: installs (or with null removes) the event callback; replacing one waits until a call of the
    // old one that may be running has returned.
    virtual QHSLResult SetEventCallback(QHSLEventCallback function, std::uint64_t user) = 0;
    // Slot 21: the host's update once a frame; slot 172: the live voices in order.
    virtual QHSLResult Update() = 0;
    // Slot 20: the host's update limited to the objects named (null and unknown ids are passed over).
    virtual QHSLResult UpdateObjects(std::uint32_t count, const std::uint32_t* ids) = 0;
    virtual QHSLResult NextInstance(std::uint32_t previous, std::uint32_t* out) = 0;
    // Slot 3: replaces (or files again) the main bank while the system runs.
    virtual QHSLResult ApplyConfigurationBank(const void* image, std::uint32_t length) = 0;
    // Slot 4: takes the high level down (voices ended, the mixer thread stopped) without destroying it.
    virtual QHSLResult Suspend() = 0;
    // Slots 5 to 7: reader objects over a block or around the caller's reader.
    virtual QHSLResult CreateMemoryReader(const void* data, std::uint32_t size,
                                          QHSLMemoryReleaseCallback release, IQHSLDataSource** out) = 0;
    virtual QHSLResult CreateReader(IQHSLStreamSource* source, std::uint32_t value,
                                    QHSLReaderReleaseCallback release, IQHSLDataSource** out) = 0;
    virtual QHSLResult DestroyReader(IQHSLDataSource* reader) = 0;
    // Slots 8 to 10: empty bank objects for the caller to fill, and their release.
    virtual QHSLResult CreateDataBuffer(std::uint32_t size, CQHSLBank** out, IQHSLHeap* heap) = 0;
    virtual QHSLResult CreateDataBufferInBankHeap(std::uint32_t size, CQHSLBank** out, IQHSLHeap* heap) = 0;
    virtual QHSLResult FreeBankObject(CQHSLBank* bank) = 0;
    // Slot 11: files the entries of a bank object in the bank list again (-1 unknown, -2 already filed).
    virtual QHSLResult LoadBank(CQHSLBank* bank) = 0;
    // Slot 12: copies and parses an image; the block comes from the caller's heap when given, else from the
    // bank heap.
    virtual QHSLResult LoadBank(const void* image, std::uint32_t length, CQHSLBank** out,
                                IQHSLHeap* allocator) = 0;
    // Slot 13: as slot 12 from the override heap; the entries take precedence.
    virtual QHSLResult LoadOverrideBank(const void* image, std::uint32_t length, CQHSLBank** out,
                                        IQHSLHeap* allocator) = 0;
    // Slot 14: takes a bank's entries out of the system; its voices end (the bank stays listed).
    virtual QHSLResult UnloadBank(CQHSLBank* bank) = 0;
    // Slot 15: attaches the reader stream voices read the bank's stream data from (reference taken).
    virtual QHSLResult AttachReader(CQHSLBank* bank, IQHSLDataSource* source) = 0;
    // Slot 16: takes the reader away again once the bank's stream voices have ended.
    virtual QHSLResult DetachReader(CQHSLBank* bank, IQHSLDataSource** out) = 0;
    // Slots 17 to 19: patch banks.
    virtual QHSLResult LoadPatchBank(const void* image, std::uint32_t length) = 0;
    virtual QHSLResult ClearPatches() = 0;
    virtual QHSLResult RemovePatches(std::uint32_t id) = 0;
    // Slot 22.
    virtual QHSLResult SetListenerAttributes(std::uint32_t index, std::uint32_t flags,
                                             const QHSLListenerAttributes* a) = 0;
    // Slot 23: a listener's placement by mask.
    virtual QHSLResult GetListenerState(std::uint32_t index, std::uint32_t mask, float* record) = 0;
    // Slot 24.
    virtual QHSLResult SetDynamicsParameters(std::uint32_t id, std::uint32_t flags,
                                             const QHSLDynamicsParameters* values) = 0;
    // Slots 25 to 28: the gain-control records.
    virtual QHSLResult GetVoiceLimitSecondSet(std::uint32_t key, std::uint32_t mask, std::uint32_t* out8) = 0;
    virtual QHSLResult GetVoiceLimitFirstSet(std::uint32_t key, std::uint32_t mask, std::uint32_t* out8) = 0;
    virtual QHSLResult GetVoiceLimitCount(std::uint32_t* out) = 0;
    virtual QHSLResult GetVoiceLimitKey(std::uint32_t index, std::uint32_t* out) = 0;
    // Slots 29 and 30.
    virtual QHSLResult FadeCategory(std::uint32_t id, float level, float time) = 0;
    virtual QHSLResult FadeCategoryMode2(std::uint32_t id, float level, float time) = 0;
    // Slots 31 to 33: the categories.
    virtual QHSLResult GetCategoryVolumes(std::uint32_t id, float* volume, float* scale) = 0;
    virtual QHSLResult GetCategoryCount(std::uint32_t* out) = 0;
    virtual QHSLResult GetCategoryId(std::uint32_t index, std::uint32_t* out) = 0;
    // Slots 34 to 42: emitters by shape and their release.
    virtual QHSLResult CreateEmitter(std::uint32_t* out) = 0;
    virtual QHSLResult CreateEmitterScalar(float value, std::uint32_t* out) = 0;
    virtual QHSLResult CreateEmitterBox(const float* halfExtents, std::uint32_t* out) = 0;
    virtual QHSLResult CreateEmitterLine(std::uint32_t pointCount, const QHSLEmitterPoint* points,
                                         std::uint32_t segmentCount, const QHSLEmitterSegment* segments,
                                         std::uint32_t* out) = 0;
    virtual QHSLResult CreateEmitterPrism(float height, std::uint32_t vertexCount,
                                          const QHSLPlaneVertex* vertices, std::uint32_t triangleCount,
                                          const QHSLTriangle* triangles, std::uint32_t* out) = 0;
    virtual QHSLResult CreateEmitterPointSet(std::uint32_t pointCount, const QHSLEmitterPoint* points,
                                             std::uint32_t start, std::uint32_t* out) = 0;
    virtual QHSLResult CreateEmitterGrid(const float* vector, std::uint32_t columns, std::uint32_t rows,
                                         std::uint32_t cellCount, const std::uint32_t* cells, float value,
                                         std::uint32_t start, std::uint32_t* out) = 0;
    virtual QHSLResult CreateEmitterVolume(const float* vector, std::uint32_t columns, std::uint32_t rows,
                                           std::uint32_t layers, std::uint32_t cellCount,
                                           const std::uint32_t* cells, float value, std::uint32_t start,
                                           std::uint32_t* out) = 0;
    virtual QHSLResult ReleaseEmitter(std::uint32_t handle) = 0;
    // Slots 44 to 47: an emitter's state, listener value, shape and test.
    virtual QHSLResult GetEmitterState(std::uint32_t handle, std::uint32_t mask, float* record) = 0;
    virtual QHSLResult GetEmitterListenerValue(std::uint32_t handle, std::uint32_t listener, float* out) = 0;
    virtual QHSLResult GetEmitterShape(std::uint32_t handle, std::uint32_t* out) = 0;
    virtual QHSLResult TestEmitter(std::uint32_t handle, const void* a, const void* b) = 0;
    // Slots 55, 61, 66 and 67: occluder and portal state, and the scene's occlusion.
    virtual QHSLResult GetOccluderState(std::uint32_t handle, std::uint32_t mask, float* record) = 0;
    virtual QHSLResult GetPortalState(std::uint32_t handle, std::uint32_t mask, float* record) = 0;
    virtual QHSLResult GetPointOcclusion(std::uint32_t index, const float* point, float* a, float* b) = 0;
    virtual QHSLResult GetPathOcclusion(const float* from, const float* to, float* a, float* b) = 0;
    // Slots 48 to 65: occluders and portals.
    virtual QHSLResult CreateOccluderBox(const float* halfExtents, std::uint32_t slotCount,
                                         std::uint32_t* out) = 0;
    virtual QHSLResult CreateOccluderPrism(float height, std::uint32_t vertexCount,
                                           const QHSLPlaneVertex* vertices, std::uint32_t triangleCount,
                                           const QHSLTriangle* triangles, std::uint32_t slotCount,
                                           std::uint32_t* out) = 0;
    virtual QHSLResult CreateOccluderGroup(std::uint32_t* out) = 0;
    virtual QHSLResult AddToOccluderGroup(std::uint32_t group, std::uint32_t member) = 0;
    virtual QHSLResult RemoveFromOccluderGroup(std::uint32_t group, std::uint32_t member) = 0;
    virtual QHSLResult RetireOccluder(std::uint32_t handle) = 0;
    virtual QHSLResult FadeInOccluder(std::uint32_t handle, float seconds) = 0;
    virtual QHSLResult FadeOutOccluder(std::uint32_t handle, float seconds) = 0;
    virtual QHSLResult CreatePortalBox(const float* halfExtents, std::uint32_t* out) = 0;
    virtual QHSLResult RetirePortal(std::uint32_t handle) = 0;
    virtual QHSLResult FadeInPortal(std::uint32_t handle, float seconds) = 0;
    virtual QHSLResult FadeOutPortal(std::uint32_t handle, float seconds) = 0;
    virtual QHSLResult ConnectPortal(std::uint32_t occluder, std::uint32_t portal, std::uint8_t flag) = 0;
    virtual QHSLResult DisconnectPortal(std::uint32_t occluder, std::uint32_t portal) = 0;
    // Slots 68 and 141: whether a sound (group) entry is filed.
    virtual QHSLResult IsSoundEntryLoaded(std::uint32_t id) = 0;
    virtual QHSLResult IsGroupEntryLoaded(std::uint32_t id) = 0;
    // Slots 43, 54 and 60.
    virtual QHSLResult SetEmitterAttributes(std::uint32_t handle, std::uint32_t flags,
                                            const QHSL3DAttributes* a) = 0;
    virtual QHSLResult SetOccluderAttributes(std::uint32_t handle, std::uint32_t flags,
                                             const QHSLOccluderAttributes* a) = 0;
    virtual QHSLResult SetPortalAttributes(std::uint32_t handle, std::uint32_t flags,
                                           const QHSLPortalAttributes* a) = 0;
    // Slots 69 to 80: what the filed sound entries hold.
    virtual QHSLResult GetSoundInfo(std::uint32_t id, std::uint32_t value, QHSLBankEntryInfo* out) = 0;
    virtual QHSLResult GetSoundItemCount(std::uint32_t id, std::uint32_t* out) = 0;
    virtual QHSLResult FindSoundItemIndex(std::uint32_t id, std::uint32_t value, std::int32_t* out) = 0;
    virtual QHSLResult GetSoundItemInfo(std::uint32_t id, std::uint32_t index, QHSLBankEntryInfo* out) = 0;
    virtual QHSLResult GetSoundElementCount(std::uint32_t id, std::uint32_t* out) = 0;
    virtual QHSLResult FindSoundElementIndex(std::uint32_t id, std::uint32_t value, std::int32_t* out) = 0;
    virtual QHSLResult GetSoundElementInfo(std::uint32_t id, std::uint32_t index, std::uint32_t* out4) = 0;
    virtual QHSLResult GetSoundElementLinks(std::uint32_t id, std::uint32_t index, std::uint32_t* values,
                                            std::uint32_t capacity) = 0;
    virtual QHSLResult GetSoundName(std::uint32_t id, char* buffer, std::uint32_t size) = 0;
    virtual QHSLResult GetSoundItemName(std::uint32_t id, std::uint32_t index, char* buffer,
                                        std::uint32_t size) = 0;
    virtual QHSLResult GetSoundElementName(std::uint32_t id, std::uint32_t index, char* buffer,
                                           std::uint32_t size) = 0;
    virtual QHSLResult GetSoundUserData(std::uint32_t id, std::uint32_t key, void* buffer,
                                        std::uint32_t size) = 0;
    // Slots 133, 134 and 142: the names and parameters of bus-map and category-link definitions.
    virtual QHSLResult GetModuleName(std::uint32_t id, char* buffer, std::uint32_t size) = 0;
    virtual QHSLResult GetModuleParameters(std::uint32_t id, std::uint32_t* out, std::uint32_t count) = 0;
    virtual QHSLResult GetGroupName(std::uint32_t id, char* buffer, std::uint32_t size) = 0;
    // Slot 82: creates a voice from a sound entry; it waits in its kind's new-voice list for the update
    // pass. With a handle pointer the caller keeps the handle.
    virtual QHSLResult Play(const QHSLPlayRequest* request, std::uint32_t* handle) = 0;
    // Slots 81 and 85: a stream voice fed by the host from one of the output's stream channel groups, and
    // the frames the host hands it.
    virtual QHSLResult PlayInput(const QHSLInputRequest* request, std::uint32_t* handle) = 0;
    virtual QHSLResult SubmitInputFrames(std::uint32_t handle, std::uint32_t frames, bool last) = 0;
    // Slots 84, 88 to 90, 101, 102 and 104: what a playing voice reports.
    virtual QHSLResult GetStreamSource(std::uint32_t handle, void** out, std::uint32_t flag) = 0;
    virtual std::uint32_t GetInstanceLevels(const std::uint32_t* handles, std::uint32_t count,
                                            std::uint32_t* out, QHSLResult* error) = 0;
    virtual QHSLResult GetInstanceLevel(std::uint32_t handle, std::uint32_t* out) = 0;
    virtual QHSLResult GetInstanceSecondLevel(std::uint32_t handle, std::uint32_t* out) = 0;
    virtual QHSLResult GetInstanceEmitterState(std::uint32_t handle, std::uint32_t mask, float* record) = 0;
    virtual QHSLResult GetInstanceEmitterListenerValue(std::uint32_t handle, std::uint32_t listener,
                                                       float* out) = 0;
    virtual QHSLResult GetInstanceUserPointer(std::uint32_t handle, std::uint64_t* out) = 0;
    // Slots 92 to 100, 103 and 105 to 107: a voice's parameters by handle, recorded for its update.
    virtual QHSLResult SetVoiceLevel(std::uint32_t handle, float level, float time) = 0;
    virtual QHSLResult SetVoiceIndexedLevel(std::uint32_t handle, std::uint32_t index, float level,
                                            float time) = 0;
    virtual QHSLResult SetVoiceIndexedLevels(std::uint32_t handle, std::uint32_t count,
                                             const std::uint32_t* indices, const float* levels,
                                             const float* times) = 0;
    virtual QHSLResult SetVoicePan(std::uint32_t handle, float pan, float time) = 0;
    virtual QHSLResult SetVoiceLowPass(std::uint32_t handle, float frequency, float time) = 0;
    virtual QHSLResult SetVoiceHighPass(std::uint32_t handle, float frequency, float time) = 0;
    virtual QHSLResult SetVoiceMixEntry(std::uint32_t handle, std::uint32_t id) = 0;
    virtual QHSLResult SetVoiceEmitter(std::uint32_t handle, std::uint32_t emitterHandle) = 0;
    virtual QHSLResult SetVoiceEmitter3D(std::uint32_t handle, std::uint32_t flags,
                                         const QHSL3DAttributes* a) = 0;
    virtual QHSLResult SetVoiceUserValue(std::uint32_t handle, std::uint64_t value) = 0;
    virtual QHSLResult SetVoiceParameter(std::uint32_t handle, std::uint32_t hash, float value) = 0;
    virtual QHSLResult SetVoiceSection(std::uint32_t handle, std::uint32_t section, std::uint32_t next) = 0;
    virtual QHSLResult SetVoicePlayLimit(std::uint32_t handle, float seconds, std::uint8_t force) = 0;
    // Slots 108 and 109: the caller lets go of one handle (with stop: the voice ends at once) or of all.
    virtual QHSLResult ReleaseVoice(std::uint32_t handle, std::uint8_t stop) = 0;
    virtual QHSLResult ReleaseAllVoices() = 0;
    // Slots 110 to 113: stops of one voice, a sound's voices, a bank's voices and every voice.
    virtual QHSLResult StopVoice(std::uint32_t handle, std::uint32_t mode, float time) = 0;
    virtual QHSLResult StopVoicesBySound(std::uint32_t soundId, std::uint32_t mode, float time) = 0;
    virtual QHSLResult StopVoicesByBank(CQHSLBank* bank, std::uint32_t mode, float time) = 0;
    virtual QHSLResult StopAllVoices(std::uint32_t mode, float time) = 0;
    // Slots 114 and 115: fade requests.
    virtual QHSLResult FadeOutVoice(std::uint32_t handle, float time) = 0;
    virtual QHSLResult FadeInVoice(std::uint32_t handle, float time) = 0;
    // Slots 116 to 128: the same for every voice the selection (mode, mask) picks.
    virtual QHSLResult SetVoiceLevelByMask(std::uint32_t mode, std::uint32_t mask, float level,
                                           float time) = 0;
    virtual QHSLResult SetVoiceIndexedLevelByMask(std::uint32_t mode, std::uint32_t mask, std::uint32_t index,
                                                  float level, float time) = 0;
    virtual QHSLResult SetVoiceIndexedLevelsByMask(std::uint32_t mode, std::uint32_t mask,
                                                   std::uint32_t count, const std::uint32_t* indices,
                                                   const float* levels, const float* times) = 0;
    virtual QHSLResult SetVoicePanByMask(std::uint32_t mode, std::uint32_t mask, float pan, float time) = 0;
    virtual QHSLResult SetVoiceLowPassByMask(std::uint32_t mode, std::uint32_t mask, float frequency,
                                             float time) = 0;
    virtual QHSLResult SetVoiceHighPassByMask(std::uint32_t mode, std::uint32_t mask, float frequency,
                                              float time) = 0;
    virtual QHSLResult SetVoiceMixEntryByMask(std::uint32_t mode, std::uint32_t mask, std::uint32_t id) = 0;
    virtual QHSLResult SetVoiceEmitterByMask(std::uint32_t mode, std::uint32_t mask,
                                             std::uint32_t emitterHandle) = 0;
    virtual QHSLResult SetVoiceEmitter3DByMask(std::uint32_t mode, std::uint32_t mask, std::uint32_t flags,
                                               const QHSL3DAttributes* a) = 0;
    virtual QHSLResult SetVoiceUserValueByMask(std::uint32_t mode, std::uint32_t mask,
                                               std::uint64_t value) = 0;
    virtual QHSLResult SetVoiceParameterByMask(std::uint32_t mode, std::uint32_t mask, std::uint32_t hash,
                                               float value) = 0;
    virtual QHSLResult SetVoiceSectionByMask(std::uint32_t mode, std::uint32_t mask, std::uint32_t section,
                                             std::uint32_t next) = 0;
    virtual QHSLResult SetVoicePlayLimitByMask(std::uint32_t mode, std::uint32_t mask, float seconds,
                                               std::uint8_t force) = 0;
    // Slot 129: stops the voices the selection picks.
    virtual QHSLResult StopVoicesByMask(std::uint32_t selectionMode, std::uint32_t selectionMask,
                                        std::uint32_t mode, float time) = 0;
    // Slots 130 and 131: fade requests for the voices the selection picks.
    virtual QHSLResult FadeOutVoicesByMask(std::uint32_t mode, std::uint32_t mask, float time) = 0;
    virtual QHSLResult FadeInVoicesByMask(std::uint32_t mode, std::uint32_t mask, float time) = 0;
    // Slots 149 to 151: voice groups (their own members, or standing for a bank's group entry).
    virtual QHSLResult CreatePlaySet(std::uint32_t value, std::uint32_t* out) = 0;
    virtual QHSLResult CreatePlaySetForEntry(std::uint32_t entryId, std::uint32_t* out) = 0;
    virtual QHSLResult DestroyPlaySet(std::uint32_t handle) = 0;
    // Slots 152 to 164: the voice operations of slots 92 to 107 on every member of a voice group.
    virtual QHSLResult SetGroupLevel(std::uint32_t handle, float level, float time) = 0;
    virtual QHSLResult SetGroupIndexedLevel(std::uint32_t handle, std::uint32_t index, float level,
                                            float time) = 0;
    virtual QHSLResult SetGroupIndexedLevels(std::uint32_t handle, std::uint32_t count,
                                             const std::uint32_t* indices, const float* levels,
                                             const float* times) = 0;
    virtual QHSLResult SetGroupPan(std::uint32_t handle, float pan, float time) = 0;
    virtual QHSLResult SetGroupLowPass(std::uint32_t handle, float frequency, float time) = 0;
    virtual QHSLResult SetGroupHighPass(std::uint32_t handle, float frequency, float time) = 0;
    virtual QHSLResult AttachMixEntryToGroup(std::uint32_t handle, std::uint32_t id) = 0;
    virtual QHSLResult SetGroupEmitter(std::uint32_t handle, std::uint32_t emitterHandle) = 0;
    virtual QHSLResult SetGroupEmitter3D(std::uint32_t handle, std::uint32_t flags,
                                         const QHSL3DAttributes* a) = 0;
    virtual QHSLResult SetGroupUserValue(std::uint32_t handle, std::uint64_t value) = 0;
    virtual QHSLResult SetGroupParameter(std::uint32_t handle, std::uint32_t hash, float value) = 0;
    virtual QHSLResult SetGroupSection(std::uint32_t handle, std::uint32_t section, std::uint32_t next) = 0;
    virtual QHSLResult SetGroupPlayLimit(std::uint32_t handle, float seconds, std::uint8_t force) = 0;
    // Slots 165 to 167: stops and fade requests for every member of a voice group.
    virtual QHSLResult StopVoiceGroup(std::uint32_t handle, std::uint32_t mode, float time) = 0;
    virtual QHSLResult FadeOutVoiceGroup(std::uint32_t handle, float time) = 0;
    virtual QHSLResult FadeInVoiceGroup(std::uint32_t handle, float time) = 0;
    // Slots 135 and 143: effect modules and exclusive groups built from their definitions.
    virtual QHSLResult CreateModule(std::uint32_t entryId, float seconds, std::uint32_t* out) = 0;
    virtual QHSLResult CreateGroup(std::uint32_t entryId, float seconds, std::uint32_t* out) = 0;
    // Slots 139 and 147: stopping a module, or every module of a group and the group.
    virtual QHSLResult HaltModule(std::uint32_t handle, std::uint8_t immediate) = 0;
    virtual QHSLResult HaltGroup(std::uint32_t handle, std::uint8_t immediate) = 0;
    // Slots 136, 137, 144 and 145: pausing and resuming effect modules and exclusive groups.
    virtual QHSLResult PauseBusMapInstance(std::uint32_t handle) = 0;
    // Slots 138, 140, 146 and 148: whether a module (group) exists and whether the caller holds it.
    virtual QHSLResult IsModuleHeld(std::uint32_t handle, std::uint8_t* out) = 0;
    virtual QHSLResult ModuleExists(std::uint32_t handle) = 0;
    virtual QHSLResult IsGroupHeld(std::uint32_t handle, std::uint8_t* out) = 0;
    virtual QHSLResult GroupExists(std::uint32_t handle) = 0;
    virtual QHSLResult ResumeBusMapInstance(std::uint32_t handle) = 0;
    virtual QHSLResult PauseCategoryLinkInstance(std::uint32_t handle) = 0;
    virtual QHSLResult ResumeCategoryLinkInstance(std::uint32_t handle) = 0;
    // Slots 168 to 171: trackers and their records.
    virtual QHSLResult CreateControlSet(std::uint32_t* out) = 0;
    virtual QHSLResult DestroyControlSet(std::uint32_t handle) = 0;
    virtual QHSLResult ClearTracker(std::uint32_t handle) = 0;
    virtual QHSLResult ClearAllTrackers() = 0;
    // Slot 173: the emitters in ascending handle order.
    virtual QHSLResult NextEmitter(std::uint32_t previous, std::uint32_t* out, std::uint32_t* shape,
                                   float* transform) = 0;
    // Slots 174 to 182, 184, 185 and 187: the geometry read back.
    virtual QHSLResult GetEmitterScalar(std::uint32_t handle, float* out) = 0;
    virtual QHSLResult GetEmitterBox(std::uint32_t handle, float* halfExtents) = 0;
    virtual QHSLResult GetEmitterLinePaged(std::uint32_t handle, std::uint32_t pointStart,
                                           std::uint32_t* pointCount, QHSLEmitterPoint* points,
                                           std::uint32_t segmentStart, std::uint32_t* segmentCount,
                                           QHSLEmitterSegment* segments) = 0;
    virtual QHSLResult GetEmitterLine(std::uint32_t handle, std::uint32_t* pointCount,
                                      QHSLEmitterPoint* points, std::uint32_t* segmentCount,
                                      QHSLEmitterSegment* segments) = 0;
    virtual QHSLResult GetEmitterPrismPaged(std::uint32_t handle, float* height, std::uint32_t vertexStart,
                                            std::uint32_t* vertexCount, QHSLPlaneVertex* vertices,
                                            std::uint32_t triangleStart, std::uint32_t* triangleCount,
                                            QHSLTriangle* triangles) = 0;
    virtual QHSLResult GetEmitterPrism(std::uint32_t handle, float* height, std::uint32_t* vertexCount,
                                       QHSLPlaneVertex* vertices, std::uint32_t* triangleCount,
                                       QHSLTriangle* triangles) = 0;
    virtual QHSLResult GetEmitterPointsPaged(std::uint32_t handle, std::uint32_t start, std::uint32_t* count,
                                             QHSLEmitterPoint* points, std::uint32_t* startIndex) = 0;
    virtual QHSLResult GetEmitterGrid(std::uint32_t handle, float* vector, std::uint32_t* columns,
                                      std::uint32_t* rows, std::uint32_t start, std::uint32_t* count,
                                      std::uint32_t* cells, float* value, std::uint32_t* startIndex) = 0;
    virtual QHSLResult GetEmitterVolume(std::uint32_t handle, float* vector, std::uint32_t* columns,
                                        std::uint32_t* rows, std::uint32_t* layers, std::uint32_t start,
                                        std::uint32_t* count, std::uint32_t* cells, float* value,
                                        std::uint32_t* startIndex) = 0;
    virtual QHSLResult GetOccluderBox(std::uint32_t handle, float* halfExtents) = 0;
    virtual QHSLResult GetOccluderPrism(std::uint32_t handle, float* height, std::uint32_t* vertexCount,
                                        QHSLPlaneVertex* vertices, std::uint32_t* triangleCount,
                                        QHSLTriangle* triangles) = 0;
    virtual QHSLResult GetPortalBox(std::uint32_t handle, float* halfExtents) = 0;
    // Slots 183 and 186: live occluders and portals in creation order.
    virtual QHSLResult NextOccluder(std::uint32_t previous, std::uint32_t* out, std::uint32_t* kind,
                                    float* record, std::uint8_t* state) = 0;
    virtual QHSLResult NextPortal(std::uint32_t previous, std::uint32_t* out, std::uint32_t* kind,
                                  float* record, std::uint8_t* state) = 0;
    // Slots 192 and 193: empty the solo and mute sets.
    virtual QHSLResult ClearSoloSet() = 0;
    virtual QHSLResult ClearMuteSet() = 0;
    // Slots 188 to 191: the solo and mute sets.
    virtual QHSLResult SetSoundSolo(std::uint32_t id, std::uint8_t on) = 0;
    virtual QHSLResult SetSoundMute(std::uint32_t id, std::uint8_t on) = 0;
    virtual QHSLResult IsSoundSolo(std::uint32_t id, std::uint8_t* out) const = 0;
    virtual QHSLResult IsSoundMute(std::uint32_t id, std::uint8_t* out) const = 0;
    // Slots 194 to 197: block-by-block rendering and the frames played.
    virtual QHSLResult BeginManualRender() = 0;
    virtual QHSLResult EndManualRender() = 0;
    virtual QHSLResult GetPlayedFrames(std::uint64_t* out) = 0;
    virtual QHSLResult AddManualRenderBlocks(std::uint32_t count) = 0;
    // Slots 200, 202 and 204 to 206: settings read back, and the banks' settings records.
    virtual QHSLResult GetTimeSetting(float* out) = 0;
    virtual QHSLResult GetSettingPair(float* first, float* second) = 0;
    virtual QHSLResult GetMixValue(float* out) = 0;
    virtual QHSLResult FindSettingsRecord(std::uint32_t id, std::uint32_t* a, std::uint32_t* b,
                                          std::uint32_t* c) = 0;
    virtual QHSLResult GetDefaultSettingsRecord(std::uint32_t* a, std::uint32_t* b, std::uint32_t* c) = 0;
    // Slots 198, 199, 201 and 203: mixer-wide settings.
    virtual QHSLResult SetRenderLoadCheck(float period, std::uint32_t a, std::uint32_t b) = 0;
    virtual QHSLResult SetUpdateSpan(float seconds) = 0;
    virtual QHSLResult SetSpreadWeights(float weight1, float weight2) = 0;
    virtual QHSLResult SetGlobalVoiceParameter(float value) = 0;

protected:
    // Slot 208: the system is destroyed through DestroySystem, never through the interface.
    virtual ~IQHSLSystem() = default;
};

} // namespace qhgl
