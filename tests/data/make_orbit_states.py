#!/usr/bin/python3
"""Writes orbit_states.txt: Earth-fixed states of satellites from two-line
elements, by Debian's python3-sgp4 (SGP4/SDP4, WGS-72) in TEME and
python3-skyfield's TEME_to_ITRF (GMST 1982 at UT1, the velocity relative to
the rotating Earth, polar motion). Each row: the satellite (its index in
TLES), the instant (seconds since 1970-01-01 UTC), UT1 - UTC (s), x_p and
y_p (arcseconds), the TEME state (km, km/s) and the ITRF state (m, m/s).
Run from anywhere; it overwrites the table beside it, or writes the file
given as its argument."""
import math
import os
import sys

import numpy as np
from sgp4.api import WGS72, Satrec
from skyfield.sgp4lib import TEME_to_ITRF

# Two geostationary satellites, a low orbit with drag, a 12-hour navigation
# orbit and a Molniya orbit (deep space with the half-day resonance).
TLES = [
    ("1 41000U 15001A   26358.50000000  .00000012  00000-0  00000-0 0  9994",
     "2 41000   0.0512  87.1234 0002041 201.7722 158.4431  1.00271790 40500"),
    ("1 42000U 17001A   26357.91666667 -.00000284  00000-0  00000-0 0  9990",
     "2 42000   0.0321 271.5566 0003207  95.1234  12.4321  1.00273512 35105"),
    ("1 25544U 98067A   26358.25000000  .00016717  00000-0  30270-3 0  9998",
     "2 25544  51.6416 247.4627 0006703 130.5360 325.0288 15.50377579 80208"),
    ("1 28474U 04045A   26356.80000000 -.00000021  00000-0  00000-0 0  9992",
     "2 28474  54.8890 184.3502 0087544 277.4501  81.6290  2.00561234 16600"),
    ("1 40296U 14081A   26358.10000000  .00000099  00000-0  00000-0 0  9998",
     "2 40296  63.4300 300.1000 7209000 270.0000  10.0000  2.00611111  8800"),
]

# Instants as offsets from each satellite's epoch (days), with the Earth
# orientation: none, and Bulletin-A-like values of late 2026.
CASES = [(0.1, 0.0, 0.0, 0.0), (1.3, 0.0712, 0.1021, 0.3347), (-0.7, -0.3504, -0.0450, 0.4102)]

DAY_S = 86400.0
UNIX_EPOCH_JD = 2440587.5
ARCSEC = math.pi / (180 * 3600)


def rows():
    for index, (line1, line2) in enumerate(TLES):
        sat = Satrec.twoline2rv(line1, line2, WGS72)
        epoch_unix = ((sat.jdsatepoch - UNIX_EPOCH_JD) + sat.jdsatepochF) * DAY_S
        for days, dut1, xp, yp in CASES:
            # A whole second, so that the instant is the same number in both programs.
            unix = float(round(epoch_unix + days * DAY_S))
            whole = math.floor(unix / DAY_S)
            jd, fraction = UNIX_EPOCH_JD + whole, (unix - whole * DAY_S) / DAY_S
            error, r, v = sat.sgp4(jd, fraction)
            assert error == 0, (index, days, error)
            r_itrf, v_itrf = TEME_to_ITRF(jd, np.array(r), np.array(v) * DAY_S, xp * ARCSEC, yp * ARCSEC,
                                          fraction + dut1 / DAY_S)
            yield [index, unix, dut1, xp, yp, *r, *v, *(r_itrf * 1000), *(v_itrf * 1000 / DAY_S)]


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                                             "orbit_states.txt")
    with open(out, "w") as f:
        f.write("# made by make_orbit_states.py with python3-sgp4 and python3-skyfield's TEME_to_ITRF\n")
        f.write("# tle unixSeconds dut1 xpArcsec ypArcsec | TEME x y z (km) vx vy vz (km/s) | "
                "ITRF x y z (m) vx vy vz (m/s)\n")
        for index, (line1, line2) in enumerate(TLES):
            f.write(f"# tle {index}: {line1} | {line2}\n")
        for row in rows():
            f.write(" ".join(repr(value) for value in row) + "\n")


main()
