// libFuzzer target for the URL parser: arbitrary bytes are parsed on their own and against a few
// bases; every URL that parses must serialise to an href that parses back to the same href, with
// the same components, and the setters must keep it a parseable URL.
//
//   cmake --preset fuzz && cmake --build build/fuzz --target fuzz_url_parser
//   build/fuzz/tests/fuzz/fuzz_url_parser -max_total_time=60
#include "url/url.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace {

void check(bool condition, const char* what, std::string_view href) {
    if (condition) return;
    std::fprintf(stderr, "%s: %.*s\n", what, static_cast<int>(href.size()), href.data());
    std::abort();
}

void check_idempotent(const frond::url::Url& url) {
    const auto again = frond::url::parse(url.href());
    check(again.has_value(), "href does not re-parse", url.href());
    check(again->href() == url.href(), "href is not stable", url.href());
    check(again->protocol() == url.protocol() && again->username() == url.username() &&
              again->password() == url.password() && again->host() == url.host() &&
              again->pathname() == url.pathname() && again->search() == url.search() &&
              again->hash() == url.hash(),
          "components differ after re-parse", url.href());
    (void)url.origin();
}

const frond::url::Url* base(int which) {
    static const frond::url::Url bases[] = {
        frond::url::parse("https://user:pass@example.com:8080/a/b/c?q#f").value(),
        frond::url::parse("file:///C:/dir/file").value(),
        frond::url::parse("sc://host/path").value(),
        frond::url::parse("mailto:someone@example.com").value(),
    };
    return &bases[which];
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    if (auto url = frond::url::parse(input)) check_idempotent(*url);
    for (int which = 0; which < 4; ++which) {
        if (auto url = frond::url::parse(input, base(which))) {
            check_idempotent(*url);
            // A setter either applies or leaves the URL as it was; either way it stays valid.
            auto copy = *url;
            const std::string_view value = input.substr(0, input.size() / 2);
            switch (size % 8) {
            case 0:
                copy.set_host(value);
                break;
            case 1:
                copy.set_pathname(value);
                break;
            case 2:
                copy.set_search(value);
                break;
            case 3:
                copy.set_hash(value);
                break;
            case 4:
                copy.set_protocol(value);
                break;
            case 5:
                copy.set_port(value);
                break;
            case 6:
                copy.set_username(value);
                break;
            default:
                copy.set_hostname(value);
                break;
            }
            check_idempotent(copy);
        }
    }
    return 0;
}
