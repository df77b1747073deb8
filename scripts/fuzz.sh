#!/usr/bin/env bash
# Builds and runs the libFuzzer targets of tests/fuzz; usage() below says how.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/jobs.sh

usage() {
  cat <<'EOF'
Builds the libFuzzer targets (tests/fuzz) with clang in build-fuzz/ and runs each for a
bounded time on a copy of its committed seed corpus, kept and grown in
build-fuzz/fuzz-corpus/. A crash, a failed check, a hang (over 5 s for one input) or more
than 512 MB of memory ends the script with an error; the input that did it is left in
build-fuzz/fuzz-artifacts/<target>/ and can be replayed with
build-fuzz/tests/fuzz/<target> <file>.

  scripts/fuzz.sh                             20 s per target (what scripts/test.sh runs)
  scripts/fuzz.sh --long 3600                 an hour per target
  scripts/fuzz.sh --long 600 fuzz_placement   one target
EOF
}

seconds=20
targets=()
while [ $# -gt 0 ]; do
  case "$1" in
    --long)
      if [ $# -lt 2 ]; then
        usage >&2
        exit 2
      fi
      seconds="$2"
      shift 2
      ;;
    -h | --help)
      usage
      exit 0
      ;;
    *)
      targets+=("$1")
      shift
      ;;
  esac
done
if [ ${#targets[@]} -eq 0 ]; then
  targets=(fuzz_command_line fuzz_control_input fuzz_window_search fuzz_placement
    fuzz_property_decoders)
fi

# The X11 desktop, for its property decoders; only the targets are built.
build=build-fuzz
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSF_WERROR=ON -DCMAKE_CXX_COMPILER=clang++ \
  -DSF_FUZZ=ON -DSF_SANITIZE=address -DSF_DESKTOP=x11 >/dev/null
cmake --build "$build" -j "$jobs" --target "${targets[@]}"

# A smaller quarantine than the default 256 MB keeps the resident size well below the limit.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:quarantine_size_mb=64
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
for target in "${targets[@]}"; do
  corpus="$build/fuzz-corpus/$target"
  artifacts="$build/fuzz-artifacts/$target"
  mkdir -p "$corpus" "$artifacts"
  cp tests/fuzz/corpus/"$target"/* "$corpus"/
  log="$build/fuzz-artifacts/$target.log"
  echo "== $target: $seconds s (log: $log)"
  if ! "$build/tests/fuzz/$target" "$corpus" -max_total_time="$seconds" -rss_limit_mb=512 \
    -timeout=5 -artifact_prefix="$artifacts/" -print_final_stats=1 >"$log" 2>&1; then
    tail -n 60 "$log" >&2
    echo "fuzz.sh: $target failed; the input is in $artifacts/" >&2
    exit 1
  fi
  grep -E '^(Done|stat::number_of_executed_units|stat::peak_rss_mb)' "$log" || true
done
echo "fuzz.sh: no failure in ${#targets[@]} target(s), $seconds s each"
