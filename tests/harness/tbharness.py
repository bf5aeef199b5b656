"""Helpers for whole-program tests: start the real programs with a private
HOME, talk UDP on 127.0.0.1 and watch their output.

The programs are found through the environment variables TICKBOARD_SERVER and
TICKBOARD_CLIENT, which CTest sets.
"""
import os
import re
import shutil
import signal
import socket
import subprocess
import tempfile
import time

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


class TempHome:
    """A temporary folder used as HOME and XDG_DATA_HOME; removed on exit."""

    def __enter__(self):
        self.path = tempfile.mkdtemp(prefix="tickboard-test-")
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


class Server:
    """A running tickboard_server whose standard output and error are
    collected in files under the temporary home."""

    def __init__(self, home, args, env=None, cwd=None):
        self.home = home
        self.out_path = os.path.join(home.path, "server-%d.out" % id(self))
        self.err_path = os.path.join(home.path, "server-%d.err" % id(self))
        self._out = open(self.out_path, "wb")
        self._err = open(self.err_path, "wb")
        self.proc = subprocess.Popen([SERVER] + list(args), stdout=self._out,
                                     stderr=self._err, env=env or home.env(),
                                     cwd=cwd or home.path)

    def stdout(self):
        with open(self.out_path, "rb") as f:
            return f.read().decode("latin-1")

    def stderr(self):
        with open(self.err_path, "rb") as f:
            return f.read().decode("latin-1")

    def wait_for(self, pattern, timeout=20.0, stream="stderr"):
        """Waits until the pattern appears in the stream; returns the match.
        Fails when the process ends first or the time runs out."""
        deadline = time.monotonic() + timeout
        rx = re.compile(pattern)
        while time.monotonic() < deadline:
            text = self.stderr() if stream == "stderr" else self.stdout()
            m = rx.search(text)
            if m:
                return m
            if self.proc.poll() is not None:
                text = self.stderr() if stream == "stderr" else self.stdout()
                m = rx.search(text)
                if m:
                    return m
                raise AssertionError("server ended (status %s) before %r appeared;\n"
                                     "stdout:\n%s\nstderr:\n%s" % (
                                         self.proc.returncode, pattern,
                                         self.stdout(), self.stderr()))
            time.sleep(0.05)
        raise AssertionError("%r did not appear within %.0f s;\nstdout:\n%s\nstderr:\n%s"
                             % (pattern, timeout, self.stdout(), self.stderr()))

    def wait_listening(self, timeout=30.0):
        return self.wait_for(r"Listening for UDP on", timeout)

    def wait_exit(self, timeout=20.0):
        try:
            return self.proc.wait(timeout)
        finally:
            self._out.close()
            self._err.close()

    def stop(self):
        """Ends the process if it still runs (used in clean-up)."""
        if self.proc.poll() is None:
            self.proc.send_signal(signal.SIGTERM)
            try:
                self.proc.wait(10)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        self._out.close()
        self._err.close()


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
