"""The manual pages: they render without a single warning, their NAME line
is what apropos reads, and they name every option and command word that the
programs' own help lists, so a new option cannot go undocumented."""
import os
import re
import shutil
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "harness"))
import tbharness as tb  # noqa: E402

MAN_DIR = os.path.join(tb.SOURCE_DIR, "man")
PAGES = {"tickboard_server": tb.SERVER, "tickboard_client": tb.CLIENT}
# Rendered the same everywhere: plain text, no pager, no hyphen glyphs.
RENDER_ENV = dict(os.environ, LC_ALL="C.UTF-8", MANWIDTH="80", MANPAGER="cat", PAGER="cat")


def page_path(name):
    return os.path.join(MAN_DIR, name + ".1")


def rendered(name):
    """The page as plain ASCII text, long lines so no word is split."""
    p = subprocess.run(["groff", "-man", "-Tascii", "-P-cbou", "-rLL=200n", page_path(name)], capture_output=True,
                       text=True, env=RENDER_ENV, timeout=60)
    if p.returncode != 0:
        raise AssertionError("groff failed on %s:\n%s" % (name, p.stderr))
    return p.stdout


def sections(text):
    """{heading: body} of a rendered page."""
    found, heading = {}, None
    for line in text.splitlines():
        if re.match(r"^[A-Z][A-Z ]+$", line):
            heading = line.strip()
            found[heading] = ""
        elif heading is not None:
            found[heading] += line + "\n"
    return found


def program_help(program):
    with tb.TempHome() as home:
        p = subprocess.run([program, "--help"], capture_output=True, text=True, env=home.env(), timeout=60,
                           cwd=home.path)
    return p.stdout


class ManPagesTest(unittest.TestCase):
    def check_quiet(self, args, name):
        p = subprocess.run(args + [page_path(name)], capture_output=True, text=True, env=RENDER_ENV, timeout=60)
        self.assertEqual(p.returncode, 0, "%s: %s" % (" ".join(args), p.stderr))
        self.assertEqual(p.stderr, "", "%s warns on %s" % (" ".join(args), name))
        self.assertTrue(p.stdout.strip() or "-z" in args, "%s printed nothing for %s" % (" ".join(args), name))

    def test_render_without_warnings(self):
        for name in PAGES:
            with self.subTest(page=name):
                self.check_quiet(["groff", "-man", "-ww", "-z"], name)
                self.check_quiet(["groff", "-man", "-ww", "-Tutf8"], name)
                if shutil.which("man"):
                    self.check_quiet(["man", "--warnings", "-l"], name)

    def test_name_line_and_sections(self):
        for name in PAGES:
            with self.subTest(page=name):
                if shutil.which("lexgrog"):
                    p = subprocess.run(["lexgrog", page_path(name)], capture_output=True, text=True, timeout=60)
                    self.assertEqual(p.returncode, 0, p.stdout + p.stderr)
                    self.assertRegex(p.stdout, r'"%s - \S.*"' % name)
                found = sections(rendered(name))
                for heading in ("NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "COMMANDS", "EXIT STATUS", "FILES",
                                "EXAMPLES", "SEE ALSO"):
                    self.assertIn(heading, found, name)
                    self.assertTrue(found[heading].strip(), "%s: empty %s" % (name, heading))

    def test_every_option_of_the_help_is_described(self):
        for name, program in PAGES.items():
            with self.subTest(page=name):
                options = re.findall(r"^(-\S+)\s+\S", program_help(program), re.M)
                self.assertGreaterEqual(len(options), 4, "no option list in the help of %s" % name)
                found = sections(rendered(name))
                described = re.findall(r"^ {7}(-\S+?)(?:,| |$)", found["OPTIONS"], re.M)
                described += re.findall(r"^ {7}-\S+, (-\S+)", found["OPTIONS"], re.M)
                for option in options + ["--debug"]:
                    self.assertIn(option, described, "%s: option %s is not described" % (name, option))
                    self.assertIn(option, found["SYNOPSIS"], "%s: option %s missing from the synopsis" % (name, option))

    def test_every_command_word_is_described(self):
        words = re.findall(r"^([a-z_]+)(?:\|\S+)? - ", program_help(tb.CLIENT), re.M)
        self.assertIn("counter_set_random", words)
        for name in PAGES:
            with self.subTest(page=name):
                found = sections(rendered(name))
                described = re.findall(r"^ {7}([a-z_]+)(?:\|\S+)?(?: |$)", found["COMMANDS"], re.M)
                self.assertEqual(sorted(set(words) - set(described)), [], "%s lacks command words" % name)

    def test_exit_statuses_of_the_help(self):
        # The page and the program agree on the status after the help.
        expected = {"tickboard_server": "255", "tickboard_client": "0"}
        for name, program in PAGES.items():
            with self.subTest(page=name):
                with tb.TempHome() as home:
                    status = subprocess.run([program, "--help"], capture_output=True, env=home.env(), timeout=60,
                                            cwd=home.path).returncode
                self.assertEqual(str(status), expected[name])
                statuses = sections(rendered(name))["EXIT STATUS"]
                entry = re.search(r"^ {7}%s\s+(.*?)(?=^ {7}\d|\Z)" % status, statuses, re.M | re.S)
                self.assertIsNotNone(entry, "%s: no entry for status %s" % (name, status))
                self.assertIn("help", entry.group(1), "%s: status %s does not mention the help" % (name, status))

    def test_example_show_copy_works_in_a_fresh_home(self):
        # The shell lines before the server's start, run as a user would in
        # a home that has no show folder yet, with the installed examples
        # taken from the source tree.
        examples = sections(rendered("tickboard_server"))["EXAMPLES"]
        text = re.sub(r"\\\n\s*", " ", examples)
        lines = [line.strip() for line in text.splitlines()]
        start = next(i for i, line in enumerate(lines) if line.startswith(("mkdir", "cp")))
        end = next(i for i, line in enumerate(lines) if line.startswith("tickboard_server"))
        commands = [line.replace("/usr/share/doc/tickboard/examples", os.path.join(tb.SOURCE_DIR, "examples", "demo"))
                    for line in lines[start:end] if line]
        self.assertTrue(any(c.startswith("cp ") for c in commands), commands)
        with tb.TempHome() as home:
            for command in commands:
                p = subprocess.run(["sh", "-c", command], capture_output=True, text=True, timeout=60,
                                   env=dict(os.environ, HOME=home.path))
                self.assertEqual(p.returncode, 0, "%s: %s" % (command, p.stderr))
            for name in ("demo.ini", "bar.png"):
                self.assertTrue(os.path.isfile(os.path.join(home.path, "show", name)), name)


if __name__ == "__main__":
    unittest.main()
