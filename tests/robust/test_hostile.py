"""Hostile datagrams against a running server on the example show: random
bytes, NULs and line ends in every position, runs of "|", long names, long
and signed numbers, and every command word in every argument form. A model
of the receive step and the parser says which of them are well-formed and
what they do; afterwards the server must still answer hello, and the game
file saved by "flush" must hold exactly the counter and timer values the
model implies, with every comment of the original file.
"""
import os
import random
import re
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import robust_util as ru  # noqa: E402
from robust_util import tb  # noqa: E402

# The example show's items: name -> group.
COUNTERS = {"deaths": "counter_0", "coins": "gamebar_0_counter_0", "lives": "gamebar_0_counter_1"}
TIMERS = {"runtime": "timer_0", "level_time": "gamebar_0_timer_0"}
START_COUNTERS = {"deaths": 0, "coins": 0, "lives": 3}

# word -> (argument form, names a timer)
WORDS = {
    "shutdown": (0, False), "hello": (0, False), "flush": (0, False),
    "stop_all_timers": (0, False), "start_all_timers": (0, False),
    "timer_start": (1, True), "timer_stop": (1, True),
    "counter_inc": (1, False), "counter_dec": (1, False), "counter_clear": (1, False),
    "counter_set": (2, False), "counter_set_random": (3, False),
}
# Well-formed commands the test must not send: they would end the server,
# start timers (whose values then depend on time) or draw random numbers.
UNPREDICTABLE = {"shutdown", "start_all_timers", "timer_start"}

MASK = (1 << 64) - 1
DIGITS = b"0123456789"


def read_number(text, pos):
    value = 0
    while pos < len(text) and text[pos] in DIGITS:
        value = (value * 10 + text[pos] - 48) & MASK
        pos += 1
    return value, pos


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
    if name is None or name not in (TIMERS if is_timer else COUNTERS):
        return None
    if form == 1:
        return (word, name, None, None) if value is None else None
    if value is None:
        return None
    v1, end = read_number(value, 0)
    if form == 2:
        return (word, name, v1, None) if end == len(value) else None
    if end == len(value) or value[end:end + 1] != b"|":
        return None
    v2, end = read_number(value, end + 1)
    return (word, name, v1, v2) if end == len(value) else None


class Model:
    """The counters as the well-formed commands leave them."""

    def __init__(self):
        self.counters = dict(START_COUNTERS)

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


def wrong_forms():
    """Every command word alone and with every argument form after it: a
    name of the right kind, of the wrong kind, of no item, an empty one, and
    value texts of each form."""
    out = []
    for word, (_, is_timer) in WORDS.items():
        if word == "shutdown":
            continue
        right, wrong = ("runtime", "deaths") if is_timer else ("deaths", "runtime")
        out += [word, word + "|" + right, word + "|" + wrong, word + "|nosuch", word + "|",
                " " + word, word.upper()]
        out += [word + "|" + right + tail for tail in ("|", "|7", "|7|8", "|7|8|", "|x", "||7")]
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
    data += wrong_forms()
    # Longer than a datagram may be: the kernel keeps it whole, the server
    # reads only its first 128 bytes.
    data.append(b"counter_inc|deaths" + b"\0" * 200)
    rng.shuffle(data)
    return data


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
                for payload in data:
                    command = parse(payload[:128])
                    if not model.sendable(command):
                        continue
                    tb.send_udp(port, payload)
                    model.apply(command)
                    sent += 1
                    well_formed += command is not None
                    hellos += command is not None and command[0] == "hello"
                    # The server takes one datagram per frame; never let
                    # more than a few wait in the socket's queue.
                    if sent % 8 == 0:
                        tb.sync(port)
                tb.sync(port)
                self.assertGreater(well_formed, 35)
                self.assertGreater(sent - well_formed, 150)
                self.assertEqual(tb.exchange(port, tb.hello_datagram()), b"TICKBOARD:0.1\n\x00")
                tb.send_udp(port, "flush")
                tb.sync(port)
                saved = tb.read_text(game)
                for name, group in COUNTERS.items():
                    self.assertEqual(tb.stored(saved, group, "current_counter"),
                                     "0x%X" % model.counters[name], "%s in\n%s" % (name, saved))
                for name, group in TIMERS.items():
                    self.assertEqual(tb.stored(saved, group, "current_time"), "0x0", saved)
                self.assertEqual(comments(saved), original_comments)
                self.assertIsNone(server.proc.poll())
                traces = len(re.findall(r"process_command\(\d+\) : cmd=", server.stderr()))
                self.assertEqual(traces, sent - hellos + 1, "one trace per datagram and the flush")
            finally:
                server.stop()
            self.assertEqual(ru.findings(server.stderr()), [], server.stderr())


if __name__ == "__main__":
    unittest.main()
