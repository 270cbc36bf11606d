// The exports against the literal reference path on the standard scenarios
// and on a random set. After the usual table it prints, per case, how many
// times faster the export is than the literal path, its warm and cold time
// and the peak heap use of one call, then the batch export's fixes per second
// per core on 1 thread and on more.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "reference/literal.h"
#include "support/random_scenarios.h"
#include "support/standard_scenarios.h"

namespace {

using namespace twostar;
using namespace twostar::testing;

// Heap accounting for the memory report: every allocation of the process,
// the library's included, goes through these. Only those made while the
// memory manager measures are counted: counters shared by every thread
// would otherwise slow the timed runs, the batch's on many threads most.
std::atomic<long long> liveBytes{0}, peakBytes{0}, allocations{0};
std::atomic<bool> measuring{false};

struct Header {
    std::size_t counted;  // bytes counted in liveBytes, 0 for a block made outside a measurement
    std::max_align_t pad;
};

void *allocate(std::size_t size) {
    auto *header = static_cast<Header *>(std::malloc(sizeof(Header) + size));
    if (!header) throw std::bad_alloc();
    header->counted = 0;
    if (measuring.load(std::memory_order_relaxed)) {
        header->counted = size;
        const long long now = liveBytes += static_cast<long long>(size);
        for (long long peak = peakBytes; now > peak && !peakBytes.compare_exchange_weak(peak, now);) {
        }
        ++allocations;
    }
    return header + 1;
}

void release(void *p) {
    if (!p) return;
    Header *header = static_cast<Header *>(p) - 1;
    if (header->counted) liveBytes -= static_cast<long long>(header->counted);
    std::free(header);
}

class HeapMeter : public benchmark::MemoryManager {
public:
    void Start() override {
        peakBytes = liveBytes.load();
        base_ = liveBytes;
        allocationsAtStart_ = allocations;
        measuring.store(true, std::memory_order_relaxed);
    }
    void Stop(Result *result) override {
        measuring.store(false, std::memory_order_relaxed);
        result->max_bytes_used = peakBytes - base_;
        result->num_allocs = allocations - allocationsAtStart_;
    }

private:
    long long base_ = 0, allocationsAtStart_ = 0;
};

// The scenario is kept as a function, so each benchmark builds its own when it runs.
struct Case {
    const char *name;
    Scenario (*make)();
};

const Case kScenarios[] = {{"wide_crossing", wideCrossing},
                           {"shallow_crossing", shallowCrossing},
                           {"mirror_solution", mirrorSolution},
                           {"no_crossing", noCrossing}};

// Shared by the exported and the literal line traces, so their times are for the same area.
constexpr SearchArea kFixArea = {-60, 60, 0, 150};

// Scenarios of the random set; each benchmark of it reports the mean per fix.
constexpr int kRandomSetSize = 16;

const std::vector<Scenario> &randomSet() {
    static const std::vector<Scenario> set = [] {
        RandomScenarios random(20270102);
        std::vector<Scenario> scenarios;
        for (int i = 0; i < kRandomSetSize; ++i) scenarios.push_back(random.next());
        return scenarios;
    }();
    return set;
}

// make == nullptr: the random set, one fix of each per iteration.
std::vector<Scenario> scenariosOf(Scenario (*make)()) { return make ? std::vector{make()} : randomSet(); }

// The time per fix: the iteration time over the fixes an iteration makes.
benchmark::Counter perFixOf(std::size_t fixes) {
    return benchmark::Counter(static_cast<double>(fixes),
                              benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

template <class Call>
void perFix(benchmark::State &state, Scenario (*make)(), const Call &call) {
    const std::vector<Scenario> scenarios = scenariosOf(make);
    for (auto _ : state)
        for (const Scenario &s : scenarios) call(s);
    state.counters["perFix"] = perFixOf(scenarios.size());
}

void fastFix(benchmark::State &state, Scenario (*make)()) {
    perFix(state, make, [](const Scenario &s) { benchmark::DoNotOptimize(fix(s)); });
}

// Larger than this machine's last-level cache (32 MiB): written over before
// each fix, so that the fix finds little of its data in the cache.
constexpr std::size_t kEvictionBytes = 48 << 20;
// Each cold fix costs the writing of those bytes, some milliseconds.
constexpr int kColdFixes = 160;

void coldFix(benchmark::State &state, Scenario (*make)()) {
    const std::vector<Scenario> scenarios = scenariosOf(make);
    std::vector<unsigned char> eviction(kEvictionBytes);
    unsigned char round = 0;
    fix(scenarios.front());  // the once-per-process tables are not what this measures
    for (auto _ : state)
        for (const Scenario &s : scenarios) {
            state.PauseTiming();
            for (unsigned char &byte : eviction) byte = round;
            benchmark::ClobberMemory();
            ++round;
            state.ResumeTiming();
            benchmark::DoNotOptimize(fix(s));
        }
    state.counters["perFix"] = perFixOf(scenarios.size());
}

using SettingsExport = void (*)(const Measurement *, const FixSettings *, FixReport *);

// An export of one measurement over the standard settings: TwoStar_FIXS on
// this thread, TwoStar_FIXP on this and a helper.
void settingsFix(benchmark::State &state, Scenario (*make)(), SettingsExport exported) {
    std::vector<Measurement> ms;
    for (const Scenario &s : scenariosOf(make)) ms.push_back(measurementOf(s));
    FixReport report;
    for (auto _ : state)
        for (const Measurement &m : ms) {
            exported(&m, nullptr, &report);
            benchmark::DoNotOptimize(report);
        }
    state.counters["perFix"] = perFixOf(ms.size());
}

// What TwoStar_FIXP pays for its helper beyond the work it shares.
void threadStartAndJoin(benchmark::State &state) {
    for (auto _ : state) std::thread([] {}).join();
}

#ifndef TWOSTAR_BENCH_WITHOUT_BATCH
// The standard scenarios' measurements, each this many times, in one batch.
constexpr int kBatchCopies = 64;

// TwoStar_FIXB on state.range(0) threads; fixesPerCore: fixes per second per thread.
void batchFix(benchmark::State &state) {
    std::vector<Measurement> ms;
    for (int copy = 0; copy < kBatchCopies; ++copy)
        for (Scenario (*make)() : {wideCrossing, shallowCrossing, mirrorSolution, noCrossing})
            ms.push_back(measurementOf(make()));
    std::vector<FixReport> reports(ms.size());
    const int threads = static_cast<int>(state.range(0));
    for (auto _ : state) {
        TwoStar_FIXB(ms.data(), static_cast<int>(ms.size()), nullptr, threads, reports.data());
        benchmark::DoNotOptimize(reports.data());
    }
    state.counters["fixesPerCore"] = benchmark::Counter(static_cast<double>(ms.size()) / threads,
                                                        benchmark::Counter::kIsIterationInvariantRate);
}
#endif

// TwoStar_FIX over a grid (null: the standard one).
void anyAreaFix(benchmark::State &state, Scenario (*make)(), const FixGrid *grid) {
    // Converted before the loop, so the timing covers the fix and not the preparation of its
    // input.
    const Measurement m = measurementOf(make());
    FixReport report;
    for (auto _ : state) {
        TwoStar_FIX(&m, grid, &report);
        benchmark::DoNotOptimize(report);
    }
}

// The whole world, where the Americas' frequency-difference line runs east-west for a third of a turn.
constexpr FixGrid kWholeWorld = {{-90, 90, -180, 180}, 0.1, 0.3};

template <literal::CellEnds ends>
void literalFix(benchmark::State &state, Scenario (*make)()) {
    perFix(state, make, [](const Scenario &s) {
        benchmark::DoNotOptimize(literal::fix(s.sat1, s.sat2, s.station1, s.station2, s.refSite, s.dtoTarget,
                                              s.dfoTarget, s.dtoRef, s.dfoRef, s.fUpTarget, s.fDownTarget,
                                              s.fUpRef, s.fDownRef, ends));
    });
}

// One line of the wide crossing over the fix's area, by the export or by
// the reference; trace(scenario) returns what keeps the result alive.
template <class Trace>
void lineBenchmark(benchmark::State &state, Trace trace) {
    const Scenario s = wideCrossing();
    for (auto _ : state) benchmark::DoNotOptimize(trace(s));
}

// Copies the rows into a vector to match the return type of the literal traces; the copy is part
// of the timed call.
std::vector<LineRow> exportedTdoa(const Scenario &s) {
    Line line;
    traceTdoa(s, kFixArea, line);
    return {line.begin(), line.end()};
}

std::vector<LineRow> exportedFdoa(const Scenario &s) {
    Line line;
    traceFdoa(s, kFixArea, line);
    return {line.begin(), line.end()};
}

template <literal::CellEnds ends>
std::vector<LineRow> literalTdoa(const Scenario &s) {
    return literal::marked(literal::traceTdoa(s.sat1, s.sat2, s.station1, s.station2, s.refSite, kFixArea,
                                              s.dtoTarget, s.dtoRef, ends));
}

template <literal::CellEnds ends>
std::vector<LineRow> literalFdoa(const Scenario &s) {
    return literal::marked(literal::traceFdoa(s.sat1, s.sat2, s.station1, s.station2, s.refSite, kFixArea,
                                              s.dfoTarget, s.dfoRef, s.fUpTarget, s.fDownTarget, s.fUpRef,
                                              s.fDownRef, ends));
}

// Collects the time per iteration of every run for the ratio table.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // The name without the iteration count or the real-time mark.
    static std::string tableName(const Run &run) {
        return run.run_name.function_name + (run.run_name.args.empty() ? "" : "/" + run.run_name.args);
    }
    // The batch's threads from its argument, "threads:8".
    static int threadsOf(const Run &run) {
        return std::atoi(run.run_name.args.substr(run.run_name.args.find(':') + 1).c_str());
    }

    RatioReporter() : ConsoleReporter(OO_Tabular) {}

    void ReportRuns(const std::vector<Run> &runs) override {
        for (const Run &run : runs)
            if (run.run_type == Run::RT_Iteration) {
                const std::string name = tableName(run);
                const auto perFix = run.counters.find("perFix");
                // perFix is in seconds; the table's unit is that of the run.
                seconds_[name] =
                    perFix == run.counters.end() ? run.GetAdjustedRealTime()
                                                 : perFix->second.value * benchmark::GetTimeUnitMultiplier(run.time_unit);
                const auto perCore = run.counters.find("fixesPerCore");
                if (perCore != run.counters.end()) fixesPerCore_[threadsOf(run)] = perCore->second.value;
                if (run.memory_result) peakBytes_[name] = run.memory_result->max_bytes_used;
            }
        ConsoleReporter::ReportRuns(runs);
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\n%-26s %12s %12s %10s %10s %8s %8s %14s %10s %10s %8s %9s\n", "case", "literal", "carried",
                    "export", "cold", "ratio", "carried", "peak heap (B)", "fixs", "pair", "ratio", "fixs/pair");
        for (const auto &[name, fast] : seconds_) {
            if (name.rfind("export/", 0) != 0) continue;
            const std::string what = name.substr(7);
            const auto literal = seconds_.find("literal/" + what);
            const auto carried = seconds_.find("carried/" + what);
            if (literal == seconds_.end() || carried == seconds_.end()) continue;
            const auto cold = seconds_.find("cold/" + what);
            const auto peak = peakBytes_.find(name);
            // The fix's cases by the name they have after "fix/"; the lines have none.
            const std::string fixCase = what.rfind("fix/", 0) == 0 ? what.substr(4) : "";
            const double single = secondsOr("export/fixs/" + fixCase), pair = secondsOr("pair/fix/" + fixCase);
            std::printf("%-26s %12.1f %12.1f %10.1f %10.1f %7.0fx %7.0fx %14lld", what.c_str(), literal->second,
                        carried->second, fast, cold == seconds_.end() ? -1.0 : cold->second,
                        literal->second / fast, carried->second / fast,
                        peak == peakBytes_.end() ? -1LL : (long long)peak->second);
            if (single > 0 && pair > 0)
                std::printf(" %10.1f %10.1f %7.0fx %8.2fx\n", single, pair, literal->second / pair, single / pair);
            else
                std::printf(" %10s %10s %8s %9s\n", "-", "-", "-", "-");
        }
        std::printf("(times per fix in the unit of the table above, the random set's the mean of its fixes;\n"
                    " cold: with the caches written over before each fix; ratio: literal / export,\n"
                    " carried: the literal path with each node's residual carried to the next cell / export;\n"
                    " fixs: TwoStar_FIXS, pair: TwoStar_FIXP on two threads, its ratio literal / pair,\n"
                    " and fixs / pair; - or -1 where not run)\n");
        if (fixesPerCore_.empty()) return;
        const auto single = fixesPerCore_.find(1);
        std::printf("\n%-26s %16s %12s\n", "batch export, threads", "fixes/s/core", "of 1 thread");
        for (const auto &[threads, rate] : fixesPerCore_)
            std::printf("%-26d %16.0f %11.0f%%\n", threads, rate,
                        single == fixesPerCore_.end() ? -1.0 : 100 * rate / single->second);
    }

private:
    double secondsOr(const std::string &name) const {
        const auto found = seconds_.find(name);
        return found == seconds_.end() ? -1.0 : found->second;
    }

    std::map<std::string, double> seconds_;
    std::map<std::string, long long> peakBytes_;
    std::map<int, double> fixesPerCore_;  // by threads
};

}  // namespace

// These operators must be replaced together: release expects the header that allocate writes, so a
// block from one family must not reach the other's delete.
void *operator new(std::size_t size) { return allocate(size); }
void *operator new[](std::size_t size) { return allocate(size); }
// An exception leaving a noexcept function would end the program, so failure becomes the null that
// nothrow callers test for.
void *operator new(std::size_t size, const std::nothrow_t &) noexcept {
    try {
        return allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void *operator new[](std::size_t size, const std::nothrow_t &tag) noexcept { return operator new(size, tag); }
void operator delete(void *p) noexcept { release(p); }
void operator delete[](void *p) noexcept { release(p); }
// The size passed in is not needed, because the header holds it.
void operator delete(void *p, std::size_t) noexcept { release(p); }
void operator delete[](void *p, std::size_t) noexcept { release(p); }

int main(int argc, char **argv) {
    for (const Case &c : kScenarios) {
        benchmark::RegisterBenchmark((std::string("export/fix/") + c.name).c_str(), fastFix, c.make)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark((std::string("cold/fix/") + c.name).c_str(), coldFix, c.make)
            ->Unit(benchmark::kMicrosecond)
            ->Iterations(kColdFixes);
        benchmark::RegisterBenchmark((std::string("literal/fix/") + c.name).c_str(),
                                     literalFix<literal::CellEnds::evaluated>, c.make)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark((std::string("carried/fix/") + c.name).c_str(),
                                     literalFix<literal::CellEnds::carried>, c.make)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark((std::string("any_area_fix/") + c.name).c_str(), anyAreaFix, c.make,
                                     nullptr)
            ->Unit(benchmark::kMicrosecond);
    }
    for (const Case &c : kScenarios) {
        benchmark::RegisterBenchmark((std::string("export/fixs/") + c.name).c_str(), settingsFix, c.make,
                                     &TwoStar_FIXS)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark((std::string("pair/fix/") + c.name).c_str(), settingsFix, c.make,
                                     &TwoStar_FIXP)
            ->Unit(benchmark::kMicrosecond)
            ->UseRealTime();
    }
    benchmark::RegisterBenchmark("export/fixs/random_set_mean", settingsFix, nullptr, &TwoStar_FIXS)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("pair/fix/random_set_mean", settingsFix, nullptr, &TwoStar_FIXP)
        ->Unit(benchmark::kMicrosecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("pair/thread_start_and_join", threadStartAndJoin)
        ->Unit(benchmark::kMicrosecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("export/fix/random_set_mean", fastFix, nullptr)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("cold/fix/random_set_mean", coldFix, nullptr)
        ->Unit(benchmark::kMicrosecond)
        ->Iterations(kColdFixes / kRandomSetSize);
    benchmark::RegisterBenchmark("literal/fix/random_set_mean", literalFix<literal::CellEnds::evaluated>, nullptr)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("carried/fix/random_set_mean", literalFix<literal::CellEnds::carried>, nullptr)
        ->Unit(benchmark::kMicrosecond);
#ifndef TWOSTAR_BENCH_WITHOUT_BATCH
    const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    auto *batch = benchmark::RegisterBenchmark("batch_fix", batchFix)->Unit(benchmark::kMillisecond)->UseRealTime();
    batch->ArgName("threads");
    for (int threads : {1, 2, 4, 8}) batch->Arg(threads);
    if (cores != 1 && cores != 2 && cores != 4 && cores != 8) batch->Arg(cores);
#endif
    benchmark::RegisterBenchmark("any_area_fix/americas_whole_world", anyAreaFix, americas, &kWholeWorld)
        ->Unit(benchmark::kMicrosecond);
    const struct {
        const char *name;
        std::vector<LineRow> (*trace)(const Scenario &);
    } lines[] = {{"export/time_difference_line", exportedTdoa},
                 {"literal/time_difference_line", literalTdoa<literal::CellEnds::evaluated>},
                 {"carried/time_difference_line", literalTdoa<literal::CellEnds::carried>},
                 {"export/frequency_difference_line", exportedFdoa},
                 {"literal/frequency_difference_line", literalFdoa<literal::CellEnds::evaluated>},
                 {"carried/frequency_difference_line", literalFdoa<literal::CellEnds::carried>}};
    for (const auto &line : lines)
        benchmark::RegisterBenchmark(line.name, lineBenchmark<decltype(line.trace)>, line.trace)
            ->Unit(benchmark::kMicrosecond);

    benchmark::Initialize(&argc, argv);
    HeapMeter meter;
    benchmark::RegisterMemoryManager(&meter);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::RegisterMemoryManager(nullptr);
    benchmark::Shutdown();
}
