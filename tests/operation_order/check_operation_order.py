#!/usr/bin/env python3
"""The library's residuals against a transcription of the written operation
order, bit for bit.

This file shares no code with the library: it converts grid points as the
line tracer evaluates them and forms both residuals, reference terms included,
in Python floats, which are IEEE doubles rounded after every operation, with
math.sin, cos and sqrt from the same C library. The probe (residual_probe.cpp)
prints what the library computes for the same scenarios and points; every
number must agree to the last bit. A regrouped product or sum in the library
changes the last bit of a good share of the points.

    check_operation_order.py PROBE [--points N] [--seed S]
"""

import argparse
import math
import random
import subprocess
import sys

# The ellipsoid and the angle factor as the library declares them.
A = 6378137.4                       # equatorial radius, m
E2 = 0.006694380069977785           # e squared
ONE_MINUS_E2 = 0.9933056199300222   # 1 - e squared
DEG_TO_RAD = 0.017453292519943334   # 3.1415926535898 / 180
C = 299792458.0                     # m/s


def geo_to_ecef(lon, lat, h):
    """x = cos(lon) (N + h) cos(lat), y = sin(lon) (N + h) cos(lat), z = (N (1 - e2) + h) sin(lat),
    the products left to right."""
    phi = lat * DEG_TO_RAD
    lam = lon * DEG_TO_RAD
    s = math.sin(phi)
    n = A / math.sqrt(1 - (s * E2) * s)
    cos_phi = math.cos(phi)
    return (math.cos(lam) * (n + h) * cos_phi,
            math.sin(lam) * (n + h) * cos_phi,
            (n * ONE_MINUS_E2 + h) * s)


def minus(a, b):
    return (a[0] - b[0], a[1] - b[1], a[2] - b[2])


def length_forward(v):
    """The squares summed x, y, z (path lengths)."""
    return math.sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2])


def length_backward(v):
    """The squares summed z, y, x (the Doppler unit vectors)."""
    return math.sqrt(v[2] * v[2] + v[1] * v[1] + v[0] * v[0])


def unit(v):
    inverse = 1 / length_backward(v)
    return (v[0] * inverse, v[1] * inverse, v[2] * inverse)


def dot(a, b):
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]


def path_difference(e, r1, r2, p1, p2):
    """|P2 - E| - (|P1 - R1| + |P1 - E|) + |P2 - R2|."""
    return (length_forward(minus(p2, e)) - (length_forward(minus(p1, r1)) + length_forward(minus(p1, e)))
            + length_forward(minus(p2, r2)))


def doppler_difference(e, r1, r2, p1, v1, p2, v2, f_up, f_down):
    """(V2.u2) fUp / c - (V1.u1) fUp / c - (V1.w1) fDown / c + (V2.w2) fDown / c, left to right."""
    u1, u2 = unit(minus(e, p1)), unit(minus(e, p2))
    w1, w2 = unit(minus(r1, p1)), unit(minus(r2, p2))
    return (dot(v2, u2) * f_up / C - dot(v1, u1) * f_up / C - dot(v1, w1) * f_down / C
            + dot(v2, w2) * f_down / C)


class Scenario:
    def __init__(self, values):
        self.values = values
        v = values
        self.p1, self.v1 = tuple(v[0:3]), tuple(v[3:6])
        self.p2, self.v2 = tuple(v[6:9]), tuple(v[9:12])
        self.station1 = geo_to_ecef(*v[12:15])
        self.station2 = geo_to_ecef(*v[15:18])
        self.ref_site = geo_to_ecef(*v[18:21])
        (self.dto_target, self.dfo_target, self.dto_ref, self.dfo_ref,
         self.f_up_target, self.f_down_target, self.f_up_ref, self.f_down_ref) = v[21:29]

    def tdoa(self, e):
        """(pathDifference(E) - pathDifference(Ref)) - (dtoTarget - dtoRef) c."""
        return ((path_difference(e, self.station1, self.station2, self.p1, self.p2)
                 - path_difference(self.ref_site, self.station1, self.station2, self.p1, self.p2))
                - (self.dto_target - self.dto_ref) * C)

    def fdoa(self, e):
        """(dopplerDifference(E; target carriers) - dopplerDifference(Ref; reference carriers))
        - (dfoTarget - dfoRef)."""
        g = (self.station1, self.station2, self.p1, self.v1, self.p2, self.v2)
        here = doppler_difference(e, g[0], g[1], g[2], g[3], g[4], g[5], self.f_up_target, self.f_down_target)
        there = doppler_difference(self.ref_site, g[0], g[1], g[2], g[3], g[4], g[5], self.f_up_ref,
                                   self.f_down_ref)
        return (here - there) - (self.dfo_target - self.dfo_ref)


def random_scenario(rng):
    """Satellites near the geostationary ring, drifting by metres per second, or
    anywhere from low orbit outwards and fast; sites anywhere near the ground."""
    def satellite():
        if rng.random() < 0.7:
            radius, lat = 42164172.0 * rng.uniform(0.999, 1.001), rng.uniform(-0.5, 0.5)
            speed = rng.uniform(0, 5)
        else:
            radius, lat = rng.uniform(7e6, 1e8), rng.uniform(-80, 80)
            speed = rng.uniform(0, 8000)
        lon = rng.uniform(-180, 180)
        position = geo_to_ecef(lon, lat, radius - A)
        velocity = [speed * rng.uniform(-1, 1) for _ in range(3)]
        return list(position) + velocity

    def site():
        return [rng.uniform(-180, 180), rng.uniform(-70, 70), rng.uniform(-100, 3000)]

    carriers = [rng.uniform(1e9, 3e10) for _ in range(4)]
    measured = [rng.uniform(-0.1, 0.1), rng.uniform(-1e4, 1e4), rng.uniform(-0.1, 0.1), rng.uniform(-1e4, 1e4)]
    return Scenario(satellite() + satellite() + site() + site() + site() + measured + carriers)


def same_bits(a, b):
    return a == b and math.copysign(1, a) == math.copysign(1, b) or (math.isnan(a) and math.isnan(b))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("probe", nargs="+", help="the probe program, after the emulator that runs it if any")
    parser.add_argument("--points", type=int, default=4000)
    parser.add_argument("--seed", type=int, default=20260321)
    args = parser.parse_args()

    rng = random.Random(args.seed)
    per_scenario = 200
    cases = []  # (scenario, lon, lat)
    lines = []
    while len(cases) < args.points:
        scenario = random_scenario(rng)
        lines.append("scenario " + " ".join(float.hex(x) for x in scenario.values))
        for _ in range(per_scenario):
            # Latitudes and longitudes as a sweep may reach them, past the poles and round the globe.
            lon, lat = rng.uniform(-200, 400), rng.uniform(-95, 95)
            lines.append(f"point {float.hex(lon)} {float.hex(lat)}")
            cases.append((scenario, lon, lat))

    run = subprocess.run(args.probe, input="\n".join(lines) + "\n", capture_output=True, text=True, check=True)
    printed = run.stdout.split("\n")[:-1]
    if len(printed) != len(cases):
        sys.exit(f"the probe printed {len(printed)} lines for {len(cases)} points")

    names = ("x", "y", "z", "time-difference residual", "frequency-difference residual")
    differing = [0] * len(names)
    first = None
    for (scenario, lon, lat), text in zip(cases, printed):
        library = [float.fromhex(t) for t in text.split()]
        e = geo_to_ecef(lon, lat, 0.0)
        written = list(e) + [scenario.tdoa(e), scenario.fdoa(e)]
        for i, (got, expected) in enumerate(zip(library, written)):
            if not same_bits(got, expected):
                differing[i] += 1
                if first is None:
                    first = (f"{names[i]} at lon {lon!r}, lat {lat!r}: the library gives {got!r}, "
                             f"the written order {expected!r}")

    for name, count in zip(names, differing):
        print(f"{name}: {count} of {len(cases)} points differ ({100 * count / len(cases):.1f} %)")
    if first:
        sys.exit("first difference: " + first)
    print(f"{len(cases)} points of {len(lines) - len(cases)} scenarios: every bit agrees")


if __name__ == "__main__":
    main()
