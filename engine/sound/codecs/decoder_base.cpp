// The decoders' shared attachment, state and read-ahead, and their destruction in place.
#include "engine/sound/codecs/decoder_base.h"

#include <algorithm>
#include <climits>

namespace qhgl {

QHSLResult DestroyDecoder(IQHSLDecoder* decoder, void** block) {
    if (decoder == nullptr) {
        return kQHSLBadArgument;
    }
    if (const QHSLResult result = decoder->Release(block); result != kQHSLOk) {
        return result;
    }
    decoder->~IQHSLDecoder();
    return kQHSLOk;
}

QHSLResult CQHSLDecoderBase::StateError() const {
    switch (m_state) {
    case EQHSLDecoderState::Ready:
        return kQHSLOk;
    case EQHSLDecoderState::Closed:
        return kQHSLNotAttached;
    case EQHSLDecoderState::Opening:
        return kQHSLNoHeader;
    case EQHSLDecoderState::Failed:
        return kQHSLUnsupportedFormat;
    default:
        return kQHSLWrongState;
    }
}

QHSLResult CQHSLDecoderBase::CheckRequest(const QHSLDecodeRequest* request, std::uint32_t tag,
                                          std::uint32_t minimum) {
    if (request == nullptr) {
        return kQHSLBadArgument;
    }
    if (request->tag != tag) {
        return kQHSLForeignTag;
    }
    return request->size < minimum ? kQHSLRecordTooSmall : kQHSLOk;
}

std::uint64_t CQHSLDecoderBase::HeaderBytes() const {
    return std::min<std::uint64_t>({HeaderWait(), m_stream->GetTotalSize(), m_stream->GetCapacity()});
}

QHSLResult CQHSLDecoderBase::Open(IQHSLStream* stream) {
    plat::CCriticalSectionGuard guard(m_lock);
    if (m_stream != nullptr) {
        return kQHSLAlreadyAttached;
    }
    if (stream == nullptr || stream->GetTotalSize() == 0) {
        return kQHSLBadArgument;
    }
    std::uint64_t start = 0, end = 0;
    if (const QHSLResult result = stream->GetRange(&start, &end, nullptr); result != kQHSLOk) {
        return result;
    }
    const std::uint64_t total = stream->GetTotalSize();
    const std::uint64_t need = std::min<std::uint64_t>({HeaderWait(), total, stream->GetCapacity()});
    if (start != 0 || end < need) {
        stream->SetRange(0, total, kQHSLStreamNoLoop);
    }
    stream->Seek(0);
    stream->Request(HeaderWait(), HeaderWait());
    m_stream = stream;
    m_framesDelivered = 0;
    OnOpen();
    m_state = EQHSLDecoderState::Opening;
    return kQHSLOk;
}

IQHSLStream* CQHSLDecoderBase::Close() {
    plat::CCriticalSectionGuard guard(m_lock);
    IQHSLStream* stream = m_stream;
    m_stream = nullptr;
    m_framesDelivered = 0;
    m_state = EQHSLDecoderState::Closed;
    return stream;
}

std::int32_t CQHSLDecoderBase::GetState() {
    plat::CCriticalSectionGuard guard(m_lock);
    return static_cast<std::int32_t>(m_state);
}

void CQHSLDecoderBase::KeepReadingAhead(std::uint64_t whole, std::uint64_t chunk) {
    const QHSLResult status = m_stream->GetStatus();
    if (status != kQHSLOk && status != kQHSLBusy) {
        m_state = EQHSLDecoderState::Failed;
    } else if (status == kQHSLOk && !m_stream->IsFullyBuffered() &&
               m_stream->GetAvailable() * 4 < m_stream->GetCapacity()) {
        m_stream->Request(static_cast<std::uint32_t>(std::min<std::uint64_t>(whole, UINT32_MAX)),
                          static_cast<std::uint32_t>(std::min<std::uint64_t>(chunk, UINT32_MAX)));
    }
}

float CQHSLDecoderBase::GetBufferFill() {
    plat::CCriticalSectionGuard guard(m_lock);
    if (!IsReady() || m_stream->GetCapacity() == 0) {
        return 0.0f;
    }
    return static_cast<float>(m_stream->GetAvailable()) / static_cast<float>(m_stream->GetCapacity());
}

bool CQHSLDecoderBase::IsFullyBuffered() {
    plat::CCriticalSectionGuard guard(m_lock);
    return IsReady() && m_stream->IsFullyBuffered();
}

QHSLResult CQHSLDecoderBase::Release(void** block) {
    plat::CCriticalSectionGuard guard(m_lock);
    if (m_stream != nullptr) {
        return kQHSLBusy;
    }
    if (block != nullptr) {
        *block = m_block;
    }
    return kQHSLOk;
}

std::uint64_t CQHSLDecoderBase::FramesDelivered() {
    plat::CCriticalSectionGuard guard(m_lock);
    return m_framesDelivered;
}

} // namespace qhgl
