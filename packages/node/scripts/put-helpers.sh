#!/usr/bin/env bash
# Puts the two helpers this package carries into bin/ before npm packs it, with the project's
# license beside package.json (npm packs a LICENSE there whatever "files" says): the Mac's universal
# binary (arm64 and x86_64) from the cross build, scripts/mac-cross.sh, and the Linux x64
# binary from a release build of its own in build-npm/. Each build is brought up to date, so
# what is missing or stale is built. SF_LINUX_HELPER and SF_MAC_HELPER name built helpers to
# take instead (the tests pack the helper they test). JOBS as for every build script.
set -euo pipefail
package=$(cd "$(dirname "$0")/.." && pwd)
root=$(cd "$package/../.." && pwd)
source "$root/scripts/lib/jobs.sh"

linux=${SF_LINUX_HELPER:-}
if [ -z "$linux" ]; then
  if [ "$(uname -s) $(uname -m)" != "Linux x86_64" ]; then
    echo "put-helpers.sh: the Linux x64 helper is built on Linux x86_64 (or SF_LINUX_HELPER)" >&2
    exit 1
  fi
  cmake -S "$root" -B "$root/build-npm" -DCMAKE_BUILD_TYPE=Release -DSF_BUILD_TESTS=OFF \
    -DSF_WERROR=ON >/dev/null
  cmake --build "$root/build-npm" -j "$jobs" --target settings-follower
  linux=$root/build-npm/settings-follower
fi
mac=${SF_MAC_HELPER:-}
if [ -z "$mac" ]; then
  "$root/scripts/mac-cross.sh"
  mac=$root/build-mac/settings-follower
fi

install -D -m 755 "$linux" "$package/bin/linux-x64/settings-follower"
install -D -m 755 "$mac" "$package/bin/darwin-universal/settings-follower"
install -m 644 "$root/LICENSE" "$package/LICENSE"
