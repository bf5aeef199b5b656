"""tickboard_server on a real X display (Xvfb): one window per top-level item,
with its title and the size its picture or template gives, and a counter
window whose content follows a "counter_set" datagram."""
import os
import shutil
import struct
import subprocess
import sys
import unittest
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "harness"))
import tbharness as tb  # noqa: E402


def write_png(path, width, height, rgb):
    """A plain opaque PNG of one colour."""
    raw = b"".join(b"\0" + bytes(rgb) * width for _ in range(height))

    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data
                + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n"
                + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
                + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


SHOW = """[tickboard_game]
description = window test
timer_count = 1
counter_count = 1
text_count = 1
gamebar_count = 1

[timer_0]
name = clock
window_title = Clock window
font = DejaVuSansMono.ttf
size = 20

[counter_0]
name = score
window_title = Score window
font = DejaVuSansMono.ttf
size = 20
colour = 0xFFFF00
bg_colour = 0x000080
current_counter = 5

[text_0]
name = caption
window_title = Caption window
font = DejaVuSans.ttf
image = caption.png
text = Round one

[gamebar_0]
name = Bar window
background = bar.png
counter_count = 1
text_counter = 1

[gamebar_0_counter_0]
name = away
window_title = Attached counter
font = DejaVuSans.ttf

[gamebar_0_text_0]
name = label
window_title = Attached text
font = DejaVuSans.ttf
text = Away
"""

TITLES = ["Clock window", "Score window", "Caption window", "Bar window"]


@unittest.skipIf(shutil.which("Xvfb") is None or shutil.which("xwininfo") is None,
                 "Xvfb and xwininfo are needed for real windows")
class ServerWindowsTest(unittest.TestCase):
    def test_one_window_per_top_level_item_and_live_counter(self):
        if shutil.which("xwd") is None:
            self.skipTest("xwd is needed for window screenshots")
        with tb.TempHome() as home, tb.VirtualScreen("1024x768x24") as x:
            write_png(os.path.join(home.path, "bar.png"), 200, 50, (0, 0, 200))
            write_png(os.path.join(home.path, "caption.png"), 120, 30, (0, 120, 0))
            game = home.write("show.ini", SHOW)
            port = tb.free_udp_port()
            env = x.program_env(home)  # the real X11 driver this time
            server = tb.Server(home, ["-g", game, "-f", tb.FONT_DIR, "-p", str(port)], env=env)
            try:
                server.wait_listening()
                tb.wait_until_answering(port)
                tb.sync(port)

                found = x.windows()
                for title in TITLES:
                    self.assertEqual(len(found.get(title, [])), 1, "%s in %s" % (title, found))
                for title in ("Attached counter", "Attached text", "gamebar_0_counter_0",
                              "gamebar_0_text_0"):
                    self.assertNotIn(title, found, "attached items have no window")
                self.assertEqual(found["Bar window"][0][1:], (200, 50))
                self.assertEqual(found["Caption window"][0][1:], (120, 30))
                # Monospaced templates: " 99 99:99.99 " is 13 cells, " 9999 " six.
                _, clock_w, clock_h = found["Clock window"][0]
                score_id, score_w, score_h = found["Score window"][0]
                self.assertEqual(clock_h, score_h)
                self.assertGreater(score_w, 6 * 8)
                self.assertAlmostEqual(clock_w / 13.0, score_w / 6.0, delta=1.0)

                # Every window opens at (0, 0): bring the counter to the top
                # and let a frame or two redraw it there.
                subprocess.run(["xdotool", "windowraise", score_id], env=x.env(), check=True)
                tb.sync(port)
                tb.sync(port)
                before = x.screenshot(score_id)
                pixels = before[-score_w * score_h * 4:]
                self.assertGreater(len(set(pixels)), 2, "the counter window shows something")
                self.assertTrue(x.screenshot(score_id) == before, "an idle counter stays the same")
                tb.send_udp(port, "counter_set|score|77")
                tb.sync(port)
                tb.sync(port)
                after = x.screenshot(score_id)
                self.assertEqual(len(after), len(before))
                self.assertTrue(after != before, "the counter window changed after counter_set")
                tb.send_udp(port, "counter_set|score|5")
                tb.sync(port)
                tb.sync(port)
                self.assertTrue(x.screenshot(score_id) == before, "the same value draws the same")
                tb.send_udp(port, "shutdown")
                self.assertEqual(server.wait_exit(30), 0, server.stderr())
            finally:
                server.stop()


if __name__ == "__main__":
    unittest.main()
