// Buffered keyboard and mouse devices fed by SDL or the test face, and the keyboard layout tables.
#include "platform/input/buffered_device.h"

#include <algorithm>
#include <deque>
#include <map>
#include <mutex>
#include <vector>

#include "platform/input/input_root.h"
#include "platform/window/window.h"

namespace plat {
namespace {

struct S_QUEUE {
    std::deque<S_DEVICE_EVENT> events;
    bool lost = false;
};

struct S_REGISTRY {
    std::mutex lock;
    std::map<const CBufferedInputDevice*, S_QUEUE> queues;
    std::string layoutName = "00000409";
};

S_REGISTRY& Registry() {
    static S_REGISTRY registry;
    return registry;
}

// SDL scan codes of a USB keyboard to set-1 scan codes (extended keys carry bit 7).
uint32_t ScanCodeOfSdl(uint32_t sdl) {
    static const uint8_t kLetters[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                         0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                         0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
    if (sdl >= 4 && sdl <= 29) {
        return kLetters[sdl - 4];
    }
    if (sdl >= 30 && sdl <= 39) {
        return 0x02 + (sdl - 30);
    }
    if (sdl >= 58 && sdl <= 67) {
        return 0x3B + (sdl - 58);
    }
    switch (sdl) {
    case 40:
        return 0x1C;
    case 41:
        return 0x01;
    case 42:
        return 0x0E;
    case 43:
        return 0x0F;
    case 44:
        return 0x39;
    case 45:
        return 0x0C;
    case 46:
        return 0x0D;
    case 47:
        return 0x1A;
    case 48:
        return 0x1B;
    case 49:
        return 0x2B;
    case 51:
        return 0x27;
    case 52:
        return 0x28;
    case 53:
        return 0x29;
    case 54:
        return 0x33;
    case 55:
        return 0x34;
    case 56:
        return 0x35;
    case 57:
        return 0x3A;
    case 68:
        return 0x57;
    case 69:
        return 0x58;
    case 73:
        return 0xD2;
    case 74:
        return 0xC7;
    case 75:
        return 0xC9;
    case 76:
        return 0xD3;
    case 77:
        return 0xCF;
    case 78:
        return 0xD1;
    case 79:
        return 0xCD;
    case 80:
        return 0xCB;
    case 81:
        return 0xD0;
    case 82:
        return 0xC8;
    case 88:
        return 0x9C;
    case 100:
        return 0x56;
    case 135:
        return 0x73;
    case 137:
        return 0x7D;
    case 224:
        return 0x1D;
    case 225:
        return 0x2A;
    case 226:
        return 0x38;
    case 227:
        return 0xDB;
    case 228:
        return 0x9D;
    case 229:
        return 0x36;
    case 230:
        return 0xB8;
    case 231:
        return 0xDC;
    default:
        return 0;
    }
}

void Broadcast(E_SYSTEM_DEVICE kind, S_DEVICE_EVENT event) {
    S_REGISTRY& registry = Registry();
    std::lock_guard<std::mutex> guard(registry.lock);
    for (auto& [device, queue] : registry.queues) {
        if (device->GetKind() == kind && device->IsAcquired()) {
            queue.events.push_back(event);
        }
    }
}

void OnRawInput(const S_RAW_INPUT& input) {
    switch (input.kind) {
    case E_RAW_INPUT::KEY:
        if (const uint32_t scan = ScanCodeOfSdl(input.code)) {
            PushKeyboardEvent(scan, input.down);
        }
        break;
    case E_RAW_INPUT::MOUSE_MOTION:
        if (input.x != 0) {
            PushMouseEvent(kMouseOffsetX, input.x);
        }
        if (input.y != 0) {
            PushMouseEvent(kMouseOffsetY, input.y);
        }
        break;
    case E_RAW_INPUT::MOUSE_BUTTON: {
        // SDL numbers left 1, middle 2, right 3, then the side buttons.
        static const int32_t kButtons[6] = {-1, 0, 2, 1, 3, 4};
        const int32_t button = input.code < 6 ? kButtons[input.code] : static_cast<int32_t>(input.code) - 1;
        if (button >= 0 && button < 8) {
            PushMouseEvent(kMouseOffsetButton0 + static_cast<uint32_t>(button), input.down ? 0x80 : 0);
        }
        break;
    }
    case E_RAW_INPUT::MOUSE_WHEEL:
        if (input.y != 0) {
            PushMouseEvent(kMouseOffsetWheel, input.y > 0 ? 120 : -120);
        }
        break;
    }
}

} // namespace

CBufferedInputDevice* CBufferedInputDevice::Create(CInputRoot* root, E_SYSTEM_DEVICE kind) {
    if (root == nullptr) {
        return nullptr;
    }
    auto* device = new CBufferedInputDevice(kind);
    S_REGISTRY& registry = Registry();
    std::lock_guard<std::mutex> guard(registry.lock);
    registry.queues[device];
    SetRawInputSink(&OnRawInput);
    return device;
}

CBufferedInputDevice::~CBufferedInputDevice() {
    S_REGISTRY& registry = Registry();
    std::lock_guard<std::mutex> guard(registry.lock);
    registry.queues.erase(this);
}

void CBufferedInputDevice::Release() {
    delete this;
}

void CBufferedInputDevice::SetBufferSize(uint32_t events) {
    m_bufferSize = events;
}

E_DEVICE_RESULT CBufferedInputDevice::Acquire() {
    S_REGISTRY& registry = Registry();
    std::lock_guard<std::mutex> guard(registry.lock);
    m_acquired = true;
    registry.queues[this].lost = false;
    return E_DEVICE_RESULT::OK;
}

void CBufferedInputDevice::Unacquire() {
    S_REGISTRY& registry = Registry();
    std::lock_guard<std::mutex> guard(registry.lock);
    m_acquired = false;
    registry.queues[this].events.clear();
}

E_DEVICE_RESULT CBufferedInputDevice::GetDeviceData(S_DEVICE_EVENT* events, uint32_t* count) {
    if (count == nullptr || (events == nullptr && *count != 0)) {
        return E_DEVICE_RESULT::INVALID;
    }
    S_REGISTRY& registry = Registry();
    std::lock_guard<std::mutex> guard(registry.lock);
    S_QUEUE& queue = registry.queues[this];
    if (!m_acquired || queue.lost) {
        queue.lost = false;
        m_acquired = false;
        *count = 0;
        return E_DEVICE_RESULT::NOT_ACQUIRED;
    }
    // The device keeps at most its buffer size; what arrived beyond it is lost as on overflow.
    bool overflow = false;
    if (m_bufferSize != 0 && queue.events.size() > m_bufferSize) {
        queue.events.resize(m_bufferSize);
        overflow = true;
    }
    const uint32_t moved = std::min<uint32_t>(*count, static_cast<uint32_t>(queue.events.size()));
    for (uint32_t i = 0; i < moved; ++i) {
        events[i] = queue.events.front();
        queue.events.pop_front();
    }
    *count = moved;
    return overflow ? E_DEVICE_RESULT::BUFFER_OVERFLOW : E_DEVICE_RESULT::OK;
}

void PushKeyboardEvent(uint32_t scanCode, bool down) {
    Broadcast(E_SYSTEM_DEVICE::KEYBOARD, {scanCode, down ? 0x80u : 0u});
}

void PushMouseEvent(uint32_t offset, int32_t value) {
    Broadcast(E_SYSTEM_DEVICE::MOUSE, {offset, static_cast<uint32_t>(value)});
}

void LoseDevices(E_SYSTEM_DEVICE kind) {
    S_REGISTRY& registry = Registry();
    std::lock_guard<std::mutex> guard(registry.lock);
    for (auto& [device, queue] : registry.queues) {
        if (device->GetKind() == kind) {
            queue.lost = true;
            queue.events.clear();
        }
    }
}

std::string GetKeyboardLayoutName() {
    std::lock_guard<std::mutex> guard(Registry().lock);
    return Registry().layoutName;
}

void SetKeyboardLayoutNameForTest(const std::string& name) {
    std::lock_guard<std::mutex> guard(Registry().lock);
    Registry().layoutName = name;
}

uint32_t MapScanCodeToVirtualKey(uint32_t scanCode, const std::string& layoutName) {
    // Set-1 scan codes of the US layout; the other layouts the game lists reuse it, the Japanese layout
    // differs on its punctuation and its own keys.
    static const uint8_t kUs[0x59] = {
        0,    0x1B, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0x30, 0xBD, 0xBB, 0x08,
        0x09, 'Q',  'W',  'E',  'R',  'T',  'Y',  'U',  'I',  'O',  'P',  0xDB, 0xDD, 0x0D, 0xA2,
        'A',  'S',  'D',  'F',  'G',  'H',  'J',  'K',  'L',  0xBA, 0xDE, 0xC0, 0xA0, 0xDC, 'Z',
        'X',  'C',  'V',  'B',  'N',  'M',  0xBC, 0xBE, 0xBF, 0xA1, 0x6A, 0xA4, 0x20, 0x14, 0x70,
        0x71, 0x72, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x90, 0x91, 0x24, 0x26, 0x21, 0x6D,
        0x25, 0x0C, 0x27, 0x6B, 0x23, 0x28, 0x22, 0x2D, 0x2E, 0,    0,    0xE2, 0x7A, 0x7B};
    if (scanCode >= 0x80) {
        return 0;
    }
    if (layoutName == "00000411") {
        switch (scanCode) {
        case 0x0D:
            return 0xDE;
        case 0x1A:
            return 0xC0;
        case 0x1B:
            return 0xDB;
        case 0x27:
            return 0xBB;
        case 0x28:
            return 0xBA;
        case 0x29:
            return 0xF3;
        case 0x2B:
            return 0xDD;
        case 0x70:
            return 0x15;
        case 0x73:
            return 0xE2;
        case 0x79:
            return 0x1C;
        case 0x7B:
            return 0x1D;
        case 0x7D:
            return 0xDC;
        default:
            break;
        }
    }
    return scanCode < sizeof(kUs) ? kUs[scanCode] : 0;
}

} // namespace plat
