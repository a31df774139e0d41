#!/usr/bin/env python3
"""The preview's pages under real X input: the demo report in the preview on Xvfb with openbox, the wheel
turned with xdotool, the screen read back with ImageMagick's import. The pages are one strip: the wheel
moves from the end of page 1 into page 2 with both on the screen together, and the page number follows."""
import argparse
import json
import os
import select
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "support"))
from xdesktop import XDesktop  # noqa: E402

HARNESS = None
WAIT = 30.0


def wait_for(condition, what, timeout=WAIT):
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError("waited %.0f s for %s" % (timeout, what))
        time.sleep(0.02)


class PreviewHandsTest(unittest.TestCase):
    def setUp(self):
        self.desktop = XDesktop(wait=WAIT)
        self.env = dict(self.desktop.env, QT_QPA_PLATFORM="xcb", LANG="tr_TR.UTF-8", LC_ALL="tr_TR.UTF-8")
        self.env.pop("LANGUAGE", None)
        self.folder = tempfile.mkdtemp(prefix="ruduzav-onizleme-")
        self.preview = subprocess.Popen([HARNESS], env=self.env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        self.said = []
        self.ready = wait_for(lambda: next((s for s in self.lines() if "viewport" in s), None), "the preview")

    def tearDown(self):
        self.preview.terminate()
        try:
            self.preview.wait(10)
        except subprocess.TimeoutExpired:
            self.preview.kill()
            self.preview.wait()
        self.desktop.close()

    def lines(self):
        """Everything the preview has said so far."""
        while select.select([self.preview.stdout], [], [], 0)[0]:
            line = self.preview.stdout.readline()
            if not line:
                break
            self.said.append(json.loads(line))
        return self.said

    def page(self):
        pages = [s["page"] for s in self.lines() if "page" in s]
        return pages[-1] if pages else None

    def column(self, x, top, height):
        """The screen's pixels down one column, as (r, g, b)."""
        shot = os.path.join(self.folder, "ekran.png")
        subprocess.run(["import", "-window", "root", shot], env=self.env, check=True, timeout=WAIT)
        text = subprocess.run(["convert", shot, "-crop", "1x%d+%d+%d" % (height, x, top), "txt:-"],
                              capture_output=True, text=True, check=True, timeout=WAIT).stdout
        pixels = []
        for line in text.splitlines()[1:]:
            values = line.split("(")[1].split(")")[0].split(",")
            pixels.append(tuple(int(float(v)) for v in values[:3]))
        return pixels

    def two_sheets(self, pixels, dark):
        """White, then a run of the background between the pages, then white again."""
        state, gap = 0, 0
        for pixel in pixels:
            white = min(pixel) > 245
            background = sum(abs(a - b) for a, b in zip(pixel, dark)) < 12
            if state == 0 and white:
                state = 1
            elif state == 1 and background:
                gap += 1
                if gap >= 6:
                    state = 2
            elif state == 2 and white:
                return True
        return False

    def wheel(self, button):
        subprocess.run(["xdotool", "click", str(button)], env=self.env, check=True, timeout=WAIT)
        time.sleep(0.15)

    def test_wheel_scrolls_from_one_page_into_the_next(self):
        x, y, w, h = self.ready["viewport"]
        dark = tuple(self.ready["dark"])
        self.assertGreaterEqual(self.ready["pages"], 2)
        self.assertEqual(self.ready["page"], 1)
        subprocess.run(["xdotool", "mousemove", "--sync", str(x + w // 2), str(y + h // 2)], env=self.env, check=True,
                       timeout=WAIT)
        column = self.ready["sheetLeft"] + 6
        self.assertFalse(self.two_sheets(self.column(column, y, h), dark))
        saw_both = False
        for _ in range(80):
            self.wheel(5)
            saw_both = saw_both or self.two_sheets(self.column(column, y, h), dark)
            if self.page() == 2:
                break
        self.assertEqual(self.page(), 2, "the page number follows the page in sight")
        self.assertTrue(saw_both, "the end of page 1 and the top of page 2 on the screen together")
        for _ in range(80):
            self.wheel(4)
            if self.page() == 1:
                break
        self.assertEqual(self.page(), 1)


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--harness", required=True)
    arguments, rest = parser.parse_known_args()
    HARNESS = arguments.harness
    unittest.main(argv=[sys.argv[0]] + rest)
