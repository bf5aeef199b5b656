"""Captions and titles written in UTF-8 and in Latin-1, on a real X display
(Xvfb): the window system gets every title in UTF-8, the same caption in
either spelling gives the same window, and saving leaves the file's bytes
in both encodings as they were."""
import os
import re
import shutil
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "harness"))
import tbharness as tb  # noqa: E402
from test_render_windows import write_png  # noqa: E402

KILLS = "Tötungen"
CAPTION = "Tötungen: Überall"
COUNTER_TITLE = "Zähler ✓"
BAR_TITLE = "Bühne"


def show_bytes():
    """A game file mixing both encodings value by value, comments included."""
    def u(text):
        return text.encode("utf-8")

    def l1(text):
        return text.encode("latin-1")

    return (b"# Anzeige f" + u("ü") + b"r " + u(KILLS) + b"\n"
            b"# Z" + l1("ä") + b"hler, in Latin-1\n"
            b"[tickboard_game]\ncounter_count = 1\ntext_count = 2\ngamebar_count = 1\n\n"
            b"[counter_0]\nname = kills\nwindow_title = " + u(COUNTER_TITLE) + b"\n"
            b"font = DejaVuSansMono.ttf\ncurrent_counter = 0\n\n"
            b"[text_0]\nname = utf8\nwindow_title = " + u(KILLS) + b"\nfont = DejaVuSans-Bold.ttf\nsize = 30\n"
            b"colour = 0xFFD040\nbg_colour = 0x201030\ntext = " + u(CAPTION) + b"\n\n"
            b"[text_1]\nname = latin1\nwindow_title = " + l1(KILLS) + b"\nfont = DejaVuSans-Bold.ttf\nsize = 30\n"
            b"colour = 0xFFD040\nbg_colour = 0x201030\ntext = " + l1(CAPTION) + b"\n\n"
            b"[gamebar_0]\nname = " + l1(BAR_TITLE) + b"\nbackground = bar.png\n\n")


def net_wm_names(x):
    """{id: _NET_WM_NAME as bytes} of every top-level window."""
    out = subprocess.run(["xwininfo", "-root", "-children", "-display", x.display], capture_output=True,
                         check=True, timeout=30).stdout
    names = {}
    for wid in re.findall(rb"^\s+(0x[0-9a-f]+) ", out, re.M):
        wid = wid.decode()
        # Each byte as a number: the title's bytes whatever the locale.
        p = subprocess.run(["xprop", "-display", x.display, "-id", wid, "-notype", "-f", "_NET_WM_NAME", "8c",
                            " $0+\n", "_NET_WM_NAME"], capture_output=True, text=True, check=True, timeout=30)
        m = re.match(r"_NET_WM_NAME ([\d, ]+)$", p.stdout.strip())
        if m:
            names[wid] = bytes(int(b) for b in m.group(1).split(","))
    return names


def steady_pixels(x, port, wid):
    """(width, height, pixels) of the window once two dumps a frame or more
    apart agree."""
    last = None
    for _ in range(40):
        tb.sync(port)
        tb.sync(port)
        now = x.pixels(wid)
        if now == last:
            return now
        last = now
    raise AssertionError("window %s keeps changing" % wid)


@unittest.skipIf(any(shutil.which(p) is None for p in ("Xvfb", "xwininfo", "xprop", "xwd", "xdotool")),
                 "Xvfb, xwininfo, xprop, xwd and xdotool are needed for real windows")
class EncodingWindowsTest(unittest.TestCase):
    def test_titles_pixels_and_saved_bytes(self):
        with tb.TempHome() as home, tb.VirtualScreen("1024x768x24") as x:
            write_png(os.path.join(home.path, "bar.png"), 200, 50, (0, 0, 200))
            game = os.path.join(home.path, "show.ini")
            original = show_bytes()
            with open(game, "wb") as f:
                f.write(original)
            port = tb.free_udp_port()
            server = tb.Server(home, ["-g", game, "-f", tb.FONT_DIR, "-p", str(port)], env=x.program_env(home))
            try:
                server.wait_listening()
                tb.wait_until_answering(port)
                tb.sync(port)

                names = net_wm_names(x)
                by_title = {}
                for wid, name in names.items():
                    by_title.setdefault(name, []).append(wid)
                want = {KILLS: 2, COUNTER_TITLE: 1, BAR_TITLE: 1}
                self.assertEqual({t.encode("utf-8"): n for t, n in want.items()},
                                 {t: len(ids) for t, ids in by_title.items()}, names)

                # Every window opens at (0, 0): set them apart, so that each
                # dump shows the window's own pixels.
                for n, wid in enumerate(sorted(names)):
                    x.xdotool("windowmove", wid, "0", str(150 * n))
                first, second = (steady_pixels(x, port, wid) for wid in by_title[KILLS.encode("utf-8")])
                self.assertGreater(first[0], 200, "the caption window fits the caption")
                pixels = {first[2][i:i + 4] for i in range(0, len(first[2]), 4)}
                self.assertGreater(len(pixels), 2, "the caption window shows its text")
                self.assertEqual(first[:2], second[:2], "window sizes")
                self.assertTrue(first[2] == second[2], "the two spellings draw different pixels")

                tb.send_udp(port, "counter_inc|kills")
                tb.send_udp(port, "flush")
                tb.sync(port)
                with open(game, "rb") as f:
                    saved = f.read()
                self.assertEqual(saved, original.replace(b"current_counter = 0\n", b"current_counter = 0x1\n"))

                tb.send_udp(port, "shutdown")
                self.assertEqual(server.wait_exit(30), 0, server.stderr())
            finally:
                server.stop()


if __name__ == "__main__":
    unittest.main()
