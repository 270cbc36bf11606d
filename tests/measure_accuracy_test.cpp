// The measurement's accuracy by seeded Monte Carlo: at post-integration SNRs
// of 10, 20 and 30 dB and two channel bandwidths, the errors against the
// Cramer-Rao bound the header states, the bias, the detections, and the
// sigmas the export reports against the errors it makes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <numbers>
#include <random>
#include <string>

#include "support/recordings.h"
#include "twostar.h"

namespace twostar {
namespace {

using testing::CarrierSpec;

constexpr int kTrials = 500;
constexpr double kRate = 1e6;
constexpr int kSamples = 4096;

struct Point {
    double snrDb;
    double offsetHz, bandwidthHz;
};

struct Errors {
    double sum = 0, squares = 0, reportedSquares = 0;
    void add(double error, double reported) {
        sum += error, squares += error * error, reportedSquares += reported * reported;
    }
    double bias(int n) const { return sum / n; }
    double rms(int n) const { return std::sqrt(squares / n); }
    double deviation(int n) const { return std::sqrt(squares / n - bias(n) * bias(n)); }
    double reported(int n) const { return std::sqrt(reportedSquares / n); }
};

class Accuracy : public ::testing::TestWithParam<Point> {};

TEST_P(Accuracy, IsWithinTheBoundUnbiasedAndReportedSigmasMatch) {
    const Point p = GetParam();
    const double cellSeconds = 1 / p.bandwidthHz, cellHz = kRate / kSamples;
    std::mt19937_64 random(static_cast<std::uint64_t>(p.snrDb * 1000 + p.bandwidthHz));
    std::uniform_real_distribution<double> within(-1, 1);
    Errors dto, dfo;
    int found = 0, counted = 0;
    double bound1 = 0, bound2 = 0;
    for (int trial = 0; trial < kTrials; ++trial) {
        // The truth anywhere within a few cells, so that no grid point is favoured.
        const double trueDto = 3 * cellSeconds * within(random), trueDfo = 3 * cellHz * within(random);
        const int bins = static_cast<int>(std::floor((p.offsetHz + p.bandwidthHz / 2) / cellHz) -
                                          std::ceil((p.offsetHz - p.bandwidthHz / 2) / cellHz) + 1);
        const double snr = std::pow(10, p.snrDb / 10);
        const CarrierSpec spec{kRate, kSamples, p.offsetHz, p.bandwidthHz, trueDto, trueDfo,
                               testing::inBandSnrFor(snr, bins), random()};
        const testing::RecordingPair pair = testing::makeRecordings(spec);
        // A window of some 11 x 13 cells about the truth's range; the lowest
        // SNR searched with a threshold below its own level.
        const MeasureSettings settings{kRate, p.offsetHz, p.bandwidthHz, -6 * cellSeconds, 6 * cellSeconds,
                                       -6 * cellHz, 6 * cellHz, p.snrDb < 15 ? 3.0 : 0.0, 0};
        MeasureResult r{};
        TwoStar_MEASURE(pair.first.data(), pair.second.data(), kSamples, &settings, &r, nullptr);
        found += r.status == TWOSTAR_MEASURE_FOUND;
        // The bound at the true SNR and bandwidth; duration / sqrt(12) for a steady carrier.
        const double information = 2 * std::numbers::pi * std::sqrt(2 * snr);
        bound1 = 1 / (information * pair.rmsBandwidthHz);
        bound2 = 1 / (information * (kSamples / kRate) / std::sqrt(12.0));
        // Errors are counted for every peak found within its main lobe;
        // outside it the result is a different peak, which the detection
        // rate counts.
        if (std::abs(r.dtoSeconds - trueDto) > cellSeconds || std::abs(r.dfoHertz - trueDfo) > cellHz) continue;
        ++counted;
        dto.add(r.dtoSeconds - trueDto, r.dtoSigmaSeconds);
        dfo.add(r.dfoHertz - trueDfo, r.dfoSigmaHertz);
    }
    std::printf("| %4.0f dB | %6.0f kHz | %5.1f %% | %5.1f %% | %.3g | %.3g | %+.3f | %.3f | %.3g | %.3g | %+.3f | %.3f |\n",
                p.snrDb, p.bandwidthHz / 1e3, 100.0 * found / kTrials, 100.0 * counted / kTrials, dto.rms(counted),
                bound1, dto.bias(counted) / dto.deviation(counted), dto.reported(counted) / dto.deviation(counted),
                dfo.rms(counted), bound2, dfo.bias(counted) / dfo.deviation(counted),
                dfo.reported(counted) / dfo.deviation(counted));
    EXPECT_LE(dto.rms(counted), 1.3 * bound1);
    EXPECT_LE(dfo.rms(counted), 1.3 * bound2);
    EXPECT_LT(std::abs(dto.bias(counted)), 0.1 * dto.deviation(counted));
    EXPECT_LT(std::abs(dfo.bias(counted)), 0.1 * dfo.deviation(counted));
    EXPECT_NEAR(dto.reported(counted) / dto.deviation(counted), 1, 0.2);
    EXPECT_NEAR(dfo.reported(counted) / dfo.deviation(counted), 1, 0.2);
    if (p.snrDb >= 20) {
        EXPECT_GE(found, 0.99 * kTrials);
    }
}

INSTANTIATE_TEST_SUITE_P(Measure, Accuracy,
                         ::testing::Values(Point{10, 2e5, 1.25e5}, Point{20, 2e5, 1.25e5}, Point{30, 2e5, 1.25e5},
                                           Point{10, -1.5e5, 5e5}, Point{20, -1.5e5, 5e5}, Point{30, -1.5e5, 5e5}),
                         [](const ::testing::TestParamInfo<Point> &info) {
                             return "Snr" + std::to_string(static_cast<int>(info.param.snrDb)) + "dBBand" +
                                    std::to_string(static_cast<int>(info.param.bandwidthHz / 1e3)) + "kHz";
                         });

}  // namespace
}  // namespace twostar
