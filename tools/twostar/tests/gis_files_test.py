#!/usr/bin/env python3
"""Checks the GeoJSON and KML of `twostar lines` as GIS programs take them:
the GeoJSON against the rules of RFC 7946 (positions in range, rings closed
and counter-clockwise, lines of two positions at least), both opened with
GDAL's ogrinfo without an error, the error outlines and the fixes'
attributes there. Cases: two solutions in Europe with a 95% ellipse, and a
fix whose large ellipse crosses the antimeridian.

Usage: gis_files_test.py TWOSTAR EXAMPLES_DIR
"""
import json
import pathlib
import re
import subprocess
import sys
import tempfile

tool, examples = sys.argv[1], pathlib.Path(sys.argv[2])
FIX_ATTRIBUTES = {"status", "tdoaResidualMeters", "fdoaResidualHertz", "passes", "semiMajorMeters",
                  "semiMinorMeters", "majorAxisBearingDegrees", "cep50Meters", "country", "nearestPlace"}
failures = []


def check(condition, message):
    if not condition:
        failures.append(message)


def signed_area2(ring):
    return sum(a[0] * b[1] - b[0] * a[1] for a, b in zip(ring, ring[1:]))


def check_position(p, where):
    check(len(p) in (2, 3) and -180 <= p[0] <= 180 and -90 <= p[1] <= 90, f"{where}: position {p} out of range")


def check_polygon(rings, where):
    for k, ring in enumerate(rings):
        check(len(ring) >= 4, f"{where}: ring {k} has {len(ring)} positions")
        check(ring[0] == ring[-1], f"{where}: ring {k} is not closed")
        area = signed_area2(ring)
        check(area > 0 if k == 0 else area < 0, f"{where}: ring {k} winds the wrong way ({area})")
        for p in ring:
            check_position(p, where)


def check_rfc7946(collection, where):
    check(collection.get("type") == "FeatureCollection", f"{where}: not a FeatureCollection")
    check("crs" not in collection, f"{where}: RFC 7946 has no crs member")
    for i, feature in enumerate(collection["features"]):
        at = f"{where} feature {i} ({feature['properties'].get('name')})"
        check(feature.get("type") == "Feature" and isinstance(feature.get("properties"), dict), f"{at}: not a Feature")
        geometry = feature["geometry"]
        kind, coordinates = geometry["type"], geometry["coordinates"]
        if kind == "Point":
            check_position(coordinates, at)
        elif kind == "MultiLineString":
            for line in coordinates:
                check(len(line) >= 2, f"{at}: a line of {len(line)} positions")
                for p in line:
                    check_position(p, at)
        elif kind == "Polygon":
            check_polygon(coordinates, at)
        elif kind == "MultiPolygon":
            for polygon in coordinates:
                check_polygon(polygon, at)
        else:
            check(False, f"{at}: unexpected geometry {kind}")


def ogrinfo(path):
    run = subprocess.run(["ogrinfo", "-ro", "-al", str(path)], capture_output=True, text=True)
    output = run.stdout + run.stderr
    check(run.returncode == 0, f"ogrinfo {path.name} exited {run.returncode}: {run.stderr}")
    check(not re.search(r"^(ERROR|Warning)", output, re.MULTILINE), f"ogrinfo {path.name}: {output[:2000]}")
    return output


def check_case(name, scenario, folder, expect):
    geojson, kml = folder / f"{name}.geojson", folder / f"{name}.kml"
    for out in (geojson, kml):
        run = subprocess.run([tool, "lines", str(scenario), "--confidence", "0.95", "-o", str(out)],
                             capture_output=True, text=True)
        check(run.returncode == 0, f"{name}: twostar lines -o {out.name}: {run.stderr}")
    collection = json.loads(geojson.read_text())
    check_rfc7946(collection, name)
    features = collection["features"]
    outlines = [f for f in features if f["properties"].get("kind") in ("ellipse", "cep50")]
    fixes = [f for f in features if f["properties"].get("kind") in ("primaryFix", "secondaryFix")]
    check(len(outlines) == 3 * expect["fixesWithEllipses"], f"{name}: {len(outlines)} outlines")
    check(sorted({f["properties"]["confidence"] for f in outlines}) == [0.39346934, 0.5, 0.95],
          f"{name}: confidences of the outlines")
    for f in fixes:
        missing = FIX_ATTRIBUTES - set(f["properties"])
        check(not missing, f"{name}: {f['properties']['name']} lacks {sorted(missing)}")
    cut = [f for f in outlines if f["geometry"]["type"] == "MultiPolygon"]
    check(len(cut) == expect["cutOutlines"], f"{name}: {len(cut)} outlines cut at the antimeridian")

    text = ogrinfo(geojson)
    check(f"Feature Count: {len(features)}" in text, f"{name}: ogrinfo counts other than {len(features)} features")
    check("semiMajorMeters (Real)" in text, f"{name}: ogrinfo does not see the fixes' attributes")
    text = ogrinfo(kml)
    check(f"Feature Count: {len(features)}" in text, f"{name}.kml: ogrinfo counts other than {len(features)} features")
    check(len(re.findall(r"POLYGON", text)) == len(outlines), f"{name}.kml: ogrinfo sees other polygons")
    check("cep50Meters (String)" in text or "cep50Meters (Real)" in text, f"{name}.kml: no fix attributes")


with tempfile.TemporaryDirectory() as scratch:
    folder = pathlib.Path(scratch)
    check_case("two-solutions", examples / "two-solutions.json", folder, {"fixesWithEllipses": 2, "cutOutlines": 0})
    # A fix 0.05° west of the antimeridian with an ellipse tens of kilometres long.
    simulated = subprocess.run([tool, "simulate", str(examples / "pacific-geometry.json"), "--emitter", "179.95,41.5,0"],
                               capture_output=True, text=True, check=True).stdout
    scenario = json.loads(simulated)
    scenario["standardDeviations"] = {"timeDifferenceSeconds": 1e-6, "frequencyDifferenceHertz": 0.5,
                                      "satPositionMeters": 100.0, "satVelocityMetersPerSecond": 0.01}
    (folder / "antimeridian.json").write_text(json.dumps(scenario))
    check_case("antimeridian", folder / "antimeridian.json", folder, {"fixesWithEllipses": 1, "cutOutlines": 3})

for failure in failures:
    print("FAILED:", failure)
print(f"GIS files: {len(failures)} failures")
sys.exit(1 if failures else 0)
