#!/usr/bin/python3
# A keyboard for mutter where no X server or seat gives it one (mutter --headless): key
# events through its RemoteDesktop interface on the session bus, as a remote desktop
# client sends them. It reads one "keysym 1" (down) or "keysym 0" (up) line at a time
# from the pipe it is given, for as long as a writer holds the pipe open.
import sys

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

SERVICE = "org.gnome.Mutter.RemoteDesktop"
SHIFT = 0xFFE1

bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)


def call(path, interface, method, arguments=None, reply="()"):
    return bus.call_sync(SERVICE, path, interface, method, arguments, GLib.VariantType(reply),
                         Gio.DBusCallFlags.NONE, -1, None)


session = call("/org/gnome/Mutter/RemoteDesktop", SERVICE, "CreateSession", reply="(o)").unpack()[0]
call(session, SERVICE + ".Session", "Start")


def key(keysym, down):
    call(session, SERVICE + ".Session", "NotifyKeyboardKeysym", GLib.Variant("(ub)", (keysym, down)))


# A session's first key never arrives.
key(SHIFT, True)
key(SHIFT, False)
with open(sys.argv[1]) as pipe:
    for line in pipe:
        keysym, down = line.split()
        key(int(keysym), down == "1")
