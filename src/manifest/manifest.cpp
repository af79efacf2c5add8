/*
 * Holds the application's fixed identity, version and packaging values and turns them into a
 * Manifest. materialize_manifest parses the version text, builds the access table from the
 * generated data and fills Settings through make_settings. Either failure throws ManifestError
 * rather than returning. The version parser strips build metadata after '+' first, then the
 * pre-release after '-', and only then reads the three dot-separated numbers.
 */
#include "manifest/manifest.h"

#include "manifest/default_window_icon.h"
#include "manifest/generated_access.h"

#include <charconv>

namespace vorlan {

namespace {

// Identity and package description. The long texts stay in read-only data.
constexpr std::string_view product_name = "Vorlan";
constexpr std::string_view version_text = "0.1.2";
constexpr std::string_view identifier = "com.brackenfold.desktop";
constexpr std::string_view authors = "";
constexpr std::string_view description = "Vorlan \u2014 a native shell around the Vorlan website";
constexpr std::string_view package_name = "vorlan-desktop";

constexpr std::string_view packaging_icons[] = {"icons/32x32.png", "icons/128x128.png",
                                                "icons/128x128@2x.png", "icons/icon.icns",
                                                "icons/icon.ico"};

constexpr bool is_digit(char c) {
    return c >= '0' && c <= '9';
}
constexpr bool is_identifier_char(char c) {
    return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

std::expected<std::uint64_t, VersionError> parse_numeric(std::string_view text) {
    if (text.empty()) return std::unexpected(VersionError::Malformed);
    for (char c : text)
        if (!is_digit(c)) return std::unexpected(VersionError::Malformed);
    // The leading-zero check runs before conversion, so "01" reports LeadingZero instead of
    // reading as 1; a lone "0" passes.
    if (text.size() > 1 && text[0] == '0') return std::unexpected(VersionError::LeadingZero);
    std::uint64_t value = 0;
    // Every character is already a digit, so the only way from_chars can fail here is a value
    // beyond the uint64 range, such as "18446744073709551616".
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc{} || end != text.data() + text.size())
        return std::unexpected(VersionError::Overflow);
    return value;
}

// Dot-separated, non-empty identifiers of [0-9A-Za-z-]; numeric pre-release identifiers carry no
// leading zero.
std::expected<void, VersionError> check_identifiers(std::string_view text, bool numeric_rule) {
    // Walks the parts between dots. An empty text, "a..b" or a trailing dot each yield an empty
    // part and EmptyIdentifier.
    for (std::size_t start = 0;;) {
        const auto dot = text.find('.', start);
        const auto part = text.substr(start, dot == text.npos ? text.npos : dot - start);
        if (part.empty()) return std::unexpected(VersionError::EmptyIdentifier);
        bool numeric = true;
        for (char c : part) {
            if (!is_identifier_char(c)) return std::unexpected(VersionError::Malformed);
            numeric = numeric && is_digit(c);
        }
        // Applies only to pre-release identifiers: pre-release "01" is rejected while build "01"
        // is accepted; "0a" is not numeric and passes either way.
        if (numeric_rule && numeric && part.size() > 1 && part[0] == '0')
            return std::unexpected(VersionError::LeadingZero);
        if (dot == text.npos) return {};
        start = dot + 1;
    }
}

Settings make_settings() {
    Settings s;
    s.identity = {std::string(product_name), std::string(version_text), std::string(identifier)};
    // Application settings: no windows, no policy, no prototype freezing, no local files, the
    // brownfield bridge, no capabilities selected by name, no tray icon, no global object.
    s.app.security.pattern = BridgePattern::Brownfield;
    // Build settings: all absent, empty or off (the defaults).
    // Packaging: all targets, the icon files in order, WebView2 through the downloaded
    // bootstrapper, run silently.
    s.packaging.enabled = true;
    s.packaging.targets = PackageTargets::All;
    s.packaging.icons.assign(std::begin(packaging_icons), std::end(packaging_icons));
    s.packaging.windows.webview_install_mode = WebView2InstallMode::DownloadBootstrapper;
    s.packaging.windows.silent = true;
    // Plug-in settings: none.
    return s;
}

} // namespace

// Parsing keeps the identifiers verbatim and rejects leading zeros in the numbers, so a parsed
// valid version prints back as the same text.
std::string SemanticVersion::text() const {
    std::string out =
        std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
    if (!pre_release.empty()) out += "-" + pre_release;
    if (!build.empty()) out += "+" + build;
    return out;
}

std::expected<SemanticVersion, VersionError> parse_semantic_version(std::string_view text) {
    SemanticVersion v;
    // '+' is handled first, so "1.0.0+build-5" keeps "build-5" whole as metadata instead of
    // splitting a pre-release at its '-'.
    if (const auto plus = text.find('+'); plus != text.npos) {
        const auto build = text.substr(plus + 1);
        if (auto r = check_identifiers(build, false); !r) return std::unexpected(r.error());
        v.build = std::string(build);
        text = text.substr(0, plus);
    }
    // The first '-' left starts the pre-release, so "1.0.0-rc-1" gives "rc-1", which is legal
    // because '-' is an identifier character.
    if (const auto dash = text.find('-'); dash != text.npos) {
        const auto pre = text.substr(dash + 1);
        if (auto r = check_identifiers(pre, true); !r) return std::unexpected(r.error());
        v.pre_release = std::string(pre);
        text = text.substr(0, dash);
    }
    std::uint64_t* const parts[] = {&v.major, &v.minor, &v.patch};
    for (std::size_t i = 0; i < 3; ++i) {
        const auto dot = text.find('.');
        if ((i < 2) == (dot == text.npos)) return std::unexpected(VersionError::Malformed);
        const auto number = parse_numeric(text.substr(0, dot));
        if (!number) return std::unexpected(number.error());
        *parts[i] = *number;
        // After the third number nothing may remain, so the text is cleared.
        text = i < 2 ? text.substr(dot + 1) : std::string_view{};
    }
    return v;
}

std::string_view bridge_pattern_name(BridgePattern pattern) {
    switch (pattern) {
    case BridgePattern::Brownfield:
        return "brownfield";
    case BridgePattern::Isolation:
        return "isolation";
    }
    // Reached only for a value outside the two enumerators.
    return "brownfield";
}

Manifest materialize_manifest() {
    // Parses the constant version_text on every call; a failure names the text in the thrown
    // message.
    auto version = parse_semantic_version(version_text);
    if (!version)
        throw ManifestError("the version text " + std::string(version_text) +
                            " is not a semantic version");

    // The failure detail comes from describe, which receives the offending pattern or command.
    auto access = frond::AccessTable::materialize(generated::access_table_data());
    if (!access)
        throw ManifestError("the access table cannot be built: " + frond::describe(access.error()));

    // Designated initialisers must follow Manifest's member order. The string_view fields and the
    // icon pixels point into static read-only data, so the returned value can outlive this call.
    return Manifest{
        .settings = make_settings(),
        .package = {.name = std::string(product_name),
                    .version = std::move(*version),
                    .authors = authors,
                    .description = description,
                    .package_name = package_name},
        .app_icon = std::nullopt,
        .default_window_icon = {default_window_icon_size, default_window_icon_size,
                                placeholder_window_icon_pixels()},
        .access_table = std::move(*access),
        .assets = {},
        .plugin_global_scripts = std::nullopt,
    };
}

} // namespace vorlan
