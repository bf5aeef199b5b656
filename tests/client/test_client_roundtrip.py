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


def read_values(path):
    """{group: {key: value}} of the stored values, hexadecimal or decimal,
    counters read as signed 64-bit numbers."""
    values, group = {}, None
    with open(path) as f:
        for line in f:
            line = line.strip()
            if line.startswith("["):
                group = line[1:-1]
            elif group and "=" in line and not line.startswith("#"):
                key, value = (part.strip() for part in line.split("=", 1))
                if key in ("current_time", "current_counter"):
                    number = int(value, 16) if value[1:2] == "x" else int(value)
                    if key == "current_counter" and number >= 1 << 63:
                        number -= 1 << 64
                    values.setdefault(group, {})[key] = number
    return values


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
        first = read_values(game)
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
        self.assertEqual(read_values(game), first)

        # Second start: the saved values are the new starting point.
        server = self.start_server(home, game, port)
        self.send(sender, home, port, "flush")
        self.assertEqual(read_values(game), first)
        self.send(sender, home, port, "counter_inc|score")
        self.send(sender, home, port, "counter_dec|lives")
        self.send(sender, home, port, "timer_start|clock")
        time.sleep(1.2)
        self.send(sender, home, port, "timer_stop|clock")
        self.send(sender, home, port, "flush")
        second = read_values(game)
        self.assertEqual(counter(second, "counter_0"), 7)
        self.assertEqual(counter(second, "counter_1"), 39)
        self.assertEqual(counter(second, "counter_2"), counter(first, "counter_2"))
        self.assertGreaterEqual(clock(second), clock(first) + 1000)
        self.send(sender, home, port, "counter_clear|score")
        sender(home, port, "shutdown")
        self.assertEqual(server.wait_exit(), 0)
        self.assertEqual(counter(read_values(game), "counter_0"), 0)


if __name__ == "__main__":
    unittest.main()
