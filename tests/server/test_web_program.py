"""tickboard_server's web server over plain HTTP: how it is turned on, its
port and address, /values against get, POST /command against the datagram,
the Server-Sent Events stream, the pages, and every request it must refuse
with nothing done."""
import json
import os
import socket
import sys
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "harness"))
import tbharness as tb  # noqa: E402

GAME = """[tickboard_game]
counter_count = 2
timer_count = 2

[counter_0]
name = score
window_title = Score
font = DejaVuSans.ttf
bg_colour = 0x123456
current_counter = 5

[counter_1]
name = lives
window_title = Lives
font = DejaVuSansMono.ttf
current_counter = -3

[timer_0]
name = clock
window_title = Clock
font = DejaVuSans.ttf
current_time = 90000

[timer_1]
name = cd
window_title = Countdown
font = DejaVuSans.ttf
countdown = 300000
"""

COMMAND = {"X-Tickboard": "1"}


def udp_get(port, name):
    """The get answer over UDP, without its NUL."""
    reply = tb.exchange(port, "get|" + name, timeout=10.0)
    if reply is None:
        raise AssertionError("no answer to get|%s" % name)
    return reply.rstrip(b"\0").decode()


def post(port, body, **kw):
    headers = dict(COMMAND)
    headers.update(kw.pop("headers", {}))
    return tb.http(port, "POST", "/command", body=body, headers=headers, **kw)


class WebServerCase(unittest.TestCase):
    def start(self, home, args=(), wait=True):
        udp, web = tb.free_udp_port(), tb.free_tcp_port()
        server = tb.Server(home, ["-g", "demo.ini", "-f", tb.FONT_DIR, "-p", str(udp), "--http", str(web), "--live"]
                           + list(args))
        self.addCleanup(server.stop)
        if wait:
            server.wait_for(r"Listening for HTTP on")
            tb.wait_until_answering(udp)
        return server, udp, web

    def shutdown(self, server, udp):
        tb.send_udp(udp, "shutdown")
        self.assertEqual(server.wait_exit(), 0, server.stderr())


class SwitchingOnTest(WebServerCase):
    def test_off_unless_asked_and_the_command_line_wins(self):
        for settings, use_cli, listens in [
            # settings file text, --http given (with the port picked), which port listens
            (None, False, None),
            ("[tickboard_server]\nhttp = 0\n", False, None),
            ("[tickboard_server]\nhttp = {s}\n", False, "s"),
            ("[tickboard_server]\nhttp = {s}\n", True, "c"),
            ("[tickboard_server]\nhttp = {s}\n", "0", None),
        ]:
            with self.subTest(settings=settings, cli=use_cli), tb.TempHome() as home:
                home.write("demo.ini", GAME)
                ports = {"s": tb.free_tcp_port(), "c": tb.free_tcp_port()}
                if settings is not None:
                    home.write(home.settings_path(), settings.format(s=ports["s"]))
                udp = tb.free_udp_port()
                args = ["-g", "demo.ini", "-f", tb.FONT_DIR, "-p", str(udp)]
                if use_cli:
                    args += ["--http", "0" if use_cli == "0" else str(ports["c"])]
                server = tb.Server(home, args)
                self.addCleanup(server.stop)
                server.wait_listening()
                tb.wait_until_answering(udp)
                got = tb.listening_tcp_ports(server.proc.pid)
                if listens is None:
                    self.assertEqual(got, set())
                    self.assertNotIn("HTTP", server.output())
                else:
                    self.assertEqual(got, {ports[listens]})
                    status, _, _ = tb.http(ports[listens], "GET", "/values")
                    self.assertEqual(status, 200)
                self.shutdown(server, udp)

    def test_a_port_that_cannot_be_opened_ends_the_start_with_status_1(self):
        with tb.TempHome() as home, socket.socket() as taken:
            home.write("demo.ini", GAME)
            taken.bind(("127.0.0.1", 0))
            taken.listen(1)
            port = taken.getsockname()[1]
            status, out, err = tb.run_server_once(
                home, ["-g", "demo.ini", "-f", tb.FONT_DIR, "-p", str(tb.free_udp_port()), "--http", str(port)])
            self.assertEqual(status, 1, out + err)
            self.assertIn("HTTP Port Error: cannot listen on 127.0.0.1:%d: Address already in use\n" % port, out)

    def test_http_bind(self):
        with tb.TempHome() as home:
            home.write("demo.ini", GAME)
            web = tb.free_tcp_port()
            home.write(home.settings_path(), "[tickboard_server]\nhttp = %d\nhttp_bind = 300.1.2.3\n" % web)
            status, out, err = tb.run_server_once(home, ["-g", "demo.ini", "-f", tb.FONT_DIR,
                                                         "-p", str(tb.free_udp_port())])
            self.assertEqual(status, 1, out + err)
            self.assertIn('http_bind "300.1.2.3" is not an IPv4 address (port %d not opened)' % web, out)

            home.write(home.settings_path(), "[tickboard_server]\nhttp = %d\nhttp_bind = 127.0.0.2\n" % web)
            server, udp, _ = self.start(home, ["--http", str(web)])
            server.wait_for(r"Listening for HTTP on 127\.0\.0\.2:%d\n" % web)
            with self.assertRaises(ConnectionRefusedError):
                tb.http(web, "GET", "/values")
            for host, expected in [("127.0.0.2:%d" % web, 200), ("localhost:%d" % web, 200),
                                   ("127.0.0.1:%d" % web, 200), ("127.0.0.3:%d" % web, 403)]:
                status, _, _ = tb.http(web, "GET", "/values", host=host, address="127.0.0.2")
                self.assertEqual(status, expected, host)
            self.shutdown(server, udp)

            # Bound to every address: the Host may name the address the
            # connection came in on.
            web = tb.free_tcp_port()
            home.write(home.settings_path(), "[tickboard_server]\nhttp = %d\nhttp_bind = 0.0.0.0\n" % web)
            server, udp, _ = self.start(home, ["--http", str(web)])
            server.wait_for(r"Listening for HTTP on 0\.0\.0\.0:%d\n" % web)
            for address, host, expected in [("127.0.0.2", "127.0.0.2", 200), ("127.0.0.3", "127.0.0.3", 200),
                                            ("127.0.0.2", "localhost", 200), ("127.0.0.2", "127.0.0.3", 403),
                                            ("127.0.0.2", "0.0.0.0", 403), ("127.0.0.1", "example.com", 403)]:
                status, _, _ = tb.http(web, "GET", "/values", host="%s:%d" % (host, web), address=address)
                self.assertEqual(status, expected, (address, host))
            self.shutdown(server, udp)


class ValuesAndCommandsTest(WebServerCase):
    def test_values_match_get_for_every_item(self):
        with tb.TempHome() as home:
            home.write("demo.ini", GAME)
            server, udp, web = self.start(home)
            for command in ("counter_set|lives|12345678901", "timer_set|cd|240500", "timer_start|clock"):
                tb.send_udp(udp, command)
            tb.sync(udp)
            before = {name: udp_get(udp, name).split() for name in ("score", "lives", "clock", "cd")}
            status, headers, body = tb.http(web, "GET", "/values")
            after = udp_get(udp, "clock").split()
            self.assertEqual(status, 200)
            self.assertEqual(headers["content-type"], "application/json; charset=utf-8")
            values = {v["name"]: v for v in json.loads(body)}
            self.assertEqual(sorted(values), ["cd", "clock", "lives", "score"])
            for name in ("score", "lives"):
                kind, got_name, value = before[name]
                self.assertEqual(values[name], {"name": got_name, "kind": kind, "value": int(value)})
            # Stopped countdown: get gives ticks, state and time left.
            kind, _, ticks, state, left = before["cd"]
            self.assertEqual(values["cd"], {"name": "cd", "kind": kind, "value": int(ticks), "state": state,
                                            "left": int(left)})
            self.assertEqual(values["cd"]["left"], 59500)
            # The running timer moves on between the answers.
            clock = values["clock"]
            self.assertEqual((clock["kind"], clock["state"], clock["left"]), ("timer", "running", None))
            self.assertEqual((before["clock"][3], after[3]), ("running", "running"))
            self.assertLessEqual(int(before["clock"][2]), clock["value"])
            self.assertLessEqual(clock["value"], int(after[2]))
            self.shutdown(server, udp)

    def test_post_command_acts_as_the_datagram_would(self):
        with tb.TempHome() as home:
            game = home.write("demo.ini", GAME)
            server, udp, web = self.start(home)
            cases = [
                # body, status, answer
                ("counter_add|score|10", 204, b""),
                ("get|score", 200, b"counter score 15\n"),
                ("counter_inc|score\r\nanything after the line end", 204, b""),
                ("hello", 200, b"TICKBOARD:0.1\n"),
                ("nonsense", 204, b""),
                ("counter_inc|nobody", 204, b""),
                ("get|nobody", 200, b"unknown nobody\n"),
                ("timer_set|cd|299001", 204, b""),
                ("get|cd", 200, b"timer cd 299001 stopped 999\n"),
                ("flush", 204, b""),
            ]
            for body, status, answer in cases:
                with self.subTest(body=body):
                    got_status, headers, got = post(web, body)
                    self.assertEqual((got_status, got), (status, answer))
                    if status == 200:
                        self.assertEqual(headers["content-type"], "text/plain; charset=utf-8")
            self.assertEqual(tb.read_values(game)["counter_0"]["current_counter"], 16)
            self.assertEqual(udp_get(udp, "score"), "counter score 16\n")
            self.assertEqual(post(web, "shutdown")[0], 204)
            self.assertEqual(server.wait_exit(), 0, server.stderr())

    def test_accepted_hosts_origins_and_the_largest_body(self):
        with tb.TempHome() as home:
            home.write("demo.ini", GAME)
            server, udp, web = self.start(home)
            longest = "counter_inc|score\n".ljust(128, "x")
            cases = [
                dict(host="localhost:%d" % web),
                dict(host="LocalHost:%d" % web),
                dict(host="127.0.0.1:%d" % web),
                dict(headers={"Origin": "http://127.0.0.1:%d" % web}),
                dict(body=longest),
            ]
            for n, case in enumerate(cases, 1):
                with self.subTest(case=case):
                    body = case.pop("body", "counter_inc|score")
                    self.assertEqual(post(web, body, **case)[0], 204)
                    self.assertEqual(udp_get(udp, "score"), "counter score %d\n" % (5 + n))
            self.shutdown(server, udp)


class RefusalTest(WebServerCase):
    def refused_requests(self, web):
        """(what, method, path, body, headers, host, status): each would
        increment score if it were let through."""
        inc = "counter_inc|score"
        oversized = "counter_inc|score\n".ljust(129, "x")
        chunked = b"%x\r\n%s\r\n0\r\n\r\n" % (len(oversized), oversized.encode())
        return [
            ("no header", "POST", "/command", inc, {}, None, 403),
            ("header 0", "POST", "/command", inc, {"X-Tickboard": "0"}, None, 403),
            ("header yes", "POST", "/command", inc, {"X-Tickboard": "yes"}, None, 403),
            ("foreign host", "POST", "/command", inc, COMMAND, "evil.example:%d" % web, 403),
            ("rebound name", "POST", "/command", inc, COMMAND, "attacker.example", 403),
            ("no port", "POST", "/command", inc, COMMAND, "localhost", 403),
            ("other port", "POST", "/command", inc, COMMAND, "127.0.0.1:%d" % (web + 1), 403),
            ("no host", "POST", "/command", inc, dict(COMMAND, Host=None), None, 403),
            ("other origin", "POST", "/command", inc, dict(COMMAND, Origin="http://evil.example"), None, 403),
            ("null origin", "POST", "/command", inc, dict(COMMAND, Origin="null"), None, 403),
            ("129 bytes", "POST", "/command", oversized, COMMAND, None, 413),
            ("129 bytes chunked", "POST", "/command", chunked,
             dict(COMMAND, **{"Transfer-Encoding": "chunked", "Content-Length": None}), None, 413),
            ("GET", "GET", "/command", None, COMMAND, None, 405),
            ("PUT", "PUT", "/command", inc, COMMAND, None, 405),
            ("values, foreign host", "GET", "/values", None, {}, "evil.example:%d" % web, 403),
            ("page, foreign host", "GET", "/control", None, {}, "evil.example:%d" % web, 403),
        ]

    def test_each_refusal_does_nothing(self):
        with tb.TempHome() as home:
            game = home.write("demo.ini", GAME)
            server, udp, web = self.start(home, ["--debug"])
            for what, method, path, body, headers, host, status in self.refused_requests(web):
                with self.subTest(what=what):
                    got, response_headers, text = tb.http(web, method, path, body=body, headers=headers, host=host)
                    self.assertEqual(got, status, text)
                    # Why, in words; no cross-origin permission, no values.
                    self.assertGreater(len(text), 10)
                    self.assertNotIn("access-control-allow-origin", response_headers)
                    self.assertNotIn(b"score", text.replace(b"counter_inc|score", b""))
            # A refused request never reaches the command executor: its trace
            # would stand in the log before the refusal was answered.
            self.assertNotIn("cmd=", server.stderr())
            self.assertEqual(udp_get(udp, "score"), "counter score 5\n")
            self.shutdown(server, udp)
            self.assertEqual(tb.read_values(game)["counter_0"]["current_counter"], 5)

    def test_the_allow_list_applies_to_web_clients(self):
        for allow, allowed in (("10.0.0.0/8", False), ("127.0.0.1, 10.0.0.0/8", True)):
            with self.subTest(allow=allow), tb.TempHome() as home:
                home.write("demo.ini", GAME)
                server, udp, web = self.start(home, ["--debug", "--allow", allow], wait=False)
                server.wait_for(r"Listening for HTTP on")
                # The event stream, once let through, never ends: only its
                # refusal is asked for.
                paths = ["/", "/values", "/window/0", "/control", "/file/0", "/command"]
                paths += [] if allowed else ["/events"]
                for path in paths:
                    method = "POST" if path == "/command" else "GET"
                    body = "counter_inc|score" if method == "POST" else None
                    status, _, text = tb.http(web, method, path, body=body, headers=COMMAND)
                    if allowed:
                        self.assertIn(status, (200, 204), path)
                    else:
                        self.assertEqual((status, text), (403, b"Forbidden: 127.0.0.1 is not in the allow list\n"))
                self.assertEqual("cmd=8," in server.stderr(), allowed)
                server.stop()

    def test_paths_outside_the_shows_files_are_never_served(self):
        with tb.TempHome() as home:
            home.write("demo.ini", GAME)
            home.write("secret.txt", "root:x:0:0 the secret\n")
            server, udp, web = self.start(home)
            status, headers, font = tb.http(web, "GET", "/file/0")
            self.assertEqual((status, headers["content-type"]), (200, "font/ttf"))
            with open(tb.FONT, "rb") as f:
                self.assertEqual(font, f.read())
            status, _, mono = tb.http(web, "GET", "/file/1")
            with open(tb.MONO_FONT, "rb") as f:
                self.assertEqual((status, mono), (200, f.read()))
            for path in ["/file/2", "/file/00", "/file/-1", "/file/1x", "/file/0/", "/file/",
                         "/file/../secret.txt", "/file/0/../../secret.txt", "/../secret.txt", "/secret.txt",
                         "/%2e%2e/secret.txt", "/file/%2e%2e%2fsecret.txt", "/file/..%2f..%2fetc%2fpasswd",
                         "/..%5csecret.txt", "//etc/passwd", "/etc/passwd",
                         "/demo.ini", "/window/../file/0", "/window/4", "/window/01", "/window/-0",
                         "/window/0/../../secret.txt", "/file/" + tb.FONT, "/file/0" + "/x" * 300]:
                with self.subTest(path=path):
                    status, _, body = tb.http(web, "GET", path)
                    self.assertIn(status, (400, 404), body[:200])
                    self.assertNotIn(b"root:", body)
                    self.assertNotIn(b"counter_count", body)
                    self.assertLess(len(body), 1000)
            self.shutdown(server, udp)


class EventsAndPagesTest(WebServerCase):
    def test_events_give_every_text_then_each_change(self):
        with tb.TempHome() as home:
            home.write("demo.ini", GAME)
            server, udp, web = self.start(home)
            with socket.create_connection(("127.0.0.1", web), timeout=10) as s:
                s.sendall(b"GET /events HTTP/1.1\r\nHost: 127.0.0.1:%d\r\n\r\n" % web)
                reader = EventReader(s)
                head = reader.until(b"\r\n\r\n")
                self.assertTrue(head.startswith(b"HTTP/1.1 200"), head)
                self.assertIn(b"text/event-stream", head)
                texts = {}
                while len(texts) < 4:
                    event = reader.event()
                    texts[event["item"]] = event["text"]
                self.assertEqual(sorted(texts.values()), sorted([" 5", "-3", "00 00:01:30", "00 00:05:00"]))
                score = [k for k, v in texts.items() if v == " 5"][0]
                tb.send_udp(udp, "counter_add|score|1234")
                self.assertEqual(reader.event(), {"item": score, "text": " 1239"})
                self.assertEqual(post(web, "counter_add|score|-1246")[0], 204)
                self.assertEqual(reader.event(), {"item": score, "text": "-7"})
            self.shutdown(server, udp)

    def test_index_and_window_pages(self):
        with tb.TempHome() as home:
            home.write("demo.ini", GAME)
            server, udp, web = self.start(home)
            status, headers, index = tb.http(web, "GET", "/", host="localhost:%d" % web)
            self.assertEqual((status, headers["content-type"]), (200, "text/html; charset=utf-8"))
            index = index.decode()
            titles = ["Clock", "Countdown", "Score", "Lives"]
            for n, title in enumerate(titles):
                address = "http://localhost:%d/window/%d" % (web, n)
                self.assertIn("<h2>%s</h2>" % title, index)
                self.assertIn(address, index)
                self.assertIn(address + "?transparent=1", index)
                status, _, page = tb.http(web, "GET", "/window/%d" % n)
                self.assertEqual(status, 200)
                page = page.decode()
                self.assertIn("<title>%s</title>" % title, page)
                self.assertIn("@font-face{font-family:f", page)
                # The size the list gives is the page's size.
                size = index.split("<h2>%s</h2>" % title)[1].split("<b>")[1].split("</b>")[0]
                width, height = (int(v) for v in size.split(" &times; "))
                self.assertIn("#w{position:relative;overflow:hidden;width:%dpx;height:%dpx;" % (width, height), page)
                self.assertGreater(width, 10)
            self.assertIn("http://localhost:%d/control" % web, index)
            _, _, opaque = tb.http(web, "GET", "/window/2")
            _, _, clear = tb.http(web, "GET", "/window/2?transparent=1")
            self.assertIn(b";background:#123456}", opaque)
            self.assertIn(b";background:transparent}", clear)
            self.assertNotIn(b"#123456", clear)
            status, _, control = tb.http(web, "GET", "/control")
            self.assertEqual(status, 200)
            for command in (b"counter_inc|score", b"counter_dec|lives", b"counter_clear|score",
                            b"timer_toggle|clock", b"timer_reset|cd"):
                self.assertIn(b'data-cmd="' + command + b'"', control)
            self.shutdown(server, udp)


class EventReader:
    """Reads a chunked text/event-stream from a socket."""

    def __init__(self, sock):
        self.sock = sock
        self.raw = b""
        self.text = b""  # the stream with the chunk framing taken off

    def _more(self, deadline):
        if time.monotonic() > deadline:
            raise AssertionError("nothing more within the time; got %r" % (self.raw + self.text))
        self.sock.settimeout(max(0.1, deadline - time.monotonic()))
        chunk = self.sock.recv(4096)
        if not chunk:
            raise AssertionError("the stream ended; got %r" % (self.raw + self.text))
        self.raw += chunk

    def until(self, mark, timeout=10.0):
        """The raw bytes up to and including mark (for the head)."""
        deadline = time.monotonic() + timeout
        while mark not in self.raw:
            self._more(deadline)
        head, self.raw = self.raw.split(mark, 1)
        return head + mark

    def event(self, timeout=10.0):
        """The next data event's JSON (retry lines skipped)."""
        deadline = time.monotonic() + timeout
        while True:
            while b"\n\n" in self.text:
                block, self.text = self.text.split(b"\n\n", 1)
                for line in block.split(b"\n"):
                    if line.startswith(b"data: "):
                        return json.loads(line[6:])
            # One chunk: its size in hexadecimal, CR LF, the bytes, CR LF.
            while b"\r\n" not in self.raw:
                self._more(deadline)
            size = int(self.raw.split(b"\r\n", 1)[0], 16)
            while len(self.raw.split(b"\r\n", 1)[1]) < size + 2:
                self._more(deadline)
            body = self.raw.split(b"\r\n", 1)[1]
            self.text += body[:size]
            self.raw = body[size + 2:]


if __name__ == "__main__":
    unittest.main()
