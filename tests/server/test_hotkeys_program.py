"""Keyboard shortcuts of a show ([tickboard_hotkeys]) with the real server on
a virtual screen: keys pressed through the X test extension while another
program's window has the focus, their effect read back from the saved game
file and with get; shortcuts another program holds; the bad entries that
stop a show from loading; and drivers without global shortcuts."""
import os
import re
import subprocess
import sys
import time
import unittest

HARNESS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "harness")
sys.path.insert(0, HARNESS)
import tbharness as tb  # noqa: E402

XKEYS = os.path.join(HARNESS, "xkeys.py")

ITEMS = """[tickboard_game]
counter_count = 2
timer_count = 1

[counter_0]
name = deaths
window_title = tb-deaths
font = DejaVuSans.ttf
current_counter = 0

[counter_1]
name = misses
window_title = tb-misses
font = DejaVuSans.ttf
current_counter = 0

[timer_0]
name = clock
window_title = tb-clock
font = DejaVuSans.ttf
current_time = 0
"""

HOTKEYS = """
# keys of the show
[tickboard_hotkeys]
ctrl+alt+d = counter_inc|deaths
Shift+Ctrl+Alt+D = counter_dec|deaths
alt+ctrl+m = counter_inc|misses
F9 = timer_toggle|clock
"""

GAME = ITEMS + HOTKEYS
TAKEN_ALL = "Keyboard shortcuts taken: 4 of 4\n"
INC_TRACE = "Shortcut ctrl+alt+d: counter_inc|deaths\n"
MISS_TRACE = "Shortcut alt+ctrl+m: counter_inc|misses\n"
TOGGLE_TRACE = "Shortcut F9: timer_toggle|clock\n"
HELD = ("Warning: keyboard shortcut 'ctrl+alt+d' is held by another program; it is off, "
        "the other shortcuts work\n")
# X modifier bits, as a grabbing program gives them.
CONTROL_MASK, MOD1_MASK = 4, 8


def wait_count(process, text, count, timeout=30.0):
    """Waits until text stands count times in the process's standard error;
    fails when it stands there more often."""
    deadline = time.monotonic() + timeout
    while True:
        seen = process.stderr().count(text)
        if seen >= count:
            if seen > count:
                raise AssertionError("%r came %d times, not %d:\n%s" % (text, seen, count, process.stderr()))
            return
        if time.monotonic() > deadline or process.proc.poll() is not None:
            raise AssertionError("%r came %d times, not %d:\n%s" % (text, seen, count, process.stderr()))
        time.sleep(0.05)


def get(port, name):
    reply = tb.exchange(port, "get|" + name, timeout=10.0)
    if reply is None:
        raise AssertionError("no answer to get|%s" % name)
    return reply.rstrip(b"\0").decode()


def wait_answer(port, name, answer, timeout=30.0):
    """Asks get|name until the answer is the text given."""
    deadline = time.monotonic() + timeout
    while True:
        got = get(port, name)
        if got == answer:
            return
        if time.monotonic() > deadline:
            raise AssertionError("get|%s answers %r, not %r" % (name, got, answer))
        time.sleep(0.05)


def saved_counter(path, group):
    return tb.read_values(path)[group]["current_counter"]


class ShowOnScreen:
    """A server showing GAME on a virtual screen, and another program whose
    window has the keyboard focus."""

    def __init__(self, test, home, screen, extra=(), game_text=GAME, taken=TAKEN_ALL):
        self.screen = screen
        self.game = home.write("demo.ini", game_text)
        self.port = tb.free_udp_port()
        self.server = tb.Server(home, ["-g", "demo.ini", "-f", tb.FONT_DIR, "-p", str(self.port)] + list(extra),
                                env=screen.program_env(home))
        test.addCleanup(self.server.stop)
        self.server.wait_listening()
        self.server.wait_for(re.escape(taken))
        tb.wait_until_answering(self.port)
        self.other = tb.Process([sys.executable, XKEYS, "focus"], home.path, "xkeys", screen.env(), home.path,
                                stdin=subprocess.PIPE)
        test.addCleanup(self.other.stop)
        test.addCleanup(self.other.proc.stdin.close)
        self.other.wait_for(r"ready 0x[0-9a-f]+\n", stream="stdout")
        # A plain d, no shortcut, reaches the focused program: the focus is
        # there, and d's key code is known.
        self.press("d")
        self.d_code = int(self.other.wait_for(r"press (\d+) 0\n", stream="stdout").group(1))

    def press(self, *keys):
        self.screen.xdotool("key", *keys)

    def d_presses_seen_by_other(self):
        return len(re.findall(r"^press %d " % self.d_code, self.other.stdout(), re.M))

    def flush(self):
        tb.send_udp(self.port, "flush")
        tb.sync(self.port)

    def shutdown(self, test):
        tb.send_udp(self.port, "shutdown")
        test.assertEqual(self.server.wait_exit(30), 0, self.server.stderr())


class PressTest(unittest.TestCase):
    def test_three_presses_are_three_increments_in_both_modes_and_under_locks(self):
        for extra in ([], ["--live"]):
            with self.subTest(extra=extra), tb.TempHome() as home, tb.VirtualScreen("800x600x24") as screen:
                show = ShowOnScreen(self, home, screen, ["--debug"] + extra)
                show.press("ctrl+alt+d")
                wait_count(show.server, INC_TRACE, 1)
                # Caps Lock, then Num Lock too, must not matter.
                show.press("Caps_Lock")
                show.press("ctrl+alt+d")
                wait_count(show.server, INC_TRACE, 2)
                show.press("Num_Lock")
                show.press("ctrl+alt+d")
                wait_count(show.server, INC_TRACE, 3)
                show.flush()
                self.assertEqual(saved_counter(show.game, "counter_0"), 3)
                self.assertEqual(saved_counter(show.game, "counter_1"), 0)
                # The focused program got the plain d only.
                self.assertEqual(show.d_presses_seen_by_other(), 1, show.other.stdout())
                # The modifiers matter: shift turns the increment into a
                # decrement, which has no trace of the increment's.
                show.press("ctrl+alt+shift+d")
                wait_count(show.server, "Shortcut Shift+Ctrl+Alt+D: counter_dec|deaths\n", 1)
                wait_answer(show.port, "deaths", "counter deaths 2\n")
                self.assertEqual(show.server.stderr().count(INC_TRACE), 3)
                show.shutdown(self)
                self.assertEqual(saved_counter(show.game, "counter_0"), 2)

    def test_a_key_held_for_a_second_is_one_increment(self):
        with tb.TempHome() as home, tb.VirtualScreen("800x600x24") as screen:
            repeat = subprocess.run([sys.executable, XKEYS, "repeat"], capture_output=True, text=True,
                                    env=screen.env(), timeout=30)
            self.assertEqual(repeat.stdout, "repeating\n", repeat.stderr)
            show = ShowOnScreen(self, home, screen, ["--debug", "--live"])
            # The screen repeats a key held down: the focused program sees
            # several presses of one held d.
            screen.xdotool("keydown", "d")
            time.sleep(1.0)
            screen.xdotool("keyup", "d")
            show.press("ctrl+alt+m")
            wait_count(show.server, MISS_TRACE, 1)
            self.assertGreater(show.d_presses_seen_by_other(), 3, show.other.stdout())

            screen.xdotool("keydown", "ctrl+alt+d")
            time.sleep(1.0)
            screen.xdotool("keyup", "ctrl+alt+d")
            # Events come in order: once the next shortcut is seen, every
            # repeat of the held one was seen before it.
            show.press("ctrl+alt+m")
            wait_count(show.server, MISS_TRACE, 2)
            self.assertEqual(show.server.stderr().count(INC_TRACE), 1, show.server.stderr())
            show.flush()
            self.assertEqual(saved_counter(show.game, "counter_0"), 1)
            self.assertEqual(saved_counter(show.game, "counter_1"), 2)
            # Released, the key counts again.
            show.press("ctrl+alt+d")
            wait_count(show.server, INC_TRACE, 2)
            wait_answer(show.port, "deaths", "counter deaths 2\n")

    def test_a_toggle_starts_and_stops_a_timer(self):
        with tb.TempHome() as home, tb.VirtualScreen("800x600x24") as screen:
            show = ShowOnScreen(self, home, screen, ["--debug"])
            self.assertRegex(get(show.port, "clock"), r"^timer clock 0 stopped\n$")
            show.press("F9")
            wait_count(show.server, TOGGLE_TRACE, 1)
            answer = get(show.port, "clock")
            self.assertRegex(answer, r"^timer clock \d+ running\n$")
            # Let the timer reach a time that shows in the file.
            deadline = time.monotonic() + 30
            while int(get(show.port, "clock").split()[2]) < 50 and time.monotonic() < deadline:
                time.sleep(0.05)
            show.press("F9")
            wait_count(show.server, TOGGLE_TRACE, 2)
            stopped = get(show.port, "clock")
            m = re.match(r"^timer clock (\d+) stopped\n$", stopped)
            self.assertIsNotNone(m, stopped)
            # Stopping saved the time, as timer_stop does.
            self.assertGreaterEqual(int(m.group(1)), 50)
            self.assertEqual(tb.read_values(show.game)["timer_0"]["current_time"], int(m.group(1)))
            self.assertEqual(get(show.port, "clock"), stopped)
            show.shutdown(self)
            # The section stays in the saved file.
            self.assertIn(HOTKEYS.strip(), tb.read_text(show.game))


class HeldElsewhereTest(unittest.TestCase):
    def test_shortcuts_held_by_another_program_or_missing_warn_and_the_others_work(self):
        with tb.TempHome() as home, tb.VirtualScreen("800x600x24") as screen:
            holder = tb.Process([sys.executable, XKEYS, "grab", "d", str(CONTROL_MASK | MOD1_MASK)], home.path,
                                "holder", screen.env(), home.path, stdin=subprocess.PIPE)
            self.addCleanup(holder.stop)
            self.addCleanup(holder.proc.stdin.close)
            holder.wait_for(r"grabbed\n", stream="stdout")
            # The virtual screen's keyboard has no F13 to F24. No --debug:
            # the presses are followed through get.
            show = ShowOnScreen(self, home, screen, game_text=GAME + "f24 = flush\n",
                                taken="Keyboard shortcuts taken: 3 of 5\n")
            err = show.server.stderr()
            self.assertEqual(err.count(HELD), 1, err)
            missing = "Warning: keyboard shortcut 'f24' is off: no key of this keyboard gives F24\n"
            self.assertEqual(err.count(missing), 1, err)
            self.assertEqual(err.count("Warning: "), 2, err)
            show.press("ctrl+alt+d")
            show.press("alt+ctrl+m")
            wait_answer(show.port, "misses", "counter misses 1\n")
            show.press("ctrl+alt+shift+d")
            wait_answer(show.port, "deaths", "counter deaths -1\n")
            show.press("ctrl+alt+m")
            wait_answer(show.port, "misses", "counter misses 2\n")
            self.assertNotIn("Shortcut ", show.server.stderr())
            show.shutdown(self)
            self.assertEqual(saved_counter(show.game, "counter_0"), -1)


class BadEntryTest(unittest.TestCase):
    def test_each_bad_entry_names_file_shortcut_and_reason_and_stops_the_load(self):
        cases = [
            # [tickboard_hotkeys] lines, the message after "Game file 'demo.ini', "
            ("ctrl+alt+dd = counter_inc|deaths\n", "shortcut 'ctrl+alt+dd': unknown key or modifier name 'dd'"),
            ("hyper+d = counter_inc|deaths\n", "shortcut 'hyper+d': unknown key or modifier name 'hyper'"),
            ("F25 = counter_inc|deaths\n", "shortcut 'F25': unknown key or modifier name 'F25'"),
            ("ctrl+alt+d = counter_inc|deaths\nAlt+CTRL+D = counter_dec|deaths\n",
             "shortcut 'Alt+CTRL+D': the same shortcut as 'ctrl+alt+d'"),
            ("F9 = counter_bump|deaths\n",
             "shortcut 'F9': 'counter_bump|deaths' is not a command: no command word 'counter_bump'"),
            ("F9 = counter_set|deaths|ten\n",
             "shortcut 'F9': 'counter_set|deaths|ten' is not a valid counter_set command"),
            ("F9 = counter_inc|nobody\n",
             "shortcut 'F9': 'counter_inc|nobody' names no item of the show: no counter or timer is named 'nobody'"),
            ("F9 = hello\n", "shortcut 'F9': 'hello' answers a sender, and a key press has none"),
            ("F9 = get|deaths\n", "shortcut 'F9': 'get|deaths' answers a sender, and a key press has none"),
        ]
        for lines, message in cases:
            with self.subTest(lines=lines), tb.TempHome() as home:
                text = ITEMS + "\n[tickboard_hotkeys]\nF1 = flush\n" + lines
                game = home.write("demo.ini", text)
                status, out, err = tb.run_server_once(home, ["-g", "demo.ini", "-f", tb.FONT_DIR, "-p",
                                                             str(tb.free_udp_port())])
                self.assertEqual(status, 1, err)
                self.assertIn("Game file 'demo.ini', %s\nError loading game configs\n" % message, err)
                self.assertNotIn("Listening for UDP", err)
                self.assertNotIn("Keyboard shortcuts", err)
                self.assertEqual(tb.read_text(game), text)


class NoGlobalKeysTest(unittest.TestCase):
    def test_the_dummy_driver_says_once_that_shortcuts_are_off_and_the_show_runs(self):
        with tb.TempHome() as home:
            game = home.write("demo.ini", GAME)
            port = tb.free_udp_port()
            server = tb.Server(home, ["-g", "demo.ini", "-f", tb.FONT_DIR, "-p", str(port)])
            self.addCleanup(server.stop)
            server.wait_listening()
            tb.send_udp(port, "counter_inc|deaths")
            tb.send_udp(port, "shutdown")
            self.assertEqual(server.wait_exit(30), 0)
            err = server.stderr()
            off = "Keyboard shortcuts are off: the dummy video driver has no keys for the whole desktop\n"
            self.assertEqual(err.count("Keyboard shortcuts"), 1, err)
            self.assertIn(off, err)
            self.assertEqual(saved_counter(game, "counter_0"), 1)
            self.assertIn(HOTKEYS.strip(), tb.read_text(game))

    def test_a_show_without_shortcuts_says_nothing_of_them(self):
        with tb.TempHome() as home, tb.VirtualScreen("800x600x24") as screen:
            home.write("demo.ini", ITEMS + "\n[tickboard_hotkeys]\nF9 =\n")
            port = tb.free_udp_port()
            server = tb.Server(home, ["-g", "demo.ini", "-f", tb.FONT_DIR, "-p", str(port)],
                               env=screen.program_env(home))
            self.addCleanup(server.stop)
            server.wait_listening()
            tb.send_udp(port, "shutdown")
            self.assertEqual(server.wait_exit(30), 0)
            self.assertNotIn("hortcut", server.stderr())


if __name__ == "__main__":
    unittest.main()
