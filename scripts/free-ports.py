#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Free loopback ports for the private servers: free-ports.py N [N ...]

For each N, a run of N consecutive free ports (the first one even when N > 1); prints the first
port of each run, all on one line. All runs are distinct. They come from below the kernel's
ephemeral range, so that no outgoing connection made meanwhile takes one before its server
binds it."""
import random
import socket
import sys

held = []


def grab(port):
    s = socket.socket()
    try:
        s.bind(("127.0.0.1", port))
    except OSError:
        s.close()
        return False
    held.append(s)
    return True


def run_of(length):
    while True:
        first = random.randrange(20000, 32000 - length, 2 if length > 1 else 1)
        if all(grab(first + i) for i in range(length)):
            return first


print(" ".join(str(run_of(int(n))) for n in (sys.argv[1:] or ["1"])))
