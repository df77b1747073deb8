#!/usr/bin/env bash
# The checks only a Mac can make: builds and tests the project, then runs settings-follower
# against the real System Settings and prints a table of what passed, failed or was skipped.
# Moving the Settings window and reading its frame go through System Events, which needs
# Accessibility (and Automation) permission for the terminal; without it those checks are
# skipped. It needs a logged-in GUI session (run it in Terminal on the Mac's own desktop, not
# over SSH alone): outside one the window list is NULL and the run-time checks are skipped.
# Every call to osascript and open has a deadline, and one that fails or times out is recorded
# as failed or skipped. Written for bash 3.2, the one macOS ships.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ "$(uname -s)" != Darwin ]; then
  echo "scripts/mac-check.sh needs a Mac; nothing to do here."
  exit 0
fi

settings=com.apple.systempreferences
usage='Expected an existing --app-bundle and --permission screen|accessibility'
results=""
failed=0
record() { # status name [detail]
  results="$results$(printf '%-5s %s%s' "$1" "$2" "${3:+ ($3)}")"$'\n'
  if [ "$1" = FAIL ]; then failed=1; fi
}
check() { # name detail command...: a failure's detail ends with the helper's last line
  local name=$1 detail=$2
  shift 2
  if "$@"; then
    record PASS "$name"
  else
    [ -s "${work:-}/out" ] && detail="${detail:+$detail; }last line: $(tail -n 1 "$work/out")"
    record FAIL "$name" "$detail"
  fi
}

# Runs a command with a deadline of $1 seconds; status 124 when it had to be stopped.
bounded() {
  local tenths=$(($1 * 10)) command_pid
  shift
  "$@" &
  command_pid=$!
  while kill -0 "$command_pid" 2>/dev/null && [ "$tenths" -gt 0 ]; do
    sleep 0.1
    tenths=$((tenths - 1))
  done
  if kill -0 "$command_pid" 2>/dev/null; then
    kill "$command_pid" 2>/dev/null || true
    wait "$command_pid" 2>/dev/null || true
    return 124
  fi
  wait "$command_pid"
}
jxa() { bounded 10 osascript -l JavaScript -e "ObjC.import('AppKit'); $1"; }
settings_running() {
  [ "$(jxa "\$.NSRunningApplication.runningApplicationsWithBundleIdentifier('$settings').count")" != 0 ]
}
quit_settings() { # true once Settings is not running, within 5 s
  local tries=50
  bounded 10 osascript -e "quit application id \"$settings\"" >/dev/null 2>&1 || true
  while settings_running && [ "$tries" -gt 0 ]; do
    sleep 0.1
    tries=$((tries - 1))
  done
  ! settings_running
}

# The tests expect System Settings not to be running (and never to come to the front): it is
# quit first, and the tests are skipped when it does not quit.
jobs=$(sysctl -n hw.ncpu)
if cmake -S . -B build-mac-tests -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSF_WERROR=ON &&
  cmake --build build-mac-tests -j "$jobs"; then
  record PASS "build (host architecture, with tests)"
  if ! quit_settings; then
    record SKIP "ctest" "System Settings is running and did not quit: quit it and run again"
  elif ctest --test-dir build-mac-tests -j "$jobs" --output-on-failure; then
    record PASS "ctest"
  else
    record FAIL "ctest"
  fi
else
  record FAIL "build (host architecture, with tests)"
fi
if cmake -S . -B build-mac-release -DCMAKE_BUILD_TYPE=Release -DSF_BUILD_TESTS=OFF -DSF_WERROR=ON &&
  cmake --build build-mac-release -j "$jobs"; then
  release=build-mac-release/settings-follower
  archs=$(lipo -archs "$release")
  check "release is universal" "lipo -archs: $archs" \
    test "$(tr ' ' '\n' <<<"$archs" | sort | xargs)" = "arm64 x86_64"
  minos=$(vtool -show-build "$release" | awk '$1 == "minos" {print $2}' | sort -u | xargs)
  check "release runs from macOS 11.0" "minos: $minos" test "$minos" = 11.0
  check "release's ad-hoc signature verifies" "codesign --verify --strict" \
    codesign --verify --strict "$release"
  check "release names no path of this build" "grep $PWD" \
    test "$(grep -c -a -F "$PWD" "$release" || true)" = 0
else
  record FAIL "release build (universal, no tests)"
fi

# The run-time checks use the test build's helper, or the release's when only that built.
helper=build-mac-tests/settings-follower
[ -x "$helper" ] || helper=build-mac-release/settings-follower
session=$(launchctl managername 2>/dev/null || echo unknown)
if [ ! -x "$helper" ]; then
  record SKIP "run-time checks" "no helper was built"
elif [ "$session" != Aqua ]; then
  record SKIP "run-time checks" "not in a logged-in GUI session (launchctl managername: \
$session): run it in Terminal on the Mac's desktop"
  helper=""
fi
if [ ! -x "$helper" ]; then
  printf '\n%s' "$results"
  exit 1
fi
work=$(mktemp -d)
trap 'exec 3>&- 2>/dev/null || true; kill "${pid:-}" 2>/dev/null || true; rm -rf "$work"' EXIT
# A stand-in parent bundle with the helper where a parent ships it, in Contents/Helpers.
mkdir -p "$work/Parent.app/Contents/Helpers"
cat >"$work/Parent.app/Contents/Info.plist" <<'PLIST'
<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0"><dict>
  <key>CFBundleIdentifier</key><string>com.example.parent</string>
  <key>CFBundleExecutable</key><string>Parent</string>
  <key>CFBundlePackageType</key><string>APPL</string>
</dict></plist>
PLIST
cp "$helper" "$work/Parent.app/Contents/Helpers/"
helper="$work/Parent.app/Contents/Helpers/settings-follower"

# Usage error: status 2, the message on standard error, nothing on standard output.
status=0
"$helper" --permission screen >"$work/usage.out" 2>"$work/usage.err" || status=$?
check "usage error: status 2, message, no output" "status $status" \
  test "$status" = 2 -a ! -s "$work/usage.out" -a "$(cat "$work/usage.err")" = "$usage"

# Starts the helper with standard input on descriptor 3 and its output in $work/out.
start_helper() {
  rm -f "$work/in" && mkfifo "$work/in"
  "$helper" --app-bundle "$work/Parent.app" --permission screen --parent-pid $$ \
    <"$work/in" >"$work/out" 2>>"$work/err" &
  pid=$!
  exec 3>"$work/in"
}
# Waits up to $2 tenths of a second for the last line of output to be $1.
last_line_becomes() {
  local tries=$2
  while [ "$tries" -gt 0 ]; do
    [ "$(tail -n 1 "$work/out")" = "$1" ] && return 0
    sleep 0.1
    tries=$((tries - 1))
  done
  return 1
}
first_line_is_ready() {
  local tries=20
  while [ ! -s "$work/out" ] && [ "$tries" -gt 0 ]; do
    sleep 0.1
    tries=$((tries - 1))
  done
  [ "$(head -n 1 "$work/out")" = ready ]
}
# Waits up to $1 tenths of a second for the helper to end; true when it ended with status 0.
ends_with_zero() {
  local tries=$1
  while kill -0 "$pid" 2>/dev/null && [ "$tries" -gt 0 ]; do
    sleep 0.1
    tries=$((tries - 1))
  done
  kill -0 "$pid" 2>/dev/null && return 1
  wait "$pid"
}
window() { # System Events on the Settings window: get its frame, or run a command on it
  bounded 10 osascript -e "tell application \"System Events\" to tell (first application process whose bundle identifier is \"$settings\") to $1"
}
# Opens an application by bundle identifier; a failure is recorded.
open_application() {
  bounded 10 open -b "$1" 2>>"$work/open.err" || {
    record FAIL "open -b $1" "$(head -c 100 "$work/open.err")"
    return 1
  }
}
hidden='{"visible":false}'
# The primary screen's visible frame, in the coordinates the helper writes (from the primary
# screen's top-left corner, y downwards): "left right bottom" in whole points.
visible_frame=$(jxa 'var s = $.NSScreen.screens.objectAtIndex(0), f = s.frame, v = s.visibleFrame;
  [v.origin.x, v.origin.x + v.size.width, f.size.height - v.origin.y].map(Math.round).join(" ")' \
  2>/dev/null) || visible_frame=""
read -r visible_left visible_right visible_bottom <<<"$visible_frame" || true
placement() { # left top width height: the line for a window with that frame on the primary screen
  local x=$(($1 + $3 - 368)) y=$(($2 + $4 + 8))
  # Kept on the visible frame: never closer than 8 points to its bottom, never right of its
  # right edge, never left of its left edge (which wins).
  [ "$y" -gt $((visible_bottom - 8 - 264)) ] && y=$((visible_bottom - 8 - 264))
  [ "$x" -gt $((visible_right - 368)) ] && x=$((visible_right - 368))
  [ "$x" -lt "$visible_left" ] && x=$visible_left
  echo "{\"height\":264,\"visible\":true,\"width\":368,\"x\":$x,\"y\":$y}"
}

# A tick is 0.3 s: "within a tick" below allows 1 s (a tick plus the time System Events and
# the window server take on a busy Mac); starting and quitting applications allow 5 s.
open_application "$settings" || true
sleep 3
start_helper
check '"ready" first' "" first_line_is_ready
# The window goes near the primary screen's top-left corner, 400 points high if Settings lets
# it; the expected place is computed from its frame as read back through System Events.
frame_of_window() {
  local frame
  frame=$(window 'get {position, size} of window 1') || return 1
  read -r left top width height <<<"$(tr -d ',' <<<"$frame")"
  [[ "$left $top $width $height" =~ ^-?[0-9]+\ -?[0-9]+\ [0-9]+\ [0-9]+$ ]]
}
if [ -z "$visible_bottom" ]; then
  record SKIP "placements and quitting Settings" "the screen's visible frame could not be read"
  followed=0
elif window 'set position of window 1 to {40, 60}' >/dev/null 2>"$work/osascript.err" &&
  frame_of_window; then
  window 'set size of window 1 to {item 1 of (get size of window 1), 400}' >/dev/null 2>&1 || true
  frame_of_window || true
  check "placement: 8 points under the window, right edges aligned, on the screen" "" \
    last_line_becomes "$(placement "$left" "$top" "$width" "$height")" 50
  if window 'set position of window 1 to {120, 60}' >/dev/null 2>&1 && frame_of_window; then
    check "a move gives a new placement within a tick" "" \
      last_line_becomes "$(placement "$left" "$top" "$width" "$height")" 10
  else
    record FAIL "a move gives a new placement within a tick" "System Events did not move it"
  fi
  followed=1
else
  record SKIP "placements and quitting Settings" "System Events refused: give the terminal \
Accessibility and Automation in System Settings > Privacy & Security; $(head -c 100 "$work/osascript.err")"
  followed=0
fi
check "no Dock icon (accessory application)" "" \
  test "$(jxa "\$.NSRunningApplication.runningApplicationWithProcessIdentifier($pid).activationPolicy")" = 1
check "not taken for the parent application (no bundle identifier)" "" \
  test "$(jxa "var b = \$.NSRunningApplication.runningApplicationWithProcessIdentifier($pid).bundleIdentifier; b.isNil() ? 'none' : b.js")" = none
never_frontmost() { # a frontmost application that is not the helper; no answer fails
  local front
  front=$(jxa '$.NSWorkspace.sharedWorkspace.frontmostApplication.processIdentifier') || return 1
  [[ $front =~ ^[0-9]+$ ]] && [ "$front" != "$pid" ]
}
check "never frontmost" "" never_frontmost
if open_application com.apple.finder; then
  check "another application frontmost: hidden" "" last_line_becomes "$hidden" 50
fi
if [ "$followed" = 1 ] && open_application "$settings"; then
  last_line_becomes "$(placement "$left" "$top" "$width" "$height")" 50 || true
  lines_before=$(wc -l <"$work/out")
  if bounded 10 osascript -e "quit application id \"$settings\"" >/dev/null 2>&1; then
    check "Settings quit: status 0" "" ends_with_zero 50
    check "Settings quit: one hidden line" "$(tail -n +"$((lines_before + 1))" "$work/out" | xargs)" \
      test "$(tail -n +"$((lines_before + 1))" "$work/out")" = "$hidden"
  else
    record FAIL "Settings quit" "osascript could not quit System Settings"
  fi
else
  quit_settings || true
fi
kill "$pid" 2>/dev/null || true
exec 3>&-

# "close" and end of input, without Settings (the helper waits 10 s for it).
start_helper
echo close >&3
check '"close" ends it with status 0' "" ends_with_zero 10
exec 3>&-
start_helper
exec 3>&-
check "end of input ends it with status 0" "" ends_with_zero 10
check "nothing on standard error" "$(head -c 200 "$work/err")" test ! -s "$work/err"

printf '\n%s' "$results"
if [ "$failed" -ne 0 ]; then exit 1; fi
