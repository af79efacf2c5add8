// UTS #46 through ICU's C API, linked in.
#include "url/idna.h"

#include <memory>
#include <unicode/uidna.h>

namespace frond::url::idna {
namespace {

// Keeps the hand-written mask in idna.h equal to ICU's own error bits, so the build fails if they
// differ.
static_assert(ignored_errors == (UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG |
                                 UIDNA_ERROR_DOMAIN_NAME_TOO_LONG | UIDNA_ERROR_LEADING_HYPHEN |
                                 UIDNA_ERROR_TRAILING_HYPHEN | UIDNA_ERROR_HYPHEN_3_4));

struct IdnaClose {
    void operator()(UIDNA* idna) const { uidna_close(idna); }
};

// One processor for the process: a UIDNA is immutable after opening and safe to share.
const UIDNA* processor() {
    // Opened once on first use as a function-local static; if opening fails the pointer is null
    // and every conversion answers nullopt.
    static const std::unique_ptr<UIDNA, IdnaClose> idna = [] {
        UErrorCode status = U_ZERO_ERROR;
        UIDNA* opened =
            uidna_openUTS46(UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ |
                                UIDNA_NONTRANSITIONAL_TO_ASCII | UIDNA_NONTRANSITIONAL_TO_UNICODE,
                            &status);
        return std::unique_ptr<UIDNA, IdnaClose>(U_SUCCESS(status) ? opened : nullptr);
    }();
    return idna.get();
}

using Convert = int32_t (*)(const UIDNA*, const char*, int32_t, char*, int32_t, UIDNAInfo*,
                            UErrorCode*);

// Runs one conversion, growing the output once if the first guess was too small.
std::optional<std::string> run(Convert convert, std::string_view domain, bool fail_on_error) {
    const UIDNA* idna = processor();
    // The size cap keeps the first buffer, 2 × size + 64 bytes, within int32_t, as ICU's lengths
    // require.
    if (idna == nullptr || domain.size() > INT32_MAX / 4) return std::nullopt;
    std::string output(domain.size() * 2 + 64, '\0');
    for (int attempt = 0; attempt < 2; ++attempt) {
        UErrorCode status = U_ZERO_ERROR;
        UIDNAInfo info = UIDNA_INFO_INITIALIZER;
        const int32_t length =
            convert(idna, domain.data(), static_cast<int32_t>(domain.size()), output.data(),
                    static_cast<int32_t>(output.size()), &info, &status);
        // On overflow ICU reports the needed length; the buffer is resized to it and the call
        // retried once, and a second overflow ends in nullopt.
        if (status == U_BUFFER_OVERFLOW_ERROR) {
            output.resize(static_cast<std::size_t>(length));
            continue;
        }
        if (U_FAILURE(status)) return std::nullopt;
        // Only to_ascii fails on recorded errors, after masking out ignored_errors; to_unicode
        // keeps ICU's output regardless.
        if (fail_on_error && (info.errors & ~ignored_errors) != 0) return std::nullopt;
        output.resize(static_cast<std::size_t>(length));
        return output;
    }
    return std::nullopt;
}

} // namespace

std::optional<std::string> to_ascii(std::string_view domain) {
    return run(uidna_nameToASCII_UTF8, domain, true);
}

std::optional<std::string> to_unicode(std::string_view domain) {
    return run(uidna_nameToUnicodeUTF8, domain, false);
}

} // namespace frond::url::idna
