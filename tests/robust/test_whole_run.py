"""A whole run of the server on the example show, driven through every
command word by the real client and ended with "shutdown". Run as built
(the sanitizer tree makes this a sanitizer run) or, with --valgrind, with
both programs under valgrind. Nothing may be reported and nothing may leak.
"""
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import robust_util as ru  # noqa: E402
from robust_util import tb  # noqa: E402

USE_VALGRIND = "--valgrind" in sys.argv
if USE_VALGRIND:
    sys.argv.remove("--valgrind")

START_TIMEOUT = 240.0 if USE_VALGRIND else 60.0

# Every command word, in its well-formed shape, over the example show's
# items; then the values the file must hold afterwards.
COMMANDS = [
    "hello",
    "counter_inc|deaths",
    "counter_inc|deaths",
    "counter_dec|deaths",
    "counter_set|coins|42",
    "counter_set_random|lives|5|5",
    "counter_clear|deaths",
    "counter_inc|deaths",
    "timer_start|runtime",
    "timer_stop|runtime",
    "counter_add|deaths|5",
    "counter_add|deaths|-5",
    "timer_set|runtime|1000",
    "timer_reset|starting",
    "timer_toggle|starting",
    "timer_toggle|starting",
    "get|deaths",
    "get|starting",
    "get|nobody",
    "start_all_timers",
    "stop_all_timers",
    "flush",
]
EXPECTED_COUNTERS = {"counter_0": "0x1", "gamebar_0_counter_0": "0x2A",
                     "gamebar_0_counter_1": "0x5"}


class WholeRun(unittest.TestCase):
    def test_every_command_then_shutdown_reports_nothing(self):
        with tb.TempHome() as home:
            game = ru.copy_demo(home)
            port = tb.free_udp_port()
            run = ru.Wrapped(home, USE_VALGRIND)
            server = run.start_server(["-g", game, "-p", str(port)])
            try:
                server.wait_listening(START_TIMEOUT)
                tb.wait_until_answering(port, START_TIMEOUT)
                for command in COMMANDS:
                    status, out, err = run.run_client(["-p", str(port), "-c", command])
                    self.assertEqual(status, 0, "client %r: %s%s" % (command, out, err))
                    self.assertEqual(ru.findings(err), [], "client %r:\n%s" % (command, err))
                    tb.sync(port)
                status, out, err = run.run_client(["-p", str(port), "-c", "shutdown"])
                self.assertEqual(status, 0, out + err)
                exit_status = server.wait_exit(START_TIMEOUT)
            finally:
                server.stop()
            report = server.stderr() + run.valgrind_text()
            self.assertEqual(ru.findings(report), [], report)
            self.assertEqual(exit_status, 0, report)
            saved = tb.read_text(game)
            for group, value in EXPECTED_COUNTERS.items():
                self.assertEqual(tb.stored(saved, group, "current_counter"), value, saved)
            for group in ("timer_0", "timer_1", "gamebar_0_timer_0"):
                self.assertIsNotNone(tb.stored(saved, group, "current_time"), saved)
            if USE_VALGRIND:
                # Every process ran under valgrind and left a summary.
                self.assertEqual(len(run.logs), len(COMMANDS) + 2)
                self.assertEqual(report.count("ERROR SUMMARY: 0 errors"), len(run.logs), report)


if __name__ == "__main__":
    unittest.main()
