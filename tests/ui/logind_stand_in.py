#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""A stand-in for logind on a bus of the test's own: owns org.freedesktop.login1, answers the
session questions as logind does, and emits what the test asks for, one command a line on
standard input:
  lock PATH       Lock on the session object PATH (org.freedesktop.login1.Session)
  sleep true|false  PrepareForSleep on the manager
Each command is answered "done" on standard output once the signal has left.

usage: logind_stand_in.py BUS_ADDRESS SESSION_PATH PID MODE
MODE "scope": PID runs in the session's own scope (GetSessionByPID knows it, an older logind
without the "auto" name); "app": PID runs in an application scope outside every session (as
desktops start programs), so only GetSession("auto") finds the user's display session.
"""
import sys

from gi.repository import Gio, GLib

ADDRESS, SESSION, PID, MODE = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4]
MANAGER = "/org/freedesktop/login1"
XML = """<node>
 <interface name="org.freedesktop.login1.Manager">
  <method name="GetSession"><arg type="s" direction="in"/><arg type="o" direction="out"/></method>
  <method name="GetSessionByPID"><arg type="u" direction="in"/><arg type="o" direction="out"/></method>
  <signal name="PrepareForSleep"><arg type="b"/></signal>
 </interface>
</node>"""


def answer(connection, sender, path, interface, method, args, invocation):
    if method == "GetSessionByPID" and MODE == "scope" and args[0] == PID:
        invocation.return_value(GLib.Variant("(o)", (SESSION,)))
    elif method == "GetSessionByPID":
        invocation.return_dbus_error("org.freedesktop.login1.NoSessionForPID",
                                     "PID %d does not belong to any known session" % args[0])
    elif method == "GetSession" and MODE == "app" and args[0] == "auto":
        invocation.return_value(GLib.Variant("(o)", (SESSION,)))
    else:
        invocation.return_dbus_error("org.freedesktop.login1.NoSuchSession",
                                     "No session '%s' known" % args[0])


def command(channel, condition, connection):
    line = sys.stdin.readline()
    if not line:
        loop.quit()
        return False
    words = line.split()
    if words[0] == "lock":
        connection.emit_signal(None, words[1], "org.freedesktop.login1.Session", "Lock", None)
    elif words[0] == "sleep":
        connection.emit_signal(None, MANAGER, "org.freedesktop.login1.Manager",
                               "PrepareForSleep", GLib.Variant("(b)", (words[1] == "true",)))
    connection.flush_sync(None)
    print("done", flush=True)
    return True


connection = Gio.DBusConnection.new_for_address_sync(
    ADDRESS,
    Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION,
    None, None)
connection.register_object(MANAGER, Gio.DBusNodeInfo.new_for_xml(XML).interfaces[0], answer)
owned = connection.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus",
                             "org.freedesktop.DBus", "RequestName",
                             GLib.Variant("(su)", ("org.freedesktop.login1", 4)),
                             GLib.VariantType("(u)"), Gio.DBusCallFlags.NONE, -1, None)
if owned.unpack()[0] != 1:
    sys.exit("org.freedesktop.login1 is owned already")
loop = GLib.MainLoop()
GLib.io_add_watch(GLib.IOChannel.unix_new(0), GLib.PRIORITY_DEFAULT, GLib.IO_IN | GLib.IO_HUP,
                  command, connection)
print("ready", flush=True)
loop.run()
