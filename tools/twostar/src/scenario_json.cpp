#include "scenario_json.h"

#include <charconv>
#include <cmath>

#include "fix/locate.h"

namespace twostar::cli {

namespace {

// The shortest text that reads back as the value: "90", "14250.5".
std::string plain(double value) {
    char text[32];
    return {text, std::to_chars(text, text + sizeof text, value).ptr};
}

void requireRange(ObjectFields &fields, std::string_view key, double value, double low, double high) {
    if (std::isnan(value) || (low <= value && value <= high)) return;
    fields.error("field " + quoted(fields.fieldName(key)) + " must be between " + plain(low) + " and " + plain(high));
}

SatState readSatellite(ObjectFields fields) {
    const auto p = fields.triple("positionMeters");
    const auto v = fields.triple("velocityMetersPerSecond");
    fields.rejectUnknown();
    return {p[0], p[1], p[2], v[0], v[1], v[2]};
}

Carriers readCarriers(ObjectFields fields) {
    Carriers c;
    struct Named {
        const char *key;
        double *value;
    };
    const Named all[] = {{"fUpTargetHertz", &c.fUpTargetHertz},
                         {"fDownTargetHertz", &c.fDownTargetHertz},
                         {"fUpRefHertz", &c.fUpRefHertz},
                         {"fDownRefHertz", &c.fDownRefHertz}};
    bool warned = false;
    for (const Named &f : all) {
        *f.value = fields.number(f.key);
        if (*f.value <= 0) {
            fields.error("field " + quoted(fields.fieldName(f.key)) + " must be positive");
        } else if (*f.value < kLowestPlausibleCarrierHertz && !warned) {
            fields.warning("field " + quoted(fields.fieldName(f.key)) + " is " + plain(*f.value) +
                           ", below 1 MHz: frequencies must be in hertz for the fix");
            warned = true;
        }
    }
    fields.rejectUnknown();
    return c;
}

Measurements readMeasurements(ObjectFields fields) {
    const Measurements m = {fields.number("dtoTargetSeconds"), fields.number("dfoTargetHertz"),
                            fields.number("dtoRefSeconds"), fields.number("dfoRefHertz")};
    fields.rejectUnknown();
    return m;
}

SearchArea readSearchArea(ObjectFields fields) {
    const SearchArea a = {fields.number("latMinDegrees"), fields.number("latMaxDegrees"),
                          fields.number("lonMinDegrees"), fields.number("lonMaxDegrees")};
    requireRange(fields, "latMinDegrees", a.latMin, -90, 90);
    requireRange(fields, "latMaxDegrees", a.latMax, -90, 90);
    if (a.latMin > a.latMax) fields.error("field " + quoted(fields.fieldName("latMinDegrees")) +
                                          " must not exceed " + quoted(fields.fieldName("latMaxDegrees")));
    if (a.lonMin >= a.lonMax) fields.error("field " + quoted(fields.fieldName("lonMinDegrees")) +
                                           " must be less than " + quoted(fields.fieldName("lonMaxDegrees")));
    fields.rejectUnknown();
    return a;
}

StandardDeviations readDeviations(ObjectFields fields) {
    auto deviation = [&](const char *key, std::optional<double> value) {
        if (value && *value < 0) fields.error("field " + quoted(fields.fieldName(key)) + " must not be negative");
        return value.value_or(0);
    };
    StandardDeviations d;
    d.measurements.dtoSeconds = deviation("dtoSeconds", fields.number("dtoSeconds"));
    d.measurements.dfoHertz = deviation("dfoHertz", fields.number("dfoHertz"));
    d.satPositionMeters = deviation("satPositionMeters", fields.optionalNumber("satPositionMeters"));
    d.satVelocityMetersPerSecond =
        deviation("satVelocityMetersPerSecond", fields.optionalNumber("satVelocityMetersPerSecond"));
    fields.rejectUnknown();
    return d;
}

Json toJson(const SatState &s) {
    return {{"positionMeters", {s.x, s.y, s.z}}, {"velocityMetersPerSecond", {s.vx, s.vy, s.vz}}};
}

}  // namespace

GeoPoint readSite(ObjectFields fields) {
    const GeoPoint point = {fields.number("lonDegrees"), fields.number("latDegrees"),
                            fields.number("heightMeters")};
    requireRange(fields, "lonDegrees", point.lon, -180, 360);
    requireRange(fields, "latDegrees", point.lat, -90, 90);
    fields.rejectUnknown();
    return point;
}

FixGrid readGrid(ObjectFields fields) {
    const FixGrid g = {{fields.number("latMinDegrees"), fields.number("latMaxDegrees"), fields.number("lonMinDegrees"),
                        fields.number("lonMaxDegrees")},
                       fields.optionalNumber("tdoaStepDegrees").value_or(kStandardFixGrid.tdoaStep),
                       fields.optionalNumber("fdoaStepDegrees").value_or(kStandardFixGrid.fdoaStep)};
    const SearchArea &a = g.area;
    const std::size_t errorsBefore = fields.errorCount();
    auto name = [&](std::string_view key) { return quoted(fields.fieldName(key)); };
    requireRange(fields, "latMinDegrees", a.latMin, -90, 90);
    requireRange(fields, "latMaxDegrees", a.latMax, -90, 90);
    if (a.latMin > a.latMax) fields.error("field " + name("latMinDegrees") + " must not exceed " + name("latMaxDegrees"));
    if (a.lonMin >= a.lonMax) fields.error("field " + name("lonMinDegrees") + " must be less than " + name("lonMaxDegrees"));
    if (a.lonMax - a.lonMin > 360)
        fields.error("field " + name("lonMaxDegrees") + " must not exceed " + name("lonMinDegrees") + " + 360");
    for (const auto &[key, step] : {std::pair{"tdoaStepDegrees", g.tdoaStep}, std::pair{"fdoaStepDegrees", g.fdoaStep}})
        if (!(step > 0)) fields.error("field " + name(key) + " must be positive");
    // What is left for the library to refuse is a grid too fine to trace.
    if (fields.errorCount() == errorsBefore && !tracableGrid(g))
        fields.error("field " + quoted(fields.path()) +
                     " is too fine to trace: a line would have more than 1e8 cells, or a step would not move "
                     "the largest coordinate");
    fields.rejectUnknown();
    return g;
}

Json toJson(const FixGrid &g) {
    return {{"latMinDegrees", g.area.latMin}, {"latMaxDegrees", g.area.latMax}, {"lonMinDegrees", g.area.lonMin},
            {"lonMaxDegrees", g.area.lonMax}, {"tdoaStepDegrees", g.tdoaStep}, {"fdoaStepDegrees", g.fdoaStep}};
}

Json toJson(const GeoPoint &p) {
    return {{"lonDegrees", p.lon}, {"latDegrees", p.lat}, {"heightMeters", p.height}};
}

std::optional<Scenario> readScenario(const Json &document, MeasurementsAre need, Problems &problems,
                                     const std::string &path) {
    const std::size_t errorsBefore = problems.errors.size();
    if (!isObjectOrReport(document, path, problems)) return std::nullopt;
    ObjectFields fields(document, path, problems);
    Scenario s;
    fields.has("$schema");  // lets editors find the schema
    s.description = fields.optionalText("description").value_or("");
    if (auto f = fields.object("sat1", true)) s.sat1 = readSatellite(*f);
    if (auto f = fields.object("sat2", true)) s.sat2 = readSatellite(*f);
    if (auto f = fields.object("station1", true)) s.station1 = readSite(*f);
    if (auto f = fields.object("station2", true)) s.station2 = readSite(*f);
    if (auto f = fields.object("refSite", true)) s.refSite = readSite(*f);
    if (auto f = fields.object("carriers", true)) s.carriers = readCarriers(*f);
    if (auto f = fields.object("measurements", need == MeasurementsAre::required))
        s.measurements = readMeasurements(*f);
    if (auto f = fields.object("searchArea", false)) s.searchArea = readSearchArea(*f);
    if (auto f = fields.object("grid", false)) s.grid = readGrid(*f);
    if (auto f = fields.object("standardDeviations", false)) s.standardDeviations = readDeviations(*f);
    if (auto f = fields.object("emitter", false)) s.emitter = readSite(*f);
    fields.rejectUnknown();
    if (problems.errors.size() != errorsBefore) return std::nullopt;
    return s;
}

Json toJson(const Scenario &s) {
    Json j = Json::object();
    if (!s.description.empty()) j["description"] = s.description;
    j["sat1"] = toJson(s.sat1);
    j["sat2"] = toJson(s.sat2);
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
        Json &out = j["standardDeviations"];
        out = {{"dtoSeconds", d->measurements.dtoSeconds}, {"dfoHertz", d->measurements.dfoHertz}};
        if (d->satPositionMeters > 0) out["satPositionMeters"] = d->satPositionMeters;
        if (d->satVelocityMetersPerSecond > 0) out["satVelocityMetersPerSecond"] = d->satVelocityMetersPerSecond;
    }
    if (s.emitter) j["emitter"] = toJson(*s.emitter);
    return j;
}

}  // namespace twostar::cli
