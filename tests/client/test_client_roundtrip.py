"""A user's round trip: tickboard_server on a small show, commands sent with
tickboard_client (and the same commands sent by socat, a sender nobody here
wrote), the values saved into the game file, a shutdown, and a second start
that resumes from the saved values."""
import os
import shutil
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "harness"))
import tbharness as tb  # noqa: E402

SHOW = """# A small show for the round trip.
[tickboard_game]
description = round trip
timer_count = 1
counter_count = 3

[timer_0]
name = clock
font = {font}
current_time = 0

[counter_0]
name = score
font = {font}
current_counter = 5

[counter_1]
name = lives
font = {font}
current_counter = 3

[counter_2]
name = dice
font = {font}
"""


def counter(values, group):
    return values[group]["current_counter"]


def clock(values):
    return values["timer_0"]["current_time"]


def send_with_client(home, port, command):
    status, out, err = tb.run_client(home, ["-s", "127.0.0.1", "-p", str(port), "-c", command])
    if status != 0:
        raise AssertionError("client failed on %r (status %d):\n%s%s" % (command, status, out, err))


def send_with_socat(home, port, command):
    # One datagram: the text and a line feed, which ends the command.
    subprocess.run(["socat", "-u", "-", "UDP-SENDTO:127.0.0.1:%d" % port],
                   input=(command + "\n").encode("latin-1"), check=True, timeout=30,
                   env=home.env())


class RoundTripTest(unittest.TestCase):
    SENDERS = [("tickboard_client", send_with_client), ("socat", send_with_socat)]

    def setUp(self):
        self.assertIsNotNone(shutil.which("socat"), "socat is needed (scripts/setup installs it)")

    def start_server(self, home, game, port):
        server = tb.Server(home, ["-g", game, "-p", str(port)])
        self.addCleanup(server.stop)
        server.wait_listening()
        tb.wait_until_answering(port)
        return server

    def send(self, sender, home, port, command):
        sender(home, port, command)
        tb.sync(port)  # the server has worked the command off

    def test_values_are_saved_and_resumed(self):
        for name, sender in self.SENDERS:
            with self.subTest(sender=name), tb.TempHome() as home:
                self.run_round_trip(sender, home)

    def run_round_trip(self, sender, home):
        game = home.write("show/game.ini", SHOW.format(font=tb.FONT))
        port = tb.free_udp_port()

        server = self.start_server(home, game, port)
        for command in ("counter_inc|score", "counter_set|lives|40",
                        "counter_set_random|dice|1|6", "timer_start|clock"):
            self.send(sender, home, port, command)
        time.sleep(1.5)
        self.send(sender, home, port, "timer_stop|clock")
        self.send(sender, home, port, "flush")
        first = tb.read_values(game)
        self.assertEqual(counter(first, "counter_0"), 6)
        self.assertEqual(counter(first, "counter_1"), 40)
        self.assertIn(counter(first, "counter_2"), range(1, 7))
        self.assertGreaterEqual(clock(first), 1000)
        self.assertLess(clock(first), 60000)
        # Commands the server cannot use change nothing.
        for command in ("counter_inc|nobody", "timer_start|score", "counter_set|lives|-5",
                        "counter_inc score", "Flush"):
            self.send(sender, home, port, command)

        sender(home, port, "shutdown")
        self.assertEqual(server.wait_exit(), 0)
        self.assertEqual(tb.read_values(game), first)

        # Second start: the saved values are the new starting point.
        server = self.start_server(home, game, port)
        self.send(sender, home, port, "flush")
        self.assertEqual(tb.read_values(game), first)
        self.send(sender, home, port, "counter_inc|score")
        self.send(sender, home, port, "counter_dec|lives")
        self.send(sender, home, port, "timer_start|clock")
        time.sleep(1.2)
        self.send(sender, home, port, "timer_stop|clock")
        self.send(sender, home, port, "flush")
        second = tb.read_values(game)
        self.assertEqual(counter(second, "counter_0"), 7)
        self.assertEqual(counter(second, "counter_1"), 39)
        self.assertEqual(counter(second, "counter_2"), counter(first, "counter_2"))
        self.assertGreaterEqual(clock(second), clock(first) + 1000)
        self.send(sender, home, port, "counter_clear|score")
        sender(home, port, "shutdown")
        self.assertEqual(server.wait_exit(), 0)
        self.assertEqual(counter(tb.read_values(game), "counter_0"), 0)


ON_SCREEN_SHOW = """[tickboard_game]
timer_count = 1
counter_count = 1

[timer_0]
name = clock
window_title = Clock
font = {font}
size = 24
current_time = 0x0

[counter_0]
name = score
window_title = Score
font = {font}
size = 24
current_counter = 5
"""


@unittest.skipIf(any(shutil.which(tool) is None for tool in ("Xvfb", "xwd", "xdotool")),
                 "Xvfb, xwd and xdotool (packages xvfb, x11-apps, xdotool) are needed")
class ResumedOnScreenTest(unittest.TestCase):
    def test_second_start_shows_the_saved_values(self):
        with tb.TempHome() as home, tb.VirtualScreen("800x600x24") as screen:
            env = screen.program_env(home)
            game = home.write("show/game.ini", ON_SCREEN_SHOW.format(font=tb.MONO_FONT))
            port = tb.free_udp_port()

            def start():
                server = tb.Server(home, ["-g", game, "-p", str(port)], env=env)
                self.addCleanup(server.stop)
                server.wait_listening()
                tb.wait_until_answering(port)
                # Both windows open at (0, 0); part them so that neither
                # covers the other in the dumps.
                subprocess.run(["xdotool", "search", "--name", "^Clock$", "windowmove", "%@",
                                "0", "200"], env=env, check=True, timeout=30)
                return server

            server = start()
            fresh_score = screen.steady_pixels("Score")
            fresh_clock = screen.steady_pixels("Clock")
            for command in ("counter_set|score|1234", "timer_start|clock"):
                send_with_client(home, port, command)
                tb.sync(port)
            time.sleep(2.5)
            send_with_client(home, port, "timer_stop|clock")
            tb.sync(port)
            shown_score = screen.steady_pixels("Score")
            shown_clock = screen.steady_pixels("Clock")
            # The commands changed the picture: comparing it proves something.
            self.assertNotEqual(shown_score, fresh_score)
            self.assertNotEqual(shown_clock, fresh_clock)
            saved = tb.read_values(game)
            self.assertGreaterEqual(clock(saved), 2000)
            send_with_client(home, port, "shutdown")
            self.assertEqual(server.wait_exit(), 0)

            start()
            self.assertEqual(screen.steady_pixels("Score"), shown_score)
            # The clock resumes from the saved time, which fell in the same
            # whole second as the one shown before the stop.
            self.assertEqual(screen.steady_pixels("Clock"), shown_clock)


if __name__ == "__main__":
    unittest.main()
