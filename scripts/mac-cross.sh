#!/usr/bin/env bash
# Builds the Mac's settings-follower and settings-follower-probe here, on Linux: for arm64 and
# x86_64 at macOS 11.0 with the project's warnings as errors, each merged into a universal
# binary in build-mac/, then checks what the binaries are made of. It also builds, for arm64,
# the tests a Mac builds by default (GoogleTest from Debian's sources, built with the same
# toolchain; they cannot run here), the C++ client library for both (merged into one universal
# archive, and its example parent linked for arm64), and compiles the Objective-C parent of
# platform/macos/README.md. The toolchain is cross/macos/
# (Zig, installed first when missing, by scripts/install-dependencies.sh --mac-cross). Run by
# the test command as the test labelled macos. JOBS (default: the number of processors) is how
# many compilers run at once.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

out=$root/build-mac
toolchain=$root/cross/macos/toolchain.cmake
source scripts/lib/jobs.sh
scripts/install-dependencies.sh --mac-cross
llvm_bin=$(llvm-config --bindir)
lipo=$llvm_bin/llvm-lipo
# What Zig builds for a target (its libc++ first of all) is kept here between runs.
export ZIG_GLOBAL_CACHE_DIR=$out/zig-cache
export ZIG_LOCAL_CACHE_DIR=$out/zig-cache

# GoogleTest for arm64, from the sources Debian ships (package googletest).
echo "== GoogleTest for arm64 in build-mac/googletest/"
cmake -S /usr/src/googletest -B "$out/googletest/build" --toolchain "$toolchain" \
  -DCMAKE_BUILD_TYPE=Release -DBUILD_GMOCK=OFF -DCMAKE_INSTALL_PREFIX="$out/googletest/arm64" \
  >/dev/null
cmake --build "$out/googletest/build" -j "$jobs"
cmake --install "$out/googletest/build" >/dev/null

# arm64 with the tests, as a Mac's default build has them; x86_64 without.
for arch in arm64 x86_64; do
  tests=OFF
  [ "$arch" = arm64 ] && tests=ON
  echo "== settings-follower for $arch (tests $tests) in build-mac/$arch/"
  cmake -S . -B "$out/$arch" --toolchain "$toolchain" -DCMAKE_BUILD_TYPE=Release -DSF_WERROR=ON \
    -DCMAKE_OSX_ARCHITECTURES="$arch" -DSF_BUILD_TESTS="$tests" \
    -DCMAKE_FIND_ROOT_PATH="$out/googletest/arm64" >/dev/null
  cmake --build "$out/$arch" -j "$jobs"
done

binaries=(settings-follower settings-follower-probe)
for binary in "${binaries[@]}"; do
  "$lipo" -create -output "$out/$binary" "$out/arm64/$binary" "$out/x86_64/$binary"
done

# The Objective-C parent of platform/macos/README.md, as a Mac developer copies it.
echo "== the Objective-C parent of platform/macos/README.md"
mkdir -p "$out/example"
sed -n '/^```objc$/,/^```$/{/^```/d;p;}' platform/macos/README.md >"$out/example/parent.m"
if [ ! -s "$out/example/parent.m" ]; then
  echo "platform/macos/README.md has no objc example" >&2
  exit 1
fi
cross/macos/zig-cc --target=aarch64-macos.11.0 -fobjc-arc -iframework cross/macos/sdk/Frameworks \
  -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Werror -c "$out/example/parent.m" \
  -o "$out/example/parent.o"

# The C++ client library, built by both builds, as one universal archive; and its example
# parent, linked with it by the arm64 build with the tests.
client_library=libsettings_follower_client.a
"$lipo" -create -output "$out/$client_library" "$out/arm64/client/$client_library" \
  "$out/x86_64/client/$client_library"
cp "$out/arm64/tests/client/example_parent_cpp" "$out/example/parent-cpp"

# What the binaries are made of.
status=0
scripts/check-mac-binaries.sh "$out" || status=$?
# The client library's: both architectures, and a parent linked with it that imports from
# libSystem only (a call that only Linux has would not link at all).
source scripts/lib/checks.sh
archs=$("$lipo" -archs "$out/$client_library" | tr ' ' '\n' | sort | xargs)
check "$client_library: universal, arm64 and x86_64" "lipo -archs: $archs" \
  test "$archs" = "arm64 x86_64"
unexpected=$("$llvm_bin/llvm-nm" -m --undefined-only --arch=arm64 "$out/example/parent-cpp" |
  grep -v '(from libSystem)$' | head -n 5 | xargs || true)
check "the C++ example parent (arm64): every import from libSystem" "$unexpected" \
  test -z "$unexpected"
[ "$status" -eq 0 ] && [ "$failed" -eq 0 ]
