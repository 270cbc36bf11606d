#!/usr/bin/python3
"""Writes geo_gcrf.oem, an orbit ephemeris message of a geostationary
satellite in the GCRF (states every 10 minutes for 3 hours), and
geo_gcrf_itrf.txt, the ITRF states between those samples, both by Debian's
python3-skyfield (SGP4 from python3-sgp4, GCRS to ITRS through its IAU 2000A
nutation and the Earth's rotation at UT1, UT1 - UTC = DUT1, no polar motion).
Each row of the table: the instant (seconds since 1970-01-01 UTC), the ITRF
position (m) and velocity (m/s). Run from anywhere; it overwrites the files
beside it, or writes into the folder given as its argument."""
import os
import sys

from skyfield.api import EarthSatellite, load
from skyfield.framelib import itrs

LINE1 = "1 41000U 15001A   26358.50000000  .00000012  00000-0  00000-0 0  9994"
LINE2 = "2 41000   0.0512  87.1234 0002041 201.7722 158.4431  1.00271790 40500"
DUT1 = 0.0712  # seconds
TT_MINUS_UTC = 69.184  # seconds, from 2017 on
STEP_MINUTES, STATES = 10, 19

ts = load.timescale(builtin=True, delta_t=TT_MINUS_UTC - DUT1)
sat = EarthSatellite(LINE1, LINE2, "GEO", ts)
AU_M = 149597870700.0
DAY_S = 86400.0


def at(minutes):
    return ts.utc(2026, 12, 24, 12, minutes, 0)


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    with open(os.path.join(folder, "geo_gcrf.oem"), "w") as f:
        f.write("CCSDS_OEM_VERS = 2.0\nCOMMENT made by make_gcrf_ephemeris.py with python3-skyfield\n"
                "CREATION_DATE = 2026-12-24T00:00:00\nORIGINATOR = TWOSTAR TESTS\n\nMETA_START\n"
                "OBJECT_NAME = GEO 41000\nOBJECT_ID = 2015-001A\nCENTER_NAME = EARTH\nREF_FRAME = GCRF\n"
                "TIME_SYSTEM = UTC\nSTART_TIME = 2026-12-24T12:00:00.000\n"
                f"STOP_TIME = 2026-12-24T{12 + (STATES - 1) * STEP_MINUTES // 60:02d}:00:00.000\n"
                "INTERPOLATION = LAGRANGE\nINTERPOLATION_DEGREE = 7\nMETA_STOP\n\n")
        for i in range(STATES):
            t = at(i * STEP_MINUTES)
            p = sat.at(t)
            r, v = p.position.km, p.velocity.km_per_s
            f.write(t.utc_strftime("%Y-%m-%dT%H:%M:%S.000") + " " + " ".join(f"{x:.9f}" for x in (*r, *v)) + "\n")
    with open(os.path.join(folder, "geo_gcrf_itrf.txt"), "w") as f:
        f.write("# made by make_gcrf_ephemeris.py: unixSeconds | ITRF x y z (m) vx vy vz (m/s)\n")
        for i in range(STATES - 1):
            minutes = i * STEP_MINUTES + 3.5
            t = at(minutes)
            r, v = sat.at(t).frame_xyz_and_velocity(itrs)
            unix = 1798113600 + minutes * 60
            f.write(" ".join(repr(x) for x in (unix, *(r.au * AU_M), *(v.au_per_d * AU_M / DAY_S))) + "\n")


main()
