/*
 * Prepares the starting points of a combined solve and flags those that need no solve of their
 * own. Bitwise copies are folded first, a spread of the distinct records is solved alone, and the
 * resulting points are ranked by crowding; the two marking functions then set flags in the
 * caller's vector, which runs parallel to the candidates. A candidate's measurement indexes the
 * records fixed alone, not the input, so the weighted measurements passed in later must stand in
 * the order of SingleFixes::fixed.
 */
#include "multi/candidates.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <string_view>
#include <unordered_set>

#include "fix/locate.h"
#include "models/vector3.h"

namespace twostar {

namespace {

// A Measurement holds doubles only, so its bytes are its value: equal bytes,
// equal results. The library's own record, hasher and equality keep the hash
// table's code out of the shared library's exports.
struct Record {
    const Measurement *measurement;
    // Left out of hash and equality, so a copy finds the stored record whatever index it is
    // offered with.
    std::size_t distinct;  // the index of its distinct record
};

struct RecordHash {
    std::size_t operator()(const Record &r) const {
        return std::hash<std::string_view>()({reinterpret_cast<const char *>(r.measurement), sizeof(Measurement)});
    }
};

// Bytes keep 0.0 and -0.0 apart and match a NaN with an identical NaN, where == would do the
// opposite. The hash must read the same bytes.
struct SameRecord {
    bool operator()(const Record &a, const Record &b) const {
        return std::memcmp(a.measurement, b.measurement, sizeof(Measurement)) == 0;
    }
};

bool hasVisiblePoint(const FixSolution &s) {
    return s.status == TWOSTAR_FIX_FOUND || s.status == TWOSTAR_FIX_NOT_CONVERGED;
}

}  // namespace

double metresBetween(const GeoPoint &a, const GeoPoint &b) {
    return lengthForward(minus(geoToEcef(a), geoToEcef(b)));
}

DistinctMeasurements distinctMeasurements(std::span<const Measurement> measurements) {
    DistinctMeasurements d;
    d.of.reserve(measurements.size());
    std::unordered_set<Record, RecordHash, SameRecord> seen;
    seen.reserve(measurements.size());
    for (std::size_t i = 0; i < measurements.size(); ++i) {
        // For a copy, insert changes nothing and at leads to the first occurrence. Records A, B, A
        // give first {0, 1}, copies {2, 1} and of {0, 1, 0}.
        const auto [at, added] = seen.insert({&measurements[i], d.first.size()});
        if (added) {
            d.first.push_back(i);
            d.copies.push_back(0);
        }
        d.copies[at->distinct] += 1;
        d.of.push_back(at->distinct);
    }
    return d;
}

SingleFixes singleFixes(std::span<const Measurement> measurements, const DistinctMeasurements &distinct,
                        const FixSettings &settings) {
    const std::size_t count = distinct.first.size(), fixes = std::min(count, kMaxSingleFixes);
    SingleFixes s;
    for (std::size_t k = 0; k < fixes; ++k) {
        // As count is at least fixes, the indices rise without repeats: 1000 distinct records give
        // 0, 3, 7 ... 996, and up to 256 give k itself.
        s.fixed.push_back(k * count / fixes);
        const FixReport report = visibleFirst(locate(measurements[distinct.first[s.fixed.back()]], settings));
        // Both solutions are pushed one after the other, the grouping markAgreeing relies on.
        for (const FixSolution *solution : {&report.primary, &report.secondary})
            if (hasVisiblePoint(*solution)) s.candidates.push_back({{solution->point.lon, solution->point.lat, 0}, k});
    }
    return s;
}

std::vector<std::size_t> crowdedFirst(std::span<const Candidate> candidates,
                                      std::span<const WeightedMeasurement> fixed) {
    // At most 2 kMaxSingleFixes candidates: every pair is cheap.
    std::vector<double> crowd(candidates.size(), 0);
    // A candidate counts itself too. Two close together with one copy each score 2, a lone one
    // with five copies scores 5 and goes first.
    for (std::size_t i = 0; i < candidates.size(); ++i)
        for (const Candidate &other : candidates)
            if (metresBetween(candidates[i].point, other.point) <= kNeighbourhood)
                crowd[i] += fixed[other.measurement].copies;
    std::vector<std::size_t> order(candidates.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.data(), order.data() + order.size(), [&crowd](std::size_t a, std::size_t b) {
        // std::sort is not stable; the index decides ties and keeps the order reproducible.
        return crowd[a] > crowd[b] || (crowd[a] == crowd[b] && a < b);
    });
    return order;
}

void markSameStart(std::span<const Candidate> candidates, const GeoPoint &start, std::vector<bool> &explained) {
    for (std::size_t i = 0; i < candidates.size(); ++i)
        if (metresBetween(candidates[i].point, start) < kSameStart) explained[i] = true;
}

void markAgreeing(std::span<const Candidate> candidates, std::span<const WeightedMeasurement> fixed,
                  const GeoPoint &position, std::vector<bool> &explained) {
    // Candidates come grouped by measurement: one run of one or two each.
    for (std::size_t run = 0; run < candidates.size();) {
        std::size_t end = run + 1;
        while (end < candidates.size() && candidates[end].measurement == candidates[run].measurement) ++end;
        const MeasurementFit fit = fitAt(fixed[candidates[run].measurement], position);
        // Normalised residuals of 3 and 4 give exactly 25 and still agree; a NaN fails and marks
        // nothing.
        if (fit.tdoaNormalised * fit.tdoaNormalised + fit.fdoaNormalised * fit.fdoaNormalised <= kAgreement) {
            // Only one candidate of the run is marked, so the measurement's other solution can
            // still start a solve.
            std::size_t nearest = run;
            for (std::size_t i = run + 1; i < end; ++i)
                if (metresBetween(candidates[i].point, position) < metresBetween(candidates[nearest].point, position))
                    nearest = i;
            explained[nearest] = true;
        }
        run = end;
    }
}

}  // namespace twostar
