#!/usr/bin/env bash
# shellcheck disable=SC2317  # functions run through trap and wait_until look unreachable
# The demo: settings-follower and its example parent (demo-parent) against a stand-in Settings
# window on X11. The window moves a few times (the panel follows), another window takes the
# focus (the panel hides), Settings gets it back (the panel shows), then Settings quits and
# everything ends.
#
#   scripts/demo.sh              on a virtual display: Xvfb 1280x800 with openbox
#   scripts/demo.sh --display    on the display in $DISPLAY (no Xvfb, no openbox, no top bar)
#
# Prints the follower's lines as they arrive and writes into out/demo/:
#   demo.png   the screen when the panel first stands under the Settings window
#   demo.gif   one frame per step of the run, looping
# BUILD_DIR (default build) is the build directory. Installs what is missing on Debian first.
set -euo pipefail
cd "$(dirname "$0")/.."

own_display=false
case "${1:-}" in
  "") ;;
  --display) own_display=true ;;
  *)
    echo "usage: scripts/demo.sh [--display]" >&2
    exit 2
    ;;
esac

build=${BUILD_DIR:-build}
out=out/demo

# --- Packages --------------------------------------------------------------------------------
packages=(cmake g++ make pkg-config libxcb1-dev libxcb-ewmh-dev libxcb-icccm4-dev
  libxcb-randr0-dev xvfb openbox xdotool x11-xserver-utils x11-utils imagemagick libgtest-dev)
missing=()
for package in "${packages[@]}"; do
  dpkg -s "$package" >/dev/null 2>&1 || missing+=("$package")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  echo "Installing: ${missing[*]}"
  "${sudo[@]}" apt-get update -qq
  # With the recommended packages: Xvfb's fonts come that way.
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --install-recommends \
    "${missing[@]}"
fi

# --- Build -----------------------------------------------------------------------------------
# The X11 backend whatever the build directory was configured with before: the demo needs it.
cmake -S . -B "$build" -DSF_DESKTOP=x11
cmake --build "$build" -j "$(nproc)"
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
if $own_display; then
  : "${DISPLAY:?--display runs on the display in DISPLAY, which is not set}"
else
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

# Starts a window of the stand-in tool and waits until it is mapped; sets window_id (decimal)
# and window_pid.
start_window() {
  local log
  log=$(mktemp "$work/window.XXXXXX")
  "$settings_window" "$@" >"$log" &
  window_pid=$!
  pids+=("$window_pid")
  wait_until 10 "a window (${*})" grep -q '^mapped$' "$log"
  window_id=$(sed -n 's/^window //p' "$log" | head -n 1)
}

# --- The follower's lines --------------------------------------------------------------------
events=$work/events
: >"$events"
printed=0  # lines of $events already printed
matched=0  # the line the last wait_event matched

print_events() {
  local count
  count=$(wc -l <"$events")
  if ((count > printed)); then
    sed -n "$((printed + 1)),${count}p" "$events" | sed 's/^/  follower: /'
    printed=$count
  fi
}

# Waits for a line after the last one matched that matches the pattern $1.
event_after_last() {
  local number
  number=$(awk -v after="$matched" -v pattern="$1" 'NR > after && $0 ~ pattern { print NR; exit }' \
    "$events")
  [ -n "$number" ] && matched=$number
}
wait_event() {
  wait_until 10 "a line matching $1" event_after_last "$1"
  print_events
}

# The panel window as xwininfo sees it: "x y state".
panel_state() {
  xwininfo -name "Demo panel" 2>/dev/null |
    awk '/Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF }
         /Map State/ { s = $NF } END { print x, y, s }'
}
panel_at() { [ "$(panel_state)" = "$1 $2 IsViewable" ]; }
panel_hidden() { [ "$(panel_state | awk '{ print $3 }')" != IsViewable ]; }

# The primary monitor's top-left corner in root coordinates: the origin of the follower's x,y.
primary_origin() {
  xrandr --listmonitors 2>/dev/null | awk '
    NR > 1 { n = split($3, g, "+"); if ($2 ~ /\*/ && !p) { px = g[n - 1]; py = g[n]; p = 1 }
             if (!f) { fx = g[n - 1]; fy = g[n]; f = 1 } }
    END { if (p) print px, py; else if (f) print fx, fy; else print 0, 0 }'
}

# After a visible line: the panel window stands where that line says. After a hidden line:
# it is unmapped (or gone, once demo-parent has ended).
check_panel() {
  local line x y ox oy
  line=$(sed -n "${matched}p" "$events")
  if [[ $line == *'"visible":true'* ]]; then
    [[ $line =~ \"x\":(-?[0-9]+) ]] && x=${BASH_REMATCH[1]}
    [[ $line =~ \"y\":(-?[0-9]+) ]] && y=${BASH_REMATCH[1]}
    read -r ox oy < <(primary_origin)
    wait_until 5 "the panel at $x,$y" panel_at $((x + ox)) $((y + oy))
    panel_note="panel at $x,$y"
  else
    wait_until 5 "the panel to hide" panel_hidden
    panel_note="panel hidden"
  fi
  echo "  demo: $panel_note"
}

# --- Frames ----------------------------------------------------------------------------------
# Each frame of the GIF is the screen with the step written under it.
frames=$work/frames
mkdir -p "$frames" "$out"
frame=0
caption=""
panel_note=""
capture() {
  local raw=$work/raw.png name
  name=$frames/$(printf %03d "$frame").png
  frame=$((frame + 1))
  import -window root "$raw"
  convert "$raw" -gravity southwest -fill white -undercolor '#2e3440' -pointsize 20 \
    -annotate +12+12 " $caption: $panel_note " "$name" 2>/dev/null || mv "$raw" "$name"
}

step() {
  caption=$*
  echo "== $*"
}

# --- The run ---------------------------------------------------------------------------------
if ! $own_display; then
  step "A top bar reserves 25 pixels (the screen's visible frame starts below it)"
  start_window --class Topbar --name "Top bar" --type dock --strut-top 25 \
    --geometry 1280x25+0+0
fi

step "Settings opens at 560x300+360+90"
start_window --geometry 560x300+360+90
settings=$window_id
settings_pid=$window_pid
panel_note="no parent yet"
wait_until 5 "Settings to have the focus" sh -c \
  "[ \"\$(xdotool getactivewindow)\" = $settings ]"
capture

step "demo-parent starts settings-follower"
"$parent" --follower "$follower" >"$events" &
parent_pid=$!
pids+=("$parent_pid")
wait_event '^ready$'
wait_event '"visible":true'
check_panel
capture
import -window root "$out/demo.png"
echo "  demo: screenshot $out/demo.png"

moves=("80 60" "700 130" "700 440 (low: the panel stays on the screen)" "360 90")
for move in "${moves[@]}"; do
  read -r x y note <<<"$move"
  step "Settings moves to $x,$y${note:+ $note}"
  xdotool windowmove "$settings" "$x" "$y"
  wait_event '"visible":true'
  check_panel
  capture
done

step "Another application takes the focus"
start_window --class Terminal --name "Another application" --geometry 420x260+60+420
wait_event '"visible":false'
check_panel
capture

step "Settings gets the focus back"
xdotool windowactivate "$settings"
wait_event '"visible":true'
check_panel
capture

step "Settings quits"
kill "$settings_pid"
wait_event '"visible":false'
status=0
wait "$parent_pid" || status=$?
print_events
check_panel
capture
echo "  demo: demo-parent (and the follower) ended with status $status"

convert -delay 120 -loop 0 "$frames"/*.png -layers Optimize "$out/demo.gif"
echo "demo: wrote $out/demo.png and $out/demo.gif"
exit "$status"
