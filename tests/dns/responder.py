#!/usr/bin/env python3
# A name server for the tests: answers names under kv.test with 127.0.0.1, some after a delay,
# some never, and counts the questions it was asked.
#   responder.py ADDRESS COUNT_FILE
# "slow.kv.test" is answered after two seconds, "dead.kv.test" never; any other name under
# kv.test at once. Each question for an address (type A) is counted, one line per question, in
# COUNT_FILE; an IPv6 question (AAAA) is answered with no address.
# SPDX-License-Identifier: GPL-3.0-or-later
import socket
import sys
import threading
import time

DELAYS = {"slow.kv.test": 2.0}
SILENT = {"dead.kv.test"}
TYPE_A = 1


def question(packet):
    """The asked name, its type and where the question section ends."""
    labels, at = [], 12
    while packet[at] != 0:
        length = packet[at]
        labels.append(packet[at + 1:at + 1 + length].decode("ascii", "replace"))
        at += 1 + length
    qtype = int.from_bytes(packet[at + 1:at + 3], "big")
    return ".".join(labels).lower(), qtype, at + 5


def answer(packet, qtype, end):
    header = bytearray(packet[:12])
    header[2] = 0x81  # a response, recursion desired
    header[3] = 0x80  # recursion available, no error
    header[6:8] = (1 if qtype == TYPE_A else 0).to_bytes(2, "big")  # answers
    header[8:12] = bytes(4)
    reply = bytes(header) + packet[12:end]
    if qtype == TYPE_A:
        reply += b"\xc0\x0c" + TYPE_A.to_bytes(2, "big") + b"\x00\x01" + (5).to_bytes(4, "big")
        reply += (4).to_bytes(2, "big") + socket.inet_aton("127.0.0.1")
    return reply


def main():
    address, count_file = sys.argv[1], sys.argv[2]
    server = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    server.bind((address, 53))
    lock = threading.Lock()
    while True:
        packet, client = server.recvfrom(512)
        try:
            name, qtype, end = question(packet)
        except (IndexError, ValueError):
            continue
        if qtype == TYPE_A:
            with lock, open(count_file, "a", encoding="ascii") as counts:
                counts.write(name + "\n")
        if name in SILENT or not name.endswith("kv.test"):
            continue
        reply = answer(packet, qtype, end)
        delay = DELAYS.get(name, 0) if qtype == TYPE_A else 0
        threading.Timer(delay, server.sendto, (reply, client)).start()


if __name__ == "__main__":
    main()
