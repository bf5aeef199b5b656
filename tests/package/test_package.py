"""The Debian package as a user gets it: built by CPack from this build tree,
its control fields, contents, copyright file and changelog checked, lintian
run on it, unpacked into a temporary root, and both programs run from there
on the example show that it carries.

Usage: test_package.py BUILD_DIR CPACK CMAKE
"""
import gzip
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "harness"))
import tbharness as tb  # noqa: E402

BUILD_DIR, CPACK, CMAKE = sys.argv[1:4]
del sys.argv[1:4]

DOC = "usr/share/doc/tickboard"
OVERRIDES = "usr/share/lintian/overrides/tickboard"
EXPECTED_FILES = {
    "usr/bin/tickboard_server",
    "usr/bin/tickboard_client",
    DOC + "/README.md",
    DOC + "/copyright",
    DOC + "/changelog.Debian.gz",
    OVERRIDES,
    DOC + "/examples/demo.ini",
    DOC + "/examples/bar.png",
    "usr/share/man/man1/tickboard_server.1.gz",
    "usr/share/man/man1/tickboard_client.1.gz",
}


def source_version():
    """MAJOR.MINOR as the programs' own header says."""
    with open(os.path.join(tb.SOURCE_DIR, "common", "version.h")) as f:
        text = f.read()
    parts = [re.search(r"TICKBOARD_VERSION_%s\s*=\s*(\d+)" % p, text).group(1) for p in ("MAJOR", "MINOR")]
    return ".".join(parts)


def source_licence():
    """(copyright holder line, licence text) of the LICENSE file."""
    with open(os.path.join(tb.SOURCE_DIR, "LICENSE")) as f:
        text = f.read()
    m = re.search(r"^Copyright \(C\) ([^\n]+)\n\n(.*?)\n*\Z", text, re.M | re.S)
    if m is None:
        raise AssertionError("LICENSE has no copyright line followed by the licence")
    return m.group(1), m.group(2)


def paragraphs(text):
    """The paragraphs of a Debian control-style file as lists of
    (field, value) in order; continuation lines are joined to their field's
    value with a line feed, a lone "." standing for an empty line."""
    result = []
    for block in re.split(r"\n\s*\n", text.strip("\n")):
        fields = []
        for line in block.split("\n"):
            if line.startswith((" ", "\t")):
                if not fields:
                    raise AssertionError("continuation line before any field: %r" % line)
                more = line.strip()
                name, value = fields[-1]
                fields[-1] = (name, value + "\n" + ("" if more == "." else line[1:]))
            else:
                name, sep, value = line.partition(":")
                if not sep:
                    raise AssertionError("not a field: %r" % line)
                fields.append((name, value.strip()))
        result.append(fields)
    return result


def run(args, **kw):
    p = subprocess.run(args, capture_output=True, text=True, timeout=600, **kw)
    if p.returncode != 0:
        raise AssertionError("%s ended with status %d:\n%s%s" % (" ".join(args), p.returncode, p.stdout, p.stderr))
    return p.stdout


def needed_libraries(program):
    """The shared libraries a program names itself (DT_NEEDED)."""
    return re.findall(r"^\s*NEEDED\s+(\S+)", run(["objdump", "-p", program]), re.M)


def owning_package(library, program):
    """The Debian package that holds the file the loader picks for a library
    of the program."""
    m = re.search(r"^\s*%s => (\S+)" % re.escape(library), run(["ldd", program]), re.M)
    if m is None:
        raise AssertionError("ldd does not resolve %s for %s" % (library, program))
    path = m.group(1)
    # With merged /usr the loader may report either spelling of the path.
    candidates = [path, os.path.realpath(path)]
    for p in list(candidates):
        if p.startswith("/usr/lib/"):
            candidates.append(p[len("/usr"):])
        elif p.startswith("/lib/"):
            candidates.append("/usr" + p)
    for p in candidates:
        q = subprocess.run(["dpkg", "-S", p], capture_output=True, text=True)
        if q.returncode == 0:
            return q.stdout.split(":", 1)[0].strip()
    raise AssertionError("no package holds %s (%s)" % (library, path))


def package_names(field):
    """Package names of a Depends-like field, versions and alternatives dropped."""
    names = set()
    for clause in field.split(","):
        for alt in clause.split("|"):
            if alt.strip():
                names.add(alt.split("(")[0].strip())
    return names


class PackageTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.mkdtemp(prefix="tickboard-package-")
        out = os.path.join(cls.tmp, "out")
        cls.cpack_log = run([CPACK, "-G", "DEB", "-B", out, "--config", os.path.join(BUILD_DIR, "CPackConfig.cmake")],
                            cwd=BUILD_DIR)
        debs = [f for f in os.listdir(out) if f.endswith(".deb")]
        if len(debs) != 1:
            raise AssertionError("expected one package in %s, found %r:\n%s" % (out, debs, cls.cpack_log))
        cls.deb = os.path.join(out, debs[0])
        cls.root = os.path.join(cls.tmp, "root")
        run(["dpkg-deb", "-x", cls.deb, cls.root])
        cls.server = os.path.join(cls.root, "usr", "bin", "tickboard_server")
        cls.client = os.path.join(cls.root, "usr", "bin", "tickboard_client")

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tmp, ignore_errors=True)

    def field(self, name):
        return run(["dpkg-deb", "-f", self.deb, name]).strip()

    def test_control_fields(self):
        version = source_version()
        self.assertEqual(self.field("Package"), "tickboard")
        # The programs' version, then the Debian revision.
        package_version = self.field("Version")
        self.assertRegex(package_version, r"^%s-[0-9][0-9.]*$" % re.escape(version))
        self.assertTrue(os.path.basename(self.deb).startswith("tickboard_%s_" % package_version), self.deb)
        self.assertEqual(self.field("Architecture"), run(["dpkg", "--print-architecture"]).strip())
        self.assertEqual(self.field("Recommends"), "fonts-dejavu-core")
        # A name and a mail address, as Debian's Maintainer field needs.
        self.assertRegex(self.field("Maintainer"), r"^[^<>@]*[^<>@\s] <[^<>@\s]+@[^<>@\s]+\.[^<>@\s]+>$")
        summary, *long_lines = self.field("Description").split("\n")
        self.assertTrue(summary.strip(), "empty summary")
        self.assertTrue(long_lines, "no long description")
        for line in [summary] + long_lines:
            self.assertLessEqual(len(line), 80, "description line too long: %r" % line)

    def test_depends_names_every_linked_library(self):
        depends = self.field("Depends")
        names = package_names(depends)
        for program in (self.server, self.client):
            for library in needed_libraries(program):
                self.assertIn(owning_package(library, program), names,
                              "%s needs %s; Depends: %s" % (program, library, depends))
        # Computed by dpkg-shlibdeps, which gives the libraries their minimum
        # versions (a sanitized build adds the sanitizer runtimes, some of
        # them without one); the fonts are a recommendation only.
        for package in ("libc6", "libsdl2-2.0-0", "libsdl2-image-2.0-0", "libsdl2-ttf-2.0-0", "libsdl2-net-2.0-0"):
            self.assertRegex(depends, r"(^|, )%s \(>= [^)]+\)" % re.escape(package), depends)
        self.assertNotIn("fonts-dejavu-core", names)

    def test_contents(self):
        listing = run(["dpkg-deb", "-c", self.deb])
        files = set()
        for line in listing.splitlines():
            mode, path = line.split()[0], line.split()[-1]
            self.assertTrue(path.startswith("./usr/"), line)
            if not mode.startswith("d"):
                files.add(path[2:])
                self.assertRegex(line, r"^\S+ root/root ", line)
        self.assertEqual(files, EXPECTED_FILES)
        for name in ("tickboard_server", "tickboard_client"):
            self.assertTrue(os.access(os.path.join(self.root, "usr", "bin", name), os.X_OK), name)
            with gzip.open(os.path.join(self.root, "usr/share/man/man1", name + ".1.gz"), "rb") as f:
                packed = f.read()
            with open(os.path.join(tb.SOURCE_DIR, "man", name + ".1"), "rb") as f:
                self.assertEqual(packed, f.read(), name)
        for name in ("demo.ini", "bar.png"):
            with open(os.path.join(self.root, DOC, "examples", name), "rb") as f:
                packed = f.read()
            with open(os.path.join(tb.SOURCE_DIR, "examples", "demo", name), "rb") as f:
                self.assertEqual(packed, f.read(), name)

    def test_installed_example_names_no_source_tree_path(self):
        with open(os.path.join(self.root, DOC, "examples", "demo.ini")) as f:
            comments = "".join(line for line in f if line.startswith("#"))
        for source_path in ("examples/demo", "scripts/"):
            self.assertNotIn(source_path, comments)
        self.assertRegex(comments, r"-g demo\.ini\b")
        self.assertIn("this file", comments)

    def test_copyright_file_is_machine_readable_and_holds_the_licence(self):
        with open(os.path.join(self.root, DOC, "copyright")) as f:
            header, *stanzas = paragraphs(f.read())
        self.assertEqual(header[0], ("Format", "https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/"))
        self.assertIn(("Upstream-Name", "tickboard"), header)
        # The DejaVu fonts are not shipped, and the file says so.
        self.assertNotIn(".ttf", run(["dpkg-deb", "-c", self.deb]))
        self.assertIn("fonts-dejavu-core", dict(header).get("Comment", ""))
        holder, licence = source_licence()
        files = [dict(p) for p in stanzas if p[0][0] == "Files"]
        self.assertEqual(files, [{"Files": "*", "Copyright": holder, "License": "Zlib"}])
        licences = [dict(p) for p in stanzas if p[0][0] == "License"]
        self.assertEqual(len(licences), 1, stanzas)
        self.assertEqual(licences[0]["License"], "Zlib\n" + licence)

    def test_changelog_is_the_package_version(self):
        path = os.path.join(self.root, DOC, "changelog.Debian.gz")
        with gzip.open(path, "rb") as f:
            text = f.read().decode("utf-8")
        self.assertTrue(text.startswith("tickboard (%s) " % self.field("Version")), text)
        # dpkg's own reader takes it, with its trailer line.
        plain = os.path.join(self.tmp, "changelog")
        with open(plain, "w") as f:
            f.write(text)
        self.assertEqual(run(["dpkg-parsechangelog", "-l", plain, "-S", "Version"]).strip(), self.field("Version"))
        self.assertRegex(run(["dpkg-parsechangelog", "-l", plain, "-S", "Maintainer"]).strip(), r"^.+ <\S+@\S+>$")

    def test_lintian_finds_no_error_or_warning(self):
        # Every override says why, in a comment right above it.
        with open(os.path.join(self.root, OVERRIDES)) as f:
            lines = f.read().splitlines()
        for i, line in enumerate(lines):
            if line.strip() and not line.startswith("#"):
                self.assertTrue(i > 0 and lines[i - 1].startswith("#"), "override without a reason: %r" % line)
        p = subprocess.run(["lintian", "--fail-on", "error,warning", self.deb], capture_output=True, text=True,
                           timeout=600)
        found = [line for line in p.stdout.splitlines() if re.match(r"^[EW]: ", line)]
        self.assertEqual(found, [], p.stdout + p.stderr)
        self.assertEqual(p.returncode, 0, p.stdout + p.stderr)

    def test_install_step_with_prefix_and_destdir(self):
        # The same files as the package, under any prefix, below DESTDIR
        # when it is set.
        stage = os.path.join(self.tmp, "stage")
        cases = [
            (os.path.join(self.tmp, "prefix"), None, os.path.join(self.tmp, "prefix")),
            ("/opt/tickboard", stage, os.path.join(stage, "opt", "tickboard")),
        ]
        for prefix, destdir, top in cases:
            with self.subTest(prefix=prefix, destdir=destdir):
                env = dict(os.environ)
                env.pop("DESTDIR", None)
                if destdir:
                    env["DESTDIR"] = destdir
                run([CMAKE, "--install", BUILD_DIR, "--prefix", prefix], env=env)
                found = set()
                for folder, _, names in os.walk(destdir or top):
                    found.update(os.path.relpath(os.path.join(folder, n), top) for n in names)
                self.assertEqual(found, {f[len("usr/"):] for f in EXPECTED_FILES})

    def test_help_of_both_programs(self):
        with tb.TempHome() as home:
            p = subprocess.run([self.server, "--help"], capture_output=True, text=True, env=home.env(), timeout=60)
            self.assertEqual(p.returncode, 255, p.stdout + p.stderr)
            self.assertIn("-g FILENAME", p.stdout)
            p = subprocess.run([self.client, "--help"], capture_output=True, text=True, env=home.env(), timeout=60)
            self.assertEqual(p.returncode, 0, p.stdout + p.stderr)
            self.assertIn("-c COMMAND", p.stdout)
            self.assertIn("counter_inc|NAME_OF_COUNTER", p.stdout)
            major, minor = source_version().split(".")
            self.assertIn("v%s.%02d" % (major, int(minor)), p.stderr)

    def test_example_show_from_the_package(self):
        # The harness starts whatever these name: point them into the
        # unpacked package instead of the build tree.
        tb.SERVER, tb.CLIENT = self.server, self.client
        with tb.TempHome() as home:
            show = os.path.join(home.path, "show")
            os.makedirs(show)
            for name in ("demo.ini", "bar.png"):
                shutil.copy(os.path.join(self.root, DOC, "examples", name), show)
            game = os.path.join(show, "demo.ini")
            with open(game) as f:
                before = f.read()
            port = tb.free_udp_port()
            server = tb.Server(home, ["-g", game, "-p", str(port)])
            try:
                server.wait_listening()
                for command in ("counter_inc|deaths", "counter_inc|deaths", "flush"):
                    status, out, err = tb.run_client(home, ["-s", "127.0.0.1", "-p", str(port), "-c", command])
                    self.assertEqual(status, 0, out + err)
                tb.sync(port)
                with open(game) as f:
                    flushed = f.read()
                self.assertNotEqual(flushed, before)
                section = flushed[flushed.index("[counter_0]"):]
                section = section[:section.index("\n[")]
                self.assertIn("name = deaths", section)
                value = re.search(r"current_counter = (\S+)", section).group(1)
                self.assertEqual(int(value, 0), 2, section)
                status, out, err = tb.run_client(home, ["-s", "127.0.0.1", "-p", str(port), "-c", "shutdown"])
                self.assertEqual(status, 0, out + err)
                self.assertEqual(server.wait_exit(60), 0, server.stdout() + server.stderr())
            finally:
                server.stop()
            self.assertTrue(os.path.isfile(home.settings_path()), "no settings file under XDG_DATA_HOME")


if __name__ == "__main__":
    unittest.main()
