// The combined fix as JSON for programs and as text for people.
#include <cstdio>

#include "fix_report.h"
#include "multi.h"
#include "scenario_json.h"
#include "solve.h"

namespace twostar::cli {

namespace {

// A status of TwoStar_MULTIS in words; files name it by TwoStar_NAME.
const char *multiStatusText(int status) {
    // A value that matches no case drops out of the switch to "unknown", so the caller that
    // appends the result to a string never gets a null pointer.
    switch (status) {
        case TWOSTAR_MULTI_OK: return "ok";
        case TWOSTAR_MULTI_INVALID_INPUT: return "invalid input";
        case TWOSTAR_MULTI_NO_CANDIDATE: return "no candidate: no single fix gave a starting point";
        case TWOSTAR_MULTI_SINGULAR: return "singular: the scenarios do not determine a position";
        case TWOSTAR_MULTI_NOT_CONVERGED: return "not converged: the last position is given";
        case TWOSTAR_MULTI_AMBIGUOUS: return "ambiguous";
    }
    return "unknown";
}

// The four measures go through finiteOrNull because JSON has no notation for NaN or infinity.
// Comparing the flag with 0 turns it into a JSON boolean.
Json fitToJson(const MeasurementFit &f) {
    return {{"tdoaResidualMeters", finiteOrNull(f.tdoaResidual)},
            {"fdoaResidualHertz", finiteOrNull(f.fdoaResidual)},
            {"tdoaNormalised", finiteOrNull(f.tdoaNormalised)},
            {"fdoaNormalised", finiteOrNull(f.fdoaNormalised)},
            {"outlier", f.outlier != 0}};
}

// "scenario 2     residuals +12.3 m (+0.41σ) and -0.0213 Hz (-1.07σ), outlier"
std::string fitText(std::size_t index, const MeasurementFit &f) {
    // The index counts from 0 and is printed from 1. "scenario " and the padded number fill 15
    // columns, the width of "combined fix   " and "true emitter   ", so the texts after them line
    // up. Even a 20-digit number needs only 30 bytes with its terminator.
    char label[32];
    std::snprintf(label, sizeof label, "scenario %-6zu", index + 1);
    return label + format("residuals %+.3g m (%+.2fσ)", f.tdoaResidual, f.tdoaNormalised) +
           format(" and %+.3g Hz (%+.2fσ)", f.fdoaResidual, f.fdoaNormalised) + (f.outlier ? ", outlier\n" : "\n");
}

// Only the two semi-axes are multiplied by the scale for the chosen confidence; the bearing and
// cep50 go out as the fix holds them. Without a confidence in the settings the one-sigma value is
// reported.
Json ellipseToJson(const MultiFix &f, const ReportSettings &settings) {
    const double scale = ellipseScale(settings);
    return {{"confidence", settings.confidence.value_or(kOneSigmaConfidence)},
            {"semiMajorMeters", finiteOrNull(f.semiMajor * scale)},
            {"semiMinorMeters", finiteOrNull(f.semiMinor * scale)},
            {"majorAxisBearingDegrees", finiteOrNull(f.orientation)},
            {"cep50Meters", finiteOrNull(f.cep50)}};
}

// Gives null instead of a distance measured from a position the status does not vouch for.
Json distanceOrNull(const MultiFix &f, const GeoPoint &emitter) {
    return hasPosition(f) ? Json(distanceMeters(f.position, emitter)) : Json(nullptr);
}

// The second minimum, or null where none was found.
Json alternativeToJson(const MultiFix &a, const MultiScenario &multi, const ReportSettings &settings) {
    // The null still becomes the value of "alternative", so readers find that key in every report.
    // Past this line the position is usable, and the code below need not ask again.
    if (!hasPosition(a)) return nullptr;
    Json j = {{"status", TwoStar_NAME(TWOSTAR_STATUS_MULTI, a.status)},
              {"position", toJson(a.position)},
              {"ellipse", ellipseToJson(a, settings)},
              {"cost", finiteOrNull(a.cost)}};
    if (multi.emitter) j["distanceFromEmitterMeters"] = distanceOrNull(a, *multi.emitter);
    if (settings.gazetteer) j["whereabouts"] = whereaboutsToJson(settings.gazetteer->whereabouts(a.position));
    return j;
}

// ", 3634.33 km from the true emitter" where the file knows it.
std::string distanceClause(const MultiFix &f, const MultiScenario &multi) {
    // The position is used without a check, so callers must know that the fix has one.
    return multi.emitter ? ", " + distanceText(distanceMeters(f.position, *multi.emitter)) + " from the true emitter"
                         : "";
}

// "41.4000°N 18.1000°E, cost 0.0123, 3634.33 km from the true emitter"
std::string positionText(const MultiFix &f, const MultiScenario &multi) {
    return latLonText(f.position) + format(", cost %.3g", f.cost) + distanceClause(f, multi);
}

// The line naming where the position lies, with a gazetteer, then the ellipse's.
std::string ellipseLine(const MultiFix &f, const ReportSettings &settings) {
    const double scale = ellipseScale(settings);
    const std::string where =
        settings.gazetteer ? "  where        " + whereaboutsText(settings.gazetteer->whereabouts(f.position)) + "\n" : "";
    // The "where" line brings its own line end and is empty without a gazetteer, so no blank line
    // appears. The axes are scaled to the confidence, as in ellipseToJson, while cep50 is passed
    // unscaled.
    return where + ellipseLabel(settings) + ellipseAxesText(f.semiMajor * scale, f.semiMinor * scale, f.orientation, f.cep50) +
           "\n";
}

}  // namespace

// Decides for the whole report whether f.position may be read. A solve that did not converge
// counts, since its last position is still given, and so does an ambiguous one.
bool hasPosition(const MultiFix &fix) {
    return fix.status == TWOSTAR_MULTI_OK || fix.status == TWOSTAR_MULTI_NOT_CONVERGED ||
           fix.status == TWOSTAR_MULTI_AMBIGUOUS;
}

// True for the statuses OK and NOT_CONVERGED only: an ambiguous fix has a position, but not a
// single one.
bool isDecided(const MultiFix &fix) { return hasPosition(fix) && fix.status != TWOSTAR_MULTI_AMBIGUOUS; }

// Builds the same core keys for every status and puts null where a value is missing, so that
// programs can rely on them. Keys that depend on a known emitter or a gazetteer are added
// afterwards.
Json multiToJson(const MultiResult &result, const MultiScenario &multi, const ReportSettings &settings) {
    const MultiFix &f = result.fix;
    Json j = {{"checks", checksToJson(multi.warnings)},
              {"status", TwoStar_NAME(TWOSTAR_STATUS_MULTI, f.status)},
              {"position", hasPosition(f) ? toJson(f.position) : Json(nullptr)},
              {"ellipse", ellipseToJson(f, settings)},
              {"covarianceSquareMeters",
               {{"east", finiteOrNull(f.covarianceEast)},
                {"north", finiteOrNull(f.covarianceNorth)},
                {"eastNorth", finiteOrNull(f.covarianceEastNorth)}}},
              {"cost", finiteOrNull(f.cost)},
              {"degreesOfFreedom", f.degreesOfFreedom},
              {"pValue", finiteOrNull(f.pValue)},
              {"outliers", f.outliers},
              {"candidates", f.candidates},
              {"iterations", f.iterations},
              {"elevationMaskDegrees", result.elevationMaskDegrees}};
    // With a known emitter this key is present even without a position, then as null;
    // "whereabouts" below is left out altogether in that case.
    if (multi.emitter) j["distanceFromEmitterMeters"] = distanceOrNull(f, *multi.emitter);
    if (settings.gazetteer && hasPosition(f))
        j["whereabouts"] = whereaboutsToJson(settings.gazetteer->whereabouts(f.position));
    j["alternative"] = alternativeToJson(result.alternative, multi, settings);
    // A reference to the array inside j, so that the entries pushed below land in the report
    // itself.
    Json &fits = j["fits"] = Json::array();
    for (std::size_t i = 0; i < result.fits.size(); ++i) {
        fits.push_back(fitToJson(result.fits[i]));
        // Fit i belongs to scenario i, so both lists must keep the same order. back() is the entry
        // pushed just above.
        if (hasOrbits(multi.scenarios[i])) fits.back()["satellites"] = usedStatesToJson(multi.scenarios[i]);
    }
    return j;
}

std::string multiToText(const MultiResult &result, const MultiScenario &multi, const ReportSettings &settings) {
    const MultiFix &f = result.fix, &a = result.alternative;
    const std::string count = std::to_string(result.fits.size()) + " scenarios";
    std::string text = (multi.description.empty() ? "" : multi.description + "\n") + warningLines(multi.warnings);
    text += "combined fix   ";
    // Must be tested before hasPosition, which is also true for an ambiguous fix and would print
    // one of the two positions as the answer.
    if (f.status == TWOSTAR_MULTI_AMBIGUOUS) {
        text += "ambiguous: a second position fits about as well — the " + count + " cannot tell the two apart\n";
        text += "  either       " + positionText(f, multi) + "\n" + ellipseLine(f, settings);
        text += "  or           " + positionText(a, multi) + "\n" + ellipseLine(a, settings);
    } else if (hasPosition(f)) {
        text += latLonText(f.position) + " from " + count + distanceClause(f, multi) + "\n" + ellipseLine(f, settings);
        text += format("  consistency  cost %.3g for ", f.cost) + std::to_string(f.degreesOfFreedom) +
                format(" degrees of freedom, p-value %.3g; outliers ", f.pValue) + std::to_string(f.outliers) + "\n";
        // A second minimum can exist without making the fix ambiguous; it is then shown for
        // information, with its cost to set against that of the fix.
        if (hasPosition(a)) text += "  runner-up    " + positionText(a, multi) + "; the scenarios rule it out\n";
    } else {
        text += "none\n";
    }
    // Printed for every status; after "none" it is the line that tells why. The std::string at the
    // front is needed because two character pointers cannot be added.
    text += std::string("  solve        ") + multiStatusText(f.status) + " after " + std::to_string(f.iterations) +
            " iterations, the best of " + std::to_string(f.candidates) + " starting points\n";
    if (f.status == TWOSTAR_MULTI_AMBIGUOUS)
        text += "  next         add scenarios measured as the satellites drift (hours apart), or give the file a "
                "smaller \"grid\" or a higher --elevation-mask that leaves out one of the two\n";
    // Residuals are listed only where there is a position to measure them from, whereas the JSON
    // lists the fits for any status.
    if (hasPosition(f))
        for (std::size_t i = 0; i < result.fits.size(); ++i) text += fitText(i, result.fits[i]);
    if (multi.emitter) text += "true emitter   " + latLonText(*multi.emitter) + "\n";
    return text;
}

}  // namespace twostar::cli
