#include "fix_report.h"

#include <cmath>
#include <cstdio>

#include "scenario_json.h"

namespace twostar::cli {

namespace {

// Both refinements can settle on one crossing; closer than this they did.
constexpr double kSamePointMeters = 1;

Json pointOrNull(const std::optional<GeoPoint> &point) { return point ? toJson(*point) : Json(nullptr); }

Json distanceOrNull(const std::optional<GeoPoint> &point, const GeoPoint &emitter) {
    return point ? Json(distanceMeters(*point, emitter)) : Json(nullptr);
}

const char *statusName(int status) {
    switch (status) {
        case TWOSTAR_QUALITY_OK: return "ok";
        case TWOSTAR_QUALITY_INVALID_INPUT: return "invalidInput";
        case TWOSTAR_QUALITY_NOT_FINITE: return "notFinite";
        case TWOSTAR_QUALITY_FLAT_RESIDUAL: return "flatResidual";
        case TWOSTAR_QUALITY_PARALLEL_LINES: return "parallelLines";
    }
    return "unknown";
}

StatusName fixStatusName(int status) {
    switch (status) {
        case TWOSTAR_FIX_FOUND: return {"found", "found"};
        case TWOSTAR_FIX_NO_LINE: return {"noLine", "no line: a line has no row in the grid's area"};
        case TWOSTAR_FIX_NO_SECOND_CROSSING: return {"noSecondCrossing", "no second crossing"};
        case TWOSTAR_FIX_SINGULAR: return {"singular", "singular: the refinement broke down"};
        case TWOSTAR_FIX_NOT_CONVERGED: return {"notConverged", "not converged"};
        case TWOSTAR_FIX_INVALID_INPUT: return {"invalidInput", "invalid input"};
        case TWOSTAR_FIX_NOT_VISIBLE: return {"notVisible", "not visible: a satellite is below the horizon there"};
        case TWOSTAR_FIX_SAME_AS_PRIMARY: return {"sameAsPrimary", "the primary again: no second crossing"};
    }
    return {"unknown", "unknown"};
}

const char *missingEllipseReason(int status) {
    switch (status) {
        case TWOSTAR_QUALITY_INVALID_INPUT: return "the input is not valid";
        case TWOSTAR_QUALITY_NOT_FINITE: return "the models are not finite here";
        case TWOSTAR_QUALITY_FLAT_RESIDUAL: return "a residual does not change along the surface (satellites at rest?)";
        case TWOSTAR_QUALITY_PARALLEL_LINES: return "the lines run parallel here";
    }
    return "the library gave no reason";
}

// "1523.4 m × 312.4 m, major axis 23.4° clockwise from north; CEP50 1010.2 m;
// lines cross at 41.2°", or why there is no ellipse.
std::string ellipseText(const FixQuality &q) {
    if (q.status != TWOSTAR_QUALITY_OK) return std::string("none: ") + missingEllipseReason(q.status);
    return distanceText(q.semiMajor) + " × " + distanceText(q.semiMinor) +
           format(", major axis %.1f° clockwise from north; CEP50 ", q.orientation) + distanceText(q.cep50) +
           format("; lines cross at %.1f°", q.crossingAngle);
}

// "found after 6 passes; final residuals 1.6e-08 m, 7.1e-15 Hz", or why there is no point.
std::string statusText(const FixSolution &s) {
    std::string text = fixStatusName(s.status).text;
    if (s.status != TWOSTAR_FIX_FOUND && s.status != TWOSTAR_FIX_NOT_CONVERGED && s.status != TWOSTAR_FIX_NOT_VISIBLE)
        return text;
    char rest[128];
    std::snprintf(rest, sizeof rest, " after %d passes; final residuals %.2g m, %.2g Hz", s.passes, s.tdoaResidual,
                  s.fdoaResidual);
    return text + rest;
}

std::string solutionLines(const char *label, const std::optional<GeoPoint> &point, const FixSolution &solution,
                          const std::optional<FixQuality> &quality, const std::optional<GeoPoint> &emitter) {
    std::string lines = label;
    if (!point) return lines + "none\n  status       " + statusText(solution) + "\n";
    lines += latLonText(*point) + format(", height %.1f m", point->height);
    if (emitter) lines += ", " + distanceText(distanceMeters(*point, *emitter)) + " from the true emitter";
    lines += "\n";
    if (quality) lines += "  1σ ellipse   " + ellipseText(*quality) + "\n";
    return lines + "  status       " + statusText(solution) + "\n";
}

Json qualityToJson(const FixQuality &q) {
    return {{"status", statusName(q.status)},
            {"tdoaResidualMeters", finiteOrNull(q.tdoaResidual)},
            {"fdoaResidualHertz", finiteOrNull(q.fdoaResidual)},
            {"crossingAngleDegrees", q.crossingAngle},
            {"semiMajorMeters", finiteOrNull(q.semiMajor)},
            {"semiMinorMeters", finiteOrNull(q.semiMinor)},
            {"majorAxisBearingDegrees", q.orientation},
            {"cep50Meters", finiteOrNull(q.cep50)}};
}

Json qualityOrNull(const std::optional<FixQuality> &quality) {
    return quality ? qualityToJson(*quality) : Json(nullptr);
}

Json solutionToJson(const FixSolution &s) {
    return {{"status", fixStatusName(s.status).json},
            {"tdoaResidualMeters", finiteOrNull(s.tdoaResidual)},
            {"fdoaResidualHertz", finiteOrNull(s.fdoaResidual)},
            {"passes", s.passes}};
}

}  // namespace

std::string format(const char *pattern, double a, double b) {
    char text[96];
    std::snprintf(text, sizeof text, pattern, a, b);
    return text;
}

std::string distanceText(double metres) {
    return metres < 1e4 ? format("%.1f m", metres) : format("%.2f km", metres / 1000);
}

Json finiteOrNull(double value) { return std::isfinite(value) ? Json(value) : Json(nullptr); }

std::string latLonText(const GeoPoint &p) {
    return format("%.4f°", std::fabs(p.lat)) + (p.lat < 0 ? "S " : "N ") + format("%.4f°", std::fabs(p.lon)) +
           (p.lon < 0 ? "W" : "E");
}

Json fixToJson(const Fix &fix, const Scenario &scenario) {
    Json j = {{"primary", pointOrNull(fix.primary)}, {"secondary", pointOrNull(fix.secondary)}};
    if (scenario.emitter)
        j["distanceFromEmitterMeters"] = {{"primary", distanceOrNull(fix.primary, *scenario.emitter)},
                                          {"secondary", distanceOrNull(fix.secondary, *scenario.emitter)}};
    if (scenario.standardDeviations)
        j["quality"] = {{"primary", qualityOrNull(fix.primaryQuality)},
                        {"secondary", qualityOrNull(fix.secondaryQuality)}};
    j["solutions"] = {{"primary", solutionToJson(fix.report.primary)},
                      {"secondary", solutionToJson(fix.report.secondary)}};
    return j;
}

std::string fixToText(const Fix &fix, const Scenario &scenario) {
    std::string text =
        solutionLines("primary fix    ", fix.primary, fix.report.primary, fix.primaryQuality, scenario.emitter);
    if (fix.primary && fix.secondary && distanceMeters(*fix.primary, *fix.secondary) < kSamePointMeters)
        text += "secondary fix  the same point as the primary\n";
    else
        text += solutionLines("secondary fix  ", fix.secondary, fix.report.secondary, fix.secondaryQuality,
                              scenario.emitter);
    if (scenario.emitter) text += "true emitter   " + latLonText(*scenario.emitter) + "\n";
    return text;
}

}  // namespace twostar::cli
