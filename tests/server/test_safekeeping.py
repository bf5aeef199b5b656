"""Keeping values safe and choosing senders, with the real server: autosave
and the save on quit, reported save failures, no temporary files left
behind, edits made to the game file while the server runs, the window close
button, and the sender allow-list."""
import ctypes
import ctypes.util
import glob
import os
import random
import re
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "harness"))
import tbharness as tb  # noqa: E402

GAME = """# demo scoreboard
[tickboard_game]
description=safekeeping test
counter_count=2
timer_count=1

# the score
[counter_0]
name=score
window_title=tb-score
font=DejaVuSans.ttf
current_counter=0x5

[counter_1]
# misses, kept at zero
name=misses
window_title=tb-misses
font=DejaVuSans.ttf

[timer_0]
name=clock
window_title=tb-clock
font=DejaVuSans.ttf
"""

BAD_ARG = "%s requires an valid argument (or its already set)\n"


read = tb.read_text


def ini_groups(text):
    """{group: {key: value}} and the comment lines of an INI text, read the
    way the server reads it."""
    groups, comments, current = {}, [], None
    for raw in text.splitlines():
        line = raw.strip()
        if not line:
            continue
        if line.startswith("#"):
            comments.append(line)
            continue
        if line.startswith("[") and line.endswith("]"):
            current = groups.setdefault(line[1:-1], {})
            continue
        if current is not None:
            key, _, value = line.partition("=")
            current[key.strip()] = value.strip()
    return groups, comments


def counter_value(path, group="counter_0"):
    return tb.read_values(path).get(group, {}).get("current_counter")


def leftovers(folder, name):
    return sorted(os.path.basename(p) for p in glob.glob(os.path.join(folder, "." + name + ".tmp-*")))


def exchange_from(source, port, payload, timeout=1.0):
    """Sends one datagram from the given loopback address; the reply or None."""
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
        s.bind((source, 0))
        s.settimeout(timeout)
        s.sendto(payload.encode(), ("127.0.0.1", port))
        try:
            return s.recvfrom(2048)[0]
        except socket.timeout:
            return None


def wait_until(check, what, timeout=30.0):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if check():
            return
        time.sleep(0.05)
    raise AssertionError("%s did not happen within %.0f s" % (what, timeout))


def write_settings(home, text):
    home.write(home.settings_path(), "[tickboard_server]\nport = 32500\n" + text)


class ServerCase(unittest.TestCase):
    def start(self, home, extra, env=None, game="demo.ini"):
        port = tb.free_udp_port()
        server = tb.Server(home, ["-g", game, "-f", tb.FONT_DIR, "-p", str(port)] + extra, env=env)
        self.addCleanup(server.stop)
        server.wait_listening()
        return server, port


class AutosaveTest(ServerCase):
    def test_a_change_reaches_the_file_without_a_flush(self):
        for how in ("command line", "settings file"):
            with self.subTest(how=how), tb.TempHome() as home:
                game = home.write("demo.ini", GAME)
                if how == "settings file":
                    write_settings(home, "autosave = 1\n")
                    extra = []
                else:
                    extra = ["--autosave", "1"]
                server, port = self.start(home, extra)
                tb.sync(port)
                self.assertEqual(read(game), GAME)  # nothing changed, nothing saved
                tb.send_udp(port, "counter_set|score|42")
                wait_until(lambda: counter_value(game) == 42, "the autosave")
                self.assertEqual(server.proc.poll(), None)
                text = read(game)
                self.assertIn("# the score\n[counter_0]\n", text)
                self.assertIn("# misses, kept at zero\nname = misses\n", text)
                self.assertEqual(leftovers(home.path, "demo.ini"), [])
                self.assertNotIn("Could not save", server.stderr())

    def test_a_running_timer_keeps_being_saved(self):
        with tb.TempHome() as home:
            game = home.write("demo.ini", GAME)
            server, port = self.start(home, ["--autosave", "1"])
            tb.send_udp(port, "timer_start|clock")

            def clock():
                value = ini_groups(read(game))[0]["timer_0"].get("current_time")
                return 0 if value is None else int(value, 16)
            wait_until(lambda: clock() > 0, "a first save of the running timer")
            first = clock()
            wait_until(lambda: clock() > first, "a later save of the running timer")

    def test_sigterm_saves_with_autosave_and_not_without(self):
        # A long interval, so that only the quit can have saved; the command
        # line's 0 turns the settings file's autosave off.
        for extra, saves in ((["--autosave", "3600"], True), (["--autosave", "0"], False)):
            with self.subTest(extra=extra), tb.TempHome() as home:
                game = home.write("demo.ini", GAME)
                write_settings(home, "autosave = 1\n")
                server, port = self.start(home, extra)
                tb.send_udp(port, "counter_inc|score")
                tb.send_udp(port, "timer_start|clock")
                tb.sync(port)
                server.proc.send_signal(signal.SIGTERM)
                self.assertEqual(server.wait_exit(), 0)
                if saves:
                    self.assertEqual(counter_value(game), 6)
                    self.assertIn("current_time = 0x", read(game))
                else:
                    self.assertEqual(read(game), GAME)

    def test_refused_autosave_values(self):
        # The parser takes "-1" for an option and skips an empty word, so
        # those two lack the value, as they would after -p.
        missing = "--autosave requires an argument\n"
        for value, message in (("3601", BAD_ARG % "--autosave"), ("05", BAD_ARG % "--autosave"),
                               ("ten", BAD_ARG % "--autosave"), ("0x10", BAD_ARG % "--autosave"),
                               ("-1", missing), ("", missing)):
            with self.subTest(value=value), tb.TempHome() as home:
                home.write("demo.ini", GAME)
                status, out, err = tb.run_server_once(home, ["-g", "demo.ini", "--autosave", value])
                self.assertEqual(status, 255)
                self.assertTrue(out.startswith(message), out)
                self.assertIn("\ntickboard_server [OPTIONS]\n", out)
                self.assertNotIn("Listening", err)


class FailedSaveTest(ServerCase):
    def test_failure_is_reported_and_the_next_save_succeeds(self):
        # Root may write anywhere, but not a file where a folder stands.
        with tb.TempHome() as home:
            game = home.write("demo.ini", GAME)
            server, port = self.start(home, [])
            shutil.move(game, game + ".moved")
            os.mkdir(game)
            tb.send_udp(port, "counter_set|score|77")
            tb.send_udp(port, "flush")
            server.wait_for(r"game_document\.cpp:\w+\(\d+\) : Could not save the game file demo\.ini: Is a directory\n")
            tb.send_udp(port, "timer_stop|clock")
            server.wait_for(r"(Could not save the game file demo\.ini: Is a directory\n.*){2}", timeout=20)
            tb.sync(port)  # still running
            self.assertTrue(os.path.isdir(game))
            os.rmdir(game)
            tb.send_udp(port, "flush")
            tb.sync(port)
            self.assertEqual(counter_value(game), 77)
            self.assertEqual(leftovers(home.path, "demo.ini"), [])
            tb.send_udp(port, "shutdown")
            self.assertEqual(server.wait_exit(), 0)


class EditsKeptTest(ServerCase):
    def test_comment_and_caption_added_meanwhile_survive_a_flush(self):
        with tb.TempHome() as home:
            game = home.write("demo.ini", GAME)
            server, port = self.start(home, [])
            tb.send_udp(port, "counter_set|score|12")
            tb.send_udp(port, "counter_set|misses|3")
            tb.sync(port)
            edited = GAME.replace("[counter_1]\n", "# added while the show runs\n[counter_1]\n") + (
                "\n# a caption for next time\n[text_0]\nname = caption\ntext = Good luck\n")
            with open(game, "w") as f:
                f.write(edited)
            tb.send_udp(port, "flush")
            tb.sync(port)
            text = read(game)
            groups, comments = ini_groups(text)
            self.assertIn("# added while the show runs", comments)
            self.assertIn("# a caption for next time", comments)
            self.assertEqual(groups["text_0"], {"name": "caption", "text": "Good luck"})
            self.assertEqual(counter_value(game), 12)
            self.assertEqual(counter_value(game, "counter_1"), 3)
            self.assertEqual(groups["timer_0"]["current_time"], "0x0")
            # And the next save after that still holds them.
            tb.send_udp(port, "counter_inc|score")
            tb.send_udp(port, "shutdown")
            self.assertEqual(server.wait_exit(), 0)
            self.assertEqual(counter_value(game), 13)
            self.assertIn("text = Good luck\n", read(game))

    def test_unchanged_file_is_saved_as_before(self):
        # Two servers on two copies: one copy's mtime is touched without a
        # change of content, the other is left alone; both saves are equal.
        outputs = []
        for touch in (False, True):
            with tb.TempHome() as home:
                game = home.write("demo.ini", GAME)
                server, port = self.start(home, [])
                if touch:
                    os.utime(game, (1, 1))
                tb.send_udp(port, "counter_inc|score")
                tb.send_udp(port, "shutdown")
                self.assertEqual(server.wait_exit(), 0)
                outputs.append(read(game))
        self.assertEqual(outputs[0], outputs[1])
        self.assertIn("current_counter = 0x6\n", outputs[0])


class KilledWhileSavingTest(ServerCase):
    ROUNDS = 20

    def test_sigkill_during_saves_never_tears_the_file(self):
        rng = random.Random(1313)
        # Enough items that a save takes a moment.
        extra = "".join("\n# note %d\n[notes_%d]\n%s" % (i, i, "".join(
            "key_%d = value %d\n" % (k, k) for k in range(40))) for i in range(40))
        original = GAME + extra
        want_groups, want_comments = ini_groups(original)
        with tb.TempHome() as home:
            game = home.write("show/demo.ini", original)
            folder = os.path.dirname(game)
            home.write("show/.other.ini.tmp-AAAAAA", "not ours")
            left_seen = 0
            for round_no in range(self.ROUNDS):
                server, port = self.start(home, ["--autosave", "1"], game="show/demo.ini")
                # The first successful save clears what earlier rounds left.
                tb.send_udp(port, "flush")
                tb.sync(port)
                self.assertEqual(leftovers(folder, "demo.ini"), [], "round %d" % round_no)
                tb.send_udp(port, "timer_start|clock")
                deadline = time.monotonic() + rng.uniform(0.2, 2.0)
                n = 0
                while time.monotonic() < deadline:
                    n += 1
                    tb.send_udp(port, "counter_set|score|%d" % n)
                    tb.send_udp(port, "flush")
                    time.sleep(rng.uniform(0.0, 0.1))
                server.proc.kill()
                server.wait_exit()
                groups, comments = ini_groups(read(game))
                for name, keys in want_groups.items():
                    self.assertIn(name, groups, "round %d" % round_no)
                    for key in keys:
                        if not key.startswith("current_"):
                            self.assertEqual(groups[name][key], keys[key], "round %d" % round_no)
                for comment in want_comments:
                    self.assertIn(comment, comments, "round %d" % round_no)
                for name in leftovers(folder, "demo.ini"):
                    self.assertRegex(name, r"^\.demo\.ini\.tmp-[A-Za-z0-9]{6}$")
                    left_seen += 1
            # A leftover made by hand goes too, and another file's stays.
            home.write("show/.demo.ini.tmp-Zz9Yy8", "[half")
            server, port = self.start(home, [], game="show/demo.ini")
            tb.send_udp(port, "flush")
            tb.sync(port)
            self.assertEqual(leftovers(folder, "demo.ini"), [])
            self.assertTrue(os.path.exists(os.path.join(folder, ".other.ini.tmp-AAAAAA")))
            tb.send_udp(port, "shutdown")
            self.assertEqual(server.wait_exit(), 0)
            print("rounds: %d, temporary files left by kills: %d" % (self.ROUNDS, left_seen))


class AllowListTest(ServerCase):
    def test_senders_inside_and_outside_the_list(self):
        # From the command line, from the settings file, and the command line
        # winning over the settings file.
        cases = [
            ([], "allow = 127.0.0.1\n", "127.0.0.1", "127.0.0.2"),
            (["--allow", "127.0.0.2, 10.0.0.0/8"], "", "127.0.0.2", "127.0.0.1"),
            (["--allow", " 127.0.0.0/31 "], "allow = 127.0.0.2\n", "127.0.0.1", "127.0.0.2"),
        ]
        for extra, settings, inside, outside in cases:
            with self.subTest(extra=extra, settings=settings), tb.TempHome() as home:
                game = home.write("demo.ini", GAME)
                write_settings(home, settings)
                server, port = self.start(home, ["--debug"] + extra)
                self.assertEqual(exchange_from(inside, port, "hello"), b"TICKBOARD:0.1\n\x00")
                self.assertIsNone(exchange_from(outside, port, "hello"))
                exchange_from(outside, port, "counter_set|score|99", timeout=0.01)
                exchange_from(outside, port, "flush", timeout=0.01)
                self.assertIsNotNone(exchange_from(inside, port, "hello", timeout=10))
                self.assertEqual(read(game), GAME)  # no flush went through
                m = server.wait_for(r"allow\.cpp:sender_allowed\(\d+\) : Dropped a datagram from "
                                    r"(127\.0\.0\.\d):\d+: sender not in the allow list\n")
                self.assertEqual(m.group(1), outside)
                self.assertNotIn("cmd=10", server.stderr())
                exchange_from(inside, port, "flush", timeout=0.01)
                self.assertIsNotNone(exchange_from(inside, port, "hello", timeout=10))
                self.assertEqual(counter_value(game), 5)
                exchange_from(inside, port, "shutdown", timeout=0.01)
                self.assertEqual(server.wait_exit(), 0)
                dropped = re.findall(r"Dropped a datagram from ([\d.]+)", server.stderr())
                self.assertEqual(set(dropped), {outside})
                self.assertEqual(len(dropped), 3)

    def test_no_list_takes_every_sender_and_traces_nothing(self):
        with tb.TempHome() as home:
            home.write("demo.ini", GAME)
            write_settings(home, "allow =\n")
            server, port = self.start(home, ["--debug"])
            for source in ("127.0.0.1", "127.0.0.2"):
                self.assertIsNotNone(exchange_from(source, port, "hello", timeout=10))
            self.assertNotIn("Dropped", server.stderr())

    def test_refused_lists(self):
        for entry in ("10.0.0.0/33", "localhost", "1.2.3"):
            with self.subTest(place="command line", entry=entry), tb.TempHome() as home:
                home.write("demo.ini", GAME)
                status, out, err = tb.run_server_once(home, ["-g", "demo.ini", "--allow", "127.0.0.1, " + entry])
                self.assertEqual(status, 255)
                self.assertTrue(out.startswith(
                    '--allow: "%s" is not an IPv4 address or address block\n' % entry + BAD_ARG % "--allow"), out)
                self.assertIn("\ntickboard_server [OPTIONS]\n", out)
                self.assertNotIn("Listening", err)
            with self.subTest(place="settings file", entry=entry), tb.TempHome() as home:
                home.write("demo.ini", GAME)
                write_settings(home, "allow = %s , 127.0.0.1\n" % entry)
                status, out, err = tb.run_server_once(home, ["-g", "demo.ini", "-p", str(tb.free_udp_port())])
                self.assertEqual(status, 1)
                self.assertEqual(out, 'allow in %s: "%s" is not an IPv4 address or address block\n'
                                 % (home.settings_path(), entry))
                self.assertNotIn("Listening", err)
        # A good list on the command line replaces a bad one in the file.
        with tb.TempHome() as home:
            home.write("demo.ini", GAME)
            write_settings(home, "allow = nonsense\n")
            server, port = self.start(home, ["--allow", "127.0.0.1"])
            self.assertIsNotNone(exchange_from("127.0.0.1", port, "hello", timeout=10))


class XClientMessageEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong),
                ("message_type", ctypes.c_ulong), ("format", ctypes.c_int),
                ("data", ctypes.c_long * 5)]


class XEvent(ctypes.Union):
    _fields_ = [("xclient", XClientMessageEvent), ("pad", ctypes.c_long * 24)]


def request_close(display, window):
    """Asks a window to close the way a window manager's close button does:
    a WM_DELETE_WINDOW client message; the window is not destroyed."""
    x = ctypes.CDLL(ctypes.util.find_library("X11"))
    x.XOpenDisplay.restype = ctypes.c_void_p
    x.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x.XInternAtom.restype = ctypes.c_ulong
    x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                             ctypes.POINTER(XEvent)]
    x.XFlush.argtypes = [ctypes.c_void_p]
    x.XCloseDisplay.argtypes = [ctypes.c_void_p]
    d = x.XOpenDisplay(display.encode())
    if not d:
        raise AssertionError("cannot open display %s" % display)
    ev = XEvent()
    ev.xclient.type = 33  # ClientMessage
    ev.xclient.window = window
    ev.xclient.message_type = x.XInternAtom(d, b"WM_PROTOCOLS", 0)
    ev.xclient.format = 32
    ev.xclient.data[0] = x.XInternAtom(d, b"WM_DELETE_WINDOW", 0)
    ev.xclient.data[1] = 0  # CurrentTime
    if not x.XSendEvent(d, window, 0, 0, ctypes.byref(ev)):
        raise AssertionError("XSendEvent failed")
    x.XFlush(d)
    x.XCloseDisplay(d)


@unittest.skipUnless(shutil.which("Xvfb") and shutil.which("xdotool") and ctypes.util.find_library("X11"),
                     "needs Xvfb, xdotool and libX11")
class CloseButtonTest(ServerCase):
    def test_close_request_to_one_window_ends_the_server(self):
        for extra, saves in (([], False), (["--autosave", "3600"], True)):
            with self.subTest(extra=extra), tb.TempHome() as home, tb.VirtualScreen("800x600x24") as screen:
                game = home.write("demo.ini", GAME)
                env = screen.program_env(home)
                server, port = self.start(home, extra, env=env)
                tb.send_udp(port, "counter_inc|score")
                tb.sync(port)
                ids = [int(screen.window_id(t, timeout=30), 0) for t in ("tb-score", "tb-misses", "tb-clock")]
                self.assertEqual(len(set(ids)), 3)
                request_close(screen.display, ids[1])
                self.assertEqual(server.wait_exit(30), 0)
                if saves:
                    self.assertEqual(counter_value(game), 6)
                else:
                    self.assertEqual(read(game), GAME)


if __name__ == "__main__":
    unittest.main()
