#!/usr/bin/python3
"""The report list under a clerk's real hands: the real program on a virtual X display with a window manager,
driven by real X input events (xdotool), on the embedded demo database, in the Turkish locale.

The program writes what its window shows to a state file (RUDUZAV_STATE_FILE): where each control is and what
the list, the drop-down and the dialogs hold. The suite reads it to find where to click and to wait, with a
time limit, for what a clerk would wait for; every click and key goes through the X server. The files the
program writes are read back with readers that are not ours (openpyxl, Python's csv, sqlite3, poppler); the
signed PDFs come from the tests' FTP server on 127.0.0.1.

    e2e_test.py --program build/bin/RUduzav --seed build/demo/ruduzav_demo_seed [unittest arguments]

RUDUZAV_E2E_SHOTS=<folder> keeps a screenshot of the display at each named step.
"""
import argparse
import csv
import json
import os
import shutil
import signal
import sqlite3
import subprocess
import sys
import tempfile
import time
import unittest

import openpyxl

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from xdesktop import XDesktop  # noqa: E402

PROGRAM = None
SEED = None
SHOTS = os.environ.get("RUDUZAV_E2E_SHOTS")
# The clerk's machine: the program runs in the Turkish locale whatever the suite's own.
LOCALE = "tr_TR.UTF-8"
WAIT = 30.0  # seconds: the longest any step may take on a loaded machine
FTP_SERVER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support", "ftpserver.py")


class Desktop(XDesktop):
    """The suite's desktop, with real input and screenshots."""

    def __init__(self):
        super().__init__(wait=WAIT)

    def xdotool(self, *arguments):
        subprocess.run(["xdotool", *[str(a) for a in arguments]], env=self.env, check=True, timeout=WAIT)

    def screenshot(self, name):
        if SHOTS:
            os.makedirs(SHOTS, exist_ok=True)
            subprocess.run(["import", "-display", self.display, "-window", "root",
                            os.path.join(SHOTS, name + ".png")], env=self.env, timeout=WAIT)


def wait_for(condition, what, timeout=WAIT):
    """Polls condition until it gives a true value (returned) or the time runs out."""
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError("waited %.0f s for %s" % (timeout, what))
        time.sleep(0.02)


def centre(place):
    return place["x"] + place["w"] // 2, place["y"] + place["h"] // 2


class Program:
    """RUduzav in a folder of its own with ov.ini, a copy of the demo database and a profile of its own."""

    def __init__(self, desktop, database, ftp_port):
        self.desktop = desktop
        self.folder = tempfile.mkdtemp(prefix="ruduzav-e2e-")
        self.database = os.path.join(self.folder, "demo.db")
        shutil.copy(database, self.database)
        executable = os.path.join(self.folder, "RUduzav")
        shutil.copy(PROGRAM, executable)
        with open(os.path.join(self.folder, "ov.ini"), "w", encoding="utf-8") as ini:
            ini.write("[ov]\nIP=127.0.0.1\nPORT=1521\nSID=DEMO\nDBFILE=demo.db\nFTPPORT=%d\n" % ftp_port)
        self.state_file = os.path.join(self.folder, "state.json")
        env = dict(desktop.env, QT_QPA_PLATFORM="xcb", LANG=LOCALE, LC_ALL=LOCALE,
                   HOME=self.folder, XDG_CONFIG_HOME=os.path.join(self.folder, "config"),
                   RUDUZAV_STATE_FILE=self.state_file)
        env.pop("LANGUAGE", None)
        work = os.path.join(self.folder, "work")
        os.mkdir(work)
        self.process = subprocess.Popen([executable], cwd=work, env=env, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.PIPE)
        s = self.wait(lambda s: s["widgets"]["editkurumno"]["visible"], "the main window shown")
        if not s["window"]["active"]:
            # A window manager may leave a new window unfocused after earlier input (focus stealing
            # prevention); a clerk clicks on it, here on the status line.
            self.click(s["widgets"]["lblDurum"])
        self.wait(lambda s: s["window"]["active"], "the main window active")

    def close(self):
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        shutil.rmtree(self.folder, ignore_errors=True)

    def state(self):
        if self.process.poll() is not None:
            raise AssertionError("the program ended (%s): %s" % (self.process.returncode,
                                                                 self.process.stderr.read().decode()[-2000:]))
        try:
            with open(self.state_file, encoding="utf-8") as f:
                return json.load(f)
        except (FileNotFoundError, json.JSONDecodeError):
            return None

    def wait(self, condition, what, timeout=WAIT):
        def check():
            s = self.state()
            return s if s is not None and condition(s) else None
        try:
            return wait_for(check, what, timeout)
        except AssertionError:
            self.desktop.screenshot("failed-" + "".join(c if c.isalnum() else "-" for c in what)[:60])
            raise AssertionError("waited %.0f s for %s; the window showed: %s" % (timeout, what, self.state()))

    # Real input through the X server.
    def click(self, place, modifier=None, button=1):
        x, y = centre(place) if isinstance(place, dict) else place
        if modifier:
            self.desktop.xdotool("keydown", modifier, "mousemove", "--sync", x, y, "click", button, "keyup",
                                 modifier)
        else:
            self.desktop.xdotool("mousemove", "--sync", x, y, "click", button)

    def key(self, *keys):
        self.desktop.xdotool("key", "--clearmodifiers", *keys)

    def type(self, text):
        self.desktop.xdotool("type", "--delay", "15", text)

    def widget(self, name):
        return self.state()["widgets"][name]

    def dialog(self, s, cls):
        for d in s["dialogs"]:
            if d["class"] == cls:
                return d
        return None

    def button(self, dialog, text):
        for b in dialog["buttons"]:
            if b["text"].replace("&", "") == text:
                return b
        raise AssertionError("no button %r in %r" % (text, [b["text"] for b in dialog["buttons"]]))

    def log_in_and_search(self):
        """Types the demo institution's user name and password and presses Enter: the list fills."""
        self.click(self.widget("editkurumno"))
        self.wait(lambda s: s["focus"] == "editkurumno", "the focus in the user name field")
        self.type("sgk")
        self.key("Tab")
        self.wait(lambda s: s["focus"] == "editsifre", "the focus in the password field")
        self.type("sgk2016")
        self.key("Return")
        return self.wait(lambda s: s["list"]["rows"] > 20 and not s["list"]["loading"], "the search's rows")


class ListUnderRealInput(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.desktop = Desktop()
        cls.data = tempfile.mkdtemp(prefix="ruduzav-e2e-data-")
        cls.database = os.path.join(cls.data, "demo.db")
        cls.pdfs = os.path.join(cls.data, "ftp")
        subprocess.run([SEED, "--out", cls.database, "--pdf-root", cls.pdfs], check=True, timeout=300,
                       stdout=subprocess.DEVNULL, env=dict(os.environ, QT_QPA_PLATFORM="offscreen"))
        # The signed-report store on 127.0.0.1, slow enough (about a second a PDF) to see a download run.
        cls.ftp = subprocess.Popen(["/usr/bin/python3", FTP_SERVER, "--root", cls.pdfs, "--rate", "16000",
                                    "--exit-on-stdin-eof"], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                   stderr=subprocess.DEVNULL, text=True)
        cls.ftp_port = int(cls.ftp.stdout.readline().split()[1])

    @classmethod
    def tearDownClass(cls):
        cls.ftp.stdin.close()
        cls.ftp.wait(10)
        cls.ftp.stdout.close()
        cls.desktop.close()
        shutil.rmtree(cls.data, ignore_errors=True)

    def setUp(self):
        self.program = Program(self.desktop, self.database, self.ftp_port)

    def tearDown(self):
        self.program.close()

    def test_drop_down_closes_on_an_outside_click_that_still_acts(self):
        p = self.program
        p.log_in_and_search()
        p.wait(lambda s: s["list"]["current"] == 0, "the first row current")

        # Open the name column's drop-down; a click on the fourth row closes it and chooses that row.
        p.click(p.state()["list"]["columns"][1]["button"])
        s = p.wait(lambda s: "dropDown" in s, "the drop-down open (1)")
        self.desktop.screenshot("dropdown-open")
        self.assertEqual(s["dropDown"]["items"][0]["text"], "(Tümü)")
        row = s["list"]["visibleRows"][3]
        p.click((row["x"] + 40, row["y"] + row["h"] // 2))
        s = p.wait(lambda s: "dropDown" not in s and s["list"]["current"] == 3,
                   "the drop-down closed and the fourth row chosen by one click")
        self.assertEqual(s["list"]["currentKey"], row["key"])
        self.assertEqual([c["filter"] for c in s["list"]["columns"]], [""] * 9)

        # Open another column's; a click on "Temizle" closes it and clears the fields.
        p.click(p.widget("editprotokol"))
        p.type("12345")
        p.wait(lambda s: s["widgets"]["editprotokol"]["text"] == "12345", "the typed protocol number")
        column = p.state()["list"]["columns"][4]
        self.assertTrue(column["shown"])
        p.click(column["button"])
        p.wait(lambda s: "dropDown" in s, "the drop-down open (2)")
        p.click(p.widget("RzBitBtn1"))
        p.wait(lambda s: "dropDown" not in s and s["widgets"]["editprotokol"]["text"] == "",
               "the drop-down closed and the fields cleared by one click on Temizle")

        # Open again; the same button closes it; a pick filters.
        column = p.state()["list"]["columns"][1]
        self.assertTrue(column["shown"])
        button = column["button"]
        p.click(button)
        p.wait(lambda s: "dropDown" in s, "the drop-down open (3)")
        p.click(button)
        p.wait(lambda s: "dropDown" not in s, "the drop-down closed by its own button")
        p.click(button)
        s = p.wait(lambda s: "dropDown" in s, "the drop-down open (4)")
        name = s["dropDown"]["items"][1]
        p.click(name)
        s = p.wait(lambda s: "dropDown" not in s and s["list"]["columns"][1]["filter"] == name["text"],
                   "the rows of one patient picked")
        self.assertTrue(s["list"]["rows"] >= 1)
        self.assertTrue(all(r["name"] == name["text"] for r in s["list"]["visibleRows"]))
        self.desktop.screenshot("dropdown-picked")

    def test_sort_select_and_deliver_several_rows(self):
        p = self.program
        p.log_in_and_search()
        # Sort by the transaction date, latest first (two clicks on the caption), and search again.
        caption = p.state()["list"]["columns"][2]
        self.assertTrue(caption["shown"])
        p.click((caption["x"] + 10, caption["y"] + caption["h"] // 2))
        p.wait(lambda s: s["list"]["sortColumn"] == 2 and s["list"]["sortOrder"] == 0, "the ascending sort")
        # Apart from the first click, so that the two are no double-click (which only fits the column).
        p.click((caption["x"] + 40, caption["y"] + caption["h"] // 2))
        p.wait(lambda s: s["list"]["sortColumn"] == 2 and s["list"]["sortOrder"] == 1, "the descending sort")
        # The name column narrowed by dragging its border; a double-click on its caption fits it again and
        # leaves the sort as it was.
        name = p.state()["list"]["columns"][1]
        border_x, middle_y = name["x"] + name["w"] - 2, name["y"] + name["h"] // 2
        self.desktop.xdotool("mousemove", "--sync", border_x, middle_y, "mousedown", 1, "mousemove", "--sync",
                             border_x - 50, middle_y, "mouseup", 1)
        p.wait(lambda s: s["list"]["columns"][1]["w"] < name["w"] - 30, "the name column narrowed")
        self.desktop.xdotool("mousemove", "--sync", name["x"] + 12, middle_y, "click", "--repeat", 2, "--delay", 60, 1)
        s = p.wait(lambda s: s["list"]["columns"][1]["w"] >= name["w"] - 2, "the name column fitted again")
        self.assertEqual((s["list"]["sortColumn"], s["list"]["sortOrder"]), (2, 1))
        p.click(p.widget("editadisoyadi"))
        p.key("F5")
        s = p.wait(lambda s: not s["list"]["loading"] and s["list"]["current"] == 0 and
                   s["list"]["visibleRows"] and s["list"]["visibleRows"][0]["row"] == 0,
                   "a new search with its first shown row current and in view")
        self.assertEqual(s["list"]["currentKey"], s["list"]["visibleRows"][0]["key"])

        # Five rows by click, Ctrl+click and Shift+click, among them received and waiting ones.
        rows = s["list"]["visibleRows"]
        db = sqlite3.connect(p.database)
        delivered_before = dict(db.execute("SELECT KODU, TESLIMTARIHI FROM HBS_RAPOR WHERE TESLIMDURUMU IS NOT NULL"))
        db.close()
        p.click(rows[0])
        p.click(rows[2], "ctrl")
        p.click(rows[4], "shift")
        p.click(rows[7], "ctrl")
        s = p.wait(lambda s: len(s["list"]["selected"]) == 5, "five rows selected")
        chosen = [r for r in s["list"]["visibleRows"] if r["row"] in s["list"]["selected"]]
        waiting = [r["key"] for r in chosen if not r["delivered"]]
        received = [r["key"] for r in chosen if r["delivered"]]

        # "Teslim Al" asks first, naming the counts; "Evet" marks the waiting ones only.
        p.click(p.widget("RzBitBtn2"))
        if not waiting:
            s = p.wait(lambda s: p.dialog(s, "QMessageBox"), "the message that all were received")
            self.assertIn("hepsi zaten teslim alınmış", p.dialog(s, "QMessageBox")["text"])
            return
        s = p.wait(lambda s: p.dialog(s, "QMessageBox"), "the question")
        question = p.dialog(s, "QMessageBox")
        self.desktop.screenshot("deliver-question")
        self.assertIn("Seçilen %d rapor teslim alınacak" % len(waiting), question["text"])
        if received:
            self.assertIn("%d rapor zaten teslim alınmış" % len(received), question["text"])
        p.click(p.button(question, "Evet"))
        s = p.wait(lambda s: p.dialog(s, "QMessageBox") and "teslim alındı" in p.dialog(s, "QMessageBox")["text"],
                   "the summary")
        summary = p.dialog(s, "QMessageBox")
        self.assertTrue(summary["text"].startswith("%d rapor teslim alındı" % len(waiting)), summary["text"])
        p.click(summary["buttons"][0])
        p.wait(lambda s: not s["dialogs"], "the summary closed")

        db = sqlite3.connect(p.database)
        for key in waiting:
            state, when = db.execute("SELECT TESLIMDURUMU, TESLIMTARIHI FROM HBS_RAPOR WHERE KODU = ?",
                                     (key,)).fetchone()
            self.assertEqual(state, "A")
            self.assertTrue(when)
        for key in received:
            self.assertEqual(db.execute("SELECT TESLIMTARIHI FROM HBS_RAPOR WHERE KODU = ?", (key,)).fetchone()[0],
                             delivered_before[key], "a received report's date was written again")
        db.close()

    def test_exports_and_keys_from_a_top_field(self):
        p = self.program
        s = p.log_in_and_search()
        # A patient whose name a spreadsheet would run as a formula; searched again with F5.
        first = s["list"]["visibleRows"][0]["key"]
        db = sqlite3.connect(p.database)
        db.execute("UPDATE GNL_FIRMA SET ADI = ?, SOYADI = '' WHERE KODU = (SELECT I.FIRMA_KODU FROM STS_ISLEM I "
                   "JOIN HBS_RAPOR R ON R.ISLEM_KODU = I.KODU WHERE R.KODU = ?)",
                   ('=HYPERLINK("http://127.0.0.1/x","Tıkla")', first))
        db.commit()
        db.close()
        p.click(p.widget("editadisoyadi"))
        p.wait(lambda s: s["focus"] == "editadisoyadi", "the focus in the name field")
        p.key("F5")
        s = p.wait(lambda s: not s["list"]["loading"] and s["list"]["visibleRows"] and
                   s["list"]["visibleRows"][0]["name"].startswith("=HYPERLINK"), "the new name in the list")
        rows = s["list"]["rows"]
        self.assertEqual(s["focus"], "editadisoyadi")

        # Ctrl+E from the name field: the file dialog, a name typed, the workbook read back by openpyxl.
        target = os.path.join(p.folder, "liste.xlsx")
        self.save_through_dialog(("ctrl+e",), target)
        book = openpyxl.load_workbook(target)
        sheet = book.worksheets[0]
        self.assertEqual(sheet.max_row, rows + 1)
        self.assertEqual(sheet["A1"].value, "Sistem No")
        self.assertEqual(sheet["B2"].value.rstrip(), '=HYPERLINK("http://127.0.0.1/x","Tıkla")')
        self.assertEqual(sheet["B2"].data_type, "s")
        self.assertEqual(type(sheet["C2"].value).__name__, "datetime")
        self.assertEqual(sheet.freeze_panes, "A2")

        # Ctrl+Shift+E from the name field: CSV, read by Python's csv module; the formula stays text.
        target = os.path.join(p.folder, "liste.csv")
        self.save_through_dialog(("ctrl+shift+e",), target)
        with open(target, newline="", encoding="utf-8-sig") as f:
            table = list(csv.reader(f, delimiter=";"))
        self.assertEqual(len(table), rows + 1)
        self.assertEqual(table[1][1].rstrip(), '\'=HYPERLINK("http://127.0.0.1/x","Tıkla")')

        # Ctrl+C in a text field copies its text; on the list it copies the current row.
        p.click(p.widget("editprotokol"))
        p.type("PR-77")
        p.key("ctrl+a")
        p.key("ctrl+c")
        p.wait(lambda s: s["clipboard"] == "PR-77", "the field's text on the clipboard")
        row = p.state()["list"]["visibleRows"][1]
        p.click(row)
        p.wait(lambda s: s["list"]["current"] == 1 and s["focus"] == "cxGrid1", "the second row chosen")
        p.key("ctrl+c")
        s = p.wait(lambda s: s["clipboard"].startswith("Sistem No\t"), "the row on the clipboard")
        self.assertEqual(s["clipboard"].count("\n"), 2)

    def test_signed_reports_of_a_selection_download_while_the_window_answers(self):
        p = self.program
        s = p.log_in_and_search()
        signed = [r for r in s["list"]["visibleRows"] if r["signed"]][:5]
        self.assertEqual(len(signed), 5)
        p.click(signed[0])
        for row in signed[1:]:
            p.click(row, "ctrl")
        p.wait(lambda s: len(s["list"]["selected"]) == 5, "five signed rows selected")
        work = os.path.join(p.folder, "work")

        def progress(s):
            d = p.dialog(s, "QProgressDialog")
            return d["text"] if d else ""

        def box(s):
            return p.dialog(s, "QMessageBox")

        # The progress window counts on while the PDFs arrive (the window's state is written meanwhile, so the
        # window's own thread is free); "İptal" during the second PDF keeps the first and nothing of the second.
        p.click(p.widget("RzBitBtn3"))
        s = p.wait(lambda s: progress(s).startswith("E-imzalı raporlar indiriliyor: 1 / 5"),
                   "the first PDF downloaded, the count on")
        self.desktop.screenshot("signed-progress")
        p.click(p.button(p.dialog(s, "QProgressDialog"), "İptal"))
        s = p.wait(lambda s: box(s) and "İptal edildiği için" in box(s)["text"], "the summary after the cancel")
        summary = box(s)["text"]
        done = int(summary.split()[0])
        self.assertGreaterEqual(done, 1)
        self.assertLess(done, 5)
        self.assertIn("İptal edildiği için indirilmeyen %d rapor." % (5 - done), summary)
        self.assertNotIn("birleştirilsin mi", summary)
        files = sorted(os.listdir(work))
        self.assertEqual(len(files), done, files)
        for name in files:
            key = name.rsplit("_", 1)[1]
            served = [os.path.join(d, key) for d, _, f in os.walk(self.pdfs) if key in f]
            with open(os.path.join(work, name), "rb") as got, open(served[0], "rb") as sent:
                self.assertEqual(got.read(), sent.read(), name)
        p.click(box(s)["buttons"][0])
        p.wait(lambda s: not s["dialogs"], "the summary closed")

        # Again to the end, and merged into one PDF read back by poppler: every report, in the list's order.
        p.click(p.widget("RzBitBtn3"))
        s = p.wait(lambda s: box(s) and box(s)["active"] and "birleştirilsin mi" in box(s)["text"],
                   "the merge question", 60)
        # The window manager may still be placing the box that follows the progress window: its place is
        # taken once it stays.
        last = [None]

        def in_place(s):
            time.sleep(0.1)
            place = (box(s)["x"], box(s)["y"]) if box(s) else None
            same = place is not None and place == last[0]
            last[0] = place
            return same

        s = p.wait(in_place, "the merge question in its place")
        self.assertTrue(box(s)["text"].startswith("5 e-imzalı rapor indirildi"), box(s)["text"])
        self.desktop.screenshot("signed-merge-question")
        p.click(p.button(box(s), "Evet"))
        p.wait(lambda s: p.dialog(s, "QFileDialog") and any(e["focus"] for e in p.dialog(s, "QFileDialog")["edits"]),
               "the file dialog of the merged PDF")
        target = os.path.join(p.folder, "birlesik.pdf")
        p.key("ctrl+a")
        p.type(target)
        p.key("Return")
        s = p.wait(lambda s: os.path.exists(target) and p.dialog(s, "QFileDialog") is None, "the merged PDF")
        # Without a PDF viewer on the machine the clerk is offered the folder instead; that question may come a
        # moment after the file dialog has gone.
        def folder_question():
            s = p.state()
            return s if s is not None and box(s) else None

        try:
            s = wait_for(folder_question, "the question about the folder", 10)
            p.click(p.button(box(s), "Hayır"))
        except AssertionError:
            pass  # a PDF viewer opened the file
        p.wait(lambda s: not s["dialogs"], "the dialogs closed")
        info = subprocess.run(["pdfinfo", target], capture_output=True, text=True, timeout=WAIT).stdout
        self.assertEqual([line.split()[1] for line in info.splitlines() if line.startswith("Pages:")], ["5"])
        text = subprocess.run(["pdftotext", target, "-"], capture_output=True, text=True, timeout=WAIT).stdout
        places = [text.find("Rapor No: %d\n" % int(r["key"])) for r in signed]
        self.assertTrue(all(x >= 0 for x in places) and places == sorted(places), places)

    def save_through_dialog(self, keys, target):
        p = self.program
        p.key(*keys)
        p.wait(lambda s: p.dialog(s, "QFileDialog") and any(e["focus"] for e in p.dialog(s, "QFileDialog")["edits"]),
               "the file dialog with the focus in its file name field")
        self.desktop.screenshot("file-dialog")
        p.key("ctrl+a")
        p.type(target)
        p.key("Return")
        p.wait(lambda s: not s["dialogs"] and os.path.exists(target) and os.path.getsize(target) > 0,
               "the file written and the dialog closed")


def main():
    global PROGRAM, SEED
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--seed", required=True)
    options, rest = parser.parse_known_args()
    PROGRAM = os.path.abspath(options.program)
    SEED = os.path.abspath(options.seed)
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
