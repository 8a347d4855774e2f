// Taking a registered bank's entries out of the system while sound plays (the header check, the end of the
// voices of its sounds, voices letting go of its mix entries, the removal of every entry it filed), and
// taking its data source away once its stream voices have ended.
#include <algorithm>
#include <cstring>

#include "engine/sound/core/lock.h"
#include "engine/sound/core/system.h"

namespace qhgl {
namespace {

std::uint32_t Read32(const std::uint8_t* p) {
    std::uint32_t value;
    std::memcpy(&value, p, 4);
    return value;
}

std::uint16_t Read16(const std::uint8_t* p) {
    std::uint16_t value;
    std::memcpy(&value, p, 2);
    return value;
}

// The header checks the removal walk relies on; 0 when the image can be walked.
QHSLResult CheckRemovableHeader(const std::uint8_t* image, std::uint32_t length) {
    if (image == nullptr || length < 64 || Read32(image) != kQHSRMagic) {
        return kQHSLInvalidBank;
    }
    if (static_cast<std::int16_t>(Read16(image + 8)) != 1) {
        return kQHSLBadVersion;
    }
    const std::uint32_t usable = std::min(length, Read32(image + 24));
    if (Read16(image + 10) != 256 || usable < Read32(image + 28)) {
        return kQHSLInvalidBank;
    }
    return kQHSLOk;
}

bool PlaysFrom(const CQHSLVoice& voice, const CQHSLBank* bank) {
    return (voice.stateFlags & kQHSLVoiceDetached) == 0 && voice.sound != nullptr &&
           voice.sound->bank == bank;
}

} // namespace

QHSLResult CQHSLSystem::UnloadBank(CQHSLBank* bank) {
    const QHSLResult result = UnloadBankCall(bank);
    ReportCall(33, {Word(bank)}, result);
    return result;
}

QHSLResult CQHSLSystem::UnloadBankCall(CQHSLBank* bank) {
    if (bank == nullptr) {
        return kQHSLBadArgument;
    }
    plat::CCriticalSectionGuard api(m_apiLock);
    if (!IsListed(bank)) {
        return kQHSLBadArgument;
    }
    plat::CCriticalSectionGuard bankLock(bank->m_lock);
    if ((bank->m_flags & CQHSLBank::kFlagRegistered) == 0) {
        return kQHSLNotRegistered;
    }
    return RemoveBankEntries(bank);
}

QHSLResult CQHSLSystem::RemoveBankEntries(CQHSLBank* bank) {
    if (bank == nullptr) {
        return kQHSLWrongState;
    }
    if (const QHSLResult result = CheckRemovableHeader(bank->m_image, bank->m_imageLength);
        result != kQHSLOk) {
        return result; // still registered, nothing removed
    }
    const std::uint32_t bankKind = Read32(bank->m_image + 4);
    if (bankKind == kQHSRSoundBank) {
        EndVoicesOfBank(bank, 0x7, true);
    } else if (bankKind == kQHSRMixingBank) {
        DropHeldMixEntries(bank);
    }
    if (bankKind == kQHSRMixingBank || bankKind == kQHSRBusBank) {
        ReleaseModulesOfBank(bank);
    }
    // The stream and sample channels of the output are not owned by the system yet, so no channel can still
    // be reading the image here and there is nothing to wait for.
    ReleaseEntries(bank);
    return kQHSLOk;
}

void CQHSLSystem::EndVoicesOfBank(const CQHSLBank* bank, std::uint32_t kinds, bool ended) {
    QHSLList<CQHSLVoice, &CQHSLVoice::listLinks> doomed;
    {
        CQHSLExclusiveHold voices(m_voiceLock);
        for (int k = 0; k < 3; ++k) {
            if ((kinds & (1u << k)) == 0) {
                continue;
            }
            for (auto* list : {&m_newVoices[k], &m_startedVoices[k]}) {
                for (CQHSLVoice* voice = list->Head(); voice != nullptr;) {
                    CQHSLVoice* next = voice->listLinks.next;
                    if (PlaysFrom(*voice, bank)) {
                        list->Unlink(voice);
                        if (m_monitor != nullptr) {
                            m_monitor->VoiceEnded(voice->Handle(), static_cast<std::uint32_t>(voice->kind),
                                                  2);
                        }
                        voice->state = EQHSLVoiceState::Ended;
                        if ((voice->stateFlags & kQHSLVoiceHandleKept) != 0) {
                            // The caller still holds the handle: the voice waits, detached from its sound,
                            // until the handle is released.
                            LeaveMemberships(*voice);
                            voice->stateFlags |= kQHSLVoiceDetached;
                            voice->sound->refCount.fetch_sub(1, std::memory_order_acq_rel);
                            m_endedVoices[k].PushBack(voice);
                        } else {
                            doomed.PushBack(voice);
                        }
                    }
                    voice = next;
                }
            }
            for (CQHSLVoice* voice = ended ? m_endedVoices[k].Head() : nullptr; voice != nullptr;) {
                CQHSLVoice* next = voice->listLinks.next;
                if (PlaysFrom(*voice, bank)) {
                    if ((voice->stateFlags & kQHSLVoiceHandleKept) != 0) {
                        voice->stateFlags |= kQHSLVoiceDetached;
                        voice->sound->refCount.fetch_sub(1, std::memory_order_acq_rel);
                    } else {
                        m_endedVoices[k].Unlink(voice);
                        doomed.PushBack(voice);
                    }
                }
                voice = next;
            }
        }
    }
    while (CQHSLVoice* voice = doomed.Head()) {
        doomed.Unlink(voice);
        FreeVoice(voice);
    }
}

QHSLResult CQHSLSystem::DetachReader(CQHSLBank* bank, IQHSLDataSource** out) {
    IQHSLDataSource* source = nullptr;
    const QHSLResult result = DetachReaderCall(bank, &source);
    if (result == kQHSLOk && out != nullptr) {
        *out = source;
    }
    ReportCall(35, {Word(bank), Word(source)}, result);
    return result;
}

QHSLResult CQHSLSystem::DetachReaderCall(CQHSLBank* bank, IQHSLDataSource** out) {
    if (bank == nullptr) {
        return kQHSLBadArgument;
    }
    plat::CCriticalSectionGuard api(m_apiLock);
    if (!IsListed(bank)) {
        return kQHSLBadArgument;
    }
    plat::CCriticalSectionGuard bankLock(bank->m_lock);
    if ((bank->m_flags & CQHSLBank::kFlagRegistered) == 0 || bank->m_dataSource == nullptr) {
        return kQHSLNotRegistered;
    }
    IQHSLDataSource* source = bank->m_dataSource;
    bank->m_dataSource = nullptr;
    // Stream voices read the bank's stream data through the source: they end before it goes. (No stream
    // channel of the output is owned by the system yet, so none can still point into the image.)
    EndVoicesOfBank(bank, 0x2, false);
    source->Release();
    *out = source;
    return kQHSLOk;
}

void CQHSLSystem::DropHeldMixEntries(const CQHSLBank* bank) {
    // The entries live in the bank's entry block: a voice letting go of one later would hand bank memory to
    // a heap. Every holder lets go now; the entry itself goes with the bank's other entries.
    auto drop = [bank](QHSLMixEntry*& held, std::uint32_t* dirty) {
        if (held != nullptr && held->bank == bank) {
            held->refCount.fetch_sub(1, std::memory_order_acq_rel);
            held = nullptr;
            if (dirty != nullptr) {
                *dirty |= kQHSLVoiceChangeMixEntry;
            }
        }
    };
    CQHSLSharedHold voices(m_voiceLock);
    for (int k = 0; k < 3; ++k) {
        for (auto* list : {&m_newVoices[k], &m_startedVoices[k], &m_endedVoices[k]}) {
            for (CQHSLVoice* voice = list->Head(); voice != nullptr; voice = voice->listLinks.next) {
                drop(voice->mixEntry, nullptr);
                for (QHSLVoiceParamBlock& block : voice->blocks) {
                    drop(block.mixEntry, &block.dirty);
                }
            }
        }
    }
}

} // namespace qhgl
