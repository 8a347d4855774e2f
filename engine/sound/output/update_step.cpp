// The mixer step's channel pass, fader changes, callback batch and route polling.
#include "engine/sound/output/update_step.h"

#include <algorithm>

#include "engine/sound/output/bus_voice.h"
#include "engine/sound/output/mixer_graph.h"
#include "engine/sound/output/render_voice.h"
#include "platform/kernel/event.h"

namespace qhgl {
namespace {

using render_voice::Put;

// The records of one channel's parameter chain, built on the step's stack.
class CRecordChain {
public:
    QHSLParamRecord* Add(std::uint32_t type, std::uint32_t size) {
        if (m_count == kMaxRecords) {
            return nullptr;
        }
        auto* record = reinterpret_cast<QHSLParamRecord*>(m_bytes[m_count]);
        std::fill(m_bytes[m_count], m_bytes[m_count] + kRecordBytes, std::uint8_t{0});
        record->id = type;
        record->size = size;
        record->next = nullptr;
        if (m_count != 0) {
            reinterpret_cast<QHSLParamRecord*>(m_bytes[m_count - 1])->next = record;
        }
        ++m_count;
        return record;
    }
    QHSLParamRecord* Head() {
        return m_count != 0 ? reinterpret_cast<QHSLParamRecord*>(m_bytes[0]) : nullptr;
    }

private:
    static constexpr std::uint32_t kMaxRecords = 16;
    static constexpr std::uint32_t kRecordBytes = 296;
    alignas(8) std::uint8_t m_bytes[kMaxRecords][kRecordBytes];
    std::uint32_t m_count = 0;
};

float ClampRatio(float ratio) {
    return std::clamp(ratio, 0.25f, 2.0f);
}

void AddFrequency(CRecordChain& chain, float ratio) {
    if (QHSLParamRecord* record = chain.Add(kQHSLRecordFrequency, 24)) {
        Put(record, 16, ClampRatio(ratio));
    }
}

// Low-pass in slot 0; high-pass in slot 1 behind an enabled low-pass, else 0. Off: index -1 and zeros.
void AddFilter(CRecordChain& chain, bool highPass, bool lowPassEnabled, float frequency) {
    QHSLParamRecord* record = chain.Add(kQHSLRecordFilter, 40);
    if (record == nullptr) {
        return;
    }
    Put(record, 16, std::uint32_t{highPass && lowPassEnabled ? 1u : 0u});
    if (frequency <= 0.0f) {
        Put(record, 20, std::int32_t{-1});
        return;
    }
    Put(record, 20, std::int32_t{0});
    Put(record, 24, std::uint32_t{highPass ? 2u : 1u});
    Put(record, 28, std::clamp(frequency, 1.0f, 23990.0f));
    Put(record, 32, 0.707f);
    Put(record, 36, 1.0f);
}

void AddOutputs(CRecordChain& chain, const QHSLSampleChannelCommand& command) {
    const auto* outputs = static_cast<const QHSLChannelOutput*>(command.outputs);
    for (std::uint32_t i = 0; outputs != nullptr && i < command.outputCount; ++i) {
        QHSLParamRecord* record = chain.Add(kQHSLRecordOutput, 296);
        if (record == nullptr) {
            return;
        }
        const std::uint32_t destinations = std::min(outputs[i].destinationChannels, 8u);
        Put(record, 16, i);
        Put(record, 20, outputs[i].outputId);
        Put(record, 24, std::uint32_t{1});
        Put(record, 28, outputs[i].destinationChannels);
        Put(record, 32, outputs[i].gain);
        for (std::uint32_t d = 0; d < destinations; ++d) {
            Put(record, 36 + 4 * d, outputs[i].levels[d]);
        }
    }
}

void AddSource(CRecordChain& chain, const QHSLSampleChannelCommand& c) {
    const std::uint32_t playBegin = c.startFrame + c.startOffset;
    if (c.sourceKind == kQHSLSourceAdpcm) {
        if (QHSLParamRecord* r = chain.Add(kQHSLRecordAdpcmSource, 56)) {
            Put(r, 16, c.channels);
            Put(r, 20, c.sampleRate);
            Put(r, 24, c.data);
            Put(r, 32, c.dataSize);
            Put(r, 36, c.adpcmSamplesPerBlock);
            Put(r, 38, c.adpcmBlockAlign);
            Put(r, 40, c.frameCount);
            Put(r, 44, playBegin);
            Put(r, 48, c.loopStart);
        }
        return;
    }
    if (c.sourceKind == kQHSLSourceXwma) {
        if (QHSLParamRecord* r = chain.Add(kQHSLRecordXwmaSource, 56)) {
            Put(r, 16, c.channels);
            Put(r, 20, c.sampleRate);
            Put(r, 24, c.data);
            Put(r, 32, c.dataSize);
            Put(r, 36, c.xwmaStored);
            Put(r, 38, c.xwmaBlockAlign);
            Put(r, 40, c.xwmaBytesPerSecond);
            Put(r, 44, c.frameCount);
            Put(r, 48, playBegin);
        }
        return;
    }
    if (QHSLParamRecord* r = chain.Add(kQHSLRecordSource, 56)) {
        Put(r, 16, c.sourceKind);
        Put(r, 20, c.channels);
        Put(r, 24, c.sampleRate);
        Put(r, 32, c.data);
        Put(r, 40, c.dataSize);
        Put(r, 44, c.frameCount);
        Put(r, 48, playBegin);
        Put(r, 52, c.loopStart);
    }
}

struct SStatus {
    std::uint32_t state = 0;
    std::uint32_t position = 0;
    std::uint32_t end = 0;
    float extra = 0.0f;
};

SStatus ReadStatus(IQHSLRenderVoice* voice) {
    struct {
        QHSLParamRecord header;
        std::uint32_t state;
        std::uint32_t position;
        std::uint32_t end;
        float extra;
    } record{{kQHSLRecordSource, 32, nullptr}, 0, 0, 0, 0.0f};
    SStatus status;
    if (voice->GetStatus(&record.header) == kQHSLOk) {
        status = {record.state, record.position, record.end, record.extra};
    }
    return status;
}

} // namespace

CQHSLSampleChannels::CQHSLSampleChannels(QHSLSampleChannel* channels, std::uint32_t count,
                                         std::uint32_t options, plat::CEvent* commandsFree,
                                         plat::CEvent* noticesSent)
    : m_channels(channels), m_count(count), m_options(options), m_commandsFree(commandsFree),
      m_noticesSent(noticesSent) {}

bool CQHSLSampleChannels::Notify(std::uint32_t index, std::uint32_t flags, std::uint32_t frame,
                                 float position, float extra) {
    if (m_writing == nullptr || m_written >= m_count) {
        return false;
    }
    m_writing[m_written++] = {static_cast<std::int32_t>(index), flags, frame, position, extra};
    return true;
}

void CQHSLSampleChannels::Finish(std::uint32_t index, QHSLSampleChannel& channel, std::uint32_t flags,
                                 float position, float extra, std::uint32_t totalFrames) {
    channel.finished = 1;
    // Without room for the ended notice the channel stays active and finished, so that a later step
    // still tells the client; an end nobody hears of would keep the channel busy for ever.
    if (Notify(index, flags, totalFrames, position, extra)) {
        channel.active = 0;
        channel.playing = 0;
    }
}

void CQHSLSampleChannels::StartChannel(std::uint32_t index, QHSLSampleChannel& channel,
                                       QHSLSampleChannelCommand& command, std::uint32_t totalFrames) {
    using namespace sample_command;
    const bool lowPass = (m_options & 1u) != 0;
    const bool highPass = (m_options & 2u) != 0;
    channel.volumeScale = 1.0f;
    channel.frequencyRatio = command.frequencyRatio;
    channel.lowPass = lowPass ? command.lowPass : 0.0f;
    channel.highPass = highPass ? command.highPass : 0.0f;
    channel.fadeIn = command.fadeIn;
    channel.fadeOut = command.fadeOut;
    channel.startFrame = command.startFrame;
    CRecordChain chain;
    AddSource(chain, command);
    if (QHSLParamRecord* fades = chain.Add(kQHSLRecordFades, 24)) {
        Put(fades, 16, command.fadeIn);
        Put(fades, 20, command.fadeOut);
    }
    AddFrequency(chain, command.frequencyRatio);
    if (lowPass) {
        AddFilter(chain, false, lowPass, command.lowPass);
    }
    if (highPass) {
        AddFilter(chain, true, lowPass, command.highPass);
    }
    AddOutputs(chain, command);
    channel.active = 1;
    if (channel.voice == nullptr || channel.voice->SetParams(chain.Head()) != kQHSLOk) {
        Finish(index, channel, 1, 0.0f, 0.0f, totalFrames);
        return;
    }
    channel.finished = 0;
    channel.paused = 0;
    channel.delay = 0;
    if ((command.flags & kDelayedStart) != 0 && command.startTime > totalFrames) {
        channel.delay = command.startTime - totalFrames;
    }
    if (channel.voice->Play(command.startOffset > 0) != kQHSLOk) {
        Finish(index, channel, 1, 0.0f, 0.0f, totalFrames);
        return;
    }
    channel.playing = 1;
    if (channel.delay != 0) {
        channel.voice->Pause();
        channel.paused = (command.flags & kPause) != 0 ? 1 : 0;
    } else if ((command.flags & kPause) != 0) {
        channel.voice->Pause();
        channel.paused = 1;
    }
}

void CQHSLSampleChannels::Process(std::uint32_t totalFrames, std::uint32_t stepFrames) {
    using namespace sample_command;
    QHSLSampleChannelCommand* commands = m_commands.TakeFilled();
    m_writing = m_notices.TakeFree();
    m_written = 0;
    const bool lowPass = (m_options & 1u) != 0;
    const bool highPass = (m_options & 2u) != 0;
    for (std::uint32_t i = 0; i < m_count; ++i) {
        QHSLSampleChannel& channel = m_channels[i];
        QHSLSampleChannelCommand* command =
            commands != nullptr && commands[i].flags != 0 ? &commands[i] : nullptr;
        if (channel.active == 0) {
            if (command != nullptr && (command->flags & kStart) != 0) {
                StartChannel(i, channel, *command, totalFrames);
            }
            if (command != nullptr) {
                command->flags = 0;
            }
            continue;
        }
        if (command != nullptr && (command->flags & kPause) != 0) {
            if (channel.paused != 0) {
                command->flags &= ~kPause;
            } else if (channel.delay == 0 && channel.playing != 0 && channel.finished == 0) {
                channel.voice->Pause();
                channel.paused = 1;
            }
        }
        if (command != nullptr && (command->flags & kResume) != 0) {
            if (channel.paused == 0) {
                command->flags &= ~kResume;
            } else if (channel.delay == 0 && channel.playing != 0 && channel.finished == 0) {
                channel.voice->Resume();
                channel.paused = 0;
            }
        }
        if (channel.finished != 0) {
            Finish(i, channel, 1, 0.0f, 0.0f, totalFrames);
        } else if (channel.playing != 0) {
            if (channel.paused == 0 && channel.delay != 0) {
                if (channel.delay > stepFrames) {
                    channel.delay -= stepFrames;
                } else {
                    channel.delay = 0;
                    channel.voice->Resume();
                }
            }
            const SStatus status = ReadStatus(channel.voice);
            const bool positioned = status.end > channel.startFrame && status.position > channel.startFrame;
            const float position = positioned ? static_cast<float>(status.position - channel.startFrame) /
                                                    static_cast<float>(status.end - channel.startFrame)
                                              : 0.0f;
            if ((status.state & (render_voice::kPlaying | render_voice::kReleasing)) == 0) {
                Finish(i, channel, positioned ? 3u : 1u, position, positioned ? status.extra : 0.0f,
                       totalFrames);
            } else if (positioned) {
                Notify(i, 2, totalFrames, position, status.extra);
            }
        }
        if (command != nullptr && channel.active != 0 && channel.finished == 0) {
            CRecordChain chain;
            if ((command->flags & kOutputs) != 0) {
                AddOutputs(chain, *command);
            }
            if ((command->flags & kFrequency) != 0 && command->frequencyRatio != channel.frequencyRatio) {
                channel.frequencyRatio = command->frequencyRatio;
                AddFrequency(chain, command->frequencyRatio);
            }
            if ((command->flags & kLowPass) != 0 && lowPass && command->lowPass != channel.lowPass) {
                channel.lowPass = command->lowPass;
                AddFilter(chain, false, lowPass, command->lowPass);
            }
            if ((command->flags & kHighPass) != 0 && highPass && command->highPass != channel.highPass) {
                channel.highPass = command->highPass;
                AddFilter(chain, true, lowPass, command->highPass);
            }
            if (chain.Head() != nullptr) {
                channel.voice->SetParams(chain.Head());
            }
            if ((command->flags & kStop) != 0) {
                channel.voice->Stop();
            } else if ((command->flags & kFadeOut) != 0) {
                if (command->fadeOut >= 0.0f) {
                    channel.fadeOut = command->fadeOut;
                }
                if (channel.paused != 0 && channel.fadeOut <= 0.0f) {
                    channel.voice->Stop();
                } else {
                    channel.voice->FadeOut(command->fadeOut);
                }
            }
        }
        if (command != nullptr) {
            command->flags = 0;
        }
    }
    if (commands != nullptr) {
        m_commands.GiveBack(commands);
        if (m_commandsFree != nullptr) {
            m_commandsFree->Set();
        }
    }
    if (m_writing != nullptr) {
        if (m_written != 0) {
            if (m_written < m_count) {
                m_writing[m_written] = {-1, 0, 0, 0.0f, 0.0f};
            }
            m_notices.Publish(m_writing);
            if (m_noticesSent != nullptr) {
                m_noticesSent->Set();
            }
        } else {
            m_notices.GiveBack(m_writing);
        }
    }
    m_writing = nullptr;
}

bool CQHSLSampleChannels::ApplyNotices() {
    QHSLSampleNotice* notices = m_notices.TakeFilled();
    if (notices == nullptr) {
        return false;
    }
    for (std::uint32_t n = 0; n < m_count && notices[n].channel >= 0; ++n) {
        QHSLSampleNotice& notice = notices[n];
        if (static_cast<std::uint32_t>(notice.channel) < m_count) {
            QHSLSampleChannel& channel = m_channels[notice.channel];
            if ((notice.flags & 1u) != 0) {
                channel.busy = 0;
            }
            if ((notice.flags & 2u) != 0) {
                channel.position = notice.position;
                channel.noticeFrame = notice.frameCounter;
                channel.extra = notice.extra;
            }
        }
        notice.channel = -1;
        notice.flags = 0;
    }
    m_notices.GiveBack(notices);
    return true;
}

void QHSLApplyFaderUpdates(CQHSLExchange<QHSLFaderChange>& exchange, std::uint32_t changeCount, float* faders,
                           std::uint32_t faderCount, const QHSLFaderBus* buses, std::uint32_t busCount,
                           CQHSLMixerGraph* graph) {
    QHSLFaderChange* changes = exchange.TakeFilled();
    if (changes == nullptr) {
        return;
    }
    std::uint32_t changed = 0;
    for (std::uint32_t i = 0; i < std::min(changeCount, faderCount) && changes[i].index < faderCount; ++i) {
        faders[changes[i].index] = changes[i].value;
        changed |= 1u << (changes[i].index % 32);
    }
    for (std::uint32_t b = 0; b < busCount && changed != 0; ++b) {
        if ((buses[b].faderMask & changed) == 0) {
            continue;
        }
        float volume = buses[b].baseVolume;
        for (std::uint32_t j = 0; j < 32 && j < faderCount && (1ull << j) <= buses[b].faderMask; ++j) {
            if ((buses[b].faderMask & (1u << j)) != 0) {
                volume *= faders[j];
            }
        }
        CQHSLBusVoice* bus = nullptr;
        if (graph != nullptr && graph->GetBus(b, &bus) == kQHSLOk && bus != nullptr) {
            bus->SetSendLevel(-1, volume);
        }
    }
    exchange.GiveBack(changes);
}

void QHSLRunCallbackBatch(CQHSLExchange<QHSLStepCallback>& exchange, std::uint32_t count,
                          CQHSLMixerGraph* graph, plat::CEvent* done) {
    QHSLStepCallback* batch = exchange.TakeFilled();
    if (batch == nullptr) {
        return;
    }
    for (std::uint32_t i = 0; i < count && batch[i].user != nullptr; ++i) {
        if (batch[i].function != nullptr) {
            batch[i].function(batch[i].user, graph);
        }
    }
    exchange.GiveBack(batch);
    if (done != nullptr) {
        done->Set();
    }
}

std::uint32_t QHSLPollRouteBuses(std::uint32_t bits, CQHSLMixerGraph* graph) {
    std::uint32_t result = 0;
    if (bits == 0 || graph == nullptr) {
        return 0;
    }
    const std::uint32_t count = std::min(graph->GetBusCount(), 32u);
    for (std::uint32_t i = 0; i < count; ++i) {
        CQHSLBusVoice* bus = nullptr;
        if ((bits & (1u << i)) == 0 || graph->GetBus(i, &bus) != kQHSLOk || bus == nullptr) {
            continue;
        }
        struct {
            QHSLParameterBlock header;
            float level;
            std::uint32_t active;
        } status{{kQHSLBlockDetector, 24, nullptr}, 0.0f, 0};
        if (bus->ReadStatus(&status.header) == kQHSLOk && status.active != 0) {
            result |= 1u << i;
        }
    }
    return result;
}

} // namespace qhgl
