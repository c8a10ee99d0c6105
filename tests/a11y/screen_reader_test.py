#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""What a screen reader gets of Orvane, asked the way a screen reader asks: over AT-SPI.

The built program runs on the display and D-Bus session this test is started in (ctest starts
it under xvfb-run and dbus-run-session, so the accessibility bus is a private one), with Qt's
bridge switched on as a running screen reader would. The test walks the tree of every window a
user meets, reads the fields, listens to every text-change event on the bus and types through
xdotool. Checked: each window, control and list item has its name and role; an open field
reads its text; a masked password can be read neither from its field nor from any event.

Environment: ORVANE_A11Y_PROGRAM, the built orvane; ORVANE_A11Y_SCREENS, a folder for the
program's log and screenshots.
"""
import ctypes
import math
import os
import shutil
import subprocess
import tempfile
import time
import unittest

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import GLib  # noqa: E402
import pyatspi  # noqa: E402

TIMEOUT = 20.0  # seconds; generous, the machine may be busy

MASTER_PASSWORD = "Harbor#Lamp-52"
# Added in this order; the list shows them sorted: bank, Mail, Notes. Notes shares bank's
# password, for Password Health to find.
ACCOUNTS = [
    ("Mail", "me@example.org", "Tide-Pool 88"),
    ("bank", "client 4711", "Vault&Key!9"),
    ("Notes", "n", "Vault&Key!9"),
]
SHOWN_ORDER = ["bank", "Mail", "Notes"]

# The strength library itself, for the bits it gives each password.
ZXCVBN = ctypes.CDLL("libzxcvbn.so.0")
ZXCVBN.ZxcvbnMatch.restype = ctypes.c_double
ZXCVBN.ZxcvbnMatch.argtypes = [ctypes.c_char_p, ctypes.c_void_p, ctypes.c_void_p]


def bits(password):
    return ZXCVBN.ZxcvbnMatch(password.encode("utf-8"), None, None)


def rounded(value):
    return math.floor(value + 0.5)


def strength_line(password):
    value = bits(password)
    word = ("weak" if value < 40 else "fair" if value < 75 else "good" if value < 100
            else "strong")
    return f"Strength: {word} (about {rounded(value)} bits)"


def health_rows():
    """The rows Password Health shows for ACCOUNTS: reused first, then weak, fewest bits first."""
    shared = [n for n, _, p in ACCOUNTS if [q for _, _, q in ACCOUNTS].count(p) > 1]
    rows = []
    for name in SHOWN_ORDER:
        if name in shared:
            password = next(p for n, _, p in ACCOUNTS if n == name)
            others = [n for n in SHOWN_ORDER if n != name and n in shared and
                      next(p for m, _, p in ACCOUNTS if m == n) == password]
            rows.append((name, "reused with " + ", ".join(others), f"{len(others) + 1} accounts"))
    weak = sorted((bits(p), SHOWN_ORDER.index(n), n) for n, _, p in ACCOUNTS if bits(p) < 40)
    rows += [(n, "weak", f"about {rounded(b)} bits") for b, _, n in weak]
    return rows
# The fields of both account dialogs, each named after its label, as (role, name); the
# password's role is the masked one until "Show Password" is ticked.
ACCOUNT_FIELDS = [
    ("label", "Name:"),
    ("text", "Name:"),
    ("label", "Account"),
    ("text", "Account"),
    ("label", "Password"),
    ("password text", "Password"),
    ("check box", "Show Password"),
]


def pump(seconds):
    """Lets the bus deliver events for a while."""
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        GLib.MainContext.default().iteration(False)
        time.sleep(0.01)


def showing(accessible):
    return accessible.getState().contains(pyatspi.STATE_SHOWING)


def children(accessible):
    return [accessible.getChildAtIndex(i) for i in range(accessible.childCount)]


def descendants(accessible):
    for child in children(accessible):
        yield child
        yield from descendants(child)


def text_of(accessible):
    return accessible.queryText().getText(0, -1)


def keys(*args):
    subprocess.run(["xdotool", "key", "--delay", "100", *args], check=True)


def type_text(text):
    subprocess.run(["xdotool", "type", "--delay", "40", text], check=True)


class ScreenReader(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="orvane-a11y-")
        self.addCleanup(shutil.rmtree, self.work, True)
        self.screens = os.environ.get("ORVANE_A11Y_SCREENS", os.path.join(self.work, "screens"))
        shutil.rmtree(self.screens, True)
        os.makedirs(self.screens)
        folder = os.path.join(self.work, "app")
        os.makedirs(folder)
        program = shutil.copy(os.environ["ORVANE_A11Y_PROGRAM"], folder)
        self.config = os.path.join(self.work, "config")
        env = dict(os.environ, XDG_CONFIG_HOME=self.config, HOME=self.work,
                   QT_QPA_PLATFORM="xcb", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")

        # Every text change on the bus, from the start: (role of its source, its text).
        self.text_events = []
        pyatspi.Registry.registerEventListener(self.on_text_change, "object:text-changed")
        self.addCleanup(pyatspi.Registry.deregisterEventListener, self.on_text_change,
                        "object:text-changed")

        log = open(os.path.join(self.screens, "orvane.log"), "wb")
        self.addCleanup(log.close)
        self.program = subprocess.Popen([program], env=env, stdout=log, stderr=subprocess.STDOUT)
        self.addCleanup(self.stop_program)
        self.step = "start"

    def stop_program(self):
        if self.program.poll() is None:
            self.program.kill()
            self.program.wait()

    def on_text_change(self, event):
        try:
            role = event.source.getRoleName()
        except Exception:  # the source may be gone already
            role = "?"
        self.text_events.append((role, str(event.any_data)))

    # --- Finding things as a screen reader does ---

    def fail_here(self, message):
        shot = os.path.join(self.screens, self.step.replace(" ", "-") + ".png")
        subprocess.run(["import", "-window", "root", shot], check=False)
        self.fail(f"step {self.step}: {message} (screenshot {shot})")

    def eventually(self, find, what):
        deadline = time.monotonic() + TIMEOUT
        while True:
            pump(0.1)
            try:
                found = find()
            except Exception:  # a window torn down while it was read
                found = None
            if found is not None:
                return found
            if self.program.poll() is not None:
                self.fail_here(f"the program ended (status {self.program.returncode}) while "
                               f"waiting for {what}")
            if time.monotonic() >= deadline:
                self.fail_here(f"no {what} within {TIMEOUT} s")

    def application(self):
        desktop = pyatspi.Registry.getDesktop(0)
        for app in children(desktop):
            if app is not None and app.name == "Orvane":
                return app
        return None

    def window(self, role, name):
        """The window of that role and name once it shows."""
        def find():
            app = self.application()
            for window in children(app) if app else []:
                if window.getRoleName() == role and window.name == name and showing(window):
                    return window
            return None
        return self.eventually(find, f'{role} "{name}"')

    def control(self, window, role, name):
        for candidate in descendants(window):
            if candidate.getRoleName() == role and candidate.name == name:
                return candidate
        self.fail_here(f'{window.name} has no {role} "{name}"; it has '
                       f"{self.described(window)}")

    @staticmethod
    def described(window):
        return [(c.getRoleName(), c.name) for c in descendants(window) if showing(c)]

    def expect_controls(self, window, expected):
        """Every (role, name) of expected is a showing control of window."""
        shown = self.described(window)
        for role, name in expected:
            with self.subTest(window=window.name, role=role, name=name):
                self.assertIn((role, name), shown)

    def expect_no_password_on_the_bus(self, passwords):
        for role, text in self.text_events:
            if role == "password text":
                self.assertEqual(text.strip("*"), "",
                                 f"step {self.step}: a masked box's event carries {text!r}")
            for password in passwords:
                self.assertNotIn(password, text,
                                 f"step {self.step}: a text event carries a password")

    # --- The session ---

    def test_every_window_names_its_controls_and_no_masked_password_is_readable(self):
        secrets = [MASTER_PASSWORD] + [password for _, _, password in ACCOUNTS]

        self.step = "sign-in"
        signin = self.window("dialog", "Database Password")
        self.expect_controls(signin, [
            ("label", "Enter the database password:"),
            ("password text", "Enter the database password:"),
            ("push button", "OK"),
            ("push button", "Cancel"),
        ])
        box = self.control(signin, "password text", "Enter the database password:")
        type_text(MASTER_PASSWORD)
        typed = self.eventually(
            lambda: [text for role, text in self.text_events if role == "password text"]
            if len(self.text_events) >= len(MASTER_PASSWORD) else None,
            "a text event for every character typed")
        self.assertEqual(typed, ["*"] * len(MASTER_PASSWORD),
                         "each character typed is told as one star")
        self.assertEqual(text_of(box), "", "the typed master password is readable")
        keys("Return")

        self.step = "confirm"
        confirm = self.window("dialog", "Confirm Database Password")
        # The new master password's strength is read where it is typed again.
        self.expect_controls(confirm, [("label", strength_line(MASTER_PASSWORD))])
        type_text(MASTER_PASSWORD)
        keys("Return")

        self.step = "main window"
        main = self.window("frame", "Orvane v2.0")
        self.expect_controls(main, [
            ("tree", "Accounts"),
            ("push button", "Add"),
            ("push button", "Edit"),
            ("push button", "Delete"),
            ("push button", "Exit"),
            ("menu item", "File"),
            ("menu item", "Edit"),
            ("menu item", "Database"),
            ("menu item", "Help"),
        ])
        accounts = self.control(main, "tree", "Accounts")
        self.assertEqual(accounts.description, "Double click to view account")

        for name, account, password in ACCOUNTS:
            self.step = "add " + name
            keys("ctrl+a")
            entry = self.window("dialog", "Add new account")
            self.expect_controls(entry, ACCOUNT_FIELDS + [
                ("push button", "OK"),
                ("push button", "Cancel"),
            ])
            type_text(name)
            keys("Tab")
            type_text(account)
            keys("Tab")
            type_text(password)
            pump(0.5)
            # Open fields read what they show; the masked one reads nothing.
            self.assertEqual(text_of(self.control(entry, "text", "Name:")), name)
            self.assertEqual(text_of(self.control(entry, "text", "Account")), account)
            self.assertEqual(text_of(self.control(entry, "password text", "Password")), "")
            keys("Return")
            self.eventually(lambda: None if showing(entry) else True,
                            "the entry dialog to close")

        self.step = "list"
        items = self.eventually(
            lambda: [c.name for c in children(accounts)
                     if c.getRoleName() == "table cell" and showing(c)] or None,
            "the list's items")
        self.assertEqual(items, SHOWN_ORDER, "the items read as the account names, in order")

        self.step = "find"
        keys("ctrl+f")
        find = self.window("dialog", "Find")
        self.expect_controls(find, [
            ("label", "Find:"),
            ("text", "Find:"),
            ("label", "Accounts found:"),
            ("list", "Accounts found:"),
            ("push button", "OK"),
            ("push button", "Cancel"),
        ])
        type_text("4711")
        found = self.control(find, "list", "Accounts found:")
        self.assertEqual(
            self.eventually(lambda: [c.name for c in children(found) if showing(c)] or None,
                            "the accounts found"),
            ["bank (client 4711)"], "the account found reads as its name and account")
        keys("Escape")
        self.eventually(lambda: None if showing(find) else True, "the Find dialog to close")

        self.step = "generate"
        keys("ctrl+a")
        entry = self.window("dialog", "Add new account")
        self.expect_controls(entry, [("push button", "Generate")])
        keys("Tab", "Tab", "ctrl+g")
        generate = self.window("dialog", "Generate Password")
        self.expect_controls(generate, [
            ("radio button", "Characters"),
            ("label", "Length:"),
            ("spin button", "Length:"),
            ("check box", "Upper case (A-Z)"),
            ("check box", "Lower case (a-z)"),
            ("check box", "Digits (0-9)"),
            ("check box", "Symbols (!#$...)"),
            ("text", "Leave out:"),
            ("radio button", "Passphrase"),
            ("spin button", "Words:"),
            ("text", "Separator:"),
            ("text", "Preview:"),
            ("push button", "New"),
            ("push button", "OK"),
            ("push button", "Cancel"),
        ])
        preview = self.control(generate, "text", "Preview:")
        self.assertEqual(len(text_of(preview)), 20, "the preview reads the password made")
        keys("Escape")
        self.eventually(lambda: None if showing(generate) else True,
                        "the Generate Password dialog to close")
        keys("Escape")
        self.eventually(lambda: None if showing(entry) else True, "the entry dialog to close")

        self.step = "view"
        name, account, password = ACCOUNTS[1]  # bank, the top name
        keys("Home", "space", "F3")
        info = self.window("dialog", "Info:")
        self.expect_controls(info, ACCOUNT_FIELDS + [
            ("push button", "Copy to Clipboard"),
            ("push button", "Close"),
        ])
        self.assertEqual(
            sorted(c.description for c in descendants(info)
                   if c.getRoleName() == "push button" and c.name == "Copy to Clipboard"),
            ["Copies the account to the clipboard", "Copies the password to the clipboard"],
            "the two copy buttons say which field they copy")
        self.assertEqual(text_of(self.control(info, "text", "Name:")), name)
        self.assertEqual(text_of(self.control(info, "text", "Account")), account)
        self.assertEqual(text_of(self.control(info, "password text", "Password")), "",
                         "the masked password is readable")

        # Shown in clear, the password reads as the screen shows it; masked again, it does not.
        show = self.control(info, "check box", "Show Password")
        show.queryAction().doAction(0)
        shown = self.eventually(
            lambda: next((c for c in descendants(info)
                          if c.getRoleName() == "text" and c.name == "Password"), None),
            "the password field unmasked")
        self.assertEqual(text_of(shown), password)
        show.queryAction().doAction(0)
        self.eventually(
            lambda: next((c for c in descendants(info)
                          if c.getRoleName() == "password text" and c.name == "Password"), None),
            "the password field masked again")
        keys("Escape")
        self.eventually(lambda: None if showing(info) else True, "the info dialog to close")

        self.step = "password health"
        # Alt+D is also the Delete button's: the Database menu is reached from the File menu.
        keys("alt+f", "Right", "Right", "h")
        health = self.window("dialog", "Password Health")
        self.expect_controls(health, [
            ("tree", "Passwords to change"),
            ("push button", "Breach List..."),
            ("push button", "Close"),
        ])
        findings = self.control(health, "tree", "Passwords to change")
        cells = self.eventually(
            lambda: [c.name for c in children(findings) if c.getRoleName() == "table cell"]
            or None, "the findings' cells")
        rows = [tuple(cells[i:i + 3]) for i in range(0, len(cells), 3)]
        self.assertEqual(rows, health_rows(), "each row reads as account, what is wrong, how bad")
        # Enter on the second row selects its account in the main list.
        keys("Down", "Return")
        self.eventually(lambda: None if showing(health) else True, "Password Health to close")
        selected = self.eventually(
            lambda: [c.name for c in children(accounts) if c.getRoleName() == "table cell"
                     and c.getState().contains(pyatspi.STATE_SELECTED)] or None,
            "a selected account")
        self.assertEqual(selected, [health_rows()[1][0]])

        self.step = "about"
        keys("alt+h", "a")
        about = self.window("dialog", "About")
        picture = self.control(about, "image", "Orvane, version 2.0")
        self.assertIn("password list for one user", picture.description)
        keys("Escape")
        self.eventually(lambda: None if showing(about) else True, "the About box to close")

        self.step = "exit"
        keys("Escape")
        self.assertEqual(self.program.wait(TIMEOUT), 0, "the program's exit status")
        pump(0.5)
        self.expect_no_password_on_the_bus(secrets)


if __name__ == "__main__":
    unittest.main(verbosity=2)
