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

std::string solutionLine(const char *label, const std::optional<GeoPoint> &point,
                         const std::optional<GeoPoint> &emitter) {
    std::string line = label;
    if (!point) return line + "none\n";
    line += latLonText(*point) + format(", height %.1f m", point->height);
    if (emitter) line += ", " + distanceText(distanceMeters(*point, *emitter)) + " from the true emitter";
    return line + "\n";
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
    return j;
}

std::string fixToText(const Fix &fix, const Scenario &scenario) {
    std::string text = solutionLine("primary fix    ", fix.primary, scenario.emitter);
    if (fix.primary && fix.secondary && distanceMeters(*fix.primary, *fix.secondary) < kSamePointMeters)
        text += "secondary fix  the same point as the primary\n";
    else
        text += solutionLine("secondary fix  ", fix.secondary, scenario.emitter);
    if (scenario.emitter) text += "true emitter   " + latLonText(*scenario.emitter) + "\n";
    return text;
}

}  // namespace twostar::cli
