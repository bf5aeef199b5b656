"""tickboard_client's command line: help, refused options and their exit
statuses. None of these runs gets as far as the network."""
import os
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "harness"))
import tbharness as tb  # noqa: E402

OPTION_HELP = (
    "\n"
    "tickboard_client [OPTIONS]\n"
    "\n"
    "Where options are;\n"
    "\n"
    "-p NUMBER    Port to start talk to server on (default: 32500)\n"
    "-s STRING    Server to send comands to (default: localhost)\n"
    "-c COMMAND   Command string, see below\n"
    "--help       This help\n"
    "-?           This help\n"
    "\n"
)

LONG_HELP = (
    "tickboard_client is a client/server app for doing timers and counters\n"
    "for OBS.\n"
    "\n"
    "Server\n"
    "======\n"
    "shutdown - Shuts server down\n"
    "flush - Saves the current values into the game file\n"
    "get|NAME - Prints the value of the counter or timer named X\n"
    "\n"
    "Timers\n"
    "======\n"
    "timer_start|NAME_OF_TIMER - Starts timer named X\n"
    "timer_stop|NAME_OF_TIMER - Stops the timer named X\n"
    "start_all_timers - Starts all timers.....\n"
    "stop_all_timers - Stops all timers.....\n"
    "timer_reset|NAME_OF_TIMER - Sets timer X back to 0 (a countdown gets its whole time back)\n"
    "timer_set|NAME_OF_TIMER|MILLISECONDS - Sets the elapsed time of timer X to Y milliseconds\n"
    "timer_toggle|NAME_OF_TIMER - Starts timer X when stopped, stops it when running\n"
    "\n"
    "Counters\n"
    "========\n"
    "counter_inc|NAME_OF_COUNTER - Adds 1 to counter named X\n"
    "counter_dec|NAME_OF_COUNTER - Subs 1 from counter named X\n"
    "counter_set|NAME_OF_COUNTER|VALUE - Sets counter X to value Y\n"
    "counter_set_random|NAME_OF_COUNTER|MIN_NUMBER|MAX_NUMBER"
    " - Picks a random number >= min and <= max\n"
    "counter_clear|NAME_OF_COUNTER - Resets counter to 0\n"
    "counter_add|NAME_OF_COUNTER|DELTA - Adds Y to counter X (a leading - subtracts)\n"
    "\n"
)

HELP = OPTION_HELP + LONG_HELP
MISSING = "Missing command to send (or its empty)\n"
BANNER = "tickboard client v0.01 - SilentMarten\n"
BAD_ARG = "%s requires an valid argument (or its already set)\n"
IPV6 = "IPv6 addresses such as %s are not supported, so use an IPv4 address or a host name\n"


class HelpTest(unittest.TestCase):
    def test_help_options_print_the_whole_help_and_succeed(self):
        for args in (["--help"], ["-?"], ["-c", "flush", "--help"], ["--debug", "-?"]):
            with self.subTest(args=args), tb.TempHome() as home:
                status, out, err = tb.run_client(home, args)
                self.assertEqual(status, 0)
                self.assertEqual(out, HELP)
                self.assertEqual(err, BANNER)

    def test_help_lists_only_words_the_server_accepts(self):
        # The words and the "|" form the server parses; none of the old
        # spellings that it would ignore.
        with tb.TempHome() as home:
            _, out, _ = tb.run_client(home, ["--help"])
        for word in ("timer_start|", "timer_stop|", "counter_inc|", "counter_dec|",
                     "counter_set|", "counter_set_random|", "counter_clear|",
                     "start_all_timers", "stop_all_timers", "flush", "shutdown",
                     "timer_reset|", "timer_set|NAME_OF_TIMER|MILLISECONDS",
                     "timer_toggle|", "counter_add|NAME_OF_COUNTER|DELTA", "get|NAME"):
            self.assertIn(word, out)
        for old in ("start_timer", "stop_timer", "inc_counter", "dec_counter",
                    "set_counter", "clear_counter", ", VALUE"):
            self.assertNotIn(old, out)


class RefusedCommandLineTest(unittest.TestCase):
    """Every refusal prints what was wrong, then the help, and ends with
    status 0 like the help itself; nothing is sent."""

    CASES = [
        # (arguments, what stands before the help on standard output)
        ([], MISSING),
        (["-s", "localhost"], "Required parameter -c missing\n" + MISSING),
        (["-c"], "-c requires an argument\n" + MISSING),
        (["-c", "x" * 129], "-c requires an valid argument (or its already set)\n" + MISSING),
        (["-p", "032500", "-c", "flush"],
         "-p requires an valid argument (or its already set)\n" + MISSING),
        (["-p", "+5", "-c", "flush"],
         "-p requires an valid argument (or its already set)\n" + MISSING),
        (["-p", "12ab", "-c", "flush"],
         "-p requires an valid argument (or its already set)\n" + MISSING),
        (["-p", "0x7EF4", "-c", "flush"],
         "-p requires an valid argument (or its already set)\n" + MISSING),
        (["-p", "65536", "-c", "flush"],
         "-p requires an valid argument (or its already set)\n" + MISSING),
        (["-p", "70000", "-c", "flush"],
         "-p requires an valid argument (or its already set)\n" + MISSING),
        (["-p", "-5", "-c", "flush"], "-p requires an argument\n" + MISSING),
        # The command was taken before the port was refused: no "missing".
        (["-c", "flush", "-p", "99999"], "-p requires an valid argument (or its already set)\n"),
        (["-c", "flush", "stray"], ""),
        # Blanks only trim to an empty command, which is refused like a
        # missing one; the last -c counts.
        (["-c", "   "], BAD_ARG % "-c" + MISSING),
        (["-c", " \t "], BAD_ARG % "-c" + MISSING),
        (["-c", "flush", "-c", "  "], BAD_ARG % "-c" + MISSING),
    ]

    def test_refusals(self):
        for args, before_help in self.CASES:
            with self.subTest(args=args), tb.TempHome() as home:
                status, out, err = tb.run_client(home, args)
                self.assertEqual(status, 0)
                self.assertEqual(out, before_help + HELP)
                self.assertTrue(err.startswith(BANNER), err)
                self.assertNotIn("Sending UDP", err)

    def test_too_long_command_is_named_on_stderr(self):
        with tb.TempHome() as home:
            _, _, err = tb.run_client(home, ["-c", "c" * 129])
        self.assertRegex(err, r"args\.cpp:arg_SetCommand\(\d+\) : "
                              r"Command is too long\. Max of 128 characters\n")

    def test_unresolvable_host(self):
        with tb.TempHome() as home:
            status, out, err = tb.run_client(
                home, ["-s", " no-such-host.invalid ", "-p", "32501", "-c", "flush"])
        self.assertEqual(status, 1)
        self.assertEqual(out, "")
        # The name is trimmed before use and named with the port.
        self.assertRegex(err, r"main\.cpp:main\(\d+\) : Cound not lookup server "
                              r"no-such-host\.invalid on port 32501\n")
        self.assertNotIn("IPv6", err)

    def test_ipv6_address_is_explained_after_the_lookup_failure(self):
        # (host after -s, whether the IPv6 line follows)
        cases = [("::1", True), ("[::1]", True), ("fe80::1%lo", True), ("::ffff:127.0.0.2", True),
                 ("localhost:32500", False), ("127.0.0.1:32500", False)]
        for host, ipv6 in cases:
            with self.subTest(host=host), tb.TempHome() as home:
                status, out, err = tb.run_client(home, ["-s", host, "-p", "32501", "-c", "flush"])
                self.assertEqual(status, 1, err)
                self.assertEqual(out, "")
                lookup = "main.cpp:main("
                self.assertIn(") : Cound not lookup server %s on port 32501\n" % host, err)
                self.assertNotIn("Sending UDP", err)
                if ipv6:
                    # One line, after the lookup message and its detail line.
                    self.assertTrue(err.endswith(IPV6 % host), err)
                    self.assertLess(err.index(lookup), err.index(IPV6 % host))
                    self.assertEqual(err.count("IPv6"), 1, err)
                else:
                    self.assertNotIn("IPv6", err)


class UnknownOptionWordTest(unittest.TestCase):
    """An option word the client does not know is named on standard error
    and still passed over: the help, the refusals and the statuses stay as
    they were."""

    CASES = [
        # (arguments, warnings, what stands before the help on standard output)
        (["-x"], ["'-x' is not an option and is ignored"], MISSING),
        (["--Help"], ["'--Help' is not an option; write --help"], MISSING),
        (["-s", "localhost", "-cflush"], ["'-cflush' is not an option; write -c flush"],
         "Required parameter -c missing\n" + MISSING),
        (["-c=flush", "-S", "host"], ["'-c=flush' is not an option; write -c flush", "'-S' is not an option; write -s"],
         MISSING),
        (["--help=1", "-x"], ["'--help=1' is not an option; --help takes no value",
                              "'-x' is not an option and is ignored"], "Required parameter -c missing\n" + MISSING),
        # Refused at the stray word; the glued port after it is still named.
        (["-c", "flush", "stray", "-p42010"], ["'-p42010' is not an option; write -p 42010"], ""),
        # The help asked for is shown as usual.
        (["-c", "flush", "-p42010", "--help"], ["'-p42010' is not an option; write -p 42010"], ""),
        # Arguments are not option words, and quotes make "-x" an argument.
        (["-c", "'-x'", "stray"], [], ""),
    ]

    def test_warnings_before_the_unchanged_help(self):
        for args, warnings, before_help in self.CASES:
            with self.subTest(args=args), tb.TempHome() as home:
                status, out, err = tb.run_client(home, args)
                self.assertEqual(status, 0)
                self.assertEqual(out, before_help + HELP)
                self.assertEqual(err, BANNER + "".join(w + "\n" for w in warnings))


if __name__ == "__main__":
    unittest.main()
