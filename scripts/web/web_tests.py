"""The browser build in headless Chromium: the page as a player meets it. Run by scripts/test-web.

Each test prints one "ok"/"FAIL" line; figures are printed as "figure: ..." lines. Exit code 1 when
any test failed."""
import gzip
import json
import math
import os
import re
import signal
import struct
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import cdp  # noqa: E402
import png  # noqa: E402
import serve  # noqa: E402

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
WEB = os.path.join(ROOT, "build-web")
DESKTOP = os.path.join(ROOT, "build", "varnok")
WIDTH, HEIGHT = 1280, 720


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


class Page:
    def __init__(self, browser, base):
        self.b = browser
        self.base = base

    def open(self, query="", path="index.html"):
        self.b.navigate(self.base + path + query)

    def forget_progress(self):
        """A first visit: nothing kept in the browser's storage from an earlier test."""
        self.b.navigate("about:blank")
        # The game's page must be gone first: its open database would hold the clearing up.
        self.wait("the blank page", lambda: self.b.evaluate("location.href") == "about:blank", 30)
        self.b.call("Storage.clearDataForOrigin", origin=self.base.rstrip("/"), storageTypes="indexeddb")

    def start_level1_with_controls(self, scheme):
        """Level1 on a first visit, with the given control scheme (1 buttons, 2 tilt, 3 wheel)."""
        self.forget_progress()
        self.open()
        self.wait_scene("MainMenu", 90)
        self.command({"cmd": "pref.set", "key": "ControlType", "value": scheme, "type": "int"})
        self.command({"cmd": "load", "scene": "Level_1"})
        self.b.pump(1)

    def run_route_driver(self):
        """Level1 driven by the route driver in the page; its result line once the run's saves are kept."""
        self.open("?arg=--autopilot&arg=--level&arg=Level1&arg=--headless")
        line = self.wait("the autopilot's result line",
                         lambda: next((l for l in self.b.console if l.startswith("autopilot ")), None), 600, step=1)
        self.wait_synced()
        return line

    def wait(self, what, predicate, seconds, step=0.25):
        deadline = time.time() + seconds
        while time.time() < deadline:
            value = predicate()
            if value:
                return value
            self.b.pump(step)
        raise Failure(f"{what}: not within {seconds} s; console tail: {self.b.console[-8:]}")

    def scene(self):
        answer = self.b.automation({"cmd": "scene"})
        return answer.get("scene") if answer and answer.get("ok") else None

    def wait_scene(self, name, seconds=60):
        return self.wait(f"scene {name}", lambda: self.scene() == name, seconds)

    def command(self, command):
        answer = self.b.automation(command)
        check(answer and answer.get("ok"), f"{command} answered {answer}")
        return answer

    def pref(self, key):
        answer = self.command({"cmd": "pref.get", "key": key})
        return answer.get("value") if answer.get("exists") else None

    def static(self, cls, field):
        return self.command({"cmd": "static", "class": cls, "field": field})["value"]

    def text(self, path):
        return self.command({"cmd": "get", "path": path, "component": "Text", "field": "text"})["value"]

    def shown(self, path):
        answer = self.b.automation({"cmd": "find", "path": path})
        return bool(answer and answer.get("ok") and answer.get("activeInHierarchy"))

    def wait_synced(self):
        self.wait("the saved data written back", lambda: not self.b.evaluate("window.varnokSyncPending()"), 30)

    def where(self, path):
        """The element's centre in CSS pixels, where a finger goes: the game lays out in the canvas's
        own pixels, which are CSS pixels times the page's pixel ratio."""
        at = self.command({"cmd": "locate", "path": path})
        scale = self.b.evaluate("(() => { const c = document.getElementById('canvas');"
                                " return c.width / c.getBoundingClientRect().width; })()")
        return at["x"] / scale, at["y"] / scale

    def settled(self, path):
        """Where the element is once it has stopped moving (a page strip scrolls), and whether that
        is inside the page."""
        def still():
            x, y = self.where(path)
            self.b.pump(0.1)
            return (x, y) if self.where(path) == (x, y) else None
        x, y = self.wait(f"{path} standing still", still, 10)
        width, height = self.b.evaluate("[innerWidth, innerHeight]")
        return 0 < x < width and 0 < y < height

    def watch_scenes(self):
        """From now on the page notes every scene it shows, however briefly, one look a frame."""
        self.b.evaluate("(() => { window.varnokScenesSeen = []; (function look() {"
                        " const a = JSON.parse(varnokAutomation(JSON.stringify({cmd: 'scene'})));"
                        " const seen = window.varnokScenesSeen;"
                        " if (a.ok && seen[seen.length - 1] !== a.scene) seen.push(a.scene);"
                        " requestAnimationFrame(look); })(); })()")

    def scenes_seen(self):
        return self.b.evaluate("window.varnokScenesSeen || []")

    def tap(self, path, hold=0.15):
        """A finger of the browser's own touch events on the element's centre."""
        x, y = self.where(path)
        self.b.touch("touchStart", [(x, y)])
        self.b.pump(hold)
        self.b.touch("touchEnd", [])
        self.b.pump(0.1)


def test_menu_loads(page, figures):
    page.forget_progress()
    start = time.time()
    page.open()
    page.wait_scene("MainMenu", 90)
    figures["page load to MainMenu (s)"] = round(time.time() - start, 2)
    page.b.pump(1)
    status = page.b.evaluate("getComputedStyle(document.getElementById('status')).display")
    check(status == "none", f"the loading text still shows ({status})")


DOWNLOAD_LIMIT_MB = 30


def test_download_is_small(page, figures):
    """What a phone fetches: the wasm, the preloaded data and the script, as a server compresses them."""
    total = 0
    for name in ("varnok.wasm", "varnok.data", "varnok.js"):
        with open(os.path.join(WEB, name), "rb") as f:
            size = len(gzip.compress(f.read(), compresslevel=9))
        figures[f"download {name}, gzip -9 (MB)"] = round(size / 1e6, 2)
        total += size
    figures["download wasm + data + js, gzip -9 (MB)"] = round(total / 1e6, 2)
    check(total <= DOWNLOAD_LIMIT_MB * 1e6, f"the page downloads {total / 1e6:.1f} MB compressed")
    # The music is packed as Ogg Vorbis, which the scenes find by its extensionless names.
    with open(os.path.join(WEB, "varnok.js"), encoding="utf-8", errors="replace") as f:
        script = f.read()
    check("/generated/audio/music_1.ogg" in script and "/generated/audio/music_1.wav" not in script,
          "the page's package does not carry the music as Ogg Vorbis")


def test_touches_reach_level1(page, figures):
    page.open()
    page.wait_scene("MainMenu", 90)
    page.b.pump(0.5)
    page.watch_scenes()
    for button, next_scene in [("Canvas/Buttons/Play", "Difficult"), ("Canvas/Panel/SelectLevel", "LevelManager"),
                               ("Canvas/Viewport/Pages/Page1/Level1", "Level_1")]:
        page.tap(button)
        page.wait_scene(next_scene, 90)
    # The level select leads through the loading screen, which shows while the level loads.
    seen = page.scenes_seen()
    check(seen[-3:] == ["LevelManager", "Loading", "Level_1"], f"the scenes shown were {seen}")


def test_tilt_follows_device_orientation(page, figures):
    page.start_level1_with_controls(2)  # the tilt scheme

    def steer(beta, gamma):
        page.b.call("DeviceOrientation.setDeviceOrientationOverride", alpha=0, beta=beta, gamma=gamma)
        page.b.pump(0.5)  # the page's own frames take the reading in
        return page.command({"cmd": "static", "class": "GameSystem", "field": "TouchSteerGS"})["value"]

    right, left, level = steer(20, 30), steer(20, -30), steer(20, 0)
    check(right > 0.1 and left < -0.1, f"tilting right steers {right}, left {left}")
    check(abs(right + left) < 1e-3 and abs(level) < 1e-3, f"right {right}, left {left}, level {level} are not even")
    page.b.call("DeviceOrientation.clearDeviceOrientationOverride")


def test_gas_and_wheel_held_together(page, figures):
    page.start_level1_with_controls(3)  # pedals and wheel
    controls = "LevelCommon/Canvas/Controll/"
    pedal = page.where(controls + "Pedals/Throttle")
    wheel_x, wheel_y = page.where(controls + "SteeringWheelControl/Wheel")
    page.b.touch("touchStart", [pedal])
    current_speed = lambda: page.command({"cmd": "static", "class": "VehicleController", "field": "Speed"})["value"]
    speed = page.wait("the truck moving with GAS held", lambda: current_speed() > 2 and current_speed(), 20)
    # A second finger turns the wheel clockwise, from its top round to its right, the first still on GAS.
    cx, cy, r = wheel_x, wheel_y, 60
    path = [(cx + r * math.sin(a), cy - r * math.cos(a)) for a in [i * math.pi / 12 for i in range(7)]]
    page.b.touch("touchStart", [pedal, path[0]])
    for point in path[1:]:
        page.b.pump(0.05)
        page.b.touch("touchMove", [pedal, point])
    page.b.pump(0.5)
    steer = page.command({"cmd": "static", "class": "GameSystem", "field": "TouchSteerGS"})["value"]
    still = page.command({"cmd": "static", "class": "VehicleController", "field": "Speed"})["value"]
    page.b.touch("touchEnd", [])
    check(steer > 0.05, f"the wheel turned clockwise steers {steer}")
    check(still > speed * 0.5, f"the truck kept going while steering: {speed} then {still}")


def desktop_autopilot_line():
    with tempfile.TemporaryDirectory() as data:
        out = subprocess.run([DESKTOP, "--autopilot", "--level", "Level1", "--headless", "--data-dir", data],
                             capture_output=True, text=True, timeout=600)
    lines = [l for l in out.stdout.splitlines() if l.startswith("autopilot ")]
    check(lines, "the desktop autopilot printed no result line")
    return lines[-1], driven_rate(out.stderr.splitlines())


def driven_rate(log):
    """Game seconds per wall second of the route driver's driven loop (loading left out), from its log."""
    for l in log:
        m = re.search(r"driven loop game_seconds=([\d.]+) wall_seconds=([\d.]+)", l)
        if m and float(m.group(2)) > 0:
            return round(float(m.group(1)) / float(m.group(2)), 1)
    return None


def test_route_driver_matches_desktop(page, figures):
    want, desktop_rate = desktop_autopilot_line()
    page.forget_progress()
    start = time.time()
    line = page.run_route_driver()
    wall = time.time() - start
    # The same route, truck and outcome; the browser's maths library rounds a few functions
    # differently from the desktop's, so the physics drifts by a few frames over a level.
    fields = lambda l: dict(kv.split("=", 1) for kv in l.split()[1:])
    got, expected = fields(line), fields(want)
    for key in ("level", "result", "stars", "cargo"):
        check(got.get(key) == expected.get(key), f"the page drove '{line}', the desktop '{want}'")
    check(abs(float(got["time"]) - float(expected["time"])) <= 0.5, f"the page drove '{line}', the desktop '{want}'")
    figures["route driver result, page / desktop"] = f"{line} / {want}"
    m = re.search(r"time=([\d.]+)", line)
    if m:
        figures["route driver in page, page load included (game s per wall s)"] = round(float(m.group(1)) / wall, 1)
    figures["route driver's driven loop, page / desktop headless (game s per wall s)"] = \
        f"{driven_rate(page.b.console)} / {desktop_rate}"


def test_progress_survives_reload(page, figures):
    page.forget_progress()
    page.run_route_driver()
    page.open()
    page.wait_scene("MainMenu", 90)
    stars = page.command({"cmd": "pref.get", "key": "Unlocked_Level1"})
    check(stars.get("value") == 3, f"the stars of the route driver's run are not kept: {stars}")
    page.command({"cmd": "pref.set", "key": "Coins", "value": 1234, "type": "int"})
    page.command({"cmd": "pref.flush"})
    page.wait("the flush written back", lambda: not page.b.evaluate("window.varnokSyncPending()"), 30)
    page.open()
    page.wait_scene("MainMenu", 90)
    coins = page.command({"cmd": "pref.get", "key": "Coins"})
    check(coins.get("value") == 1234, f"coins after a reload: {coins}")
    stars = page.command({"cmd": "pref.get", "key": "Unlocked_Level1"})
    check(stars.get("value") == 3, f"stars after a reload: {stars}")


def menu_after_reload(page):
    """The page opened again, up to its main menu, ready for touches."""
    page.open()
    page.wait_scene("MainMenu", 90)
    page.b.pump(0.5)


def first_visit_menu(page):
    page.forget_progress()
    menu_after_reload(page)


def test_garage_buys_a_truck(page, figures):
    first_visit_menu(page)
    # Enough coins for the next truck: earning them is the route driver's part.
    page.command({"cmd": "pref.set", "key": "Coins", "value": 100000, "type": "int"})
    page.tap("Canvas/Buttons/Garage")
    page.wait_scene("Garage")
    page.b.pump(0.6)  # the garage refreshes its screen twice a second
    check(page.pref("CarNum") in (None, 1), f"a first visit starts with truck {page.pref('CarNum')}")
    page.tap("Canvas/Next")
    page.wait("truck 2 on show", lambda: page.pref("CarNum") == 2, 10)
    check((page.pref("CarUnlocked_2") or 0) >= 1, "truck 2 is not locked on a first visit")
    page.wait("the unlock button", lambda: page.shown("Canvas/Unlock"), 5)
    check(not page.shown("Canvas/Select"), "a locked truck can be selected")
    page.tap("Canvas/Unlock")
    page.wait("truck 2 bought", lambda: page.pref("CarUnlocked_2") == 0, 10)
    coins = page.pref("Coins")
    check(0 <= coins < 100000, f"buying truck 2 left {coins} of 100000 coins")
    page.wait("the select button", lambda: page.shown("Canvas/Select"), 5)
    page.tap("Canvas/Select")
    page.wait("leaving the garage", lambda: page.scene() not in (None, "Garage"), 30)
    check(page.pref("CarNum") == 2, f"the levels get truck {page.pref('CarNum')}")
    figures["garage: truck 2 cost (coins)"] = 100000 - coins


def test_settings_survive_reload(page, figures):
    first_visit_menu(page)
    page.tap("Canvas/Buttons/Options")
    page.wait_scene("Options")
    value, key = "Canvas/Graphics/ShadowQuality/Value/Text", "ShadowQualityNum"
    before, stored_before = page.text(value), page.pref(key)
    page.tap("Canvas/Graphics/ShadowQuality/Next")
    page.wait("the shadow quality changed", lambda: page.text(value) != before, 10)
    after, stored = page.text(value), page.pref(key)
    check(stored is not None and stored != stored_before, f"{key} was {stored_before}, is {stored}")
    page.tap("Canvas/Back")
    page.wait("leaving the options", lambda: page.scene() not in (None, "Options"), 30)
    page.wait_synced()
    menu_after_reload(page)
    page.tap("Canvas/Buttons/Options")
    page.wait_scene("Options")
    page.b.pump(0.3)
    check(page.text(value) == after and page.pref(key) == stored,
          f"after a reload the options show '{page.text(value)}' ({page.pref(key)}), not '{after}' ({stored})")


def test_language_changes_the_texts(page, figures):
    first_visit_menu(page)
    label = "Canvas/Buttons/Play/Label"
    english = page.text(label)
    page.tap("Canvas/Buttons/Language")
    page.wait_scene("LanguageMenu")
    page.tap("Canvas/Ru")
    page.b.pump(0.3)
    if page.scene() == "LanguageMenu":
        page.tap("Canvas/Back")
    page.wait_scene("MainMenu")
    page.b.pump(0.3)
    russian = page.text(label)
    check(russian != english and any("\u0400" <= ch <= "\u04ff" for ch in russian),
          f"PLAY reads '{russian}' after choosing Russian (it read '{english}')")
    # Back to English for whatever runs next on this origin's storage.
    page.command({"cmd": "pref.set", "key": "LanguageNum", "value": 0, "type": "int"})


LEVELS = range(1, 21)


def test_every_level_loads_and_drives(page, figures):
    """Each of the twenty levels from the level select: its scene loads, the truck stands on the
    ground (at rest, then moving under GAS held by a finger) and the level's clock runs."""
    first_visit_menu(page)
    page.command({"cmd": "pref.set", "key": "ControlType", "value": 3, "type": "int"})  # pedals and wheel
    for n in LEVELS:  # every level open, as finishing each one before it would leave them
        page.command({"cmd": "pref.set", "key": f"Unlocked_Level{n}", "value": 0, "type": "int"})
    failures, rows = [], []
    for n in LEVELS:
        try:
            # Back to the level select the short way; the touches there are the player's.
            page.command({"cmd": "load", "scene": "LevelManager"})
            page.b.pump(0.3)
            button = f"Canvas/Viewport/Pages/Page{(n - 1) // 10 + 1}/Level{n}"
            # The level select opens on the page of the level played last.
            if not page.settled(button):
                page.tap("Canvas/NextPage" if n > 10 else "Canvas/PrevPage")
                check(page.settled(button), f"the Level{n} button is off the screen")
            start = time.time()
            page.tap(button)
            scene = page.wait("a level scene", lambda: (s := page.scene()) and s.startswith("Level_") and s, 120)
            loaded = time.time() - start
            page.wait("the truck at rest on the ground", lambda: abs(page.static("VehicleController", "Speed")) < 1, 20)
            clock = page.static("GameSystem", "Timer")
            page.b.touch("touchStart", [page.where("LevelCommon/Canvas/Controll/Pedals/Throttle")])
            page.b.pump(3)
            speed = page.static("VehicleController", "Speed")
            page.b.touch("touchEnd", [])
            ran = clock - page.static("GameSystem", "Timer")
            check(page.scene() == scene, f"the level left for {page.scene()}")
            check(speed > 2, f"the truck goes {speed:.1f} km/h after 3 s of GAS")
            check(ran > 0.5, f"the level's clock ran {ran:.2f} s in 3 s")
            check(not page.static("GameSystem", "IsGameOver") and not page.static("GameSystem", "CarUnderWater"),
                  "the run is over already")
            rows.append(f"Level{n} {scene} load {loaded:.1f} s, {speed:.0f} km/h, clock {ran:.1f} s")
            print(f"     {rows[-1]}", flush=True)
        except (Failure, RuntimeError) as e:
            failures.append(f"Level{n}: {e}")
            print(f"     Level{n}: {e}", flush=True)
    figures["levels in the page (level, scene, load wall s, speed after 3 s of GAS, clock s run)"] = \
        "; ".join(rows)
    check(not failures, "; ".join(failures))


def test_fail_screen_leads_home(page, figures):
    first_visit_menu(page)
    page.command({"cmd": "load", "scene": "Level_1"})
    page.wait_scene("Level_1")
    page.b.pump(1)
    # A time-out, the short way: the level's clock is set to run out now.
    page.command({"cmd": "static", "class": "GameSystem", "field": "Timer", "value": 0.05})
    page.wait("the fail screen", lambda: page.shown("LevelCommon/Canvas/FailScreen"), 30)
    heading = page.text("LevelCommon/Canvas/FailScreen/Panel/Heading")
    check(heading.strip(), "the fail screen has no heading")
    page.watch_scenes()
    page.tap("LevelCommon/Canvas/FailScreen/Panel/MainMenu")
    page.wait_scene("MainMenu", 90)
    check("Loading" in page.scenes_seen(), f"the way home went through {page.scenes_seen()}")


def test_finish_leaderboard_and_replay(page, figures):
    """The route driver finishes Level1 in the page's window (at the game's own speed: faster, it
    steers too seldom on a slow machine's frames); the finish menu shows; after a reload the
    leaderboard (offline: no board service here) lists the run and a tap on it plays its replay."""
    page.forget_progress()
    page.open("?arg=--autopilot&arg=--level&arg=Level1")
    page.wait("the finish menu", lambda: page.shown("LevelCommon/Canvas/FinishMenu"), 600, step=1)
    heading = page.text("LevelCommon/Canvas/FinishMenu/Panel/Heading")
    check(heading.strip(), "the finish menu has no heading")
    # The stars are kept as the menu shows them, which a slow page may draw a frame before.
    page.wait("the finish's three stars kept", lambda: page.pref("Unlocked_Level1") == 3, 30)
    page.b.pump(3)  # the route driver ends its run once the menu has shown, and the game saves
    page.wait_synced()

    menu_after_reload(page)
    page.tap("Canvas/Leaderboards")
    page.wait_scene("Leaderboard")
    page.wait("the run's row", lambda: page.shown("Canvas/Rows/Row0"), 10)
    labels = page.command({"cmd": "objects", "component": "Text", "active": True})["paths"]
    texts = [page.text(p) for p in labels if p.startswith("Canvas/Rows/Row0")]
    # In the window the route driver steers once a drawn frame, so its time follows how fast the
    # page draws: only the row's form is known here.
    check(any(re.search(r"\b\d+:\d\d\.\d\b.*3/3", t) for t in texts), f"the run's row reads {texts}")
    page.tap("Canvas/Rows/Row0")
    page.wait_scene("Level_1", 90)
    check(page.shown("ReplayDirector"), "Level1 loaded, but no replay plays")
    page.wait("the replayed truck moving", lambda: page.static("VehicleController", "Speed") > 5, 30)
    line = page.wait("the replay's start line",
                     lambda: next((l for l in page.b.console if l.startswith("replay: Level1")), None), 10)
    # Watched to its end, where the replay tells how the run ended and goes back to the board.
    end = page.wait("the replay's end", lambda: next((l for l in page.b.console if l.startswith("replay level=")), None),
                    180, step=1)
    check("level=Level1 result=finished stars=3" in end, f"the replay ended: {end}")
    page.wait_scene("Leaderboard", 60)
    figures["replay in the page"] = f"{line}; {end}"


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    return struct.unpack(">II", head[16:24])


def test_device_pixel_ratio(page, figures):
    """A high-density screen: the canvas has the device's pixels (at most two to a CSS pixel), the
    interface is laid out in them, and a finger on PLAY still presses PLAY."""
    try:
        for ratio, drawn in [(2, 2), (3, 2)]:
            page.b.call("Emulation.setDeviceMetricsOverride", width=WIDTH, height=HEIGHT,
                        deviceScaleFactor=ratio, mobile=False)
            first_visit_menu(page)  # PLAY leads a first visit to the difficulty choice
            size = page.b.evaluate("[document.getElementById('canvas').width, document.getElementById('canvas').height]")
            check(size == [WIDTH * drawn, HEIGHT * drawn], f"at a ratio of {ratio} the canvas is {size}")
            play = page.command({"cmd": "locate", "path": "Canvas/Buttons/Play"})
            check(play["x"] > WIDTH * drawn / 8, f"PLAY is laid out at {play['x']}, {play['y']} of {size}")
            if ratio == 2:
                with tempfile.TemporaryDirectory() as scratch:
                    shot = os.path.join(scratch, "menu.png")
                    page.b.screenshot(shot)
                    check(png_size(shot) == (WIDTH * 2, HEIGHT * 2), f"the frame is {png_size(shot)}")
            page.tap("Canvas/Buttons/Play")
            page.wait_scene("Difficult", 60)
    finally:
        page.b.call("Emulation.setDeviceMetricsOverride", width=WIDTH, height=HEIGHT, deviceScaleFactor=1, mobile=False)


def test_missing_assets_say_so(page, figures):
    page.open(path="broken/index.html")
    text = page.wait("a message about the missing files",
                     lambda: page.b.evaluate("window.varnokLoadFailed ? document.getElementById('status').textContent : ''"),
                     60)
    check("could not be loaded" in text, f"the page says '{text}'")
    shown = page.b.evaluate("getComputedStyle(document.getElementById('status')).display")
    check(shown != "none", "the message is hidden")


def frame_seconds(run_frames):
    """Wall seconds a drawn frame of Level1 takes, after a warm-up; run_frames(n) -> seconds."""
    run_frames(30)
    return run_frames(120) / 120


def test_level1_frame_time(page, figures):
    page.open("?arg=--automation&arg=--scene&arg=Level_1")
    page.wait_scene("Level_1", 90)
    def in_page(n):
        # Timed inside the page: the call's round trip to this process is no part of a frame. The
        # browser draws in another process; reading a pixel back waits until it has drawn them all.
        line = json.dumps(json.dumps({"cmd": "frames", "n": n}))
        return page.b.evaluate("(() => { const gl = document.getElementById('canvas').getContext('webgl2');"
                               " const t = performance.now(); varnokAutomation(" + line + ");"
                               " gl.readPixels(0, 0, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, new Uint8Array(4));"
                               " return (performance.now() - t) / 1000; })()")

    web = frame_seconds(in_page)
    figures["Level1 frame time in page, SwiftShader (ms)"] = round(web * 1000, 1)
    if not os.environ.get("DISPLAY"):
        return  # the desktop's figure needs a display to draw on
    with tempfile.TemporaryDirectory() as data:
        desktop = subprocess.Popen([DESKTOP, "--automation", "--quiet-log", "--scene", "Level_1", "--data-dir", data,
                                    "--width", str(WIDTH), "--height", str(HEIGHT)],
                                   stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)

        def run(n):
            start = time.time()
            desktop.stdin.write(json.dumps({"cmd": "frames", "n": n}) + "\n")
            desktop.stdin.flush()
            check(json.loads(desktop.stdout.readline()).get("ok"), "the desktop did not run its frames")
            return time.time() - start

        try:
            figures["Level1 frame time on desktop, software rasteriser (ms)"] = round(frame_seconds(run) * 1000, 1)
        finally:
            desktop.stdin.write('{"cmd":"quit"}\n')
            desktop.stdin.close()
            desktop.wait(60)


def test_frames_look_like_desktop(page, figures):
    if not os.environ.get("DISPLAY"):
        raise Failure("needs a display for the desktop's frames (run under xvfb-run)")
    page.forget_progress()
    with tempfile.TemporaryDirectory() as scratch:
        for scene in ("MainMenu", "Level_1"):
            desktop_png = os.path.join(scratch, f"{scene}-desktop.png")
            web_png = os.path.join(scratch, f"{scene}-web.png")
            subprocess.run([DESKTOP, "--scene", scene, "--screenshot", desktop_png, "--frames", "30", "--width",
                            str(WIDTH), "--height", str(HEIGHT), "--data-dir", os.path.join(scratch, "data")],
                           check=True, capture_output=True, timeout=300)
            page.open(f"?arg=--automation&arg=--scene&arg={scene}")
            page.wait_scene(scene, 90)
            page.command({"cmd": "frames", "n": 30})
            page.b.screenshot(web_png)
            worst, mean = png.difference(png.read(desktop_png), png.read(web_png))
            figures[f"{scene} page vs desktop, block brightness difference (max, mean of 255)"] = \
                f"{worst:.1f}, {mean:.1f}"
            # A missing label or a moved panel changes whole blocks by far more than two
            # rasterisers drawing the same frame do.
            check(worst < 15 and mean < 3, f"{scene} differs from the desktop's frame: max {worst:.1f}, mean {mean:.1f}")


TESTS = [test_download_is_small, test_menu_loads, test_touches_reach_level1, test_gas_and_wheel_held_together,
         test_tilt_follows_device_orientation, test_garage_buys_a_truck, test_settings_survive_reload,
         test_language_changes_the_texts, test_every_level_loads_and_drives, test_fail_screen_leads_home,
         test_device_pixel_ratio, test_route_driver_matches_desktop, test_progress_survives_reload,
         test_finish_leaderboard_and_replay, test_missing_assets_say_so, test_frames_look_like_desktop,
         test_level1_frame_time]


def main():
    # A run stopped from outside (a CI time-out) still closes its browser.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))
    only = sys.argv[1:]
    for f in ("varnok.js", "varnok.wasm", "varnok.data", "index.html"):
        if not os.path.exists(os.path.join(WEB, f)):
            print(f"build-web/{f} is missing: build the web build first (scripts/play --web builds it)")
            return 2
    server = serve.serve(WEB)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    base = f"http://127.0.0.1:{server.server_address[1]}/"
    figures = {}
    failed = 0
    browser = cdp.Browser(WIDTH, HEIGHT)
    try:
        page = Page(browser, base)
        for test in TESTS:
            if only and test.__name__ not in only:
                continue
            start = time.time()
            try:
                test(page, figures)
                print(f"ok   {test.__name__} ({time.time() - start:.1f} s)", flush=True)
            except Exception as e:  # one test's failure must not hide the others'
                failed += 1
                print(f"FAIL {test.__name__}: {e}", flush=True)
    finally:
        browser.close()
        server.shutdown()
    for name, value in figures.items():
        print(f"figure: {name}: {value}")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
