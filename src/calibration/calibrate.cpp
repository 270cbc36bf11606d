#include "calibration/calibrate.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "calibration/dense.h"
#include "geodesy/constants.h"
#include "models/models.h"
#include "models/sigmas.h"
#include "models/vector3.h"
#include "multi/combine.h"
#include "multi/weighting.h"
#include "numerics/numerics.h"
#include "quality/chi_square.h"
#include "quality/sensitivity.h"

namespace twostar {

namespace {

constexpr std::size_t kStates = TWOSTAR_STATE_COUNT, kParameters = TWOSTAR_PARAMETER_COUNT;
// A prior variance within this range keeps its square root, and the products
// with the geometry, within the normal doubles.
constexpr double kMinVariance = 1e-30, kMaxVariance = 1e30;
// A covariance is symmetric when its mirrored entries differ by no more than
// this share of the geometric mean of their diagonals.
constexpr double kSymmetry = 1e-12;

bool finite(const SatState &s) {
    return std::isfinite(s.x) && std::isfinite(s.y) && std::isfinite(s.z) && std::isfinite(s.vx) &&
           std::isfinite(s.vy) && std::isfinite(s.vz);
}

bool finiteSite(const GeoPoint &p) {
    return std::isfinite(p.lon) && std::isfinite(p.lat) && std::isfinite(p.height) && std::fabs(p.lat) <= 90;
}

bool usableReference(const ReferenceEmitter &r) {
    return finiteSite(r.site) && finite(r.sat1) && finite(r.sat2) && std::isfinite(r.secondsFromEpoch) &&
           std::isfinite(r.dto) && std::isfinite(r.dfo) && std::isfinite(r.fUp) && std::isfinite(r.fDown) &&
           positiveDeviation(r.dtoSigma) && positiveDeviation(r.dfoSigma);
}

enum class PriorCheck { usable, invalid, singular };

// The 12 x 12 block-diagonal prior of both satellites.
Dense priorOf(const CalibrationSetup &s) {
    Dense p(kStates, kStates);
    for (std::size_t i = 0; i < 6; ++i)
        for (std::size_t j = 0; j < 6; ++j) {
            p(i, j) = s.sat1Covariance[6 * i + j];
            p(6 + i, 6 + j) = s.sat2Covariance[6 * i + j];
        }
    return p;
}

PriorCheck checkPrior(const Dense &p) {
    for (double v : p.values)
        if (!std::isfinite(v)) return PriorCheck::invalid;
    for (std::size_t i = 0; i < kStates; ++i) {
        if (p(i, i) <= 0) return PriorCheck::singular;
        if (p(i, i) < kMinVariance || p(i, i) > kMaxVariance) return PriorCheck::invalid;
    }
    for (std::size_t i = 0; i < kStates; ++i)
        for (std::size_t j = i + 1; j < kStates; ++j)
            if (std::fabs(p(i, j) - p(j, i)) > kSymmetry * std::sqrt(p(i, i) * p(j, j))) return PriorCheck::invalid;
    return PriorCheck::usable;
}

// One reference's prediction and its gradient with respect to the epoch's
// corrections: time in metres, frequency in hertz.
struct Prediction {
    double tdoa, fdoa;
    std::array<double, kStates> tdoaRow, fdoaRow;
};

void putSatellite(std::array<double, kStates> &row, std::size_t at, const EcefVector &position,
                  const EcefVector &velocity, double seconds) {
    // A velocity correction moves the position by seconds times itself.
    const double p[3] = {position.x, position.y, position.z}, v[3] = {velocity.x, velocity.y, velocity.z};
    for (std::size_t i = 0; i < 3; ++i) {
        row[at + i] = p[i];
        row[at + 3 + i] = v[i] + seconds * p[i];
    }
}

std::array<double, kStates> rowOf(const SatelliteGradient &g, double seconds) {
    std::array<double, kStates> row{};
    putSatellite(row, 0, g.position1, g.velocity1, seconds);
    putSatellite(row, 6, g.position2, g.velocity2, seconds);
    return row;
}

Prediction predict(const CalibrationSetup &setup, const ReferenceEmitter &r, const double *correction) {
    const double t = r.secondsFromEpoch;
    const Geometry g = makeGeometry(corrected(r.sat1, correction, t), corrected(r.sat2, correction + 6, t),
                                    setup.station1, setup.station2, r.site);
    const SatelliteGradients gradients = termSatelliteGradients(g, g.refSite, r.fUp, r.fDown);
    return {pathDifference(g.refSite, g), dopplerDifference(g.refSite, g, r.fUp, r.fDown),
            rowOf(gradients.tdoa, t), rowOf(gradients.fdoa, t)};
}

// One kind of measurement (time or frequency) of every reference: what it
// measured less what the corrected states predict, its gradient and weight.
struct Channel {
    std::vector<double> apparent;                   // the apparent offset of each reference
    std::vector<std::array<double, kStates>> rows;  // gradients
    std::vector<double> weights;                    // inverse variances
};

// The weighted mean, taken about the first value so that one value is its
// own mean exactly and differences of equal values cancel exactly.
double weightedMean(const std::vector<double> &values, const std::vector<double> &weights) {
    double sum = 0, total = 0;
    for (std::size_t k = 0; k < values.size(); ++k) {
        sum += weights[k] * (values[k] - values[0]);
        total += weights[k];
    }
    return values[0] + sum / total;
}

std::array<double, kStates> meanRow(const Channel &c) {
    std::array<double, kStates> mean{};
    std::vector<double> column(c.rows.size());
    for (std::size_t j = 0; j < kStates; ++j) {
        for (std::size_t k = 0; k < c.rows.size(); ++k) column[k] = c.rows[k][j];
        mean[j] = weightedMean(column, c.weights);
    }
    return mean;
}

struct Channels {
    Channel tdoa, fdoa;
    bool finite;
};

Channels channelsAt(const CalibrationSetup &setup, std::span<const ReferenceEmitter> references,
                    const double *correction) {
    Channels c{{}, {}, true};
    for (const ReferenceEmitter &r : references) {
        const Prediction p = predict(setup, r, correction);
        const double path = r.dtoSigma * kSpeedOfLight;
        c.tdoa.apparent.push_back(r.dto * kSpeedOfLight - p.tdoa);
        c.fdoa.apparent.push_back(r.dfo - p.fdoa);
        c.tdoa.rows.push_back(p.tdoaRow);
        c.fdoa.rows.push_back(p.fdoaRow);
        c.tdoa.weights.push_back(1 / (path * path));
        c.fdoa.weights.push_back(1 / (r.dfoSigma * r.dfoSigma));
        c.finite = c.finite && std::isfinite(c.tdoa.apparent.back()) && std::isfinite(c.fdoa.apparent.back());
        for (std::size_t j = 0; j < kStates; ++j)
            c.finite = c.finite && std::isfinite(p.tdoaRow[j]) && std::isfinite(p.fdoaRow[j]);
    }
    return c;
}

// The whitened references with the offsets eliminated, in units of the
// prior's factor: rows sqrt(w) (H - mean H) L and sqrt(w) (z - mean z).
void appendCentred(const Channel &c, const Dense &factor, Dense &a, std::vector<double> &b, std::size_t &row) {
    const std::array<double, kStates> mean = meanRow(c);
    const double meanApparent = weightedMean(c.apparent, c.weights);
    for (std::size_t k = 0; k < c.rows.size(); ++k, ++row) {
        const double root = std::sqrt(c.weights[k]);
        for (std::size_t j = 0; j < kStates; ++j) {
            double sum = 0;
            for (std::size_t i = j; i < kStates; ++i) sum += (c.rows[k][i] - mean[i]) * factor(i, j);
            a(row, j) = root * sum;
        }
        b[row] = root * (c.apparent[k] - meanApparent);
    }
}

struct Step {
    std::vector<double> delta;  // in units of the prior's factor
    Dense r;                    // of the stacked system's QR
    Dense data;                 // the whitened, centred references alone
};

std::optional<Step> gaussNewtonStep(const Channels &c, const Dense &factor, const std::vector<double> &scaled) {
    const std::size_t k = c.tdoa.rows.size();
    Dense a(2 * k + kStates, kStates);
    std::vector<double> b(2 * k + kStates, 0.0);
    std::size_t row = 0;
    appendCentred(c.tdoa, factor, a, b, row);
    appendCentred(c.fdoa, factor, a, b, row);
    Dense data(2 * k, kStates);
    std::copy(a.values.begin(), a.values.begin() + static_cast<std::ptrdiff_t>(2 * k * kStates), data.values.begin());
    // The prior as pseudo-measurements: the corrections' own size, which the
    // step must bring from scaled to scaled + delta.
    for (std::size_t j = 0; j < kStates; ++j) {
        a(row + j, j) = 1;
        b[row + j] = -scaled[j];
    }
    std::optional<LeastSquares> solved = leastSquares(std::move(a), std::move(b));
    if (!solved) return std::nullopt;
    return Step{solved->solution, solved->r, data};
}

std::vector<double> unscaled(const Dense &factor, const std::vector<double> &scaled) {
    std::vector<double> d(kStates, 0.0);
    for (std::size_t i = 0; i < kStates; ++i)
        for (std::size_t j = 0; j <= i; ++j) d[i] += factor(i, j) * scaled[j];
    return d;
}

bool oneSite(std::span<const ReferenceEmitter> references) {
    if (references.size() < 2) return false;
    const EcefVector first = geoToEcef(references[0].site);
    return std::all_of(references.begin(), references.end(), [&](const ReferenceEmitter &r) {
        return lengthForward(minus(geoToEcef(r.site), first)) <= kOneSite &&
               r.secondsFromEpoch == references[0].secondsFromEpoch;
    });
}

// The joint covariance of the corrected states' and the offsets' errors.
// The offsets are the weighted means of the apparent offsets less the mean
// gradient times the correction, so their errors are the mean noise (1/W,
// independent of the centred data the states come from) plus the mean
// gradient times the states' error.
void jointCovariance(const Dense &states, const Channels &c, double *out) {
    const std::array<double, kStates> rows[2] = {meanRow(c.tdoa), meanRow(c.fdoa)};
    double noise[2] = {0, 0};
    for (double w : c.tdoa.weights) noise[0] += w;
    for (double w : c.fdoa.weights) noise[1] += w;
    const double units[2] = {kSpeedOfLight, 1};  // metres per second of time offset; hertz per hertz
    Dense joint(kParameters, kParameters);
    for (std::size_t i = 0; i < kStates; ++i)
        for (std::size_t j = 0; j < kStates; ++j) joint(i, j) = states(i, j);
    for (std::size_t o = 0; o < 2; ++o) {
        for (std::size_t j = 0; j < kStates; ++j) {
            double sum = 0;
            for (std::size_t i = 0; i < kStates; ++i) sum += rows[o][i] * states(i, j);
            // The offset absorbs what the corrections leave: its error runs against theirs.
            joint(kStates + o, j) = joint(j, kStates + o) = -sum / units[o];
        }
        for (std::size_t p = o; p < 2; ++p) {
            double sum = 0;
            for (std::size_t i = 0; i < kStates; ++i)
                for (std::size_t j = 0; j < kStates; ++j) sum += rows[o][i] * states(i, j) * rows[p][j];
            joint(kStates + o, kStates + p) = joint(kStates + p, kStates + o) =
                (sum + (o == p ? 1 / noise[o] : 0)) / (units[o] * units[p]);
        }
    }
    std::copy(joint.values.begin(), joint.values.end(), out);
}

// Products in two orders leave a covariance asymmetric by rounding: the mean of both halves.
Dense symmetrized(Dense a) {
    for (std::size_t i = 0; i < a.rows; ++i)
        for (std::size_t j = i + 1; j < a.cols; ++j) a(i, j) = a(j, i) = (a(i, j) + a(j, i)) / 2;
    return a;
}

SatState plusCorrection(const SatState &s, const std::vector<double> &d, std::size_t at) {
    return corrected(s, d.data() + at, 0);
}

}  // namespace

SatState corrected(const SatState &s, const double *d, double seconds) {
    return {s.x + (d[0] + seconds * d[3]), s.y + (d[1] + seconds * d[4]), s.z + (d[2] + seconds * d[5]),
            s.vx + d[3], s.vy + d[4], s.vz + d[5]};
}

Calibration unresolvedCalibration(const CalibrationSetup *setup, int status) {
    Calibration c{};
    if (setup && status != TWOSTAR_CALIBRATION_INVALID_INPUT) {
        c.sat1 = setup->sat1;
        c.sat2 = setup->sat2;
        c.station1 = setup->station1;
        c.station2 = setup->station2;
    }
    c.timeOffset = c.frequencyOffset = c.cost = kInfinity;
    std::fill(std::begin(c.covariance), std::end(c.covariance), kInfinity);
    c.status = status;
    return c;
}

bool usableCalibration(const Calibration &c) {
    return c.status == TWOSTAR_CALIBRATION_OK || c.status == TWOSTAR_CALIBRATION_ONE_SITE ||
           c.status == TWOSTAR_CALIBRATION_NOT_CONVERGED;
}

Calibration calibrate(const CalibrationSetup &setup, std::span<const ReferenceEmitter> references,
                      std::span<MeasurementFit> fits) {
    std::fill(fits.begin(), fits.end(), unresolvedFit());
    if (references.empty() || references.size() > TWOSTAR_CALIBRATION_MAX_REFERENCES || !finite(setup.sat1) ||
        !finite(setup.sat2) || !finiteSite(setup.station1) || !finiteSite(setup.station2) ||
        !std::all_of(references.begin(), references.end(), usableReference))
        return unresolvedCalibration(&setup, TWOSTAR_CALIBRATION_INVALID_INPUT);
    const Dense prior = priorOf(setup);
    const PriorCheck check = checkPrior(prior);
    if (check != PriorCheck::usable)
        return unresolvedCalibration(&setup, check == PriorCheck::singular ? TWOSTAR_CALIBRATION_SINGULAR_PRIOR
                                                                           : TWOSTAR_CALIBRATION_INVALID_INPUT);
    const std::optional<Dense> factor = choleskyFactor(prior);
    if (!factor) return unresolvedCalibration(&setup, TWOSTAR_CALIBRATION_SINGULAR_PRIOR);

    std::vector<double> scaled(kStates, 0.0), correction(kStates, 0.0);
    std::optional<Step> step;
    Channels channels = channelsAt(setup, references, correction.data());
    int iterations = 0;
    bool settled = false;
    while (iterations < kCalibrationIterations && !settled) {
        if (!channels.finite) return unresolvedCalibration(&setup, TWOSTAR_CALIBRATION_NOT_FINITE);
        step = gaussNewtonStep(channels, *factor, scaled);
        if (!step) return unresolvedCalibration(&setup, TWOSTAR_CALIBRATION_NOT_FINITE);
        ++iterations;
        double largest = 0;
        for (std::size_t j = 0; j < kStates; ++j) {
            scaled[j] += step->delta[j];
            largest = std::max(largest, std::fabs(step->delta[j]));
        }
        settled = largest < kSettledCorrection;
        correction = unscaled(*factor, scaled);
        channels = channelsAt(setup, references, correction.data());
    }
    if (!channels.finite) return unresolvedCalibration(&setup, TWOSTAR_CALIBRATION_NOT_FINITE);
    // The covariance and the determined combinations at the final corrections.
    step = gaussNewtonStep(channels, *factor, scaled);
    if (!step) return unresolvedCalibration(&setup, TWOSTAR_CALIBRATION_NOT_FINITE);
    const Dense states = symmetrized(product(product(*factor, inverseOfNormal(step->r)), transposed(*factor)));

    Calibration c = unresolvedCalibration(&setup, TWOSTAR_CALIBRATION_OK);
    c.sat1 = plusCorrection(setup.sat1, correction, 0);
    c.sat2 = plusCorrection(setup.sat2, correction, 6);
    std::copy(correction.begin(), correction.end(), c.correction);
    const double timeOffset = weightedMean(channels.tdoa.apparent, channels.tdoa.weights);
    const double frequencyOffset = weightedMean(channels.fdoa.apparent, channels.fdoa.weights);
    c.timeOffset = timeOffset / kSpeedOfLight;
    c.frequencyOffset = frequencyOffset;
    jointCovariance(states, channels, c.covariance);
    // References far out of scale (velocities of 1e60 m/s, say) can lose a variance to cancellation.
    for (std::size_t i = 0; i < kParameters; ++i)
        if (!(c.covariance[kParameters * i + i] >= 0 && std::isfinite(c.covariance[kParameters * i + i])))
            return unresolvedCalibration(&setup, TWOSTAR_CALIBRATION_NOT_FINITE);
    for (double v : c.covariance)
        if (!std::isfinite(v)) return unresolvedCalibration(&setup, TWOSTAR_CALIBRATION_NOT_FINITE);
    for (std::size_t i = 0; i < kStates; ++i) c.determined[i] = std::max(0.0, 1 - states(i, i) / prior(i, i));
    for (double eigenvalue : symmetricEigenvalues(product(transposed(step->data), step->data)))
        if (eigenvalue > 1) ++c.determinedCombinations;

    double cost = 0;
    for (double s : scaled) cost += s * s;
    for (std::size_t k = 0; k < references.size(); ++k) {
        const double tdoa = channels.tdoa.apparent[k] - timeOffset, fdoa = channels.fdoa.apparent[k] - frequencyOffset;
        const double tdoaNormalised = tdoa * std::sqrt(channels.tdoa.weights[k]);
        const double fdoaNormalised = fdoa * std::sqrt(channels.fdoa.weights[k]);
        cost += tdoaNormalised * tdoaNormalised + fdoaNormalised * fdoaNormalised;
        if (!fits.empty()) {
            const bool outlier = std::fabs(tdoaNormalised) > kOutlierLimit || std::fabs(fdoaNormalised) > kOutlierLimit;
            fits[k] = {tdoa, fdoa, tdoaNormalised, fdoaNormalised, outlier ? 1 : 0};
        }
        if (k == 0) {
            c.anchorTdoaResidual = tdoa;
            c.anchorFdoaResidual = fdoa;
        }
    }
    c.cost = cost;
    c.degreesOfFreedom = 2 * static_cast<int>(references.size()) - 2;
    c.pValue = chiSquareUpperTail(cost, c.degreesOfFreedom);
    c.anchor = references[0];
    c.references = static_cast<int>(references.size());
    c.iterations = iterations;
    c.status = oneSite(references) ? TWOSTAR_CALIBRATION_ONE_SITE
               : settled           ? TWOSTAR_CALIBRATION_OK
                                   : TWOSTAR_CALIBRATION_NOT_CONVERGED;
    return c;
}

}  // namespace twostar
