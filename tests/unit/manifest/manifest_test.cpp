// The application manifest's values, the semantic version reading, and the manifest thread.

#include "manifest/manifest.h"
#include "manifest/manifest_thread.h"

#include <gtest/gtest.h>
#include <ostream>
#include <pthread.h>
#include <stdexcept>
#include <string>

namespace {

using vorlan::Manifest;

// Materialised once, on first call, and shared by the tests that only read it.
const Manifest& manifest() {
    static const Manifest m = vorlan::materialize_manifest();
    return m;
}

TEST(Manifest, Identity) {
    const auto& id = manifest().settings.identity;
    EXPECT_EQ(id.product_name, "Vorlan");
    EXPECT_EQ(id.version, "0.1.2");
    EXPECT_EQ(id.identifier, "com.brackenfold.desktop");
}

TEST(Manifest, PackageInformation) {
    const auto& p = manifest().package;
    EXPECT_EQ(p.name, "Vorlan");
    // The version is held in parsed parts, and text() rebuilds "0.1.2" from them.
    EXPECT_EQ(p.version, (vorlan::SemanticVersion{0, 1, 2, "", ""}));
    EXPECT_EQ(p.version.text(), "0.1.2");
    EXPECT_TRUE(p.version.pre_release.empty());
    EXPECT_TRUE(p.version.build.empty());
    // Present and empty, not absent.
    EXPECT_NE(p.authors.data(), nullptr);
    EXPECT_EQ(p.authors.size(), 0u);
    EXPECT_EQ(p.description, "Vorlan \xE2\x80\x94 a native shell around the Vorlan website");
    EXPECT_EQ(p.description.size(), 51u);
    EXPECT_EQ(p.package_name, "vorlan-desktop");
    EXPECT_NE(p.package_name, manifest().settings.identity.product_name);
}

// Two separate materialisations must point at the same description bytes and pixel buffer, so the
// manifest refers to embedded data rather than owning it.
TEST(Manifest, LongTextsAndPixelsAreReferencedNotCopied) {
    const Manifest a = vorlan::materialize_manifest();
    const Manifest b = vorlan::materialize_manifest();
    EXPECT_EQ(a.package.description.data(), b.package.description.data());
    EXPECT_EQ(a.default_window_icon.pixels.data(), b.default_window_icon.pixels.data());
}

// Optional settings test false when absent, and switches are off. The bridge pattern is the only
// setting given a value here.
TEST(Manifest, ApplicationSettingsAreOffAbsentOrEmpty) {
    const auto& app = manifest().settings.app;
    EXPECT_TRUE(app.windows.empty());
    EXPECT_FALSE(app.security.content_security_policy);
    EXPECT_FALSE(app.security.development_content_security_policy);
    EXPECT_FALSE(app.security.response_headers);
    EXPECT_FALSE(app.security.freeze_prototype);
    EXPECT_FALSE(app.security.keep_served_files_policy_unchanged);
    EXPECT_FALSE(app.security.local_file_protocol.enabled);
    EXPECT_TRUE(app.security.local_file_protocol.allowed_paths.empty());
    EXPECT_EQ(app.security.pattern, vorlan::BridgePattern::Brownfield);
    EXPECT_EQ(vorlan::bridge_pattern_name(app.security.pattern), "brownfield");
    EXPECT_TRUE(app.security.capabilities.empty());
    EXPECT_FALSE(app.tray_icon);
    EXPECT_FALSE(app.global_script_object);
}

TEST(Manifest, BuildSettingsAreAllAbsent) {
    const auto& b = manifest().settings.build;
    EXPECT_FALSE(b.development_address);
    EXPECT_FALSE(b.frontend);
    EXPECT_FALSE(b.before_development_command || b.before_build_command ||
                 b.before_packaging_command);
    EXPECT_FALSE(b.runner);
    EXPECT_FALSE(b.features);
    EXPECT_TRUE(b.extra_watch_folders.empty());
    EXPECT_FALSE(b.remove_unused_commands);
}

TEST(Manifest, PackagingSettings) {
    const auto& p = manifest().settings.packaging;
    EXPECT_TRUE(p.enabled);
    EXPECT_EQ(p.targets, vorlan::PackageTargets::All);
    EXPECT_EQ(p.icons, (std::vector<std::string>{"icons/32x32.png", "icons/128x128.png",
                                                 "icons/128x128@2x.png", "icons/icon.icns",
                                                 "icons/icon.ico"}));
    EXPECT_FALSE(p.publisher || p.category || p.copyright || p.license || p.homepage);
    EXPECT_FALSE(p.short_description || p.long_description);
    EXPECT_FALSE(p.file_associations || p.resources || p.external_binaries);
    EXPECT_EQ(p.windows.webview_install_mode, vorlan::WebView2InstallMode::DownloadBootstrapper);
    EXPECT_TRUE(p.windows.silent);
    EXPECT_FALSE(p.windows.fixed_runtime_path);
    EXPECT_TRUE(manifest().settings.plugins.empty());
}

TEST(Manifest, IconsFilesAndScripts) {
    const Manifest& m = manifest();
    EXPECT_FALSE(m.app_icon);
    EXPECT_EQ(m.default_window_icon.width, 32u);
    EXPECT_EQ(m.default_window_icon.height, 32u);
    // 4096 = 32 × 32 × 4, so the pixel data holds four bytes per pixel.
    EXPECT_EQ(m.default_window_icon.pixels.size(), 4096u);
    EXPECT_TRUE(m.assets.files.empty());
    EXPECT_TRUE(m.assets.common_hashes.empty());
    EXPECT_TRUE(m.assets.page_hashes.empty());
    EXPECT_FALSE(m.plugin_global_scripts);
    // The table inside the manifest must carry the same 94 commands as the generated data.
    EXPECT_EQ(m.access_table.allowed_commands().size(), 94u);
}

// ---- semantic versions -------------------------------------------------------------------------

struct VersionCase {
    const char* text;
    bool ok;
    vorlan::SemanticVersion value;
};
std::ostream& operator<<(std::ostream& out, const VersionCase& c) {
    return out << '"' << c.text << '"';
}

class SemanticVersionTest : public testing::TestWithParam<VersionCase> {};

// A successful parse must round-trip: text() gives back the input exactly.
TEST_P(SemanticVersionTest, Parses) {
    const auto v = vorlan::parse_semantic_version(GetParam().text);
    ASSERT_EQ(v.has_value(), GetParam().ok) << GetParam().text;
    if (v) {
        EXPECT_EQ(*v, GetParam().value);
        EXPECT_EQ(v->text(), GetParam().text);
    }
}

// Leading zeros are rejected in the numeric parts and in numeric pre-release identifiers
// ("01.2.3", "1.2.3-01"), but build metadata "001" is accepted. An empty pre-release or an empty
// identifier ("a..b") fails. A number too large for its field fails.
INSTANTIATE_TEST_SUITE_P(
    Cases, SemanticVersionTest,
    testing::Values(VersionCase{"0.1.2", true, {0, 1, 2, "", ""}},
                    VersionCase{"10.20.30", true, {10, 20, 30, "", ""}},
                    VersionCase{"1.0.0-alpha.1", true, {1, 0, 0, "alpha.1", ""}},
                    VersionCase{"1.0.0+build.5", true, {1, 0, 0, "", "build.5"}},
                    VersionCase{"1.0.0-rc.1+001", true, {1, 0, 0, "rc.1", "001"}},
                    VersionCase{"1.2", false, {}}, VersionCase{"1.2.3.4", false, {}},
                    VersionCase{"01.2.3", false, {}}, VersionCase{"1.2.3-01", false, {}},
                    VersionCase{"1.2.3-", false, {}}, VersionCase{"1.2.3-a..b", false, {}},
                    VersionCase{"1.2.x", false, {}}, VersionCase{"", false, {}},
                    VersionCase{"99999999999999999999.0.0", false, {}}));

// ---- the manifest thread -----------------------------------------------------------------------

TEST(ManifestThread, MaterialisesOnAThreadWithAnEightMebibyteStack) {
    // Both values are set inside the job and read only after materialize_on_thread returns, so the
    // job must have finished by then.
    std::size_t stack_size = 0;
    bool other_thread = false;
    const pthread_t caller = pthread_self();
    // The job records the stack size of whichever thread runs it, through pthread_getattr_np, and
    // whether that thread differs from the caller.
    const auto m = vorlan::detail::materialize_on_thread(vorlan::manifest_thread_stack_size, [&] {
        pthread_attr_t attr;
        if (pthread_getattr_np(pthread_self(), &attr) == 0) {
            pthread_attr_getstacksize(&attr, &stack_size);
            pthread_attr_destroy(&attr);
        }
        other_thread = !pthread_equal(caller, pthread_self());
        return vorlan::materialize_manifest();
    });
    ASSERT_TRUE(m.has_value()) << m.error().message;
    EXPECT_TRUE(other_thread);
    EXPECT_EQ(vorlan::manifest_thread_stack_size, 8388608u);
    // The stack may be rounded up, but by less than 65536 bytes beyond the requested 8388608.
    EXPECT_GE(stack_size, 8388608u);
    EXPECT_LT(stack_size, 8388608u + 65536u);
    EXPECT_EQ(m->settings.identity.product_name, "Vorlan");
}

TEST(ManifestThread, ThePublicEntryHandsBackTheManifest) {
    const auto m = vorlan::materialize_on_manifest_thread();
    ASSERT_TRUE(m.has_value()) << m.error().message;
    EXPECT_EQ(m->package.package_name, "vorlan-desktop");
    EXPECT_EQ(m->access_table.global_scope("opener")->allow.size(), 4u);
}

// An exception thrown by the job is reported as a Materialise failure. Its text is kept and
// followed by a newline and a fixed closing line.
TEST(ManifestThread, AFailureOnTheThreadIsReportedWithTheManifestLine) {
    const auto m =
        vorlan::detail::materialize_on_thread(vorlan::manifest_thread_stack_size, []() -> Manifest {
            throw vorlan::ManifestError("remote URL pattern x does not compile");
        });
    ASSERT_FALSE(m.has_value());
    EXPECT_EQ(m.error().failure, vorlan::ManifestThreadFailure::Materialise);
    EXPECT_NE(m.error().message.find("remote URL pattern x does not compile"), std::string::npos);
    EXPECT_TRUE(
        m.error().message.ends_with("\nfailed to create the generated application manifest"))
        << m.error().message;
}

// The job must never run. The failure kind is ThreadStart, and the message is a fixed prefix
// followed by a non-empty system error text.
TEST(ManifestThread, AThreadThatCannotStartIsReportedWithTheSystemsError) {
    // No system gives a thread a stack of this size.
    const auto m = vorlan::detail::materialize_on_thread(std::size_t{1} << 62, [] {
        ADD_FAILURE() << "the job must not run";
        return vorlan::materialize_manifest();
    });
    ASSERT_FALSE(m.has_value());
    EXPECT_EQ(m.error().failure, vorlan::ManifestThreadFailure::ThreadStart);
    EXPECT_TRUE(m.error().message.starts_with("unable to create thread with 8MiB stack: "))
        << m.error().message;
    EXPECT_GT(m.error().message.size(),
              std::string_view("unable to create thread with 8MiB stack: ").size());
}

} // namespace
