"""scripts/setup's output: silent when nothing is missing, one line per step
otherwise, apt's own lines in the log file it names, and the log's end shown
when a step fails. It runs on a copy with its own package list, against a
stand-in apt-get (and sudo) first on PATH, so nothing is installed."""
import os
import re
import shutil
import stat
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "harness"))
import tbharness as tb  # noqa: E402

# Records its arguments and DEBIAN_FRONTEND, talks like apt, and fails the
# step named in FAKE_APT_FAIL.
FAKE_APT = """#!/bin/sh
echo "$* DEBIAN_FRONTEND=${DEBIAN_FRONTEND:-}" >> "$FAKE_APT_CALLS"
echo "Reading package lists... (fake apt $1)"
echo "Setting up something (fake dpkg line)"
if [ "$1" = "${FAKE_APT_FAIL:-}" ]; then
  echo "E: Unable to locate package (fake apt $1)" >&2
  exit 100
fi
exit 0
"""
FAKE_SUDO = """#!/bin/sh
exec "$@"
"""
# A package every Debian system has, and names no system has.
PRESENT = "dpkg"
ABSENT = ["tickboard-test-absent-one", "tickboard-test-absent-two"]


class SetupTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="tickboard-setup-test-")
        self.addCleanup(shutil.rmtree, self.tmp, True)
        scripts = os.path.join(self.tmp, "scripts")
        os.makedirs(scripts)
        shutil.copy(os.path.join(tb.SOURCE_DIR, "scripts", "setup"), scripts)
        self.script = os.path.join(scripts, "setup")
        self.bin = os.path.join(self.tmp, "bin")
        os.makedirs(self.bin)
        for name, text in (("apt-get", FAKE_APT), ("sudo", FAKE_SUDO)):
            path = os.path.join(self.bin, name)
            with open(path, "w") as f:
                f.write(text)
            os.chmod(path, stat.S_IRWXU)
        self.calls = os.path.join(self.tmp, "calls")

    def run_setup(self, packages, fail=""):
        with open(os.path.join(self.tmp, "scripts", "packages.txt"), "w") as f:
            f.write("# test list\n" + "\n".join(packages) + "\n")
        env = dict(os.environ, PATH=self.bin + os.pathsep + os.environ["PATH"], FAKE_APT_CALLS=self.calls,
                   FAKE_APT_FAIL=fail, TMPDIR=self.tmp)
        env.pop("DEBIAN_FRONTEND", None)
        p = subprocess.run(["sh", self.script], capture_output=True, text=True, env=env, timeout=120)
        return p.returncode, p.stdout, p.stderr

    def apt_calls(self):
        if not os.path.exists(self.calls):
            return []
        with open(self.calls) as f:
            return f.read().splitlines()

    def log_of(self, out):
        m = re.search(r"^setup: apt's output goes to (\S+)$", out, re.M)
        self.assertIsNotNone(m, out)
        self.assertTrue(m.group(1).startswith(self.tmp), m.group(1))
        with open(m.group(1)) as f:
            return f.read()

    def test_nothing_missing_is_silent(self):
        self.assertEqual(self.run_setup([PRESENT]), (0, "", ""))
        self.assertEqual(self.apt_calls(), [])

    def test_missing_packages_one_line_per_step(self):
        cases = [
            ([PRESENT, ABSENT[0]], "installing 1 package: " + ABSENT[0]),
            (ABSENT + [PRESENT], "installing 2 packages: " + " ".join(ABSENT)),
        ]
        for packages, install_line in cases:
            with self.subTest(packages=packages):
                if os.path.exists(self.calls):
                    os.remove(self.calls)
                status, out, err = self.run_setup(packages)
                self.assertEqual(status, 0, out + err)
                lines = out.splitlines()
                self.assertEqual(lines[1:], ["updating the package lists", install_line, "done"], out)
                self.assertEqual(err, "")
                self.assertNotIn("fake", out)
                log = self.log_of(out)
                self.assertIn("Reading package lists... (fake apt update)", log)
                self.assertIn("Setting up something (fake dpkg line)", log)
                missing = [p for p in packages if p != PRESENT]
                self.assertEqual(self.apt_calls(), [
                    "update DEBIAN_FRONTEND=",
                    "install -y %s DEBIAN_FRONTEND=noninteractive" % " ".join(missing),
                ])

    def test_failed_step_shows_the_log_end(self):
        cases = [
            ("update", ["updating the package lists"]),
            ("install", ["updating the package lists", "installing 1 package: " + ABSENT[0]]),
        ]
        for fail, steps in cases:
            with self.subTest(failing=fail):
                status, out, err = self.run_setup([ABSENT[0]], fail=fail)
                self.assertNotEqual(status, 0, out + err)
                self.assertEqual(out.splitlines()[1:], steps, out)
                self.assertRegex(err, r"setup: .* failed; the last lines of %s" % re.escape(self.tmp))
                self.assertIn("E: Unable to locate package (fake apt %s)" % fail, err)
                self.assertIn("E: Unable to locate package (fake apt %s)" % fail, self.log_of(out))


if __name__ == "__main__":
    unittest.main()
