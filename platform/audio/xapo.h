// In-place audio effect interfaces as the sound output calls them: identity and reference counting,
// registration properties, format checks, lock/unlock around processing, the process call over float
// buffers, and a parameter exchange that hands the processing thread one consistent block per call.
#pragma once

#include <atomic>
#include <cstdint>

namespace plat {

using HRESULT = std::int32_t;
inline constexpr HRESULT kS_OK = 0;
inline constexpr HRESULT kE_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
inline constexpr HRESULT kE_INVALIDARG = static_cast<HRESULT>(0x80070057u);
inline constexpr HRESULT kE_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
inline constexpr HRESULT kXAPO_E_FORMAT_UNSUPPORTED = static_cast<HRESULT>(0x88970001u);

struct S_GUID {
    std::uint32_t data1;
    std::uint16_t data2;
    std::uint16_t data3;
    std::uint8_t data4[8];
    bool operator==(const S_GUID&) const = default;
};

// The interface identifiers of the two effect interfaces and of the base interface.
extern const S_GUID kIID_IUnknown;
extern const S_GUID kIID_IXAPO;
extern const S_GUID kIID_IXAPOParameters;

inline constexpr std::uint32_t kXapoMaxNameLength = 256;

// Flags of the registration record.
inline constexpr std::uint32_t kXapoFlagChannelsMustMatch = 0x01;
inline constexpr std::uint32_t kXapoFlagFrameRateMustMatch = 0x02;
inline constexpr std::uint32_t kXapoFlagBitsPerSampleMustMatch = 0x04;
inline constexpr std::uint32_t kXapoFlagBufferCountMustMatch = 0x08;
inline constexpr std::uint32_t kXapoFlagInPlaceSupported = 0x10;
inline constexpr std::uint32_t kXapoFlagInPlaceRequired = 0x20;

struct XAPO_REGISTRATION_PROPERTIES {
    S_GUID clsid;
    char16_t friendlyName[kXapoMaxNameLength];
    char16_t copyrightInfo[kXapoMaxNameLength];
    std::uint32_t majorVersion;
    std::uint32_t minorVersion;
    std::uint32_t flags;
    std::uint32_t minInputBufferCount;
    std::uint32_t maxInputBufferCount;
    std::uint32_t minOutputBufferCount;
    std::uint32_t maxOutputBufferCount;
};

inline constexpr std::uint16_t kWaveFormatIeeeFloat = 3;
inline constexpr std::uint16_t kWaveFormatExtensible = 0xfffe;
// The accepted processing format: 32-bit float, 1 to 64 channels, 1000 to 200000 frames per second.
inline constexpr std::uint32_t kXapoMinChannels = 1;
inline constexpr std::uint32_t kXapoMaxChannels = 64;
inline constexpr std::uint32_t kXapoMinFrameRate = 1000;
inline constexpr std::uint32_t kXapoMaxFrameRate = 200000;

struct S_WAVEFORMATEX {
    std::uint16_t formatTag;
    std::uint16_t channels;
    std::uint32_t samplesPerSec;
    std::uint32_t avgBytesPerSec;
    std::uint16_t blockAlign;
    std::uint16_t bitsPerSample;
    std::uint16_t extraSize;
};

// The extensible form: the header, then valid bits, the channel mask and the subformat.
struct S_WAVEFORMATEXTENSIBLE {
    S_WAVEFORMATEX format;
    std::uint16_t validBitsPerSample;
    std::uint32_t channelMask;
    S_GUID subFormat;
};
extern const S_GUID kSubtypeIeeeFloat;
extern const S_GUID kSubtypePcm;

struct S_XAPO_LOCKFORPROCESS_PARAMETERS {
    const S_WAVEFORMATEX* format;
    std::uint32_t maxFrameCount;
};

inline constexpr std::uint32_t XAPO_BUFFER_SILENT = 0;
inline constexpr std::uint32_t XAPO_BUFFER_VALID = 1;

struct S_XAPO_PROCESS_BUFFER_PARAMETERS {
    void* buffer;
    std::uint32_t bufferFlags;
    std::uint32_t validFrameCount;
};

class IXAPO {
public:
    virtual HRESULT QueryInterface(const S_GUID& iid, void** object) = 0;
    virtual std::uint32_t AddRef() = 0;
    virtual std::uint32_t Release() = 0;
    virtual HRESULT GetRegistrationProperties(XAPO_REGISTRATION_PROPERTIES* out) = 0;
    virtual HRESULT IsInputFormatSupported(const S_WAVEFORMATEX* output, const S_WAVEFORMATEX* requested,
                                           S_WAVEFORMATEX* supported) = 0;
    virtual HRESULT IsOutputFormatSupported(const S_WAVEFORMATEX* input, const S_WAVEFORMATEX* requested,
                                            S_WAVEFORMATEX* supported) = 0;
    virtual HRESULT Initialize(const void* data, std::uint32_t size) = 0;
    virtual void Reset() = 0;
    virtual HRESULT LockForProcess(std::uint32_t inputCount, const S_XAPO_LOCKFORPROCESS_PARAMETERS* inputs,
                                   std::uint32_t outputCount,
                                   const S_XAPO_LOCKFORPROCESS_PARAMETERS* outputs) = 0;
    virtual void UnlockForProcess() = 0;
    virtual void Process(std::uint32_t inputCount, const S_XAPO_PROCESS_BUFFER_PARAMETERS* inputs,
                         std::uint32_t outputCount, S_XAPO_PROCESS_BUFFER_PARAMETERS* outputs,
                         bool enabled) = 0;
    virtual std::uint32_t CalcInputFrames(std::uint32_t outputFrames) = 0;
    virtual std::uint32_t CalcOutputFrames(std::uint32_t inputFrames) = 0;

protected:
    ~IXAPO() = default;
};

class IXAPOParameters {
public:
    virtual void SetParameters(const void* parameters, std::uint32_t size) = 0;
    virtual void GetParameters(void* parameters, std::uint32_t size) = 0;

protected:
    ~IXAPOParameters() = default;
};

// The plain base: identity, counting (the last Release ends the object in place, its memory stays the
// owner's), the registration copy, format checks and the locked state.
class CXapoBase : public IXAPO {
public:
    explicit CXapoBase(const XAPO_REGISTRATION_PROPERTIES* registration) : m_registration(registration) {}
    virtual ~CXapoBase() = default;
    CXapoBase(const CXapoBase&) = delete;
    CXapoBase& operator=(const CXapoBase&) = delete;

    HRESULT QueryInterface(const S_GUID& iid, void** object) override;
    std::uint32_t AddRef() override { return m_refs.fetch_add(1) + 1; }
    std::uint32_t Release() override;
    HRESULT GetRegistrationProperties(XAPO_REGISTRATION_PROPERTIES* out) override;
    HRESULT IsInputFormatSupported(const S_WAVEFORMATEX* output, const S_WAVEFORMATEX* requested,
                                   S_WAVEFORMATEX* supported) override;
    HRESULT IsOutputFormatSupported(const S_WAVEFORMATEX* input, const S_WAVEFORMATEX* requested,
                                    S_WAVEFORMATEX* supported) override;
    HRESULT Initialize(const void*, std::uint32_t) override { return kS_OK; }
    void Reset() override {}
    HRESULT LockForProcess(std::uint32_t inputCount, const S_XAPO_LOCKFORPROCESS_PARAMETERS* inputs,
                           std::uint32_t outputCount,
                           const S_XAPO_LOCKFORPROCESS_PARAMETERS* outputs) override;
    void UnlockForProcess() override { m_locked = false; }
    std::uint32_t CalcInputFrames(std::uint32_t frames) override { return frames; }
    std::uint32_t CalcOutputFrames(std::uint32_t frames) override { return frames; }

    bool IsLocked() const { return m_locked; }
    // The processing format check: 32-bit float, 1 to 64 channels, 1000 to 200000 frames per second.
    static bool IsProcessingFormat(const S_WAVEFORMATEX* format);

protected:
    // The last Release: placed effects end in place; an effect the platform allocated deletes itself.
    virtual void OnFinalRelease() { this->~CXapoBase(); }

    const XAPO_REGISTRATION_PROPERTIES* m_registration;

private:
    std::atomic<std::uint32_t> m_refs{1};
    bool m_locked = false;
};

// The base of effects with a parameter block: three blocks of `size` bytes in the owner's memory, exchanged
// without locks so that the newest complete block wins and Process sees one block per call. A producer
// effect writes its block during Process and readers take the newest one with GetParameters.
class CXapoParametersBase : public CXapoBase, public IXAPOParameters {
public:
    CXapoParametersBase(const XAPO_REGISTRATION_PROPERTIES* registration, std::uint8_t* blocks,
                        std::uint32_t size, bool producer);
    HRESULT QueryInterface(const S_GUID& iid, void** object) override;
    void SetParameters(const void* parameters, std::uint32_t size) override;
    void GetParameters(void* parameters, std::uint32_t size) override;

protected:
    // The block for this Process call (the newest set one), and whether it was set since the last call;
    // EndProcess gives it back.
    const void* BeginProcess(bool* isNew = nullptr);
    void EndProcess() {}
    // Producer effects: the block to fill during Process, published by PublishProduced.
    void* ProducerBlock();
    void PublishProduced();
    virtual void OnSetParameters(const void*, std::uint32_t) {}

private:
    std::uint8_t* Block(std::uint32_t index) const {
        return m_blocks + static_cast<std::size_t>(index) * m_size;
    }

    std::uint8_t* m_blocks;
    std::uint32_t m_size;
    bool m_producer;
    // Triple buffer: the writer's slot, the reader's slot, and the middle slot with a fresh flag (bit 2).
    std::atomic<std::uint32_t> m_writeSlot{0};
    std::atomic<std::uint32_t> m_readSlot{1};
    std::atomic<std::uint32_t> m_middle{2};
};

} // namespace plat
