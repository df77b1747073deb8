#!/usr/bin/env python3
"""A parent of settings-follower in plain Python: it starts the helper, shows and hides its
panel as the helper's lines say (here it prints what it would do), asks the helper to close
once the permission is granted, and reaps it.

    examples/parent.py FOLLOWER BUNDLE.app

A line on this program's own standard input stands for the user granting the permission; a
real parent asks the system instead (on macOS, CGPreflightScreenCaptureAccess()).
"""
import json
import os
import select
import subprocess
import sys


def handle(line, panel_shown):
    """Acts on one line of the helper; gives whether the panel is shown afterwards."""
    if line == "ready":
        print("helper ready")
        return panel_shown
    event = json.loads(line)
    if not event["visible"]:
        print("hide panel")
        return False
    print(f"show panel at {event['x']},{event['y']} size {event['width']}x{event['height']}")
    return True


def main():
    follower, bundle = sys.argv[1:3]
    sys.stdout.reconfigure(line_buffering=True)  # each line out as it happens
    # Standard input stays a pipe this program holds open: the helper ends at its end.
    command = [follower, "--app-bundle", bundle, "--permission", "screen",
               "--parent-pid", str(os.getpid())]
    helper = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.PIPE, bufsize=0)
    inputs = [helper.stdout, sys.stdin]
    pending, panel_shown, output_open = b"", False, True
    while output_open:
        for ready in select.select(inputs, [], [])[0]:
            if ready is sys.stdin:
                inputs.remove(sys.stdin)
                if sys.stdin.readline():
                    print("permission granted: closing the helper")
                    close(helper)
                continue
            chunk = helper.stdout.read(4096)
            output_open = bool(chunk)
            *lines, pending = (pending + chunk).split(b"\n")
            for line in lines:
                panel_shown = handle(line.decode(), panel_shown)
    # The end of the helper's output: whatever its last line said, the panel goes.
    if panel_shown:
        print("hide panel")
    close(helper)
    try:
        status = helper.wait(timeout=5)  # it ends right after its output
    except subprocess.TimeoutExpired:
        helper.kill()
        status = helper.wait()
    print(f"helper ended, status {status}" if status >= 0 else f"helper ended by signal {-status}")


def close(helper):
    """Asks the helper to end. It may have ended already: then the pipe is broken, which is
    no error here (Python ignores SIGPIPE and raises BrokenPipeError instead)."""
    if helper.stdin.closed:
        return
    try:
        helper.stdin.write(b"close\n")
    except BrokenPipeError:
        pass
    helper.stdin.close()


if __name__ == "__main__":
    main()
