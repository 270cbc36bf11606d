/*
 * Writes a computed fix as a JSON object or as labelled lines of text, and holds the formatting
 * helpers both need. fixToJson and fixToText take the same fix, scenario and settings; the first
 * assembles its entries from the helpers returning Json, the second mainly from solutionLines and
 * statusText. Both scale ellipses through ellipseScale, so the two formats agree at a given
 * confidence. Nothing here keeps state between calls: the optional parts of the fix, scenario and
 * settings decide which entries appear.
 */
#include "fix_report.h"

#include <cmath>
#include <cstdio>
#include <tuple>

#include "calibration_report.h"
#include "models/visibility.h"
#include "scenario_json.h"

namespace twostar::cli {

namespace {

// Keeps the key in the output with a null value when there is no point, so a reader finds it
// either way.
Json pointOrNull(const std::optional<GeoPoint> &point) { return point ? toJson(*point) : Json(nullptr); }

Json distanceOrNull(const std::optional<GeoPoint> &point, const GeoPoint &emitter) {
    return point ? Json(distanceMeters(*point, emitter)) : Json(nullptr);
}

// The switch has no default; a status it does not list reaches the last return.
const char *missingEllipseReason(int status) {
    switch (status) {
        case TWOSTAR_QUALITY_INVALID_INPUT: return "the input is not valid";
        case TWOSTAR_QUALITY_NOT_FINITE: return "the models are not finite here";
        case TWOSTAR_QUALITY_FLAT_RESIDUAL: return "a residual does not change along the surface (satellites at rest?)";
        case TWOSTAR_QUALITY_PARALLEL_LINES: return "the lines run parallel here";
    }
    return "the library gave no reason";
}

// What to change when there is no primary solution, by its status.
const char *adviceFor(int primaryStatus) {
    // A status not listed here gives an empty string, which fixToJson and fixToText write as it
    // stands.
    switch (primaryStatus) {
        case TWOSTAR_FIX_NO_LINE: return "give the scenario a \"searchArea\" or \"grid\" that holds the emitter";
        case TWOSTAR_FIX_SINGULAR: return "give the scenario a \"grid\" with finer steps around the emitter";
        case TWOSTAR_FIX_INVALID_INPUT: return "check the scenario's measurements, carriers and deviations";
        case TWOSTAR_FIX_NOT_VISIBLE:
            return "neither solution is seen by both satellites above the elevation mask: lower --elevation-mask, or "
                   "give the scenario a \"grid\" that holds the emitter";
    }
    return "";
}

// Wording for people; sourceName gives the short names that go into JSON. A new GridSource needs a
// case in both, or they return an empty string.
const char *sourceText(GridSource source) {
    switch (source) {
        case GridSource::grid: return "the scenario's grid";
        case GridSource::searchArea: return "the scenario's searchArea";
        case GridSource::standard: return "the standard grid: the scenario gives neither grid nor searchArea";
    }
    return "";
}

const char *sourceName(GridSource source) {
    switch (source) {
        case GridSource::grid: return "grid";
        case GridSource::searchArea: return "searchArea";
        case GridSource::standard: return "standard";
    }
    return "";
}

// A solution that the searched grid could have held: not the primary again.
bool missingFromGrid(const FixSolution &s) { return !hasPoint(s) && s.status != TWOSTAR_FIX_SAME_AS_PRIMARY; }

// "semi-axes ..., major axis ...; CEP50 ...; lines cross at 41.2°", or why there is no ellipse.
std::string ellipseText(const FixQuality &q, double scale) {
    // A quality can be present and still hold no ellipse; its status then explains why instead of
    // axes being printed.
    if (q.status != TWOSTAR_QUALITY_OK) return std::string("none: ") + missingEllipseReason(q.status);
    // Only the semi-axes grow with the confidence. CEP50 has its own fixed probability, and the
    // bearing and crossing angle are the same at any scale.
    return ellipseAxesText(q.semiMajor * scale, q.semiMinor * scale, q.orientation, q.cep50) +
           format("; lines cross at %.1f°", q.crossingAngle);
}

// "satellite 2 stands at 3.2°", "satellites 1 and 2 stand at -3.2° and -4.0°": those below the mask.
std::string belowMaskText(const Elevations &e, double mask) {
    // Expects at least one satellite below the mask: with both above it, the last line would still
    // name satellite 2. statusText calls it only for a solution that is not visible.
    const bool first = !aboveMask(e.sat1, mask), second = !aboveMask(e.sat2, mask);
    if (first && second) return format("satellites 1 and 2 stand at %.1f° and %.1f°", e.sat1, e.sat2);
    return first ? format("satellite 1 stands at %.1f°", e.sat1) : format("satellite 2 stands at %.1f°", e.sat2);
}

// "found after 6 passes; final residuals 1.6e-08 m, 7.1e-15 Hz", or why there is no point; of a point not
// visible, which satellite cannot see it.
std::string statusText(const FixSolution &s, const Scenario &scenario, double mask) {
    // Builds up to three parts: the status, the satellites too low, then passes and residuals.
    // With a mask of 5 and satellite 1 at 3.2 it begins "not visible (satellite 1 stands at 3.2°
    // there, below the elevation mask of 5°)".
    std::string text = fixStatusText(s.status);
    if (s.status == TWOSTAR_FIX_NOT_VISIBLE)
        text += " (" + belowMaskText(elevationsAt(scenario, s.point), mask) +
                format(" there, below the elevation mask of %g°)", mask);
    // Passes and residuals are printed only for a solution that has a point.
    if (!hasPoint(s)) return text;
    // The text stays under 70 characters even with the longest numbers, as %.2g takes at most 9,
    // so nothing is cut.
    char rest[128];
    std::snprintf(rest, sizeof rest, " after %d passes; final residuals %.2g m, %.2g Hz", s.passes, s.tdoaResidual,
                  s.fdoaResidual);
    return text + rest;
}

// Writes one solution's block. The label brings its own padding to 15 columns, the width the
// indented rows below it also use; a new row must keep that width for the values to line up.
std::string solutionLines(const char *label, const std::optional<GeoPoint> &point, const FixSolution &solution,
                          const std::optional<FixQuality> &quality, const Scenario &scenario, double mask,
                          const ReportSettings &settings) {
    const std::optional<GeoPoint> &emitter = scenario.emitter;
    std::string lines = label;
    // Without a point there is no place, distance or ellipse to give, so the block is just "none"
    // and the reason.
    if (!point) return lines + "none\n  status       " + statusText(solution, scenario, mask) + "\n";
    // A height of -1e-9 m is 0.0 m, not -0.0 m.
    lines += latLonText(*point) + format(", height %.1f m", std::fabs(point->height) < 0.05 ? 0.0 : point->height);
    if (emitter) lines += ", " + distanceText(distanceMeters(*point, *emitter)) + " from the true emitter";
    lines += "\n";
    if (settings.gazetteer) lines += "  where        " + whereaboutsText(settings.gazetteer->whereabouts(*point)) + "\n";
    if (quality) lines += ellipseLabel(settings) + ellipseText(*quality, ellipseScale(settings)) + "\n";
    return lines + "  status       " + statusText(solution, scenario, mask) + "\n";
}

// The confidence goes out beside the scaled axes, since they mean nothing without it; with none
// given it is the 1-sigma probability and the scale is 1. The CEP50 is not scaled.
Json qualityToJson(const FixQuality &q, const ReportSettings &settings) {
    const double scale = ellipseScale(settings);
    return {{"status", TwoStar_NAME(TWOSTAR_STATUS_QUALITY, q.status)},
            {"tdoaResidualMeters", finiteOrNull(q.tdoaResidual)},
            {"fdoaResidualHertz", finiteOrNull(q.fdoaResidual)},
            {"crossingAngleDegrees", q.crossingAngle},
            {"confidence", settings.confidence.value_or(kOneSigmaConfidence)},
            {"semiMajorMeters", finiteOrNull(q.semiMajor * scale)},
            {"semiMinorMeters", finiteOrNull(q.semiMinor * scale)},
            {"majorAxisBearingDegrees", q.orientation},
            {"cep50Meters", finiteOrNull(q.cep50)}};
}

Json qualityOrNull(const std::optional<FixQuality> &quality, const ReportSettings &settings) {
    return quality ? qualityToJson(*quality, settings) : Json(nullptr);
}

Json solutionToJson(const FixSolution &s) {
    return {{"status", TwoStar_NAME(TWOSTAR_STATUS_FIX, s.status)},
            {"tdoaResidualMeters", finiteOrNull(s.tdoaResidual)},
            {"fdoaResidualHertz", finiteOrNull(s.fdoaResidual)},
            {"passes", s.passes}};
}

Json whereaboutsOrNull(const std::optional<GeoPoint> &point, const Gazetteer &gazetteer) {
    return point ? whereaboutsToJson(gazetteer.whereabouts(*point)) : Json(nullptr);
}

// Adds the origin of the grid and the mask to the grid's own JSON object, so one entry tells what
// was searched and under which limit.
Json searchedToJson(const SearchedGrid &searched, double mask) {
    Json j = toJson(searched.grid);
    j["source"] = sourceName(searched.source);
    j["elevationMaskDegrees"] = mask;
    return j;
}

// "latitudes -60..60, longitudes 0..150, steps 0.1° and 0.3° (the scenario's grid)"
std::string searchedText(const SearchedGrid &s) {
    return areaText(s.grid.area) + format(", steps %g° and %g°", s.grid.tdoaStep, s.grid.fdoaStep) + " (" +
           sourceText(s.source) + ")";
}

}  // namespace

// Covers each status listed, and "unknown" for one that is not. statusText appends details to this
// text, so it carries no full stop.
const char *fixStatusText(int status) {
    switch (status) {
        case TWOSTAR_FIX_FOUND: return "found";
        case TWOSTAR_FIX_NO_LINE: return "no line: a line has no row in the grid's area";
        case TWOSTAR_FIX_NO_SECOND_CROSSING: return "no second crossing";
        case TWOSTAR_FIX_SINGULAR: return "singular: the refinement broke down";
        case TWOSTAR_FIX_NOT_CONVERGED: return "not converged";
        case TWOSTAR_FIX_INVALID_INPUT: return "invalid input";
        case TWOSTAR_FIX_NOT_VISIBLE: return "not visible";
        case TWOSTAR_FIX_SAME_AS_PRIMARY: return "the same point as the primary";
    }
    return "unknown";
}

// An empty country means the point is at sea: null here, "at sea" in whereaboutsText. The nearest
// place has a country of its own, which may differ from the point's.
Json whereaboutsToJson(const Whereabouts &w) {
    return {{"country", w.country.empty() ? Json(nullptr) : Json(w.country)},
            {"nearestPlace",
             {{"name", w.nearest.name},
              {"country", w.nearest.country},
              {"lonDegrees", w.nearest.lon},
              {"latDegrees", w.nearest.lat},
              {"distanceMeters", w.nearestMeters}}}};
}

std::string whereaboutsText(const Whereabouts &w) {
    // A point without a country, 12300 m from its nearest place, reads "at sea; 12.30 km from
    // ...", then the place's name and its country in brackets.
    return (w.country.empty() ? std::string("at sea") : "in " + w.country) + "; " + distanceText(w.nearestMeters) +
           " from " + w.nearest.name + " (" + w.nearest.country + ")";
}

double ellipseScale(const ReportSettings &settings) {
    // For two-dimensional normal errors, the ellipse k times the 1-sigma one holds the position
    // with probability 1 - exp(-k²/2); this solves for k. 0.5 gives 1.177 and 0.95 gives 2.448.
    // The confidence must be above 0 and below 1, as requireConfidence demands: at 1 the result is
    // infinite. log1p keeps precision for small values.
    return settings.confidence ? std::sqrt(-2 * std::log1p(-*settings.confidence)) : 1;
}

// The fixed label is padded by hand because σ takes two bytes in UTF-8 and %-12s counts bytes.
// "95% ellipse" is padded to 12; a longer one such as "99.9% ellipse" widens the column rather
// than being cut.
std::string ellipseLabel(const ReportSettings &settings) {
    if (!settings.confidence) return "  1σ ellipse   ";
    char label[32];
    std::snprintf(label, sizeof label, "  %-12s ", format("%g%% ellipse", *settings.confidence * 100).c_str());
    return label;
}

std::string ellipseAxesText(double semiMajor, double semiMinor, double orientation, double cep50) {
    return "semi-axes " + distanceText(semiMajor) + " and " + distanceText(semiMinor) +
           format(", major axis %.1f° clockwise from north; CEP50 ", orientation) + distanceText(cep50);
}

// The pattern may hold at most two conversions, both for doubles; with one, printf ignores b. Text
// beyond 95 bytes is cut, and ° counts as two.
std::string format(const char *pattern, double a, double b) {
    char text[96];
    std::snprintf(text, sizeof text, pattern, a, b);
    return text;
}

// Switches units at 10 km: 9999.9 gives "9999.9 m" and 10000 gives "10.00 km".
std::string distanceText(double metres) {
    return metres < 1e4 ? format("%.1f m", metres) : format("%.2f km", metres / 1000);
}

// JSON has no way to write infinity or NaN, so those become null.
Json finiteOrNull(double value) { return std::isfinite(value) ? Json(value) : Json(nullptr); }

// The sign becomes a letter: -33.8688, 151.2093 reads "33.8688°S 151.2093°E". Zero counts as north
// and east.
std::string latLonText(const GeoPoint &p) {
    return format("%.4f°", std::fabs(p.lat)) + (p.lat < 0 ? "S " : "N ") + format("%.4f°", std::fabs(p.lon)) +
           (p.lon < 0 ? "W" : "E");
}

std::string areaText(const SearchArea &a) {
    return format("latitudes %g..%g, ", a.latMin, a.latMax) + format("longitudes %g..%g", a.lonMin, a.lonMax);
}

// Starting from an array makes no findings come out as [] rather than null.
Json checksToJson(const std::vector<ScenarioFinding> &findings) {
    Json checks = Json::array();
    for (const ScenarioFinding &f : findings) checks.push_back(toJson(f));
    return checks;
}

std::string warningLines(const std::vector<ScenarioFinding> &warnings) {
    std::string lines;
    for (const ScenarioFinding &w : warnings) lines += "warning        " + findingText(w) + "\n";
    return lines;
}

namespace {

// Tells where a state came from: without an orbit it was given directly; an orbit without a TLE
// counts as an ephemeris file.
const char *orbitKind(const std::optional<SatelliteOrbit> &orbit) {
    return !orbit ? "state" : orbit->tle ? "tle" : "ephemerisFile";
}

}  // namespace

// Lists both satellites even when only one has an orbit; "from" tells them apart. The epoch is
// left out when the scenario has none.
Json usedStatesToJson(const Scenario &scenario) {
    Json j = Json::object();
    if (scenario.epochUtcSeconds) j["epochUtc"] = utcText(*scenario.epochUtcSeconds);
    for (const auto &[key, state, orbit] : {std::tuple{"sat1", scenario.sat1, scenario.sat1Orbit},
                                           std::tuple{"sat2", scenario.sat2, scenario.sat2Orbit}})
        j[key] = {{"from", orbitKind(orbit)},
                  {"positionMeters", {state.x, state.y, state.z}},
                  {"velocityMetersPerSecond", {state.vx, state.vy, state.vz}}};
    return j;
}

// Unlike usedStatesToJson this needs an epoch: it is dereferenced in the return without a test.
std::string usedStatesText(const Scenario &scenario) {
    std::string text;
    for (const auto &[key, state, orbit] : {std::tuple{"sat1", scenario.sat1, scenario.sat1Orbit},
                                           std::tuple{"sat2", scenario.sat2, scenario.sat2Orbit}}) {
        const std::string label = std::string(key) + " (" + orbitKind(orbit) + ")";
        char line[200];
        std::snprintf(line, sizeof line, "%-15s%.3f %.3f %.3f m, %.6f %.6f %.6f m/s\n", label.c_str(), state.x, state.y,
                      state.z, state.vx, state.vy, state.vz);
        text += line;
    }
    return "states at      " + utcText(*scenario.epochUtcSeconds) + ", Earth-fixed (ITRF)\n" + text;
}

// One orbit is enough for the states to be reported.
bool hasOrbits(const Scenario &scenario) { return scenario.sat1Orbit || scenario.sat2Orbit; }

Json fixToJson(const Fix &fix, const Scenario &scenario, const std::vector<ScenarioFinding> &warnings, int line,
               const ReportSettings &settings) {
    Json j = {{"line", line}};
    if (scenario.id) j["id"] = toJson(*scenario.id);
    j["checks"] = checksToJson(warnings);
    // Both solutions are present in each record, null without a point, whereas the id, distances,
    // quality, whereabouts, satellites, calibration and advice appear only when there is something
    // to base them on.
    j["primary"] = pointOrNull(fix.primary);
    j["secondary"] = pointOrNull(fix.secondary);
    if (scenario.emitter)
        j["distanceFromEmitterMeters"] = {{"primary", distanceOrNull(fix.primary, *scenario.emitter)},
                                          {"secondary", distanceOrNull(fix.secondary, *scenario.emitter)}};
    // Tied to the standard deviations, not to the solutions: with deviations given, a solution
    // without a quality shows as null.
    if (scenario.standardDeviations)
        j["quality"] = {{"primary", qualityOrNull(fix.primaryQuality, settings)},
                        {"secondary", qualityOrNull(fix.secondaryQuality, settings)}};
    if (settings.gazetteer)
        j["whereabouts"] = {{"primary", whereaboutsOrNull(fix.primary, *settings.gazetteer)},
                            {"secondary", whereaboutsOrNull(fix.secondary, *settings.gazetteer)}};
    j["solutions"] = {{"primary", solutionToJson(fix.report.primary)},
                      {"secondary", solutionToJson(fix.report.secondary)}};
    j["searched"] = searchedToJson(fix.searched, fix.elevationMaskDegrees);
    if (hasOrbits(scenario)) j["satellites"] = usedStatesToJson(scenario);
    if (fix.calibration) j["calibration"] = calibrationToJson(*fix.calibration, fix.referenceFits, scenario);
    // The same test gives fixDocument its exit code, so advice comes exactly when a single fix
    // returns 3.
    if (!isVisiblePoint(fix.report.primary)) j["advice"] = adviceFor(fix.report.primary.status);
    return j;
}

std::string fixToText(const Fix &fix, const Scenario &scenario, const std::vector<ScenarioFinding> &warnings,
                      const ReportSettings &settings) {
    const FixReport &r = fix.report;
    const double mask = fix.elevationMaskDegrees;
    std::string text =
        warningLines(warnings) +
        solutionLines("primary fix    ", fix.primary, r.primary, fix.primaryQuality, scenario, mask, settings) +
        solutionLines("secondary fix  ", fix.secondary, r.secondary, fix.secondaryQuality, scenario, mask, settings);
    if (scenario.emitter) text += "true emitter   " + latLonText(*scenario.emitter) + "\n";
    if (fix.calibration) text += calibrationText(*fix.calibration, fix.referenceFits, scenario);
    // The grid is named only when a larger or finer one might have held a missing solution; a
    // secondary equal to the primary does not count. JSON reports it regardless.
    if (missingFromGrid(r.primary) || missingFromGrid(r.secondary))
        text += "searched       " + searchedText(fix.searched) + "\n";
    if (hasOrbits(scenario)) text += usedStatesText(scenario);
    if (!isVisiblePoint(r.primary)) text += std::string("next           ") + adviceFor(r.primary.status) + "\n";
    return text;
}

}  // namespace twostar::cli
