#include "line_formats.h"

#include <charconv>

#include "json_fields.h"

namespace twostar::cli {

namespace {

// The shortest text that reads back as the same double.
std::string exact(double value) {
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    return {text, end};
}

// RFC 7946 wants two positions in a LineString; a branch of one crossing
// repeats it rather than vanish from the file.
Json positions(const Branch &branch) {
    Json line = Json::array();
    for (const LonLat &p : branch) line.push_back({p.lon, p.lat});
    if (branch.size() == 1) line.push_back(line.front());
    return line;
}

Json lineFeature(const TracedLine &line) {
    Json coordinates = Json::array();
    for (const Branch &branch : line.branches) coordinates.push_back(positions(branch));
    return {{"type", "Feature"},
            {"properties", {{"name", line.name}, {"line", line.id}, {"rows", line.rowCount}}},
            {"geometry", {{"type", "MultiLineString"}, {"coordinates", coordinates}}}};
}

Json placeFeature(const Place &place) {
    return {{"type", "Feature"},
            {"properties", {{"name", place.name}, {"kind", kindName(place.kind)}}},
            {"geometry", {{"type", "Point"}, {"coordinates", {place.point.lon, place.point.lat, place.point.height}}}}};
}

std::string escapeXml(const std::string &text) {
    std::string out;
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
    const char *id;
    const char *color;
};
constexpr KmlStyle kLineStyles[] = {{"tdoa", "ff2827d6"}, {"fdoa", "ffb4771f"}};
constexpr KmlStyle kPlaceStyles[] = {{"station", "ff202020"},    {"reference", "ff2ca02c"},
                                     {"primaryFix", "ff0000ff"}, {"secondaryFix", "ff00a5ff"},
                                     {"emitter", "ffffffff"}};

std::string kmlLine(const TracedLine &line) {
    std::string out = "  <Placemark>\n    <name>" + escapeXml(line.name) + "</name>\n    <styleUrl>#" + line.id +
                      "</styleUrl>\n    <MultiGeometry>\n";
    for (const Branch &branch : line.branches) {
        out += "      <LineString><tessellate>1</tessellate><coordinates>";
        for (std::size_t i = 0; i < branch.size(); ++i)
            out += (i ? " " : "") + exact(branch[i].lon) + "," + exact(branch[i].lat) + ",0";
        out += "</coordinates></LineString>\n";
    }
    return out + "    </MultiGeometry>\n  </Placemark>\n";
}

std::string kmlPlace(const Place &place) {
    return "  <Placemark>\n    <name>" + escapeXml(place.name) + "</name>\n    <styleUrl>#" +
           kindName(place.kind) + "</styleUrl>\n    <Point><coordinates>" + exact(place.point.lon) + "," +
           exact(place.point.lat) + "," + exact(place.point.height) + "</coordinates></Point>\n  </Placemark>\n";
}

}  // namespace

std::string toGeoJson(const Situation &s) {
    Json features = Json::array({lineFeature(s.tdoa), lineFeature(s.fdoa)});
    for (const Place &place : s.places) features.push_back(placeFeature(place));
    return Json{{"type", "FeatureCollection"}, {"features", features}}.dump() + "\n";
}

std::string toKml(const Situation &s) {
    std::string out =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<kml xmlns=\"http://www.opengis.net/kml/2.2\">\n<Document>\n"
        "  <name>" + escapeXml(s.title.empty() ? "twostar lines" : s.title) + "</name>\n";
    for (const KmlStyle &style : kLineStyles)
        out += "  <Style id=\"" + std::string(style.id) + "\"><LineStyle><color>" + style.color +
               "</color><width>3</width></LineStyle></Style>\n";
    for (const KmlStyle &style : kPlaceStyles)
        out += "  <Style id=\"" + std::string(style.id) + "\"><IconStyle><color>" + style.color +
               "</color></IconStyle></Style>\n";
    out += kmlLine(s.tdoa) + kmlLine(s.fdoa);
    for (const Place &place : s.places) out += kmlPlace(place);
    return out + "</Document>\n</kml>\n";
}

std::string toCsv(const Situation &s) {
    std::string out = "line,branch,latDegrees,lonDegrees\n";
    for (const TracedLine *line : {&s.tdoa, &s.fdoa})
        for (std::size_t b = 0; b < line->branches.size(); ++b)
            for (const LonLat &p : line->branches[b])
                out += line->id + "," + std::to_string(b + 1) + "," + exact(p.lat) + "," + exact(p.lon) + "\n";
    return out;
}

}  // namespace twostar::cli
