"""The texts a Windows user reads stay true: README.txt and demo.bat of the
zip and the Windows section of README.md name only windows the example show
opens and state their number right, and every option and command word they
name is one the programs' help lists. README.txt lists every command word,
and demo.bat starts the show in live mode and shows how to use get.

The texts are read from the source tree, as the zip gets them; the help
from the Linux programs, which share their option and command tables with
the Windows ones."""
import os
import re
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "harness"))
import tbharness as tb  # noqa: E402

PACKAGING = os.path.join(tb.SOURCE_DIR, "packaging", "windows")
DEMO_SHOW = os.path.join(tb.SOURCE_DIR, "examples", "demo", "demo.ini")
NUMBERS = {"one": 1, "two": 2, "three": 3, "four": 4, "five": 5, "six": 6, "seven": 7, "eight": 8, "nine": 9,
           "ten": 10, "eleven": 11, "twelve": 12}
# An option as a text names it: a dash or two and a letter, not inside a word
# ("64-bit", "Latin-1"), a path or a number ("-1", "|-2").
OPTION = re.compile(r"(?<![\w\-/\\.|])(--?[A-Za-z][\w-]*)")
# A command word as a text names it: the word after -c and its quote, or a
# word right before a "|" ("get|deaths", "timer_set|NAME|240000").
COMMAND = re.compile(r"""-c ["']([a-z_]+)|(?<![\w|])([a-z][a-z_]*)\|""")


def read(path):
    with open(path, encoding="utf-8") as f:
        return f.read()


def demo_windows():
    """The titles of the example show's windows, one per top-level item:
    window_title (or the section name) of counters, timers and captions,
    name (or the section name) of game bars."""
    sections, current = {}, None
    for line in read(DEMO_SHOW).splitlines():
        line = line.strip()
        if not line or line.startswith("#"):
            continue
        if line.startswith("["):
            current = sections.setdefault(line[1:-1].lower(), {})
        elif "=" in line and current is not None:
            key, value = (part.strip() for part in line.split("=", 1))
            current.setdefault(key.lower(), value)
    header = sections["tickboard_game"]
    titles = []
    for kind, title_key in (("counter", "window_title"), ("timer", "window_title"), ("text", "window_title"),
                            ("gamebar", "name")):
        for i in range(int(header.get(kind + "_count", "0") or 0, 0)):
            section = "%s_%d" % (kind, i)
            titles.append(sections[section].get(title_key) or section)
    return titles


def program_help(program):
    with tb.TempHome() as home:
        p = subprocess.run([program, "--help"], capture_output=True, text=True, env=home.env(), timeout=60,
                           cwd=home.path)
    return p.stdout


def help_options(text):
    return set(re.findall(r"^(-\S+)\s", text, re.M))


def help_commands(text):
    return set(re.findall(r"^([a-z_]+)(?:\|\S+)? - ", text, re.M))


def batch_text(text):
    """What a reader of demo.bat sees: its comments and what it prints, then
    its commands, without "rem", "echo" and "@echo off"."""
    lines = []
    for line in text.splitlines():
        m = re.match(r"^(?:rem|echo)(?:\.| |$)(.*)$", line, re.I)
        if m:
            lines.append(m.group(1))
        elif line.strip().lower() != "@echo off":
            lines.append(line)
    return "\n".join(lines)


def readme_windows_section():
    text = read(os.path.join(tb.SOURCE_DIR, "README.md"))
    m = re.search(r"^## Windows\n(.*?)(?=^## )", text, re.M | re.S)
    if m is None:
        raise AssertionError("README.md has no Windows section")
    return m.group(1)


def texts():
    """{name: text} of every text checked."""
    return {
        "README.txt": read(os.path.join(PACKAGING, "README.txt")),
        "demo.bat": batch_text(read(os.path.join(PACKAGING, "demo.bat"))),
        "README.md, Windows section": readme_windows_section(),
    }


def window_lists(text):
    """Every "N windows" a text states: [(N, [titles it lists after it in the
    same sentence, in double quotes])]."""
    flat = " ".join(text.split())
    found = []
    for m in re.finditer(r"\b(%s|\d+) windows\b([^.]*)" % "|".join(NUMBERS), flat, re.I):
        word = m.group(1).lower()
        found.append((NUMBERS.get(word) or int(word), re.findall(r'"([^"]+)"', m.group(2))))
    return found


def named_titles(text):
    """Titles a text names outside those lists: as OBS lists a window
    ("[tickboard_server.exe]: Deaths"), or as "the "X" window" and the like."""
    names = []
    for line in text.splitlines():
        names += re.findall(r"\[tickboard_server\.exe\]: ([^\"`]+?)[\"`]", line)
        names += re.findall(r'"([^"]+)" (?:window|countdown|counter|timer|caption|game bar)\b', line)
    return names


class WindowsDocsTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.windows = demo_windows()
        cls.server_help = program_help(tb.SERVER)
        cls.client_help = program_help(tb.CLIENT)
        cls.texts = texts()

    def test_window_counts_and_lists_match_the_example_show(self):
        for name, text in self.texts.items():
            with self.subTest(text=name):
                lists = window_lists(text)
                self.assertTrue(lists, "%s states no number of windows for the example show" % name)
                for count, titles in lists:
                    self.assertEqual(count, len(self.windows),
                                     "%s says %d windows; the example show opens %d" % (name, count,
                                                                                       len(self.windows)))
                    self.assertTrue(titles, "%s states %d windows without their titles" % (name, count))
                    self.assertEqual(sorted(titles), sorted(self.windows),
                                     "%s lists windows the example show does not open, or leaves some out" % name)

    def test_every_other_window_named_is_one_of_the_example_show(self):
        named = []
        for name, text in self.texts.items():
            for title in named_titles(text):
                named.append(title)
                self.assertIn(title, self.windows, "%s names a window %r the example show lacks" % (name, title))
        self.assertIn("Deaths", named, "no text shows how OBS lists a window")

    def test_every_option_named_is_in_the_help(self):
        server, client = help_options(self.server_help), help_options(self.client_help)
        self.assertIn("--live", server)
        self.assertIn("-c", client)
        for name, text in self.texts.items():
            with self.subTest(text=name):
                seen = set()
                for line in text.splitlines():
                    # An option on a line that runs one program belongs to
                    # that program's help.
                    runs_server = "tickboard_server" in line or "demo.bat" in line
                    runs_client = "tickboard_client" in line
                    known = server if runs_server and not runs_client else \
                        client if runs_client and not runs_server else server | client
                    for option in OPTION.findall(line):
                        seen.add(option)
                        self.assertIn(option, known, "%s names %s, which the help does not list: %r" %
                                      (name, option, line.strip()))
                self.assertTrue(seen, "%s names no option" % name)

    def test_every_command_word_named_is_in_the_help(self):
        words = help_commands(self.client_help)
        self.assertIn("get", words)
        for name, text in self.texts.items():
            with self.subTest(text=name):
                named = {a or b for a, b in COMMAND.findall(text)}
                self.assertTrue(named, "%s names no command" % name)
                self.assertEqual(sorted(named - words), [], "%s names command words the help lacks" % name)

    def test_readme_txt_lists_every_command_word(self):
        text = self.texts["README.txt"]
        m = re.search(r"^Commands\n-+\n(.*?)(?=^\S[^\n]*\n-+\n)", text, re.M | re.S)
        self.assertIsNotNone(m, "README.txt has no Commands section")
        # The list: a word (with its "|" fields) at the start of an indented
        # line, two blanks or more before what it does.
        listed = re.findall(r"^  ([a-z_]+)(?:\|\S+)? {2,}\S", m.group(1), re.M)
        self.assertEqual(sorted(listed), sorted(help_commands(self.client_help)))

    def test_demo_bat_runs_the_show_live_and_shows_get(self):
        bat = read(os.path.join(PACKAGING, "demo.bat"))
        start = [line for line in bat.splitlines() if "tickboard_server.exe" in line and not
                 re.match(r"^(rem|echo)\b", line, re.I)]
        self.assertEqual(len(start), 1, "demo.bat should start the server once")
        self.assertIn("--live", start[0].split())
        self.assertRegex(start[0], r'-g "%~dp0demo\\demo\.ini"')
        printed = "\n".join(re.findall(r"^echo (.*)$", bat, re.M | re.I))
        self.assertIn("live mode", printed)
        self.assertIn('tickboard_client -c "get|deaths"', printed)

    def test_the_console_message_quoted_is_the_programs_own(self):
        readmes = self.texts["README.txt"] + self.texts["README.md, Windows section"]
        quoted = re.findall(r'"(Press Enter[^"]*)"', readmes)
        self.assertTrue(quoted, "neither README tells of the double-click message")
        source = read(os.path.join(tb.SOURCE_DIR, "common", "platform.cpp"))
        for message in quoted:
            self.assertTrue('"%s\\n"' % message in source, "the server does not print %r" % message)


if __name__ == "__main__":
    unittest.main()
