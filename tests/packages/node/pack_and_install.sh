#!/usr/bin/env bash
# Packs packages/node as `npm pack` does for a user, with the Linux helper and the Mac's
# universal one given here, and installs the tarball into a fresh project in WORK/project,
# with no registry, beside the consumer's files (consumer/). Also installs the package's
# development tools (TypeScript), as its lockfile pins them, when that lockfile changed.
#
#     pack_and_install.sh WORK LINUX_HELPER MAC_HELPER
set -euo pipefail
work=$1
linux=$2
mac=$3
here=$(cd "$(dirname "$0")" && pwd)
package=$(cd "$here/../../../packages/node" && pwd)

installed_lock=$package/node_modules/.installed-package-lock.json
if ! cmp -s "$package/package-lock.json" "$installed_lock" 2>/dev/null; then
  (cd "$package" && npm ci --no-audit --no-fund --ignore-scripts --loglevel=error)
  cp "$package/package-lock.json" "$installed_lock"
fi

rm -rf "$work"
mkdir -p "$work/project"
(cd "$package" && SF_LINUX_HELPER=$linux SF_MAC_HELPER=$mac \
  npm pack --json --pack-destination "$work" --loglevel=error >"$work/pack.json")
cp "$here"/consumer/* "$work/project/"
tarball=$(cd "$work" && ls settings-follower-*.tgz)
(cd "$work/project" && npm install --offline --no-audit --no-fund --loglevel=error "../$tarball")
