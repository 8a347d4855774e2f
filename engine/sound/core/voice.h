// A playing sound: the common part of the three voice kinds (memory, stream, code-4) with its handle,
// state, the request values it was built with, and the one block that holds it, its ports and its tracks.
#pragma once

#include <atomic>
#include <cstdint>

#include "engine/sound/core/emitter_shape.h"
#include "engine/sound/core/member_list.h"
#include "engine/sound/core/registry.h"
#include "engine/sound/core/scene_attributes.h"
#include "engine/sound/core/track_sizing.h"

namespace qhgl {

struct QHSLSoundEntry;
struct QHSLMixEntry;
struct QHSLGroupEntry;

// What a host asks when it plays a sound entry.
struct QHSLPlayRequest {
    std::uint32_t flags = 0;
    std::uint32_t soundId = 0;
    std::uint32_t portMask = 1;
    float volume = 1.0f;
    float secondLevel = 1.0f;
    float pan = 0.0f;
    float lowPass = 0.0f;  // 0 off, else 20 to 23500
    float highPass = 0.0f; // 0 off, else 20 to 23500
    std::uint32_t mixEntryId = 0;
    std::uint32_t emitterId = 0;
    std::uint32_t voiceGroupId = 0;
    std::uint32_t reserved = 0;
    std::uint64_t userValue = 0;
    float levels[8] = {1, 1, 1, 1, 1, 1, 1, 1};
    float startValue = -1.0f;
    std::uint32_t extraWord = 0;
    std::uint32_t switchValue = 0;
    std::uint32_t code4Value = 0;
    std::uint32_t trackerId = 0;
    std::int32_t index = -1;
    std::uint32_t extraValue = 0;
};

// Request flag bits.
inline constexpr std::uint32_t kQHSLPlayAnyVolume = 1u << 1;
inline constexpr std::uint32_t kQHSLPlayLevels = 1u << 2;
inline constexpr std::uint32_t kQHSLPlayStartValue = 1u << 6;
inline constexpr std::uint32_t kQHSLPlayEmitterPass = 1u << 8;
inline constexpr std::uint32_t kQHSLPlaySwitch = 1u << 14;
inline constexpr std::uint32_t kQHSLPlayCode4Value = 1u << 15;
inline constexpr std::uint32_t kQHSLPlayTracker = 1u << 16;
inline constexpr std::uint32_t kQHSLPlayIndex = 1u << 17;
inline constexpr std::uint32_t kQHSLPlaySelectionMask = 1u << 18;

// -1 for a value out of its range (checked before any lock is taken).
QHSLResult QHSLValidatePlayRequest(const QHSLPlayRequest& request);

// What a host asks when it plays an input it feeds itself: a stream voice whose buffers the host submits.
struct QHSLInputRequest {
    std::uint8_t kind; // 2 or 36, each enabled by a system option bit (2 and 3)
    std::uint8_t reserved0[3];
    std::uint32_t channels; // 1, 2, 6 or 8
    std::uint32_t format;   // non-zero
    std::uint32_t channelMask;
    std::uint32_t sampleRate;   // non-zero
    std::uint32_t bufferCount;  // above 1
    std::uint32_t bufferFrames; // non-zero
    std::uint32_t reserved1[2];
    std::uint32_t channelGroupId;
    std::uint32_t reserved2[2];
    std::uint32_t portMask;
    float levels[4]; // three in [0, 1], the pan in [-1, 1]
    float lowPass;   // 0 or 20 to 23500
    float highPass;  // 0 or 20 to 23500
    std::uint32_t mixEntryId;
    std::uint32_t emitterId;    // optional
    std::uint32_t voiceGroupId; // optional
    void* user;
};
static_assert(sizeof(QHSLInputRequest) == 96, "input request");

// The sound kind code of a voice made from an input request.
inline constexpr std::uint32_t kQHSLInputVoiceCode = 3;

// The checks an input request passes before any lock is taken: -37 for a kind the options do not enable,
// -33 for a channel count or mask the library does not mix, -1 for any other value out of range.
QHSLResult QHSLValidateInputRequest(const QHSLInputRequest& request, std::uint32_t options);

inline constexpr std::uint32_t kQHSLMaxPorts = 4;

// The common part of an emitter as voices hold it: filed by handle, counted, and linked into the pending
// list when its last reference goes.
struct CQHSLEmitter : QHSLTreeLinks {
    std::atomic<std::int32_t> refCount{0};
    QHSLListLinks<CQHSLEmitter> listLinks;
    QHSLEmitter3D scene;
    QHSLEmitterShapeData shape;
    // Null unless the system's flags ask for them; both live in the emitter's block.
    QHSLEmitterListenerBlock* listenerBlock = nullptr;
    QHSLEmitterListenerPointBlock* listenerPointBlock = nullptr;
    bool alive = false; // the caller has not released it
};
using QHSLEmitterList = QHSLList<CQHSLEmitter, &CQHSLEmitter::listLinks>;

// Where slot operations record a voice's changes (values with their fade times, counted mix entry and
// emitter); the voice's update applies what the change bits name and clears them.
struct QHSLVoiceParamBlock {
    std::uint32_t dirty = 0; // kQHSLVoiceChange* bits
    std::uint32_t stopMode = 0;
    float stopFade = 0.0f;
    float level = 1.0f;
    float levelTime = 0.0f;
    float pan = 0.0f;
    float panTime = 0.0f;
    float lowPass = 0.0f; // 0 off
    float lowPassTime = 0.0f;
    float highPass = 0.0f; // 0 off
    float highPassTime = 0.0f;
    QHSLMixEntry* mixEntry = nullptr;
    CQHSLEmitter* emitter = nullptr;
    float playLimit = -1.0f; // below 0: none
    std::uint64_t userValue = 0;
    float fadeTime = 0.0f;
};
inline constexpr std::uint32_t kQHSLVoiceChangeStop = 0x1;
inline constexpr std::uint32_t kQHSLVoiceChangeLevel = 0x2;
inline constexpr std::uint32_t kQHSLVoiceChangePan = 0x4;
inline constexpr std::uint32_t kQHSLVoiceChangeLowPass = 0x8;
inline constexpr std::uint32_t kQHSLVoiceChangeHighPass = 0x10;
inline constexpr std::uint32_t kQHSLVoiceChangeMixEntry = 0x20;
inline constexpr std::uint32_t kQHSLVoiceChangeEmitter = 0x40;
inline constexpr std::uint32_t kQHSLVoiceChangeUserValue = 0x80;
inline constexpr std::uint32_t kQHSLVoiceChangeFadeOut = 0x100;
inline constexpr std::uint32_t kQHSLVoiceChangeFadeIn = 0x200;
inline constexpr std::uint32_t kQHSLVoiceChangePlayLimit = 0x400;

// The eight indexed levels of stream and code-4 voices, bit i of the mask for level i.
struct QHSLIndexedLevels {
    std::uint32_t changed = 0;
    float levels[8] = {1, 1, 1, 1, 1, 1, 1, 1};
    float times[8] = {};
};

// The section a code-4 voice plays and the one to follow it.
struct QHSLSectionPair {
    std::uint32_t changed = 0;
    std::uint32_t section = 0;
    std::uint32_t next = 0;
};

// Voice states: created, first start done, playing, finished, ended.
enum class EQHSLVoiceState : std::uint32_t { Created, Started, Playing, Finished, Ended };
// State flag bit 0: the caller keeps the handle; bit 2: detached from its sound entry.
inline constexpr std::uint32_t kQHSLVoiceHandleKept = 1u << 0;
inline constexpr std::uint32_t kQHSLVoiceDetached = 1u << 2;
// State flag bit 13: a child voice, started under a parent.
inline constexpr std::uint32_t kQHSLVoiceChild = 1u << 13;

// Filed by handle (the tree id) in the voice tree of its kind.
class CQHSLVoice : public QHSLTreeLinks {
public:
    QHSLListLinks<CQHSLVoice> listLinks;

    EQHSLVoiceKind kind = EQHSLVoiceKind::Memory;
    std::atomic<std::int32_t> refCount{0};
    EQHSLVoiceState state = EQHSLVoiceState::Created;
    std::uint32_t stateFlags = 0;
    CQHSLVoice* parent = nullptr;
    QHSLSoundEntry* sound = nullptr;
    QHSLMixEntry* mixEntry = nullptr; // counted
    CQHSLEmitter* emitter = nullptr;  // counted
    QHSLVoiceParamBlock blocks[2];    // A (written by the slot operations) and B
    QHSLIndexedLevels indexedLevels;  // stream and code-4 voices
    QHSLSectionPair section;          // code-4 voices
    QHSLGroupEntry* groupEntry = nullptr;
    // Written by the voice's rendering (effects half): the output level and, for code-4 voices, the second
    // level, as 32-bit words; 0 until it renders.
    std::uint32_t outputLevel = 0;
    std::uint32_t secondOutputLevel = 0;
    // Memberships: the member lists of the group entry, the voice group and the tracker record the voice
    // joined.
    QHSLMemberLink entryLink;
    QHSLMemberLink groupLink;
    QHSLMemberLink trackerLink;
    QHSLTrackInfo trackInfo{};
    QHSLPlayRequest request{}; // the values the voice was built with (flags after the option rules)
    std::uint32_t selectionMask = 0;
    std::uint8_t ports[kQHSLMaxPorts] = {};
    std::uint32_t portCount = 0;
    // Behind the fixed part: the port list, then the track memory sized for this voice.
    std::uint8_t* trackMemory = nullptr;
    std::uint32_t trackBytes = 0;
    std::uint32_t blockSize = 0;

    std::uint32_t Handle() const { return id; }
    // A child of this voice is being disposed of. Memory and stream voices have no children and answer -4
    // without doing anything; a code-4 voice lets go of the child (it holds no child links yet: 0).
    std::int8_t ChildLeaves(CQHSLVoice* child);
};

} // namespace qhgl
