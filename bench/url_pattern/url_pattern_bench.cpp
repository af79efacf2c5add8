// URL Pattern test() of the three grant patterns of the access table against typical caller URLs,
// with a baseline measured in the same run: a plain string prefix compare of the same URLs with
// the same pattern texts (without their trailing '*'). Prints
//   ratio url_pattern_test_vs_prefix_compare: X     (test() of a URL text, parse included)
//   ratio url_pattern_test_parsed_vs_prefix_compare: X   (test() of an already parsed Url)
#include "url/url.h"
#include "url/url_pattern.h"

#include <array>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr std::array<std::string_view, 3> pattern_texts{
    "https://vorlan.app/*", "https://www.vorlan.app/*", "http://localhost:3000/*"};
constexpr std::array<std::string_view, 2> caller_urls{
    "http://localhost:3000/settings/profile?tab=2#top", "https://vorlan.app/app/home"};

const std::vector<frond::url::UrlPattern>& patterns() {
    static const std::vector<frond::url::UrlPattern> compiled = [] {
        std::vector<frond::url::UrlPattern> out;
        for (std::string_view text : pattern_texts) {
            out.push_back(*frond::url::compile_remote_pattern(text));
        }
        return out;
    }();
    return compiled;
}

// One iteration: every caller URL against every pattern, as the access check does for a call.
void BM_UrlPatternTest(benchmark::State& state) {
    const auto& compiled = patterns();
    for (auto _ : state) {
        for (std::string_view url : caller_urls) {
            for (const auto& pattern : compiled) {
                auto matched = pattern.test(url);
                benchmark::DoNotOptimize(matched);
            }
        }
    }
}
BENCHMARK(BM_UrlPatternTest);

void BM_UrlPatternTestParsed(benchmark::State& state) {
    const auto& compiled = patterns();
    std::vector<frond::url::Url> urls;
    for (std::string_view url : caller_urls)
        urls.push_back(*frond::url::parse(url));
    for (auto _ : state) {
        for (const auto& url : urls) {
            for (const auto& pattern : compiled) {
                bool matched = pattern.test(url);
                benchmark::DoNotOptimize(matched);
            }
        }
    }
}
BENCHMARK(BM_UrlPatternTestParsed);

void BM_PrefixCompare(benchmark::State& state) {
    std::vector<std::string> prefixes;
    for (std::string_view text : pattern_texts)
        prefixes.emplace_back(text.substr(0, text.size() - 1));
    for (auto _ : state) {
        for (std::string_view url : caller_urls) {
            benchmark::DoNotOptimize(url.data());
            for (const auto& prefix : prefixes) {
                bool matched = url.starts_with(prefix);
                benchmark::DoNotOptimize(matched);
            }
        }
    }
}
BENCHMARK(BM_PrefixCompare);

// Keeps each benchmark's time per iteration for the ratio lines.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            ns[run.benchmark_name()] = run.GetAdjustedCPUTime();
    }
    std::map<std::string, double> ns;
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const auto time = [&](const char* name) {
        auto it = reporter.ns.find(name);
        return it == reporter.ns.end() ? 0.0 : it->second;
    };
    const double prefix = time("BM_PrefixCompare");
    if (prefix <= 0) return 0;
    if (const double t = time("BM_UrlPatternTest"); t > 0) {
        std::printf("ratio url_pattern_test_vs_prefix_compare: %.1f\n", t / prefix);
    }
    if (const double t = time("BM_UrlPatternTestParsed"); t > 0) {
        std::printf("ratio url_pattern_test_parsed_vs_prefix_compare: %.1f\n", t / prefix);
    }
    return 0;
}
