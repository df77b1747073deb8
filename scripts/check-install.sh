#!/usr/bin/env bash
# The README's "Install", as a new user runs it, into a temporary prefix: its three commands
# exactly as written, in a build folder of their own, with g++ and two additions only, the
# project's warnings as errors (-DSF_WERROR=ON) and JOBS compilers at most (--parallel "$JOBS";
# a bare --parallel lets make start one for every source). Then it checks what arrived, runs the
# installed helper and probe, and builds a small parent project (tests/install/consumer) that
# finds the helper with find_package(SettingsFollower CONFIG), and a C++ parent
# (tests/install/client_consumer) that links the client library from there and runs the
# installed helper with it. Run by scripts/test.sh.
set -euo pipefail
shopt -s inherit_errexit
cd "$(dirname "$0")/.."
source scripts/lib/jobs.sh

work=$(mktemp -d "${TMPDIR:-/tmp}/check-install.XXXXXX")
trap 'rm -rf "$work"' EXIT
build=$work/build-release
prefix=$work/prefix

fail() {
  echo "check-install: $*" >&2
  exit 1
}

# --- The README's commands -------------------------------------------------------------------
# The first sh block of its "Install" section.
mapfile -t commands < <(awk '/^## Install$/ { section = 1; next }
  section && /^## / { exit }
  section && /^```sh$/ { block = 1; next }
  block && /^```$/ { exit }
  block { print }' README.md)
patterns=('^cmake -S \. -B build-release .*-DCMAKE_BUILD_TYPE=Release'
  '^cmake --build build-release --parallel$'
  '^cmake --install build-release --prefix "\$HOME/\.local"$')
if [ ${#commands[@]} -ne 3 ]; then
  fail "the README's Install block has ${#commands[@]} lines, not the three commands checked here"
fi
for i in 0 1 2; do
  [[ ${commands[i]} =~ ${patterns[i]} ]] ||
    fail "line $((i + 1)) of the README's Install block is not one this check knows: ${commands[i]}"
done
quoted_build=$(printf %q "$build")
quoted_prefix=$(printf %q "$prefix")
commands[0]="${commands[0]//build-release/$quoted_build} -DSF_WERROR=ON"
commands[1]="${commands[1]//build-release/$quoted_build} $jobs"
commands[2]=${commands[2]//build-release/$quoted_build}
commands[2]=${commands[2]//\"\$HOME\/.local\"/$quoted_prefix}
export CXX=g++
for command in "${commands[@]}"; do
  echo "== $command"
  eval "$command" >"$work/log" 2>&1 || { cat "$work/log" >&2; fail "failed: $command"; }
done
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
[ -n "$version" ] || fail "the build's cache has no project version"

# --- What arrived ----------------------------------------------------------------------------
source scripts/lib/checks.sh

package=lib/cmake/SettingsFollower
helper=$prefix/libexec/settings-follower
probe=$prefix/bin/settings-follower-probe
installed=$(cd "$prefix" && find . -type f -o -type l | sed 's|^\./||' | sort | xargs)
wanted=$(printf '%s\n' bin/settings-follower-probe libexec/settings-follower \
  lib/libsettings_follower_client.a include/settings_follower/{client,events}.h \
  share/doc/settings-follower/{LICENSE,README.md,CHANGELOG.md} \
  $package/SettingsFollower{Config,ConfigVersion,Targets,Targets-release}.cmake | sort | xargs)
check "the install holds the binaries, the client library, the documents and the package" \
  "installed: $installed" test "$installed" = "$wanted"
for document in LICENSE README.md CHANGELOG.md; do
  check "$document installed as it is" "" \
    cmp -s "$document" "$prefix/share/doc/settings-follower/$document"
done

needed=$(readelf -d "$helper" | sed -n 's/.*(NEEDED).*\[\(.*\)\]$/\1/p' | xargs)
check "the helper links the shared C++ runtime" "needs: $needed" \
  grep -qw 'libstdc++\.so\.[0-9]*' <<<"$needed"

# --- The installed binaries run --------------------------------------------------------------
# ran status output error seconds command...: runs the command with standard input from
# /dev/null; true when it ended with that status, that standard output and that standard error.
ran() {
  local want_status=$1 want_output=$2 want_error=$3 seconds=$4
  shift 4
  status=0
  timeout "$seconds" "$@" </dev/null >"$work/out" 2>"$work/err" || status=$?
  [ "$status" = "$want_status" ] && [ "$(cat "$work/out")" = "$want_output" ] &&
    [ "$(cat "$work/err")" = "$want_error" ]
}
seen() { # what the last run did, for a failure's detail
  echo "status $status; out: $(head -c 200 "$work/out" | tr '\n' ' '); err: $(head -c 200 "$work/err")"
}

# Without a display the helper finds no Settings: "ready", one hidden line, and the end of its
# input ends it with status 0.
mkdir "$work/Parent.app"
ran 0 $'ready\n{"visible":false}' "" 10 env -u DISPLAY "$helper" --app-bundle "$work/Parent.app" \
  --permission screen && ok=true || ok=false
check "the helper runs: ready, one hidden line, status 0" "$(seen)" "$ok"
usage="Expected an existing --app-bundle and --permission screen|accessibility"
ran 2 "" "$usage" 10 "$helper" && ok=true || ok=false
check "the helper rejects an empty command line: the usage message, status 2" "$(seen)" "$ok"
ran 0 "$version" "" 10 "$probe" --version && ok=true || ok=false
check "the probe's --version is the project's, $version" "$(seen)" "$ok"
json_check='import json, sys
report = json.load(open(sys.argv[1]))
sys.exit(report["version"] != sys.argv[2] or report["tick"]["parentPid"] != 1)'
status=0
env -u DISPLAY timeout 20 "$probe" --parent-pid 1 </dev/null >"$work/out" 2>"$work/err" || status=$?
ok=false
[ "$status" = 0 ] && [ ! -s "$work/err" ] && python3 -c "$json_check" "$work/out" "$version" &&
  ok=true
check "the probe prints its look as JSON, with version $version and the tick for pid 1" \
  "$(seen)" "$ok"

# --- A parent's CMake build ------------------------------------------------------------------
# The version asked for, and whether the package must accept it: any version of the same
# major number up to its own.
IFS=. read -r major minor _ <<<"$version"
consumer() { # requested-version build-folder
  cmake -S tests/install/consumer -B "$2" -DCMAKE_PREFIX_PATH="$prefix" \
    -DSF_REQUESTED_VERSION="$1" -DSF_EXPECTED_VERSION="$version" >"$2.log" 2>&1
}
for request in "accept:" "accept:$major.0" "accept:$version" "refuse:$((major + 1)).0" \
  "refuse:$major.$((minor + 1))"; do
  verdict=${request%%:*}
  requested=${request#*:}
  folder=$work/consumer-${requested:-any}
  status=0
  consumer "$requested" "$folder" || status=$?
  log=$(tail -n 5 "$folder.log" | tr '\n' ' ')
  if [ "$verdict" = accept ]; then
    check "find_package(SettingsFollower ${requested:+$requested }CONFIG) takes version $version" \
      "$log" test "$status" = 0
  else
    ok=false
    [ "$status" != 0 ] && grep -q 'compatible with requested version' "$folder.log" && ok=true
    check "find_package(SettingsFollower $requested CONFIG) refuses version $version" "$log" "$ok"
  fi
done
folder=$work/consumer-$version
cmake --build "$folder" >"$folder.build.log" 2>&1 || cat "$folder.build.log" >&2
check "the parent's build copies SettingsFollower::settings-follower into its bundle" "" \
  cmp -s "$helper" "$folder/Parent.app/Contents/Helpers/settings-follower"

# A C++ parent linking SettingsFollower::client, built with the project's warnings as errors:
# its default helper is the installed one, which it starts, reads and closes.
folder=$work/client-consumer
status=0
{ cmake -S tests/install/client_consumer -B "$folder" -DCMAKE_PREFIX_PATH="$prefix" \
  -DCMAKE_CXX_FLAGS="-Wall -Wextra -Wpedantic -Wshadow -Wconversion -Werror" &&
  cmake --build "$folder"; } >"$folder.log" 2>&1 || status=$?
check "a C++ parent builds against SettingsFollower::client without a warning" \
  "$(tail -n 5 "$folder.log" | tr '\n' ' ')" test "$status" = 0
ran 0 "default helper: $helper" "" 30 env -u DISPLAY "$folder/client-consumer" \
  "$work/Parent.app" && ok=true || ok=false
check "the C++ parent starts the installed helper by default, reads it and closes it" "$(seen)" $ok

[ "$failed" -eq 0 ]
