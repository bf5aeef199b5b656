"""tickboard_server with game files as people write them: comments anywhere
(the end of the file included) survive a save, and mistakes are named at
start while the show still loads as documented."""
import os
import re
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "harness"))
import tbharness as tb  # noqa: E402


def warnings(stderr):
    """The warning lines of a run, in order."""
    return [line for line in stderr.splitlines() if line.startswith("Warning: ")]


class ServerRun(unittest.TestCase):
    def start(self, home, game):
        port = tb.free_udp_port()
        server = tb.Server(home, ["-g", game, "-f", tb.FONT_DIR, "-p", str(port)])
        self.addCleanup(server.stop)
        server.wait_listening()
        return server, port

    def shutdown(self, server, port):
        tb.send_udp(port, "shutdown")
        self.assertEqual(server.wait_exit(), 0, server.stderr())


class CommentsTest(ServerRun):
    def test_comments_after_the_last_key_survive_flush_and_shutdown(self):
        tail = "".join("# closing note %d\n" % i for i in range(3000))
        game_text = ("# the show\n[tickboard_game]\ncounter_count=1\n\n"
                     "# the score\n[counter_0]\nname=score\nfont=DejaVuSans.ttf\n"
                     "current_counter=1\n# trailing comment\n" + tail)
        with tb.TempHome() as home:
            game = home.write("show.ini", game_text)
            server, port = self.start(home, "show.ini")
            tb.send_udp(port, "counter_set|score|7")
            tb.send_udp(port, "flush")
            tb.sync(port)
            text = tb.read_text(game)
            self.assertEqual(text, "# the show\n[tickboard_game]\ncounter_count = 1\n\n"
                             "# the score\n[counter_0]\nname = score\nfont = DejaVuSans.ttf\n"
                             "current_counter = 0x7\n\n# trailing comment\n" + tail)

            tb.send_udp(port, "counter_inc|score")
            self.shutdown(server, port)
            text = tb.read_text(game)
            self.assertIn("current_counter = 0x8\n\n# trailing comment\n", text)
            self.assertTrue(text.endswith("\n# trailing comment\n" + tail), text[-200:])


class MistakesTest(ServerRun):
    def test_values_not_of_their_keys_form_are_named_and_the_show_loads(self):
        game_text = ("[tickboard_game]\ntimer_count = 1\ncounter_count = 2\n"
                     "[timer_0]\nname = clock\nfont = DejaVuSans.ttf\nno_days = maybe\n"
                     "current_time = 12x\ncountdown = -5\n"
                     "[counter_0]\nname = deaths\nfont = DejaVuSans.ttf\ncolour = red\nsize = big\n"
                     "current_counter = 3 lives\n"
                     "[counter_1]\nname = coins\nfont = DejaVuSans.ttf\ncolour = #FF0000\nlead_zeroes = on\n")
        with tb.TempHome() as home:
            home.write("show.ini", game_text)
            server, port = self.start(home, "show.ini")
            self.assertEqual(warnings(server.stderr()), [
                "Warning: show.ini: [timer_0] no_days = maybe is not yes or no; using no instead",
                "Warning: show.ini: [timer_0] current_time = 12x is not a number of milliseconds; using 12 instead",
                "Warning: show.ini: [timer_0] countdown = -5 is not a number of milliseconds up to 8639999000;"
                " using 0 instead",
                "Warning: show.ini: [counter_0] size = big is not a number from 8 to 256; using 8 instead",
                "Warning: show.ini: [counter_0] colour = red is not a colour 0xRRGGBB; using 0x000000 instead",
                "Warning: show.ini: [counter_0] current_counter = 3 lives is not a whole number; using 3 instead",
                "Warning: show.ini: [counter_1] colour = #FF0000 is not a colour 0xRRGGBB; using 0xFFFFFF instead",
                "Warning: show.ini: [counter_1] lead_zeroes = on is not yes or no; using no instead",
            ])
            # The values named as used are the ones the show runs with.
            self.assertEqual(tb.exchange(port, "get|clock"), b"timer clock 12 stopped\n\x00")
            self.assertEqual(tb.exchange(port, "get|deaths"), b"counter deaths 3\n\x00")
            self.shutdown(server, port)

    def test_counts_that_do_not_match_the_sections_and_unreachable_names(self):
        game_text = ("[tickboard_game]\ntimer_count = one\ncounter_count = 1\n"
                     "[timer_0]\nname = clock\nfont = DejaVuSans.ttf\n"
                     "[counter_0]\nname = deaths|today\nfont = DejaVuSans.ttf\n"
                     "[counter_1]\nname = spare\n")
        with tb.TempHome() as home:
            home.write("show.ini", game_text)
            server, port = self.start(home, "show.ini")
            self.assertEqual(warnings(server.stderr()), [
                "Warning: show.ini: [tickboard_game] timer_count = one is not a number from 0 to 16; using 0 instead",
                "Warning: show.ini: timer_count = 0, so [timer_0] is not shown",
                "Warning: show.ini: counter_count = 1, so [counter_1] is not shown",
                "Warning: show.ini: [counter_0] name = deaths|today holds \"|\", which ends a name in a command,"
                " so no command can reach it",
            ])
            self.assertEqual(tb.exchange(port, "get|clock"), b"unknown clock\n\x00")
            self.shutdown(server, port)

    def test_a_missing_counted_section_is_named_before_the_load_fails(self):
        with tb.TempHome() as home:
            home.write("show.ini", "[tickboard_game]\ntimer_count = 2\n[timer_0]\nname = clock\n"
                       "font = DejaVuSans.ttf\n")
            status, out, err = tb.run_server_once(home, ["-g", "show.ini", "-f", tb.FONT_DIR,
                                                         "-p", str(tb.free_udp_port())])
            self.assertEqual(status, 1, err)
            self.assertRegex(err, re.compile(
                r"^Warning: show\.ini: timer_count = 2 but there is no \[timer_1\]\n"
                r"(.*\n)*Component timer_1 has no name!\nError loading game configs\n", re.M))


if __name__ == "__main__":
    unittest.main()
