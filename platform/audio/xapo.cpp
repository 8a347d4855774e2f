// Effect base classes: identity, counting, format checks and the triple-buffered parameter exchange.
#include "platform/audio/xapo.h"

#include <cstring>

namespace plat {

// Identifiers of this platform's effect interfaces.
const S_GUID kIID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xc0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const S_GUID kIID_IXAPO = {0x51a1b1c0, 0x7d15, 0x4c1e, {0x9a, 0x51, 0x0a, 0x70, 0x00, 0x00, 0x00, 0x01}};
const S_GUID kIID_IXAPOParameters = {
    0x51a1b1c0, 0x7d15, 0x4c1e, {0x9a, 0x51, 0x0a, 0x70, 0x00, 0x00, 0x00, 0x02}};
const S_GUID kSubtypeIeeeFloat = {
    0x00000003, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71}};
const S_GUID kSubtypePcm = {0x00000001, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71}};

namespace {

constexpr std::uint32_t kFresh = 4;

} // namespace

HRESULT CXapoBase::QueryInterface(const S_GUID& iid, void** object) {
    if (object == nullptr) {
        return kE_INVALIDARG;
    }
    if (iid == kIID_IUnknown || iid == kIID_IXAPO) {
        *object = static_cast<IXAPO*>(this);
        AddRef();
        return kS_OK;
    }
    *object = nullptr;
    return kE_NOINTERFACE;
}

std::uint32_t CXapoBase::Release() {
    const std::uint32_t left = m_refs.fetch_sub(1) - 1;
    if (left == 0) {
        OnFinalRelease();
    }
    return left;
}

HRESULT CXapoBase::GetRegistrationProperties(XAPO_REGISTRATION_PROPERTIES* out) {
    if (out == nullptr) {
        return kE_INVALIDARG;
    }
    std::memcpy(out, m_registration, sizeof *out);
    return kS_OK;
}

bool CXapoBase::IsProcessingFormat(const S_WAVEFORMATEX* format) {
    if (format == nullptr || format->bitsPerSample != 32 || format->channels < kXapoMinChannels ||
        format->channels > kXapoMaxChannels || format->samplesPerSec < kXapoMinFrameRate ||
        format->samplesPerSec > kXapoMaxFrameRate) {
        return false;
    }
    if (format->formatTag == kWaveFormatIeeeFloat) {
        return true;
    }
    if (format->formatTag == kWaveFormatExtensible && format->extraSize >= 22) {
        const auto* extensible = reinterpret_cast<const S_WAVEFORMATEXTENSIBLE*>(format);
        return extensible->subFormat == kSubtypeIeeeFloat;
    }
    return false;
}

HRESULT CXapoBase::IsInputFormatSupported(const S_WAVEFORMATEX* other, const S_WAVEFORMATEX* requested,
                                          S_WAVEFORMATEX* supported) {
    const bool matches = other == nullptr || (other->channels == requested->channels &&
                                              other->samplesPerSec == requested->samplesPerSec);
    if (IsProcessingFormat(requested) && matches) {
        return kS_OK;
    }
    if (supported != nullptr && requested != nullptr) {
        *supported = *requested;
        supported->formatTag = kWaveFormatIeeeFloat;
        supported->bitsPerSample = 32;
        supported->extraSize = 0;
    }
    return kXAPO_E_FORMAT_UNSUPPORTED;
}

HRESULT CXapoBase::IsOutputFormatSupported(const S_WAVEFORMATEX* other, const S_WAVEFORMATEX* requested,
                                           S_WAVEFORMATEX* supported) {
    return IsInputFormatSupported(other, requested, supported);
}

HRESULT CXapoBase::LockForProcess(std::uint32_t inputCount, const S_XAPO_LOCKFORPROCESS_PARAMETERS* inputs,
                                  std::uint32_t outputCount,
                                  const S_XAPO_LOCKFORPROCESS_PARAMETERS* outputs) {
    if (inputCount != 1 || outputCount != 1 || inputs == nullptr || outputs == nullptr) {
        return kE_INVALIDARG;
    }
    const S_WAVEFORMATEX* in = inputs[0].format;
    const S_WAVEFORMATEX* out = outputs[0].format;
    if (!IsProcessingFormat(in) || !IsProcessingFormat(out) || in->channels != out->channels ||
        in->samplesPerSec != out->samplesPerSec) {
        return kXAPO_E_FORMAT_UNSUPPORTED;
    }
    m_locked = true;
    return kS_OK;
}

CXapoParametersBase::CXapoParametersBase(const XAPO_REGISTRATION_PROPERTIES* registration,
                                         std::uint8_t* blocks, std::uint32_t size, bool producer)
    : CXapoBase(registration), m_blocks(blocks), m_size(size), m_producer(producer) {
    std::memset(m_blocks, 0, static_cast<std::size_t>(size) * 3);
}

HRESULT CXapoParametersBase::QueryInterface(const S_GUID& iid, void** object) {
    if (object != nullptr && iid == kIID_IXAPOParameters) {
        *object = static_cast<IXAPOParameters*>(this);
        AddRef();
        return kS_OK;
    }
    return CXapoBase::QueryInterface(iid, object);
}

void CXapoParametersBase::SetParameters(const void* parameters, std::uint32_t size) {
    if (m_producer || parameters == nullptr || size != m_size) {
        return;
    }
    const std::uint32_t slot = m_writeSlot.load(std::memory_order_relaxed);
    std::memcpy(Block(slot), parameters, size);
    const std::uint32_t previous = m_middle.exchange(slot | kFresh, std::memory_order_acq_rel);
    m_writeSlot.store(previous & 3, std::memory_order_relaxed);
    OnSetParameters(parameters, size);
}

void CXapoParametersBase::GetParameters(void* parameters, std::uint32_t size) {
    if (parameters == nullptr || size != m_size) {
        return;
    }
    if (m_producer) {
        // The reader's side of the exchange: take the newest published block.
        if ((m_middle.load(std::memory_order_acquire) & kFresh) != 0) {
            const std::uint32_t previous =
                m_middle.exchange(m_readSlot.load(std::memory_order_relaxed), std::memory_order_acq_rel);
            m_readSlot.store(previous & 3, std::memory_order_relaxed);
        }
        std::memcpy(parameters, Block(m_readSlot.load(std::memory_order_relaxed)), size);
        return;
    }
    // The newest block set: the one waiting in the middle, else the one in use.
    const std::uint32_t middle = m_middle.load(std::memory_order_acquire);
    const std::uint32_t slot =
        (middle & kFresh) != 0 ? (middle & 3) : m_readSlot.load(std::memory_order_relaxed);
    std::memcpy(parameters, Block(slot), size);
}

const void* CXapoParametersBase::BeginProcess(bool* isNew) {
    const bool fresh = (m_middle.load(std::memory_order_acquire) & kFresh) != 0;
    if (isNew != nullptr) {
        *isNew = fresh;
    }
    if (fresh) {
        const std::uint32_t previous =
            m_middle.exchange(m_readSlot.load(std::memory_order_relaxed), std::memory_order_acq_rel);
        m_readSlot.store(previous & 3, std::memory_order_relaxed);
    }
    return Block(m_readSlot.load(std::memory_order_relaxed));
}

void* CXapoParametersBase::ProducerBlock() {
    return Block(m_writeSlot.load(std::memory_order_relaxed));
}

void CXapoParametersBase::PublishProduced() {
    const std::uint32_t slot = m_writeSlot.load(std::memory_order_relaxed);
    const std::uint32_t previous = m_middle.exchange(slot | kFresh, std::memory_order_acq_rel);
    m_writeSlot.store(previous & 3, std::memory_order_relaxed);
}

} // namespace plat
