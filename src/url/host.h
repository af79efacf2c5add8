#pragma once
// WHATWG URL Standard, hosts (https://url.spec.whatwg.org/#hosts-(domains-and-ip-addresses)).
// Hosts are kept in their serialised form: a domain or opaque host as its text, an IPv4 address
// as dotted decimal, an IPv6 address compressed within brackets, the empty host as "".

#include "url/url.h"

#include <array>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace frond::url {

using Ipv4Address = std::uint32_t;
using Ipv6Address = std::array<std::uint16_t, 8>;

enum class IsOpaque : bool { No, Yes };
enum class BeStrict : bool { No, Yes };

// https://url.spec.whatwg.org/#concept-host-parser: appends the serialised host to `output`.
[[nodiscard]] std::expected<void, ParseError> host_parser(std::string_view input,
                                                          IsOpaque is_opaque, std::string& output);

// https://url.spec.whatwg.org/#concept-domain-to-ascii
[[nodiscard]] std::expected<std::string, ParseError> domain_to_ascii(std::string_view domain,
                                                                     BeStrict be_strict);

// https://url.spec.whatwg.org/#concept-domain-to-unicode (errors are ignored, as the standard
// says; without ICU the input is returned as it is).
[[nodiscard]] std::string domain_to_unicode(std::string_view domain);

// https://url.spec.whatwg.org/#ends-in-a-number-checker
[[nodiscard]] bool ends_in_a_number(std::string_view input);

// https://url.spec.whatwg.org/#concept-ipv4-parser
[[nodiscard]] std::expected<Ipv4Address, ParseError> ipv4_parser(std::string_view input);

// https://url.spec.whatwg.org/#concept-ipv6-parser
[[nodiscard]] std::expected<Ipv6Address, ParseError> ipv6_parser(std::string_view input);

// https://url.spec.whatwg.org/#concept-opaque-host-parser
[[nodiscard]] std::expected<void, ParseError> opaque_host_parser(std::string_view input,
                                                                 std::string& output);

// https://url.spec.whatwg.org/#concept-ipv4-serializer
void ipv4_serializer(Ipv4Address address, std::string& output);

// https://url.spec.whatwg.org/#concept-ipv6-serializer (without the brackets)
void ipv6_serializer(const Ipv6Address& address, std::string& output);

// https://url.spec.whatwg.org/#forbidden-host-code-point and #forbidden-domain-code-point
[[nodiscard]] bool is_forbidden_host_code_point(unsigned char c);
[[nodiscard]] bool is_forbidden_domain_code_point(unsigned char c);

} // namespace frond::url
