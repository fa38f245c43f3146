"""One end-to-end run of the editor: a private X server, a copy of the sample
edition, a private settings folder, the program itself, and the synthetic
input and screenshots that drive and record it.

Invariants: every process the session starts is ended by close(), also when
a step fails; every wait is bounded by a timeout (scaled for slow builds);
a failed step leaves a screenshot, the list of windows and the program's
output in the scenario's screenshot folder.
"""

import contextlib
import ctypes
import ctypes.util
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

MAIN_TITLE = "Quodex - Varimund"


class StepFailed(Exception):
    pass


def end_with_parent(signal_number):
    """Returns a pre-exec hook that has the child sent signal_number when the
    driver dies, so that not even a killed driver leaves an X server or a
    program behind."""
    libc = ctypes.CDLL(ctypes.util.find_library("c"), use_errno=True)
    return lambda: libc.prctl(1, signal_number)  # PR_SET_PDEATHSIG


def terminate(process):
    """Asks `process` to end and kills it when it has not ended within 10 s."""
    process.terminate()
    try:
        process.wait(timeout=10)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()


class Screen:
    """A screenshot as RGB rows, for finding what the program drew."""

    def __init__(self, ppm):
        # P6 header: magic, width, height, maxval, each ended by white space.
        fields = []
        pos = 0
        while len(fields) < 4:
            match = re.compile(rb"\s*(#[^\n]*\n\s*)*(\S+)").match(ppm, pos)
            fields.append(match.group(2))
            pos = match.end()
        if fields[0] != b"P6" or fields[3] != b"255":
            raise StepFailed("unexpected screenshot format")
        self.width, self.height = int(fields[1]), int(fields[2])
        self.pixels = ppm[pos + 1:]

    def pixel(self, x, y):
        offset = (y * self.width + x) * 3
        return tuple(self.pixels[offset:offset + 3])

    def count(self, box, matches):
        """Returns how many pixels of box (x0, y0, x1, y1, ends excluded) satisfy matches(rgb)."""
        x0, y0, x1, y1 = box
        return sum(1 for y in range(y0, y1) for x in range(x0, x1) if matches(self.pixel(x, y)))

    def bands(self, box, matches, share=0.5, min_height=1):
        """Returns (top, bottom) of each run of rows of box in which at least
        share of the pixels satisfy matches; bottom is excluded."""
        x0, y0, x1, y1 = box
        runs, start = [], None
        for y in range(y0, y1 + 1):
            full = y < y1 and sum(1 for x in range(x0, x1) if matches(self.pixel(x, y))) >= share * (x1 - x0)
            if full and start is None:
                start = y
            elif not full and start is not None:
                if y - start >= min_height:
                    runs.append((start, y))
                start = None
        return runs


def near(colour, tolerance=40):
    return lambda rgb: all(abs(a - b) <= tolerance for a, b in zip(rgb, colour))


# The highlight of selected rows and the icons of the save-state indicator,
# as the default style draws them.
SELECTION = near((48, 140, 198))
WHITE = near((255, 255, 255), 2)


def reddish(rgb):
    return rgb[0] > 170 and rgb[1] < 90 and rgb[2] < 90


def greenish(rgb):
    return rgb[1] > 90 and rgb[0] < 90 and rgb[2] < 110 and rgb[1] > rgb[0] + 40


class Session:
    def __init__(self, scenario, binary, sample, shots_root, timeout_scale=1.0, displays=range(90, 100)):
        self.scenario = scenario
        self.binary = os.path.abspath(binary)
        self.sample = os.path.abspath(sample)
        self.shots = os.path.join(shots_root, scenario)
        self.scale = timeout_scale
        self.displays = displays
        self.display = None
        self.xvfb = None
        self.program = None
        self.program_log = None
        self.runs = 0
        self.shot_number = 0
        self.current_step = "setting up"
        self.step_number = 0
        shutil.rmtree(self.shots, ignore_errors=True)
        os.makedirs(self.shots)
        self.work = tempfile.mkdtemp(prefix="quodex-e2e-%s-" % scenario)
        self.edition = os.path.join(self.work, "edition")
        self.settings = os.path.join(self.work, "settings")

    # --- Set-up and tear-down ---

    def open(self):
        for tool in ("Xvfb", "xdotool", "import"):
            if not shutil.which(tool):
                raise StepFailed("%s is not installed (./setup.sh test installs xvfb, xdotool and imagemagick)" % tool)
        shutil.copytree(self.sample, self.edition)
        os.makedirs(os.path.join(self.settings, "quodex"))
        path = self.edition.replace("\\", "\\\\").replace('"', '\\"')
        with open(os.path.join(self.settings, "quodex", "mainwindow.ini"), "w", encoding="utf-8") as ini:
            ini.write('[General]\npresetDirectory="%s"\n' % path)
        self.start_display()

    def start_display(self):
        # Xvfb writes the display number to the pipe once it accepts
        # clients, and exits when the number is taken. Without -noreset it
        # resets whenever its last client leaves, and a polling xdotool that
        # leaves just as the program connects gets the program refused.
        for number in self.displays:
            if os.path.exists("/tmp/.X%d-lock" % number):
                continue
            read_end, write_end = os.pipe()
            xvfb = subprocess.Popen(
                ["Xvfb", ":%d" % number, "-displayfd", str(write_end), "-nolisten", "tcp", "-noreset",
                 "-screen", "0", "1280x800x24"],
                pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                preexec_fn=end_with_parent(signal.SIGKILL))
            os.close(write_end)
            with os.fdopen(read_end, "rb") as ready:
                answer = ready.readline().strip()
            if answer == str(number).encode():
                self.xvfb = xvfb
                self.display = ":%d" % number
                return
            xvfb.wait()
        raise StepFailed("no free X display among :%d to :%d" % (self.displays[0], self.displays[-1]))

    def start_program(self):
        self.runs += 1
        # Qt's own variables (scale, style, platform) would move what the
        # scenarios find on the screen.
        env = {name: value for name, value in os.environ.items() if not name.startswith("QT_")}
        env.update({
            "DISPLAY": self.display,
            "QT_QPA_PLATFORM": "xcb",
            "XDG_CONFIG_HOME": self.settings,
            "XDG_RUNTIME_DIR": self.runtime_dir(),
            "LC_ALL": "C.UTF-8",
            "LANG": "C.UTF-8",
        })
        self.program_log = os.path.join(self.shots, "program-run%d.log" % self.runs)
        with open(self.program_log, "wb") as log:
            self.program = subprocess.Popen([self.binary], env=env, stdin=subprocess.DEVNULL,
                                            stdout=log, stderr=subprocess.STDOUT, cwd=self.work,
                                            preexec_fn=end_with_parent(signal.SIGKILL))
        return self.wait_window(MAIN_TITLE)

    def runtime_dir(self):
        path = os.path.join(self.work, "runtime")
        os.makedirs(path, mode=0o700, exist_ok=True)
        return path

    def wait_program_exit(self, timeout=30):
        """Waits for the program to end by itself; fails unless it exits with 0."""
        try:
            code = self.program.wait(timeout=timeout * self.scale)
        except subprocess.TimeoutExpired:
            raise StepFailed("the program did not end within %d s" % (timeout * self.scale))
        self.program = None
        if code != 0:
            raise StepFailed("the program ended with exit code %d" % code)

    def stop_program(self):
        if self.program is not None:
            terminate(self.program)
            self.program = None

    def close(self, failed):
        self.stop_program()
        if self.xvfb is not None:
            terminate(self.xvfb)
            self.xvfb = None
        if failed:
            print("The edition copy and settings are kept in %s" % self.work)
        else:
            shutil.rmtree(self.work, ignore_errors=True)

    # --- Steps and failures ---

    @contextlib.contextmanager
    def step(self, text):
        self.step_number += 1
        self.current_step = "%d. %s" % (self.step_number, text)
        print("step %s" % self.current_step, flush=True)
        yield

    def report_failure(self, error):
        print("FAILED in step %s: %s" % (self.current_step, error), flush=True)
        if self.display is None:
            return
        try:
            path = self.screenshot("failure")
            print("Screen at the failure: %s" % path)
        except Exception as shot_error:  # the X server may be gone
            print("No screenshot of the failure: %s" % shot_error)
        print("Windows on the screen:")
        for line in self.window_list():
            print("  " + line)
        if self.program_log and os.path.exists(self.program_log):
            with open(self.program_log, "rb") as log:
                tail = log.read()[-4000:].decode("utf-8", "replace")
            print("Program output (%s), last lines:\n%s" % (self.program_log, tail))

    def window_list(self):
        try:
            ids = self.xdo("search", "--onlyvisible", "--name", "", check=False).split()
        except Exception as error:
            return ["(cannot list windows: %s)" % error]
        lines = []
        for wid in ids:
            name = self.xdo("getwindowname", wid, check=False).strip()
            geometry = " ".join(self.xdo("getwindowgeometry", wid, check=False).split()[3:])
            lines.append("%s %r %s" % (wid, name, geometry))
        return lines

    # --- Waiting ---

    def wait_until(self, condition, what, timeout=20):
        """Polls condition until it returns a true value, which it returns; fails after timeout (scaled)."""
        deadline = time.monotonic() + timeout * self.scale
        while True:
            if self.program is not None and self.program.poll() is not None:
                raise StepFailed("the program ended (exit code %d) while waiting for %s"
                                 % (self.program.returncode, what))
            result = condition()
            if result:
                return result
            if time.monotonic() > deadline:
                raise StepFailed("timed out after %d s waiting for %s" % (timeout * self.scale, what))
            time.sleep(0.1)

    def find_windows(self, title):
        pattern = "^%s$" % re.escape(title)
        return self.xdo("search", "--onlyvisible", "--name", pattern, check=False).split()

    def wait_window(self, title, timeout=30):
        return self.wait_until(lambda: (self.find_windows(title) or [None])[0], "a window titled %r" % title,
                               timeout)

    def wait_window_gone(self, title, timeout=20):
        self.wait_until(lambda: not self.find_windows(title), "the window %r to close" % title, timeout)

    def popups(self):
        """Returns the program's visible menus: Qt names them after the program."""
        ids = self.xdo("search", "--onlyvisible", "--class", "^quodex$", check=False).split()
        return [wid for wid in ids if self.xdo("getwindowname", wid, check=False).strip() == "quodex"]

    def wait_popup(self, timeout=20):
        return self.wait_until(lambda: (self.popups() or [None])[0], "a menu", timeout)

    def wait_file(self, path, content, timeout=20):
        """Waits until the file at path holds exactly content (str, UTF-8)."""
        def holds():
            try:
                with open(path, encoding="utf-8", newline="") as file:
                    return file.read() == content
            except (OSError, UnicodeDecodeError):
                return False
        try:
            self.wait_until(holds, "%s to hold the expected text" % path, timeout)
        except StepFailed:
            self.print_difference(path, content)
            raise

    def wait_exists(self, path, exists=True, timeout=20):
        self.wait_until(lambda: os.path.exists(path) == exists,
                        "%s to %s" % (path, "appear" if exists else "vanish"), timeout)

    def print_difference(self, path, content):
        import difflib
        try:
            with open(path, encoding="utf-8", newline="") as file:
                actual = file.read()
        except OSError as error:
            print("%s: %s" % (path, error))
            return
        diff = difflib.unified_diff(content.splitlines(True), actual.splitlines(True), "expected", path)
        sys.stdout.writelines(diff)

    # --- Input ---

    def xdo(self, *args, check=True):
        result = subprocess.run(["xdotool"] + list(args), env=dict(os.environ, DISPLAY=self.display),
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=30)
        if check and result.returncode != 0:
            raise StepFailed("xdotool %s failed: %s" % (" ".join(args), result.stderr.decode(errors="replace")))
        return result.stdout.decode("utf-8", "replace")

    def focus(self, wid):
        # Without a window manager only the focus can be set, not raised.
        self.xdo("windowfocus", "--sync", wid)

    def key(self, *keys):
        for key in keys:
            self.xdo("key", "--delay", "60", key)
            time.sleep(0.05)

    def type(self, text):
        if not all(32 <= ord(c) < 127 for c in text):
            raise ValueError("xdotool types only ASCII under Xvfb: %r" % text)
        self.xdo("type", "--delay", "40", text)

    def click(self, x, y, button=1, repeat=1):
        self.xdo("mousemove", "--sync", str(x), str(y))
        if repeat == 1:
            self.xdo("click", str(button))
        else:
            self.xdo("click", "--repeat", str(repeat), "--delay", "80", str(button))

    def drag(self, start, end):
        self.xdo("mousemove", "--sync", str(start[0]), str(start[1]), "mousedown", "1")
        self.xdo("mousemove", "--sync", str((start[0] + end[0]) // 2), str(end[1]))
        self.xdo("mousemove", "--sync", str(end[0]), str(end[1]), "mouseup", "1")

    def close_window(self, wid):
        """Asks the window to close, as a window manager's close button does."""
        send_delete_window(self.display, int(wid))

    # --- Screen ---

    def screenshot(self, name):
        self.shot_number += 1
        path = os.path.join(self.shots, "%02d-%s.png" % (self.shot_number, name))
        subprocess.run(["import", "-display", self.display, "-window", "root", path], check=True, timeout=60)
        return path

    def grab(self):
        ppm = subprocess.run(["import", "-display", self.display, "-window", "root", "-depth", "8", "ppm:-"], check=True,
                             stdout=subprocess.PIPE, timeout=60).stdout
        return Screen(ppm)

    def wait_screen(self, condition, what, timeout=20):
        """Waits until condition(screen) holds for a fresh screenshot; returns its result."""
        return self.wait_until(lambda: condition(self.grab()), what, timeout)


def send_delete_window(display, wid):
    xlib = ctypes.cdll.LoadLibrary(ctypes.util.find_library("X11") or "libX11.so.6")
    xlib.XOpenDisplay.restype = ctypes.c_void_p
    xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
    xlib.XInternAtom.restype = ctypes.c_ulong
    xlib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    xlib.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
    xlib.XFlush.argtypes = [ctypes.c_void_p]
    xlib.XCloseDisplay.argtypes = [ctypes.c_void_p]

    class ClientMessage(ctypes.Structure):
        _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                    ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                    ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]

    class Event(ctypes.Union):
        _fields_ = [("xclient", ClientMessage), ("pad", ctypes.c_long * 24)]

    connection = xlib.XOpenDisplay(display.encode())
    if not connection:
        raise StepFailed("cannot connect to %s" % display)
    try:
        event = Event()
        event.xclient.type = 33  # ClientMessage
        event.xclient.window = wid
        event.xclient.message_type = xlib.XInternAtom(connection, b"WM_PROTOCOLS", 0)
        event.xclient.format = 32
        event.xclient.data[0] = xlib.XInternAtom(connection, b"WM_DELETE_WINDOW", 0)
        event.xclient.data[1] = 0  # CurrentTime
        xlib.XSendEvent(connection, wid, 0, 0, ctypes.byref(event))
        xlib.XFlush(connection)
    finally:
        xlib.XCloseDisplay(connection)
