#!/usr/bin/env bash
# The release archives, in dist/ (the version is project()'s, in CMakeLists.txt):
#   settings-follower-<version>-linux-x86_64.tar.gz    the install of a Release build without
#       tests, made by CPack: bin/, libexec/, the client library (lib/, include/),
#       lib/cmake/SettingsFollower/ and
#       share/doc/settings-follower/ (LICENSE, README.md, CHANGELOG.md);
#   settings-follower-<version>-macos-universal.tar.gz  the universal helper and probe of
#       scripts/mac-cross.sh, LICENSE, platform/macos/README.md as README.md, CHANGELOG.md.
# The Linux build starts from nothing in build-dist/ (g++, warnings as errors); the Mac's is
# scripts/mac-cross.sh's, which checks it. Each archive is then unpacked and checked: exactly
# the files above, the Mac binaries as scripts/check-mac-binaries.sh wants them (universal,
# macOS 11.0, their imports, no build-machine path, valid signatures), the Linux probe's version.
# JOBS (default: the number of processors) is how many compilers run at once.
set -euo pipefail
shopt -s inherit_errexit
cd "$(dirname "$0")/.."
source scripts/lib/jobs.sh

scripts/install-dependencies.sh --mac-cross

build="build-dist"
rm -rf "$build"
mkdir -p dist

# --- Linux -----------------------------------------------------------------------------------
echo "== Linux release build in $build/linux/"
cmake -S . -B "$build/linux" -DCMAKE_BUILD_TYPE=Release -DSF_BUILD_TESTS=OFF -DSF_WERROR=ON \
  -DCMAKE_CXX_COMPILER=g++ >/dev/null
cmake --build "$build/linux" --parallel "$jobs"
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/linux/CMakeCache.txt")
[ -n "$version" ] || { echo "release.sh: no project version in the build's cache" >&2; exit 1; }
linux=settings-follower-$version-linux-x86_64
(cd "$build/linux" && cpack -G TGZ -B "$PWD/packages" >/dev/null)
mv "$build/linux/packages/$linux.tar.gz" dist/

# --- macOS -----------------------------------------------------------------------------------
echo "== macOS universal build in build-mac/"
scripts/mac-cross.sh
mac=settings-follower-$version-macos-universal
stage=$build/$mac
mkdir -p "$stage"
install -m 755 build-mac/settings-follower build-mac/settings-follower-probe "$stage/"
install -m 644 LICENSE CHANGELOG.md "$stage/"
install -m 644 platform/macos/README.md "$stage/README.md"
# The same bytes from the same files: sorted names, no owner, the last commit's time.
epoch=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct 2>/dev/null || date +%s)}
tar --sort=name --owner=0 --group=0 --numeric-owner --mtime="@$epoch" -C "$build" -cf - "$mac" |
  gzip -n -9 >"dist/$mac.tar.gz"

# --- The archives, unpacked ------------------------------------------------------------------
source scripts/lib/checks.sh
unpacked=$build/unpacked
mkdir -p "$unpacked"
contents() { tar -tzf "dist/$1.tar.gz" | grep -v '/$' | sort | xargs; }

want=$(printf "$linux/%s\n" bin/settings-follower-probe libexec/settings-follower \
  share/doc/settings-follower/{CHANGELOG.md,LICENSE,README.md} \
  include/settings_follower/{client,events}.h lib/libsettings_follower_client.a \
  lib/cmake/SettingsFollower/SettingsFollower{Config,ConfigVersion,Targets,Targets-release}.cmake |
  sort | xargs)
check "$linux.tar.gz holds the install" "$(contents "$linux")" test "$(contents "$linux")" = "$want"
tar -xzf "dist/$linux.tar.gz" -C "$unpacked"
probe_version=$("$unpacked/$linux/bin/settings-follower-probe" --version || true)
check "its probe is version $version" "--version: $probe_version" test "$probe_version" = "$version"

want=$(printf "$mac/%s\n" settings-follower settings-follower-probe LICENSE README.md CHANGELOG.md |
  sort | xargs)
check "$mac.tar.gz holds the binaries and the documents" "$(contents "$mac")" \
  test "$(contents "$mac")" = "$want"
tar -xzf "dist/$mac.tar.gz" -C "$unpacked"
check "its README is the macOS one" "" cmp -s platform/macos/README.md "$unpacked/$mac/README.md"
scripts/check-mac-binaries.sh "$unpacked/$mac" || failed=1

[ "$failed" -eq 0 ] || exit 1
echo "release.sh: dist/$linux.tar.gz and dist/$mac.tar.gz"
