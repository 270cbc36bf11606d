#!/usr/bin/env bash
# Writes geodesy_pairs.txt: geodetic points and their ECEF coordinates on the
# library's ellipsoid (a = 6378137.4 m, f = 0.00335281070479998, so that
# f (2 - f) is its e^2), computed by GeographicLib's CartConvert (Debian's
# geographiclib-tools), and the geodetic coordinates CartConvert gives back
# for the ECEF coordinates as printed. Run from anywhere; it overwrites the
# table beside it, or writes the file given as its argument.
set -euo pipefail
out="$(realpath -m "${1:-$(dirname "$0")/geodesy_pairs.txt}")"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"
command -v CartConvert >/dev/null || { echo "CartConvert not found: apt-get install geographiclib-tools" >&2; exit 1; }

ellipsoid=(-e 6378137.4 0.00335281070479998)

# Latitudes from the equator to both poles, longitudes round the globe, heights
# from below the ellipsoid to past the geostationary orbit; each latitude and
# height meets two longitudes, chosen in turn from the list.
points() {
  local lats=(0 0.5 10 -21.75 33 -33.5 45 50.25 -60 70 -75.5 80 85 -85.5 88 89 -89.5 89.9 -89.99 89.999 -89.9999 90 -90)
  local lons=(0 7.25 45 90 -30 121.5 -90 179.5 180 -135 -179.75 60.125)
  local heights=(-100 0 1234.5 100000 35786000 40000000)
  local i=0
  for lat in "${lats[@]}"; do
    for h in "${heights[@]}"; do
      for k in 0 5; do
        echo "$lat ${lons[$(( (i + k) % ${#lons[@]} ))]} $h"
      done
      i=$((i + 1))
    done
  done
}

points > geodesy_pairs.in
CartConvert "${ellipsoid[@]}" -p 10 < geodesy_pairs.in > geodesy_pairs.ecef
CartConvert "${ellipsoid[@]}" -r -p 10 < geodesy_pairs.ecef > geodesy_pairs.back
{
  echo "# lat lon height (deg, deg, m) | x y z (m) | lat lon height back from x y z as printed"
  echo "# made by make_geodesy_pairs.sh: CartConvert ${ellipsoid[*]} -p 10, then the same with -r"
  paste -d ' ' geodesy_pairs.in geodesy_pairs.ecef geodesy_pairs.back
} > "$out"
