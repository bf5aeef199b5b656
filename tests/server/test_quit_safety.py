"""What a quit does with the values when things go wrong: a file that is not
a game file is never written, a quit whose save fails leaves a rescue file
(or the values on standard error) and status 1, the loss of the display
ends the server with its message, and the port line names the port bound."""
import glob
import os
import sys
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "harness"))
import tbharness as tb  # noqa: E402

GAME = """[tickboard_game]
counter_count = 1
timer_count = 1

[counter_0]
name = deaths
font = DejaVuSans.ttf
current_counter = 0x3

[timer_0]
name = clock
font = DejaVuSans.ttf
current_time = 0x0
"""

FONTS = "/usr/share/fonts/truetype/dejavu"


class NotAGameFileTest(unittest.TestCase):
    """A file without [tickboard_game] loads as an empty show and is left
    byte for byte by every save."""

    def test_a_picture_and_a_text_file_stay_as_they_are(self):
        png = os.path.join(tb.SOURCE_DIR, "examples", "demo", "bar.png")
        with open(png, "rb") as f:
            picture = f.read()
        cases = [("pic.png", picture), ("notes.txt", b"first line\nsecond line\n")]
        for name, data in cases:
            for last in ("flush", "shutdown"):
                with self.subTest(file=name, command=last), tb.TempHome() as home:
                    path = os.path.join(home.path, name)
                    with open(path, "wb") as f:
                        f.write(data)
                    port = tb.free_udp_port()
                    server = tb.Server(home, ["-g", path, "-p", str(port), "--live"])
                    server.wait_listening()
                    tb.send_udp(port, last)
                    if last == "flush":
                        server.wait_for(r"Not saving into .*%s: it is not a game file \(no \[tickboard_game\] "
                                        r"section\), so nothing is written into it\n" % name)
                        tb.send_udp(port, "shutdown")
                    self.assertEqual(server.wait_exit(), 0, server.output())
                    self.assertIn("it is not a game file", server.stderr())
                    with open(path, "rb") as f:
                        self.assertEqual(f.read(), data)


class FailedQuitSaveTest(unittest.TestCase):
    """A quit whose save fails. The game file's place turns into a folder
    while the show runs, which fails every save for every user (root
    included, who may write into any folder)."""

    def start_blocked(self, home):
        show = os.path.join(home.path, "show")
        os.makedirs(show)
        game = os.path.join(show, "game.ini")
        with open(game, "w") as f:
            f.write(GAME)
        port = tb.free_udp_port()
        server = tb.Server(home, ["-g", game, "-f", FONTS, "-p", str(port), "--live"])
        server.wait_listening()
        tb.wait_until_answering(port)
        tb.send_udp(port, "counter_set|deaths|99")
        tb.sync(port)
        # Every save fails from now on: the file's place becomes a folder.
        os.remove(game)
        os.mkdir(game)
        return server, port, game

    def test_the_values_go_to_a_rescue_file_and_the_status_is_1(self):
        with tb.TempHome() as home:
            server, port, _ = self.start_blocked(home)
            tb.send_udp(port, "shutdown")
            self.assertEqual(server.wait_exit(), 1, server.output())
            rescued = glob.glob(os.path.join(home.data, "PlumHarborLabs", "tickboard", "rescued", "game-*.ini"))
            self.assertEqual(len(rescued), 1, server.output())
            self.assertRegex(server.stderr(), r"The values could not be saved into .*game\.ini; they were written to "
                                              + rescued[0].replace(".", r"\.") + "\n")
            values = tb.read_values(rescued[0])
            self.assertEqual(values["counter_0"]["current_counter"], 99)
            self.assertEqual(values["timer_0"]["current_time"], 0)
            with open(rescued[0]) as f:
                self.assertIn("font = DejaVuSans.ttf", f.read())

    def test_without_a_rescue_folder_the_values_are_printed(self):
        with tb.TempHome() as home:
            server, port, _ = self.start_blocked(home)
            # The data folder's place is a file: no rescue folder can be made.
            data = os.path.join(home.data, "PlumHarborLabs", "tickboard")
            with open(os.path.join(data, "rescued"), "w") as f:
                f.write("in the way\n")
            tb.send_udp(port, "shutdown")
            self.assertEqual(server.wait_exit(), 1, server.output())
            err = server.stderr()
            self.assertIn("nor into a rescue file in the data folder; here they are:\n", err)
            self.assertIn("[counter_0] current_counter = 0x63\n", err)
            self.assertIn("[timer_0] current_time = 0x0\n", err)

    def test_flush_keeps_running_after_a_failed_save(self):
        with tb.TempHome() as home:
            server, port, game = self.start_blocked(home)
            tb.send_udp(port, "flush")
            server.wait_for(r"Could not save the game file .*game\.ini: Is a directory\n")
            tb.wait_until_answering(port)
            os.rmdir(game)
            tb.send_udp(port, "shutdown")
            self.assertEqual(server.wait_exit(), 0, server.output())
            self.assertEqual(tb.read_values(game)["counter_0"]["current_counter"], 99)


class PortLineTest(unittest.TestCase):
    def test_port_0_names_the_port_the_system_picked(self):
        with tb.TempHome() as home:
            game = home.write("game.ini", GAME)
            server = tb.Server(home, ["-g", game, "-f", FONTS, "-p", "0"])
            port = int(server.wait_for(r"Listening for UDP on \(.*\) [\d.]+:(\d+)\n").group(1))
            self.assertNotEqual(port, 0)
            tb.wait_until_answering(port)
            tb.send_udp(port, "shutdown")
            self.assertEqual(server.wait_exit(), 0)


class DisplayLossTest(unittest.TestCase):
    """The X server ends under a running show."""

    def run_and_end_screen(self, mode, autosave):
        with tb.TempHome() as home, tb.VirtualScreen() as screen:
            game = home.write("game.ini", GAME)
            port = tb.free_udp_port()
            args = ["-g", game, "-f", FONTS, "-p", str(port)] + mode
            if autosave:
                args += ["--autosave", "600"]
            server = tb.Server(home, args, env=screen.program_env(home))
            server.wait_listening()
            tb.wait_until_answering(port)
            tb.send_udp(port, "counter_set|deaths|42")
            tb.sync(port)
            ended = time.monotonic()
            screen.stop()
            status = server.wait_exit(timeout=10)
            took = time.monotonic() - ended
            self.assertEqual(status, 1, server.output())
            self.assertLess(took, 2.0, server.output())
            values = tb.read_values(game)["counter_0"]["current_counter"]
            return server.stderr(), values

    def test_each_mode_ends_with_status_1_and_says_so(self):
        for mode in ([], ["--live"]):
            with self.subTest(mode=mode):
                err, value = self.run_and_end_screen(mode, autosave=False)
                self.assertRegex(err, r"The connection to the display was lost; values changed since the last save "
                                      r"were not saved into .*game\.ini \(autosave is off\)\n")
                self.assertEqual(value, 3)

    def test_with_autosave_the_values_are_saved_first(self):
        for mode in ([], ["--live"]):
            with self.subTest(mode=mode):
                err, value = self.run_and_end_screen(mode, autosave=True)
                self.assertRegex(err, r"The connection to the display was lost; the values were saved into "
                                      r".*game\.ini\n")
                self.assertEqual(value, 42)


if __name__ == "__main__":
    unittest.main()
