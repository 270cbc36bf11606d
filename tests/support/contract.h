// What every result of the exports must satisfy, whatever the input: shared
// by the tests and the fuzz targets. Each check returns the first broken rule,
// or nullptr when the result keeps them all; none of them allocates.
#pragma once

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <limits>

#include "reference/literal_models.h"
#include "twostar.h"

namespace twostar::testing {

// The documented numbers, written here and not taken from the library, so
// that one drifting there breaks the contract.
inline constexpr double kAbsent = -1;        // an empty crossing slot of a row
inline constexpr double kNoSolution = 999;   // all three fields of a point that does not exist
inline constexpr double kOutlierLimit = 3;   // normalised residual beyond which a fit is an outlier
inline constexpr int kMultiIterations = 50;  // iterations of the combined solve at most
inline constexpr double kTdoaStep = 0.1;     // degrees, rows and cells of TwoStar_SCX
inline constexpr double kFdoaStep = 0.3;     // degrees, of TwoStar_PCX
inline constexpr double kSmallestDeviation = 1e-50;  // of a positive standard deviation
inline constexpr double kLargestDeviation = 1e50;
inline constexpr int kMultiStarts = 8;  // starting points a combined fix solves from, at most

// True when the line exports sweep the area at all: finite bounds, in order,
// within the poles and at most a turn wide.
inline bool sweepable(const SearchArea &a) {
    return std::isfinite(a.latMin) && std::isfinite(a.latMax) && std::isfinite(a.lonMin) &&
           std::isfinite(a.lonMax) && a.latMin <= a.latMax && a.lonMin < a.lonMax && -90 <= a.latMin &&
           a.latMax <= 90 && a.lonMax - a.lonMin <= 360;
}

inline const char *crossingViolation(const SearchArea &area, double step, double lon) {
    if (!std::isfinite(lon)) return "a crossing that is not finite";
    // A crossing in the last cell may lie past lonMax; a step that rounds up at
    // large longitudes stays below two steps.
    if (!(area.lonMin <= lon && lon <= area.lonMax + 2 * step)) return "a crossing outside the scanned cells";
    return nullptr;
}

// A row of TwoStar_SCX or TwoStar_PCX: -1 in an empty slot.
inline const char *rowViolation(const SearchArea &area, double step, const LineRow &row) {
    if (row.lonA == kAbsent && row.lonB == kAbsent) return "a row without a crossing";
    for (double lon : {row.lonA, row.lonB})
        if (lon != kAbsent)
            if (const char *v = crossingViolation(area, step, lon)) return v;
    if (row.lonB != kAbsent && !(row.lonA <= row.lonB)) return "crossings of a row out of order";
    return nullptr;
}

// A row of TwoStar_SCXN or TwoStar_PCXN: counted crossings, NaN in an empty slot.
inline const char *rowViolation(const SearchArea &area, double step, const CountedRow &row) {
    if (row.crossings != 1 && row.crossings != 2) return "a crossing count other than 1 or 2";
    if (const char *v = crossingViolation(area, step, row.lonA)) return v;
    if (row.crossings == 1) return std::isnan(row.lonB) ? nullptr : "a second crossing in a row of one";
    if (const char *v = crossingViolation(area, step, row.lonB)) return v;
    return row.lonA <= row.lonB ? nullptr : "crossings of a row out of order";
}

// A row array of Row records and its count as handed out for area with the given step.
template <class Row>
const char *rowsViolation(const SearchArea &area, double step, const double *array, int count) {
    if (count < 0) return "a negative row count";
    if ((array == nullptr) != (count == 0)) return "the row array and the row count disagree";
    if (count > 0 && !sweepable(area)) return "rows from an area that is not swept";
    const Row *rows = reinterpret_cast<const Row *>(array);
    for (int i = 0; i < count; ++i) {
        const Row &row = rows[i];
        if (!(area.latMin <= row.lat && row.lat <= area.latMax)) return "a row outside the latitude bounds";
        if (i > 0 && !(rows[i - 1].lat < row.lat)) return "rows not in rising latitude";
        if (const char *v = rowViolation(area, step, row)) return v;
    }
    return nullptr;
}

inline const char *lineViolation(const SearchArea &area, double step, const double *array, int count) {
    return rowsViolation<LineRow>(area, step, array, count);
}

inline const char *countedLineViolation(const SearchArea &area, double step, const double *array, int count) {
    return rowsViolation<CountedRow>(area, step, array, count);
}

inline bool isNoSolution(const GeoPoint &p) {
    return p.lon == kNoSolution && p.lat == kNoSolution && p.height == kNoSolution;
}

// One solution of a fix: the 999 sentinel or a finite point on the globe.
inline const char *solutionViolation(const GeoPoint &p) {
    if (isNoSolution(p)) return nullptr;
    if (!std::isfinite(p.lon) || !std::isfinite(p.lat) || !std::isfinite(p.height))
        return "a solution that is neither finite nor 999";
    if (!(-180 < p.lon && p.lon <= 180)) return "a longitude outside (-180, 180]";
    if (!(-90 <= p.lat && p.lat <= 90)) return "a latitude beyond a pole";
    return nullptr;
}

// One solution of TwoStar_FIX: a point exactly where the status has one, the
// no-point fields everywhere else, and no field that is not a number.
inline const char *fixSolutionViolation(const FixSolution &s) {
    if (std::isnan(s.tdoaResidual) || std::isnan(s.fdoaResidual)) return "a residual that is not a number";
    if (!(0 <= s.passes && s.passes <= 20)) return "a pass count outside 0..20";
    switch (s.status) {
        case TWOSTAR_FIX_FOUND:
        case TWOSTAR_FIX_NOT_CONVERGED:
        case TWOSTAR_FIX_NOT_VISIBLE:
            // A start that no pass moves is found with 0 passes.
            if (isNoSolution(s.point)) return "a point found, yet 999";
            return solutionViolation(s.point);
        case TWOSTAR_FIX_NO_LINE:
        case TWOSTAR_FIX_NO_SECOND_CROSSING:
        case TWOSTAR_FIX_SINGULAR:
        case TWOSTAR_FIX_INVALID_INPUT:
        case TWOSTAR_FIX_SAME_AS_PRIMARY:
            if (!isNoSolution(s.point)) return "no point, yet not 999";
            if (s.tdoaResidual != std::numeric_limits<double>::infinity() ||
                s.fdoaResidual != std::numeric_limits<double>::infinity())
                return "no point, yet finite residuals";
            // A singular refinement and one that ended on the primary made their passes.
            if (s.status != TWOSTAR_FIX_SINGULAR && s.status != TWOSTAR_FIX_SAME_AS_PRIMARY && s.passes != 0)
                return "passes without a refinement";
            return nullptr;
        default:
            return "an unknown fix status";
    }
}

// Both solutions of TwoStar_FIX, and the statuses that concern both.
inline const char *fixReportViolation(const FixReport &r) {
    if (const char *v = fixSolutionViolation(r.primary)) return v;
    if (const char *v = fixSolutionViolation(r.secondary)) return v;
    for (int secondaryOnly : {TWOSTAR_FIX_NO_SECOND_CROSSING, TWOSTAR_FIX_SAME_AS_PRIMARY})
        if (r.primary.status == secondaryOnly) return "a primary with a status of the secondary's";
    if (r.secondary.status == TWOSTAR_FIX_SAME_AS_PRIMARY && isNoSolution(r.primary.point))
        return "a secondary on a primary that has no point";
    if (r.primary.status == TWOSTAR_FIX_NOT_VISIBLE &&
        (r.secondary.status == TWOSTAR_FIX_FOUND || r.secondary.status == TWOSTAR_FIX_NOT_CONVERGED))
        return "a primary that cannot be seen before a secondary that can";
    for (int both : {TWOSTAR_FIX_NO_LINE, TWOSTAR_FIX_INVALID_INPUT})
        if ((r.primary.status == both) != (r.secondary.status == both)) return "a status of both on one solution";
    return nullptr;
}

inline constexpr double kSameCrossing = 1000;  // metres: a crossing found this close to a solution is that solution
inline constexpr double kSamePoint = 1e-3;     // metres: a secondary this close to the primary is the primary again

// Metres between two points, through the reference's own conversion.
inline double metresApart(const GeoPoint &a, const GeoPoint &b) {
    const literal::Vector p = literal::geoToEcef(a), q = literal::geoToEcef(b);
    return std::hypot(p.x - q.x, std::hypot(p.y - q.y, p.z - q.z));
}

inline bool hasPoint(const FixSolution &s) {
    return s.status == TWOSTAR_FIX_FOUND || s.status == TWOSTAR_FIX_NOT_CONVERGED ||
           s.status == TWOSTAR_FIX_NOT_VISIBLE;
}

// Whether a solution of TwoStar_FIX may stand where TwoStar_DTFO_DW has
// another point: only as a crossing the rows missed, which lies apart from
// every point DTFO_DW gives and from the report's other solution.
inline bool missedCrossing(const FixSolution &s, const FixResult &fixed, const FixSolution &other) {
    if (s.status != TWOSTAR_FIX_FOUND && s.status != TWOSTAR_FIX_NOT_VISIBLE) return false;
    for (const GeoPoint *p : {&fixed.primary, &fixed.secondary, &other.point})
        if (!isNoSolution(*p) && !(metresApart(s.point, *p) >= kSameCrossing)) return false;
    return true;
}

// TwoStar_FIX over the standard grid against TwoStar_DTFO_DW's points for the
// same measurement: slot by slot the same bits, a crossing the rows missed,
// or for the secondary SAME_AS_PRIMARY where DTFO_DW's secondary is its
// primary again; in DTFO_DW's order or exchanged so that a visible solution
// comes before one that cannot be seen.
inline const char *standardGridViolation(const FixReport &r, const FixResult &fixed) {
    if (r.primary.status == TWOSTAR_FIX_INVALID_INPUT) return nullptr;
    if (hasPoint(r.primary) && hasPoint(r.secondary) && metresApart(r.primary.point, r.secondary.point) <= kSamePoint)
        return "a secondary on the primary not marked so";
    const auto sameBits = [](const GeoPoint &a, const GeoPoint &b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    const bool dtfoSecondaryOnItsPrimary = !isNoSolution(fixed.secondary) && !isNoSolution(fixed.primary) &&
                                           metresApart(fixed.secondary, fixed.primary) <= kSamePoint;
    const auto agrees = [&](const FixSolution &first, const FixSolution &second) {
        return (sameBits(first.point, fixed.primary) || missedCrossing(first, fixed, second)) &&
               (sameBits(second.point, fixed.secondary) || missedCrossing(second, fixed, first) ||
                (second.status == TWOSTAR_FIX_SAME_AS_PRIMARY && dtfoSecondaryOnItsPrimary));
    };
    if (agrees(r.primary, r.secondary)) return nullptr;
    const bool exchanged = r.secondary.status == TWOSTAR_FIX_NOT_VISIBLE &&
                           (r.primary.status == TWOSTAR_FIX_FOUND || r.primary.status == TWOSTAR_FIX_NOT_CONVERGED);
    if (exchanged && agrees(r.secondary, r.primary)) return nullptr;
    return "standard-grid points other than those of TwoStar_DTFO_DW or crossings it missed";
}

// The median distance of a normal error in the plane lies between that of
// the error along its major axis alone and that of a circular error.
inline constexpr double kCepOverMajorAlone = 0.6744897501960817;  // the 1-D median |x| / sigma
inline constexpr double kCepOverMajorCircular = 1.1774100225154747;  // sqrt(2 ln 2)

// A standard deviation the header accepts: 0, or positive and within 1e-50 .. 1e50.
inline bool deviationInRange(double sigma) {
    return sigma == 0 || (kSmallestDeviation <= sigma && sigma <= kLargestDeviation);
}

// True when TwoStar_ERR must refuse the inputs, pointers aside.
inline bool invalidQualityInput(const GeoPoint &point, const ErrorSigmas &sigmas) {
    for (double sigma : {sigmas.timeDifference, sigmas.frequencyDifference, sigmas.satPosition,
                         sigmas.satVelocity})
        if (!deviationInRange(sigma)) return true;
    return std::fabs(point.lat) > 90;
}

// A FixQuality as TwoStar_ERR writes it.
inline const char *qualityViolation(const FixQuality &q) {
    for (double field : {q.tdoaResidual, q.fdoaResidual, q.height, q.crossingAngle, q.semiMajor,
                         q.semiMinor, q.orientation, q.cep50})
        if (std::isnan(field)) return "a quality field that is not a number";
    constexpr double inf = std::numeric_limits<double>::infinity();
    switch (q.status) {
        case TWOSTAR_QUALITY_OK:
            break;
        case TWOSTAR_QUALITY_INVALID_INPUT:
        case TWOSTAR_QUALITY_NOT_FINITE:
        case TWOSTAR_QUALITY_FLAT_RESIDUAL:
        case TWOSTAR_QUALITY_PARALLEL_LINES:
            if (q.semiMajor != inf || q.semiMinor != inf || q.cep50 != inf)
                return "no ellipse, yet finite semi-axes or CEP50";
            if (q.crossingAngle != 0 || q.orientation != 0) return "no ellipse, yet angles other than 0";
            return nullptr;
        default:
            return "an unknown status";
    }
    if (!(0 <= q.crossingAngle && q.crossingAngle <= 90)) return "a crossing angle outside 0..90";
    if (!(0 <= q.orientation && q.orientation < 180)) return "an orientation outside [0, 180)";
    if (!(0 <= q.semiMinor && q.semiMinor <= q.semiMajor)) return "semi-axes out of order";
    // The quadrature's relative error is below 1e-10.
    if (!(q.cep50 >= q.semiMajor * kCepOverMajorAlone * (1 - 1e-9) &&
          q.cep50 <= q.semiMajor * kCepOverMajorCircular * (1 + 1e-9)))
        return "a CEP50 that does not fit the ellipse";
    return nullptr;
}

// True when TwoStar_MULTI must refuse a measurement's sigmas: those of the
// measured differences must weight it, those of the satellites may be 0.
inline bool invalidMultiSigmas(const ErrorSigmas &s) {
    for (double sigma : {s.timeDifference, s.frequencyDifference})
        if (!(deviationInRange(sigma) && sigma > 0)) return true;
    for (double sigma : {s.satPosition, s.satVelocity})
        if (!deviationInRange(sigma)) return true;
    return false;
}

// Relative rounding allowed where a result is checked against its parts:
// sums of a few terms and an eigen decomposition of 2x2.
inline constexpr double kMultiRounding = 1e-9;

// The starts a combined fix of count measurements can solve: two a
// measurement, kMaxStarts at most (0 for count < 1, whatever its size).
inline int startsAtMost(int count) { return count < 1 ? 0 : count >= kMultiStarts / 2 ? kMultiStarts : 2 * count; }

inline bool isUnresolvedFit(const MeasurementFit &f) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    return f.tdoaResidual == inf && f.fdoaResidual == inf && f.tdoaNormalised == inf && f.fdoaNormalised == inf &&
           f.outlier == 0;
}

// The fits of a position: finite, flagged exactly where a normalised residual
// passes the limit, and adding up to the cost.
inline const char *positionFitsViolation(const MultiFix &f, int count, const MeasurementFit *fits) {
    double cost = 0;
    int outliers = 0;
    for (int i = 0; i < count; ++i) {
        const MeasurementFit &fit = fits[i];
        for (double field : {fit.tdoaResidual, fit.fdoaResidual, fit.tdoaNormalised, fit.fdoaNormalised})
            if (!std::isfinite(field)) return "a fit of a position that is not finite";
        const bool beyond =
            std::fabs(fit.tdoaNormalised) > kOutlierLimit || std::fabs(fit.fdoaNormalised) > kOutlierLimit;
        if (fit.outlier != (beyond ? 1 : 0)) return "an outlier flag that does not follow the residuals";
        outliers += fit.outlier;
        cost += fit.tdoaNormalised * fit.tdoaNormalised + fit.fdoaNormalised * fit.fdoaNormalised;
    }
    if (f.outliers != outliers) return "an outlier count other than the flagged fits";
    if (!(std::fabs(f.cost - cost) <= kMultiRounding * cost)) return "a cost other than the fits' squares";
    return nullptr;
}

// A MultiFix with a position (OK or NOT_CONVERGED).
inline const char *multiPositionViolation(const MultiFix &f, int count, const MeasurementFit *fits) {
    if (isNoSolution(f.position)) return "a combined position, yet 999";
    if (const char *v = solutionViolation(f.position)) return v;
    if (f.position.height != 0) return "a combined position off the ellipsoid";
    for (double field : {f.semiMajor, f.semiMinor, f.orientation, f.cep50, f.covarianceEast, f.covarianceNorth,
                         f.covarianceEastNorth, f.cost})
        if (!std::isfinite(field)) return "a combined position with a magnitude that is not finite";
    if (!(0 <= f.orientation && f.orientation < 180)) return "an orientation outside [0, 180)";
    if (!(0 <= f.semiMinor && f.semiMinor <= f.semiMajor)) return "semi-axes out of order";
    if (!(f.cep50 >= f.semiMajor * kCepOverMajorAlone * (1 - kMultiRounding) &&
          f.cep50 <= f.semiMajor * kCepOverMajorCircular * (1 + kMultiRounding)))
        return "a CEP50 that does not fit the ellipse";
    const double varE = f.covarianceEast, varN = f.covarianceNorth, trace = varE + varN;
    if (!(varE >= 0 && varN >= 0)) return "a negative variance";
    if (!(std::fabs(f.covarianceEastNorth) <= std::sqrt(varE) * std::sqrt(varN) * (1 + kMultiRounding)))
        return "a covariance beyond the variances";
    // The squared semi-axes are the covariance's eigenvalues.
    const double major2 = f.semiMajor * f.semiMajor, minor2 = f.semiMinor * f.semiMinor;
    if (!(std::fabs(major2 + minor2 - trace) <= kMultiRounding * trace))
        return "semi-axes that miss the variances' sum";
    if (!(major2 >= std::fmax(varE, varN) * (1 - kMultiRounding) &&
          minor2 <= std::fmin(varE, varN) + kMultiRounding * trace))
        return "semi-axes that do not bracket the variances";
    if (!(f.cost >= 0)) return "a negative cost";
    if (f.degreesOfFreedom != 2 * count - 2) return "degrees of freedom other than 2 count - 2";
    if (!(0 <= f.pValue && f.pValue <= 1)) return "a p-value outside [0, 1]";
    if (f.degreesOfFreedom == 0 && f.pValue != 1) return "a p-value other than 1 without degrees of freedom";
    if (!(1 <= f.candidates && f.candidates <= startsAtMost(count)))
        return "candidates outside 1 .. the starts solved at most";
    if (!(0 <= f.iterations && f.iterations <= kMultiIterations)) return "iterations outside 0 .. 50";
    if (!(0 <= f.outliers && f.outliers <= count)) return "an outlier count outside 0 .. count";
    return fits ? positionFitsViolation(f, count, fits) : nullptr;
}

// A MultiFix without a position: every field at its documented no-position value.
inline const char *multiNoPositionViolation(const MultiFix &f, int count, const MeasurementFit *fits) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    if (!isNoSolution(f.position)) return "no combined position, yet not 999";
    for (double field : {f.semiMajor, f.semiMinor, f.cep50, f.covarianceEast, f.covarianceNorth, f.cost})
        if (field != inf) return "no combined position, yet a finite magnitude";
    if (f.orientation != 0 || f.covarianceEastNorth != 0 || f.pValue != 0)
        return "no combined position, yet a value other than 0";
    if (f.degreesOfFreedom != 0 || f.outliers != 0 || f.iterations != 0)
        return "no combined position, yet a count other than 0";
    // Starts are solved only past the checks of the input.
    const int starts = startsAtMost(count);
    const bool candidatesFit = f.status == TWOSTAR_MULTI_SINGULAR      ? 1 <= f.candidates && f.candidates <= starts
                               : f.status == TWOSTAR_MULTI_NO_CANDIDATE ? 0 <= f.candidates && f.candidates <= starts
                                                                        : f.candidates == 0;
    if (!candidatesFit) return "candidates that do not fit the status";
    for (int i = 0; fits && i < count; ++i)
        if (!isUnresolvedFit(fits[i])) return "no combined position, yet a fit";
    return nullptr;
}

// A MultiFix and the fits TwoStar_MULTI wrote for count measurements (fits
// null when none were asked for or count < 1).
inline const char *multiFixViolation(const MultiFix &f, int count, const MeasurementFit *fits) {
    switch (f.status) {
        case TWOSTAR_MULTI_OK:
        case TWOSTAR_MULTI_NOT_CONVERGED:
        case TWOSTAR_MULTI_AMBIGUOUS:
            if (count < 1) return "a combined position from fewer than one measurement";
            return multiPositionViolation(f, count, fits);
        case TWOSTAR_MULTI_INVALID_INPUT:
        case TWOSTAR_MULTI_NO_CANDIDATE:
        case TWOSTAR_MULTI_SINGULAR:
            return multiNoPositionViolation(f, count, fits);
        default:
            return "an unknown combined status";
    }
}

inline bool hasMultiPosition(const MultiFix &f) {
    return f.status == TWOSTAR_MULTI_OK || f.status == TWOSTAR_MULTI_NOT_CONVERGED ||
           f.status == TWOSTAR_MULTI_AMBIGUOUS;
}

// The alternative TwoStar_MULTIS wrote beside fix: the fix's own record where
// the fix has no position; else a second minimum, ambiguous exactly where
// the fix is, or the no-position record with NO_CANDIDATE.
inline const char *multiAlternativeViolation(const MultiFix &fix, const MultiFix &alternative, int count) {
    if (!hasMultiPosition(fix)) {
        if (alternative.status != fix.status) return "an alternative with another status than a fix without position";
        return multiNoPositionViolation(alternative, count, nullptr);
    }
    if ((fix.status == TWOSTAR_MULTI_AMBIGUOUS) != (alternative.status == TWOSTAR_MULTI_AMBIGUOUS))
        return "an alternative and a fix that disagree on ambiguity";
    if (!hasMultiPosition(alternative)) {
        if (alternative.status != TWOSTAR_MULTI_NO_CANDIDATE) return "no alternative, yet not NO_CANDIDATE";
        return multiNoPositionViolation(alternative, count, nullptr);
    }
    if (const char *v = multiPositionViolation(alternative, count, nullptr)) return v;
    if (alternative.candidates != fix.candidates) return "an alternative from another search than the fix";
    // One measurement's two crossings are always ambiguous; else the cost
    // difference decides at the 99 % point of chi-square, here by Wilson and
    // Hilferty's cube root (within 0.3 % of it from 2 degrees of freedom on),
    // so that differences within 1 % of the point may go either way.
    if (count == 1) {
        if (alternative.status != TWOSTAR_MULTI_AMBIGUOUS) return "one measurement's second crossing not ambiguous";
        return nullptr;
    }
    constexpr double kNormal99 = 2.3263478740408408;  // the 99 % point of the standard normal
    constexpr double kMargin = 0.01;
    const double dof = fix.degreesOfFreedom, h = 2 / (9 * dof);
    const double threshold = dof * std::pow(1 - h + kNormal99 * std::sqrt(h), 3);
    const double difference = std::fabs(alternative.cost - fix.cost);
    if (alternative.status == TWOSTAR_MULTI_AMBIGUOUS ? difference > threshold * (1 + kMargin)
                                                       : difference < threshold * (1 - kMargin))
        return "an ambiguity the cost difference does not give";
    return nullptr;
}

}  // namespace twostar::testing
