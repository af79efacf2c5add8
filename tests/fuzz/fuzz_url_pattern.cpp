// libFuzzer target for URL Pattern and the wildcard matcher: arbitrary text becomes a constructor
// string (with and without a base), a pathname pattern, and an access-table remote pattern; every
// pattern that compiles is tested and exec'd against a fixed URL, and its normalised pattern
// strings must compile again. The same bytes are also split into a wildcard pattern and a text.
//
//   cmake --preset fuzz && cmake --build build/fuzz --target fuzz_url_pattern
//   build/fuzz/tests/fuzz/fuzz_url_pattern -max_total_time=60 -max_len=256
//
// Where clang cannot compile <expected> (clang 14 with libstdc++ 12), build it with g++ instead:
// ASan + UBSan and -fsanitize-coverage=trace-cmp, linked against clang's libFuzzer runtime
// (libclang_rt.fuzzer-x86_64.a), and run it with -use_value_profile=1, the comparisons being its
// only coverage signal.
#include "url/url_pattern.h"
#include "url/wildcard.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

constexpr std::string_view fixed_url =
    "https://user:pw@www.example.com:8080/a/b/c.html?q=1&r=%20#frag";

void check(bool condition, const char* what, std::string_view text) {
    if (condition) return;
    std::fprintf(stderr, "%s: %.*s\n", what, static_cast<int>(text.size()), text.data());
    std::abort();
}

void exercise(const frond::url::UrlPattern& pattern, std::string_view text) {
    const auto tested = pattern.test(fixed_url);
    check(tested.has_value(), "test failed with an error", text);
    const auto result = pattern.exec(fixed_url);
    check(result.has_value() == *tested, "exec disagrees with test", text);
    (void)pattern.test(text);
    // The normalised pattern strings are patterns themselves.
    frond::url::UrlPatternInit init;
    init.protocol = pattern.protocol();
    init.username = pattern.username();
    init.password = pattern.password();
    init.hostname = pattern.hostname();
    init.port = pattern.port();
    init.pathname = pattern.pathname();
    init.search = pattern.search();
    init.hash = pattern.hash();
    auto again = frond::url::UrlPattern::create(init);
    check(again.has_value(), "normalised pattern does not compile", text);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    if (auto p = frond::url::UrlPattern::create(text)) exercise(*p, text);
    if (auto p = frond::url::UrlPattern::create(text, "https://example.com/base/")) {
        exercise(*p, text);
    }
    frond::url::UrlPatternInit init;
    init.pathname = std::string(text);
    if (auto p = frond::url::UrlPattern::create(init)) exercise(*p, text);
    if (auto p = frond::url::compile_remote_pattern(text)) exercise(*p, text);

    const std::size_t half = size / 2;
    (void)frond::url::wildcard_match(text.substr(0, half), text.substr(half));
    return 0;
}
