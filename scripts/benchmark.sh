#!/usr/bin/env bash
# What following costs, against a shell loop over standard X tools doing the same job:
# builds a release build, runs the benchmark on a private Xvfb with openbox and writes the
# table to docs/benchmark.md.
#
#   scripts/benchmark.sh [--seconds S] [--windows 0,10,100,1000]
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-dependencies.sh

build=build-release
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release
cmake --build "$build" -j "$(nproc)" --target settings-follower settings-window tick-probe \
  sf_reply_counter follower-benchmark

"$build/tools/follower-benchmark" --follower "$build/settings-follower" --tools "$build/tools" \
  --out docs/benchmark.md "$@"
