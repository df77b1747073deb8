#!/usr/bin/env bash
# shellcheck disable=SC2317  # functions run through trap and wait_until look unreachable
# The demo: settings-follower and its example parent (demo-parent) against a stand-in Settings
# window on X11. The window moves a few times (the panel follows), another window takes the
# focus (the panel hides), Settings gets it back (the panel shows), then Settings quits and
# everything ends.
#
#   scripts/demo.sh                on a virtual display: Xvfb 1280x800 with openbox
#   scripts/demo.sh --display :N   on display :N, as it is (no Xvfb, no openbox, no top bar)
#   scripts/demo.sh --display      the same on the display in $DISPLAY
#
# Prints the follower's lines as they arrive and writes into out/demo/:
#   demo.png   the screen when the panel first stands under the Settings window
#   demo.gif   one frame per step of the run, looping
# BUILD_DIR (default build) is the build directory; JOBS (default: the number of processors)
# how many compilers run at once. Installs what is missing on Debian first.
set -euo pipefail
shopt -s inherit_errexit  # a failure inside $(...) ends the script too
cd "$(dirname "$0")/.."

own_display=false
case "$#:${1:-}" in
  0:) ;;
  1:--display) own_display=true ;;
  2:--display)
    own_display=true
    DISPLAY=$2
    export DISPLAY
    ;;
  *)
    echo "usage: scripts/demo.sh [--display [DISPLAY]]" >&2
    exit 2
    ;;
esac

if $own_display && [ -z "${DISPLAY:-}" ]; then
  cat >&2 <<'EOF'
demo: --display shows the demo on your own screen, but DISPLAY is not set, so there is no
screen to show it on. Name one (scripts/demo.sh --display :1), run it from a terminal inside
your desktop session, or run scripts/demo.sh without --display to watch it on a virtual screen.
EOF
  exit 2
fi

build=${BUILD_DIR:-build}
source scripts/lib/jobs.sh
out=out/demo

# --- Packages and build ----------------------------------------------------------------------
scripts/install-dependencies.sh
# The X11 backend whatever the build directory was configured with before: the demo needs it,
# and its tools.
cmake -S . -B "$build" -DSF_DESKTOP=x11 -DSF_BUILD_TOOLS=ON -DSF_WERROR=ON
cmake --build "$build" -j "$jobs" --target settings-follower demo-parent settings-window
follower=$build/settings-follower
parent=$build/demo-parent
settings_window=$build/tools/settings-window

# --- Processes and clean-up ------------------------------------------------------------------
work=$(mktemp -d "${TMPDIR:-/tmp}/demo.XXXXXX")
pids=()  # everything started here, in order; ended in reverse order
cleanup() {
  local i
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    kill "${pids[i]}" 2>/dev/null || true
  done
  for pid in "${pids[@]}"; do
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# Runs "$@" until it succeeds, every 0.1 s, for at most $1 seconds.
wait_until() {
  local seconds=$1 what=$2
  shift 2
  local tries=$((seconds * 10))
  until "$@" >/dev/null 2>&1; do
    if ((--tries <= 0)); then
      echo "demo: timed out waiting for $what" >&2
      return 1
    fi
    sleep 0.1
  done
}

# --- Display ---------------------------------------------------------------------------------
if ! $own_display; then
  # Xvfb picks a free display number and writes it on descriptor 3.
  Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
  pids+=($!)
  wait_until 20 "Xvfb" test -s "$work/display" || { cat "$work/xvfb.log" >&2; exit 1; }
  DISPLAY=":$(head -n 1 "$work/display")"
  export DISPLAY

  # Openbox without animations, focusing new windows, placing them where they ask.
  cat >"$work/rc.xml" <<'EOF'
<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <focus><focusNew>yes</focusNew><followMouse>no</followMouse></focus>
  <placement><policy>Smart</policy></placement>
  <theme><name>Clearlooks</name><titleLayout>LC</titleLayout><animateIconify>no</animateIconify></theme>
  <desktops><number>1</number></desktops>
</openbox_config>
EOF
  # Openbox runs its start-up command once it handles events; a window mapped before that,
  # while it takes on the windows already there, could stay unmanaged. The command's line
  # goes to the log with openbox's own messages.
  openbox --config-file "$work/rc.xml" --startup "echo openbox-ready" >"$work/openbox.log" 2>&1 &
  pids+=($!)
  wait_until 20 "openbox" grep -qx openbox-ready "$work/openbox.log" ||
    { cat "$work/openbox.log" >&2; exit 1; }
  xsetroot -solid '#4c566a'
fi
echo "demo: display $DISPLAY"

# Progress goes to descriptor 3, so that the functions below give their results on stdout.
exec 3>&1
say() { echo "$@" >&3; }

# The id (decimal) of the first window of the settings-window whose output is the file $1,
# once all its windows are mapped.
mapped_window() {
  wait_until 10 "the windows of $1" grep -q '^mapped$' "$1"
  sed -n 's/^window //p' "$1" | head -n 1
}

# --- The follower's lines --------------------------------------------------------------------
events=$work/events
: >"$events"

# The number of the first of the follower's lines after line $1 that matches the pattern $2;
# fails while there is none.
line_after() {
  awk -v after="$1" -v pattern="$2" 'NR > after && $0 ~ pattern { print NR; found = 1; exit }
    END { exit !found }' "$events"
}

# Waits for such a line, prints the follower's lines up to it, and gives its number.
wait_line() {
  local number
  wait_until 10 "a line matching $2" line_after "$1" "$2"
  number=$(line_after "$1" "$2")
  sed -n "$(($1 + 1)),${number}p" "$events" | sed 's/^/  follower: /' >&3
  echo "$number"
}

# The panel window as xwininfo sees it: "x y state".
panel_state() {
  xwininfo -name "Demo panel" 2>/dev/null |
    awk '/Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF }
         /Map State/ { s = $NF } END { print x, y, s }'
}
panel_at() { [ "$(panel_state)" = "$1 $2 IsViewable" ]; }
panel_hidden() { [ "$(panel_state | awk '{ print $3 }')" != IsViewable ]; }

# The primary monitor's top-left corner in root coordinates, the origin of the follower's x,y,
# as demo-parent found it and wrote it on its panel window.
primary_origin() {
  xprop -name "Demo panel" SF_DEMO_PANEL_ORIGIN 2>/dev/null |
    sed -n 's/^SF_DEMO_PANEL_ORIGIN(STRING) = "\(-\{0,1\}[0-9]* -\{0,1\}[0-9]*\)"$/\1/p' |
    grep . || echo 0 0
}

# Waits until the panel window shows what the follower's line $1 says: standing at its x,y
# after a visible line, unmapped (or gone, once demo-parent has ended) after a hidden one.
# Gives a note on it for the frame's caption.
check_panel() {
  local line x y ox oy
  line=$(sed -n "$1p" "$events")
  if [[ $line == *'"visible":true'* ]]; then
    [[ $line =~ \"x\":(-?[0-9]+) ]] && x=${BASH_REMATCH[1]}
    [[ $line =~ \"y\":(-?[0-9]+) ]] && y=${BASH_REMATCH[1]}
    read -r ox oy < <(primary_origin)
    wait_until 5 "the panel at $x,$y" panel_at $((x + ox)) $((y + oy))
    echo "panel at $x,$y"
  else
    wait_until 5 "the panel to hide" panel_hidden
    echo "panel hidden"
  fi
}

# --- Frames ----------------------------------------------------------------------------------
# Each frame of the GIF is the screen with a strip below it that holds its caption.
frames=$work/frames
mkdir -p "$frames" "$out"
capture() {
  local raw=$work/raw.png name
  name=$frames/$(printf %03d "$(find "$frames" -name '*.png' | wc -l)").png
  import -window root "$raw"
  convert "$raw" -background '#2e3440' -gravity south -splice 0x40 -gravity southwest \
    -font DejaVu-Sans -pointsize 20 -fill white -annotate +12+9 "$1" "$name" 2>/dev/null ||
    mv "$raw" "$name"
}

# Waits for the follower's next line matching $2 after line $1, checks the panel against it,
# and captures a frame captioned $3 with a note on the panel. Gives the line's number.
follow_step() {
  local number note
  number=$(wait_line "$1" "$2")
  note=$(check_panel "$number")
  say "  demo: $note"
  capture "$3: $note"
  echo "$number"
}

# --- The run ---------------------------------------------------------------------------------
if ! $own_display; then
  say "== A top bar reserves the top 25 pixels of the screen"
  "$settings_window" --class Topbar --name "Top bar: the screen's top 25 pixels are kept for it" \
    --type dock --strut-top 25 --geometry 1280x25+0+0 >"$work/top-bar" &
  pids+=($!)
  mapped_window "$work/top-bar" >/dev/null
fi

caption="Settings opens at 560x300+360+90"
say "== $caption"
"$settings_window" --geometry 560x300+360+90 >"$work/settings" &
settings_pid=$!
pids+=("$settings_pid")
settings=$(mapped_window "$work/settings")
wait_until 5 "Settings to have the focus" sh -c \
  "[ \"\$(xdotool getactivewindow)\" = $settings ]"
capture "$caption: no parent yet"

caption="demo-parent starts settings-follower"
say "== $caption"
"$parent" --follower "$follower" >"$events" &
parent_pid=$!
pids+=("$parent_pid")
matched=$(wait_line 0 '^ready$')
matched=$(follow_step "$matched" '"visible":true' "$caption")
import -window root "$out/demo.png"
say "  demo: screenshot $out/demo.png"

moves=("80 60" "700 130"
  "700 440 low: the panel is kept on the screen"
  "360 90")
for move in "${moves[@]}"; do
  read -r x y note <<<"$move"
  caption="Settings moves to $x,$y${note:+ ($note)}"
  say "== $caption"
  xdotool windowmove "$settings" "$x" "$y"
  matched=$(follow_step "$matched" '"visible":true' "$caption")
done

caption="Another application takes the focus"
say "== $caption"
"$settings_window" --class Terminal --name "Another application" \
  --geometry 420x260+60+420 >"$work/other" &
pids+=($!)
mapped_window "$work/other" >/dev/null
matched=$(follow_step "$matched" '"visible":false' "$caption")

caption="Settings gets the focus back"
say "== $caption"
xdotool windowactivate "$settings"
matched=$(follow_step "$matched" '"visible":true' "$caption")

caption="Settings quits"
say "== $caption"
kill "$settings_pid"
matched=$(follow_step "$matched" '"visible":false' "$caption")
status=0
wait "$parent_pid" || status=$?
sed -n "$((matched + 1)),\$p" "$events" | sed 's/^/  follower: /'
say "  demo: demo-parent (and the follower) ended with status $status"

# Every frame whole (no frame is only the difference from the one before), so that
# `convert demo.gif frame%02d.png` gives full pictures.
convert -delay 120 -loop 0 "$frames"/*.png "$out/demo.gif"
say "demo: wrote $out/demo.png and $out/demo.gif"
exit "$status"
