// Machine values from os-release, uname, procfs and the DMI identification files.
#include "platform/sysinfo/system_info.h"

#include <sys/random.h>
#include <sys/sysinfo.h>
#include <sys/utsname.h>

#include <fstream>
#include <mutex>
#include <optional>

namespace plat {
namespace {

struct S_STORE {
    std::mutex lock;
    std::optional<std::map<std::string, std::string>> values;
    uint64_t memory = 0;
};

S_STORE& Store() {
    static S_STORE store;
    return store;
}

std::string Join(std::string_view key, std::string_view value) {
    return std::string(key) + "\\" + std::string(value);
}

std::optional<std::string> FirstLine(const char* path) {
    std::ifstream in(path);
    std::string line;
    if (!in || !std::getline(in, line)) {
        return std::nullopt;
    }
    while (!line.empty() && (line.back() == '\n' || line.back() == ' ')) {
        line.pop_back();
    }
    return line;
}

std::optional<std::string> OsReleaseName() {
    std::ifstream in("/etc/os-release");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("PRETTY_NAME=", 0) == 0) {
            std::string value = line.substr(12);
            if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
                value = value.substr(1, value.size() - 2);
            }
            return value;
        }
    }
    return std::nullopt;
}

std::optional<std::string> ProcessorName() {
    std::ifstream in("/proc/cpuinfo");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("model name", 0) == 0) {
            const size_t colon = line.find(':');
            if (colon != std::string::npos) {
                size_t start = colon + 1;
                while (start < line.size() && line[start] == ' ') {
                    ++start;
                }
                return line.substr(start);
            }
        }
    }
    return std::nullopt;
}

std::map<std::string, std::string> ReadSystemValues() {
    std::map<std::string, std::string> values;
    auto put = [&](const char* key, const char* name, const std::optional<std::string>& value) {
        if (value) {
            values[Join(key, name)] = *value;
        }
    };
    put(kWindowsNtCurrentVersionKey, "ProductName", OsReleaseName());
    utsname names{};
    if (uname(&names) == 0) {
        put(kWindowsNtCurrentVersionKey, "CurrentBuildNumber", std::string(names.release));
    }
    put(kWindowsNtCurrentVersionKey, "ProductId", FirstLine("/etc/machine-id"));
    put(kCentralProcessorKey, "ProcessorNameString", ProcessorName());
    put(kBiosKey, "BaseBoardProduct", FirstLine("/sys/class/dmi/id/board_name"));
    put(kBiosKey, "BaseBoardVersion", FirstLine("/sys/class/dmi/id/board_version"));
    put(kBiosKey, "BIOSVersion", FirstLine("/sys/class/dmi/id/bios_version"));
    put(kBiosKey, "BIOSReleaseDate", FirstLine("/sys/class/dmi/id/bios_date"));
    return values;
}

uint64_t ReadSystemMemory() {
    struct sysinfo info {};
    return sysinfo(&info) == 0 ? static_cast<uint64_t>(info.totalram) * info.mem_unit : 0;
}

void EnsureLoaded(S_STORE& store) {
    if (!store.values) {
        store.values = ReadSystemValues();
        store.memory = ReadSystemMemory();
    }
}

} // namespace

bool ReadMachineString(std::string_view keyPath, std::string_view valueName, std::string* value,
                       size_t maxBytes) {
    S_STORE& store = Store();
    std::lock_guard<std::mutex> guard(store.lock);
    EnsureLoaded(store);
    const auto it = store.values->find(Join(keyPath, valueName));
    if (value == nullptr || it == store.values->end() || it->second.size() + 1 > maxBytes) {
        return false;
    }
    *value = it->second;
    return true;
}

uint64_t GetTotalPhysicalMemory() {
    S_STORE& store = Store();
    std::lock_guard<std::mutex> guard(store.lock);
    EnsureLoaded(store);
    return store.memory;
}

void SetMachineValues(const std::map<std::string, std::string>& values, uint64_t totalPhysicalMemory) {
    S_STORE& store = Store();
    std::lock_guard<std::mutex> guard(store.lock);
    store.values = values;
    store.memory = totalPhysicalMemory;
}

void ResetMachineValues() {
    S_STORE& store = Store();
    std::lock_guard<std::mutex> guard(store.lock);
    store.values.reset();
}

bool CreateGuid(S_GUID* guid) {
    if (guid == nullptr) {
        return false;
    }
    uint8_t bytes[16];
    size_t got = 0;
    while (got < sizeof(bytes)) {
        const ssize_t n = getrandom(bytes + got, sizeof(bytes) - got, 0);
        if (n <= 0) {
            return false;
        }
        got += static_cast<size_t>(n);
    }
    bytes[6] = static_cast<uint8_t>((bytes[6] & 0x0F) | 0x40); // version 4
    bytes[8] = static_cast<uint8_t>((bytes[8] & 0x3F) | 0x80); // variant
    guid->data1 = static_cast<uint32_t>(bytes[0]) << 24 | static_cast<uint32_t>(bytes[1]) << 16 |
                  static_cast<uint32_t>(bytes[2]) << 8 | bytes[3];
    guid->data2 = static_cast<uint16_t>(bytes[4] << 8 | bytes[5]);
    guid->data3 = static_cast<uint16_t>(bytes[6] << 8 | bytes[7]);
    for (int i = 0; i < 8; ++i) {
        guid->data4[i] = bytes[8 + i];
    }
    return true;
}

} // namespace plat

namespace plat {
namespace {

std::mutex g_answerLock;
S_OS_VERSION g_osVersion;
S_GPU_KIT_ANSWERS g_gpuKits;

} // namespace

S_OS_VERSION GetOsVersion() {
    std::lock_guard<std::mutex> guard(g_answerLock);
    return g_osVersion;
}

void SetOsVersionForTest(const S_OS_VERSION& version) {
    std::lock_guard<std::mutex> guard(g_answerLock);
    g_osVersion = version;
}

S_GPU_KIT_ANSWERS GetGpuKitAnswers() {
    std::lock_guard<std::mutex> guard(g_answerLock);
    return g_gpuKits;
}

void SetGpuKitAnswersForTest(const S_GPU_KIT_ANSWERS& answers) {
    std::lock_guard<std::mutex> guard(g_answerLock);
    g_gpuKits = answers;
}

} // namespace plat
