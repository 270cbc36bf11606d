#!/usr/bin/env python3
"""Writes the countries of a world-atlas TopoJSON file as a table the tool
reads fast, for naming the country a point lies in: one ring a line, the
country's name, a tab, then longitude and latitude pairs to 1e-6 degrees;
a country of many rings on consecutive lines. Rings across the antimeridian
go on past 180 or -180 without a jump, as the tool's own decoder gives them
(its tests compare the two)."""
import json
import sys

source, target = sys.argv[1], sys.argv[2]
with open(source, encoding="utf-8") as f:
    topology = json.load(f)
scale, translate = topology["transform"]["scale"], topology["transform"]["translate"]
arcs = []
for arc in topology["arcs"]:
    x = y = 0
    positions = []
    for dx, dy in arc:
        x, y = x + dx, y + dy
        positions.append((x * scale[0] + translate[0], y * scale[1] + translate[1]))
    arcs.append(positions)


def ring_of(indices):
    ring = []
    for i in indices:
        part = arcs[i] if i >= 0 else arcs[~i][::-1]
        ring.extend(part if not ring else part[1:])
    for k in range(1, len(ring)):
        lon, lat = ring[k]
        while lon - ring[k - 1][0] > 180:
            lon -= 360
        while lon - ring[k - 1][0] < -180:
            lon += 360
        ring[k] = (lon, lat)
    return ring


with open(target, "w", encoding="utf-8", newline="\n") as out:
    for geometry in topology["objects"]["countries"]["geometries"]:
        kind = geometry.get("type")
        if kind not in ("Polygon", "MultiPolygon"):
            continue
        name = geometry.get("properties", {}).get("name", "").replace("\t", " ")
        polygons = [geometry["arcs"]] if kind == "Polygon" else geometry["arcs"]
        for polygon in polygons:
            for indices in polygon:
                out.write(name + "\t" + " ".join(f"{lon:.6f} {lat:.6f}" for lon, lat in ring_of(indices)) + "\n")
