// Everything the line files and the map show: the traced lines joined into
// branches, the fix, and the named places.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "branches.h"
#include "gazetteer.h"
#include "scenario.h"
#include "solve.h"

namespace twostar::cli {

struct TracedLine {
    std::string id;    // "tdoa" or "fdoa"
    std::string name;  // for people: "time-difference line"
    int rowCount = 0;
    std::vector<Branch> branches;
};

// singleFix: the fix of one measurement of many, on the map of their combined fix.
enum class PlaceKind { station, reference, primaryFix, secondaryFix, emitter, singleFix };

struct Place {
    PlaceKind kind;
    std::string name;
    GeoPoint point;
    std::optional<FixQuality> quality = std::nullopt;  // of a fix, when the scenario gives standard deviations
    std::optional<FixSolution> solution = std::nullopt;  // of a fix: its status, residuals and passes
    std::optional<Whereabouts> whereabouts = std::nullopt;  // of a fix, when named
};

struct Situation {
    std::string title;
    SearchArea area{};
    TracedLine tdoa, fdoa;
    std::vector<Place> places;
};

TracedLine makeTdoaLine(const std::vector<CountedRow> &rows);
TracedLine makeFdoaLine(const std::vector<CountedRow> &rows);

// Stations, reference, the fixes that exist and the true emitter if known.
std::vector<Place> placesOf(const Scenario &scenario, const Fix &fix);

// Traces both lines in the scenario's area and computes the fix.
Situation makeSituation(const Scenario &scenario);
Situation makeSituation(const Scenario &scenario, const Lines &lines, const Fix &fix);

const char *kindName(PlaceKind kind);

bool isFix(PlaceKind kind);

// Names the country and nearest populated place of each fix.
void nameFixes(Situation &situation, const Gazetteer &gazetteer);

}  // namespace twostar::cli
