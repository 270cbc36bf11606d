/*
 * Presents a satellite calibration and its post-fit residuals in two forms, a JSON object and
 * lines of text. Both draw on the same two helpers, one cutting a satellite's six numbers out of
 * the flat correction array, the other matching a fit's index to its site. The fits must therefore
 * come in the order of the scenario's sites, with refSite first. The JSON has the same keys
 * whatever the status, while the text ends after its first line when the status is not one that
 * comes with numbers.
 */
#include "calibration_report.h"

#include <cmath>

#include "fix_report.h"
#include "scenario_json.h"

namespace twostar::cli {

namespace {

struct SatelliteCorrection {
    Json position, velocity;
    double positionLength, velocityLength;
};

// Reads six values from index at: three of position, then three of velocity. The callers pass 0
// and 6, so the second satellite has its position in 6..8 and its velocity in 9..11. A position
// correction of (3, 4, 0) gives a length of 5.
SatelliteCorrection correctionOf(const Calibration &c, int at) {
    const double *d = c.correction + at;
    return {Json{d[0], d[1], d[2]}, Json{d[3], d[4], d[5]}, std::hypot(d[0], d[1], d[2]), std::hypot(d[3], d[4], d[5])};
}

// Fit 0 belongs to refSite and fit 1 to references[0]. Nothing checks the index, so there may be
// at most one more fit than there are references.
GeoPoint siteOf(const Scenario &s, std::size_t i) { return i == 0 ? s.refSite : s.references[i - 1].site; }

}  // namespace

Json calibrationToJson(const Calibration &c, const std::vector<MeasurementFit> &fits, const Scenario &scenario) {
    Json j = {{"status", TwoStar_NAME(TWOSTAR_STATUS_CALIBRATION, c.status)}, {"references", fits.size()},
              {"timeOffsetSeconds", finiteOrNull(c.timeOffset)}, {"frequencyOffsetHertz", finiteOrNull(c.frequencyOffset)}};
    Json &corrections = j["corrections"] = Json::object();
    for (const auto &[name, at] : {std::pair{"sat1", 0}, std::pair{"sat2", 6}}) {
        const SatelliteCorrection k = correctionOf(c, at);
        corrections[name] = {{"positionMeters", k.position}, {"velocityMetersPerSecond", k.velocity}};
    }
    j["determinedCombinations"] = c.determinedCombinations;
    j["determined"] = Json::array();
    for (double share : c.determined) j["determined"].push_back(share);
    j["chiSquare"] = {{"cost", finiteOrNull(c.cost)}, {"degreesOfFreedom", c.degreesOfFreedom}, {"pValue", c.pValue}};
    Json &residuals = j["residuals"] = Json::array();
    for (std::size_t i = 0; i < fits.size(); ++i)
        residuals.push_back({{"site", toJson(siteOf(scenario, i))},
                             {"tdoaMeters", finiteOrNull(fits[i].tdoaResidual)},
                             {"fdoaHertz", finiteOrNull(fits[i].fdoaResidual)},
                             {"tdoaNormalised", finiteOrNull(fits[i].tdoaNormalised)},
                             {"fdoaNormalised", finiteOrNull(fits[i].fdoaNormalised)},
                             {"outlier", fits[i].outlier == 1}});
    return j;
}

std::string calibrationText(const Calibration &c, const std::vector<MeasurementFit> &fits, const Scenario &scenario) {
    std::string text = "calibration    " + std::to_string(fits.size()) + " references, " +
                       TwoStar_NAME(TWOSTAR_STATUS_CALIBRATION, c.status);
    // With any other status the text stops at the headline. A new status whose numbers are worth
    // printing has to be added to this condition.
    if (c.status != TWOSTAR_CALIBRATION_OK && c.status != TWOSTAR_CALIBRATION_ONE_SITE &&
        c.status != TWOSTAR_CALIBRATION_NOT_CONVERGED)
        return text + "\n";
    text += "; " + std::to_string(c.determinedCombinations) + " of 12 state combinations determined; chi-square " +
            format("%.1f", c.cost) + " for " + std::to_string(c.degreesOfFreedom) + " degrees of freedom, p = " +
            format("%.3g", c.pValue) + "\n";
    for (const auto &[name, at] : {std::pair{"satellite 1", 0}, std::pair{"satellite 2", 6}}) {
        const SatelliteCorrection k = correctionOf(c, at);
        text += std::string("  corrected    ") + name + " by " + format("%.1f m and %.4f m/s", k.positionLength, k.velocityLength) +
                "\n";
    }
    text += "  offsets      " + format("%.4g s and %.4g Hz", c.timeOffset, c.frequencyOffset) + "\n";
    for (std::size_t i = 0; i < fits.size(); ++i)
        text += "  reference    " + latLonText(siteOf(scenario, i)) + " residual " +
                format("%.2f m (%.2f sigma), ", fits[i].tdoaResidual, fits[i].tdoaNormalised) +
                format("%.4f Hz (%.2f sigma)", fits[i].fdoaResidual, fits[i].fdoaNormalised) +
                (fits[i].outlier ? ", an outlier" : "") + "\n";
    return text;
}

}  // namespace twostar::cli
