"""A virtual X desktop for the suites driven by real X input: Xvfb on a free display with the openbox window
manager.

CTest runs such suites side by side. Xvfb's own choice of a free display (-displayfd) is not safe against
another server choosing at the same moment: two servers can settle on one number, the later one's socket and
lock replacing the earlier's, and the earlier suite's window manager never comes up. The desktops of this
machine's suites are therefore started one at a time under a file lock, and one whose window manager does not
come up is started again once on another display.
"""
import fcntl
import os
import subprocess
import tempfile
import time

LOCK = os.path.join(tempfile.gettempdir(), "ruduzav-xdesktop.lock")


class XDesktop:
    """Xvfb (screen given as WxHxD) with openbox; env is the environment for programs shown there."""

    def __init__(self, screen="1280x800x24", wait=30.0):
        self.xvfb = None
        self.wm = None
        with open(LOCK, "w") as lock:
            fcntl.flock(lock, fcntl.LOCK_EX)
            for attempt in range(2):
                try:
                    self._start(screen, wait / 2 if attempt == 0 else wait)
                    return
                except RuntimeError:
                    self.close()
                    if attempt == 1:
                        raise

    def _start(self, screen, wait):
        read, write = os.pipe()
        self.xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", screen, "-nolisten", "tcp"],
                                     pass_fds=(write,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write)
        number = b""
        deadline = time.monotonic() + wait
        try:
            while not number.endswith(b"\n"):
                if time.monotonic() > deadline or self.xvfb.poll() is not None:
                    raise RuntimeError("Xvfb did not start")
                chunk = os.read(read, 16)
                if not chunk:
                    raise RuntimeError("Xvfb did not say its display")
                number += chunk
        finally:
            os.close(read)
        self.display = ":" + number.decode().strip()
        self.env = dict(os.environ, DISPLAY=self.display)
        self.env.pop("WAYLAND_DISPLAY", None)
        self.wm = subprocess.Popen(["openbox", "--sm-disable"], env=self.env, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL)
        # The window manager is up once it announces its desktops on the root window.
        while subprocess.run(["xdotool", "get_num_desktops"], env=self.env, capture_output=True,
                             timeout=wait).returncode != 0:
            if time.monotonic() > deadline:
                raise RuntimeError("the window manager did not come up on %s" % self.display)
            time.sleep(0.02)

    def close(self):
        for process in (self.wm, self.xvfb):
            if process is None:
                continue
            process.terminate()
            try:
                process.wait(10)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()
        self.wm = self.xvfb = None
