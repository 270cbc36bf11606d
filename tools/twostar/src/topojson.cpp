#include "topojson.h"

#include <algorithm>
#include <cmath>

#include "failures.h"

namespace twostar::cli {

namespace {

// The arcs in degrees: a quantised topology stores each arc's positions as
// integer steps from the one before, scaled and translated by its transform.
std::vector<Ring> decodeArcs(const Json &topology) {
    double scale[2] = {1, 1}, translate[2] = {0, 0};
    const bool quantised = topology.contains("transform");
    if (quantised)
        for (int i = 0; i < 2; ++i) {
            scale[i] = topology.at("transform").at("scale").at(i).get<double>();
            translate[i] = topology.at("transform").at("translate").at(i).get<double>();
        }
    std::vector<Ring> arcs;
    for (const Json &arc : topology.at("arcs")) {
        Ring positions;
        double x = 0, y = 0;
        for (const Json &position : arc) {
            const double a = position.at(0).get<double>(), b = position.at(1).get<double>();
            x = quantised ? x + a : a;
            y = quantised ? y + b : b;
            positions.push_back(quantised ? LonLat{x * scale[0] + translate[0], y * scale[1] + translate[1]}
                                          : LonLat{x, y});
        }
        arcs.push_back(std::move(positions));
    }
    return arcs;
}

// A ring from its arcs, each after the first without its first position (the
// last of the one before); ~i is arc i walked backwards.
Ring ringOf(const Json &indices, const std::vector<Ring> &arcs) {
    Ring ring;
    for (const Json &index : indices) {
        const int i = index.get<int>();
        const std::size_t arc = i < 0 ? ~i : i;
        if (arc >= arcs.size()) throw BadInput("TopoJSON: arc " + std::to_string(i) + " does not exist");
        Ring part = arcs[arc];
        if (i < 0) std::reverse(part.begin(), part.end());
        ring.insert(ring.end(), part.begin() + (ring.empty() ? 0 : 1), part.end());
    }
    // A ring across the antimeridian (Fiji's, Chukotka's) jumps from 180 to
    // -180: carried on past 180 instead, it stays one shape.
    for (std::size_t i = 1; i < ring.size(); ++i) {
        while (ring[i].lon - ring[i - 1].lon > 180) ring[i].lon -= 360;
        while (ring[i].lon - ring[i - 1].lon < -180) ring[i].lon += 360;
    }
    return ring;
}

}  // namespace

LonLatBox boundsOf(const std::vector<Ring> &rings) {
    LonLatBox box = {INFINITY, -INFINITY, INFINITY, -INFINITY};
    for (const Ring &ring : rings)
        for (const LonLat &p : ring)
            box = {std::min(box.lonMin, p.lon), std::max(box.lonMax, p.lon), std::min(box.latMin, p.lat),
                   std::max(box.latMax, p.lat)};
    return box;
}

std::vector<Shape> decodeTopoJson(const Json &topology, const std::string &object) {
    try {
        const std::vector<Ring> arcs = decodeArcs(topology);
        std::vector<Shape> shapes;
        for (const Json &geometry : topology.at("objects").at(object).at("geometries")) {
            const std::string type = geometry.at("type").get<std::string>();
            if (type != "Polygon" && type != "MultiPolygon") continue;
            Shape shape;
            if (geometry.contains("properties") && geometry["properties"].contains("name"))
                shape.name = geometry["properties"]["name"].get<std::string>();
            const Json polygons = type == "Polygon" ? Json::array({geometry.at("arcs")}) : geometry.at("arcs");
            for (const Json &polygon : polygons)
                for (const Json &ring : polygon) shape.rings.push_back(ringOf(ring, arcs));
            shape.bounds = boundsOf(shape.rings);
            shapes.push_back(std::move(shape));
        }
        return shapes;
    } catch (const Json::exception &e) {
        throw BadInput(std::string("TopoJSON: ") + e.what());
    }
}

}  // namespace twostar::cli
