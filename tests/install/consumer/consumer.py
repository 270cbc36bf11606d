"""A Python host of an installed twostar: the package and the library it
loads must both come from the prefix given, and the version must be the
project's. Traces the time-difference line of a target measured with the
reference's own time difference, which must pass through the reference site.

    consumer.py PREFIX VERSION
"""
import os
import sys

import twostar
from twostar import GeoPoint, SatState, SearchArea


def inside(path, directory):
    return os.path.commonpath([os.path.realpath(path), os.path.realpath(directory)]) == os.path.realpath(directory)


def main(prefix, version):
    library = twostar.load_library()
    problems = [f"{what} {path} lies outside {prefix}" for what, path in
                (("package", twostar.__file__), ("library", library)) if not inside(path, prefix)]
    if twostar.__version__ != version:
        problems.append(f"version {twostar.__version__}, expected {version}")

    # Two geostationary satellites at 10 and 12.5 degrees east.
    sat1 = SatState(41523603.5, 7321731.6, 0, 0, 0, 0)
    sat2 = SatState(41164712.8, 9125997.1, 0, 0, 0, 0)
    ref_site = GeoPoint(2.35, 48.85, 0)
    dto = 2.5e-3  # s, the same for target and reference
    rows = twostar.trace_time_difference_line(sat1, sat2, GeoPoint(8.6, 50.1, 120), GeoPoint(9.1, 49.7, 250),
                                              ref_site, SearchArea(48.0, 50.0, 0.0, 5.0), dto, dto)
    nearest = min(((row.lat - ref_site.lat) ** 2 + (lon - ref_site.lon) ** 2
                  for row in rows for lon in (row.lon_a, row.lon_b) if lon is not None), default=float("inf"))
    if nearest > 0.01:
        problems.append(f"the line passes {nearest:.3g} deg^2 from the reference site")

    print(f"twostar {twostar.__version__} from {twostar.__file__}, library {library}: {len(rows)} rows")
    for problem in problems:
        print(problem, file=sys.stderr)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
