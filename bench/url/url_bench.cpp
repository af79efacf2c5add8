// The URL parser against Node's built-in URL on one corpus: every input of the Web Platform
// Tests' urltestdata.json (with its base) plus a few thousand realistic URLs generated here
// (deterministically). Prints ns per URL for both and "ratio url_parse_vs_node: X", X being Node's
// time over ours (above 1: we are faster).
#include "url/url.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

// One corpus item: the input text and, for relative references, the base it is resolved against.
// Entries without a base are parsed on their own.
struct Entry {
    std::string input;
    std::optional<std::string> base;
};

// Realistic URLs: web pages, API calls with queries, CDN assets, a few IP hosts, credentials,
// ports, percent-encoded and non-ASCII paths, and relative references against a page.
void generate(std::vector<Entry>& corpus, std::size_t count) {
    std::mt19937 random(20260719); // fixed seed: the same corpus every run
    // Draws an index with random() modulo the array length. A value listed more than once weighs
    // the draw: for schemes, "https" has three chances in five. Every random() call advances the
    // generator in a fixed order, so adding or reordering a draw changes every later URL of the
    // corpus.
    const auto pick = [&](auto const& items) { return items[random() % std::size(items)]; };
    static const char* const schemes[] = {"https", "https", "https", "http", "wss"};
    static const char* const hosts[] = {
        "www.example.com",      "api.vorlan.app", "cdn.example.net",  "docs.github.io",
        "news.ycombinator.com", "localhost",      "mail.google.com",  "EXAMPLE.ORG",
        "192.168.0.17",         "[2001:db8::1]",  "sub.domain.co.uk", "m\xC3\xBCnchen.de"};
    static const char* const words[] = {"index",  "api", "v2",       "users",       "search",
                                        "assets", "img", "blog",     "2024",        "post",
                                        "a%20b",  "..",  "settings", "caf\xC3\xA9", "item"};
    static const char* const extensions[] = {"", "", ".html", ".js", ".png", ".json"};
    static const char* const keys[] = {"q", "page", "id", "lang", "utm_source", "ref", "sort"};
    static const char* const relatives[] = {
        "../img/logo.png", "?page=2",   "#top",
        "/root/path",      "next.html", "//cdn.example.net/lib.js"};
    for (std::size_t i = 0; i < count; ++i) {
        // Every tenth item (i = 9, 19, ...) is a relative reference against one fixed page, so
        // 5000 generated items give 500 entries with a base.
        if (i % 10 == 9) {
            corpus.push_back({pick(relatives), "https://www.example.com/blog/2024/post.html"});
            continue;
        }
        std::string url = pick(schemes);
        url += "://";
        // About one URL in twenty carries credentials.
        if (random() % 20 == 0) url += "user:secret@";
        url += pick(hosts);
        // About one in eight gets a port, from 1024 to 61023 (1024 plus 0 to 59999).
        if (random() % 8 == 0) url += ":" + std::to_string(1024 + random() % 60000);
        // Zero to four path segments. With none the path is just "/"; otherwise the last segment
        // gets an extension, which may be empty.
        const unsigned segments = random() % 5;
        for (unsigned s = 0; s < segments; ++s) {
            url += '/';
            url += pick(words);
        }
        url += segments ? pick(extensions) : "/";
        // Half the URLs get a query of one to four key=value pairs: the first is joined with '?'
        // and the rest with '&'.
        if (random() % 2 == 0) {
            const unsigned pairs = 1 + random() % 4;
            for (unsigned p = 0; p < pairs; ++p) {
                url += p ? '&' : '?';
                url += pick(keys);
                url += '=';
                url += std::to_string(random() % 100000);
            }
        }
        // About one in six gets a fragment.
        if (random() % 6 == 0) url += "#section-" + std::to_string(random() % 50);
        corpus.push_back({std::move(url), std::nullopt});
    }
}

// Built once, on the first call (a function-local static), so the benchmark, the timing loop in
// main and the file handed to Node all use the very same entries.
const std::vector<Entry>& corpus() {
    static const std::vector<Entry> entries = [] {
        std::vector<Entry> result;
        std::ifstream file(FROND_WPT_DIR "/urltestdata.json");
        for (const auto& test : nlohmann::json::parse(file)) {
            // Only object elements of the test array become entries; any other element is skipped.
            if (!test.is_object()) continue;
            // A base that is absent or null gives no base, and the input is then parsed on its
            // own.
            result.push_back({test["input"], test["base"].is_null()
                                                 ? std::nullopt
                                                 : std::optional<std::string>(test["base"])});
        }
        // The 5000 generated URLs are appended after the test entries.
        generate(result, 5000);
        return result;
    }();
    return entries;
}

// Parses the whole corpus once, bases included (as Node's URL(input, base) parses its base).
std::size_t parse_all(const std::vector<Entry>& entries) {
    // Counts the successful parses. The count goes to DoNotOptimize, so the work is not dropped,
    // and main prints it as the number that parse.
    std::size_t parsed = 0;
    for (const Entry& entry : entries) {
        if (entry.base) {
            auto base = frond::url::parse(*entry.base);
            // When the base itself fails to parse, the input is skipped without being parsed.
            if (!base) continue;
            auto url = frond::url::parse(entry.input, &*base);
            // A URL counts only when the parse succeeds and its href is non-empty. Asking for href
            // also puts its serialisation into the measured work.
            parsed += url && !url->href().empty();
        } else {
            auto url = frond::url::parse(entry.input);
            parsed += url && !url->href().empty();
        }
    }
    return parsed;
}

void BM_url_parse_corpus(benchmark::State& state) {
    const auto& entries = corpus();
    for (auto _ : state)
        benchmark::DoNotOptimize(parse_all(entries));
    // Seconds per URL (printed with an SI prefix, e.g. "150n").
    state.counters["per_url"] = benchmark::Counter(static_cast<double>(entries.size()),
                                                   benchmark::Counter::kIsIterationInvariantRate |
                                                       benchmark::Counter::kInvert);
}
BENCHMARK(BM_url_parse_corpus)->Unit(benchmark::kMicrosecond);

// Best-of-n timing, measured the same way as the Node script measures its loop.
double our_ns_per_url(const std::vector<Entry>& entries, int repetitions) {
    // Starts above any real time, so the first measured pass replaces it.
    double best = 1e300;
    // The first three passes are warm-up and are discarded (i < 3). With 20 repetitions that is 23
    // passes, of which the fastest of the last 20 counts.
    for (int i = 0; i < repetitions + 3; ++i) {
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(parse_all(entries));
        const auto elapsed =
            std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start)
                .count();
        if (i >= 3) best = std::min(best, elapsed);
    }
    // Entries whose base failed still count in the divisor, as they do in Node's loop over the
    // same list.
    return best / static_cast<double>(entries.size());
}

std::optional<double> node_ns_per_url(const std::vector<Entry>& entries, int repetitions) {
    // Writes the corpus as a JSON array of [input, base or null] pairs to a temporary file. It
    // then runs the Node script on that file, echoes each line of its output prefixed with "node
    // ", and removes the file. The result is nothing when popen fails or no "ns/URL:" line
    // appears.
    const auto path = std::filesystem::temp_directory_path() / "frond_url_bench_corpus.json";
    {
        nlohmann::json data = nlohmann::json::array();
        for (const Entry& entry : entries) {
            data.push_back(
                {entry.input, entry.base ? nlohmann::json(*entry.base) : nlohmann::json()});
        }
        // With error_handler_t::replace, dump substitutes invalid UTF-8 sequences instead of
        // throwing, so such inputs reach Node as replaced text.
        std::ofstream(path) << data.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    }
    const std::string command = "node " FROND_SOURCE_DIR "/bench/url/node_url_bench.js '" +
                                path.string() + "' " + std::to_string(repetitions);
    std::optional<double> result;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, pipe)) {
            std::fputs(("node " + std::string(line)).c_str(), stdout);
            double value;
            // When several lines match, the last one wins.
            if (std::sscanf(line, "ns/URL: %lf", &value) == 1) result = value;
        }
        pclose(pipe);
    }
    // The file is removed whether or not Node ran.
    std::filesystem::remove(path);
    return result;
}

} // namespace

// The registered benchmark runs first. The comparison with Node then uses the separate best-of
// timing, so both sides are measured the same way.
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    const auto& entries = corpus();
    constexpr int repetitions = 20;
    const double ours = our_ns_per_url(entries, repetitions);
    std::printf("corpus: %zu URLs (%zu parse)\n", entries.size(), parse_all(entries));
    std::printf("url_parse ns/URL: %.1f\n", ours);
    const std::optional<double> node = node_ns_per_url(entries, repetitions);
    // Without a Node result the ratio line is not printed, and the program still exits with 0.
    if (!node) {
        std::printf("node ns/URL: unavailable (is node on PATH?)\n");
        return 0;
    }
    std::printf("node URL ns/URL: %.1f\n", *node);
    // Node's time over ours. For example, Node at 300 ns and ours at 150 ns print 2.00.
    std::printf("ratio url_parse_vs_node: %.2f\n", *node / ours);
    return 0;
}
