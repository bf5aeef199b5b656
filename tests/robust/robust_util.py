"""Shared pieces of the robustness tests: a private copy of the example show,
the server and client started directly or under valgrind, and the search of
their output for sanitizer and valgrind reports."""
import os
import re
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "harness"))
import tbharness as tb  # noqa: E402

DEMO_DIR = os.path.join(tb.SOURCE_DIR, "examples", "demo")
VALGRIND_SUPP = os.path.join(tb.SOURCE_DIR, "tests", "valgrind.supp")
VALGRIND_STATUS = 99

# Lines that only appear when a checker found something.
REPORT_PATTERNS = [
    r"ERROR: AddressSanitizer",
    r"ERROR: LeakSanitizer",
    r"runtime error:",
    r"==\d+== (Invalid|Conditional jump|Use of uninitialised|Syscall param|Mismatched)",
    r"==\d+== +(definitely|indirectly|possibly) lost: [1-9]",
]


def valgrind_prefix(log_path):
    """The valgrind command line that wraps a program: full leak check, our
    suppressions, a distinct status when anything is reported."""
    return ["valgrind", "--leak-check=full", "--show-leak-kinds=definite,indirect,possible",
            "--errors-for-leak-kinds=definite,indirect,possible",
            "--error-exitcode=%d" % VALGRIND_STATUS, "--suppressions=" + VALGRIND_SUPP,
            "--log-file=" + log_path]


def copy_demo(home):
    """Copies the example show into the temporary home; returns its path."""
    dest = os.path.join(home.path, "demo")
    shutil.copytree(DEMO_DIR, dest, ignore=shutil.ignore_patterns("*.py"))
    return os.path.join(dest, "demo.ini")


def findings(text):
    """Lines of text that show a checker report (empty when clean)."""
    found = []
    for pattern in REPORT_PATTERNS:
        found += [m.group(0) for m in re.finditer(pattern + r".*", text)]
    return found


class Wrapped:
    """Starts the server and runs the client, under valgrind when asked; the
    valgrind logs are collected per process."""

    def __init__(self, home, use_valgrind):
        self.home = home
        self.use_valgrind = use_valgrind
        self.logs = []

    def _prefix(self, what):
        if not self.use_valgrind:
            return []
        log = os.path.join(self.home.path, "valgrind-%s-%d.log" % (what, len(self.logs)))
        self.logs.append(log)
        return valgrind_prefix(log)

    def start_server(self, args):
        prefix = self._prefix("server")
        if not prefix:
            return tb.Server(self.home, args)
        # tbharness.Server runs tbharness.SERVER with the given words; put
        # valgrind in front of the real program for this one start.
        real = tb.SERVER
        tb.SERVER = prefix[0]
        try:
            return tb.Server(self.home, prefix[1:] + [real] + list(args))
        finally:
            tb.SERVER = real

    def run_client(self, args, timeout=120.0):
        cmd = self._prefix("client") + [tb.CLIENT] + list(args)
        p = subprocess.run(cmd, capture_output=True, env=self.home.env(), timeout=timeout,
                           cwd=self.home.path)
        return p.returncode, p.stdout.decode("latin-1"), p.stderr.decode("latin-1")

    def valgrind_text(self):
        text = ""
        for log in self.logs:
            if os.path.exists(log):
                with open(log, encoding="latin-1") as f:
                    text += "---- %s\n%s" % (os.path.basename(log), f.read())
        return text
