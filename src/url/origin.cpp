// Origins (https://html.spec.whatwg.org/multipage/browsers.html#origin) of URLs
// (https://url.spec.whatwg.org/#concept-url-origin), in their ASCII serialisation.
#include "url/url.h"
#include "url/url_record.h"

namespace frond::url {

using detail::SchemeType;
using detail::UrlAccess;

std::string Url::origin() const {
    switch (UrlAccess::type(*this)) {
    case SchemeType::Ftp:
    case SchemeType::Http:
    case SchemeType::Https:
    case SchemeType::Ws:
    case SchemeType::Wss: {
        // A tuple origin: scheme "://" host [":" port].
        std::string result;
        result.reserve(scheme().size() + 3 + host().size());
        result.append(scheme());
        result.append("://");
        result.append(host());
        return result;
    }
    case SchemeType::File:
    case SchemeType::NotSpecial:
        break;
    }
    if (scheme() == "blob") {
        // The origin of the URL that the path names, when it is an http(s) URL.
        auto path_url = parse(pathname());
        if (path_url && (UrlAccess::type(*path_url) == SchemeType::Http ||
                         UrlAccess::type(*path_url) == SchemeType::Https)) {
            return path_url->origin();
        }
    }
    return "null"; // an opaque origin
}

} // namespace frond::url
