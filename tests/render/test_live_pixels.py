"""The same series of commands through a default server and a live server,
each on an X display of its own (Xvfb): every window must have the same size
and the same pixels in both modes, after start-up, after the commands, and
after a window was covered and uncovered again."""
import os
import shutil
import socket
import sys
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "harness"))
import tbharness as tb  # noqa: E402
from test_render_windows import write_png  # noqa: E402

SHOW = """[tickboard_game]
timer_count = 2
counter_count = 2
text_count = 1
gamebar_count = 1

[timer_0]
name = clock
window_title = Live clock
font = DejaVuSansMono.ttf
size = 20
colour = 0x80FF80
bg_colour = 0x102010
current_time = 3723000

[timer_1]
name = lap
window_title = Live lap
font = DejaVuSansMono.ttf
size = 18
dont_display_days = 1
current_time = 90061000

[counter_0]
name = score
window_title = Live score
font = DejaVuSansMono.ttf
size = 24
colour = 0xFFFF00
bg_colour = 0x000080
lead_zeroes = 1
current_counter = 5

[counter_1]
name = lives
window_title = Live lives
font = DejaVuSans.ttf
size = 24
image = back.png
current_counter = 3

[text_0]
name = caption
window_title = Live caption
font = DejaVuSans.ttf
size = 20
colour = 0xFFD040
text = Round one

[gamebar_0]
name = Live bar
background = bar.png
counter_count = 1
timer_count = 1
text_counter = 1

[gamebar_0_counter_0]
name = away
font = DejaVuSansMono.ttf
size = 16
bg_colour = 0x400000
text_offset_col = 150
text_offset_row = 10

[gamebar_0_timer_0]
name = period
font = DejaVuSansMono.ttf
size = 16
bg_colour = 0x000040
text_offset_col = 4
text_offset_row = 30
current_time = 600000

[gamebar_0_text_0]
name = label
font = DejaVuSans.ttf
size = 16
colour = 0xFFFFFF
text_offset_col = 4
text_offset_row = 4
text = Away
"""

# Where each window is put, apart from the others (they all open at 0, 0).
PLACES = {"Live clock": (0, 0), "Live lap": (0, 100), "Live score": (0, 200), "Live lives": (300, 0),
          "Live caption": (300, 200), "Live bar": (600, 0)}

# The series of commands. The timers run only between a start and a stop
# sent back to back, well under a second, so the seconds they show stay put.
COMMANDS = ["counter_set|score|1234", "counter_inc|score", "counter_dec|lives", "counter_dec|lives",
            "counter_dec|lives", "counter_dec|lives", "counter_set|away|77", "counter_inc|away",
            "start_all_timers", "stop_all_timers", "counter_clear|score", "counter_inc|score"]


def show_windows(x):
    """{title: (id, width, height)} of the show's windows."""
    return {title: places[-1] for title, places in x.windows().items() if title in PLACES}


def wait_for_pixels(x, window_id, want, timeout=20.0):
    """Captures the window until it shows `want`; returns the last capture."""
    deadline = time.monotonic() + timeout
    got = x.pixels(window_id)
    while got != want and time.monotonic() < deadline:
        got = x.pixels(window_id)
    return got


def run_show(test, mode_args):
    """Drives the show through one server; returns its captures:
    {checkpoint: {title: (width, height, pixels)}}."""
    with tb.TempHome() as home, tb.VirtualScreen("1024x400x24") as x:
        write_png(os.path.join(home.path, "bar.png"), 260, 60, (30, 60, 200))
        write_png(os.path.join(home.path, "back.png"), 140, 50, (90, 20, 90))
        game = home.write("show.ini", SHOW)
        port = tb.free_udp_port()
        env = x.program_env(home)
        server = tb.Server(home, ["-g", game, "-f", tb.FONT_DIR, "-i", home.path, "-p", str(port)] + mode_args,
                           env=env)
        try:
            server.wait_listening()
            tb.wait_until_answering(port)
            found = show_windows(x)
            test.assertEqual(sorted(found), sorted(PLACES), "one window per top-level item")
            for title, (wid, _, _) in found.items():
                x.xdotool("windowmove", wid, str(PLACES[title][0]), str(PLACES[title][1]))
            shots = {}

            def capture(name):
                # Two hellos: every datagram sent before has been worked off
                # and drawn (the default loop draws in the frame that takes
                # a command, the live loop before its next wait).
                tb.sync(port)
                tb.sync(port)
                shots[name] = {t: x.pixels(found[t][0]) for t in PLACES}

            capture("start")
            with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
                for command in COMMANDS:
                    s.sendto(command.encode(), ("127.0.0.1", port))
            capture("commands")
            for title in ("Live score", "Live lives", "Live bar"):
                test.assertTrue(shots["commands"][title] != shots["start"][title], "%s changed" % title)

            # Cover the score window with the bar window, then uncover it:
            # its content must come back.
            score_id, bar_id = found["Live score"][0], found["Live bar"][0]
            x.xdotool("windowmove", bar_id, "0", "200")
            x.xdotool("windowraise", bar_id)
            tb.sync(port)
            x.xdotool("windowmove", bar_id, str(PLACES["Live bar"][0]), str(PLACES["Live bar"][1]))
            got = wait_for_pixels(x, score_id, shots["commands"]["Live score"])
            test.assertTrue(got == shots["commands"]["Live score"], "the uncovered window is drawn again")
            capture("uncovered")

            tb.send_udp(port, "shutdown")
            test.assertEqual(server.wait_exit(30), 0, server.stderr())
            return shots
        finally:
            server.stop()


@unittest.skipIf(any(shutil.which(t) is None for t in ("Xvfb", "xwininfo", "xwd", "xdotool")),
                 "Xvfb, xwininfo, xwd and xdotool are needed for real windows")
class LivePixelsTest(unittest.TestCase):
    def test_live_mode_draws_the_same_pixels_as_the_default_mode(self):
        default = run_show(self, [])
        live = run_show(self, ["--live"])
        for checkpoint in ("start", "commands", "uncovered"):
            for title in PLACES:
                with self.subTest(checkpoint=checkpoint, window=title):
                    d, lv = default[checkpoint][title], live[checkpoint][title]
                    self.assertEqual(d[:2], lv[:2], "window size")
                    self.assertGreater(len(set(d[2])), 1, "the window shows something")
                    self.assertTrue(d[2] == lv[2], "pixels differ")


if __name__ == "__main__":
    unittest.main()
