"""A small layer over a private X desktop for the desktop tests.

`Desktop` runs Xvfb (on a free display, `-displayfd`) with openbox and starts
the programs under test on it; every process it starts runs in a session of
its own and is ended by its process-group id when the desktop closes, on every
exit path (normal end, failure, SIGTERM, SIGINT; SIGKILL of this process
reaches the children through PR_SET_PDEATHSIG).

Input goes through the X server with xdotool, as a person's keyboard and mouse
would: `Window.type`, `Window.key`, `Window.click`. Windows are found by their
title (`Desktop.wait_window`); their geometry comes from `xdotool
getwindowgeometry`, `xwininfo` and the window manager's `_NET_FRAME_EXTENTS`.

`Store` reads the record-database server's files (tagged GBK text) to check
what the programs stored. Every wait is on a condition with a generous
deadline, never a fixed sleep used as an assertion.
"""

import ctypes
import os
import re
import select
import shutil
import signal
import socket
import struct
import subprocess
import sys
import time
import zlib

DEFAULT_TIMEOUT = 30.0


class DesktopError(AssertionError):
    """A step of a desktop test failed."""


def wait_until(condition, timeout=DEFAULT_TIMEOUT, what="condition", interval=0.1):
    """Polls condition() until it returns a true value, which is returned."""
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            raise DesktopError("timed out after %.0f s waiting for %s" % (timeout, what))
        time.sleep(interval)


def retry(action, done, what, tries=3, timeout=20.0, before_retry=None):
    """Runs action() until done() gives a true value, which is returned.

    The client keeps user input out while it waits for the server, so a click,
    or a key to anything but a text field, that arrives then is dropped (what
    is typed into a text field is held and handed on after the wait): an
    action whose effect does not show within the timeout is done again (it
    must be safe to repeat), after before_retry() when given."""
    for attempt in range(tries):
        if attempt and before_retry:
            before_retry()
        action()
        try:
            return wait_until(done, timeout, what)
        except DesktopError:
            if attempt == tries - 1:
                raise
    return None


def settle(seconds=1.0):
    """Lets the programs finish what a step started before the next input
    (a click that arrives while the client waits for the server is dropped).
    Never an assertion: every result is checked by a wait on a condition."""
    time.sleep(seconds)


def free_tcp_port():
    """A loopback port nothing listens on now (never 6801)."""
    while True:
        with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as s:
            s.bind(("127.0.0.1", 0))
            port = s.getsockname()[1]
        if port != 6801:
            return port


def port_listens(port):
    """Whether something accepts connections on the loopback port. A connect
    to a port in the ephemeral range that nobody listens on can meet itself
    (the kernel picks the same port as the source): that is no listener."""
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as s:
        s.settimeout(0.5)
        if s.connect_ex(("127.0.0.1", port)) != 0:
            return False
        return s.getsockname() != s.getpeername()


# A window gone between two requests is an X error, which Xlib's default
# handler answers by ending the process: the request is taken as failed.
_X_ERROR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)
_IGNORE_X_ERRORS = _X_ERROR_HANDLER(lambda _display, _error: 0)


def _die_with_parent():
    # Runs in the child between fork and exec: its own session, and SIGTERM
    # when this test process dies, however it dies.
    os.setsid()
    libc = ctypes.CDLL(None, use_errno=True)
    pr_set_pdeathsig = 1
    libc.prctl(pr_set_pdeathsig, signal.SIGTERM, 0, 0, 0)


class Window:
    """A top-level window of the desktop, by its X id."""

    def __init__(self, desktop, wid, title):
        self.desktop = desktop
        self.id = wid
        self.title = title

    def __repr__(self):
        return "Window(%s, %r)" % (self.id, self.title)

    def _xdo(self, *args):
        return self.desktop.xdotool(*args)

    def exists(self):
        """Whether the window is still shown (asked of the X server for this
        window alone: a search over all windows can fail while others come
        and go)."""
        done = subprocess.run(["xwininfo", "-id", self.id], env=self.desktop.env(), capture_output=True, timeout=60)
        return done.returncode == 0 and b"IsViewable" in done.stdout

    def activate(self):
        """Raises the window and gives it the keyboard focus. The X server
        tells at once; the program takes the focus when it has read the news,
        so input sent right after a change of window would reach the window
        that had the focus: a moment is left for it."""
        if self.desktop.active_window_id() == self.id:
            return

        def active():
            self._xdo("windowactivate", self.id)
            return self.desktop.active_window_id() == self.id
        wait_until(active, 10, "%r to become the active window" % self.title, interval=0.3)
        time.sleep(0.5)

    def key(self, *keys, delay_ms=60):
        """Presses keys (xdotool names: Return, Tab, alt+q, ...) in the window."""
        self.activate()
        self._xdo("key", "--clearmodifiers", "--delay", str(delay_ms), *keys)

    def type(self, text, delay_ms=60):
        """Types text, any characters, into the window's focus widget."""
        self.activate()
        self._xdo("type", "--clearmodifiers", "--delay", str(delay_ms), text)

    def click(self, x, y, button=1, double=False):
        """Clicks at (x, y) of the window's client area (pixels)."""
        self.activate()
        self._xdo("mousemove", "--window", self.id, str(int(x)), str(int(y)))
        # A pause between moving and pressing, so the press lands where the
        # pointer is on a loaded machine.
        time.sleep(0.15)
        if double:
            self._xdo("click", "--repeat", "2", "--delay", "120", str(button))
        else:
            self._xdo("click", str(button))

    def fill(self, x, y, text):
        """Clicks into the field at (x, y), selects what it holds and types
        the text over it."""
        self.click(x, y)
        self.key("ctrl+a")
        self.type(text)

    def geometry(self):
        """(x, y, width, height) as `xdotool getwindowgeometry` reports them.

        For a window framed by the window manager xdotool's position is the
        client's origin plus the client's offset inside its frame; see
        client_rect() and frame_rect() for where the window really is."""
        out = self._xdo("getwindowgeometry", "--shell", self.id)
        values = dict(line.split("=", 1) for line in out.splitlines() if "=" in line)
        return int(values["X"]), int(values["Y"]), int(values["WIDTH"]), int(values["HEIGHT"])

    def frame_extents(self):
        """(left, right, top, bottom) of the frame: _NET_FRAME_EXTENTS."""
        out = self.desktop.run("xprop", "-id", self.id, "_NET_FRAME_EXTENTS")
        numbers = re.findall(r"-?\d+", out.split("=", 1)[-1]) if "=" in out else []
        if len(numbers) != 4:
            raise DesktopError("%r has no frame extents: %s" % (self.title, out.strip()))
        return tuple(int(n) for n in numbers)

    def client_rect(self):
        """(x, y, width, height) of the client area on the screen."""
        out = self.desktop.run("xwininfo", "-id", self.id)

        def field(name):
            m = re.search(name + r":\s+(-?\d+)", out)
            if not m:
                raise DesktopError("xwininfo tells no %s for %r" % (name, self.title))
            return int(m.group(1))
        return (field("Absolute upper-left X"), field("Absolute upper-left Y"), field("Width"), field("Height"))

    def frame_rect(self):
        """(x, y, width, height) of the window with its frame."""
        x, y, w, h = self.client_rect()
        left, right, top, bottom = self.frame_extents()
        return x - left, y - top, w + left + right, h + top + bottom

    def window_types(self):
        """The window's _NET_WM_WINDOW_TYPE names (NORMAL, DIALOG, ...)."""
        out = self.desktop.run("xprop", "-id", self.id, "_NET_WM_WINDOW_TYPE", check=False)
        return re.findall(r"_NET_WM_WINDOW_TYPE_(\w+)", out)

    def move(self, x, y):
        """Moves the window (the window manager places its frame there)."""
        self._xdo("windowmove", "--sync", self.id, str(int(x)), str(int(y)))

    def copied_text(self, x, y):
        """What the text field at (x, y) holds, as a person copies it: a
        click into it, select all, copy; read from the clipboard."""
        self.click(x, y)
        self.key("ctrl+a", "ctrl+c")
        return self.desktop.clipboard_text()


class Desktop:
    """Xvfb with openbox, and the processes started on it."""

    def __init__(self, workdir, width=1600, height=1000):
        self.workdir = workdir
        self.width = width
        self.height = height
        self.display = None
        self.processes = []  # (name, Popen, log path)
        self._closed = False
        for tool in ("Xvfb", "openbox", "xdotool", "xprop", "xwininfo"):
            if not shutil.which(tool):
                raise DesktopError("%s is not installed (scripts/install-deps.sh installs it)" % tool)

    # -- processes --------------------------------------------------------

    def start_process(self, name, argv, cwd=None, env=None, pass_fds=()):
        log = os.path.join(self.workdir, name + ".log")
        out = open(log, "ab")
        proc = subprocess.Popen(argv, cwd=cwd, env=env, stdin=subprocess.DEVNULL, stdout=out, stderr=out,
                                preexec_fn=_die_with_parent, pass_fds=pass_fds)
        out.close()
        self.processes.append((name, proc, log))
        return proc

    def process_alive(self, proc):
        return proc.poll() is None

    def log_tail(self, name, lines=30):
        for n, _, log in self.processes:
            if n == name and os.path.exists(log):
                with open(log, "rb") as f:
                    return "\n".join(f.read().decode("utf-8", "replace").splitlines()[-lines:])
        return ""

    def close(self):
        """Ends every process started, newest first, by its process group."""
        if self._closed:
            return
        self._closed = True
        for name, proc, _ in reversed(self.processes):
            if proc.poll() is not None:
                continue
            for sig, grace in ((signal.SIGTERM, 5.0), (signal.SIGKILL, 5.0)):
                try:
                    os.killpg(proc.pid, sig)
                except ProcessLookupError:
                    break
                try:
                    proc.wait(grace)
                    break
                except subprocess.TimeoutExpired:
                    continue

    # -- the X server and the window manager -------------------------------

    def start(self):
        read_end, write_end = os.pipe()
        self.start_process("xvfb", ["Xvfb", "-displayfd", str(write_end), "-screen", "0",
                                    "%dx%dx24" % (self.width, self.height), "-nolisten", "tcp", "-noreset"],
                           pass_fds=(write_end,))
        os.close(write_end)
        number = b""
        deadline = time.monotonic() + 30
        while not number.endswith(b"\n"):
            remaining = deadline - time.monotonic()
            if remaining <= 0 or not select.select([read_end], [], [], remaining)[0]:
                raise DesktopError("Xvfb told no display within 30 s:\n" + self.log_tail("xvfb"))
            chunk = os.read(read_end, 16)
            if not chunk:
                raise DesktopError("Xvfb ended:\n" + self.log_tail("xvfb"))
            number += chunk
        os.close(read_end)
        self.display = ":" + number.decode().strip()
        self.start_process("openbox", ["openbox", "--sm-disable"], env=self.env())
        # The window manager is up once it names itself on the root window.
        wait_until(lambda: "window id" in self.run("xprop", "-root", "_NET_SUPPORTING_WM_CHECK", check=False),
                   30, "openbox to manage the screen")

    def map_characters(self, text):
        """Gives every character of the text that the keyboard cannot type a
        spare key of its own, before the programs start. xdotool would bind
        such a character to a key just for the keystroke and unbind it after,
        and a program that reads the keystroke before the new key map loses
        the character; with the key there all along nothing changes."""
        x11 = ctypes.CDLL("libX11.so.6")
        x11.XOpenDisplay.restype = ctypes.c_void_p
        x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x11.XGetKeyboardMapping.restype = ctypes.POINTER(ctypes.c_ulong)
        x11.XGetKeyboardMapping.argtypes = [ctypes.c_void_p, ctypes.c_ubyte, ctypes.c_int,
                                            ctypes.POINTER(ctypes.c_int)]
        x11.XChangeKeyboardMapping.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int,
                                               ctypes.POINTER(ctypes.c_ulong), ctypes.c_int]
        x11.XDisplayKeycodes.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_int)]
        x11.XFree.argtypes = [ctypes.c_void_p]
        x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        dpy = x11.XOpenDisplay(self.display.encode())
        if not dpy:
            raise DesktopError("cannot open the display %s" % self.display)
        try:
            low, high = ctypes.c_int(), ctypes.c_int()
            x11.XDisplayKeycodes(dpy, ctypes.byref(low), ctypes.byref(high))
            count = high.value - low.value + 1
            per = ctypes.c_int()
            table = x11.XGetKeyboardMapping(dpy, low.value, count, ctypes.byref(per))
            mapped = {table[i] for i in range(count * per.value)}
            spare = [low.value + k for k in range(count)
                     if all(table[k * per.value + j] == 0 for j in range(per.value))]
            x11.XFree(table)
            wanted = []
            for c in text:
                keysym = ord(c) if ord(c) < 0x100 else 0x01000000 + ord(c)
                if keysym not in mapped and keysym not in wanted:
                    wanted.append(keysym)
            if len(wanted) > len(spare):
                raise DesktopError("%d characters to type, %d spare keys" % (len(wanted), len(spare)))
            for keycode, keysym in zip(spare, wanted):
                row = (ctypes.c_ulong * per.value)(*([keysym, keysym] + [0] * (per.value - 2)))
                x11.XChangeKeyboardMapping(dpy, keycode, per.value, row, 1)
            x11.XSync(dpy, 0)
        finally:
            x11.XCloseDisplay(dpy)

    def env(self, **extra):
        env = dict(os.environ)
        env["DISPLAY"] = self.display
        env.update(extra)
        return env

    def run(self, *argv, check=True):
        done = subprocess.run(argv, env=self.env(), capture_output=True, timeout=60)
        if check and done.returncode != 0:
            raise DesktopError("%s failed: %s" % (" ".join(argv), done.stderr.decode("utf-8", "replace").strip()))
        return done.stdout.decode("utf-8", "replace")

    def xdotool(self, *args):
        return self.run("xdotool", *args)

    # -- windows ------------------------------------------------------------

    def window_ids(self):
        # The search walks every window and fails when one goes meanwhile:
        # asked again then.
        for _ in range(5):
            done = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "."], env=self.env(),
                                  capture_output=True, timeout=60)
            if done.returncode == 0 or not done.stderr:
                return [line.strip() for line in done.stdout.decode().splitlines() if line.strip()]
            time.sleep(0.1)
        return []

    def windows(self):
        """Every visible named window: [Window]."""
        found = []
        for wid in self.window_ids():
            title = self.run("xdotool", "getwindowname", wid, check=False).rstrip("\n")
            if title:
                found.append(Window(self, wid, title))
        return found

    def stacking(self):
        """The managed windows' ids, bottom to top (_NET_CLIENT_LIST_STACKING)."""
        out = self.run("xprop", "-root", "_NET_CLIENT_LIST_STACKING", check=False)
        return [str(int(h, 16)) for h in re.findall(r"0x[0-9a-fA-F]+", out.split("#", 1)[-1])]

    def covering(self, window):
        """The viewable windows stacked above the window whose frame overlaps
        its frame."""
        order = self.stacking()
        if window.id not in order:
            raise DesktopError("%r is not among the managed windows" % window.title)
        x, y, w, h = window.frame_rect()
        found = []
        for wid in order[order.index(window.id) + 1:]:
            other = Window(self, wid, self.run("xdotool", "getwindowname", wid, check=False).rstrip("\n"))
            if not other.exists():
                continue
            ox, oy, ow, oh = other.frame_rect()
            if ox < x + w and x < ox + ow and oy < y + h and y < oy + oh:
                found.append(other)
        return found

    def clipboard_text(self, timeout=10.0):
        """The clipboard's text (UTF-8), asked of its owner as any X client
        asks for it; None when nobody holds it."""
        x11 = ctypes.CDLL("libX11.so.6")
        x11.XOpenDisplay.restype = ctypes.c_void_p
        x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x11.XDefaultRootWindow.restype = ctypes.c_ulong
        x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        x11.XCreateSimpleWindow.restype = ctypes.c_ulong
        x11.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                            ctypes.c_uint, ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong,
                                            ctypes.c_ulong]
        x11.XInternAtom.restype = ctypes.c_ulong
        x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        x11.XConvertSelection.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_ulong,
                                          ctypes.c_ulong, ctypes.c_ulong]
        x11.XPending.argtypes = [ctypes.c_void_p]
        x11.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
        x11.XFlush.argtypes = [ctypes.c_void_p]
        x11.XGetWindowProperty.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_long,
                                           ctypes.c_long, ctypes.c_int, ctypes.c_ulong,
                                           ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_int),
                                           ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_ulong),
                                           ctypes.POINTER(ctypes.c_void_p)]
        x11.XFree.argtypes = [ctypes.c_void_p]
        x11.XCloseDisplay.argtypes = [ctypes.c_void_p]

        class SelectionEvent(ctypes.Structure):
            _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                        ("display", ctypes.c_void_p), ("requestor", ctypes.c_ulong), ("selection", ctypes.c_ulong),
                        ("target", ctypes.c_ulong), ("property", ctypes.c_ulong), ("time", ctypes.c_ulong)]

        class Event(ctypes.Union):
            _fields_ = [("type", ctypes.c_int), ("xselection", SelectionEvent), ("pad", ctypes.c_long * 24)]
        selection_notify = 31
        dpy = x11.XOpenDisplay(self.display.encode())
        if not dpy:
            raise DesktopError("cannot open the display %s" % self.display)
        try:
            win = x11.XCreateSimpleWindow(dpy, x11.XDefaultRootWindow(dpy), 0, 0, 1, 1, 0, 0, 0)
            clipboard = x11.XInternAtom(dpy, b"CLIPBOARD", 0)
            utf8 = x11.XInternAtom(dpy, b"UTF8_STRING", 0)
            prop = x11.XInternAtom(dpy, b"TAVO_CLIPBOARD", 0)
            x11.XConvertSelection(dpy, clipboard, utf8, prop, win, 0)
            x11.XFlush(dpy)
            event = Event()
            deadline = time.monotonic() + timeout
            while True:
                while x11.XPending(dpy):
                    x11.XNextEvent(dpy, ctypes.byref(event))
                    if event.type != selection_notify:
                        continue
                    if event.xselection.property == 0:
                        return None
                    kind, fmt = ctypes.c_ulong(), ctypes.c_int()
                    count, left, data = ctypes.c_ulong(), ctypes.c_ulong(), ctypes.c_void_p()
                    x11.XGetWindowProperty(dpy, win, prop, 0, 1 << 20, 1, 0, ctypes.byref(kind), ctypes.byref(fmt),
                                           ctypes.byref(count), ctypes.byref(left), ctypes.byref(data))
                    if not data.value:
                        return ""
                    try:
                        return ctypes.string_at(data.value, count.value * fmt.value // 8).decode("utf-8", "replace")
                    finally:
                        x11.XFree(data)
                if time.monotonic() > deadline:
                    raise DesktopError("no answer from the clipboard's owner within %.0f s" % timeout)
                time.sleep(0.05)
        finally:
            x11.XCloseDisplay(dpy)

    def colours(self, window, step=4):
        """How many colours the window's contents show, as the X server holds
        them, sampled every `step` pixels (0 when the window is not viewable).
        A window its program never painted shows one: what lay there before."""
        x11 = ctypes.CDLL("libX11.so.6")
        x11.XOpenDisplay.restype = ctypes.c_void_p
        x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x11.XGetGeometry.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong)] + \
            [ctypes.POINTER(ctypes.c_int)] * 2 + [ctypes.POINTER(ctypes.c_uint)] * 4
        x11.XGetImage.restype = ctypes.c_void_p
        x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                  ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        x11.XGetPixel.restype = ctypes.c_ulong
        x11.XGetPixel.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int]
        x11.XDestroyImage.argtypes = [ctypes.c_void_p]
        x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        x11.XSetErrorHandler.restype = ctypes.c_void_p
        x11.XSetErrorHandler.argtypes = [_X_ERROR_HANDLER]
        if not window.exists():
            return 0
        dpy = x11.XOpenDisplay(self.display.encode())
        if not dpy:
            raise DesktopError("cannot open the display %s" % self.display)
        x11.XSetErrorHandler(_IGNORE_X_ERRORS)
        try:
            root, x, y = ctypes.c_ulong(), ctypes.c_int(), ctypes.c_int()
            width, height, border, depth = ctypes.c_uint(), ctypes.c_uint(), ctypes.c_uint(), ctypes.c_uint()
            if not x11.XGetGeometry(dpy, int(window.id), ctypes.byref(root), ctypes.byref(x), ctypes.byref(y),
                                    ctypes.byref(width), ctypes.byref(height), ctypes.byref(border),
                                    ctypes.byref(depth)):
                return 0
            z_pixmap = 2
            image = x11.XGetImage(dpy, int(window.id), 0, 0, width.value, height.value, 0xFFFFFFFF, z_pixmap)
            if not image:
                return 0
            try:
                return len({x11.XGetPixel(image, px, py) for py in range(0, height.value, step)
                            for px in range(0, width.value, step)})
            finally:
                x11.XDestroyImage(image)
        finally:
            x11.XCloseDisplay(dpy)

    def active_window_id(self):
        return self.run("xdotool", "getactivewindow", check=False).strip()

    def click_at(self, x, y):
        """Clicks at (x, y) of the screen, on whatever window lies there,
        without choosing a window first."""
        self.xdotool("mousemove", str(int(x)), str(int(y)))
        time.sleep(0.15)
        self.xdotool("click", "1")

    def type_here(self, text, delay_ms=60):
        """Types text where the keyboard is, without choosing a window first."""
        self.xdotool("type", "--clearmodifiers", "--delay", str(delay_ms), text)

    def find_window(self, title):
        """The visible window whose title matches the regular expression."""
        pattern = re.compile(title)
        for w in self.windows():
            if pattern.search(w.title):
                return w
        return None

    def wait_window(self, title, timeout=DEFAULT_TIMEOUT):
        """Waits for a visible window whose title matches; returns it."""
        return wait_until(lambda: self.find_window(title), timeout, "a window titled %r (shown: %s)"
                          % (title, ", ".join(w.title for w in self.windows())))

    def wait_gone(self, window, timeout=DEFAULT_TIMEOUT):
        wait_until(lambda: not window.exists(), timeout, "%r to close" % window.title)

    def screenshot(self, path):
        """Saves the screen as a PNG (needs xwd, from x11-apps); False without it."""
        if not shutil.which("xwd"):
            return False
        data = subprocess.run(["xwd", "-root", "-silent"], env=self.env(), capture_output=True, timeout=60).stdout
        header = struct.unpack(">25I", data[:100])
        offset = header[0] + header[19] * 12
        width, height, bytes_per_line, bytes_per_pixel = header[4], header[5], header[12], header[11] // 8
        rows = []
        for y in range(height):
            line = data[offset + y * bytes_per_line: offset + (y + 1) * bytes_per_line]
            row = bytearray(b"\x00")
            for x in range(width):
                b, g, r = line[x * bytes_per_pixel: x * bytes_per_pixel + 3]
                row += bytes((r, g, b))
            rows.append(bytes(row))

        def chunk(kind, body):
            return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
        with open(path, "wb") as f:
            f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
                    + chunk(b"IDAT", zlib.compress(b"".join(rows))) + chunk(b"IEND", b""))
        return True


def run_with_desktop(workdir, body, width=1600, height=1000):
    """Runs body(desktop) on a screen of that size and closes the desktop on
    every exit path; returns the exit code for the test runner (0 passed, 1
    failed)."""
    desktop = Desktop(workdir, width, height)

    def on_signal(signum, _frame):
        desktop.close()
        sys.exit(128 + signum)
    signal.signal(signal.SIGTERM, on_signal)
    signal.signal(signal.SIGINT, on_signal)
    try:
        desktop.start()
        body(desktop)
        print("PASSED")
        return 0
    except Exception as failure:  # report every failure with what the screen showed
        print("FAILED: %s" % failure, file=sys.stderr)
        if desktop.display:
            try:
                print("windows shown: %s" % ", ".join(repr(w.title) for w in desktop.windows()), file=sys.stderr)
                shot = os.path.join(workdir, "failure.png")
                if desktop.screenshot(shot):
                    print("screen: %s" % shot, file=sys.stderr)
            except Exception:
                pass
        for name, _, _ in desktop.processes:
            tail = desktop.log_tail(name, 15)
            if tail:
                print("--- %s ---\n%s" % (name, tail), file=sys.stderr)
        if not isinstance(failure, DesktopError):
            raise
        return 1
    finally:
        desktop.close()


# -- the server's stored records -----------------------------------------------


def _tag_value(text, name):
    """The value of the first element of that name ("" when none)."""
    start = text.find("<" + name + ">")
    if start < 0:
        return ""
    start += len(name) + 2
    end = text.find("</" + name + ">", start)
    return text[start:end] if end >= 0 else ""


def _element_names(text):
    """The names of the top-level elements, in order."""
    names = []
    pos = 0
    while True:
        m = re.compile(r"<([^<>/\s]+)>").search(text, pos)
        if not m:
            return names
        name = m.group(1)
        end = text.find("</" + name + ">", m.end())
        if end < 0:
            return names
        names.append(name)
        pos = end + len(name) + 3


def tag(text, name):
    """The trimmed value of the first element of that name."""
    return _tag_value(text, name).strip()


class Store:
    """Reads the databases of a server's working folder, as the server names
    them (folders split by "\\", letters in any case)."""

    def __init__(self, server_dir):
        self.server_dir = server_dir

    def path(self, name):
        here = self.server_dir
        for part in re.split(r"[\\/]", name):
            if not part:
                continue
            match = None
            if os.path.isdir(here):
                for entry in os.listdir(here):
                    if entry.lower() == part.lower():
                        match = entry
                        break
            if match is None:
                return None
            here = os.path.join(here, match)
        return here

    def database(self, name):
        """The database's text ("" when it does not exist)."""
        path = self.path(name)
        if not path or not os.path.isfile(path):
            return ""
        with open(path, "rb") as f:
            return f.read().decode("gbk", "replace")

    def item(self, database, item):
        return _tag_value(self.database(database), item)

    def records(self, database, item):
        """{key: value} of the item's records, in order."""
        body = self.item(database, item)
        return {name: _tag_value(body, name) for name in _element_names(body)}

    def record(self, database, item, key):
        return self.records(database, item).get(key, "")

    def databases_under(self, folder):
        """The names of the database files under the folder, recursively."""
        root = self.path(folder)
        found = []
        if root and os.path.isdir(root):
            for here, _, files in os.walk(root):
                for f in files:
                    if f.lower().endswith(".rvl"):
                        found.append(os.path.relpath(os.path.join(here, f), self.server_dir))
        return sorted(found)


def write_gbk(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(text.replace("\r\n", "\n").replace("\n", "\r\n").encode("gbk"))


def close_by_title_bar(window):
    """Clicks the close button of the window's title bar, as a person closes
    it: the window manager asks the program to close the window (the button
    sits at the right end of openbox's title bar)."""
    x, y, w, _ = window.client_rect()
    _, right, top, _ = window.frame_extents()
    window.activate()
    window.desktop.xdotool("mousemove", str(x + w + right - top // 2), str(y - top // 2))
    time.sleep(0.15)
    window.desktop.xdotool("click", "1")
