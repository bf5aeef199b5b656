"""The settings file read first-wins, with nothing left unread unsaid: an
allow the server would not read stops the start, any other repeated key is
named with the value used, and a number it cannot read is named with its
fallback."""
import os
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "harness"))
import tbharness as tb  # noqa: E402

GAME = "[tickboard_game]\n"


class SettingsFileTest(unittest.TestCase):
    def start(self, home, settings, extra=()):
        home.write(home.settings_path(), settings)
        game = home.write("game.ini", GAME)
        return tb.run_server_once(home, ["-g", game, "-p", "1"] + list(extra), timeout=60)

    def test_an_allow_the_server_would_not_read_stops_the_start(self):
        cases = [
            ("[tickboard_server]\nport = 42031\n\n[tickboard_server]\nallow = 127.0.0.2\n", 5,
             "only the first [tickboard_server] section is read"),
            ("[tickboard_server]\nallow = 127.0.0.1\nallow = 127.0.0.2\n", 3, "only the first of a key is read"),
        ]
        for settings, line, why in cases:
            with self.subTest(settings=settings), tb.TempHome() as home:
                status, out, err = self.start(home, settings)
                self.assertEqual(status, 1, out + err)
                self.assertIn("%s line %d: allow = 127.0.0.2 would be ignored (%s); write one allow list in the "
                              "first [tickboard_server] section\n" % (home.settings_path(), line, why), out)
                self.assertNotIn("Listening", err)

    def run_until_listening(self, home, settings):
        home.write(home.settings_path(), settings)
        game = home.write("game.ini", GAME)
        server = tb.Server(home, ["-g", game])
        m = server.wait_for(r"Listening for UDP on \(.*\) [\d.]+:(\d+)\n")
        port = int(m.group(1))
        tb.wait_until_answering(port)
        tb.send_udp(port, "shutdown")
        self.assertEqual(server.wait_exit(), 0)
        return port, server.stderr()

    def test_other_repeats_keep_the_first_and_are_named(self):
        with tb.TempHome() as home:
            first, second = tb.free_udp_port(), tb.free_udp_port()
            settings = ("[tickboard_server]\nport = %d\nport = %d\n[other]\nport = 9\n[Tickboard_Server]\n"
                        "live = yes\n" % (first, second))
            port, err = self.run_until_listening(home, settings)
            self.assertEqual(port, first)
            path = home.settings_path()
            self.assertIn("Warning: %s line 3: port = %d is not read (only the first of a key is read); port = %d "
                          "is used\n" % (path, second, first), err)
            self.assertIn("Warning: %s line 7: live = yes is not read (only the first [tickboard_server] section "
                          "is read); the built-in default is used\n" % path, err)
            self.assertIn("Default mode", err)

    def test_a_port_that_is_not_a_number_is_named_with_its_fallback(self):
        with tb.TempHome() as home:
            port, err = self.run_until_listening(home, "[tickboard_server]\nport = hello\n")
            self.assertIn("Warning: %s: port = hello is not a port number 0 to 65535; using 0\n"
                          % home.settings_path(), err)
            self.assertNotEqual(port, 0, "the line names the port the system picked")


if __name__ == "__main__":
    unittest.main()
