/*
 * Turns a traced situation into the text of a GeoJSON, KML or CSV file, returned as a string
 * without touching the disk. GeoJSON and KML share their steps: piecesForFiles cuts and rounds the
 * lines, placeAttributes gathers what is known of a place, and errorOutlines supplies the rings
 * around it. They differ in how these are wrapped, as JSON values dumped at the end or as XML text
 * built piece by piece. CSV skips the cutting and lists the crossings as they were traced. The
 * functions keep no state, so calls do not depend on each other.
 */
#include "line_formats.h"

#include <charconv>
#include <cmath>

#include "error_outlines.h"
#include "fix_report.h"
#include "longitudes.h"

namespace twostar::cli {

namespace {

// The shortest text that reads back as the same double.
std::string exact(double value) {
    char text[32];
    // The shortest form of a double takes at most 24 characters, so 32 always suffice and the
    // error code needs no look. to_chars writes no terminator; the string is made from the two
    // pointers. It also ignores the locale, so the decimal sign stays a point.
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    return {text, end};
}

// A longitude in [-180, 180] and a latitude, to a nanodegree.
LonLat forFiles(double lon, double lat) { return {roundedDegrees(lonNear(lon, 0)), roundedDegrees(lat)}; }

// The branches of a line as other programs take them (RFC 7946 3.1.9): in
// [-180, 180], a branch across the antimeridian cut in two there.
std::vector<Branch> piecesForFiles(const TracedLine &line) {
    std::vector<Branch> pieces;
    for (const Branch &branch : line.branches)
        for (Branch &piece : splitAtAntimeridian(branch)) {
            // Rounding comes after the cut, so that the cut works on full precision and its ends
            // on +180 and -180 stay exactly there.
            for (LonLat &p : piece) p = {roundedDegrees(p.lon), roundedDegrees(p.lat)};  // in [-180, 180] already
            pieces.push_back(std::move(piece));
        }
    return pieces;
}

// RFC 7946 wants two positions in a LineString; a branch of one crossing
// repeats it rather than vanish from the file.
Json positions(const Branch &branch) {
    Json line = Json::array();
    // A braced pair of numbers is appended as one [longitude, latitude] array; nlohmann would take
    // it for a key and value only if the array were an object and the first element a string.
    for (const LonLat &p : branch) line.push_back({p.lon, p.lat});
    if (branch.size() == 1) line.push_back(line.front());
    return line;
}

Json lineFeature(const TracedLine &line) {
    Json coordinates = Json::array();
    for (const Branch &piece : piecesForFiles(line)) coordinates.push_back(positions(piece));
    return {{"type", "Feature"},
            {"properties", {{"name", line.name}, {"line", line.id}, {"rows", line.rowCount}}},
            {"geometry", {{"type", "MultiLineString"}, {"coordinates", coordinates}}}};
}

Json placeFeature(const Place &place) {
    const LonLat p = forFiles(place.point.lon, place.point.lat);
    Json properties = {{"name", place.name}, {"kind", kindName(place.kind)}};
    // The attributes join the same flat object after name and kind. A key of the same name in
    // placeAttributes would overwrite these two.
    properties.update(placeAttributes(place));
    return {{"type", "Feature"},
            {"properties", properties},
            {"geometry", {{"type", "Point"}, {"coordinates", {p.lon, p.lat, place.point.height}}}}};
}

// An attribute to 1e-9 of its unit, as the coordinates are: the files never
// carry 17 digits; null where the library gave no finite value.
Json attribute(double value) { return std::isfinite(value) ? Json(roundedDegrees(value)) : Json(nullptr); }

// "primary fix 95% ellipse", "primary fix CEP50"
std::string outlineName(const Place &place, const ErrorOutline &o) {
    if (o.kind == "cep50") return place.name + " CEP50";
    // The comparison is exact, so the 1σ name appears only when confidence is the constant itself.
    // Other values read as percentages: 0.95 gives "95%", 0.999 gives "99.9%".
    return place.name + (o.confidence == kOneSigmaConfidence ? std::string(" 1σ") : format(" %g%%", o.confidence * 100)) +
           " ellipse";
}

Json ringPositions(const Ring &ring) {
    Json positions = Json::array();
    // Positions go out as they come, neither rounded, wrapped nor closed here, so a ring has to
    // arrive closed and already cut at the antimeridian.
    for (const LonLat &p : ring) positions.push_back({p.lon, p.lat});
    return positions;
}

Json outlineFeature(const Place &place, const ErrorOutline &o) {
    Json polygons = Json::array();
    // A GeoJSON polygon is a list of rings, the outer one first and holes after it. The extra
    // array makes each ring the outer one of its own polygon, without holes.
    for (const Ring &ring : o.rings) polygons.push_back(Json::array({ringPositions(ring)}));
    const Json geometry = polygons.size() == 1 ? Json{{"type", "Polygon"}, {"coordinates", polygons[0]}}
                                               : Json{{"type", "MultiPolygon"}, {"coordinates", polygons}};
    return {{"type", "Feature"},
            {"properties",
             {{"name", outlineName(place, o)},
              {"kind", o.kind},
              {"of", kindName(place.kind)},
              {"confidence", attribute(o.confidence)},
              {"semiMajorMeters", attribute(o.semiMajorMeters)},
              {"semiMinorMeters", attribute(o.semiMinorMeters)},
              {"majorAxisBearingDegrees", attribute(o.bearingDegrees)}}},
            {"geometry", geometry}};
}

std::string escapeXml(const std::string &text) {
    std::string out;
    // One pass over the characters, so the & of an inserted entity is not escaped again. Text that
    // is already escaped would be escaped twice. Bytes of multi-byte UTF-8 characters pass
    // unchanged.
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default: out += c;
        }
    }
    return out;
}

// KML colours are aabbggrr.
struct KmlStyle {
    // The id is what a placemark's styleUrl refers to with a leading #. In the colour, ff2827d6 is
    // opaque with blue 28, green 27 and red d6, which a web page writes as #d62728.
    const char *id;
    const char *color;
};
// These ids have to equal the id of the traced lines, those of kOutlineStyles the kind of an
// outline, and those of kPlaceStyles what kindName returns. A placemark whose name has no entry
// refers to a style that is not in the file.
constexpr KmlStyle kLineStyles[] = {{"tdoa", "ff2827d6"}, {"fdoa", "ffb4771f"}};
constexpr KmlStyle kOutlineStyles[] = {{"ellipse", "ff0073e6"}, {"cep50", "ff0073e6"}};
// The first byte is the opacity: 4d is 77 of 255, about 30%.
constexpr const char *kEllipseFill = "4d0073e6";  // the map's ellipse colour at its fill's opacity
// The places in the map's colours: a fix's star yellow, or purple for the secondary.
constexpr KmlStyle kPlaceStyles[] = {{"station", "ff202020"},    {"reference", "ff2ca02c"},
                                     {"primaryFix", "ff0dbff2"}, {"secondaryFix", "ffbd6694"},
                                     {"emitter", "ffffffff"}};

std::string kmlLine(const TracedLine &line) {
    std::string out = "  <Placemark>\n    <name>" + escapeXml(line.name) + "</name>\n    <styleUrl>#" + line.id +
                      "</styleUrl>\n    <MultiGeometry>\n";
    for (const Branch &piece : piecesForFiles(line)) {
        out += "      <LineString><tessellate>1</tessellate><coordinates>";
        for (std::size_t i = 0; i < piece.size(); ++i)
            out += (i ? " " : "") + exact(piece[i].lon) + "," + exact(piece[i].lat) + ",0";
        out += "</coordinates></LineString>\n";
    }
    return out + "    </MultiGeometry>\n  </Placemark>\n";
}

std::string kmlValue(const Json &value) {
    // Strings are taken out before dump, which would put them in quotes. Null becomes an empty
    // value, and what is left, such as the integer passes, is dumped as it stands.
    if (value.is_string()) return escapeXml(value.get<std::string>());
    if (value.is_number_float()) return exact(value.get<double>());
    return value.is_null() ? "" : value.dump();
}

std::string kmlExtendedData(const Json &attributes) {
    if (attributes.empty()) return "";
    std::string out = "    <ExtendedData>\n";
    for (const auto &[key, value] : attributes.items())
        out += "      <Data name=\"" + key + "\"><value>" + kmlValue(value) + "</value></Data>\n";
    return out + "    </ExtendedData>\n";
}

std::string kmlPlace(const Place &place) {
    const LonLat p = forFiles(place.point.lon, place.point.lat);
    // The order is the one the KML schema sets for a placemark: name, styleUrl, ExtendedData, and
    // the geometry last.
    return "  <Placemark>\n    <name>" + escapeXml(place.name) + "</name>\n    <styleUrl>#" +
           kindName(place.kind) + "</styleUrl>\n" + kmlExtendedData(placeAttributes(place)) +
           "    <Point><coordinates>" + exact(p.lon) + "," + exact(p.lat) + "," + exact(place.point.height) +
           "</coordinates></Point>\n  </Placemark>\n";
}

std::string kmlOutline(const Place &place, const ErrorOutline &o) {
    std::string out = "  <Placemark>\n    <name>" + escapeXml(outlineName(place, o)) + "</name>\n    <styleUrl>#" +
                      o.kind + "</styleUrl>\n    <MultiGeometry>\n";
    for (const Ring &ring : o.rings) {
        out += "      <Polygon><tessellate>1</tessellate><outerBoundaryIs><LinearRing><coordinates>";
        for (std::size_t i = 0; i < ring.size(); ++i) out += (i ? " " : "") + exact(ring[i].lon) + "," + exact(ring[i].lat) + ",0";
        out += "</coordinates></LinearRing></outerBoundaryIs></Polygon>\n";
    }
    return out + "    </MultiGeometry>\n  </Placemark>\n";
}

}  // namespace

Json placeAttributes(const Place &place) {
    Json a = Json::object();
    // Each group appears only if the place has it, so a place with none of the three gives an
    // empty object, for which kmlExtendedData writes nothing. The quality has a status key of its
    // own; under "status" it would replace that of the fix.
    if (place.solution) {
        const FixSolution &s = *place.solution;
        a["status"] = TwoStar_NAME(TWOSTAR_STATUS_FIX, s.status);
        a["tdoaResidualMeters"] = attribute(s.tdoaResidual);
        a["fdoaResidualHertz"] = attribute(s.fdoaResidual);
        a["passes"] = s.passes;
    }
    if (place.quality) {
        const FixQuality &q = *place.quality;
        a["qualityStatus"] = TwoStar_NAME(TWOSTAR_STATUS_QUALITY, q.status);
        a["semiMajorMeters"] = attribute(q.semiMajor);
        a["semiMinorMeters"] = attribute(q.semiMinor);
        a["majorAxisBearingDegrees"] = attribute(q.orientation);
        a["cep50Meters"] = attribute(q.cep50);
        a["crossingAngleDegrees"] = attribute(q.crossingAngle);
    }
    if (place.whereabouts) {
        const Whereabouts &w = *place.whereabouts;
        a["country"] = w.country.empty() ? Json(nullptr) : Json(w.country);
        a["nearestPlace"] = w.nearest.name;
        a["nearestPlaceCountry"] = w.nearest.country;
        a["nearestPlaceMeters"] = attribute(w.nearestMeters);
    }
    return a;
}

std::string toGeoJson(const Situation &s, std::optional<double> confidence) {
    // The order is fixed: the two lines, then the places, then the outlines of the places. dump
    // writes everything on one line and throws if a name is not valid UTF-8.
    Json features = Json::array({lineFeature(s.tdoa), lineFeature(s.fdoa)});
    for (const Place &place : s.places) features.push_back(placeFeature(place));
    for (const Place &place : s.places)
        for (const ErrorOutline &o : errorOutlines(place, confidence)) features.push_back(outlineFeature(place, o));
    return Json{{"type", "FeatureCollection"}, {"features", features}}.dump() + "\n";
}

std::string toKml(const Situation &s, std::optional<double> confidence) {
    std::string out =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<kml xmlns=\"http://www.opengis.net/kml/2.2\">\n<Document>\n"
        "  <name>" + escapeXml(s.title.empty() ? "twostar lines" : s.title) + "</name>\n";
    for (const KmlStyle &style : kLineStyles)
        out += "  <Style id=\"" + std::string(style.id) + "\"><LineStyle><color>" + style.color +
               "</color><width>3</width></LineStyle></Style>\n";
    for (const KmlStyle &style : kOutlineStyles)
        out += "  <Style id=\"" + std::string(style.id) + "\"><LineStyle><color>" + style.color +
               "</color><width>2</width></LineStyle><PolyStyle>" +
               (std::string(style.id) == "ellipse" ? std::string("<color>") + kEllipseFill + "</color>"
                                                   : std::string("<fill>0</fill>")) +
               "</PolyStyle></Style>\n";
    for (const KmlStyle &style : kPlaceStyles)
        out += "  <Style id=\"" + std::string(style.id) + "\"><IconStyle><color>" + style.color +
               "</color></IconStyle></Style>\n";
    out += kmlLine(s.tdoa) + kmlLine(s.fdoa);
    for (const Place &place : s.places) out += kmlPlace(place);
    for (const Place &place : s.places)
        for (const ErrorOutline &o : errorOutlines(place, confidence)) out += kmlOutline(place, o);
    return out + "</Document>\n</kml>\n";
}

std::string toCsv(const Situation &s) {
    std::string out = "line,branch,latDegrees,lonDegrees\n";
    // Reads the branches themselves, not the cut pieces, so there is one record per crossing and
    // no interpolated point. A branch running from 179 to 181 stays one branch, numbered from 1,
    // with longitudes 179 and then -179.
    for (const TracedLine *line : {&s.tdoa, &s.fdoa})
        for (std::size_t b = 0; b < line->branches.size(); ++b)
            for (const LonLat &crossing : line->branches[b]) {
                const LonLat p = forFiles(crossing.lon, crossing.lat);
                out += line->id + "," + std::to_string(b + 1) + "," + exact(p.lat) + "," + exact(p.lon) + "\n";
            }
    return out;
}

}  // namespace twostar::cli
