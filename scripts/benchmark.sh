#!/usr/bin/env bash
# What following costs, against two peers doing the same job (a python3-xlib poller and a shell
# loop over standard X tools) and the machine's own floor: builds the benchmark and this
# checkout's helper (Release), runs the benchmark on private Xvfb servers with openbox, and
# writes docs/benchmark.md and its plot docs/benchmark.png. Takes about 10 minutes for one
# build of the helper, 5 more for each further one.
#
#   scripts/benchmark.sh [--against REV] [--cpu N] [follower-benchmark options]
#
# --against REV also builds the helper of git revision REV (in a worktree under
# build-benchmark/) and measures it beside this checkout's in the same run, as "before" and
# "after"; --follower NAME=PATH (repeatable) measures the helpers named instead. The helpers
# and the floor are pinned to CPU N (by default the last one); the
# benchmark itself, the X servers and openbox to the two CPUs below it. Further options go to
# follower-benchmark (tools/benchmark/benchmark.cpp), e.g. --seconds 20 or --windows 0,1000.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/jobs.sh

against=""
cpu=$(($(nproc) - 1))
passed=()
while [ $# -gt 0 ]; do
  case $1 in
    --against) against=${2:?--against needs a revision}; shift 2 ;;
    --cpu) cpu=${2:?--cpu needs a number}; shift 2 ;;
    *) passed+=("$1"); shift ;;
  esac
done
if [ "$cpu" -lt 2 ]; then
  echo "benchmark.sh: --cpu must leave two CPUs below it" >&2
  exit 2
fi

scripts/install-dependencies.sh --benchmark

build=build-benchmark
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DSF_BUILD_TESTS=OFF -DSF_BUILD_TOOLS=ON \
  -DSF_WERROR=ON
cmake --build "$build" -j "$jobs" --target settings-follower settings-window follower-benchmark \
  round-trip-floor
followers=(--follower "ours=$build/settings-follower")
if [[ " ${passed[*]} " == *" --follower "* ]]; then
  followers=()
fi

if [ -n "$against" ]; then
  source_dir=$build/against
  if [ -e "$source_dir" ]; then
    git worktree remove --force "$source_dir"
  fi
  git worktree add --detach "$source_dir" "$against"
  cmake -S "$source_dir" -B "$source_dir/build" -DCMAKE_BUILD_TYPE=Release -DSF_BUILD_TESTS=OFF
  cmake --build "$source_dir/build" -j "$jobs" --target settings-follower
  followers=(--follower "before=$source_dir/build/settings-follower"
    --follower "after=$build/settings-follower"
    --note "before: $(git -C "$source_dir" log -1 --format='%h %s'); after: this checkout at $(git log -1 --format=%h)")
fi

data=$build/benchmark-plot.dat
taskset -c "$((cpu - 2)),$((cpu - 1))" "$build/tools/follower-benchmark" "${followers[@]}" \
  --tools "$build/tools" --cpu "$cpu" --peer-cap 45 --out docs/benchmark.md \
  --plot-data "$data" "${passed[@]}"
gnuplot -e "data='$data'; output='docs/benchmark.png'" tools/benchmark/plot.gp
