#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""A notification daemon for tests on a private bus, written from the
org.freedesktop.Notifications interface: it owns the name and writes each
notification's summary and body, as one JSON line, to the file named by its
first argument. A real daemon draws a bubble no test can read."""
import json
import sys

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

IFACE = "org.freedesktop.Notifications"


class Daemon(dbus.service.Object):
    def __init__(self, bus, log):
        super().__init__(bus, "/org/freedesktop/Notifications")
        self.log = log
        self.last_id = 0

    @dbus.service.method(IFACE, in_signature="susssasa{sv}i", out_signature="u")
    def Notify(self, app, replaces, icon, summary, body, actions, hints, timeout):
        self.last_id += 1
        with open(self.log, "a") as f:
            f.write(json.dumps({"app": str(app), "summary": str(summary),
                                "body": str(body)}) + "\n")
        return self.last_id

    @dbus.service.method(IFACE, in_signature="", out_signature="as")
    def GetCapabilities(self):
        return ["body"]

    @dbus.service.method(IFACE, in_signature="", out_signature="ssss")
    def GetServerInformation(self):
        return ["test-notifications", "scrivlet-tests", "1", "1.2"]

    @dbus.service.method(IFACE, in_signature="u", out_signature="")
    def CloseNotification(self, notification_id):
        pass


def main():
    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    name = dbus.service.BusName(IFACE, bus)
    Daemon(bus, sys.argv[1])
    loop = GLib.MainLoop()
    loop.run()
    del name


if __name__ == "__main__":
    main()
