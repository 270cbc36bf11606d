/*
 * Writes fixes and failed records as CSV text in one shared column layout. A row starts as an
 * array of empty strings, is filled by column index and is then joined into a line by a single
 * function, which quotes fields where needed. Cells with no value stay empty, so each line has the
 * same number of fields, whether it holds the header, a solution or an error.
 */
#include "csv_report.h"

#include <array>
#include <cmath>
#include <cstdio>

#include "scenario_json.h"

namespace twostar::cli {

namespace {

// The order here is the order of the columns in the output, and the array's size fixes the size of
// Row.
constexpr std::array kColumns = {"id",
                                 "line",
                                 "solution",
                                 "status",
                                 "latDegrees",
                                 "lonDegrees",
                                 "heightMeters",
                                 "semiMajorMeters",
                                 "semiMinorMeters",
                                 "majorAxisBearingDegrees",
                                 "ellipseConfidence",
                                 "cep50Meters",
                                 "tdoaResidualMeters",
                                 "fdoaResidualHertz",
                                 "checks",
                                 "error"};
using Row = std::array<std::string, kColumns.size()>;
// Unscoped, so the names index a Row directly. They must keep the order of kColumns: cep50 is 11,
// and so is "cep50Meters". A parameter named id or line hides the enumerator, hence recordId and
// recordLine where a row is filled.
enum Column { id, line, solution, status, lat, lon, height, semiMajor, semiMinor, bearing, confidence, cep50, tdoa,
              fdoa, checks, error };

// RFC 4180: a field with a separator, a quote or a line end goes in quotes, its quotes doubled.
std::string field(const std::string &text) {
    if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
    std::string quotedText = "\"";
    // A cell holding a "b" comes out as "a ""b""", with the outer quotes included.
    for (char c : text) quotedText += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quotedText + "\"";
}

// Empty cells still get their comma, which keeps later values under their headings.
std::string rowText(const Row &row) {
    std::string text;
    for (std::size_t i = 0; i < row.size(); ++i) text += (i ? "," : "") + field(row[i]);
    return text + "\n";
}

// Empty where there is no value.
std::string number(double value) { return std::isfinite(value) ? shortestText(value) : ""; }

// Fixed notation, so a tiny angle never turns into an exponent. There is no finiteness check as in
// number; solutionRow calls it only when hasPoint accepts the solution.
std::string degrees(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.9f", value);
    return text;
}

// An id is text or a 64-bit integer. The CSV does not tell 7 from "7".
std::string idText(const std::optional<ScenarioId> &id) {
    if (!id) return "";
    if (const auto *text = std::get_if<std::string>(&*id)) return *text;
    return std::to_string(std::get<std::int64_t>(*id));
}

std::string codeNames(const std::vector<ScenarioFinding> &findings) {
    std::string names;
    for (const ScenarioFinding &f : findings) names += (names.empty() ? "" : " ") + std::string(TwoStar_NAME(TWOSTAR_STATUS_CHECK, f.code));
    return names;
}

// Leaves the error cell empty; only errorToCsv fills that one.
Row solutionRow(const char *name, const FixSolution &s, const std::optional<FixQuality> &quality,
                const Scenario &scenario, const std::vector<ScenarioFinding> &warnings, int recordLine,
                const ReportSettings &settings) {
    Row row;
    row[id] = idText(scenario.id);
    row[line] = std::to_string(recordLine);
    row[checks] = codeNames(warnings);
    row[solution] = name;
    row[status] = TwoStar_NAME(TWOSTAR_STATUS_FIX, s.status);
    // Without a point the position and residual cells stay empty, and the status cell tells why.
    if (hasPoint(s)) {
        row[lat] = degrees(s.point.lat);
        row[lon] = degrees(s.point.lon);
        row[height] = number(s.point.height);
        row[tdoa] = number(s.tdoaResidual);
        row[fdoa] = number(s.fdoaResidual);
    }
    if (quality && quality->status == TWOSTAR_QUALITY_OK) {
        // Only the semi-axes grow with the confidence; the bearing and CEP50 are written unscaled.
        const double scale = ellipseScale(settings);
        row[semiMajor] = number(quality->semiMajor * scale);
        row[semiMinor] = number(quality->semiMinor * scale);
        row[bearing] = number(quality->orientation);
        row[confidence] = number(settings.confidence.value_or(kOneSigmaConfidence));
        row[cep50] = number(quality->cep50);
    }
    return row;
}

}  // namespace

std::string csvHeader() {
    Row header;
    for (std::size_t i = 0; i < kColumns.size(); ++i) header[i] = kColumns[i];
    return rowText(header);
}

std::string fixToCsv(const Fix &fix, const Scenario &scenario, const std::vector<ScenarioFinding> &warnings, int line,
                     const ReportSettings &settings) {
    return rowText(solutionRow("primary", fix.report.primary, fix.primaryQuality, scenario, warnings, line, settings)) +
           rowText(solutionRow("secondary", fix.report.secondary, fix.secondaryQuality, scenario, warnings, line,
                               settings));
}

// The solution cell stays empty and the status is "error", which sets this row apart from those of
// a fix.
std::string errorToCsv(int recordLine, const std::optional<ScenarioId> &recordId, const std::string &message) {
    Row row;
    row[id] = idText(recordId);
    row[line] = std::to_string(recordLine);
    row[status] = "error";
    row[error] = message;
    return rowText(row);
}

}  // namespace twostar::cli
