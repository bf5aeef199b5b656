"""A small X client for tests of keyboard shortcuts, on libX11 through
ctypes (no extra package). Run as a program, it does one of two jobs on
$DISPLAY and prints what happens on standard output, a line at a time:

  xkeys.py focus
      opens a window titled "xkeys-focus", gives it the keyboard focus and
      prints "ready WINDOW_ID", then "press KEYCODE STATE" for every key
      press it receives: the other program that has the focus while
      shortcuts are pressed.
  xkeys.py grab KEYSYM MODIFIERS
      grabs the key (an X key symbol name such as "d" or "F9", MODIFIERS the
      X modifier mask as a number, 4 Control, 8 Mod1/Alt, 1 Shift) on the
      root window as a shortcut program would, and prints "grabbed" or
      "refused".
  xkeys.py repeat
      makes the X server auto-repeat keys held down through the X test
      extension (xdotool keydown), as it does for a real keyboard: Xvfb
      leaves repeating off for that device. Prints "repeating" and ends.

The first two run until their standard input closes or they are killed.
"""
import ctypes
import os
import select
import sys

KEY_PRESS = 2
MAP_NOTIFY = 19
KEY_PRESS_MASK = 1
STRUCTURE_NOTIFY_MASK = 1 << 17
REVERT_TO_PARENT = 2
GRAB_MODE_ASYNC = 1


class XKeyEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("root", ctypes.c_ulong),
                ("subwindow", ctypes.c_ulong), ("time", ctypes.c_ulong), ("x", ctypes.c_int),
                ("y", ctypes.c_int), ("x_root", ctypes.c_int), ("y_root", ctypes.c_int),
                ("state", ctypes.c_uint), ("keycode", ctypes.c_uint), ("same_screen", ctypes.c_int)]


class XEvent(ctypes.Union):
    _fields_ = [("type", ctypes.c_int), ("xkey", XKeyEvent), ("pad", ctypes.c_long * 24)]


ERROR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)
XTEST_KEYBOARD = b"Virtual core XTEST keyboard"
XKB_REPEAT_KEYS = 1
REPEAT_DELAY_MS = 300
REPEAT_INTERVAL_MS = 40


class XDeviceInfo(ctypes.Structure):
    _fields_ = [("id", ctypes.c_ulong), ("type", ctypes.c_ulong), ("name", ctypes.c_char_p),
                ("num_classes", ctypes.c_int), ("use", ctypes.c_int), ("inputclassinfo", ctypes.c_void_p)]


def load_xlib():
    x = ctypes.CDLL("libX11.so.6")
    dpy, win = ctypes.c_void_p, ctypes.c_ulong
    signatures = {
        "XOpenDisplay": ([ctypes.c_char_p], dpy),
        "XDefaultRootWindow": ([dpy], win),
        "XCreateSimpleWindow": ([dpy, win, ctypes.c_int, ctypes.c_int, ctypes.c_uint, ctypes.c_uint,
                                 ctypes.c_uint, ctypes.c_ulong, ctypes.c_ulong], win),
        "XStoreName": ([dpy, win, ctypes.c_char_p], ctypes.c_int),
        "XSelectInput": ([dpy, win, ctypes.c_long], ctypes.c_int),
        "XMapWindow": ([dpy, win], ctypes.c_int),
        "XNextEvent": ([dpy, ctypes.POINTER(XEvent)], ctypes.c_int),
        "XPending": ([dpy], ctypes.c_int),
        "XConnectionNumber": ([dpy], ctypes.c_int),
        "XSetInputFocus": ([dpy, win, ctypes.c_int, ctypes.c_ulong], ctypes.c_int),
        "XSync": ([dpy, ctypes.c_int], ctypes.c_int),
        "XFlush": ([dpy], ctypes.c_int),
        "XStringToKeysym": ([ctypes.c_char_p], ctypes.c_ulong),
        "XKeysymToKeycode": ([dpy, ctypes.c_ulong], ctypes.c_ubyte),
        "XGrabKey": ([dpy, ctypes.c_int, ctypes.c_uint, win, ctypes.c_int, ctypes.c_int, ctypes.c_int],
                     ctypes.c_int),
        "XSetErrorHandler": ([ERROR_HANDLER], ctypes.c_void_p),
        "XkbChangeEnabledControls": ([dpy, ctypes.c_uint, ctypes.c_uint, ctypes.c_uint], ctypes.c_int),
        "XkbSetAutoRepeatRate": ([dpy, ctypes.c_uint, ctypes.c_uint, ctypes.c_uint], ctypes.c_int),
    }
    for name, (args, result) in signatures.items():
        f = getattr(x, name)
        f.argtypes, f.restype = args, result
    return x


def say(text):
    sys.stdout.write(text + "\n")
    sys.stdout.flush()


def serve(x, dpy, on_event):
    """Hands every X event to on_event until standard input closes."""
    fd = x.XConnectionNumber(dpy)
    event = XEvent()
    while True:
        while x.XPending(dpy):
            x.XNextEvent(dpy, ctypes.byref(event))
            on_event(event)
        ready, _, _ = select.select([fd, sys.stdin], [], [])
        if sys.stdin in ready and not os.read(sys.stdin.fileno(), 256):
            return


def focus(x, dpy):
    root = x.XDefaultRootWindow(dpy)
    window = x.XCreateSimpleWindow(dpy, root, 600, 400, 200, 100, 0, 0, 0xFFFFFF)
    x.XStoreName(dpy, window, b"xkeys-focus")
    x.XSelectInput(dpy, window, KEY_PRESS_MASK | STRUCTURE_NOTIFY_MASK)
    x.XMapWindow(dpy, window)
    event = XEvent()
    while True:
        x.XNextEvent(dpy, ctypes.byref(event))
        if event.type == MAP_NOTIFY:
            break
    x.XSetInputFocus(dpy, window, REVERT_TO_PARENT, 0)
    x.XSync(dpy, 0)
    say("ready 0x%x" % window)

    def on_event(e):
        if e.type == KEY_PRESS:
            say("press %d %d" % (e.xkey.keycode, e.xkey.state))

    serve(x, dpy, on_event)


def grab(x, dpy, keysym_name, modifiers):
    root = x.XDefaultRootWindow(dpy)
    keycode = x.XKeysymToKeycode(dpy, x.XStringToKeysym(keysym_name.encode()))
    if keycode == 0:
        sys.exit("xkeys.py: no key gives %s" % keysym_name)
    errors = []
    handler = ERROR_HANDLER(lambda d, e: errors.append(1) or 0)
    x.XSetErrorHandler(handler)
    x.XGrabKey(dpy, keycode, modifiers, root, 0, GRAB_MODE_ASYNC, GRAB_MODE_ASYNC)
    x.XSync(dpy, 0)
    say("refused" if errors else "grabbed")
    serve(x, dpy, lambda e: None)


def repeat(x, dpy):
    xi = ctypes.CDLL("libXi.so.6")
    xi.XListInputDevices.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_int)]
    xi.XListInputDevices.restype = ctypes.POINTER(XDeviceInfo)
    count = ctypes.c_int()
    devices = xi.XListInputDevices(dpy, ctypes.byref(count))
    ids = [devices[i].id for i in range(count.value) if devices[i].name == XTEST_KEYBOARD]
    if not ids:
        sys.exit("xkeys.py: the X server has no %s" % XTEST_KEYBOARD.decode())
    if not (x.XkbChangeEnabledControls(dpy, ids[0], XKB_REPEAT_KEYS, XKB_REPEAT_KEYS) and
            x.XkbSetAutoRepeatRate(dpy, ids[0], REPEAT_DELAY_MS, REPEAT_INTERVAL_MS)):
        sys.exit("xkeys.py: the X server refuses auto-repeat for %s" % XTEST_KEYBOARD.decode())
    x.XSync(dpy, 0)
    say("repeating")


def main():
    x = load_xlib()
    dpy = x.XOpenDisplay(None)
    if not dpy:
        sys.exit("xkeys.py: cannot open display %r" % os.environ.get("DISPLAY"))
    if sys.argv[1:2] == ["focus"]:
        focus(x, dpy)
    elif sys.argv[1:] == ["repeat"]:
        repeat(x, dpy)
    elif sys.argv[1:2] == ["grab"] and len(sys.argv) == 4:
        grab(x, dpy, sys.argv[2], int(sys.argv[3]))
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()
