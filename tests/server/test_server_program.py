"""tickboard_server as a whole: command line, settings file, UDP port, hello
reply, saving the game file and ending the process."""
import os
import signal
import socket
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "harness"))
import tbharness as tb  # noqa: E402

HELP_ROWS = [
    ("-f PATH", "Font directory"),
    ("-i PATH", "Image directory"),
    ("-p NUMBER", "Port to start server on"),
    ("-g FILENAME", "Game config to load (*REQUIRED*)"),
    # Opt-in switches, after the documented -g line and before --help.
    ("--live", "Live mode: take commands at once, redraw on change"),
    ("--autosave SECONDS", "Save values at most SECONDS after a change, and on quit (0: off)"),
    ("--allow LIST", "Take commands only from these IPv4 addresses and blocks (a.b.c.d/n, ...)"),
    ("--http PORT", "Serve browser overlays and a control page on this TCP port (0: off)"),
    ("--help", "This help"),
    ("-?", "This help"),
]
# Options are padded to the longest one plus two.
HELP_WIDTH = max(len(opt) for opt, _ in HELP_ROWS) + 2
HELP = ("\ntickboard_server [OPTIONS]\n\nWhere options are;\n\n"
        + "".join("%-*s %s\n" % (HELP_WIDTH, opt, text) for opt, text in HELP_ROWS)
        + "\ntickboard_server is a client/server app for doing timers and counters\n"
        "for OBS.\n\n")

BAD_ARG = "%s requires an valid argument (or its already set)\n"
MISSING = "Missing game config file\n"

# A counter and a timer with fonts (so they have windows), written the way
# people write by hand: the server's save normalises the layout.
GAME = """# demo scoreboard
[tickboard_game]
description=server test
counter_count=1
timer_count=1

# the score
[counter_0]
name=score
font=DejaVuSans.ttf
current_counter=0x5

[timer_0]
name=clock
font=DejaVuSans.ttf
"""

REPLY = b"TICKBOARD:0.1\n\x00"


def env_without_systemroot(home):
    env = home.env()
    env.pop("SYSTEMROOT", None)
    return env


class CommandLineTest(unittest.TestCase):
    def test_help_prints_the_option_table_and_creates_settings(self):
        for args in (["--help"], ["-?"], ["-g", "demo.ini", "-?"]):
            with self.subTest(args=args), tb.TempHome() as home:
                status, out, err = tb.run_server_once(home, args, env=env_without_systemroot(home))
                self.assertEqual(status, 255)
                self.assertEqual(out, HELP)
                self.assertIn("tickboard server v0.01 - SilentMarten\n\n", err)
                self.assertNotIn("Listening", err)
                self.assertEqual(tb.read_text(home.settings_path()), "[tickboard_server]\nport = 32500\n\n")

    def test_refused_command_lines(self):
        cases = [
            ([], MISSING),
            (["-f", "fonts"], "Required parameter -g missing\n" + MISSING),
            (["-g"], "-g requires an argument\n" + MISSING),
            (["-p", "0x7EF4", "-g", "demo.ini"], BAD_ARG % "-p" + MISSING),
            (["-g", "demo.ini", "-p", "32,500"], BAD_ARG % "-p"),
            (["-g", "demo.ini", "-p", "007"], BAD_ARG % "-p"),
            # Above 65535 is refused, not cut to the low 16 bits.
            (["-g", "demo.ini", "-p", "98304"], BAD_ARG % "-p"),
            (["-g", "demo.ini", "extra"], ""),
            (["--Debug", "-g", "demo.ini", "x"], ""),
            # The empty list belongs in the settings file: the empty word is
            # dropped and leaves --allow without its argument.
            (["-g", "demo.ini", "--allow", ""], "--allow requires an argument\n"),
            (["--allow", "", "-g", "demo.ini"], "--allow requires an argument\n" + MISSING),
        ]
        for args, before_help in cases:
            with self.subTest(args=args), tb.TempHome() as home:
                home.write("demo.ini", GAME)
                status, out, err = tb.run_server_once(home, args)
                self.assertEqual(status, 255)
                self.assertEqual(out, before_help + HELP)
                self.assertNotIn("Listening", err)

    def test_unknown_option_words_are_named_and_the_help_unchanged(self):
        cases = [
            # (arguments, warning lines on standard error, before the help)
            (["--Debug", "-g", "demo.ini", "x"], ["'--Debug' is not an option and is ignored"], ""),
            (["-gdemo.ini", "-f", "fonts"], ["'-gdemo.ini' is not an option; write -g demo.ini"],
             "Required parameter -g missing\n" + MISSING),
            (["--Live", "-g", "demo.ini", "--help"], ["'--Live' is not an option; write --live"], ""),
            (["--autosave=30", "--live=yes", "-g", "demo.ini", "-?"],
             ["'--autosave=30' is not an option; write --autosave 30",
              "'--live=yes' is not an option; --live takes no value"], ""),
        ]
        for args, warnings, before_help in cases:
            with self.subTest(args=args), tb.TempHome() as home:
                home.write("demo.ini", GAME)
                status, out, err = tb.run_server_once(home, args)
                self.assertEqual(status, 255)
                self.assertEqual(out, before_help + HELP)
                banner = "tickboard server v0.01 - SilentMarten\n\n"
                self.assertTrue(err.startswith(banner), err)
                self.assertEqual(err[len(banner):], "".join(w + "\n" for w in warnings))

    def test_a_show_that_cannot_start_ends_with_status_1_and_says_why(self):
        # A folder as the game file stops root too.
        cases = [
            ("missing.ini", None, "Cannot open game file 'missing.ini': No such file or directory\n"),
            ("folder", "dir", "Cannot open game file 'folder': Is a directory\n"),
            ("broken.ini", "[tickboard_game]\ncounter_count = 1\n",
             "Component counter_0 has no name!\nError loading game configs\n"),
        ]
        for game, content, message in cases:
            with self.subTest(game=game), tb.TempHome() as home:
                if content == "dir":
                    os.mkdir(os.path.join(home.path, game))
                elif content is not None:
                    home.write(game, content)
                port = tb.free_udp_port()
                status, out, err = tb.run_server_once(home, ["-g", game, "-p", str(port)])
                self.assertEqual(status, 1, err)
                self.assertEqual(out, "")
                self.assertIn(message, err)
                self.assertNotIn("Listening", err)
                # The port was never opened.
                with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
                    s.bind(("", port))


class RunningServerTest(unittest.TestCase):
    def start(self, home, args, env=None):
        server = tb.Server(home, args, env=env)
        self.addCleanup(server.stop)
        server.wait_listening()
        return server

    def shutdown(self, server, port):
        tb.send_udp(port, "shutdown")
        self.assertEqual(server.wait_exit(), 0)

    def test_first_start_writes_settings_and_defaults_folders(self):
        for game, folder in (("demo.ini", "./"), ("games/demo.ini", "games")):
            with self.subTest(game=game), tb.TempHome() as home:
                home.write(game, "[tickboard_game]\ndescription = empty\n")
                port = tb.free_udp_port()
                server = self.start(home, ["-g", game, "-p", str(port)], env=env_without_systemroot(home))
                self.assertEqual(tb.read_text(home.settings_path()), "[tickboard_server]\nport = 32500\n\n")
                err = server.stderr()
                self.assertIn("Font Path : %s\n" % folder, err)
                self.assertIn("Image Path : %s\n" % folder, err)
                self.assertRegex(err, r"Listening for UDP on \(\S+\) \d+\.\d+\.\d+\.\d+:%d\n" % port)
                self.assertEqual(tb.exchange(port, "hello"), REPLY)
                self.shutdown(server, port)

    def test_settings_port_and_command_line_port(self):
        with tb.TempHome() as home:
            home.write("demo.ini", GAME)
            settings_port = tb.free_udp_port()
            home.write(home.settings_path(), "[tickboard_server]\nport = %d\nfontdir = %s\n"
                       % (settings_port, tb.FONT_DIR))

            server = self.start(home, ["-g", "demo.ini"])
            server.wait_for(r":%d\n" % settings_port)
            self.assertEqual(tb.exchange(settings_port, "hello"), REPLY)
            self.shutdown(server, settings_port)

            cli_port = tb.free_udp_port()
            server = self.start(home, ["-g", "demo.ini", "-p", str(cli_port)])
            server.wait_for(r":%d\n" % cli_port)
            self.assertEqual(tb.exchange(cli_port, "hello"), REPLY)
            self.assertIsNone(tb.exchange(settings_port, "hello", timeout=1.0))
            self.shutdown(server, cli_port)

    def test_taken_port_gives_both_errors_and_status_1(self):
        with tb.TempHome() as home, socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as blocker:
            home.write("demo.ini", GAME)
            blocker.bind(("127.0.0.1", 0))
            port = blocker.getsockname()[1]
            server = tb.Server(home, ["-g", "demo.ini", "-f", tb.FONT_DIR, "-p", str(port)])
            self.addCleanup(server.stop)
            self.assertEqual(server.wait_exit(30), 1)
            m = server.wait_for(r"net\.cpp:bind_server_port\(\d+\) : SDLNet_UDP_Open: (.*)\n")
            self.assertEqual(server.stdout(), "Port Error: %s\n" % m.group(1))
            self.assertNotIn("Listening", server.stderr())

    def test_hello_replies(self):
        with tb.TempHome() as home:
            home.write("demo.ini", GAME)
            port = tb.free_udp_port()
            server = self.start(home, ["-g", "demo.ini", "-f", tb.FONT_DIR, "-p", str(port)])
            for payload in (tb.hello_datagram(), "hello", "hello\r\n"):
                with self.subTest(payload=payload):
                    self.assertEqual(tb.exchange(port, payload), REPLY)
            for payload in ("hello|x", "hello|", "Hello", "counter_inc|score"):
                with self.subTest(payload=payload):
                    self.assertIsNone(tb.exchange(port, payload, timeout=1.0))
            self.shutdown(server, port)

    def test_flush_and_shutdown_save_the_game_file(self):
        with tb.TempHome() as home:
            game = home.write("demo.ini", GAME)
            port = tb.free_udp_port()
            server = self.start(home, ["-g", "demo.ini", "-f", tb.FONT_DIR, "-p", str(port)])
            tb.send_udp(port, "counter_inc|score")
            tb.send_udp(port, "counter_inc|score")
            tb.sync(port)
            self.assertEqual(tb.read_text(game), GAME)  # counters alone save nothing
            tb.send_udp(port, "flush")
            tb.sync(port)
            text = tb.read_text(game)
            self.assertTrue(text.startswith("# demo scoreboard\n[tickboard_game]\n"), text)
            self.assertIn("# the score\n[counter_0]\n", text)
            self.assertIn("current_counter = 0x7\n", tb.group_text(text, "counter_0"))
            self.assertIn("current_time = 0x0\n", tb.group_text(text, "timer_0"))
            self.assertIn("description = server test\n", text)

            tb.send_udp(port, "counter_set|score|" + str(2 ** 64 - 1))
            self.shutdown(server, port)
            text = tb.read_text(game)
            self.assertIn("current_counter = 0xFFFFFFFFFFFFFFFF\n", tb.group_text(text, "counter_0"))
            self.assertIn("# the score\n[counter_0]\n", text)

    def test_sigterm_ends_with_status_0_and_saves_nothing(self):
        with tb.TempHome() as home:
            game = home.write("demo.ini", GAME)
            port = tb.free_udp_port()
            server = self.start(home, ["-g", "demo.ini", "-f", tb.FONT_DIR, "-p", str(port)])
            tb.send_udp(port, "counter_inc|score")
            tb.send_udp(port, "timer_start|clock")
            tb.sync(port)
            server.proc.send_signal(signal.SIGTERM)
            self.assertEqual(server.wait_exit(), 0)
            self.assertEqual(tb.read_text(game), GAME)

    def test_byte_order_mark_loads_the_show_and_survives_a_flush(self):
        with tb.TempHome() as home:
            game = home.write("demo.ini", "")
            with open(game, "wb") as f:
                f.write(b"\xef\xbb\xbf" + GAME.encode())
            port = tb.free_udp_port()
            server = self.start(home, ["-g", "demo.ini", "-f", tb.FONT_DIR, "-p", str(port)])
            self.assertIn("load counter_0\n", server.stderr())
            tb.send_udp(port, "counter_set|score|7")
            tb.send_udp(port, "flush")
            tb.sync(port)
            with open(game, "rb") as f:
                saved = f.read()
            self.assertTrue(saved.startswith(b"\xef\xbb\xbf# demo scoreboard\n[tickboard_game]\n"), saved[:40])
            self.assertIn("current_counter = 0x7\n", tb.group_text(saved[3:].decode(), "counter_0"))
            self.shutdown(server, port)

    def test_unknown_option_words_are_named_and_ignored(self):
        with tb.TempHome() as home:
            home.write("demo.ini", GAME)
            port = tb.free_udp_port()
            args = ["-g", "demo.ini", "--Live", "--live=yes", "-x", "-f", tb.FONT_DIR, "-p", str(port)]
            server = self.start(home, args)
            err = server.stderr()
            for line in ("'--Live' is not an option; write --live\n",
                         "'--live=yes' is not an option; --live takes no value\n",
                         "'-x' is not an option and is ignored\n"):
                self.assertEqual(err.count(line), 1, err)
            # Named before the start goes on, and then passed over: the
            # default mode runs.
            self.assertLess(err.index("'-x'"), err.index("Listening for UDP on"))
            server.wait_for("Default mode: one frame every 250 ms\n")
            self.assertNotIn("Live mode", server.stderr())
            self.shutdown(server, port)

    def test_game_file_without_header_section_warns(self):
        with tb.TempHome() as home:
            home.write("show.ini", "[counter_0]\nname = score\n")
            port = tb.free_udp_port()
            server = self.start(home, ["-g", "show.ini", "-p", str(port)])
            self.assertIn("Warning: game file 'show.ini' has no [tickboard_game] section, so nothing is shown\n",
                          server.stderr())
            self.shutdown(server, port)

    def test_debug_shows_the_command_trace(self):
        for debug in (True, False):
            with self.subTest(debug=debug), tb.TempHome() as home:
                home.write("demo.ini", GAME)
                port = tb.free_udp_port()
                args = ["-g", "demo.ini", "-x", "-f", tb.FONT_DIR, "-p", str(port)]
                if debug:
                    args.insert(0, "--debug")
                server = self.start(home, args)
                tb.send_udp(port, "counter_set|score|25")
                tb.send_udp(port, "nonsense")
                tb.sync(port)  # a hello is answered, never traced
                self.shutdown(server, port)
                err = server.stderr()
                trace = [
                    r"commands\.cpp:process_command\(\d+\) : cmd=10, idx=0 val1=25 val2=-1\n",
                    r"commands\.cpp:process_command\(\d+\) : cmd=4294967295, idx=-1 val1=-1 val2=-1\n",
                    r"commands\.cpp:process_command\(\d+\) : cmd=3, idx=-1 val1=-1 val2=-1\n",
                ]
                for line in trace:
                    if debug:
                        self.assertRegex(err, line)
                    else:
                        self.assertNotRegex(err, line)
                self.assertNotIn("cmd=1," if debug else "cmd=", err)


if __name__ == "__main__":
    unittest.main()
