#!/usr/bin/python3
"""The job done the way a Python developer would write it without this project.

One persistent process with python3-xlib: every 0.3 s it finds the Settings window by its
WM_CLASS among the window manager's clients, its frame from _NET_FRAME_EXTENTS, the active
window and the work area, and prints the same decision as settings-follower (one screen
only), each line once. After each round it prints "." on a line of its own, for the
benchmark's count of rounds.

    peer_follower.py PARENT_PID
"""

import os
import sys
import time

from Xlib import X, display, error

SETTINGS_CLASS = "com.apple.systempreferences"
PANEL_WIDTH = 368
PANEL_HEIGHT = 264
GAP = 8
INTERVAL = 0.3
HIDDEN = '{"visible":false}'


class Desktop:
    def __init__(self):
        self.display = display.Display()
        self.root = self.display.screen().root
        self.atoms = {
            name: self.display.intern_atom(name)
            for name in (
                "_NET_CLIENT_LIST",
                "_NET_ACTIVE_WINDOW",
                "_NET_WM_PID",
                "_NET_FRAME_EXTENTS",
                "_NET_WORKAREA",
                "_NET_CURRENT_DESKTOP",
            )
        }

    def cardinals(self, window, name):
        value = window.get_full_property(self.atoms[name], X.AnyPropertyType)
        return list(value.value) if value is not None and value.format == 32 else []

    def window(self, identifier):
        return self.display.create_resource_object("window", identifier)

    def settings_window(self):
        for identifier in self.cardinals(self.root, "_NET_CLIENT_LIST"):
            window = self.window(identifier)
            names = window.get_wm_class()
            if names is not None and names[1] == SETTINGS_CLASS:
                if window.get_attributes().map_state == X.IsViewable:
                    return window
        return None

    def pid(self, window):
        values = self.cardinals(window, "_NET_WM_PID")
        return values[0] if values else None

    def frame(self, window):
        geometry = window.get_geometry()
        origin = self.root.translate_coords(window, 0, 0)
        left, right, top, bottom = (self.cardinals(window, "_NET_FRAME_EXTENTS") + [0] * 4)[:4]
        return (
            origin.x - left,
            origin.y - top,
            geometry.width + left + right,
            geometry.height + top + bottom,
        )

    def work_area(self):
        areas = self.cardinals(self.root, "_NET_WORKAREA")
        current = (self.cardinals(self.root, "_NET_CURRENT_DESKTOP") + [0])[0]
        if len(areas) >= 4 * (current + 1):
            return tuple(areas[4 * current : 4 * current + 4])
        geometry = self.root.get_geometry()
        return (0, 0, geometry.width, geometry.height)


def placement(frame, area):
    """Right edges aligned, 8 below, inside the work area; the right limit wins."""
    x, y, width, height = frame
    area_x, area_y, area_width, area_height = area
    left = x + width - PANEL_WIDTH
    left = max(left, area_x)
    left = min(left, area_x + area_width - PANEL_WIDTH)
    top = y + height + GAP
    top = min(top, area_y + area_height - GAP - PANEL_HEIGHT)
    return (
        '{"height":%d,"visible":true,"width":%d,"x":%d,"y":%d}'
        % (PANEL_HEIGHT, PANEL_WIDTH, left, top)
    )


def decide(desktop, parent):
    settings = desktop.settings_window()
    if settings is None:
        return HIDDEN
    active = desktop.cardinals(desktop.root, "_NET_ACTIVE_WINDOW")
    active_pid = desktop.pid(desktop.window(active[0])) if active and active[0] else None
    if active_pid is None or active_pid not in (desktop.pid(settings), parent):
        return HIDDEN
    return placement(desktop.frame(settings), desktop.work_area())


def parent_alive(parent):
    try:
        os.kill(parent, 0)
        return True
    except OSError:
        return False


def main():
    parent = int(sys.argv[1])
    desktop = Desktop()
    print("ready", flush=True)
    last = None
    next_round = time.monotonic()
    while parent_alive(parent):
        try:
            event = decide(desktop, parent)
        except error.XError:
            # A window went away between two requests: this round decides nothing.
            event = last
        if event is not None and event != last:
            print(event)
            last = event
        print(".", flush=True)
        next_round += INTERVAL
        now = time.monotonic()
        if next_round <= now:
            next_round = now + INTERVAL
        time.sleep(next_round - now)


if __name__ == "__main__":
    main()
