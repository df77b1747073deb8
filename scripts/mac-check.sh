#!/usr/bin/env bash
# The checks only a Mac can make: builds and tests the project, then runs settings-follower
# against the real System Settings and prints a table of what passed, failed or was skipped.
# Moving the Settings window and reading its frame go through System Events, which needs
# Accessibility (and Automation) permission for the terminal; without it those checks are
# skipped. Written for bash 3.2, the one macOS ships.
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

jobs=$(sysctl -n hw.ncpu)
if cmake -S . -B build-mac -DCMAKE_BUILD_TYPE=RelWithDebInfo && cmake --build build-mac -j "$jobs" &&
  ctest --test-dir build-mac -j "$jobs" --output-on-failure; then
  record PASS "build (host architecture) and ctest"
else
  record FAIL "build (host architecture) and ctest"
fi
if cmake -S . -B build-mac-release -DCMAKE_BUILD_TYPE=Release -DSF_BUILD_TESTS=OFF &&
  cmake --build build-mac-release -j "$jobs"; then
  release=build-mac-release/settings-follower
  archs=$(lipo -archs "$release")
  check "release is universal" "lipo -archs: $archs" \
    test "$(tr ' ' '\n' <<<"$archs" | sort | xargs)" = "arm64 x86_64"
  minos=$(vtool -show-build "$release" | awk '$1 == "minos" {print $2}' | sort -u | xargs)
  check "release runs from macOS 11.0" "minos: $minos" test "$minos" = 11.0
else
  record FAIL "release build (universal, no tests)"
fi

helper=build-mac/settings-follower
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
jxa() { osascript -l JavaScript -e "ObjC.import('AppKit'); $1"; }
window() { # System Events on the Settings window: get its frame, or run a command on it
  osascript -e "tell application \"System Events\" to tell (first application process whose bundle identifier is \"$settings\") to $1"
}
hidden='{"visible":false}'
placement() { # left top width height: the line for a window with that frame
  echo "{\"height\":264,\"visible\":true,\"width\":368,\"x\":$(($1 + $3 - 368)),\"y\":$(($2 + $4 + 8))}"
}

# A tick is 0.3 s: "within a tick" below allows 1 s (a tick plus the time System Events and
# the window server take on a busy Mac); starting and quitting applications allow 5 s.
open -b "$settings"
sleep 3
start_helper
check '"ready" first' "" first_line_is_ready
# The window goes near the primary screen's top-left corner, 400 points high if Settings lets
# it, so that the panel needs no pushing back: then the expected place is the window's frame
# (read back through System Events) shifted as the rule says.
frame_of_window() {
  read -r left top width height <<<"$(tr -d ',' <<<"$(window 'get {position, size} of window 1')")"
}
visible_bottom=$(jxa 'var s = $.NSScreen.screens.objectAtIndex(0); s.frame.size.height - s.visibleFrame.origin.y') ||
  visible_bottom=0
if window 'set position of window 1 to {40, 60}' >/dev/null 2>"$work/osascript.err"; then
  window 'set size of window 1 to {item 1 of (get size of window 1), 400}' >/dev/null 2>&1 || true
  frame_of_window
  if [ $((top + height + 8 + 264)) -gt "${visible_bottom%.*}" ]; then
    record SKIP "placements" "the screen is too low for a window of height $height"
  else
    check "placement: 8 points under the window, right edges aligned" "" \
      last_line_becomes "$(placement "$left" "$top" "$width" "$height")" 50
    window 'set position of window 1 to {120, 60}' >/dev/null
    frame_of_window
    check "a move gives a new placement within a tick" "" \
      last_line_becomes "$(placement "$left" "$top" "$width" "$height")" 10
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
check "never frontmost" "" \
  test "$(jxa '$.NSWorkspace.sharedWorkspace.frontmostApplication.processIdentifier')" != "$pid"
open -b com.apple.finder
check "another application frontmost: hidden" "" \
  last_line_becomes "$hidden" 50
if [ "$followed" = 1 ]; then
  open -b "$settings"
  last_line_becomes "$(placement "$left" "$top" "$width" "$height")" 50 || true
  lines_before=$(wc -l <"$work/out")
  osascript -e "quit application id \"$settings\""
  check "Settings quit: status 0" "" ends_with_zero 50
  check "Settings quit: one hidden line" "$(tail -n +"$((lines_before + 1))" "$work/out" | xargs)" \
    test "$(tail -n +"$((lines_before + 1))" "$work/out")" = "$hidden"
else
  osascript -e "quit application id \"$settings\"" || true
  kill "$pid" 2>/dev/null || true
fi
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
