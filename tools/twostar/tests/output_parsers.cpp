/*
 * Turns the text of a GeoJSON, KML or CSV export into one common LineFile, so that a test can hold
 * any of the formats against the same expectations. The GeoJSON and CSV readers walk their input
 * directly, while the KML reader has expat call back into a KmlReader, which gathers one Placemark
 * at a time and files it under its name when the element closes. Positions come out longitude
 * first, whatever order the text has. Text that is not JSON or XML, or a CSV header other than the
 * expected one, ends in an exception.
 */
#include "output_parsers.h"

#include <sstream>
#include <stdexcept>

#include <expat.h>
#include <nlohmann/json.hpp>

namespace twostar::tool_test {

namespace {

// A LineString needs two positions; a branch of one crossing repeats it.
Branch withoutRepeat(Branch branch) {
    // Exactly two equal positions shrink to one: {(5, 45), (5, 45)} becomes {(5, 45)}. A longer
    // branch is left as it is.
    if (branch.size() == 2 && branch[0] == branch[1]) branch.pop_back();
    return branch;
}

std::vector<LonLat> parseKmlCoordinates(const std::string &text) {
    std::vector<LonLat> points;
    std::istringstream tuples(text);
    for (std::string tuple; tuples >> tuple;) {
        double lon, lat, height;
        char comma1, comma2;
        std::istringstream fields(tuple);
        // The commas are read as characters and checked, and the height is required though it is
        // then dropped: "24,41.5,0" gives (24, 41.5), "24,41.5" throws.
        if (!(fields >> lon >> comma1 >> lat >> comma2 >> height) || comma1 != ',' || comma2 != ',')
            throw std::runtime_error("bad KML coordinates: " + tuple);
        points.push_back({lon, lat});
    }
    return points;
}

// The state kept between expat's callbacks. They are static because expat takes plain C functions;
// self is the pointer given to XML_SetUserData.
struct KmlReader {
    LineFile file;
    std::string text, placemarkName;
    std::vector<Branch> lineStrings;
    std::vector<LonLat> point;
    std::vector<Branch> rings;
    // The coordinates tag is the same in all three geometries, so these tell end() where its text
    // belongs.
    bool inLineString = false, inPoint = false, inRing = false;

    static void start(void *self, const XML_Char *name, const XML_Char **) {
        auto &r = *static_cast<KmlReader *>(self);
        const std::string tag = name;
        r.text.clear();
        // Without this reset the geometry of one Placemark would be filed again under the next
        // one's name.
        if (tag == "Placemark") r.placemarkName.clear(), r.lineStrings.clear(), r.point.clear(), r.rings.clear();
        if (tag == "LineString") r.inLineString = true;
        if (tag == "LinearRing") r.inRing = true;
        if (tag == "Point") r.inPoint = true;
    }
    static void end(void *self, const XML_Char *name) {
        auto &r = *static_cast<KmlReader *>(self);
        const std::string tag = name;
        if (tag == "name") r.placemarkName = r.text;
        if (tag == "coordinates" && r.inLineString) r.lineStrings.push_back(parseKmlCoordinates(r.text));
        if (tag == "coordinates" && r.inPoint) r.point = parseKmlCoordinates(r.text);
        if (tag == "coordinates" && r.inRing) r.rings.push_back(parseKmlCoordinates(r.text));
        if (tag == "LineString") r.inLineString = false;
        if (tag == "LinearRing") r.inRing = false;
        if (tag == "Point") r.inPoint = false;
        // Filed at the closing tag, so the name may stand before or after the geometry.
        if (tag == "Placemark") {
            if (!r.lineStrings.empty()) r.file.lines[r.placemarkName] = r.lineStrings;
            if (r.point.size() == 1) r.file.places[r.placemarkName] = r.point.front();
            if (!r.rings.empty()) r.file.outlines[r.placemarkName] = r.rings;
        }
        r.text.clear();
    }
    static void characters(void *self, const XML_Char *s, int length) {
        // Expat may hand over one element's text in several pieces, none of them null-terminated,
        // hence the append with a length.
        static_cast<KmlReader *>(self)->text.append(s, length);
    }
};

}  // namespace

LineFile parseGeoJson(const std::string &text) {
    const auto j = nlohmann::json::parse(text);
    if (j.at("type") != "FeatureCollection") throw std::runtime_error("not a FeatureCollection");
    LineFile file;
    for (const auto &feature : j.at("features")) {
        if (feature.at("type") != "Feature") throw std::runtime_error("not a Feature");
        const auto &geometry = feature.at("geometry");
        const std::string name = feature.at("properties").at("name");
        if (geometry.at("type") == "MultiLineString") {
            for (const auto &line : geometry.at("coordinates")) {
                Branch branch;
                for (const auto &position : line) branch.push_back({position.at(0), position.at(1)});
                if (branch.size() < 2) throw std::runtime_error("a LineString needs two positions");
                file.lines[name].push_back(withoutRepeat(branch));
            }
        } else if (geometry.at("type") == "Point") {
            const auto &c = geometry.at("coordinates");
            file.places[name] = {c.at(0), c.at(1)};
        } else if (geometry.at("type") == "Polygon" || geometry.at("type") == "MultiPolygon") {
            const bool one = geometry.at("type") == "Polygon";
            // A lone Polygon is wrapped in an array of one, so that both geometries are walked
            // polygon by polygon; at(0) below is the outer ring.
            for (const auto &polygon : one ? nlohmann::json::array({geometry.at("coordinates")}) : geometry.at("coordinates")) {
                Branch ring;
                for (const auto &position : polygon.at(0)) ring.push_back({position.at(0), position.at(1)});
                file.outlines[name].push_back(ring);
            }
        } else {
            throw std::runtime_error("unexpected geometry");
        }
    }
    return file;
}

LineFile parseKml(const std::string &text) {
    KmlReader reader;
    XML_Parser parser = XML_ParserCreate("UTF-8");
    XML_SetUserData(parser, &reader);
    XML_SetElementHandler(parser, KmlReader::start, KmlReader::end);
    XML_SetCharacterDataHandler(parser, KmlReader::characters);
    // The final 1 marks the end of the input, so an element left open is an error too.
    const bool ok = XML_Parse(parser, text.data(), static_cast<int>(text.size()), 1) == XML_STATUS_OK;
    XML_ParserFree(parser);
    if (!ok) throw std::runtime_error("KML is not well-formed XML");
    return reader.file;
}

LineFile parseCsv(const std::string &text) {
    std::istringstream stream(text);
    std::string header;
    std::getline(stream, header);
    if (header != "line,branch,latDegrees,lonDegrees") throw std::runtime_error("unexpected CSV header");
    const std::map<std::string, std::string> names = {{"tdoa", "time-difference line"},
                                                      {"fdoa", "frequency-difference line"}};
    LineFile file;
    // Keyed by line and branch number, so a branch's records need not be adjacent:
    // "tdoa,0,41.5,24" adds (24, 41.5) to branch 0.
    std::map<std::pair<std::string, int>, Branch> branches;
    for (std::string record; std::getline(stream, record);) {
        std::istringstream fields(record);
        std::string line, branch, lat, lon;
        std::getline(fields, line, ',');
        std::getline(fields, branch, ',');
        std::getline(fields, lat, ',');
        std::getline(fields, lon, ',');
        branches[{names.at(line), std::stoi(branch)}].push_back({std::stod(lon), std::stod(lat)});
    }
    for (const auto &[key, branch] : branches) file.lines[key.first].push_back(branch);
    return file;
}

}  // namespace twostar::tool_test
