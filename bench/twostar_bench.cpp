// The exports against the literal reference path on the standard scenarios.
// After the usual table it prints, per case, how many times faster the
// export is than the literal path, and the peak heap use of one call.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <new>
#include <string>
#include <vector>

#include "reference/literal.h"
#include "support/standard_scenarios.h"

namespace {

using namespace twostar;
using namespace twostar::testing;

// Heap accounting for the memory report: every allocation of the process,
// the library's included, goes through these.
std::atomic<long long> liveBytes{0}, peakBytes{0}, allocations{0};

// Sits directly in front of each block handed out, so release can learn the size from the pointer
// alone. The max_align_t member rounds the struct up to the strictest ordinary alignment, which
// keeps the address after it suitable for any such type.
struct Header {
    std::size_t size;
    std::max_align_t pad;
};

// The header is added to what malloc gets but not to the count, so the totals are the bytes
// callers asked for.
void *allocate(std::size_t size) {
    auto *header = static_cast<Header *>(std::malloc(sizeof(Header) + size));
    if (!header) throw std::bad_alloc();
    header->size = size;
    const long long now = liveBytes += static_cast<long long>(size);
    // Raises the peak without a lock. A failed exchange reloads peak, and the loop ends once this
    // total is stored or another thread has recorded one at least as high. With 900 live and a
    // peak of 1000, a request for 300 makes the peak 1200.
    for (long long peak = peakBytes; now > peak && !peakBytes.compare_exchange_weak(peak, now);) {
    }
    ++allocations;
    return header + 1;
}

// Takes only pointers that allocate returned, since it steps back one Header to find the size and
// the address malloc gave. Null is ignored, as delete requires.
void release(void *p) {
    if (!p) return;
    Header *header = static_cast<Header *>(p) - 1;
    liveBytes -= static_cast<long long>(header->size);
    std::free(header);
}

class HeapMeter : public benchmark::MemoryManager {
public:
    void Start() override {
        // The peak restarts from what is live now, or an earlier high would be charged to this
        // run. With 5000 bytes live and an old peak of 90000, a run that climbs to 7000 reports
        // 2000.
        peakBytes = liveBytes.load();
        base_ = liveBytes;
        allocationsAtStart_ = allocations;
    }
    void Stop(Result *result) override {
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

void fastFix(benchmark::State &state, Scenario (*make)()) {
    const Scenario s = make();
    for (auto _ : state) benchmark::DoNotOptimize(fix(s));
}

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

// The cell-end mode is a template argument, so both modes become functions with the signature
// fastFix has and register in the same way.
template <literal::CellEnds ends>
void literalFix(benchmark::State &state, Scenario (*make)()) {
    const Scenario s = make();
    for (auto _ : state)
        benchmark::DoNotOptimize(literal::fix(s.sat1, s.sat2, s.station1, s.station2, s.refSite, s.dtoTarget,
                                              s.dfoTarget, s.dtoRef, s.dfoRef, s.fUpTarget, s.fDownTarget,
                                              s.fUpRef, s.fDownRef, ends));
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
    RatioReporter() : ConsoleReporter(OO_Tabular) {}

    // Keeps plain iteration runs only, not aggregates such as means. A name that is reported again
    // overwrites its earlier time, so the last repetition counts. The base class still has to be
    // called to print the usual table.
    void ReportRuns(const std::vector<Run> &runs) override {
        for (const Run &run : runs)
            if (run.run_type == Run::RT_Iteration) {
                seconds_[run.benchmark_name()] = run.GetAdjustedRealTime();
                if (run.memory_result) peakBytes_[run.benchmark_name()] = run.memory_result->max_bytes_used;
            }
        ConsoleReporter::ReportRuns(runs);
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\n%-26s %12s %12s %10s %8s %8s %14s\n", "case", "literal", "carried", "export", "ratio",
                    "carried", "peak heap (B)");
        for (const auto &[name, fast] : seconds_) {
            // Searching backwards from position 0 can match only there, so this is a prefix test.
            if (name.rfind("export/", 0) != 0) continue;
            // 7 is the length of "export/": "export/fix/no_crossing" becomes "fix/no_crossing",
            // which is then looked up behind "literal/" and "carried/".
            const std::string what = name.substr(7);
            const auto literal = seconds_.find("literal/" + what);
            const auto carried = seconds_.find("carried/" + what);
            // A ratio needs all three variants, so a case that a command-line filter ran only in
            // part gets no row.
            if (literal == seconds_.end() || carried == seconds_.end()) continue;
            const auto peak = peakBytes_.find(name);
            // The times divide directly because every case is registered in microseconds: 5000
            // against 50 prints 100x. A peak of -1 means no memory result was recorded.
            std::printf("%-26s %12.1f %12.1f %10.1f %7.0fx %7.0fx %14lld\n", what.c_str(), literal->second,
                        carried->second, fast, literal->second / fast, carried->second / fast,
                        peak == peakBytes_.end() ? -1LL : (long long)peak->second);
        }
        std::printf("(times per call in the unit of the table above; ratio: literal / export, carried:\n"
                    " the literal path with each node's residual carried to the next cell / export)\n");
    }

private:
    std::map<std::string, double> seconds_;
    std::map<std::string, long long> peakBytes_;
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
    // The three variants of a case must share everything after the first slash, as the ratio table
    // joins them by that text. The any_area_fix names match no prefix there and show only in the
    // usual table.
    for (const Case &c : kScenarios) {
        benchmark::RegisterBenchmark((std::string("export/fix/") + c.name).c_str(), fastFix, c.make)
            ->Unit(benchmark::kMicrosecond);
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
    benchmark::RegisterBenchmark("any_area_fix/americas_whole_world", anyAreaFix, americas, &kWholeWorld)
        ->Unit(benchmark::kMicrosecond);
    // One function pointer type for all six entries lets the loop below register them through a
    // single lineBenchmark instantiation.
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

    // Reads the library's own flags, such as the filter, so it has to come before the run.
    benchmark::Initialize(&argc, argv);
    HeapMeter meter;
    benchmark::RegisterMemoryManager(&meter);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The library holds only a pointer to the meter, which is a local of main, so it is withdrawn
    // before the meter goes away.
    benchmark::RegisterMemoryManager(nullptr);
    benchmark::Shutdown();
}
