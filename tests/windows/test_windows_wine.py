"""The Windows build (scripts/build-windows) under Wine: the zip as a
streamer unpacks it, the example show through demo.bat in live mode, the
client's handshake and commands over 127.0.0.1, saving and resuming values,
a save that Windows refuses, the settings file in the Windows place, how the
server ends on a console of its own (as a double-click gives it) and on a
test's pipes, a keyboard shortcut of the example show, and the web server.

Wine runs in a prefix of its own in a temporary folder, on a virtual screen
(Xvfb) with Wine's own display driver. Wine starts slowly, so every wait is
for an answer or a line of output, with generous time limits.
"""
import glob
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "harness"))
import tbharness as tb  # noqa: E402

# Wine's first start builds its prefix; a loaded two-core machine needs time.
BOOT_TIMEOUT = 300.0
START_TIMEOUT = 180.0
RUN_TIMEOUT = 120.0
# How long a program kept open by "Press Enter" is watched not to end by
# itself; without the wait it ends at once after its message.
HOLD_CHECK = 15.0
TITLES = ("Deaths", "Run time", "Starting soon", "Caption", "Game bar")
LIVE_MODE = r"Live mode: commands are taken as they arrive"


def windows_version():
    with open(os.path.join(tb.SOURCE_DIR, "common", "version.h")) as f:
        text = f.read()
    major = re.search(r"TICKBOARD_VERSION_MAJOR = (\d+)", text).group(1)
    minor = re.search(r"TICKBOARD_VERSION_MINOR = (\d+)", text).group(1)
    return "%s.%s" % (major, minor)


PACKAGE = "tickboard-%s-windows-x64" % windows_version()
ZIP = os.path.join(tb.SOURCE_DIR, "build-windows", PACKAGE + ".zip")


def win_path(path):
    """The Windows name Wine gives a Linux path (drive Z: is /)."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def wait_until(what, check, timeout):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        result = check()
        if result:
            return result
        time.sleep(0.2)
    raise AssertionError("%s: not within %.0f s" % (what, timeout))


def holders(path):
    """The programs that have the file open, as {process id: name} (not
    Wine's own server, which keeps every file its programs open)."""
    target = os.path.realpath(path)
    found = {}
    for pid in os.listdir("/proc"):
        if not pid.isdigit():
            continue
        try:
            with open("/proc/%s/comm" % pid) as f:
                name = f.read().strip()
            if name.startswith("wineserver"):
                continue
            fds = os.listdir("/proc/%s/fd" % pid)
        except OSError:
            continue
        for fd in fds:
            try:
                if os.readlink("/proc/%s/fd/%s" % (pid, fd)) == target:
                    found[int(pid)] = name
                    break
            except OSError:
                pass
    return found


def kill_holders(path):
    """Kills every program but tickboard's own that holds the file (the
    server opens it for a moment while it saves); true once none is left."""
    found = {pid: name for pid, name in holders(path).items() if not name.startswith("tickboard")}
    for pid in found:
        try:
            os.kill(pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
    return not found


def stored_value(game_file, group, key):
    """The value of key in [group] of a saved game file, as an integer."""
    return tb.read_values(game_file)[group][key]


class WineProcess(tb.Process):
    """A Windows program started through Wine, its output collected in
    files. Clean-up kills it at once: nothing of it is checked by then."""

    STOP_SIGNAL = signal.SIGKILL

    def __init__(self, suite, args, name):
        super().__init__(["wine"] + list(args), suite.tmp, name, suite.env, suite.app, stdin=subprocess.DEVNULL)

    def wait_for(self, pattern, timeout=START_TIMEOUT):
        return super().wait_for(pattern, timeout, stream="both")

    def wait_exit(self, timeout=RUN_TIMEOUT):
        return super().wait_exit(timeout)


class WindowsBuildUnderWine(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        if not os.path.exists(ZIP):
            raise unittest.SkipTest("no Windows build (%s); scripts/build-windows makes it" % ZIP)
        for tool in ("wine", "wineserver", "Xvfb", "xdotool"):
            if shutil.which(tool) is None:
                raise unittest.SkipTest("%s is not installed" % tool)
        cls.tmp = tempfile.mkdtemp(prefix="tickboard-wine-")
        with zipfile.ZipFile(ZIP) as z:
            z.extractall(cls.tmp)
        cls.app = os.path.join(cls.tmp, PACKAGE)
        cls.screen = None
        try:
            cls.screen = tb.VirtualScreen("1024x768x24").__enter__()
            env = cls.screen.env()
            env.pop("SDL_VIDEODRIVER", None)
            env.pop("LC_ALL", None)
            env.update({
                # Wine reads Linux file names and command lines in this
                # character set.
                "LANG": "C.UTF-8",
                "HOME": cls.tmp,
                "WINEPREFIX": os.path.join(cls.tmp, "prefix"),
                "WINEDEBUG": "-all",
                # No offer to install Mono or Gecko during the prefix set-up.
                "WINEDLLOVERRIDES": "mscoree=;mshtml=",
            })
            cls.env = env
            subprocess.run(["wine", "wineboot", "--init"], env=env, stdin=subprocess.DEVNULL,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=BOOT_TIMEOUT,
                           check=True)
        except BaseException:
            cls.tearDownClass()
            raise

    @classmethod
    def tearDownClass(cls):
        if getattr(cls, "env", None) is not None:
            subprocess.run(["wineserver", "-k"], env=cls.env, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL, timeout=RUN_TIMEOUT)
        if cls.screen is not None:
            cls.screen.stop()
        shutil.rmtree(cls.tmp, ignore_errors=True)

    def setUp(self):
        self.port = tb.free_udp_port()
        self.started = []

    def tearDown(self):
        for p in self.started:
            p.stop()

    # ---- helpers ---------------------------------------------------------

    def start(self, args, name="server"):
        p = WineProcess(self, args, name)
        self.started.append(p)
        return p

    def start_server(self, game_file, extra=(), ready=r"Listening for UDP on"):
        server = self.start([os.path.join(self.app, "tickboard_server.exe"), "-g", win_path(game_file), "-f",
                             win_path(os.path.join(self.app, "fonts")), "-p", str(self.port)] + list(extra))
        server.wait_for(ready)
        self.wait_answering()
        return server

    def wait_answering(self):
        # Under Wine the first answer can come many seconds after the port
        # opened, later than a client waits for it; and a hello sent before
        # the port opened is lost, so it is sent again until one is answered.
        tb.wait_until_answering(self.port, START_TIMEOUT)

    def start_demo(self):
        demo = self.start(["cmd", "/c", win_path(os.path.join(self.app, "demo.bat")), "-p", str(self.port)],
                          "demo")
        demo.wait_for(r"Listening for UDP on")
        # The mode is logged right after the port.
        demo.wait_for(r"Live mode: |Default mode: ")
        self.wait_answering()
        return demo

    def client(self, command):
        p = subprocess.run(["wine", os.path.join(self.app, "tickboard_client.exe"), "-p", str(self.port), "-c",
                            command], env=self.env, cwd=self.app, stdin=subprocess.DEVNULL, capture_output=True,
                           timeout=RUN_TIMEOUT)
        output = p.stdout.decode("latin-1") + p.stderr.decode("latin-1")
        self.assertEqual(p.returncode, 0, "client -c %r failed:\n%s" % (command, output))
        return output

    def xdotool(self, *args):
        """Runs xdotool on the virtual screen; returns its standard output."""
        p = subprocess.run(["xdotool"] + list(args), env=self.env, capture_output=True, timeout=RUN_TIMEOUT)
        return p.stdout.decode("latin-1")

    def shutdown(self, server):
        self.client("shutdown")
        self.assertEqual(server.wait_exit(), 0, server.output())

    def copy_show(self, prefix="show-"):
        show = tempfile.mkdtemp(prefix=prefix, dir=self.tmp)
        for name in os.listdir(os.path.join(self.app, "demo")):
            shutil.copy(os.path.join(self.app, "demo", name), show)
        return os.path.join(show, "demo.ini")

    def window_ids(self, pattern):
        p = subprocess.run(["xdotool", "search", "--name", pattern], env=self.env, capture_output=True)
        return set(p.stdout.split())

    def start_double_clicked(self, args):
        """The server on a console of its own, as Explorer starts it (Wine's
        "start" does the same); with the console window Wine opens for it,
        titled by the program's path."""
        title = r"tickboard_server\.exe$"
        before = self.window_ids(title)
        server = self.start(["start", "/wait", win_path(os.path.join(self.app, "tickboard_server.exe"))] + args,
                            "double-clicked")
        console = wait_until("a console window of its own", lambda: self.window_ids(title) - before, START_TIMEOUT)
        return server, console

    def window_titles(self):
        p = subprocess.run(["xdotool", "search", "--name", "."], env=self.env, capture_output=True)
        titles = set()
        for wid in p.stdout.split():
            q = subprocess.run(["xdotool", "getwindowname", wid], env=self.env, capture_output=True)
            titles.add(q.stdout.decode("utf-8", "replace").strip())
        return titles

    # ---- tests -----------------------------------------------------------

    def test_zip_holds_what_a_streamer_needs(self):
        names = set(os.listdir(self.app))
        for name in ("tickboard_server.exe", "tickboard_client.exe", "SDL2.dll", "SDL2_image.dll", "SDL2_ttf.dll",
                     "SDL2_net.dll", "libmicrohttpd-12.dll", "demo.bat", "README.txt"):
            self.assertIn(name, names)
        for name in ("README.txt", "demo.bat"):
            with open(os.path.join(self.app, name), "rb") as f:
                text = f.read()
            self.assertTrue(text.endswith(b"\r\n"), name)
            self.assertEqual(text.count(b"\n"), text.count(b"\r\n"), "%s has line ends without CR" % name)
        with open(os.path.join(self.app, "README.txt"), "rb") as f:
            self.assertIn(b"%APPDATA%\\PlumHarborLabs\\tickboard\\server.ini", f.read())
        with open(os.path.join(self.app, "demo", "demo.ini")) as f:
            show = f.read()
        fonts = set(re.findall(r"^font = (.+)$", show, re.M))
        self.assertTrue(fonts)
        # The show's opening comment speaks of this folder, not of Linux.
        self.assertIn('"fonts" beside demo.bat', show)
        self.assertNotRegex(show, r"Debian|fonts-dejavu|scripts/|examples/")
        # tickboard's own licence beside those of the libraries.
        with open(os.path.join(tb.SOURCE_DIR, "LICENSE"), "rb") as f:
            licence = f.read()
        with open(os.path.join(self.app, "licences", "tickboard.txt"), "rb") as f:
            self.assertEqual(f.read(), licence.replace(b"\n", b"\r\n"))
        for font in fonts:
            self.assertTrue(os.path.isfile(os.path.join(self.app, "fonts", font)), font)
        self.assertTrue(os.path.isfile(os.path.join(self.app, "fonts", "DejaVu-copyright.txt")))

    def test_demo_show_windows_commands_and_resume(self):
        demo = self.start_demo()
        self.assertRegex(demo.output(), LIVE_MODE)
        self.assertNotIn("Default mode", demo.output())
        # What demo.bat prints before the server starts: the mode and
        # commands to try, get among them.
        self.assertIn("live mode (--live)", demo.stdout())
        self.assertIn('tickboard_client -c "get|deaths"', demo.stdout())
        wait_until("the show's windows", lambda: set(TITLES) <= self.window_titles(), START_TIMEOUT)
        self.assertEqual(tb.exchange(self.port, tb.hello_datagram(), timeout=30.0), b"TICKBOARD:0.1\n\0")

        out = self.client("counter_set|deaths|42")
        self.assertIn("Sending UDP on 127.0.0.1:%d" % self.port, out)
        self.client("counter_set|coins|1234")
        self.client("flush")
        tb.sync(self.port)
        game = os.path.join(self.app, "demo", "demo.ini")
        self.assertEqual(stored_value(game, "counter_0", "current_counter"), 42)
        self.assertEqual(stored_value(game, "gamebar_0_counter_0", "current_counter"), 1234)
        self.assertEqual(glob.glob(os.path.join(self.app, "demo", ".*")), [])
        self.shutdown(demo)

        demo = self.start_demo()
        self.assertRegex(demo.output(), LIVE_MODE)
        self.client("counter_inc|deaths")
        self.client("flush")
        tb.sync(self.port)
        self.assertEqual(stored_value(game, "counter_0", "current_counter"), 43)
        self.assertEqual(stored_value(game, "gamebar_0_counter_0", "current_counter"), 1234)
        self.shutdown(demo)

    def test_web_server(self):
        game = self.copy_show()
        web = tb.free_tcp_port()
        server = self.start_server(game, ["--live", "--http", str(web)], ready=r"Listening for HTTP on")
        status, headers, body = tb.http(web, "GET", "/values", timeout=30.0)
        self.assertEqual((status, headers["content-type"]), (200, "application/json; charset=utf-8"))
        # The show is a copy of the demo folder, whose values other tests
        # change: the value is read first.
        deaths = [v for v in json.loads(body) if v["name"] == "deaths"]
        self.assertEqual(len(deaths), 1)
        start = deaths[0]["value"]
        self.assertEqual(deaths[0]["kind"], "counter")
        status, _, answer = tb.http(web, "POST", "/command", body="counter_add|deaths|5",
                                    headers={"X-Tickboard": "1"}, timeout=30.0)
        self.assertEqual((status, answer), (204, b""))
        status, _, answer = tb.http(web, "POST", "/command", body="get|deaths", headers={"X-Tickboard": "1"},
                                    timeout=30.0)
        self.assertEqual((status, answer), (200, b"counter deaths %d\n" % (start + 5)))
        # Refused with nothing done.
        status, _, _ = tb.http(web, "POST", "/command", body="counter_inc|deaths", timeout=30.0)
        self.assertEqual(status, 403)
        status, _, _ = tb.http(web, "GET", "/values", host="evil.example:%d" % web, timeout=30.0)
        self.assertEqual(status, 403)
        status, _, page = tb.http(web, "GET", "/window/0", timeout=30.0)
        self.assertEqual(status, 200)
        self.assertIn(b"@font-face", page)
        status, _, font = tb.http(web, "GET", "/file/0", timeout=30.0)
        self.assertEqual(status, 200)
        shipped = []
        for name in os.listdir(os.path.join(self.app, "fonts")):
            with open(os.path.join(self.app, "fonts", name), "rb") as f:
                shipped.append(f.read())
        self.assertIn(font, shipped)
        self.assertEqual(tb.http(web, "GET", "/..\\demo\\demo.ini", timeout=30.0)[0], 404)
        self.assertEqual(tb.exchange(self.port, "get|deaths", timeout=30.0), b"counter deaths %d\n\0" % (start + 5))
        # A port in use ends a second start with status 1, naming the port.
        self.port, first = tb.free_udp_port(), self.port
        second = self.start([os.path.join(self.app, "tickboard_server.exe"), "-g", win_path(game), "-f",
                             win_path(os.path.join(self.app, "fonts")), "-p", str(self.port), "--http", str(web)],
                            "second")
        self.assertEqual(second.wait_exit(), 1, second.output())
        self.assertIn("HTTP Port Error: cannot listen on 127.0.0.1:%d: Address already in use" % web,
                      second.output())
        self.port = first
        self.shutdown(server)

    def test_save_refused_by_windows_keeps_the_old_file(self):
        # A folder name outside ASCII: Windows programs get their paths as
        # UTF-8 from SDL and must open and replace files by them.
        game = self.copy_show("show-Zo\u00eb-\u6f14-")
        server = self.start_server(game)
        self.client("counter_set|deaths|5")
        self.client("flush")
        tb.sync(self.port)
        self.assertEqual(stored_value(game, "counter_0", "current_counter"), 5)
        with open(game, "rb") as f:
            before = f.read()

        # Windows refuses to replace a file that another program holds open
        # (an editor, a backup or virus scanner); here a console command
        # reading it as its input.
        # Wine runs cmd and the ping it starts as two processes that both
        # hold the file; wait for the ping, which holds it to the end.
        holder = self.start(["cmd", "/c", "ping -n 3600 127.0.0.1 >nul <%s" % win_path(game)], "holder")
        wait_until("ping holding " + game, lambda: "ping" in holders(game).values(), START_TIMEOUT)
        self.client("counter_set|deaths|6")
        self.client("flush")
        tb.sync(self.port)
        with open(game, "rb") as f:
            self.assertEqual(f.read(), before)
        self.assertEqual(glob.glob(os.path.join(os.path.dirname(game), ".*")), [])

        # Once the file is free, the next save writes the value kept in memory.
        holder.stop()
        wait_until("the file let go", lambda: kill_holders(game), RUN_TIMEOUT)

        def saved():
            self.client("flush")
            tb.sync(self.port)
            return stored_value(game, "counter_0", "current_counter") == 6

        wait_until("a save after the file was let go", saved, RUN_TIMEOUT)
        self.assertEqual(glob.glob(os.path.join(os.path.dirname(game), ".*")), [])
        self.shutdown(server)

    def test_help_and_failed_start_end_at_once_when_not_double_clicked(self):
        # A test (like a script) is not a double-click: the console's
        # owner sees no "Press Enter" and the status comes at once.
        missing = win_path(os.path.join(self.tmp, "missing.ini"))
        for args, status, says in ((["--help"], 255, r"-g FILENAME"),
                                   (["-g", missing, "-p", str(self.port)], 1, r"missing\.ini")):
            with self.subTest(args=args):
                server = self.start([os.path.join(self.app, "tickboard_server.exe")] + args, "ends")
                self.assertEqual(server.wait_exit(), status, server.output())
                self.assertRegex(server.output(), says)
                self.assertNotIn("Press Enter", server.output())

    def test_double_clicked_server_waits_for_enter_after_the_help_or_a_failed_start(self):
        missing = win_path(os.path.join(self.tmp, "missing.ini"))
        for args, status in ((["--help"], 255), (["-g", missing, "-p", str(self.port)], 1)):
            with self.subTest(args=args):
                server, console = self.start_double_clicked(args)
                with self.assertRaises(subprocess.TimeoutExpired, msg="it closed its window without waiting"):
                    server.proc.wait(HOLD_CHECK)
                for window in console:
                    subprocess.run(["xdotool", "key", "--window", window, "Return"], env=self.env,
                                   capture_output=True, timeout=RUN_TIMEOUT)
                self.assertEqual(server.wait_exit(), status)

    def test_double_clicked_server_ends_at_once_after_a_stop(self):
        server, _ = self.start_double_clicked(["-g", win_path(self.copy_show()), "-f",
                                               win_path(os.path.join(self.app, "fonts")), "-p", str(self.port)])
        self.wait_answering()
        # No Enter is pressed: a stop closes the window at once.
        self.shutdown(server)

    def test_settings_file_is_made_in_appdata(self):
        pattern = os.path.join(self.env["WINEPREFIX"], "drive_c", "users", "*", "AppData", "Roaming",
                               "PlumHarborLabs", "tickboard", "server.ini")
        for old in glob.glob(pattern):
            os.remove(old)
        server = self.start_server(self.copy_show())
        self.assertRegex(server.output(), r"Data Path: C:\\users\\[^\\]+\\AppData\\Roaming\\PlumHarborLabs"
                         r"\\tickboard\\\r?\n")
        found = glob.glob(pattern)
        self.assertEqual(len(found), 1, "no settings file at " + pattern)
        with open(found[0], "rb") as f:
            self.assertEqual(f.read(), b"[tickboard_server]\nport = 32500\nfontdir = C:\\windows\\fonts\n\n")
        self.assertEqual(glob.glob(os.path.join(os.path.dirname(found[0]), ".*")), [])
        self.shutdown(server)

    def test_a_shortcut_of_the_example_show_changes_the_counter(self):
        game = self.copy_show()
        server = self.start_server(game)
        server.wait_for(r"Keyboard shortcuts taken: 4 of 4\r?\n")
        tb.wait_until_answering(self.port, START_TIMEOUT)
        # Commands go as plain datagrams here: a second Wine program (the
        # client) can fail to start on a loaded machine, and the client has
        # tests of its own.
        tb.send_udp(self.port, "counter_set|deaths|10")
        tb.sync(self.port)
        # Wine takes the keys of its own windows only, so the shortcut is
        # pressed into the server's focused window; Windows takes it from
        # any window. Wine drops a key that comes before it has made the
        # window its own focus, so a press that changes nothing is made
        # again, a few times at most.
        window = wait_until("the Deaths window", lambda: self.xdotool("search", "--name", "^Deaths$").split(),
                            START_TIMEOUT)[0]

        def deaths():
            reply = tb.exchange(self.port, "get|deaths", timeout=10.0)
            m = re.match(rb"counter deaths (-?\d+)\n\0$", reply or b"")
            self.assertIsNotNone(m, reply)
            return int(m.group(1))

        presses = 0
        while deaths() == 10 and presses < 5:
            self.xdotool("windowfocus", window)
            try:
                wait_until("the focus on the Deaths window",
                           lambda: self.xdotool("getwindowfocus").strip() == window, RUN_TIMEOUT)
            except AssertionError as e:
                self.skipTest("Wine's window does not take the keyboard focus on this screen (%s), so no key "
                              "can reach it" % e)
            self.xdotool("key", "ctrl+alt+shift+d")
            presses += 1
            try:
                wait_until("get|deaths above 10", lambda: deaths() != 10, RUN_TIMEOUT / 6)
            except AssertionError:
                pass
        if deaths() == 10:
            self.fail("%d presses of ctrl+alt+shift+d into the focused window brought no WM_HOTKEY through "
                      "Wine:\n%s" % (presses, server.output()))
        # Never more increments than presses.
        tb.send_udp(self.port, "flush")
        tb.sync(self.port)
        saved = stored_value(game, "counter_0", "current_counter")
        self.assertGreaterEqual(saved, 11)
        self.assertLessEqual(saved, 10 + presses)
        self.shutdown(server)


if __name__ == "__main__":
    unittest.main()
