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

std::string format(const char *pattern, double a, double b = 0) {
    char text[96];
    std::snprintf(text, sizeof text, pattern, a, b);
    return text;
}

// Metres below ten kilometres, kilometres above.
std::string distanceText(double metres) {
    return metres < 1e4 ? format("%.1f m", metres) : format("%.2f km", metres / 1000);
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

std::string solutionLines(const char *label, const std::optional<GeoPoint> &point,
                          const std::optional<FixQuality> &quality, const std::optional<GeoPoint> &emitter) {
    std::string lines = label;
    if (!point) return lines + "none\n";
    lines += latLonText(*point) + format(", height %.1f m", point->height);
    if (emitter) lines += ", " + distanceText(distanceMeters(*point, *emitter)) + " from the true emitter";
    lines += "\n";
    if (quality) lines += "  1σ ellipse   " + ellipseText(*quality) + "\n";
    return lines;
}

// JSON has no infinity: a value the library could not give is null, its status says why.
Json finiteOrNull(double value) { return std::isfinite(value) ? Json(value) : Json(nullptr); }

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

}  // namespace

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
    return j;
}

std::string fixToText(const Fix &fix, const Scenario &scenario) {
    std::string text = solutionLines("primary fix    ", fix.primary, fix.primaryQuality, scenario.emitter);
    if (fix.primary && fix.secondary && distanceMeters(*fix.primary, *fix.secondary) < kSamePointMeters)
        text += "secondary fix  the same point as the primary\n";
    else
        text += solutionLines("secondary fix  ", fix.secondary, fix.secondaryQuality, scenario.emitter);
    if (scenario.emitter) text += "true emitter   " + latLonText(*scenario.emitter) + "\n";
    return text;
}

}  // namespace twostar::cli
