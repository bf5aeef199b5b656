"""The web server's figures, run by bench/run with /usr/bin/python3 (for
python3-selenium) on the same display and show:

  web latency  datagram sent to the changed text in an open overlay page in
               headless Chromium (min, median, max over 40 commands 0 to
               250 ms apart), live mode
  web idle     server CPU over 10 s, live mode, timers stopped, with 10
               overlay pages open / the same show without the web server

Usage: /usr/bin/python3 bench/web_bench.py SERVER GAME
(the environment gives HOME, XDG_DATA_HOME and DISPLAY or SDL_VIDEODRIVER).
"""
import os
import random
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "tests", "harness"))
import tbbrowser  # noqa: E402
import tbharness as tb  # noqa: E402

SERVER, GAME = sys.argv[1], sys.argv[2]
PAGES = 10

# Records when the first text box of the page changes, in the wall clock's
# milliseconds (performance.timeOrigin is the wall clock at navigation).
RECORD = """
window.changes = [];
const box = document.querySelector('.t');
new MutationObserver(() => changes.push([performance.timeOrigin + performance.now(), box.textContent]))
    .observe(box, {childList: true, subtree: true});
"""


def start(web=None):
    udp = tb.free_udp_port()
    args = [SERVER, "-g", GAME, "-p", str(udp), "--live"] + (["--http", str(web)] if web else [])
    p = subprocess.Popen(args, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, env=dict(os.environ),
                         cwd=os.environ.get("HOME"))
    mark = b"Listening for HTTP" if web else b"Listening for UDP"
    for line in p.stderr:
        if mark in line:
            break
    tb.wait_until_answering(udp)
    return p, udp


def stop(p, udp):
    tb.send_udp(udp, "shutdown")
    try:
        p.wait(20)
    except subprocess.TimeoutExpired:
        p.kill()
        p.wait()


def cpu_of(pid):
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def idle(p, udp):
    tb.sync(udp)
    time.sleep(1)
    c0 = cpu_of(p.pid)
    time.sleep(10)
    return cpu_of(p.pid) - c0


def main():
    web = tb.free_tcp_port()
    p, udp = start(web)
    try:
        with tbbrowser.Browser() as browser:
            browser.open("http://127.0.0.1:%d/window/0" % web)
            browser.wait_script("document.querySelector('.t') && document.querySelector('.t').textContent !== ''")
            browser.script(RECORD)
            sent = []
            for n in range(40):
                time.sleep(random.uniform(0, 0.25))
                sent.append((time.time() * 1000, " %d" % (1000 + n)))
                tb.send_udp(udp, "counter_set|score|%d" % (1000 + n))
            changes = browser.wait_script("window.changes.some(c => c[1] === '%s') && window.changes" % sent[-1][1],
                                          what="the last command's text")
            shown = {text: at for at, text in changes}
            # Two commands in one pass of the loop show only the second.
            delays = [shown[text] - at for at, text in sent if text in shown]
            print("web latency (40 commands, live): min %.1f / median %.1f / max %.1f ms (%d of 40 shown, "
                  "the rest overtaken within a pass)"
                  % (min(delays), statistics.median(delays), max(delays), len(delays)))
            for k in range(1, PAGES):
                browser.driver.switch_to.new_window("tab")
                browser.open("http://127.0.0.1:%d/window/%d" % (web, k % 16))
            with_pages = idle(p, udp)
    finally:
        stop(p, udp)
    p, udp = start()
    try:
        without = idle(p, udp)
    finally:
        stop(p, udp)
    print("web idle (CPU in 10 s, live, timers stopped): %d pages open %.2f s vs no web server %.2f s -> x%.2f"
          % (PAGES, with_pages, without, with_pages / without if without > 0 else float("inf")))


if __name__ == "__main__":
    main()
