#pragma once
// UTS #46 processing for the URL Standard's domain to ASCII
// (https://url.spec.whatwg.org/#concept-domain-to-ascii), backed by ICU: linked in on Linux
// (idna_icu.cpp), the system's icu.dll loaded at run time on Windows (idna_windows.cpp).

#include <optional>
#include <string>
#include <string_view>

namespace frond::url::idna {

// UTS #46 ToASCII with CheckHyphens=false, CheckBidi=true, CheckJoiners=true,
// UseSTD3ASCIIRules=false, Transitional_Processing=false, VerifyDnsLength=false.
// The input is UTF-8 (invalid sequences count as U+FFFD). nullopt when processing records an error
// or ICU is not available.
[[nodiscard]] std::optional<std::string> to_ascii(std::string_view domain);

// UTS #46 ToUnicode with the same options; errors are ignored, as the URL Standard's domain to
// Unicode does. nullopt only when ICU is not available.
[[nodiscard]] std::optional<std::string> to_unicode(std::string_view domain);

// The UIDNA_ERROR_* bits that the options above turn off: hyphen checks and VerifyDnsLength.
inline constexpr unsigned ignored_errors = 0x1 /*EMPTY_LABEL*/ | 0x2 /*LABEL_TOO_LONG*/ |
                                           0x4 /*DOMAIN_NAME_TOO_LONG*/ | 0x8 /*LEADING_HYPHEN*/ |
                                           0x10 /*TRAILING_HYPHEN*/ | 0x20 /*HYPHEN_3_4*/;

} // namespace frond::url::idna
