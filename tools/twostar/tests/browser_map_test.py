#!/usr/bin/env python3
"""Opens the tool's browser maps in Debian's headless Chromium through a
WebDriver session of chromium-driver, with the network closed off (every host
resolves to nothing and every proxy is a dead local port), and checks that
the page draws every layer it should, asks for nothing beyond its own file,
shows a fix's figures and country in its popup, and is not blank where the
lines cross. Cases: the demo's map, and a map across the antimeridian.

Usage: browser_map_test.py TWOSTAR EXAMPLES_DIR [SCREENSHOT_FOLDER]
"""
import base64
import json
import os
import pathlib
import socket
import struct
import subprocess
import sys
import tempfile
import time
import urllib.request
import zlib

tool, examples = sys.argv[1], pathlib.Path(sys.argv[2])
keep = pathlib.Path(sys.argv[3]) if len(sys.argv) > 3 else None
WIDTH, HEIGHT = 1000, 800
TDOA, FDOA = (214, 39, 41), (31, 120, 181)  # the lines' colours, as the static map's
failures = []


def check(condition, message):
    if not condition:
        failures.append(message)


def png_pixels(data):
    """Width, height and rows of (r, g, b) of an 8-bit RGB or RGBA PNG."""
    assert data[:8] == b"\x89PNG\r\n\x1a\n"
    at, chunks, header = 8, b"", None
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            chunks += body
        at += 12 + length
    width, height, depth, colour, _, _, interlace = header
    assert depth == 8 and colour in (2, 6) and interlace == 0, header
    step = 3 if colour == 2 else 4
    raw, stride, rows, previous = zlib.decompress(chunks), width * step, [], bytearray(width * step)
    for y in range(height):
        kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - step] if i >= step else 0
            b, c = previous[i], previous[i - step] if i >= step else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append([tuple(line[i:i + 3]) for i in range(0, stride, step)])
        previous = line
    return width, height, rows


class WebDriver:
    def __init__(self, port):
        self.base = f"http://127.0.0.1:{port}"

    def call(self, method, path, body=None):
        request = urllib.request.Request(self.base + path, method=method,
                                         data=None if body is None else json.dumps(body).encode(),
                                         headers={"Content-Type": "application/json"})
        with urllib.request.urlopen(request, timeout=60) as answer:
            return json.loads(answer.read())["value"]


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def browser_arguments(profile):
    arguments = ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
                 "--disable-component-update", "--disable-sync", f"--user-data-dir={profile}",
                 f"--window-size={WIDTH},{HEIGHT}", "--host-resolver-rules=MAP * ~NOTFOUND",
                 "--proxy-server=127.0.0.1:9", "--hide-scrollbars"]
    if os.geteuid() == 0:
        arguments.append("--no-sandbox")  # Chromium's sandbox refuses to run as root
    return arguments


def check_page(driver, session, page, expect, screenshot_to):
    name = page.stem
    driver.call("POST", f"/session/{session}/url", {"url": page.as_uri()})
    script = lambda s: driver.call("POST", f"/session/{session}/execute/sync", {"script": s, "args": []})
    for _ in range(100):
        if script("return document.body.dataset.ready") == "yes":
            break
        time.sleep(0.1)
    check(script("return document.body.dataset.ready") == "yes", f"{name}: the page never got ready")
    layers = script("return document.body.dataset.layers").split("|")
    check(layers == ["Countries", "Lines ±1σ", "Lines", "Ellipses and CEP50", "Stations, reference, fixes"],
          f"{name}: layers {layers}")
    control = script("return [...document.querySelectorAll('.leaflet-control-layers-overlays label')]"
                     ".map(l => l.textContent.trim())")
    check(control == layers, f"{name}: the layer switcher lists {control}")
    check(script("return document.querySelectorAll('.leaflet-control-scale-line').length") == 1, f"{name}: no scale")
    counts = script("const n = c => document.getElementsByClassName(c).length; return {" + ", ".join(
        f"'{c}': n('twostar-{c}')" for c in expect["counts"]) + "}")
    for kind, least in expect["counts"].items():
        check(counts[kind] >= least, f"{name}: {counts[kind]} of twostar-{kind}, expected at least {least}")
    check(script("return performance.getEntriesByType('resource').length") == 0, f"{name}: the page loaded resources")
    # The fix's popup: its figures and country.
    script("document.querySelector('.twostar-primaryFix').dispatchEvent(new MouseEvent('click', {bubbles: true}))")
    popup = script("const p = document.querySelector('.leaflet-popup-content'); return p ? p.textContent : ''")
    for word in expect["popup"]:
        check(word in popup, f"{name}: the fix's popup lacks {word!r}: {popup!r}")
    script("document.querySelector('.leaflet-popup-close-button').click()")

    x, y = map(int, script("return document.body.dataset.fixPixel").split(","))
    png = base64.b64decode(driver.call("GET", f"/session/{session}/screenshot"))
    if screenshot_to:
        screenshot_to.write_bytes(png)
    width, height, rows = png_pixels(png)
    check(0 < x < width and 0 < y < height, f"{name}: the fix at {x},{y} lies off the screen")
    near = lambda rgb, want: sum(abs(a - b) for a, b in zip(rgb, want)) < 60
    around = [rows[j][i] for j in range(max(0, y - 40), min(height, y + 40))
              for i in range(max(0, x - 40), min(width, x + 40))]
    check(sum(near(p, TDOA) for p in around) > 30, f"{name}: no time-difference line around the fix")
    check(sum(near(p, FDOA) for p in around) > 30, f"{name}: no frequency-difference line around the fix")
    check(len({p for row in rows[::8] for p in row[::8]}) > 50, f"{name}: the screenshot is nearly blank")


def network_requests(driver, session, pages):
    """The URLs each page asked for, from the browser's own record of its
    network; what the browser's start page loaded is not the pages'."""
    urls = []
    for entry in driver.call("POST", f"/session/{session}/se/log", {"type": "performance"}):
        message = json.loads(entry["message"])["message"]
        if message["method"] == "Network.requestWillBeSent" and message["params"].get("documentURL") in pages:
            urls.append(message["params"]["request"]["url"])
    return urls


with tempfile.TemporaryDirectory() as scratch:
    folder = pathlib.Path(scratch)
    subprocess.run([tool, "demo", "--output-dir", str(folder)], check=True, capture_output=True)
    subprocess.run([tool, "plot", str(examples / "pacific.json"), "--format", "html", "-o", str(folder / "pacific.html")],
                   check=True, capture_output=True)
    for page in ("demo.html", "pacific.html"):
        print(f"{page}: {(folder / page).stat().st_size} bytes")
    port = free_port()
    driver_process = subprocess.Popen(["chromedriver", f"--port={port}"], stdout=subprocess.DEVNULL,
                                      stderr=subprocess.DEVNULL)
    try:
        driver = WebDriver(port)
        for _ in range(100):
            try:
                if driver.call("GET", "/status")["ready"]:
                    break
            except OSError:
                time.sleep(0.1)
        capabilities = {"browserName": "chrome",
                        "goog:chromeOptions": {"binary": "/usr/bin/chromium",
                                               "args": browser_arguments(folder / "profile")},
                        "goog:loggingPrefs": {"performance": "ALL"}}
        session = driver.call("POST", "/session", {"capabilities": {"alwaysMatch": capabilities}})["sessionId"]
        try:
            check_page(driver, session, folder / "demo.html",
                       {"counts": {"country": 20, "tdoa": 1, "fdoa": 1, "spread-tdoa": 2, "ellipse": 1, "cep50": 1,
                                   "station": 2, "reference": 1, "emitter": 1, "primaryFix": 1},
                        "popup": ["Bulgaria", "semiMajorMeters", "cep50Meters", "found"]},
                       keep / "demo-html.png" if keep else None)
            check_page(driver, session, folder / "pacific.html",
                       {"counts": {"tdoa": 1, "fdoa": 1, "station": 2, "reference": 1, "primaryFix": 1},
                        "popup": ["found", "passes"]},
                       keep / "pacific-html.png" if keep else None)
            pages = {(folder / p).as_uri() for p in ("demo.html", "pacific.html")}
            urls = network_requests(driver, session, pages)
            # data: URLs stay in the page (Leaflet's empty image is one).
            beyond = sorted(u for u in set(urls) - pages if not u.startswith("data:"))
            check(not beyond, f"requests beyond the pages: {beyond}")
            check(pages <= set(urls), f"the browser's record of its requests misses the pages: {urls}")
        finally:
            driver.call("DELETE", f"/session/{session}")
    finally:
        driver_process.terminate()
        driver_process.wait(timeout=30)

for failure in failures:
    print("FAILED:", failure)
print(f"browser maps: {len(failures)} failures")
sys.exit(1 if failures else 0)
