#!/usr/bin/env bash
# What following costs, against two peers doing the same job (a shell loop over standard X
# tools and a python3-xlib poller) and the machine's own floor: builds a release build, runs
# the benchmark on a private Xvfb with openbox, and writes docs/benchmark.md and its plot
# docs/benchmark.png. Takes about 40 minutes.
#
#   scripts/benchmark.sh [--seconds S] [--windows 0,100,1000,5000,20000] [--peer-windows MAX]
#                        [--peer-cap S] [--cpu N]
#
# The followers and the floor are pinned to the last CPU unless --cpu says otherwise.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/jobs.sh

scripts/install-dependencies.sh --benchmark

build=build-benchmark
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSF_WERROR=ON
cmake --build "$build" -j "$jobs" --target settings-follower settings-window tick-probe \
  follower-benchmark

data=$build/benchmark-plot.dat
"$build/tools/follower-benchmark" --follower "$build/settings-follower" --tools "$build/tools" \
  --cpu "$(($(nproc) - 1))" --peer-cap 45 --out docs/benchmark.md --plot-data "$data" "$@"
gnuplot -e "data='$data'; output='docs/benchmark.png'" tools/benchmark/plot.gp
