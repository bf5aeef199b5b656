"""Helpers for whole-program tests: start the real programs with a private
HOME, talk UDP on 127.0.0.1, watch their output, read the values they save
and, where real windows are needed, run a virtual screen of the test's own.

The programs are found through the environment variables TICKBOARD_SERVER and
TICKBOARD_CLIENT, which CTest sets.
"""
import http.client as http_client
import os
import re
import select
import shutil
import signal
import socket
import struct
import subprocess
import tempfile
import time
import zlib

SERVER = os.environ.get("TICKBOARD_SERVER", "tickboard_server")
CLIENT = os.environ.get("TICKBOARD_CLIENT", "tickboard_client")
SOURCE_DIR = os.environ.get("TICKBOARD_SOURCE_DIR",
                            os.path.join(os.path.dirname(__file__), "..", ".."))
SANITIZED = os.environ.get("TICKBOARD_SANITIZE") == "1"
FONT_DIR = "/usr/share/fonts/truetype/dejavu"
FONT = FONT_DIR + "/DejaVuSans.ttf"
MONO_FONT = FONT_DIR + "/DejaVuSansMono.ttf"


def free_udp_port():
    """A UDP port on 127.0.0.1 that nothing is bound to right now."""
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def free_tcp_port():
    """A TCP port on 127.0.0.1 that nothing listens on right now."""
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def http(port, method, path, body=None, headers=None, host=None, timeout=10.0, address="127.0.0.1"):
    """One HTTP request to the server's web port, the path sent exactly as
    given; Host is 127.0.0.1:port unless host says otherwise (None in
    headers leaves a header out). Returns (status, {lower-case header:
    value}, body bytes)."""
    conn = http_client.HTTPConnection(address, port, timeout=timeout)
    try:
        conn.putrequest(method, path, skip_host=True, skip_accept_encoding=True)
        if host is not None or "Host" not in (headers or {}):
            conn.putheader("Host", host if host is not None else "127.0.0.1:%d" % port)
        if isinstance(body, str):
            body = body.encode("utf-8")
        sent = dict(headers or {})
        if body is not None and "Content-Length" not in sent:
            sent["Content-Length"] = str(len(body))
        for key, value in sent.items():
            if value is not None:
                conn.putheader(key, value)
        conn.endheaders(body)
        response = conn.getresponse()
        data = response.read()
        return response.status, {k.lower(): v for k, v in response.getheaders()}, data
    finally:
        conn.close()


def read_png(data):
    """(width, height, RGBA bytes) of an 8-bit RGB or RGBA PNG without
    interlacing, as browsers write their screenshots."""
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG")
    pos, idat = 8, b""
    while pos < len(data):
        size, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + size]
        pos += 12 + size
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            if depth != 8 or colour not in (2, 6) or interlace:
                raise ValueError("PNG of depth %d, colour type %d, interlace %d" % (depth, colour, interlace))
        elif kind == b"IDAT":
            idat += body
    step = 4 if colour == 6 else 3
    raw = zlib.decompress(idat)
    stride = width * step
    prev = bytearray(stride)
    out = bytearray()
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for x in range(stride):
            a = line[x - step] if x >= step else 0
            b = prev[x]
            c = prev[x - step] if x >= step else 0
            if kind == 1:
                line[x] = (line[x] + a) & 255
            elif kind == 2:
                line[x] = (line[x] + b) & 255
            elif kind == 3:
                line[x] = (line[x] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[x] = (line[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        out += line
        prev = line
    if step == 3:
        rgba = bytearray(width * height * 4)
        for k in range(3):
            rgba[k::4] = out[k::3]
        rgba[3::4] = b"\xff" * (width * height)
        out = rgba
    return width, height, bytes(out)


def write_png(path, width, height, rgb):
    """Writes an opaque PNG of one colour (0xRRGGBB)."""
    row = b"\0" + bytes([(rgb >> 16) & 255, (rgb >> 8) & 255, rgb & 255]) * width

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
                + chunk(b"IDAT", zlib.compress(row * height)) + chunk(b"IEND", b""))


def listening_tcp_ports(pid):
    """The TCP ports the process listens on (IPv4 and IPv6)."""
    inodes = set()
    for fd in os.listdir("/proc/%d/fd" % pid):
        try:
            target = os.readlink("/proc/%d/fd/%s" % (pid, fd))
        except OSError:
            continue
        if target.startswith("socket:["):
            inodes.add(target[8:-1])
    ports = set()
    for table in ("/proc/net/tcp", "/proc/net/tcp6"):
        with open(table) as f:
            for line in f.readlines()[1:]:
                fields = line.split()
                # State 0A is LISTEN.
                if fields[3] == "0A" and fields[9] in inodes:
                    ports.add(int(fields[1].rsplit(":", 1)[1], 16))
    return ports


def read_text(path):
    """The whole file as text, line ends as they are on disk."""
    with open(path, newline="") as f:
        return f.read()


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


def stored(text, group, key):
    """The value text of "key = value" in the group of a saved file, exactly
    as written; None when the group has no such line."""
    m = re.search(r"^\[%s\]\n(?:(?!\[).*\n)*?%s = (.*)$" % (re.escape(group), key), text, re.M)
    return m.group(1) if m else None


def group_text(text, name):
    """The lines of one group of a saved INI text, header included."""
    start = text.index("[%s]\n" % name)
    end = text.find("\n[", start)
    return text[start:] if end < 0 else text[start:end]


class TempHome:
    """A temporary folder used as HOME and XDG_DATA_HOME; removed on exit."""

    def __init__(self, prefix="tickboard-test-"):
        self.prefix = prefix

    def __enter__(self):
        self.path = tempfile.mkdtemp(prefix=self.prefix)
        self.data = os.path.join(self.path, ".local", "share")
        os.makedirs(self.data)
        return self

    def __exit__(self, *exc):
        shutil.rmtree(self.path, ignore_errors=True)

    def env(self, **extra):
        env = dict(os.environ)
        env["HOME"] = self.path
        env["XDG_DATA_HOME"] = self.data
        env.setdefault("SDL_VIDEODRIVER", "dummy")
        env.update(extra)
        return env

    def settings_path(self):
        return os.path.join(self.data, "PlumHarborLabs", "tickboard", "server.ini")

    def write(self, name, text):
        path = os.path.join(self.path, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", newline="") as f:
            f.write(text)
        return path


class Process:
    """A running program whose standard output and error are collected in
    files under a folder of the test's own."""

    # What stop() sends first; a program that is still there ten seconds
    # later is killed.
    STOP_SIGNAL = signal.SIGTERM

    def __init__(self, command, folder, name, env, cwd, stdin=None):
        self.name = name
        self.out_path = os.path.join(folder, "%s-%d.out" % (name, id(self)))
        self.err_path = os.path.join(folder, "%s-%d.err" % (name, id(self)))
        self._out = open(self.out_path, "wb")
        self._err = open(self.err_path, "wb")
        self.proc = subprocess.Popen(list(command), stdout=self._out, stderr=self._err, stdin=stdin, env=env,
                                     cwd=cwd)

    def stdout(self):
        with open(self.out_path, "rb") as f:
            return f.read().decode("latin-1")

    def stderr(self):
        with open(self.err_path, "rb") as f:
            return f.read().decode("latin-1")

    def output(self):
        """Standard output followed by standard error."""
        return self.stdout() + self.stderr()

    def _stream(self, stream):
        return {"stderr": self.stderr, "stdout": self.stdout, "both": self.output}[stream]()

    def wait_for(self, pattern, timeout=20.0, stream="stderr"):
        """Waits until the pattern appears in the stream ("stderr",
        "stdout" or "both"); returns the match. Fails when the process ends
        first or the time runs out."""
        deadline = time.monotonic() + timeout
        rx = re.compile(pattern)
        while time.monotonic() < deadline:
            m = rx.search(self._stream(stream))
            if m:
                return m
            if self.proc.poll() is not None:
                m = rx.search(self._stream(stream))
                if m:
                    return m
                raise AssertionError("%s ended (status %s) before %r appeared;\n"
                                     "stdout:\n%s\nstderr:\n%s" % (
                                         self.name, self.proc.returncode, pattern,
                                         self.stdout(), self.stderr()))
            time.sleep(0.05)
        raise AssertionError("%r did not appear within %.0f s;\nstdout:\n%s\nstderr:\n%s"
                             % (pattern, timeout, self.stdout(), self.stderr()))

    def wait_exit(self, timeout=20.0):
        try:
            return self.proc.wait(timeout)
        finally:
            self._out.close()
            self._err.close()

    def stop(self):
        """Ends the process if it still runs (used in clean-up)."""
        if self.proc.poll() is None:
            self.proc.send_signal(self.STOP_SIGNAL)
            try:
                self.proc.wait(10)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        self._out.close()
        self._err.close()


class Server(Process):
    """A running tickboard_server, its output collected under the temporary
    home."""

    def __init__(self, home, args, env=None, cwd=None):
        self.home = home
        super().__init__([SERVER] + list(args), home.path, "server", env or home.env(), cwd or home.path)

    def wait_listening(self, timeout=30.0):
        return self.wait_for(r"Listening for UDP on", timeout)


def send_udp(port, payload, host="127.0.0.1"):
    """Sends one datagram from a fresh socket."""
    if isinstance(payload, str):
        payload = payload.encode("latin-1")
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
        s.sendto(payload, (host, port))


def exchange(port, payload, timeout=3.0, host="127.0.0.1"):
    """Sends one datagram and returns the first reply, or None."""
    if isinstance(payload, str):
        payload = payload.encode("latin-1")
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
        s.settimeout(timeout)
        s.sendto(payload, (host, port))
        try:
            data, _ = s.recvfrom(2048)
            return data
        except socket.timeout:
            return None


def hello_datagram():
    """The 128-byte hello the client sends: hello, LF, x padding, NUL."""
    return b"hello\n" + b"x" * 121 + b"\0"


def wait_until_answering(port, timeout=20.0):
    """Waits until the server answers hello (it then takes commands)."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if exchange(port, "hello", timeout=0.5) is not None:
            return
    raise AssertionError("server on port %d does not answer hello" % port)


def sync(port):
    """Returns once the server has worked off every datagram sent before:
    it takes one datagram per frame, in order, so the answer to a hello sent
    now comes after them."""
    reply = exchange(port, "hello", timeout=10.0)
    if reply is None:
        raise AssertionError("server on port %d stopped answering" % port)


def run_client(home, args, timeout=30.0, env=None):
    """Runs tickboard_client; returns (status, stdout, stderr)."""
    p = subprocess.run([CLIENT] + list(args), capture_output=True,
                       env=env or home.env(), timeout=timeout, cwd=home.path)
    return p.returncode, p.stdout.decode("latin-1"), p.stderr.decode("latin-1")


def run_server_once(home, args, timeout=30.0, env=None):
    """Runs tickboard_server to completion (help, refused command lines);
    returns (status, stdout, stderr)."""
    p = subprocess.run([SERVER] + list(args), capture_output=True,
                       env=env or home.env(), timeout=timeout, cwd=home.path)
    return p.returncode, p.stdout.decode("latin-1"), p.stderr.decode("latin-1")


class VirtualScreen:
    """An Xvfb server of the test's own. Xvfb picks a free display number
    itself and writes it to a pipe once it takes connections; the display
    counts as ready when its socket accepts one. Use as a context manager;
    .display is the DISPLAY value."""

    def __init__(self, size="1024x768x24", timeout=30.0):
        self.size = size
        self.timeout = timeout
        self.proc = None
        self.display = None

    def __enter__(self):
        read_end, write_end = os.pipe()
        try:
            self.proc = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", self.size,
                                          "-nolisten", "tcp"], pass_fds=(write_end,),
                                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        finally:
            os.close(write_end)
        try:
            number = self._read_number(read_end)
            self.display = ":" + number
            self._wait_answering(int(number))
        except BaseException:
            self.stop()
            raise
        finally:
            os.close(read_end)
        return self

    def __exit__(self, *exc):
        self.stop()

    def _read_number(self, fd):
        deadline = time.monotonic() + self.timeout
        text = b""
        while not text.endswith(b"\n"):
            left = deadline - time.monotonic()
            if left <= 0:
                raise AssertionError("Xvfb gave no display number within %.0f s" % self.timeout)
            ready, _, _ = select.select([fd], [], [], left)
            if not ready:
                continue
            chunk = os.read(fd, 32)
            if not chunk:
                raise AssertionError("Xvfb ended (status %s) before it gave a display number"
                                     % self.proc.poll())
            text += chunk
        return text.strip().decode("ascii")

    def _wait_answering(self, number):
        path = "/tmp/.X11-unix/X%d" % number
        deadline = time.monotonic() + self.timeout
        while True:
            with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as s:
                try:
                    s.connect(path)
                    return
                except OSError as e:
                    error = e
            if self.proc.poll() is not None:
                raise AssertionError("Xvfb on %s ended (status %s)" % (self.display, self.proc.returncode))
            if time.monotonic() > deadline:
                raise AssertionError("Xvfb on %s does not take connections: %s" % (self.display, error))
            time.sleep(0.05)

    def stop(self):
        """Ends Xvfb if it still runs (used in clean-up)."""
        if self.proc is None:
            return
        if self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(10)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        self.proc = None

    def env(self, base=None):
        """base (default: this process's environment) with DISPLAY set to
        this screen."""
        env = dict(os.environ if base is None else base)
        env["DISPLAY"] = self.display
        return env

    def program_env(self, home):
        """The environment for a program that opens real windows here: the
        home's, SDL's own choice of driver (X11), this DISPLAY. Under the
        sanitizers the leak check is off: the X11 driver loads and unloads
        D-Bus and GL modules whose left-overs LeakSanitizer cannot name;
        our own leaks are checked by the dummy-driver runs."""
        env = home.env(DISPLAY=self.display)
        env.pop("SDL_VIDEODRIVER", None)
        if SANITIZED:
            env["ASAN_OPTIONS"] = env.get("ASAN_OPTIONS", "") + ":detect_leaks=0"
        return env

    def windows(self):
        """{title: [(id, width, height), ...]} of every named window."""
        out = subprocess.run(["xwininfo", "-root", "-tree", "-display", self.display],
                             capture_output=True, text=True, check=True, timeout=30).stdout
        found = {}
        for m in re.finditer(r'(0x[0-9a-f]+) "([^"]*)":.*?\s(\d+)x(\d+)[+-]', out):
            found.setdefault(m.group(2), []).append((m.group(1), int(m.group(3)), int(m.group(4))))
        return found

    def window_id(self, title, timeout=5.0):
        """The id of the first window whose whole title is title, as xdotool
        gives it; waits for the window to appear."""
        deadline = time.monotonic() + timeout
        while True:
            r = subprocess.run(["xdotool", "search", "--name", "^%s$" % title], capture_output=True,
                               env=self.env(), timeout=30)
            ids = r.stdout.split()
            if ids:
                return ids[0].decode()
            if time.monotonic() > deadline:
                raise AssertionError("no window %r on %s" % (title, self.display))
            time.sleep(0.1)

    def screenshot(self, window_id=None, name=None):
        """The window's dump in XWD form, header included, by id or by
        title."""
        which = ["-id", window_id] if window_id is not None else ["-name", name]
        return subprocess.run(["xwd"] + which + ["-silent", "-display", self.display],
                              capture_output=True, check=True, timeout=30).stdout

    @staticmethod
    def _image(dump):
        """(width, height, pixel bytes) of an XWD dump, header and colour
        table left out."""
        header = struct.unpack(">25I", dump[:100])
        header_size, width, height, ncolors = header[0], header[4], header[5], header[19]
        return width, height, dump[header_size + 12 * ncolors:]

    def window_pixels(self, title):
        """The pixels of the window with this title, as xwd dumps them."""
        return self._image(self.screenshot(name=title))[2]

    def rgb_pixels(self, window_id):
        """(width, height, RGB bytes) of the window with this id, from a
        dump of 32 bits per pixel."""
        dump = self.screenshot(window_id)
        header = struct.unpack(">25I", dump[:100])
        header_size, width, height, byte_order, bytes_per_line, ncolors = (header[0], header[4], header[5],
                                                                           header[7], header[12], header[19])
        pixels = dump[header_size + 12 * ncolors:]
        red, blue = (2, 0) if byte_order == 0 else (1, 3)
        out = bytearray(width * height * 3)
        for y in range(height):
            line = pixels[y * bytes_per_line:y * bytes_per_line + width * 4]
            out[y * width * 3:(y + 1) * width * 3:3] = line[red::4]
            out[y * width * 3 + 1:(y + 1) * width * 3:3] = line[1 if byte_order == 0 else 2::4]
            out[y * width * 3 + 2:(y + 1) * width * 3:3] = line[blue::4]
        return width, height, bytes(out)

    def pixels(self, window_id):
        """(width, height, pixel bytes) of the window with this id."""
        return self._image(self.screenshot(window_id))

    def xdotool(self, *args):
        """Runs xdotool on this screen; returns its standard output."""
        return subprocess.run(["xdotool"] + list(args), capture_output=True, check=True, env=self.env(),
                              timeout=30).stdout

    def steady_pixels(self, title):
        """The window's pixels once two dumps a few frames apart agree."""
        last = None
        for _ in range(40):
            pixels = self.window_pixels(title)
            if pixels == last:
                return pixels
            last = pixels
            time.sleep(0.6)
        raise AssertionError("window %r keeps changing" % title)
