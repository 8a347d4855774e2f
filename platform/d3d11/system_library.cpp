// System message texts and the libraries of the graphics system as the stand-in provides them: message
// texts come from the test face, and the one library is the profile-event library whose exports log.
#include "platform/d3d11/graphics_api.h"
#include "platform/d3d11/test_face.h"

#include <algorithm>
#include <cstring>

namespace plat::d3d11 {
namespace {

constexpr uint32_t kEnglishUnitedStates = 1033;

int ProfileBeginEvent(uint32_t colour, const wchar_t* name) {
    size_t length = 0;
    while (name && name[length])
        ++length;
    CTestFace::Get().Log(0, "D3DPERF_BeginEvent", {colour, length}, S_OK);
    return 0;
}

int ProfileEndEvent() {
    CTestFace::Get().Log(0, "D3DPERF_EndEvent", {}, S_OK);
    return 0;
}

// The module handle of the profile-event library: any non-null word that is ours.
int g_profileLibraryTag = 0;

} // namespace

uint32_t FormatSystemMessage(HRESULT code, uint32_t language, char* buffer, uint32_t size) {
    if (!buffer || size == 0 || language != kEnglishUnitedStates)
        return 0;
    const std::string text = CTestFace::Get().SystemMessage(code);
    if (text.empty())
        return 0;
    const size_t n = std::min<size_t>(text.size(), size - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
    return uint32_t(n);
}

HMODULE LoadSystemLibrary(const char* name) {
    if (!name || std::strcmp(name, "d3d9.dll") != 0 || CTestFace::Get().m_profileLibraryMissing.load())
        return nullptr;
    CTestFace::Get().m_loadedLibraries.fetch_add(1);
    return &g_profileLibraryTag;
}

void* FindLibraryFunction(HMODULE module, const char* name) {
    if (module != &g_profileLibraryTag || !name)
        return nullptr;
    if (std::strcmp(name, "D3DPERF_BeginEvent") == 0)
        return reinterpret_cast<void*>(&ProfileBeginEvent);
    if (std::strcmp(name, "D3DPERF_EndEvent") == 0)
        return reinterpret_cast<void*>(&ProfileEndEvent);
    return nullptr;
}

void FreeSystemLibrary(HMODULE module) {
    if (module == &g_profileLibraryTag)
        CTestFace::Get().m_loadedLibraries.fetch_sub(1);
}

} // namespace plat::d3d11
