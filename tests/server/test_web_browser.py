"""tickboard_server's web pages in a real browser (headless Chromium): the
overlay shows what the window shows, where the window shows it, follows
commands without reloading, is transparent when asked, finds the server
again after a restart; the control page's buttons change the saved values."""
import os
import re
import statistics
import sys
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "harness"))
import tbbrowser  # noqa: E402
import tbharness as tb  # noqa: E402

GAME = """[tickboard_game]
counter_count = 1
timer_count = 1
gamebar_count = 1

[counter_0]
name = score
window_title = Score
font = DejaVuSans.ttf
size = 40
colour = 0xFFFFFF
bg_colour = 0x000000
text_offset_col = 20
text_offset_row = 7
current_counter = 1234

[timer_0]
name = clock
window_title = Clock
font = DejaVuSansMono.ttf
size = 31
colour = 0xFFFFFF
bg_colour = 0x000000
text_offset_col = 3
current_time = 93784000

[gamebar_0]
name = Bar
background = bar.png
counter_count = 1
text_counter = 1

[gamebar_0_counter_0]
name = coins
font = DejaVuSansMono-Bold.ttf
size = 36
colour = 0xFFD700
text_offset_col = 30
text_offset_row = 20
lead_zeroes = yes
current_counter = 42

[gamebar_0_text_0]
name = coins_label
font = DejaVuSans-Bold.ttf
size = 18
colour = 0xA0B8FF
text_offset_col = 160
text_offset_row = 30
text = COINS
"""

BAR = 0x203060
BACKGROUND = {"Score": 0x000000, "Clock": 0x000000, "Bar": BAR}


def ink_box(width, height, pixel, background, threshold=60):
    """(left, top, right, bottom) of the pixels that differ from the
    background colour by more than threshold in some channel."""
    bg = ((background >> 16) & 255, (background >> 8) & 255, background & 255)
    xs, ys = [], []
    for y in range(height):
        for x in range(width):
            p = pixel(x, y)
            if max(abs(p[0] - bg[0]), abs(p[1] - bg[1]), abs(p[2] - bg[2])) > threshold:
                xs.append(x)
                ys.append(y)
    if not xs:
        raise AssertionError("nothing drawn")
    return min(xs), min(ys), max(xs), max(ys)


def window_numbers(web):
    """{title: N} of the overlays, as GET / lists them."""
    _, _, page = tb.http(web, "GET", "/")
    return {title: n for n, title in enumerate(re.findall(r"<h2>(.*?)</h2>", page.decode()))}


# Resolves once the first text box of the page changes, with its new text.
ARM = """
const box = document.querySelector('.t');
window.changed = new Promise(done =>
    new MutationObserver(() => done(box.textContent)).observe(box, {childList: true, subtree: true}));
"""

SHOWN = "document.fonts.status === 'loaded' && [...document.querySelectorAll('.t')].every(b => b.textContent !== '')"


class BrowserCase(unittest.TestCase):
    def setUp(self):
        self.home = tb.TempHome().__enter__()
        self.addCleanup(self.home.__exit__, None, None, None)
        self.game = self.home.write("demo.ini", GAME)
        tb.write_png(os.path.join(self.home.path, "bar.png"), 300, 80, BAR)
        self.browser = tbbrowser.Browser().__enter__()
        self.addCleanup(self.browser.__exit__, None, None, None)

    def start(self, env=None, udp=None, web=None):
        udp, web = udp or tb.free_udp_port(), web or tb.free_tcp_port()
        server = tb.Server(self.home, ["-g", "demo.ini", "-f", tb.FONT_DIR, "-i", self.home.path, "-p", str(udp),
                                       "--http", str(web), "--live"], env=env)
        self.addCleanup(server.stop)
        server.wait_for(r"Listening for HTTP on")
        tb.wait_until_answering(udp)
        return server, udp, web

    def open_overlay(self, web, title, query=""):
        self.browser.open("http://127.0.0.1:%d/window/%d%s" % (web, window_numbers(web)[title], query))
        self.browser.wait_script(SHOWN, what="the texts of %s" % title)


class OverlayTest(BrowserCase):
    def test_overlay_shows_the_text_and_follows_udp_commands_without_reload(self):
        server, udp, web = self.start()
        self.open_overlay(web, "Score")
        self.assertEqual(self.browser.script("return document.querySelector('.t').textContent"), " 1234")
        self.browser.script("window.stays = 1")
        delays = []
        for n in range(1235, 1241):
            self.browser.script(ARM)
            start = time.monotonic()
            tb.send_udp(udp, "counter_inc|score")
            text = self.browser.driver.execute_async_script("window.changed.then(arguments[0])")
            delays.append(time.monotonic() - start)
            self.assertEqual(text, " %d" % n)
        # Each delay includes a round trip to the browser's driver.
        self.assertLessEqual(statistics.median(delays), 0.2, delays)
        self.assertEqual(self.browser.script("return window.stays"), 1)
        # The countdown-free timer and the game bar show the window's text too.
        self.open_overlay(web, "Clock")
        self.assertEqual(self.browser.script("return document.querySelector('.t').textContent"), "01 02:03:04")
        self.open_overlay(web, "Bar")
        self.assertEqual(self.browser.script("return document.querySelector('.t').textContent"), " 0042")
        self.assertIn("COINS", self.browser.script("return document.getElementById('w').textContent"))
        server.stop()

    def test_transparent_overlay_has_alpha_0_away_from_the_items(self):
        server, udp, web = self.start()
        self.browser.transparent()
        for query, clear in (("?transparent=1", True), ("", False)):
            with self.subTest(query=query):
                self.open_overlay(web, "Score", query)
                boxes = self.browser.script(
                    "const w = document.getElementById('w').getBoundingClientRect();"
                    "return [...document.querySelectorAll('.t span')].map(s => {"
                    " const r = s.getBoundingClientRect();"
                    " return [r.left - w.left, r.top - w.top, r.right - w.left, r.bottom - w.top]; });")
                self.assertEqual(len(boxes), 5)
                # The characters' boxes hold the baseline at the top: their
                # ink lies between the box's top and one font size below it.
                left, top = min(b[0] for b in boxes), min(b[1] for b in boxes)
                right, bottom = max(b[2] for b in boxes), top + 40
                width, height, rgba = tb.read_png(self.browser.element_png("w"))
                alpha = rgba[3::4]
                away = [alpha[y * width + x] for y in range(height) for x in range(width)
                        if not (left - 2 <= x <= right + 2 and top - 2 <= y <= bottom + 2)]
                near = [alpha[y * width + x] for y in range(height) for x in range(width)
                        if left <= x <= right and top <= y <= bottom]
                self.assertGreater(len(away), 1000)
                self.assertGreater(sum(1 for a in near if a == 255), 100)
                if clear:
                    self.assertEqual(set(away), {0})
                else:
                    self.assertEqual(set(alpha), {255})
                    self.assertEqual(rgba[:4], b"\0\0\0\xff")
        server.stop()

    def test_more_pages_than_a_browser_opens_connections_all_follow(self):
        # A browser opens at most six connections to one server; ten pages
        # that each held an event stream of their own would starve it.
        server, udp, web = self.start()
        numbers = window_numbers(web)
        tabs = []
        for k in range(10):
            if k:
                self.browser.driver.switch_to.new_window("tab")
            title = ["Score", "Clock", "Bar"][k % 3]
            self.open_overlay(web, title)
            tabs.append((self.browser.driver.current_window_handle, title))
        self.assertEqual(len(numbers), 3)
        tb.send_udp(udp, "counter_add|score|-1000")
        tb.send_udp(udp, "counter_inc|coins")
        expected = {"Score": " 234", "Clock": "01 02:03:04", "Bar": " 0043"}
        for handle, title in tabs:
            self.browser.driver.switch_to.window(handle)
            self.browser.wait_script("document.querySelector('.t').textContent === '%s'" % expected[title],
                                     what="%s's text in its tab" % title)
        server.stop()

    def test_pages_find_the_server_again_after_a_restart(self):
        server, udp, web = self.start()
        self.open_overlay(web, "Score")
        self.browser.script("window.stays = 1")
        tb.send_udp(udp, "shutdown")
        self.assertEqual(server.wait_exit(), 0)
        server, udp, web = self.start(udp=udp, web=web)
        tb.send_udp(udp, "counter_set|score|4321")
        self.browser.wait_script("document.querySelector('.t').textContent === ' 4321'", what="the new value")
        self.assertEqual(self.browser.script("return window.stays"), 1)
        server.stop()


class AlignmentTest(BrowserCase):
    def test_overlay_text_lines_up_with_the_window_within_2_px(self):
        with tb.VirtualScreen() as screen:
            server, udp, web = self.start(env=screen.program_env(self.home))
            titles = ["Score", "Clock", "Bar"]
            # Windows open at the same corner; spread them so none covers
            # another in the screen dumps.
            for n, title in enumerate(titles):
                screen.xdotool("windowmove", screen.window_id(title), "10", str(10 + 120 * n))
            for title in titles:
                with self.subTest(title=title):
                    wid = screen.window_id(title)
                    last = None
                    for _ in range(50):
                        shot = screen.rgb_pixels(wid)
                        if shot == last:
                            break
                        last = shot
                        time.sleep(0.2)
                    sw, sh, rgb = shot
                    window = ink_box(sw, sh, lambda x, y: rgb[(y * sw + x) * 3:(y * sw + x) * 3 + 3],
                                     BACKGROUND[title])
                    self.open_overlay(web, title)
                    pw, ph, rgba = tb.read_png(self.browser.element_png("w"))
                    self.assertEqual((pw, ph), (sw, sh))
                    page = ink_box(pw, ph, lambda x, y: rgba[(y * pw + x) * 4:(y * pw + x) * 4 + 3],
                                   BACKGROUND[title])
                    for edge in range(4):
                        self.assertLessEqual(abs(window[edge] - page[edge]), 2, (window, page))
            server.stop()


class ControlPageTest(BrowserCase):
    def test_buttons_change_the_saved_values(self):
        server, udp, web = self.start()
        self.browser.open("http://127.0.0.1:%d/control" % web)
        value = "document.getElementById('v%d').textContent" % 0
        self.browser.wait_script("%s === '1234'" % value, what="the score's value")
        button = self.browser.driver.find_element("css selector", 'button[data-cmd="counter_inc|score"]')
        button.click()
        self.browser.wait_script("%s === '1235'" % value, what="the score after +1")
        tb.send_udp(udp, "flush")
        tb.sync(udp)
        self.assertEqual(tb.read_values(self.game)["counter_0"]["current_counter"], 1235)
        for command, expected in (("counter_dec|score", "1234"), ("counter_clear|score", "0")):
            self.browser.driver.find_element("css selector", 'button[data-cmd="%s"]' % command).click()
            self.browser.wait_script("%s === '%s'" % (value, expected), what="the score after " + command)
        self.browser.driver.find_element("css selector", 'button[data-cmd="timer_toggle|clock"]').click()
        self.browser.wait_script("document.body.textContent.includes('\\u25b6')", what="the clock running")
        self.assertTrue(tb.exchange(udp, "get|clock").startswith(b"timer clock "))
        self.assertIn(b" running", tb.exchange(udp, "get|clock"))
        tb.send_udp(udp, "flush")
        tb.sync(udp)
        self.assertEqual(tb.read_values(self.game)["counter_0"]["current_counter"], 0)
        server.stop()


if __name__ == "__main__":
    unittest.main()
