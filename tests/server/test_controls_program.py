"""The newer command words against a running tickboard_server, driven over
UDP and read back with the real tickboard_client: get, counter_add,
timer_set, timer_reset, timer_toggle, and countdown timers that run out,
save themselves and resume after a restart."""
import os
import re
import sys
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "harness"))
import tbharness as tb  # noqa: E402

GAME = """[tickboard_game]
counter_count = 1
timer_count = 2

[counter_0]
name = score
font = DejaVuSans.ttf
current_counter = 0x5

[timer_0]
name = clock
font = DejaVuSans.ttf

# starting soon
[timer_1]
name = soon
font = DejaVuSans.ttf
no_days = yes
countdown = %d
"""


read = tb.read_text
stored = tb.stored


class ControlsTest(unittest.TestCase):
    def start(self, home, port):
        server = tb.Server(home, ["-g", "game.ini", "-f", tb.FONT_DIR, "-p", str(port)])
        self.addCleanup(server.stop)
        server.wait_listening()
        tb.wait_until_answering(port)
        return server

    def client(self, home, port, command):
        return tb.run_client(home, ["-p", str(port), "-c", command])

    def send(self, home, port, command):
        status, out, err = self.client(home, port, command)
        self.assertEqual((status, out), (0, ""), err)
        tb.sync(port)

    def get(self, home, port, name):
        """The answer the client prints for get|name."""
        status, out, err = self.client(home, port, "get|" + name)
        self.assertEqual(status, 0, err)
        return out

    def test_every_new_word_read_back_with_the_client(self):
        with tb.TempHome() as home:
            game = home.write("game.ini", GAME % 600000)
            port = tb.free_udp_port()
            server = self.start(home, port)

            self.assertEqual(self.get(home, port, "score"), "counter score 5\n")
            for command, value in (("counter_add|score|-3", 2), ("counter_add|score|+10", 12),
                                   ("counter_add|score|9223372036854775808", 12),
                                   ("counter_add|score|", 12), ("counter_add|Score|1", 12),
                                   ("counter_add|score|-9223372036854775808", 12 - 2 ** 63)):
                with self.subTest(command=command):
                    self.send(home, port, command)
                    self.assertEqual(self.get(home, port, "score"), "counter score %d\n" % value)
            self.send(home, port, "counter_set|score|12")

            # Names are matched exactly; unknown ones are answered as spelt.
            for name in ("nobody", "Score", "CLOCK"):
                self.assertEqual(self.get(home, port, name), "unknown %s\n" % name)

            # The answer goes back to the sender's own address and port.
            self.assertEqual(tb.exchange(port, "get|score"), b"counter score 12\n\x00")
            self.assertEqual(tb.exchange(port, "get|soon\r\n"), b"timer soon 0 stopped 600000\n\x00")
            for malformed in ("get|", "get", "get|score|", "get|score|1", "Get|score"):
                with self.subTest(malformed=malformed):
                    self.assertIsNone(tb.exchange(port, malformed, timeout=1.0))

            self.send(home, port, "timer_set|clock|90000")
            self.assertEqual(self.get(home, port, "clock"), "timer clock 90000 stopped\n")
            for ignored in ("timer_set|clock|-5", "timer_set|clock|+5", "timer_set|clock|9223372036854775808",
                            "timer_set|clock|", "timer_set|score|5", "timer_reset|score"):
                self.send(home, port, ignored)
            self.assertEqual(self.get(home, port, "clock"), "timer clock 90000 stopped\n")
            self.assertIsNone(stored(read(game), "timer_0", "current_time"), "timer_set waits for a save")

            self.send(home, port, "timer_toggle|clock")
            m = re.fullmatch(r"timer clock (\d+) running\n", self.get(home, port, "clock"))
            self.assertIsNotNone(m)
            self.assertGreaterEqual(int(m.group(1)), 90000)
            self.send(home, port, "timer_toggle|clock")
            m = re.fullmatch(r"timer clock (\d+) stopped\n", self.get(home, port, "clock"))
            self.assertIsNotNone(m)
            stopped_at = int(m.group(1))
            self.assertGreaterEqual(stopped_at, 90000)
            # Stopping by toggle saves at once, like timer_stop.
            self.assertEqual(stored(read(game), "timer_0", "current_time"), "0x%X" % stopped_at)

            self.send(home, port, "timer_reset|clock")
            self.assertEqual(self.get(home, port, "clock"), "timer clock 0 stopped\n")
            self.assertEqual(stored(read(game), "timer_0", "current_time"), "0x%X" % stopped_at)
            # A running timer keeps running from 0.
            self.send(home, port, "timer_start|clock")
            self.send(home, port, "timer_set|clock|5000000")
            self.send(home, port, "timer_reset|clock")
            m = re.fullmatch(r"timer clock (\d+) running\n", self.get(home, port, "clock"))
            self.assertIsNotNone(m)
            self.assertLess(int(m.group(1)), 5000000)

            self.send(home, port, "flush")
            saved = read(game)
            self.assertEqual(stored(saved, "counter_0", "current_counter"), "0xC")
            self.assertEqual(stored(saved, "timer_1", "countdown"), "600000")
            self.assertIn("# starting soon\n[timer_1]\n", saved)

            # No answer: the client says so and fails.
            status, out, err = self.client(home, port, "get|")
            self.assertEqual((status, out), (1, ""))
            self.assertIn('No answer to "get|" from localhost port %d within 5 s\n' % port, err)

            tb.send_udp(port, "shutdown")
            self.assertEqual(server.wait_exit(), 0)

    def test_a_short_countdown_runs_out_stops_and_saves(self):
        with tb.TempHome() as home:
            game = home.write("game.ini", GAME % 1500)
            port = tb.free_udp_port()
            server = self.start(home, port)
            self.assertEqual(self.get(home, port, "soon"), "timer soon 0 stopped 1500\n")
            self.send(home, port, "timer_toggle|soon")
            deadline = time.monotonic() + 30
            answer = None
            while time.monotonic() < deadline:
                answer = tb.exchange(port, "get|soon")
                if answer is not None and b" stopped " in answer:
                    break
            self.assertEqual(answer, b"timer soon 1500 stopped 0\n\x00")
            # Saved by itself, without a flush; the other items not written.
            saved = read(game)
            self.assertEqual(stored(saved, "timer_1", "current_time"), "0x5DC", saved)
            self.assertIsNone(stored(saved, "timer_0", "current_time"), saved)
            self.assertEqual(stored(saved, "counter_0", "current_counter"), "0x5", saved)

            # With no time left it does not start again until reset.
            for command in ("timer_start|soon", "timer_toggle|soon", "start_all_timers"):
                self.send(home, port, command)
                self.assertEqual(self.get(home, port, "soon"), "timer soon 1500 stopped 0\n")
            self.send(home, port, "timer_reset|soon")
            self.assertEqual(self.get(home, port, "soon"), "timer soon 0 stopped 1500\n")
            tb.send_udp(port, "shutdown")
            self.assertEqual(server.wait_exit(), 0)

    def test_a_restart_resumes_a_countdown(self):
        with tb.TempHome() as home:
            game = home.write("game.ini", GAME % 600000)
            port = tb.free_udp_port()
            server = self.start(home, port)
            self.send(home, port, "timer_set|soon|200000")
            tb.send_udp(port, "shutdown")
            self.assertEqual(server.wait_exit(), 0)
            self.assertEqual(stored(read(game), "timer_1", "current_time"), "0x30D40")

            port = tb.free_udp_port()
            server = self.start(home, port)
            self.assertEqual(self.get(home, port, "soon"), "timer soon 200000 stopped 400000\n")
            self.send(home, port, "timer_start|soon")
            m = re.fullmatch(r"timer soon (\d+) running (\d+)\n", self.get(home, port, "soon"))
            self.assertIsNotNone(m)
            self.assertGreaterEqual(int(m.group(1)), 200000)
            self.assertEqual(int(m.group(1)) + int(m.group(2)), 600000)
            tb.send_udp(port, "shutdown")
            self.assertEqual(server.wait_exit(), 0)


if __name__ == "__main__":
    unittest.main()
