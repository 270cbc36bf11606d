#include "multi/combine.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "fix/coarse.h"
#include "fix/locate.h"
#include "models/sigmas.h"
#include "models/vector3.h"
#include "models/visibility.h"
#include "multi/candidates.h"
#include "numerics/numerics.h"
#include "quality/assess.h"
#include "quality/chi_square.h"

// No std::ranges algorithms, and spans only from pointer and size: their
// function objects are variables of the standard library, and an unoptimised
// build would export them from the shared library.

namespace twostar {

namespace {

int degreesOfFreedom(std::size_t count) { return 2 * static_cast<int>(count) - 2; }

// Whether every measurement's satellites stand at least mask degrees above
// the horizon of position: a position one of them cannot see sent nothing.
bool visibleToAll(std::span<const WeightedMeasurement> measurements, const GeoPoint &position, double mask) {
    const EcefVector at = geoToEcef(position);
    return std::all_of(measurements.begin(), measurements.end(), [&](const WeightedMeasurement &m) {
        const Geometry &g = m.tdoa.geometry;
        return aboveMask(elevation(position, at, g.p1), mask) && aboveMask(elevation(position, at, g.p2), mask);
    });
}

// Whether the solve ends a and b are one minimum: within kSameMinimum, or
// within kSameMinimumSigmas of a's ellipse (on a's horizontal plane).
bool sameMinimum(const MultiSolve &a, const MultiSolve &b) {
    if (metresBetween(a.position, b.position) < kSameMinimum) return true;
    const HorizontalFrame frame = horizontalFrame(a.position);
    const EcefVector delta = minus(geoToEcef(b.position), geoToEcef(a.position));
    const double east = dot(delta, frame.east), north = dot(delta, frame.north);
    const Symmetric2 &c = a.covariance;
    // d^T C^-1 d <= k^2 with C^-1 = adj(C) / det(C), free of the division.
    const double adjugateForm = c.yy * east * east - 2 * c.xy * east * north + c.xx * north * north;
    return adjugateForm <= kSameMinimumSigmas * kSameMinimumSigmas * (c.xx * c.yy - c.xy * c.xy);
}

// The minima found, each once (the cheaper end of one minimum kept), in the
// order found; the solves run, how many of them met a singular matrix, and
// the residual pairs they evaluated.
struct Search {
    std::vector<MultiSolve> minima;
    int solved = 0, singular = 0;
    long long evaluations = 0;
};

void record(std::vector<MultiSolve> &minima, const MultiSolve &solve) {
    for (MultiSolve &known : minima)
        if (sameMinimum(known, solve)) {
            if (solve.cost < known.cost) known = solve;
            return;
        }
    minima.push_back(solve);
}

// A solve over measurements from start; its end, unless singular or below
// the mask, recorded as a minimum and returned.
std::optional<GeoPoint> solveAndRecord(std::span<const WeightedMeasurement> measurements, const GeoPoint &start,
                                       double mask, Search &search) {
    const MultiSolve solve = solveFrom(measurements, start);
    // The visibility check evaluates every measurement once more.
    search.evaluations += static_cast<long long>(solve.sweeps + 1) * static_cast<long long>(measurements.size());
    if (solve.status == TWOSTAR_MULTI_SINGULAR) ++search.singular;
    if (solve.status == TWOSTAR_MULTI_SINGULAR || !visibleToAll(measurements, solve.position, mask))
        return std::nullopt;
    record(search.minima, solve);
    return solve.position;
}

// Solves over the measurements fixed alone, from their candidates, crowded
// first, skipping those a minimum already explains; kMaxStarts at most.
Search searchMinima(std::span<const WeightedMeasurement> fixed, std::span<const Candidate> candidates,
                    double mask) {
    Search search;
    std::vector<bool> explained(candidates.size(), false);
    for (const std::size_t i : crowdedFirst(candidates, fixed)) {
        if (explained[i]) continue;
        if (search.solved == kMaxStarts) break;
        ++search.solved;
        markSameStart(candidates, candidates[i].point, explained);
        const std::optional<GeoPoint> end = solveAndRecord(fixed, candidates[i].point, mask, search);
        if (!end) continue;
        markAgreeing(candidates, fixed, *end, explained);
        search.evaluations += static_cast<long long>(fixed.size());
    }
    return search;
}

// The minima of the search over the measurements fixed alone, each solved
// again over all measurements from where it ended: where those are all, the
// search's own.
Search refined(const Search &coarse, std::span<const WeightedMeasurement> all, std::size_t fixedCount,
               double mask) {
    if (fixedCount == all.size()) return coarse;
    Search search = coarse;
    search.minima.clear();
    for (const MultiSolve &m : coarse.minima) solveAndRecord(all, m.position, mask, search);
    return search;
}

// The best minimum and the runner-up, if any: by cost, the first found
// among equals; but where every measurement is one record (given once or
// copied), in the order found, which is TwoStar_FIXS's: both crossings of one
// record fit it exactly, and their costs differ only by rounding.
struct Ranking {
    std::size_t best;
    std::optional<std::size_t> second;
};

Ranking ranked(const std::vector<MultiSolve> &minima, bool oneRecord) {
    if (oneRecord) return {0, minima.size() > 1 ? std::optional<std::size_t>(1) : std::nullopt};
    Ranking r = {0, std::nullopt};
    for (std::size_t i = 1; i < minima.size(); ++i) {
        if (minima[i].cost < minima[r.best].cost) {
            r.second = r.best;
            r.best = i;
        } else if (!r.second || minima[i].cost < minima[*r.second].cost) {
            r.second = i;
        }
    }
    return r;
}

// Were the emitter at the second minimum, its cost would be chi-square with
// dof degrees of freedom, and the difference, the cost of the best being at
// least 0, no larger: a difference beyond the 1 - kAmbiguityLevel quantile
// rules the second out with an error below kAmbiguityLevel, one within it
// does not. The difference is taken in magnitude for one record, whose
// minima come in the order found. With no degree of freedom both crossings
// of the one measurement fit exactly: they always are ambiguous.
bool ambiguous(double bestCost, double secondCost, int dof) {
    return dof == 0 || std::fabs(secondCost - bestCost) <= chiSquareUpperQuantile(kAmbiguityLevel, dof);
}

// The record of a minimum, with the fit of every distinct measurement there.
MultiFix report(std::span<const WeightedMeasurement> measurements, const MultiSolve &solve, int status,
                int candidates, int dof, std::vector<MeasurementFit> &fits) {
    double outliers = 0;
    fits.clear();
    for (const WeightedMeasurement &m : measurements) {
        fits.push_back(fitAt(m, solve.position));
        outliers += m.copies * fits.back().outlier;
    }
    const ErrorEllipse ellipse = ellipseOf(solve.covariance);
    return {.position = solve.position,
            .semiMajor = ellipse.semiMajor,
            .semiMinor = ellipse.semiMinor,
            .orientation = ellipse.orientation,
            .cep50 = cep50(ellipse.semiMajor, ellipse.semiMinor),
            .covarianceEast = solve.covariance.xx,
            .covarianceNorth = solve.covariance.yy,
            .covarianceEastNorth = solve.covariance.xy,
            .cost = solve.cost,
            .degreesOfFreedom = dof,
            .pValue = chiSquareUpperTail(solve.cost, dof),
            .outliers = static_cast<int>(outliers),
            .candidates = candidates,
            .iterations = solve.iterations,
            .status = status};
}

}  // namespace

MultiFix unresolvedMulti(int status) {
    return {.position = {kNoSolution, kNoSolution, kNoSolution},
            .semiMajor = kInfinity,
            .semiMinor = kInfinity,
            .orientation = 0,
            .cep50 = kInfinity,
            .covarianceEast = kInfinity,
            .covarianceNorth = kInfinity,
            .covarianceEastNorth = 0,
            .cost = kInfinity,
            .degreesOfFreedom = 0,
            .pValue = 0,
            .outliers = 0,
            .candidates = 0,
            .iterations = 0,
            .status = status};
}

MeasurementFit unresolvedFit() { return {kInfinity, kInfinity, kInfinity, kInfinity, 0}; }

Combination combine(std::span<const Measurement> measurements, const FixSettings &settings,
                    std::span<MeasurementFit> fits) {
    std::fill(fits.begin(), fits.end(), unresolvedFit());
    const bool valid = !measurements.empty() && measurements.size() <= TWOSTAR_MULTI_MAX_MEASUREMENTS &&
                       usableSettings(settings) &&
                       std::all_of(measurements.begin(), measurements.end(),
                                   [](const Measurement &m) { return weightable(m.sigmas); });
    if (!valid) return {unresolvedMulti(TWOSTAR_MULTI_INVALID_INPUT), unresolvedMulti(TWOSTAR_MULTI_INVALID_INPUT), 0};

    const DistinctMeasurements distinct = distinctMeasurements(measurements);
    std::vector<WeightedMeasurement> models;
    models.reserve(distinct.first.size());
    for (std::size_t d = 0; d < distinct.first.size(); ++d)
        models.push_back(weighted(measurements[distinct.first[d]], distinct.copies[d]));
    const std::span<const WeightedMeasurement> all(models.data(), models.size());
    const SingleFixes single = singleFixes(measurements, distinct, settings);
    std::vector<WeightedMeasurement> fixed;
    for (const std::size_t d : single.fixed) fixed.push_back(models[d]);
    const double mask = settings.elevationMask;
    const Search search = refined(searchMinima({fixed.data(), fixed.size()},
                                               {single.candidates.data(), single.candidates.size()}, mask),
                                  all, fixed.size(), mask);

    MultiFix none = unresolvedMulti(search.solved > 0 && search.singular == search.solved
                                        ? TWOSTAR_MULTI_SINGULAR
                                        : TWOSTAR_MULTI_NO_CANDIDATE);
    none.candidates = search.solved;
    if (search.minima.empty()) return {none, none, search.evaluations};

    const int dof = degreesOfFreedom(measurements.size());
    const Ranking ranking = ranked(search.minima, models.size() == 1);
    const MultiSolve &best = search.minima[ranking.best];
    const MultiSolve *second = ranking.second ? &search.minima[*ranking.second] : nullptr;
    const bool unsure = second && ambiguous(best.cost, second->cost, dof);
    const auto statusOf = [unsure](const MultiSolve &m) { return unsure ? TWOSTAR_MULTI_AMBIGUOUS : m.status; };
    // Each report evaluates every distinct measurement once more.
    std::vector<MeasurementFit> bestFits, secondFits;
    Combination c = {report(all, best, statusOf(best), search.solved, dof, bestFits), none,
                     search.evaluations + static_cast<long long>(all.size())};
    for (std::size_t i = 0; i < fits.size(); ++i) fits[i] = bestFits[distinct.of[i]];
    if (!second) {
        c.alternative.status = TWOSTAR_MULTI_NO_CANDIDATE;
        return c;
    }
    c.alternative = report(all, *second, statusOf(*second), search.solved, dof, secondFits);
    c.evaluations += static_cast<long long>(all.size());
    return c;
}

}  // namespace twostar
