// Code-page conversions over iconv, one conversion descriptor per call.
#include "platform/text/code_page.h"

#include <iconv.h>

#include <bit>
#include <cerrno>
#include <cstring>

namespace plat {
namespace {

thread_local E_TEXT_ERROR t_lastError = E_TEXT_ERROR::OK;

constexpr const char* kUtf16Name = std::endian::native == std::endian::little ? "UTF-16LE" : "UTF-16BE";

const char* CharsetOf(uint32_t codePage) {
    switch (codePage) {
    case kCodePageAnsi:
    case kCodePageWestern:
        return "CP1252";
    case kCodePageShiftJis:
        return "CP932";
    case kCodePageKorean:
        return "CP949";
    case kCodePageBig5:
        return "BIG5";
    case kCodePageUtf8:
        return "UTF-8";
    default:
        return nullptr;
    }
}

class CIconv {
public:
    CIconv(const char* to, const char* from) : m_cd(iconv_open(to, from)) {}
    ~CIconv() {
        if (IsOpen()) {
            iconv_close(m_cd);
        }
    }
    CIconv(const CIconv&) = delete;
    CIconv& operator=(const CIconv&) = delete;
    bool IsOpen() const { return m_cd != reinterpret_cast<iconv_t>(-1); }
    iconv_t Get() const { return m_cd; }

private:
    iconv_t m_cd;
};

// Runs the whole input through cd into out; each byte group iconv refuses is skipped by skipUnit bytes
// and replaced by the replacement bytes, or ends the conversion with false when strict.
bool ConvertAll(iconv_t cd, const char* in, size_t inSize, size_t skipUnit, std::string_view replacement,
                bool strict, std::string* out) {
    char buffer[1024];
    char* inPtr = const_cast<char*>(in);
    size_t inLeft = inSize;
    while (true) {
        char* outPtr = buffer;
        size_t outLeft = sizeof(buffer);
        const size_t rc = iconv(cd, inLeft > 0 ? &inPtr : nullptr, &inLeft, &outPtr, &outLeft);
        const int error = errno;
        out->append(buffer, sizeof(buffer) - outLeft);
        if (rc != static_cast<size_t>(-1)) {
            if (inLeft == 0) {
                // Flush any shift state.
                outPtr = buffer;
                outLeft = sizeof(buffer);
                iconv(cd, nullptr, nullptr, &outPtr, &outLeft);
                out->append(buffer, sizeof(buffer) - outLeft);
                return true;
            }
            continue;
        }
        if (error == E2BIG) {
            continue;
        }
        // EILSEQ, or EINVAL for a sequence cut by the end of the input.
        if (strict) {
            return false;
        }
        out->append(replacement);
        const size_t skip = inLeft < skipUnit ? inLeft : skipUnit;
        inPtr += skip;
        inLeft -= skip;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        if (inLeft == 0) {
            return true;
        }
    }
}

constexpr char16_t kReplacementCharacter = 0xFFFD;

std::string_view Utf16Replacement() {
    static const char16_t unit = kReplacementCharacter;
    return {reinterpret_cast<const char*>(&unit), sizeof(unit)};
}

int Fail(E_TEXT_ERROR error) {
    t_lastError = error;
    return 0;
}

} // namespace

E_TEXT_ERROR GetLastTextError() {
    return t_lastError;
}

int MultiByteToWideChar(uint32_t codePage, uint32_t flags, const char* source, int sourceLength,
                        char16_t* output, int capacity) {
    const char* charset = CharsetOf(codePage);
    if (charset == nullptr || source == nullptr || sourceLength == 0 || sourceLength < -1 || capacity < 0 ||
        (capacity > 0 && output == nullptr)) {
        return Fail(E_TEXT_ERROR::INVALID_PARAMETER);
    }
    if ((flags & ~kMbErrInvalidChars) != 0) {
        return Fail(E_TEXT_ERROR::INVALID_FLAGS);
    }
    const size_t size = sourceLength == -1 ? std::strlen(source) + 1 : static_cast<size_t>(sourceLength);
    CIconv cd(kUtf16Name, charset);
    if (!cd.IsOpen()) {
        return Fail(E_TEXT_ERROR::INVALID_PARAMETER);
    }
    std::string bytes;
    if (!ConvertAll(cd.Get(), source, size, 1, Utf16Replacement(), (flags & kMbErrInvalidChars) != 0,
                    &bytes)) {
        return Fail(E_TEXT_ERROR::NO_UNICODE_TRANSLATION);
    }
    const size_t units = bytes.size() / sizeof(char16_t);
    if (capacity == 0) {
        t_lastError = E_TEXT_ERROR::OK;
        return static_cast<int>(units);
    }
    if (units > static_cast<size_t>(capacity)) {
        return Fail(E_TEXT_ERROR::INSUFFICIENT_BUFFER);
    }
    std::memcpy(output, bytes.data(), units * sizeof(char16_t));
    t_lastError = E_TEXT_ERROR::OK;
    return static_cast<int>(units);
}

int WideCharToMultiByte(uint32_t codePage, uint32_t flags, const char16_t* source, int sourceLength,
                        char* output, int capacity) {
    const char* charset = CharsetOf(codePage);
    if (charset == nullptr || source == nullptr || sourceLength == 0 || sourceLength < -1 || capacity < 0 ||
        (capacity > 0 && output == nullptr)) {
        return Fail(E_TEXT_ERROR::INVALID_PARAMETER);
    }
    if (flags != 0) {
        return Fail(E_TEXT_ERROR::INVALID_FLAGS);
    }
    size_t units = 0;
    if (sourceLength == -1) {
        while (source[units] != 0) {
            ++units;
        }
        ++units;
    } else {
        units = static_cast<size_t>(sourceLength);
    }
    CIconv cd(charset, kUtf16Name);
    if (!cd.IsOpen()) {
        return Fail(E_TEXT_ERROR::INVALID_PARAMETER);
    }
    const std::string_view replacement = codePage == kCodePageUtf8 ? std::string_view("\xEF\xBF\xBD") : "?";
    std::string bytes;
    ConvertAll(cd.Get(), reinterpret_cast<const char*>(source), units * sizeof(char16_t), sizeof(char16_t),
               replacement, false, &bytes);
    if (capacity == 0) {
        t_lastError = E_TEXT_ERROR::OK;
        return static_cast<int>(bytes.size());
    }
    if (bytes.size() > static_cast<size_t>(capacity)) {
        return Fail(E_TEXT_ERROR::INSUFFICIENT_BUFFER);
    }
    std::memcpy(output, bytes.data(), bytes.size());
    t_lastError = E_TEXT_ERROR::OK;
    return static_cast<int>(bytes.size());
}

std::u16string ToUtf16(std::string_view utf8) {
    if (utf8.empty()) {
        return {};
    }
    const int units =
        MultiByteToWideChar(kCodePageUtf8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::u16string result(static_cast<size_t>(units), u'\0');
    if (units > 0) {
        MultiByteToWideChar(kCodePageUtf8, 0, utf8.data(), static_cast<int>(utf8.size()), result.data(),
                            units);
    }
    return result;
}

std::string ToUtf8(std::u16string_view utf16) {
    if (utf16.empty()) {
        return {};
    }
    const int bytes =
        WideCharToMultiByte(kCodePageUtf8, 0, utf16.data(), static_cast<int>(utf16.size()), nullptr, 0);
    std::string result(static_cast<size_t>(bytes), '\0');
    if (bytes > 0) {
        WideCharToMultiByte(kCodePageUtf8, 0, utf16.data(), static_cast<int>(utf16.size()), result.data(),
                            bytes);
    }
    return result;
}

} // namespace plat
