#!/usr/bin/env bash
# The job done the way a Linux user would script it without this project: every 0.3 s ask
# standard X tools for the Settings window, its frame, the active window and the work area,
# and print the same decision as settings-follower (one screen only), each line once. After
# each round it prints "." on a line of its own, for the benchmark's count of rounds.
#
#   peer-follower.sh PARENT_PID
set -euo pipefail

parent=${1:?parent pid}
class='^com\.apple\.systempreferences$'
last=""

say() {
  if [ "$1" != "$last" ]; then
    printf '%s\n' "$1"
    last=$1
  fi
}

echo ready
while kill -0 "$parent" 2>/dev/null; do
  event='{"visible":false}'
  window=$(xdotool search --onlyvisible --class "$class" 2>/dev/null | head -n 1 || true)
  if [ -n "$window" ]; then
    settings_pid=$(xdotool getwindowpid "$window" 2>/dev/null || echo none)
    active=$(xdotool getactivewindow 2>/dev/null || echo none)
    active_pid=$(xdotool getwindowpid "$active" 2>/dev/null || echo none)
    if [ "$active_pid" = "$settings_pid" ] || [ "$active_pid" = "$parent" ]; then
      # xwininfo, not xdotool getwindowgeometry: the latter is off under a reparenting
      # window manager.
      read -r X Y WIDTH HEIGHT < <(xwininfo -id "$window" | awk -F: '
        /Absolute upper-left X/ {x = $2} /Absolute upper-left Y/ {y = $2}
        /^ *Width/ {w = $2} /^ *Height/ {h = $2} END {print x, y, w, h}')
      read -r left right top bottom < <(xprop -id "$window" _NET_FRAME_EXTENTS |
        sed -n 's/.*= *\([0-9]*\), *\([0-9]*\), *\([0-9]*\), *\([0-9]*\).*/\1 \2 \3 \4/p')
      read -r wx wy ww wh < <(xprop -root _NET_WORKAREA |
        sed -n 's/.*= *\([0-9]*\), *\([0-9]*\), *\([0-9]*\), *\([0-9]*\).*/\1 \2 \3 \4/p')
      frame_right=$((X + WIDTH + ${right:-0}))
      frame_bottom=$((Y + HEIGHT + ${bottom:-0}))
      x=$((frame_right - 368))
      ((x < wx)) && x=$wx
      ((x > wx + ww - 368)) && x=$((wx + ww - 368))
      y=$((frame_bottom + 8))
      ((y + 264 > wy + wh - 8)) && y=$((wy + wh - 8 - 264))
      event="{\"height\":264,\"visible\":true,\"width\":368,\"x\":$x,\"y\":$y}"
    fi
  fi
  say "$event"
  printf '.\n'
  sleep 0.3
done
