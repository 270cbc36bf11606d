// The measurement from recordings: one call on 2^20 samples over a window of
// 2048 lags and 512 frequency bins (coarse and fine), against the FFTs it
// performs alone (planned with FFTW_MEASURE, the fastest FFTW finds) and
// against a direct evaluation of the same surface on a smaller case, scaled
// by the work. Prints the ratios and the peak heap of one call at the end.
#include <benchmark/benchmark.h>
#include <fftw3.h>
#include <malloc.h>

#include <atomic>
#include <cmath>
#include <complex>
#include <cstdio>
#include <map>
#include <numbers>
#include <string>
#include <vector>

#include "measure/channel.h"
#include "measure/fine.h"
#include "measure/plan.h"
#include "support/recordings.h"
#include "twostar.h"

// Heap accounting: every block of the process, FFTW's aligned ones included,
// passes through these, counted at its usable size.
extern "C" {
// These are glibc's own entry points. The replacements below call them because calling malloc or
// free there would lead back into the replacements themselves.
void *__libc_malloc(std::size_t);
void *__libc_calloc(std::size_t, std::size_t);
void *__libc_realloc(void *, std::size_t);
void *__libc_memalign(std::size_t, std::size_t);
void __libc_free(void *);
}

namespace {

// Usable bytes of the blocks now live, and the highest that sum has reached since main last reset
// it.
std::atomic<long long> liveBytes{0}, peakBytes{0};

void *counted(void *p) {
    if (!p) return p;
    const long long now = liveBytes += static_cast<long long>(malloc_usable_size(p));
    // A failed exchange reloads peak, so the loop ends once this thread has stored now or another
    // has raised the peak at least that far.
    for (long long peak = peakBytes; now > peak && !peakBytes.compare_exchange_weak(peak, now);) {
    }
    return p;
}

// Has to run while the block is still allocated, since malloc_usable_size needs a live block.
void uncount(void *p) {
    if (p) liveBytes -= static_cast<long long>(malloc_usable_size(p));
}

}  // namespace

// Visible, so that the libraries' calls come here (the build hides symbols).
#define COUNTED_ALLOCATOR extern "C" __attribute__((visibility("default")))
COUNTED_ALLOCATOR void *malloc(std::size_t size) { return counted(__libc_malloc(size)); }
COUNTED_ALLOCATOR void *calloc(std::size_t count, std::size_t size) { return counted(__libc_calloc(count, size)); }
COUNTED_ALLOCATOR void *realloc(void *p, std::size_t size) {
    // The old size comes off first because the block may be gone once __libc_realloc returns.
    // Growing 1000 usable bytes to 3000 thus adds 2000.
    uncount(p);
    return counted(__libc_realloc(p, size));
}
COUNTED_ALLOCATOR void *memalign(std::size_t alignment, std::size_t size) { return counted(__libc_memalign(alignment, size)); }
COUNTED_ALLOCATOR void *aligned_alloc(std::size_t alignment, std::size_t size) { return memalign(alignment, size); }
COUNTED_ALLOCATOR int posix_memalign(void **out, std::size_t alignment, std::size_t size) {
    *out = memalign(alignment, size);
    return *out ? 0 : 12;  // ENOMEM
}
COUNTED_ALLOCATOR void free(void *p) {
    uncount(p);
    __libc_free(p);
}

namespace {

using namespace twostar;
using Complex = std::complex<float>;

constexpr double kRate = 1e6;

struct Case {
    int samples;
    int lags;
    int bins;
};
constexpr Case kLarge{1 << 20, 2048, 512};
constexpr Case kSmall{1 << 14, 64, 32};

// A window of `lags` lags and `bins` bins of 1 / duration about 0, the whole band.
MeasureSettings settingsFor(const Case &c) {
    const double bin = kRate / c.samples;
    // Both ends belong to the window, hence the - 1: 2048 lags run from -1024 to 1023 samples, and
    // 512 bins from -256 to 255.
    return {kRate, 0, 0, -c.lags / 2 / kRate, (c.lags / 2 - 1) / kRate, -(c.bins / 2) * bin, (c.bins / 2 - 1) * bin,
            0, 0};
}

const testing::RecordingPair &recordings(const Case &c) {
    // Keyed by the sample count alone, so cases of equal length share one pair. References into a
    // std::map survive later insertions, which lets callers hold on to theirs.
    static std::map<int, testing::RecordingPair> made;
    auto found = made.find(c.samples);
    if (found != made.end()) return found->second;
    const testing::CarrierSpec spec{kRate, c.samples, 0, 0.8 * kRate, 12.3e-6, 0.37 * kRate / c.samples, 0.1, 5};
    return made.emplace(c.samples, testing::makeRecordings(spec)).first->second;
}

MeasureResult measureOnce(const Case &c) {
    const auto &pair = recordings(c);
    const MeasureSettings s = settingsFor(c);
    MeasureResult r{};
    TwoStar_MEASURE(pair.first.data(), pair.second.data(), c.samples, &s, &r, nullptr);
    return r;
}

void BM_Measure(benchmark::State &state) {
    MeasureResult r{};
    // This also makes the recordings, which the first timed iteration would otherwise pay for.
    measureOnce(kLarge);  // the plans, made once per size
    for (auto _ : state) benchmark::DoNotOptimize(r = measureOnce(kLarge));
    const auto plan = measure::planMeasurement(settingsFor(kLarge), kLarge.samples);
    state.counters["lags"] = plan->coarse.lags;
    state.counters["bins"] = plan->coarse.bins;
    state.counters["status"] = r.status;
}
// The minimum time becomes part of the benchmark's name, and main looks the result up as
// "BM_Measure/min_time:3.000", so the two have to change together.
BENCHMARK(BM_Measure)->Unit(benchmark::kMillisecond)->MinTime(3);

// The transforms one call performs, by shape, and how many of each.
struct Transform {
    int length, count;
    // When set, element k of transform j lies at k * count + j; otherwise it lies at j * length +
    // k.
    bool interleaved;
    int sign;
    int times;
};

// The list has to be kept in step with the measurement by hand. The lengths come from the plan,
// but the number of refinement rounds comes out of the refinement itself, so that is run here on
// the same recordings.
std::vector<Transform> transformsOf(const Case &c) {
    const auto plan = measure::planMeasurement(settingsFor(c), c.samples);
    const measure::CoarsePlan &k = plan->coarse;
    const auto &pair = recordings(c);
    const measure::Buffer u1 = measure::selectChannel(pair.first.data(), c.samples, plan->channel);
    const measure::Buffer u2 = measure::selectChannel(pair.second.data(), c.samples, plan->channel);
    const MeasureResult r = measureOnce(c);
    // The refinement starts from the finished result, with the lag rounded to a whole sample:
    // 12.3e-6 s at 1e6 samples a second becomes 12.
    const int rounds = measure::refinePeak(u1, u2, *plan, std::round(r.dtoSeconds * kRate), r.dfoHertz).rounds;
    // With 4 rounds the fine transforms number 1 + 2 * 4 + 2 = 11, entered as 6 forward and 5
    // backward.
    std::vector<Transform> all{{k.blockFftLength, 1, false, FFTW_FORWARD, 3 * k.blocks},
                               {k.acrossLength, k.lags, true, FFTW_FORWARD, 1},
                               // u1's spectrum, two a round, two at the peak; half of them inverse
                               {plan->fineLength, 1, false, FFTW_FORWARD, 2 + rounds},
                               {plan->fineLength, 1, false, FFTW_BACKWARD, 1 + rounds}};
    // Selecting part of the band adds one forward transform at the recording's length and one
    // backward at the channel's length for each of the two recordings.
    if (!plan->channel.whole) {
        all.push_back({static_cast<int>(plan->channel.recordingLength), 1, false, FFTW_FORWARD, 2});
        all.push_back({static_cast<int>(plan->channel.length), 1, false, FFTW_BACKWARD, 2});
    }
    return all;
}

void BM_FftFloor(benchmark::State &state) {
    struct Planned {
        fftwf_plan plan;
        fftwf_complex *data;
        int times;
    };
    std::vector<Planned> planned;
    for (const Transform &t : transformsOf(kLarge)) {
        const std::size_t size = static_cast<std::size_t>(t.length) * t.count;
        auto *data = fftwf_alloc_complex(size);
        const int stride = t.interleaved ? t.count : 1, distance = t.interleaved ? 1 : t.length;
        fftwf_plan p = fftwf_plan_many_dft(1, &t.length, t.count, data, nullptr, stride, distance, data, nullptr,
                                           stride, distance, t.sign, FFTW_MEASURE);
        // Filled only after planning, because FFTW_MEASURE overwrites the array while it tries out
        // algorithms.
        for (std::size_t i = 0; i < size; ++i) data[i][0] = 1e-3f * static_cast<float>(i % 97), data[i][1] = 0;
        planned.push_back({p, data, t.times});
    }
    for (auto _ : state)
        for (const Planned &p : planned)
            for (int i = 0; i < p.times; ++i) fftwf_execute(p.plan);
    for (Planned &p : planned) fftwf_destroy_plan(p.plan), fftwf_free(p.data);
}
BENCHMARK(BM_FftFloor)->Unit(benchmark::kMillisecond)->MinTime(3);

// The coarse surface cell by cell, sum_n x2[n] conj(x1[n - lag]) exp(-i 2 pi f n),
// on the small case.
void BM_DirectSurface(benchmark::State &state) {
    const auto &pair = recordings(kSmall);
    const auto plan = measure::planMeasurement(settingsFor(kSmall), kSmall.samples);
    const measure::CoarsePlan &k = plan->coarse;
    const auto *x1 = reinterpret_cast<const Complex *>(pair.first.data());
    const auto *x2 = reinterpret_cast<const Complex *>(pair.second.data());
    std::vector<std::complex<double>> surface(static_cast<std::size_t>(k.lags) * k.bins);
    for (auto _ : state) {
        for (int j = 0; j < k.bins; ++j) {
            const double f = k.centreHz + (k.firstBin + j) * k.stepHz;
            // Multiplying by turn once per sample gives exp(-i 2 pi f n) without a sine and cosine
            // for each term; double precision keeps the rounding of 2^14 products small.
            const std::complex<double> turn = std::polar(1.0, -2 * std::numbers::pi * f / kRate);
            for (int i = 0; i < k.lags; ++i) {
                const long long lag = k.firstLag + i;
                std::complex<double> sum = 0, phase = 1;
                // The phase advances in the loop header, so it follows n even where a term is
                // skipped because n - lag falls outside the first recording. For lag 5 the sum
                // starts at n = 5; for lag -5 it ends at n = 16378.
                for (long long n = 0; n < kSmall.samples; ++n, phase *= turn)
                    if (n - lag >= 0 && n - lag < kSmall.samples)
                        sum += std::complex<double>(x2[n] * std::conj(x1[n - lag])) * phase;
                surface[static_cast<std::size_t>(j) * k.lags + i] = sum;
            }
        }
        benchmark::DoNotOptimize(surface.data());
    }
    state.counters["cells"] = static_cast<double>(k.lags) * k.bins;
}
BENCHMARK(BM_DirectSurface)->Unit(benchmark::kMillisecond);

// Keeps each run's time per iteration for the ratios printed at the end.
class Recorder : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> seconds;
    void ReportRuns(const std::vector<Run> &runs) override {
        for (const Run &run : runs)
            seconds[run.benchmark_name()] = run.real_accumulated_time / static_cast<double>(run.iterations);
        ConsoleReporter::ReportRuns(runs);
    }
};

// The direct sum visits the samples once for each cell, so its time grows with this product: 2^40
// for kLarge against 2^25 for kSmall, a factor of 32768. Half a second on the small case scales to
// 16384 s.
double work(const Case &c) { return static_cast<double>(c.samples) * c.lags * c.bins; }

}  // namespace

int main(int argc, char **argv) {
    benchmark::Initialize(&argc, argv);
    Recorder recorder;
    benchmark::RunSpecifiedBenchmarks(&recorder);

    // Run before the baseline is taken, so that the recordings and plans exist even if a filter
    // left BM_Measure out. Otherwise they would count as heap of the measured call.
    measureOnce(kLarge);
    const long long base = liveBytes;
    // Drops the higher peaks left by the benchmarks, so that only the next call can raise it.
    peakBytes = base;
    const MeasureResult r = measureOnce(kLarge);
    std::printf("\none measurement of 2^20 samples, 2048 lags x 512 bins: status %s, dto %.6g s, dfo %.6g Hz\n",
                TwoStar_NAME(TWOSTAR_STATUS_MEASURE, r.status), r.dtoSeconds, r.dfoHertz);
    std::printf("peak heap of one call: %.1f MiB (the recordings themselves: %.1f MiB)\n",
                static_cast<double>(peakBytes - base) / (1 << 20), 2.0 * 8 * kLarge.samples / (1 << 20));
    const auto &s = recorder.seconds;
    // A filter on the command line can leave either benchmark out, and at() would then throw.
    if (s.count("BM_Measure/min_time:3.000") && s.count("BM_FftFloor/min_time:3.000")) {
        const double call = s.at("BM_Measure/min_time:3.000");
        std::printf("time per call %.1f ms; its FFTs alone %.1f ms: %.2fx the floor\n", call * 1e3,
                    s.at("BM_FftFloor/min_time:3.000") * 1e3, call / s.at("BM_FftFloor/min_time:3.000"));
        if (s.count("BM_DirectSurface")) {
            const double direct = s.at("BM_DirectSurface") * work(kLarge) / work(kSmall);
            std::printf("direct evaluation of the same surface, scaled from 2^14 x 64 x 32: %.0f s, %.0fx the call\n",
                        direct, direct / call);
        }
    }
    benchmark::Shutdown();
    return 0;
}
