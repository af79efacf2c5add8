// The access decision against a bare hash-map lookup of the command name, in the same run.
// Prints ns per call for each and "ratio access_decision_vs_lookup: X", X being the decision for
// a granted remote call over the bare lookup (lower is better).

#include "manifest/access_table.h"
#include "manifest/generated_access.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <string>
#include <unordered_map>

namespace {

const frond::AccessTable& table() {
    static const frond::AccessTable t =
        *frond::AccessTable::materialize(vorlan::generated::access_table_data());
    return t;
}

const std::string granted_command = "plugin:window|title";
const std::string refused_command = "plugin:window|set_title";
const frond::CallerOrigin site =
    frond::caller_origin("https://vorlan.app/account/settings?tab=2#top");
const frond::CallerOrigin stranger = frond::caller_origin("https://elsewhere.example/page");
const frond::CallerOrigin local = frond::caller_origin("http://frond.localhost/index.html");

void BM_Lookup(benchmark::State& state) {
    std::unordered_map<std::string, int> map;
    for (const auto& c : table().allowed_commands())
        map.emplace(std::string(c.command), 1);
    for (auto _ : state)
        benchmark::DoNotOptimize(map.find(granted_command));
}

void BM_DecideGrantedRemote(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(table().decide(granted_command, "main", "main", site));
}

void BM_DecideRefusedCommand(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(table().decide(refused_command, "main", "main", site));
}

void BM_DecideRefusedOrigin(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(table().decide(granted_command, "main", "main", stranger));
}

void BM_DecideGrantedLocal(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(table().decide(granted_command, "main", "main", local));
}

// For reference: classifying the caller URL as well, which the bridge does once per call.
void BM_CallerOriginThenDecide(benchmark::State& state) {
    const std::string url = site.url;
    for (auto _ : state)
        benchmark::DoNotOptimize(
            table().decide(granted_command, "main", "main", frond::caller_origin(url)));
}

// Several short repetitions, of which the fastest counts: the machine is shared, and a neighbour's
// burst should not decide the ratio.
BENCHMARK(BM_Lookup)->Repetitions(7)->MinTime(0.1)->ReportAggregatesOnly(false);
BENCHMARK(BM_DecideGrantedRemote)->Repetitions(7)->MinTime(0.1);
BENCHMARK(BM_DecideRefusedCommand)->Repetitions(7)->MinTime(0.1);
BENCHMARK(BM_DecideRefusedOrigin)->Repetitions(7)->MinTime(0.1);
BENCHMARK(BM_DecideGrantedLocal)->Repetitions(7)->MinTime(0.1);
BENCHMARK(BM_CallerOriginThenDecide)->Repetitions(7)->MinTime(0.1);

// Keeps each benchmark's fastest repetition (CPU time per iteration) for the ratio at the end.
class Recorder : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> ns;
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            if (r.run_type != Run::RT_Iteration || r.iterations == 0) continue;
            const std::string name = r.run_name.function_name;
            const double t = r.GetAdjustedCPUTime();
            if (!ns.contains(name) || t < ns[name]) ns[name] = t;
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    Recorder recorder;
    benchmark::RunSpecifiedBenchmarks(&recorder);
    benchmark::Shutdown();
    const double lookup = recorder.ns["BM_Lookup"];
    const double granted = recorder.ns["BM_DecideGrantedRemote"];
    const double refused = recorder.ns["BM_DecideRefusedCommand"];
    if (lookup > 0 && granted > 0) {
        for (const auto& [name, t] : recorder.ns)
            std::printf("fastest %s: %.1f ns\n", name.c_str(), t);
        std::printf("ratio access_decision_refused_vs_lookup: %.2f\n", refused / lookup);
        std::printf("ratio access_decision_vs_lookup: %.2f\n", granted / lookup);
    }
    return 0;
}
