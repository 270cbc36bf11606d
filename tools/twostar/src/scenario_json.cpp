/*
 * Turns a scenario's JSON into a Scenario and back. readScenario hands each nested object to a
 * reader of its own; these add what they find to the shared Problems and carry on, so that one run
 * reports as many mistakes as it can, and a scenario comes out only if no error was added. The
 * order of reading matters in two places: the epoch and Earth orientation come before the states
 * computed from orbits, and the standard deviations before the references that need them. The
 * toJson functions leave out optional parts that hold their defaults, which reading fills in
 * again.
 */
#include "scenario_json.h"

#include <charconv>
#include <filesystem>
#include <cmath>
#include <cstdint>
#include <numbers>

#include "fix/locate.h"

namespace twostar::cli {

namespace {

// Both bounds are allowed. NaN passes without a message; the comparisons alone would refuse it.
void requireRange(ObjectFields &fields, std::string_view key, double value, double low, double high) {
    if (std::isnan(value) || (low <= value && value <= high)) return;
    fields.error("field " + quoted(fields.fieldName(key)) + " must be between " + shortestText(low) + " and " + shortestText(high));
}

// A state vector, or an orbit whose state comes once the epoch is known.
SatState readSatellite(ObjectFields fields, const std::filesystem::path &folder, std::optional<SatelliteOrbit> &orbit) {
    // With an orbit the state returned is all zeros for now: stateFromOrbit fills it in after
    // readScenario has read both satellites. Without one, the position and velocity must stand in
    // the file.
    orbit = readSatelliteOrbit(fields, folder);
    if (orbit) {
        fields.rejectUnknown();
        return {};
    }
    const auto p = fields.triple("positionMeters");
    const auto v = fields.triple("velocityMetersPerSecond");
    fields.rejectUnknown();
    return {p[0], p[1], p[2], v[0], v[1], v[2]};
}

// Their range is TwoStar_CHECK's, checked with the whole scenario.
Carriers readCarriers(ObjectFields fields) {
    // The values are matched to the members of Carriers by position, so the order here must follow
    // the struct. Braces also fix the order of the calls, left to right.
    const Carriers c = {fields.number("fUpTargetHertz"), fields.number("fDownTargetHertz"),
                        fields.number("fUpRefHertz"), fields.number("fDownRefHertz")};
    fields.rejectUnknown();
    return c;
}

Measurements readMeasurements(ObjectFields fields) {
    // Matched to the members of Measurements by position: the target's time and frequency
    // difference, then the reference's.
    const Measurements m = {fields.number("dtoTargetSeconds"), fields.number("dfoTargetHertz"),
                            fields.number("dtoRefSeconds"), fields.number("dfoRefHertz")};
    fields.rejectUnknown();
    return m;
}

// Latitudes within the poles in order, longitudes in order at most a turn apart.
SearchArea readArea(ObjectFields &fields) {
    const SearchArea a = {fields.number("latMinDegrees"), fields.number("latMaxDegrees"),
                          fields.number("lonMinDegrees"), fields.number("lonMaxDegrees")};
    auto name = [&](std::string_view key) { return quoted(fields.fieldName(key)); };
    // Only the latitudes have fixed bounds. Longitudes are compared with each other alone, so an
    // area across the date line can be written as 170 to 190.
    requireRange(fields, "latMinDegrees", a.latMin, -90, 90);
    requireRange(fields, "latMaxDegrees", a.latMax, -90, 90);
    // Equal latitudes pass, equal longitudes do not.
    if (a.latMin > a.latMax) fields.error("field " + name("latMinDegrees") + " must not exceed " + name("latMaxDegrees"));
    if (a.lonMin >= a.lonMax) fields.error("field " + name("lonMinDegrees") + " must be less than " + name("lonMaxDegrees"));
    // A full turn is allowed, so -180 to 180 passes and -180 to 181 does not. Longitudes in the
    // wrong order give a negative width here and get only the message above.
    if (a.lonMax - a.lonMin > 360)
        fields.error("field " + name("lonMaxDegrees") + " must not exceed " + name("lonMinDegrees") + " + 360");
    return a;
}

// What is left for the library to refuse once the area and steps are valid.
void requireTracable(ObjectFields &fields, const FixGrid &grid, std::size_t errorsBefore) {
    // Tried only if nothing was reported since errorsBefore, so tracableGrid is not asked about an
    // area or steps already refused, and one mistake does not bring a second message.
    if (fields.errorCount() == errorsBefore && !tracableGrid(grid))
        fields.error("field " + quoted(fields.path()) +
                     " is too fine to trace: a line would have more than 1e8 cells, or a step would not move "
                     "the largest coordinate");
}

// Also the fix's area when there is no grid, with the standard grid's steps.
SearchArea readSearchArea(ObjectFields fields) {
    // Counted before readArea, so that the area's own errors hold back the check for tracing.
    const std::size_t errorsBefore = fields.errorCount();
    const SearchArea a = readArea(fields);
    // The search area has no steps of its own; it is tested with those that fixGridOf will give
    // it.
    requireTracable(fields, {a, kStandardFixGrid.tdoaStep, kStandardFixGrid.fdoaStep}, errorsBefore);
    fields.rejectUnknown();
    return a;
}

// The deviation of each measured difference, under its name or under its
// deprecated one, which gave the deviation of target minus reference.
double readMeasurementDeviation(ObjectFields &fields, const char *key, const char *deprecatedKey) {
    // Both names are looked up at once, so that a file giving both can be told from one giving
    // either.
    const std::optional<double> value = fields.optionalNumber(key), deprecated = fields.optionalNumber(deprecatedKey);
    const std::string name = quoted(fields.fieldName(key)), deprecatedName = quoted(fields.fieldName(deprecatedKey));
    if (value && deprecated) {
        fields.error("fields " + deprecatedName + " and " + name + " give one deviation twice; keep " + quoted(key));
        // NaN stands for a deviation that could not be settled. The error just added already keeps
        // readScenario from returning the scenario.
        return NAN;
    }
    if (deprecated) {
        fields.warning("field " + deprecatedName + " is deprecated (sigma of target minus reference); write " +
                       quoted(key) + " = " + deprecatedKey + " / sqrt(2), the sigma of each measured difference");
        // The difference of two independent values with the same deviation has sqrt(2) times that
        // deviation, so dividing gives back the one of each: 1.414e-6 s for target minus reference
        // becomes about 1e-6 s.
        return *deprecated / std::numbers::sqrt2;
    }
    if (!value) {
        // Called missing only if neither name is in the file. A field that is there but gave no
        // number is not reported as missing.
        if (!fields.has(key) && !fields.has(deprecatedKey)) fields.error("field " + name + " is missing");
        return NAN;
    }
    return *value;
}

// Their range, as every other the library checks, is TwoStar_CHECK's.
StandardDeviations readDeviations(ObjectFields fields) {
    StandardDeviations d;
    d.measurements.timeDifferenceSeconds = readMeasurementDeviation(fields, "timeDifferenceSeconds", "dtoSeconds");
    d.measurements.frequencyDifferenceHertz = readMeasurementDeviation(fields, "frequencyDifferenceHertz", "dfoHertz");
    // Unlike the two deviations above, these may be left out, and 0 then means that the satellites
    // are exactly known.
    d.satPositionMeters = fields.optionalNumber("satPositionMeters").value_or(0);
    d.satVelocityMetersPerSecond = fields.optionalNumber("satVelocityMetersPerSecond").value_or(0);
    fields.rejectUnknown();
    return d;
}

ReferenceObservation readReference(ObjectFields fields) {
    ReferenceObservation r;
    // Without a site the reading goes on with a zero position, so that the other fields of this
    // reference are checked too.
    if (auto f = fields.object("site", true)) r.site = readSite(*f);
    r.dtoSeconds = fields.number("dtoSeconds");
    r.dfoHertz = fields.number("dfoHertz");
    // 0 is kept for a carrier that is not given and means the scenario's own reference carrier.
    r.fUpHertz = fields.optionalNumber("fUpHertz").value_or(0);
    r.fDownHertz = fields.optionalNumber("fDownHertz").value_or(0);
    fields.rejectUnknown();
    return r;
}

// Several references calibrate the satellites, which needs the satellites'
// uncertainty and the measurements'.
void readReferences(ObjectFields &fields, Scenario &s) {
    // An absent list is no error and leaves s.references empty.
    const Json *list = fields.array("references", false);
    if (!list) return;
    for (std::size_t i = 0; i < list->size(); ++i) {
        const std::string path = fields.fieldName("references") + "[" + std::to_string(i) + "]";
        // Each entry reports into a Problems of its own, which is then passed on through fields.
        // The path, such as "references[1]", tells the entries apart in the messages.
        Problems local;
        if (!isObjectOrReport((*list)[i], path, local)) {
            for (std::string &e : local.errors) fields.error(std::move(e));
            // An entry that is no object is skipped and the later ones are still read.
            continue;
        }
        ObjectFields item((*list)[i], path, local);
        s.references.push_back(readReference(item));
        for (std::string &e : local.errors) fields.error(std::move(e));
        for (std::string &w : local.warnings) fields.warning(std::move(w));
    }
    // Reads what readScenario has stored by now, so "standardDeviations" must be read before this
    // call. If it is absent, the zeros used instead fail the test below in the same way as
    // deviations given as 0.
    const StandardDeviations d = s.standardDeviations.value_or(StandardDeviations{});
    // Written as a negated "all positive" so that NaN, left by a deviation that could not be read,
    // fails as well. An empty list asks for no deviations.
    if (!s.references.empty() && !(d.satPositionMeters > 0 && d.satVelocityMetersPerSecond > 0 &&
                                   d.measurements.timeDifferenceSeconds > 0 &&
                                   d.measurements.frequencyDifferenceHertz > 0))
        fields.error("field " + quoted(fields.fieldName("references")) +
                     " needs \"standardDeviations\" with every deviation positive: the satellites' prior and the "
                     "measurements' weights");
}

std::optional<ScenarioId> readId(ObjectFields &fields) {
    // Leaving the id out is allowed; an id of another type is an error and not ignored.
    const Json *id = fields.optionalValue("id");
    if (!id) return std::nullopt;
    std::optional<ScenarioId> read = scenarioIdOf(*id);
    if (!read) fields.error("field " + quoted(fields.fieldName("id")) + " must be a string or an integer");
    return read;
}

// The satellite's state at the scenario's epoch, from its orbit.
void stateFromOrbit(ObjectFields &fields, const char *key, const std::optional<SatelliteOrbit> &orbit,
                    const Scenario &s, SatState &state) {
    // A satellite given by its state keeps what readSatellite returned.
    if (!orbit) return;
    // The message names the field that gave the orbit, such as "sat1.tle" or "sat2.ephemerisFile".
    const std::string name = quoted(fields.fieldName(key) + (orbit->tle ? ".tle" : ".ephemerisFile"));
    if (!s.epochUtcSeconds) {
        // An epochUtc that is there but could not be understood is reported by readScenario, so
        // only its absence is reported here.
        if (!fields.has("epochUtc"))
            fields.error("field " + name + " needs the instant of the measurement: give \"epochUtc\"");
        return;
    }
    std::string text;
    // A TLE is held in the orbit itself, so text stays empty for it; an ephemeris has to be read
    // from its file first.
    if (!orbit->tle) {
        try {
            text = readEphemeris(orbit->ephemerisPath);
        } catch (const std::exception &e) {
            // An ephemeris that cannot be read becomes one more problem of the scenario, and the
            // rest of the scenario is still checked.
            fields.error("field " + name + ": " + e.what());
            return;
        }
    }
    // Only one instant is asked for, so the front state is the one for the scenario's epoch. The
    // Earth orientation goes into the result and must have been read by now.
    const OrbitStates states = orbitStates(*orbit, text, {*s.epochUtcSeconds}, s.earthOrientation);
    const OrbitState &at = states.states.front();
    const std::string file = orbit->tle ? "" : orbit->ephemerisPath.string() + ": ";
    // Two kinds of failure are told apart: a problem with the orbit as a whole, and a status for
    // this one instant, whose message adds the epoch. The state is set only when neither occurs.
    if (!states.problem.empty())
        fields.error("field " + name + ": " + file + states.problem);
    else if (at.status != TWOSTAR_ORBIT_OK)
        fields.error("field " + name + ": " + file + orbitStatusText(at) + " (epochUtc " + utcText(*s.epochUtcSeconds) + ")");
    else
        state = at.state;
}

Json toJson(const SatState &s) {
    return {{"positionMeters", {s.x, s.y, s.z}}, {"velocityMetersPerSecond", {s.vx, s.vy, s.vz}}};
}

// A satellite as it was given: its orbit, else its state.
Json satelliteToJson(const SatState &state, const std::optional<SatelliteOrbit> &orbit) {
    // The state computed from an orbit is not written. Reading the file again computes it anew,
    // from the epoch and Earth orientation that toJson writes beside it.
    if (!orbit) return toJson(state);
    if (orbit->tle) return {{"tle", {(*orbit->tle)[0], (*orbit->tle)[1]}}};
    // Made absolute, so the path means the same file whichever folder the written scenario ends up
    // in.
    return {{"ephemerisFile", std::filesystem::absolute(orbit->ephemerisPath).lexically_normal().string()}};
}

}  // namespace

std::optional<ScenarioId> scenarioIdOf(const Json &id) {
    if (id.is_string()) return id.get<std::string>();
    // JSON integers without a sign may be held as unsigned 64-bit values. One above
    // 9223372036854775807 would not fit the signed id, so it is refused instead of wrapping to a
    // negative number. The unsigned value is fetched only when the number is of that kind.
    const bool fits = !id.is_number_unsigned() || id.get<std::uint64_t>() <= INT64_MAX;
    // A number with a fraction or exponent, even 1.0, is no integer to the parser and is refused.
    if (id.is_number_integer() && fits) return id.get<std::int64_t>();
    return std::nullopt;
}

std::string shortestText(double value) {
    char text[32];
    // to_chars without a precision writes the fewest digits that read back as the same double: -90
    // gives "-90" and 0.1 gives "0.1". It adds no closing zero, so the string is made from the
    // start and the end it returns; 32 characters are enough for any double.
    return {text, std::to_chars(text, text + sizeof text, value).ptr};
}

// Serves the stations, the reference sites and the emitter alike. GeoPoint takes the longitude
// first, and only the longitude has its range checked here.
GeoPoint readSite(ObjectFields fields) {
    const GeoPoint point = {fields.number("lonDegrees"), fields.number("latDegrees"),
                            fields.number("heightMeters")};
    requireRange(fields, "lonDegrees", point.lon, kLowestLongitudeDegrees, kHighestLongitudeDegrees);
    fields.rejectUnknown();
    return point;
}

FixGrid readGrid(ObjectFields fields) {
    const std::size_t errorsBefore = fields.errorCount();
    // The area is required, while each step falls back on the standard grid's by itself, so a file
    // may refine just one of them.
    const FixGrid g = {readArea(fields), fields.optionalNumber("tdoaStepDegrees").value_or(kStandardFixGrid.tdoaStep),
                       fields.optionalNumber("fdoaStepDegrees").value_or(kStandardFixGrid.fdoaStep)};
    // The negated test refuses NaN as well as 0 and negative steps. It comes before
    // requireTracable, which then sees the error and does not try such a grid.
    for (const auto &[key, step] : {std::pair{"tdoaStepDegrees", g.tdoaStep}, std::pair{"fdoaStepDegrees", g.fdoaStep}})
        if (!(step > 0)) fields.error("field " + quoted(fields.fieldName(key)) + " must be positive");
    requireTracable(fields, g, errorsBefore);
    fields.rejectUnknown();
    return g;
}

// Writes both steps even where they came from the standard grid, so the file holds the grid that
// was used.
Json toJson(const FixGrid &g) {
    return {{"latMinDegrees", g.area.latMin}, {"latMaxDegrees", g.area.latMax}, {"lonMinDegrees", g.area.lonMin},
            {"lonMaxDegrees", g.area.lonMax}, {"tdoaStepDegrees", g.tdoaStep}, {"fdoaStepDegrees", g.fdoaStep}};
}

Json toJson(const ScenarioId &id) {
    // The type of the id is kept: the text "7" is written as a string and the number 7 as a
    // number.
    return std::visit([](const auto &value) { return Json(value); }, id);
}

Json toJson(const GeoPoint &p) {
    return {{"lonDegrees", p.lon}, {"latDegrees", p.lat}, {"heightMeters", p.height}};
}

std::optional<Scenario> readScenario(const Json &document, MeasurementsAre need, Problems &problems,
                                     const std::string &path, const std::filesystem::path &folder) {
    // problems may already hold errors of other scenarios in the same file, so only those added
    // from here on decide the result.
    const std::size_t errorsBefore = problems.errors.size();
    if (!isObjectOrReport(document, path, problems)) return std::nullopt;
    ObjectFields fields(document, path, problems);
    Scenario s;
    // The answer is not used; asking for the field is what keeps rejectUnknown from refusing it.
    fields.has("$schema");  // lets editors find the schema
    s.id = readId(fields);
    s.description = fields.optionalText("description").value_or("");
    if (auto text = fields.optionalText("epochUtc")) {
        // An instant that cannot be parsed leaves the epoch empty, which stateFromOrbit relies on.
        s.epochUtcSeconds = unixSecondsOfUtc(*text);
        if (!s.epochUtcSeconds)
            fields.error("field " + quoted(fields.fieldName("epochUtc")) +
                         " must be an instant of UTC in ISO 8601, such as \"2026-12-24T12:00:00Z\"");
    }
    if (auto f = fields.object("earthOrientation", false)) s.earthOrientation = readEarthOrientation(*f);
    if (auto f = fields.object("sat1", true)) s.sat1 = readSatellite(*f, folder, s.sat1Orbit);
    if (auto f = fields.object("sat2", true)) s.sat2 = readSatellite(*f, folder, s.sat2Orbit);
    // Needs the epoch and the Earth orientation, both read above, and the orbits that
    // readSatellite has just stored.
    stateFromOrbit(fields, "sat1", s.sat1Orbit, s, s.sat1);
    stateFromOrbit(fields, "sat2", s.sat2Orbit, s, s.sat2);
    if (auto f = fields.object("station1", true)) s.station1 = readSite(*f);
    if (auto f = fields.object("station2", true)) s.station2 = readSite(*f);
    if (auto f = fields.object("refSite", true)) s.refSite = readSite(*f);
    if (auto f = fields.object("carriers", true)) s.carriers = readCarriers(*f);
    // Where measurements are not required they are still read and checked if the file has them.
    if (auto f = fields.object("measurements", need == MeasurementsAre::required))
        s.measurements = readMeasurements(*f);
    if (auto f = fields.object("searchArea", false)) s.searchArea = readSearchArea(*f);
    if (auto f = fields.object("grid", false)) s.grid = readGrid(*f);
    if (auto f = fields.object("standardDeviations", false)) s.standardDeviations = readDeviations(*f);
    if (auto f = fields.object("emitter", false)) s.emitter = readSite(*f);
    // Must stay after "standardDeviations", which it looks up in s.
    readReferences(fields, s);
    s.assumedHeightMeters = fields.optionalNumber("assumedHeightMeters").value_or(0);
    s.heightSigmaMeters = fields.optionalNumber("heightSigmaMeters").value_or(0);
    // A height that is left out is 0 and passes both checks; the deviation may not be negative,
    // but may be 0 for a height exactly known.
    requireRange(fields, "assumedHeightMeters", s.assumedHeightMeters, -1000, 10000);
    requireRange(fields, "heightSigmaMeters", s.heightSigmaMeters, 0, 1e50);
    fields.rejectUnknown();
    // Warnings do not count: a scenario with a deprecated field is still returned.
    if (problems.errors.size() != errorsBefore) return std::nullopt;
    return s;
}

Json toJson(const Scenario &s) {
    Json j = Json::object();
    if (s.id) j["id"] = toJson(*s.id);
    if (!s.description.empty()) j["description"] = s.description;
    if (s.epochUtcSeconds) j["epochUtc"] = utcText(*s.epochUtcSeconds);
    const EarthOrientation &e = s.earthOrientation;
    // All three zero is what a Scenario starts with, so the object is left out then; if one
    // differs, all three are written.
    if (e.dut1 != 0 || e.xp != 0 || e.yp != 0)
        j["earthOrientation"] = {{"dut1Seconds", e.dut1}, {"xpArcseconds", e.xp}, {"ypArcseconds", e.yp}};
    j["sat1"] = satelliteToJson(s.sat1, s.sat1Orbit);
    j["sat2"] = satelliteToJson(s.sat2, s.sat2Orbit);
    j["station1"] = toJson(s.station1);
    j["station2"] = toJson(s.station2);
    j["refSite"] = toJson(s.refSite);
    const Carriers &c = s.carriers;
    j["carriers"] = {{"fUpTargetHertz", c.fUpTargetHertz},
                     {"fDownTargetHertz", c.fDownTargetHertz},
                     {"fUpRefHertz", c.fUpRefHertz},
                     {"fDownRefHertz", c.fDownRefHertz}};
    if (const auto &m = s.measurements)
        j["measurements"] = {{"dtoTargetSeconds", m->dtoTargetSeconds},
                             {"dfoTargetHertz", m->dfoTargetHertz},
                             {"dtoRefSeconds", m->dtoRefSeconds},
                             {"dfoRefHertz", m->dfoRefHertz}};
    if (const auto &a = s.searchArea)
        j["searchArea"] = {{"latMinDegrees", a->latMin},
                           {"latMaxDegrees", a->latMax},
                           {"lonMinDegrees", a->lonMin},
                           {"lonMaxDegrees", a->lonMax}};
    if (const auto &g = s.grid) j["grid"] = toJson(*g);
    if (const auto &d = s.standardDeviations) {
        // out refers to a value inside j, so it is completed before j gets its next key.
        Json &out = j["standardDeviations"];
        // Written under the present names only. A file read with the deprecated dtoSeconds comes
        // out with timeDifferenceSeconds, already divided by sqrt(2).
        out = {{"timeDifferenceSeconds", d->measurements.timeDifferenceSeconds},
               {"frequencyDifferenceHertz", d->measurements.frequencyDifferenceHertz}};
        if (d->satPositionMeters > 0) out["satPositionMeters"] = d->satPositionMeters;
        if (d->satVelocityMetersPerSecond > 0) out["satVelocityMetersPerSecond"] = d->satVelocityMetersPerSecond;
    }
    if (s.emitter) j["emitter"] = toJson(*s.emitter);
    if (!s.references.empty()) {
        Json &list = j["references"] = Json::array();
        for (const ReferenceObservation &r : s.references) {
            Json item = {{"site", toJson(r.site)}, {"dtoSeconds", r.dtoSeconds}, {"dfoHertz", r.dfoHertz}};
            // A carrier of 0 stands for the scenario's own and is left out, so reading gives 0
            // again.
            if (r.fUpHertz != 0) item["fUpHertz"] = r.fUpHertz;
            if (r.fDownHertz != 0) item["fDownHertz"] = r.fDownHertz;
            list.push_back(item);
        }
    }
    if (s.assumedHeightMeters != 0) j["assumedHeightMeters"] = s.assumedHeightMeters;
    if (s.heightSigmaMeters != 0) j["heightSigmaMeters"] = s.heightSigmaMeters;
    return j;
}

}  // namespace twostar::cli
