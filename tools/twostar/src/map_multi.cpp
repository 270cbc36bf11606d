/*
 * Turns several measurements and their combined solution into what a map draws. multiMapOf takes
 * the area, stations and reference from the first measurement, traces each measurement's lines and
 * computes its own fix, adds the combined fix from combinedPlaces, and last derives the extent. A
 * second situation gathers all the lines for that extent alone, while the lines to be drawn stay
 * separate by measurement.
 */
#include "map_multi.h"

#include <cmath>

#include "map_layout.h"

namespace twostar::cli {

namespace {

// Carries over the ellipse and CEP50 and leaves the other fields zero. A single infinite or NaN
// axis or radius marks the whole quality as not finite.
FixQuality qualityOf(const MultiFix &f) {
    FixQuality q{};
    q.semiMajor = f.semiMajor;
    q.semiMinor = f.semiMinor;
    q.orientation = f.orientation;
    q.cep50 = f.cep50;
    const bool finite = std::isfinite(f.semiMajor) && std::isfinite(f.semiMinor) && std::isfinite(f.cep50);
    q.status = finite ? TWOSTAR_QUALITY_OK : TWOSTAR_QUALITY_NOT_FINITE;
    return q;
}

}  // namespace

std::vector<Place> combinedPlaces(const MultiResult &result) {
    std::vector<Place> places;
    if (hasPosition(result.fix))
        places.push_back({PlaceKind::primaryFix, "combined fix", result.fix.position, qualityOf(result.fix)});
    if (result.fix.status == TWOSTAR_MULTI_AMBIGUOUS && hasPosition(result.alternative))
        places.push_back({PlaceKind::secondaryFix, "other position", result.alternative.position,
                          qualityOf(result.alternative)});
    return places;
}

MultiMap multiMapOf(const MultiScenario &multi, const MultiResult &result) {
    MultiMap map;
    Situation &s = map.situation;
    // There has to be at least one scenario: front() of an empty vector is undefined.
    const Scenario &first = multi.scenarios.front();
    s.title = multi.description.empty() ? "combined fix of " + std::to_string(multi.scenarios.size()) + " measurements"
                                        : multi.description;
    s.area = searchAreaOf(first);
    s.tdoa = makeTdoaLine({});
    s.fdoa = makeFdoaLine({});
    s.places = {{PlaceKind::station, "station 1", first.station1},
                {PlaceKind::station, "station 2", first.station2},
                {PlaceKind::reference, "reference", first.refSite}};
    if (multi.emitter) s.places.push_back({PlaceKind::emitter, "true emitter", *multi.emitter});
    Situation everything = s;  // for the extent: every measurement's lines as one
    for (std::size_t i = 0; i < multi.scenarios.size(); ++i) {
        const Scenario &scenario = multi.scenarios[i];
        const Lines lines = traceLines(scenario, searchAreaOf(scenario));
        map.lines.push_back({makeTdoaLine(lines.tdoa), makeFdoaLine(lines.fdoa)});
        // Both kinds of line go into the tdoa branches, since here only their positions matter,
        // for the extent.
        for (const TracedLine *line : {&map.lines.back().first, &map.lines.back().second})
            everything.tdoa.branches.insert(everything.tdoa.branches.end(), line->branches.begin(), line->branches.end());
        const Fix fix = computeFix(scenario, result.elevationMaskDegrees);
        if (fix.primary)
            s.places.push_back({PlaceKind::singleFix, "measurement " + std::to_string(i + 1) + "'s fix", *fix.primary});
    }
    for (Place &place : combinedPlaces(result)) s.places.push_back(std::move(place));
    // Copied again, because the fixes joined s.places after everything was made.
    everything.places = s.places;
    map.extent = mapExtent(inAreaFrame(everything));
    return map;
}

}  // namespace twostar::cli
