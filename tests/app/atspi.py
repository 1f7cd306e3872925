#!/usr/bin/python3
# What a screen reader sees of the running program, read over the AT-SPI bus.
# SPDX-License-Identifier: GPL-3.0-or-later
# For the whole-program tests: the controls of a window, the focused control, a button's press.
#   atspi.py PID controls TITLE     each focusable control of the window: role, name, description
#   atspi.py PID items TITLE        each item of the window's list: name, description
#   atspi.py PID picture TITLE      the name of each picture the window shows
#   atspi.py PID focus              the focused control: window title, role, name, description
#   atspi.py PID text TITLE ROLE NAME      the text of the first control of that role and name
#   atspi.py PID enabled TITLE ROLE NAME   succeeds when that control is enabled
#   atspi.py PID press TITLE NAME   presses the button NAME of the window through its action
#   atspi.py PID role TITLE         the window's role
#   atspi.py PID type TITLE ROLE NAME N TEXT   sets the text of the Nth field of that role and name
# Prints one line per object, fields separated by tabs; exits 1 when the window is not there.
import sys

import pyatspi


def application(pid):
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.get_process_id() == pid:
            return app
    return None


def windows(app):
    return [w for w in app if w is not None]


def window(app, title):
    for w in windows(app):
        if w.name == title and w.getState().contains(pyatspi.STATE_SHOWING):
            return w
    return None


def walk(node):
    for child in node:
        if child is None:
            continue
        yield child
        yield from walk(child)


def focused(node):
    """The focused control under node: a list's current item only while the list has the focus
    (Qt keeps the current item "focused" after the list has lost the focus)."""
    for child in node:
        if child is None or not showing(child):
            continue
        has_focus = child.getState().contains(pyatspi.STATE_FOCUSED)
        if child.getRole() in (pyatspi.ROLE_LIST, pyatspi.ROLE_TABLE, pyatspi.ROLE_TREE):
            if has_focus:
                return focused(child) or child
            continue
        if has_focus:
            return child
        inner = focused(child)
        if inner is not None:
            return inner
    return None


def showing(node):
    return node.getState().contains(pyatspi.STATE_SHOWING)


def main():
    pid, command, args = int(sys.argv[1]), sys.argv[2], sys.argv[3:]
    app = application(pid)
    if app is None:
        return 1
    if command == "focus":
        for w in windows(app):
            if w.getState().contains(pyatspi.STATE_ACTIVE):
                node = focused(w)
                if node is not None:
                    print(f"{w.name}\t{node.getRoleName()}\t{node.name}\t{node.description}")
                    return 0
        return 1
    w = window(app, args[0])
    if w is None:
        return 1
    if command == "role":
        print(w.getRoleName())
    elif command == "controls":
        for node in walk(w):
            if node.getState().contains(pyatspi.STATE_FOCUSABLE) and showing(node) and \
                    node.getRole() not in (pyatspi.ROLE_LIST_ITEM, pyatspi.ROLE_TABLE_CELL):
                print(f"{node.getRoleName()}\t{node.name}\t{node.description}")
    elif command == "items":
        for node in walk(w):
            if node.getRole() in (pyatspi.ROLE_LIST_ITEM, pyatspi.ROLE_TABLE_CELL):
                print(f"{node.name}\t{node.description}")
    elif command == "picture":
        for node in walk(w):
            if node.getRole() in (pyatspi.ROLE_ICON, pyatspi.ROLE_IMAGE) and showing(node):
                print(node.name)
    elif command == "press":
        for node in walk(w):
            if node.getRole() == pyatspi.ROLE_PUSH_BUTTON and node.name == args[1]:
                try:
                    node.queryAction().doAction(0)
                except Exception:  # a press that closes its window closes the object too
                    pass
                return 0
        return 1
    elif command in ("text", "enabled"):
        for node in walk(w):
            if node.getRoleName() == args[1] and node.name == args[2]:
                if command == "text":
                    print(node.queryText().getText(0, -1))
                    return 0
                return 0 if node.getState().contains(pyatspi.STATE_ENABLED) else 1
        return 1
    elif command == "type":
        fields = [node for node in walk(w) if node.getRoleName() == args[1] and node.name == args[2]]
        if len(fields) < int(args[3]):
            return 1
        fields[int(args[3]) - 1].queryEditableText().setTextContents(args[4])
    return 0


sys.exit(main())
