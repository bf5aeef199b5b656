"""Hostile datagrams against a running server on the example show: random
bytes, NULs and line ends in every position, runs of "|", long names, long
and signed numbers, and every command word in every argument form. A model
of the receive step and the parser says which of them are well-formed and
what they do; afterwards well-formed and malformed "get" datagrams must be
answered exactly when well-formed, with the values the model holds, the
server must still answer hello, and the game file saved by "flush" must hold
exactly the counter and timer values the model implies, with every comment
of the original file.
"""
import os
import random
import re
import socket
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import robust_util as ru  # noqa: E402
from robust_util import tb  # noqa: E402

# The example show's items: name -> group.
COUNTERS = {"deaths": "counter_0", "coins": "gamebar_0_counter_0", "lives": "gamebar_0_counter_1"}
TIMERS = {"runtime": "timer_0", "starting": "timer_1", "level_time": "gamebar_0_timer_0"}
START_COUNTERS = {"deaths": 0, "coins": 0, "lives": 3}
START_TIMERS = {"runtime": 0, "starting": 0, "level_time": 0}
# Countdown timers: name -> milliseconds they count down from.
COUNTDOWNS = {"starting": 300000}

# Argument forms: 0 the word alone, 1 word|NAME, 2 word|NAME|NUMBER,
# 3 word|NAME|NUMBER|NUMBER (numbers wrap round), 4 word|NAME|DELTA,
# 5 word|NAME|MILLISECONDS (both strict), 6 word|NAME of any item or none.
# word -> (argument form, names a timer)
WORDS = {
    "shutdown": (0, False), "hello": (0, False), "flush": (0, False),
    "stop_all_timers": (0, False), "start_all_timers": (0, False),
    "timer_start": (1, True), "timer_stop": (1, True),
    "counter_inc": (1, False), "counter_dec": (1, False), "counter_clear": (1, False),
    "counter_set": (2, False), "counter_set_random": (3, False),
    "timer_reset": (1, True), "timer_set": (5, True), "timer_toggle": (1, True),
    "counter_add": (4, False), "get": (6, False),
}
# Well-formed commands the test must not send: they would end the server,
# start timers (whose values then depend on time) or draw random numbers.
UNPREDICTABLE = {"shutdown", "start_all_timers", "timer_start", "timer_toggle"}

MASK = (1 << 64) - 1
INT64_MAX = (1 << 63) - 1
DIGITS = b"0123456789"
# Replies go back in the packet that brought the request: 128 bytes at most.
DATAGRAM_SIZE = 128
HELLO_REPLY = b"TICKBOARD:0.1\n\x00"


def read_number(text, pos):
    value = 0
    while pos < len(text) and text[pos] in DIGITS:
        value = (value * 10 + text[pos] - 48) & MASK
        pos += 1
    return value, pos


def read_strict(text, most):
    """Digits only, at least one, at most `most`: the value, else None."""
    if not text or any(c not in DIGITS for c in text):
        return None
    value = int(text)
    return value if value <= most else None


def read_delta(text):
    """An optional sign, then digits; within signed 64-bit, else None."""
    sign = text[:1]
    digits = text[1:] if sign in (b"+", b"-") else text
    value = read_strict(digits, INT64_MAX + 1 if sign == b"-" else INT64_MAX)
    if value is None:
        return None
    return -value if sign == b"-" else value


def parse(payload):
    """What the server makes of one datagram: None when it is ignored, else
    (word, name, val1, val2) of a well-formed command."""
    text = payload[:255].split(b"\0", 1)[0]
    text = text.split(b"\r", 1)[0].split(b"\n", 1)[0]
    pieces = text.split(b"|", 2)
    word = pieces[0].decode("latin-1")
    if word not in WORDS:
        return None
    form, is_timer = WORDS[word]
    name = pieces[1].decode("latin-1") if len(pieces) > 1 else None
    value = pieces[2] if len(pieces) > 2 else None
    if form == 0:
        return (word, None, None, None) if name is None else None
    if form == 6:
        # Any name but an empty one; an unknown name is still answered.
        return (word, name, None, None) if name and value is None else None
    if name is None or name not in (TIMERS if is_timer else COUNTERS):
        return None
    if form == 1:
        return (word, name, None, None) if value is None else None
    if value is None:
        return None
    if form in (4, 5):
        v1 = read_delta(value) if form == 4 else read_strict(value, INT64_MAX)
        return None if v1 is None else (word, name, v1, None)
    v1, end = read_number(value, 0)
    if form == 2:
        return (word, name, v1, None) if end == len(value) else None
    if end == len(value) or value[end:end + 1] != b"|":
        return None
    v2, end = read_number(value, end + 1)
    return (word, name, v1, v2) if end == len(value) else None


class Model:
    """The counters and timers as the well-formed commands leave them.
    Timers never run here, so their elapsed time only changes by command."""

    def __init__(self):
        self.counters = dict(START_COUNTERS)
        self.timers = dict(START_TIMERS)

    def sendable(self, command):
        if command is None:
            return True
        word, _, v1, v2 = command
        if word in UNPREDICTABLE:
            return False
        # A random draw only happens with both bounds in 0..2147483647.
        return not (word == "counter_set_random" and v1 <= 0x7FFFFFFF and v2 <= 0x7FFFFFFF)

    def apply(self, command):
        if command is None:
            return
        word, name, v1, _ = command
        if word == "counter_inc":
            self.counters[name] = (self.counters[name] + 1) & MASK
        elif word == "counter_dec":
            self.counters[name] = (self.counters[name] - 1) & MASK
        elif word == "counter_set":
            self.counters[name] = v1
        elif word == "counter_clear":
            self.counters[name] = 0
        elif word == "counter_add":
            self.counters[name] = (self.counters[name] + v1) & MASK
        elif word == "timer_reset":
            self.timers[name] = 0
        elif word == "timer_set":
            self.timers[name] = v1

    def answer(self, command):
        """The datagram the server sends back for a command, or None."""
        if command is None or command[0] != "get":
            return None
        name = command[1]
        if name in self.counters:
            value = self.counters[name]
            text = "counter %s %d\n" % (name, value - (1 << 64) if value >> 63 else value)
        elif name in self.timers:
            elapsed = self.timers[name]
            text = "timer %s %d stopped" % (name, elapsed)
            if name in COUNTDOWNS:
                text += " %d" % max(COUNTDOWNS[name] - elapsed, 0)
            text += "\n"
        else:
            text = "unknown %s\n" % name
        reply = text.encode("latin-1") + b"\0"
        return reply if len(reply) <= DATAGRAM_SIZE else None


def wrong_forms():
    """Every command word alone and with every argument form after it: a
    name of the right kind, of the wrong kind, of no item, an empty one, and
    value texts of each form."""
    out = []
    for word, (form, is_timer) in WORDS.items():
        if word == "shutdown":
            continue
        right, wrong = ("runtime", "deaths") if is_timer else ("deaths", "runtime")
        out += [word, word + "|" + right, word + "|" + wrong, word + "|nosuch", word + "|",
                " " + word, word.upper()]
        out += [word + "|" + right + tail for tail in ("|", "|7", "|7|8", "|7|8|", "|x", "||7")]
        if form in (2, 4, 5):
            out += [word + "|" + right + tail for tail in ("|+7", "|-7", "|+", "|-", "|07", "|9223372036854775808")]
    return [s.encode("latin-1") for s in out]


def hostile_datagrams(rng):
    data = []
    # Random bytes, 0 to 128 of them.
    data += [bytes(rng.randrange(256) for _ in range(rng.randrange(129))) for _ in range(40)]
    # Random bytes that start like a command, so they reach the argument checks.
    for word in WORDS:
        data.append(word.encode() + b"|" + bytes(rng.randrange(256) for _ in range(rng.randrange(40))))
    # A NUL, a lone CR and a lone LF in every position of a command.
    base = b"counter_set|lives|123"
    for i in range(len(base) + 1):
        data.append(base[:i] + b"\0" + base[i:])
    for i in (0, 5, 12, 17, 18, 21):
        data += [base[:i] + b"\r" + base[i:], base[:i] + b"\n" + base[i:]]
    # The strict readers, at some positions each: a cut must end them cleanly.
    for base in (b"counter_add|deaths|-42", b"timer_set|starting|1234"):
        for i in rng.sample(range(len(base) + 1), 8):
            data += [base[:i] + b"\0" + base[i:], base[:i] + rng.choice((b"\r", b"\n")) + base[i:]]
    data += [b"\r", b"\n", b"\0", b"\r\n", b"\n\r", b"\0" * 128]
    # Runs of "|".
    for k in (1, 2, 3, 50, 128):
        data += [b"|" * k, b"counter_inc" + b"|" * k, b"counter_set|coins" + b"|" * k]
    # Names of 100 characters.
    data += [b"counter_inc|" + b"d" * 100, b"timer_stop|" + b"r" * 100,
             b"counter_set|" + bytes(rng.randrange(33, 127) for _ in range(100)) + b"|1"]
    # 20 to 40 digit numbers: set wraps them; random refuses bounds this big.
    for n in range(20, 41, 2):
        digits = str(rng.randrange(10 ** (n - 1), 10 ** n)).encode()
        data.append(b"counter_set|coins|" + digits)
        data.append(b"counter_set_random|lives|" + digits + b"|" + digits)
    data.append(b"counter_set|deaths|18446744073709551615")
    data.append(b"counter_set|deaths|18446744073709551616")
    # Numbers with signs and blanks.
    for v in (b"-5", b"+5", b" 5", b"5 ", b"- 5", b"5-", b"0x10", b"5\t", b"1e3"):
        data.append(b"counter_set|lives|" + v)
        data.append(b"counter_set_random|lives|1|" + v)
    # Deltas and milliseconds of 1 to 25 digits, with or without a sign,
    # now and then with a stray character inside: the strict readers take
    # them only within 64 bits and without the stray.
    for _ in range(30):
        text = rng.choice(("", "", "+", "-")) + "".join(rng.choice("0123456789") for _ in range(rng.randrange(1, 26)))
        if rng.random() < 0.25:
            pos = rng.randrange(len(text) + 1)
            text = text[:pos] + rng.choice(" x-+|\t.") + text[pos:]
        data.append(("counter_add|%s|%s" % (rng.choice(list(COUNTERS)), text)).encode())
        data.append(("timer_set|%s|%s" % (rng.choice(list(TIMERS)), text)).encode())
    # Both ends of the ranges, one past them, and empty or doubled signs.
    for v in (b"9223372036854775807", b"9223372036854775808", b"-9223372036854775808", b"-9223372036854775809",
              b"+9223372036854775807", b"+9223372036854775808", b"18446744073709551616", b"0", b"-0", b"+0",
              b"00000000000000000000000042", b"", b"+", b"-", b"--1", b"+-1", b"-+1", b" 1", b"1 ", b"0x10", b"1e3",
              b"1|2"):
        data.append(b"counter_add|coins|" + v)
        data.append(b"timer_set|level_time|" + v)
    data += [b"timer_reset|" + name.encode() for name in TIMERS]
    data += wrong_forms()
    # Longer than a datagram may be: the kernel keeps it whole, the server
    # reads only its first 128 bytes.
    data.append(b"counter_inc|deaths" + b"\0" * 200)
    rng.shuffle(data)
    return data


def get_datagrams():
    """get in well-formed and malformed forms, between commands that move
    what it reports: a negative counter, a countdown with time left and one
    past its end."""
    def gets(names):
        return [b"get|" + name.encode("latin-1") for name in names]
    items = list(COUNTERS) + list(TIMERS)
    data = gets(items)
    data += gets(["nosuch", "Deaths", " deaths", "deaths ", "x" * 118, "x" * 119, "\xff\x80"])
    data += [b"get", b"get|", b"get||", b"get|deaths|", b"get|deaths|1", b"get|starting|", b"get|||deaths",
             b"GET|deaths", b" get|deaths", b"get |deaths", b"get\0|deaths", b"get|\ndeaths", b"get|\rdeaths",
             b"get|deaths\r\n", b"get|starting\n|1", b"get|dea\0ths", b"get|lives" + b"\0" * 200]
    data += [b"counter_set|lives|18446744073709551615", b"counter_add|coins|-9223372036854775808",
             b"counter_add|deaths|+17", b"timer_set|starting|240000", b"timer_set|runtime|9223372036854775807",
             b"timer_reset|level_time"]
    data += gets(items)
    data += [b"timer_set|starting|300001", b"get|starting", b"timer_set|starting|300000", b"get|starting",
             b"timer_reset|starting", b"get|starting"]
    return data


def answers_before_hello(sock, port, payloads):
    """Sends the payloads, then hello, from one socket; returns the datagrams
    that came back before hello's reply."""
    for payload in payloads:
        sock.sendto(payload, ("127.0.0.1", port))
    sock.sendto(b"hello", ("127.0.0.1", port))
    got = []
    while True:
        data, _ = sock.recvfrom(2048)
        if data == HELLO_REPLY:
            return got
        got.append(data)


def comments(text):
    return [line for line in text.splitlines() if line.lstrip().startswith("#")]


class HostileDatagrams(unittest.TestCase):
    def test_server_survives_and_keeps_exactly_the_implied_values(self):
        rng = random.Random(20261216)
        data = hostile_datagrams(rng)
        model = Model()
        with tb.TempHome() as home:
            game = ru.copy_demo(home)
            original_comments = comments(tb.read_text(game))
            port = tb.free_udp_port()
            # With the debug trace every datagram that reaches command
            # execution leaves one line: proof that none was dropped.
            server = tb.Server(home, ["-g", game, "-p", str(port), "--debug"])
            try:
                server.wait_listening(60)
                tb.wait_until_answering(port, 60)
                sent = well_formed = hellos = 0
                words = set()
                for payload in data:
                    command = parse(payload[:DATAGRAM_SIZE])
                    if not model.sendable(command):
                        continue
                    tb.send_udp(port, payload)
                    model.apply(command)
                    sent += 1
                    well_formed += command is not None
                    hellos += command is not None and command[0] == "hello"
                    if command is not None:
                        words.add(command[0])
                    # The server takes one datagram per frame; never let
                    # more than a few wait in the socket's queue.
                    if sent % 8 == 0:
                        tb.sync(port)
                tb.sync(port)
                self.assertGreater(well_formed, 35)
                self.assertGreater(sent - well_formed, 150)
                self.assertEqual(words, set(WORDS) - UNPREDICTABLE)
                # get answers the sender exactly when well-formed, in the
                # order asked; a hello after every few requests bounds the
                # wait and keeps the queue short.
                answered = 0
                requests = get_datagrams()
                with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as sock:
                    sock.settimeout(20.0)
                    for first in range(0, len(requests), 6):
                        batch = requests[first:first + 6]
                        expected = []
                        for payload in batch:
                            command = parse(payload[:DATAGRAM_SIZE])
                            self.assertTrue(model.sendable(command), payload)
                            model.apply(command)
                            if model.answer(command) is not None:
                                expected.append(model.answer(command))
                        self.assertEqual(answers_before_hello(sock, port, batch), expected, batch)
                        sent += len(batch)
                        answered += len(expected)
                self.assertGreater(answered, 20)
                self.assertEqual(tb.exchange(port, tb.hello_datagram()), b"TICKBOARD:0.1\n\x00")
                tb.send_udp(port, "flush")
                tb.sync(port)
                saved = tb.read_text(game)
                for name, group in COUNTERS.items():
                    self.assertEqual(tb.stored(saved, group, "current_counter"),
                                     "0x%X" % model.counters[name], "%s in\n%s" % (name, saved))
                for name, group in TIMERS.items():
                    self.assertEqual(tb.stored(saved, group, "current_time"),
                                     "0x%X" % model.timers[name], "%s in\n%s" % (name, saved))
                self.assertEqual(comments(saved), original_comments)
                self.assertIsNone(server.proc.poll())
                traces = len(re.findall(r"process_command\(\d+\) : cmd=", server.stderr()))
                self.assertEqual(traces, sent - hellos + 1, "one trace per datagram and the flush")
            finally:
                server.stop()
            self.assertEqual(ru.findings(server.stderr()), [], server.stderr())


if __name__ == "__main__":
    unittest.main()
