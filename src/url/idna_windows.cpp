// UTS #46 through the ICU that Windows 10 (1903) and later ship as icu.dll, loaded at run time so
// that the program still starts where it is missing. Only the few C entry points used here are
// declared, from ICU's public API documentation (unversioned names, as icu.dll exports them).
#include "url/idna.h"

#include <cstdint>
#include <windows.h>

namespace frond::url::idna {
namespace {

struct UIDNA; // opaque
using UErrorCode = int;
constexpr UErrorCode U_ZERO_ERROR = 0;
constexpr UErrorCode U_BUFFER_OVERFLOW_ERROR = 15;

// Mirrors the layout of ICU's UIDNAInfo; size is set to sizeof before each call, as ICU expects.
struct UIDNAInfo {
    std::int16_t size;
    std::int8_t isTransitionalDifferent;
    std::int8_t reservedB3;
    std::uint32_t errors;
    std::int16_t reservedS2;
    std::int16_t reservedS3;
};

constexpr std::uint32_t UIDNA_CHECK_BIDI = 4;
constexpr std::uint32_t UIDNA_CHECK_CONTEXTJ = 8;
constexpr std::uint32_t UIDNA_NONTRANSITIONAL_TO_ASCII = 0x10;
constexpr std::uint32_t UIDNA_NONTRANSITIONAL_TO_UNICODE = 0x20;

using OpenFn = UIDNA*(__cdecl*)(std::uint32_t, UErrorCode*);
using ConvertFn = std::int32_t(__cdecl*)(const UIDNA*, const char*, std::int32_t, char*,
                                         std::int32_t, UIDNAInfo*, UErrorCode*);
using CloseFn = void(__cdecl*)(UIDNA*);

// A null idna marks ICU as unavailable; to_unicode may still be null while idna is set, which run
// checks separately.
struct Icu {
    ConvertFn to_ascii = nullptr;
    ConvertFn to_unicode = nullptr;
    UIDNA* idna = nullptr;
};

// GetProcAddress returns a generic procedure pointer; the cast through void* converts it to the
// wanted signature.
template <typename Fn> Fn lookup(HMODULE module, const char* name) {
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

// Loaded once; the module stays loaded for the life of the process (the processor lives as long).
const Icu& icu() {
    static const Icu loaded = [] {
        Icu result;
        // LOAD_LIBRARY_SEARCH_SYSTEM32 restricts the search to the system directory.
        HMODULE module = LoadLibraryExW(L"icu.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
        if (module == nullptr) return result;
        auto open = lookup<OpenFn>(module, "uidna_openUTS46");
        auto close = lookup<CloseFn>(module, "uidna_close");
        result.to_ascii = lookup<ConvertFn>(module, "uidna_nameToASCII_UTF8");
        result.to_unicode = lookup<ConvertFn>(module, "uidna_nameToUnicodeUTF8");
        // Opening, closing and ToASCII must all be found, or the whole Icu is reset so a partly
        // found module counts as absent; ToUnicode may be missing.
        if (open == nullptr || close == nullptr || result.to_ascii == nullptr) return Icu{};
        UErrorCode status = U_ZERO_ERROR;
        UIDNA* idna = open(UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ |
                               UIDNA_NONTRANSITIONAL_TO_ASCII | UIDNA_NONTRANSITIONAL_TO_UNICODE,
                           &status);
        // ICU failures are positive codes and warnings negative, so only a positive status or a
        // null processor counts as failure.
        if (status > U_ZERO_ERROR || idna == nullptr) return Icu{};
        result.idna = idna;
        return result;
    }();
    return loaded;
}

std::optional<std::string> run(ConvertFn convert, std::string_view domain, bool fail_on_error) {
    const Icu& loaded = icu();
    // Answers nullopt when ICU is absent or the conversion was not found, and caps the size so
    // that 2 × size + 64 fits an int32_t.
    if (loaded.idna == nullptr || convert == nullptr || domain.size() > INT32_MAX / 4) {
        return std::nullopt;
    }
    std::string output(domain.size() * 2 + 64, '\0');
    for (int attempt = 0; attempt < 2; ++attempt) {
        UErrorCode status = U_ZERO_ERROR;
        UIDNAInfo info{sizeof(UIDNAInfo), 0, 0, 0, 0, 0};
        const std::int32_t length =
            convert(loaded.idna, domain.data(), static_cast<std::int32_t>(domain.size()),
                    output.data(), static_cast<std::int32_t>(output.size()), &info, &status);
        // On overflow the returned length is the size needed; the buffer takes it and the call is
        // made once more, and a second overflow gives nullopt.
        if (status == U_BUFFER_OVERFLOW_ERROR) {
            output.resize(static_cast<std::size_t>(length));
            continue;
        }
        if (status > U_ZERO_ERROR) return std::nullopt;
        // Only to_ascii rejects recorded errors beyond ignored_errors; to_unicode returns ICU's
        // output even with errors.
        if (fail_on_error && (info.errors & ~ignored_errors) != 0) return std::nullopt;
        output.resize(static_cast<std::size_t>(length));
        return output;
    }
    return std::nullopt;
}

} // namespace

std::optional<std::string> to_ascii(std::string_view domain) {
    return run(icu().to_ascii, domain, true);
}

std::optional<std::string> to_unicode(std::string_view domain) {
    return run(icu().to_unicode, domain, false);
}

} // namespace frond::url::idna
