#pragma once
// The application manifest: who the application is, the package information of the build, the
// settings for the shell and the packaging tools, the access table, the default window icon and
// the (empty) embedded file table. Fixed at build time; materialised once per process and never
// changed afterwards (hold it as const).
//
// Lifetimes: string_view and span members refer to the executable's read-only data and stay valid
// for the life of the process. Settings texts are owned strings.

#include "manifest/access_table.h"

#include <compare>
#include <cstdint>
#include <expected>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace vorlan {

// ---- Semantic version (https://semver.org/) ---------------------------------------------------

struct SemanticVersion {
    std::uint64_t major = 0;
    std::uint64_t minor = 0;
    std::uint64_t patch = 0;
    std::string pre_release; // dot-separated identifiers, without the leading '-'; "" when none
    std::string build;       // build metadata, without the leading '+'; "" when none

    friend bool operator==(const SemanticVersion&, const SemanticVersion&) = default;
    [[nodiscard]] std::string text() const;
};

enum class VersionError : std::uint8_t { Malformed, LeadingZero, Overflow, EmptyIdentifier };

[[nodiscard]] std::expected<SemanticVersion, VersionError>
parse_semantic_version(std::string_view text);

// ---- Settings ----------------------------------------------------------------------------------

struct Identity {
    std::string product_name;
    std::string version;
    std::string identifier; // reverse-domain; names the per-user folders
};

// A window the shell would create by itself at start. This application lists none.
struct WindowSettings {
    std::string label;
    std::string title;
    std::string url;
};

struct LocalFileProtocol {
    bool enabled = false;
    std::vector<std::string> allowed_paths;
};

enum class BridgePattern : std::uint8_t { Brownfield, Isolation };

[[nodiscard]] std::string_view bridge_pattern_name(BridgePattern pattern);

struct SecuritySettings {
    std::optional<std::string> content_security_policy;
    std::optional<std::string> development_content_security_policy;
    std::optional<std::map<std::string, std::string>> response_headers;
    bool freeze_prototype = false;
    bool keep_served_files_policy_unchanged = false;
    LocalFileProtocol local_file_protocol;
    BridgePattern pattern = BridgePattern::Brownfield;
    std::vector<std::string> capabilities; // capabilities to enable by name
};

struct TrayIconSettings {
    std::string icon_path;
    std::optional<std::string> tooltip;
};

struct AppSettings {
    std::vector<WindowSettings> windows;
    SecuritySettings security;
    std::optional<TrayIconSettings> tray_icon;
    bool global_script_object = false; // the shell's global script interface object in pages
    bool private_platform_api = false;
};

struct FrontendLocation {
    std::optional<std::string> folder;
    std::optional<std::vector<std::string>> files;
    std::optional<std::string> address;
};

struct BuildSettings {
    std::optional<std::string> development_address;
    std::optional<FrontendLocation> frontend;
    std::optional<std::string> before_development_command;
    std::optional<std::string> before_build_command;
    std::optional<std::string> before_packaging_command;
    std::optional<std::string> runner;
    std::optional<std::vector<std::string>> features;
    std::vector<std::string> extra_watch_folders;
    bool remove_unused_commands = false;
};

// How the Windows installer provides the WebView2 runtime.
enum class WebView2InstallMode : std::uint8_t {
    DownloadBootstrapper, // download the bootstrapper and run it (silently)
    EmbedBootstrapper,
    OfflineInstaller,
    FixedRuntime, // a runtime shipped beside the executable, at fixed_runtime_path
    Skip,
};

struct WindowsPackaging {
    WebView2InstallMode webview_install_mode = WebView2InstallMode::DownloadBootstrapper;
    bool silent = true;
    std::optional<std::string> fixed_runtime_path; // only for FixedRuntime
    std::optional<std::string> signing_certificate;
    std::optional<std::string> sign_command;
    std::optional<nlohmann::json> wix; // installer tool settings: the tools' defaults
    std::optional<nlohmann::json> nsis;
};

enum class PackageTargets : std::uint8_t { All, Listed };

struct PackagingSettings {
    bool enabled = true;
    PackageTargets targets = PackageTargets::All;
    std::vector<std::string> listed_targets;
    std::vector<std::string> icons;
    std::optional<std::string> publisher;
    std::optional<std::string> category;
    std::optional<std::string> copyright;
    std::optional<std::string> license;
    std::optional<std::string> homepage;
    std::optional<std::string> short_description;
    std::optional<std::string> long_description;
    std::optional<std::vector<nlohmann::json>> file_associations;
    std::optional<std::vector<std::string>> resources;
    std::optional<std::vector<std::string>> external_binaries;
    WindowsPackaging windows;
    // macOS, iOS, Android and Linux packaging keep the packaging tools' defaults; the program
    // never reads them, so they are not carried here.
};

struct Settings {
    Identity identity;
    AppSettings app;
    BuildSettings build;
    PackagingSettings packaging;
    std::map<std::string, nlohmann::json> plugins; // plug-in name -> its settings
};

// ---- Package information, images, embedded files -----------------------------------------------

struct PackageInfo {
    std::string name; // the product name
    SemanticVersion version;
    std::string_view authors;     // present; empty here
    std::string_view description; // read-only data
    std::string_view package_name;
};

// 8-bit red, green, blue, alpha; rows top to bottom, packed; alpha not premultiplied.
struct RgbaImage {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::span<const std::uint8_t> pixels; // width * height * 4 bytes, read-only data
};

struct EmbeddedFile {
    std::string_view path;
    std::span<const std::uint8_t> bytes;
};

struct EmbeddedFiles {
    std::span<const EmbeddedFile> files;
    std::span<const std::string_view> common_hashes; // script and style hashes for every page
    std::span<const std::pair<std::string_view, std::span<const std::string_view>>> page_hashes;
};

// ---- The manifest -------------------------------------------------------------------------------

struct Manifest {
    Settings settings;
    PackageInfo package;
    std::optional<RgbaImage> app_icon;
    RgbaImage default_window_icon;
    frond::AccessTable access_table;
    EmbeddedFiles assets;
    std::optional<std::string_view> plugin_global_scripts;
};

// Thrown by materialize_manifest when the generated tables cannot be materialised (a remote
// pattern that does not compile). Caught on the manifest thread.
struct ManifestError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Builds the manifest from the generated constant tables. Runs once per process, on the manifest
// thread (see manifest_thread.h).
[[nodiscard]] Manifest materialize_manifest();

} // namespace vorlan
