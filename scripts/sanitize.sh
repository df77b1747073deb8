#!/usr/bin/env bash
# Builds the project and its tests with the sanitizers and runs every test under them, the
# process-level tests included (they run the sanitized binary):
#   build-asan/  AddressSanitizer, LeakSanitizer and UndefinedBehaviorSanitizer (with
#                float-cast-overflow);
#   build-tsan/  ThreadSanitizer.
# Every report is fatal and fails the test it happens in. Built with clang: the normal build
# uses g++, so this also keeps the code clean under a second compiler (and g++ gives false
# -Wmaybe-uninitialized warnings under -fsanitize=thread).
#
#   scripts/sanitize.sh                  both
#   scripts/sanitize.sh address|thread   one
#   SF_DESKTOP=headless scripts/sanitize.sh   another desktop backend than the default
set -euo pipefail
cd "$(dirname "$0")/.."

kinds=("$@")
if [ ${#kinds[@]} -eq 0 ]; then
  kinds=(address thread)
fi

desktop=(-USF_DESKTOP)  # the build's default backend
if [ -n "${SF_DESKTOP:-}" ]; then
  desktop=(-DSF_DESKTOP="$SF_DESKTOP")
fi

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
export TSAN_OPTIONS=halt_on_error=1

source scripts/lib/jobs.sh
for kind in "${kinds[@]}"; do
  case "$kind" in
    address) build="build-asan" ;;
    thread) build="build-tsan" ;;
    *)
      echo "usage: $0 [address|thread]..." >&2
      exit 2
      ;;
  esac
  echo "== $kind sanitizer in $build/"
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSF_WERROR=ON -DCMAKE_CXX_COMPILER=clang++ \
    -DSF_SANITIZE="$kind" "${desktop[@]}"
  cmake --build "$build" -j "$jobs"
  ctest --test-dir "$build" -j "$jobs" --output-on-failure --timeout 300
done
