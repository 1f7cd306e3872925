#!/usr/bin/python3
# A test-only screenshot of KWin's whole screen on Wayland, through its ScreenShot2 interface,
# saved as a PNG (KWin gives the interface only to a program whose desktop file names it).
# SPDX-License-Identifier: GPL-3.0-or-later
#   kwin-screenshot.py OUTPUT.png
import os
import subprocess
import sys
import threading

import dbus

out = sys.argv[1]
read_end, write_end = os.pipe()
data = bytearray()


def drain():
    with os.fdopen(read_end, "rb") as pipe:
        while chunk := pipe.read(1 << 16):
            data.extend(chunk)


# A daemon: where KWin refuses, it may keep its copy of the pipe open, and no end would come.
reader = threading.Thread(target=drain, daemon=True)
reader.start()
screenshots = dbus.Interface(
    dbus.SessionBus().get_object("org.kde.KWin.ScreenShot2", "/org/kde/KWin/ScreenShot2"),
    "org.kde.KWin.ScreenShot2")
try:
    meta = screenshots.CaptureArea(0, 0, dbus.UInt32(1280), dbus.UInt32(800),
                                   {"native-resolution": True}, dbus.types.UnixFd(write_end))
except dbus.exceptions.DBusException as error:
    sys.exit(f"kwin-screenshot: {error.get_dbus_message()}")
finally:
    os.close(write_end)
reader.join(timeout=30)
if reader.is_alive():
    sys.exit("kwin-screenshot: KWin sent no picture in 30 s")
width, height, stride = int(meta["width"]), int(meta["height"]), int(meta["stride"])
if meta.get("type") != "raw" or len(data) < stride * height:
    sys.exit(f"kwin-screenshot: an unexpected picture: {dict(meta)}, {len(data)} bytes")
# Qt's ARGB32 in memory order on a little-endian machine: blue, green, red, alpha.
rows = b"".join(bytes(data[y * stride:y * stride + width * 4]) for y in range(height))
subprocess.run(["convert", "-size", f"{width}x{height}", "-depth", "8", "bgra:-", out],
               input=rows, check=True)
