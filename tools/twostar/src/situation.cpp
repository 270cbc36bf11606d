/*
 * Turns a scenario, its traced lines and its fix into a Situation, the one record with all there
 * is to show. Each line's rows are joined into branches at that line's own row step, and the
 * sites, true emitter and solutions become one list of places. The scenario-only makeSituation
 * traces and fixes first, then hands over to the other overload. Whereabouts stay empty until
 * nameFixes is called on the finished Situation.
 */
#include "situation.h"

namespace twostar::cli {

TracedLine makeTdoaLine(const std::vector<CountedRow> &rows) {
    return {"tdoa", "time-difference line", static_cast<int>(rows.size()),
            joinBranches(rows, kTdoaRowStepDegrees)};
}

TracedLine makeFdoaLine(const std::vector<CountedRow> &rows) {
    return {"fdoa", "frequency-difference line", static_cast<int>(rows.size()),
            joinBranches(rows, kFdoaRowStepDegrees)};
}

std::vector<Place> placesOf(const Scenario &s, const Fix &fix) {
    std::vector<Place> places = {{PlaceKind::station, "station 1", s.station1},
                                 {PlaceKind::station, "station 2", s.station2},
                                 {PlaceKind::reference, "reference", s.refSite}};
    // Numbered from 2, since refSite already stands in the list as plain "reference":
    // references[0] becomes "reference 2".
    for (std::size_t i = 0; i < s.references.size(); ++i)
        places.push_back({PlaceKind::reference, "reference " + std::to_string(i + 2), s.references[i].site});
    if (s.emitter) places.push_back({PlaceKind::emitter, "true emitter", *s.emitter});
    // A solution that does not exist gets no place, so readers must look for a fix by its kind and
    // not by its position in the list.
    if (fix.primary)
        places.push_back({PlaceKind::primaryFix, "primary fix", *fix.primary, fix.primaryQuality, fix.report.primary});
    if (fix.secondary)
        places.push_back(
            {PlaceKind::secondaryFix, "secondary fix", *fix.secondary, fix.secondaryQuality, fix.report.secondary});
    return places;
}

Situation makeSituation(const Scenario &scenario, const Lines &lines, const Fix &fix) {
    return {scenario.description, searchAreaOf(scenario), makeTdoaLine(lines.tdoa),
            makeFdoaLine(lines.fdoa), placesOf(scenario, fix)};
}

Situation makeSituation(const Scenario &scenario) {
    return makeSituation(scenario, traceLines(scenario, searchAreaOf(scenario)), computeFix(scenario, kHorizonDegrees));
}

// A singleFix does not count here, so nameFixes leaves such places without whereabouts.
bool isFix(PlaceKind kind) { return kind == PlaceKind::primaryFix || kind == PlaceKind::secondaryFix; }

void nameFixes(Situation &situation, const Gazetteer &gazetteer) {
    for (Place &place : situation.places)
        if (isFix(place.kind)) place.whereabouts = gazetteer.whereabouts(place.point);
}

const char *kindName(PlaceKind kind) {
    switch (kind) {
        case PlaceKind::station: return "station";
        case PlaceKind::reference: return "reference";
        case PlaceKind::primaryFix: return "primaryFix";
        case PlaceKind::secondaryFix: return "secondaryFix";
        case PlaceKind::emitter: return "emitter";
        case PlaceKind::singleFix: return "singleFix";
    }
    return "";
}

}  // namespace twostar::cli
