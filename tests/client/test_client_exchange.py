"""tickboard_client on the wire, against a fake server: a UDP socket of the
test's own on 127.0.0.1 that records every datagram and answers the hello
with a chosen reply."""
import os
import resource
import socket
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "harness"))
import tbharness as tb  # noqa: E402

GOOD_REPLY = b"TICKBOARD:0.1\n\0"


class FakeServer:
    """Records datagrams as (payload, source address); answers each hello
    with `reply` unless it is None."""

    def __init__(self, reply):
        self.reply = reply
        self.sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.sock.bind(("127.0.0.1", 0))
        self.sock.settimeout(0.2)
        self.port = self.sock.getsockname()[1]
        self.received = []

    def close(self):
        self.sock.close()

    def run_client(self, home, args, timeout=60.0):
        """Runs the client while serving; returns (status, stdout, stderr)."""
        proc = subprocess.Popen([tb.CLIENT] + list(args), stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, env=home.env(), cwd=home.path)
        deadline = time.monotonic() + timeout
        while True:
            try:
                data, addr = self.sock.recvfrom(4096)
            except socket.timeout:
                # One quiet period after the client ended catches anything
                # it sent last.
                if proc.poll() is not None:
                    break
                if time.monotonic() > deadline:
                    proc.kill()
                    raise AssertionError("client did not end within %.0f s" % timeout)
                continue
            self.received.append((data, addr))
            if data.startswith(b"hello") and self.reply is not None:
                self.sock.sendto(self.reply, addr)
        out, err = proc.communicate()
        return proc.returncode, out.decode("latin-1"), err.decode("latin-1")


def client_run(reply, command_args, port_args=True):
    """A client run against a fresh fake server; returns
    (status, stdout, stderr, datagrams, server port)."""
    server = FakeServer(reply)
    try:
        with tb.TempHome() as home:
            args = (["-p", str(server.port)] if port_args else []) + list(command_args)
            status, out, err = server.run_client(home, args)
        return status, out, err, server.received, server.port
    finally:
        server.close()


class VersionCheckTest(unittest.TestCase):
    # (reply to the hello, expected status, error message or None)
    CASES = [
        (b"TICKBOARD:0.1\n\0", 0, None),
        (b"TICKBOARD:0.2\n\0", 0, None),
        (b"TICKBOARD:1.0\n\0", 1, "Server Major version mismatch\n"),
        (b"TICKBOARD:0.0\n\0", 1, "Server minor version too low\n"),
        (b"TICKBOARD:0\n\0", 1, "Server version mismatch\n"),
        (b"TICKBOARD:0\0.5", 1, "Server version mismatch\n"),
        (b"tickboard:0.1\n\0", 1, "Not Tickboard server on other end\n"),
        (b"", 1, "Not Tickboard server on other end\n"),
        # A full packet without a NUL is still read as text, and only as far
        # as it goes.
        (b"TICKBOARD:0.1" + b" " * 115, 0, None),
        (b"TICKBOARD:0." + b"0" * 116, 1, "Server minor version too low\n"),
    ]

    def test_replies(self):
        for reply, status, message in self.CASES:
            with self.subTest(reply=reply):
                got_status, out, err, datagrams, _ = client_run(reply, ["-c", "flush"])
                self.assertEqual(got_status, status, err)
                self.assertEqual(out, "")
                payloads = [d for d, _ in datagrams]
                if message is None:
                    self.assertEqual(payloads, [tb.hello_datagram(), b"flush\0"])
                else:
                    self.assertRegex(err, r"main\.cpp:check_version\(\d+\) : "
                                     + message.replace(".", r"\.") + "$")
                    # A refused server gets no command.
                    self.assertEqual(payloads, [tb.hello_datagram()])


class SuccessfulRunTest(unittest.TestCase):
    def test_one_hello_and_one_command_from_one_port(self):
        status, out, err, datagrams, port = client_run(
            GOOD_REPLY, ["-s", "127.0.0.1", "-c", "counter_set|deaths|25"])
        self.assertEqual(status, 0, err)
        self.assertEqual(out, "")
        self.assertEqual(err, "tickboard client v0.01 - SilentMarten\n"
                              "Sending UDP on 127.0.0.1:%d\n" % port)
        self.assertEqual(len(datagrams), 2)
        (hello, hello_from), (command, command_from) = datagrams
        self.assertEqual(hello, tb.hello_datagram())
        self.assertEqual(len(hello), 128)
        self.assertEqual(command, b"counter_set|deaths|25\0")
        self.assertEqual(hello_from, command_from)
        self.assertEqual(hello_from[0], "127.0.0.1")
        self.assertNotEqual(hello_from[1], port)

    def test_command_texts_as_they_travel(self):
        cases = [
            # (text after -c, datagram)
            ("flush", b"flush\0"),
            ("  counter_inc|deaths \t", b"counter_inc|deaths\0"),
            ("c" * 127, b"c" * 127 + b"\0"),
            ("c" * 128, b"c" * 128),  # a full packet: no room for the NUL
            (" " + "c" * 127, b"c" * 127 + b"\0"),  # length counted before trimming
        ]
        for text, datagram in cases:
            with self.subTest(text=text):
                status, _, err, datagrams, _ = client_run(GOOD_REPLY, ["-c", text])
                self.assertEqual(status, 0, err)
                self.assertEqual([d for d, _ in datagrams], [tb.hello_datagram(), datagram])

    def test_blank_command_sends_nothing(self):
        # Refused before the network: not even the hello goes out.
        for text in ("   ", "\t"):
            with self.subTest(text=text):
                status, out, err, datagrams, _ = client_run(GOOD_REPLY, ["-c", text])
                self.assertEqual(status, 0, err)
                self.assertIn("Missing command to send (or its empty)\n", out)
                self.assertNotIn("Sending UDP", err)
                self.assertEqual(datagrams, [])

    def test_unknown_option_words_are_named_and_passed_over(self):
        # The glued port is not taken: the run goes to the port given first.
        status, out, err, datagrams, port = client_run(GOOD_REPLY, ["-p42010", "-x", "-c", "flush"])
        self.assertEqual(status, 0, err)
        self.assertEqual(out, "")
        self.assertEqual(err, "tickboard client v0.01 - SilentMarten\n"
                              "'-p42010' is not an option; write -p 42010\n"
                              "'-x' is not an option and is ignored\n"
                              "Sending UDP on 127.0.0.1:%d\n" % port)
        self.assertEqual([d for d, _ in datagrams], [tb.hello_datagram(), b"flush\0"])

    def test_default_host_and_debug_switch(self):
        # localhost is the default host; "--debug" anywhere is taken out
        # before the options are read.
        for args in (["-c", "flush"], ["--debug", "-c", "flush"], ["-c", "flush", "--debug"]):
            with self.subTest(args=args):
                status, _, err, datagrams, port = client_run(GOOD_REPLY, args)
                self.assertEqual(status, 0, err)
                self.assertIn("Sending UDP on 127.0.0.1:%d\n" % port, err)
                self.assertEqual([d for d, _ in datagrams], [tb.hello_datagram(), b"flush\0"])

    def test_last_option_wins(self):
        status, _, err, datagrams, _ = client_run(
            GOOD_REPLY, ["-s", "no-such-host.invalid", "-c", "one",
                         "-s", "127.0.0.1", "-c", "two"])
        self.assertEqual(status, 0, err)
        self.assertEqual([d for d, _ in datagrams], [tb.hello_datagram(), b"two\0"])


class NoServerTest(unittest.TestCase):
    def test_silent_peer_waits_five_seconds_without_spinning(self):
        before = resource.getrusage(resource.RUSAGE_CHILDREN)
        started = time.monotonic()
        status, out, err, datagrams, _ = client_run(None, ["-c", "flush"])
        elapsed = time.monotonic() - started
        after = resource.getrusage(resource.RUSAGE_CHILDREN)
        self.assertEqual(status, 1)
        self.assertEqual(out, "")
        self.assertRegex(err, r"main\.cpp:check_version\(\d+\) : "
                              r"Not Tickboard server on other end\n$")
        self.assertEqual([d for d, _ in datagrams], [tb.hello_datagram()])
        self.assertGreaterEqual(elapsed, 5.0)
        # The wait sleeps on the socket: a client polling back to back would
        # burn about five seconds of processor time here.
        cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
        self.assertLess(cpu, 2.5)

    def test_nothing_listening(self):
        port = tb.free_udp_port()
        with tb.TempHome() as home:
            started = time.monotonic()
            status, out, err = tb.run_client(home, ["-p", str(port), "-c", "flush"])
            elapsed = time.monotonic() - started
        self.assertEqual(status, 1)
        self.assertGreaterEqual(elapsed, 5.0)
        self.assertTrue(err.endswith("Not Tickboard server on other end\n"), err)

    def test_late_reply_is_taken_as_soon_as_it_comes(self):
        # The server answers after half a second: the client must neither
        # wait out the whole five seconds nor give up before the reply.
        server = FakeServer(None)
        try:
            with tb.TempHome() as home:
                proc = subprocess.Popen([tb.CLIENT, "-p", str(server.port), "-c", "flush"],
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                        env=home.env(), cwd=home.path)
                server.sock.settimeout(30)
                hello, addr = server.sock.recvfrom(4096)
                time.sleep(0.5)
                server.sock.sendto(GOOD_REPLY, addr)
                answered = time.monotonic()
                command, _ = server.sock.recvfrom(4096)
                delay = time.monotonic() - answered
                proc.communicate(timeout=30)
        finally:
            server.close()
        self.assertEqual(proc.returncode, 0)
        self.assertEqual(hello, tb.hello_datagram())
        self.assertEqual(command, b"flush\0")
        self.assertLess(delay, 2.5)


if __name__ == "__main__":
    unittest.main()
