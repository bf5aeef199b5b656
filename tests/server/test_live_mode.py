"""tickboard_server in live mode: how it is turned on (--live, live in the
settings file), the start-up line naming the mode, a burst of commands
worked off in order, timers, the client, and the ways the server ends."""
import os
import signal
import socket
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "harness"))
import tbharness as tb  # noqa: E402

GAME = """[tickboard_game]
counter_count = 1
timer_count = 1

[counter_0]
name = score
font = DejaVuSans.ttf
current_counter = 0

[timer_0]
name = clock
font = DejaVuSans.ttf
current_time = 0
"""

LIVE_LINE = "Live mode: commands are taken as they arrive, windows redrawn when they change\n"
DEFAULT_LINE = "Default mode: one frame every 250 ms\n"


def write_settings(home, text):
    home.write(home.settings_path(), text)


def saved_value(path, key):
    """The saved value of the show's one counter or timer, as a number."""
    return tb.read_values(path)["counter_0" if key == "current_counter" else "timer_0"][key]


class LiveModeTest(unittest.TestCase):
    def start(self, home, extra_args=()):
        port = tb.free_udp_port()
        server = tb.Server(home, ["-g", "demo.ini", "-f", tb.FONT_DIR, "-p", str(port)] + list(extra_args))
        self.addCleanup(server.stop)
        server.wait_listening()
        tb.wait_until_answering(port)
        return server, port

    def shutdown(self, server, port):
        tb.send_udp(port, "shutdown")
        self.assertEqual(server.wait_exit(), 0, server.stderr())

    def test_mode_comes_from_settings_and_command_line(self):
        cases = [
            # settings file text (None: created at first start), extra args, live?
            (None, [], False),
            (None, ["--live"], True),
            ("[tickboard_server]\nlive = yes\n", [], True),
            ("[tickboard_server]\nlive = YES\n", [], True),
            ("[tickboard_server]\nlive = no\n", [], False),
            ("[tickboard_server]\nlive = no\n", ["--live"], True),
            ("[tickboard_server]\nlive =\n", [], False),
        ]
        for settings, args, live in cases:
            with self.subTest(settings=settings, args=args), tb.TempHome() as home:
                home.write("demo.ini", GAME)
                if settings is not None:
                    write_settings(home, settings)
                server, port = self.start(home, args)
                err = server.stderr()
                self.assertIn(LIVE_LINE if live else DEFAULT_LINE, err)
                self.assertNotIn(DEFAULT_LINE if live else LIVE_LINE, err)
                # The mode line follows the listening line.
                self.assertLess(err.index("Listening for UDP on"), err.index("mode: "))
                self.assertNotIn("live =", err)
                self.shutdown(server, port)

    def test_an_unknown_live_value_is_reported_and_runs_the_default(self):
        with tb.TempHome() as home:
            home.write("demo.ini", GAME)
            write_settings(home, "[tickboard_server]\nlive = maybe\n")
            server, port = self.start(home)
            err = server.stderr()
            self.assertIn("%s: live = maybe is neither yes nor no" % home.settings_path(), err)
            self.assertIn(DEFAULT_LINE, err)
            self.shutdown(server, port)

    def test_a_burst_of_100_commands_is_acted_on_in_order(self):
        with tb.TempHome() as home:
            game = home.write("demo.ini", GAME)
            server, port = self.start(home, ["--live"])
            # The set must come first and the decrement after it, so an order
            # other than arrival order or a lost datagram shows in the value.
            burst = ["counter_set|score|1000"] + ["counter_inc|score"] * 98 + ["counter_dec|score"]
            with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
                s.settimeout(10.0)
                for command in burst + ["flush", "hello"]:
                    s.sendto(command.encode(), ("127.0.0.1", port))
                reply, _ = s.recvfrom(2048)
            self.assertEqual(reply, b"TICKBOARD:0.1\n\x00")
            self.assertEqual(saved_value(game, "current_counter"), 1097)
            self.shutdown(server, port)

    def test_timers_and_the_client_in_live_mode(self):
        with tb.TempHome() as home:
            game = home.write("demo.ini", GAME)
            server, port = self.start(home, ["--live"])
            for command in ("counter_inc|score", "timer_start|clock", "counter_inc|score"):
                status, out, err = tb.run_client(home, ["-p", str(port), "-c", command])
                self.assertEqual(status, 0, err)
            # A stop saves the timer; it ran at least as long as the client run
            # that followed its start.
            status, _, err = tb.run_client(home, ["-p", str(port), "-c", "timer_stop|clock"])
            self.assertEqual(status, 0, err)
            tb.sync(port)
            self.assertGreater(saved_value(game, "current_time"), 0)
            tb.send_udp(port, "flush")
            tb.sync(port)
            self.assertEqual(saved_value(game, "current_counter"), 2)
            self.shutdown(server, port)

    def test_quit_event_ends_a_live_server_without_saving(self):
        with tb.TempHome() as home:
            game = home.write("demo.ini", GAME)
            server, port = self.start(home, ["--live"])
            tb.send_udp(port, "counter_set|score|9")
            tb.sync(port)
            # SDL turns SIGTERM into a quit event.
            server.proc.send_signal(signal.SIGTERM)
            self.assertEqual(server.wait_exit(), 0)
            with open(game) as f:
                self.assertEqual(f.read(), GAME)

    def test_shutdown_in_a_burst_ends_after_what_came_before(self):
        with tb.TempHome() as home:
            game = home.write("demo.ini", GAME)
            server, port = self.start(home, ["--live"])
            with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
                for command in ("counter_set|score|41", "counter_inc|score", "shutdown", "counter_inc|score"):
                    s.sendto(command.encode(), ("127.0.0.1", port))
            self.assertEqual(server.wait_exit(), 0)
            self.assertEqual(saved_value(game, "current_counter"), 42)


if __name__ == "__main__":
    unittest.main()
