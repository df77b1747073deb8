#!/usr/bin/env bash
# Checks the Mac's settings-follower and settings-follower-probe in a folder (build-mac/ after
# scripts/mac-cross.sh, or a release archive unpacked) for what a Mac needs of them, one line
# each: universal (arm64 and x86_64), LC_BUILD_VERSION macOS with minos 11.0, every import from
# libSystem, libobjc or the four frameworks and nothing Linux-only, AppKit and CoreGraphics
# loaded from /System/Library/Frameworks, the link stubs listing exactly what they use, a valid
# code signature on every arm64 slice (tools/code_signature), and no path of the build machine.
#
#   scripts/check-mac-binaries.sh FOLDER
set -euo pipefail
if [ $# -ne 1 ] || [ ! -d "$1" ]; then
  echo "usage: scripts/check-mac-binaries.sh FOLDER" >&2
  exit 2
fi
out=$(cd "$1" && pwd)
cd "$(dirname "$0")/.."
root=$PWD

llvm_bin=$(llvm-config --bindir)
lipo=$llvm_bin/llvm-lipo
nm=$llvm_bin/llvm-nm
objdump=$llvm_bin/llvm-objdump
binaries=(settings-follower settings-follower-probe)

source scripts/lib/checks.sh
archs_of() { "$lipo" -archs "$1" | tr ' ' '\n' | sort | xargs; }
# platform and minos of LC_BUILD_VERSION, e.g. "macos 11.0".
build_version() {
  "$objdump" --macho --private-headers --arch="$2" "$1" |
    awk '$1 == "cmd" {in_build = ($2 == "LC_BUILD_VERSION")}
         in_build && $1 == "platform" {platform = $2}
         in_build && $1 == "minos" {minos = $2}
         END {print platform, minos}'
}
# The libraries the undefined symbols come from, one "symbol library" a line.
imports() {
  "$nm" -m --undefined-only --arch="$2" "$1" |
    sed -nE 's/^ *\(undefined\) (weak )?external ([^ ]+) \(from ([^)]+)\)$/\2 \3/p'
}
allowed_libraries=" libSystem libobjc AppKit Foundation CoreGraphics CoreFoundation "
unexpected_imports() { # binary arch: imports from any other library, or not bound to one
  local count
  count=$("$nm" -m --undefined-only --arch="$2" "$1" | grep -c . || true)
  if [ "$(imports "$1" "$2" | wc -l)" -ne "$count" ]; then
    echo "a symbol bound to no library"
  fi
  imports "$1" "$2" | while read -r symbol library; do
    [[ $allowed_libraries == *" $library "* ]] || echo "$symbol from $library"
  done
}
linux_only_calls() { # binary arch
  imports "$1" "$2" | awk '{print $1}' |
    grep -E '^_(epoll_[a-z_]+|pidfd_[a-z_]+|eventfd|eventfd_[a-z]+|timerfd_[a-z_]+|pipe2|prctl)$' || true
}
# The symbols the link stubs of cross/macos/sdk export: symbols and Objective-C classes.
stub_symbols() {
  find cross/macos/sdk -name '*.tbd' -exec cat {} + | grep -v '^ *#' | tr -d '\n' |
    grep -oE '(symbols|objc-classes): *\[[^]]*\]' | while read -r list; do
      local names=${list#*[}
      names=${names%]}
      for name in ${names//,/ }; do
        if [[ $list == objc-classes* ]]; then
          echo "_OBJC_CLASS_\$_$name"
        else
          echo "$name"
        fi
      done
    done | sort -u
}
used_stub_symbols() {
  for binary in "${binaries[@]}"; do
    for arch in arm64 x86_64; do
      imports "$out/$binary" "$arch"
    done
  done | awk '$2 != "libSystem" {print $1}' | sort -u
}

for binary in "${binaries[@]}"; do
  file=$out/$binary
  archs=$(archs_of "$file")
  check "$binary: universal, arm64 and x86_64" "lipo -archs: $archs" test "$archs" = "arm64 x86_64"
  for arch in arm64 x86_64; do
    version=$(build_version "$file" "$arch")
    check "$binary ($arch): LC_BUILD_VERSION macOS, minos 11.0" "$version" \
      test "$version" = "macos 11.0"
    unexpected=$(unexpected_imports "$file" "$arch" | head -n 5 | xargs)
    check "$binary ($arch): every import from libSystem, libobjc or the four frameworks" \
      "$unexpected" test -z "$unexpected"
    linux=$(linux_only_calls "$file" "$arch" | xargs)
    check "$binary ($arch): no Linux-only call" "$linux" test -z "$linux"
  done
done
for framework in AppKit CoreGraphics; do
  for arch in arm64 x86_64; do
    path=$("$objdump" --macho --dylibs-used --arch="$arch" "$out/settings-follower" |
      grep -oE "/System/Library/Frameworks/$framework\.framework/[^ ]+" || true)
    check "settings-follower ($arch) loads $framework from /System/Library/Frameworks" \
      "${path:-not loaded}" test -n "$path"
  done
done
# What the linker took from the stubs is in them; this checks the other way round too.
difference=$(diff <(stub_symbols) <(used_stub_symbols) | grep '^[<>]' | head -n 5 | xargs || true)
check "the link stubs list exactly the symbols the helper and the probe use" \
  "< listed only, > used only: $difference" test -z "$difference"

# What names the build machine: the source tree (the build folders, Zig and its caches are in
# it) and the names of Zig's folders, should a path be kept relative.
build_paths() { # binary
  { grep -a -o -F -e "$root" -e zig-cache -e node_modules -e build-mac "$1" || true; } |
    sort | uniq -c | xargs
}
for binary in "${binaries[@]}"; do
  found=$(build_paths "$out/$binary")
  check "$binary: no path of the build machine" "found: $found" test -z "$found"
  report=$(tools/code_signature/check_code_signature.py "$out/$binary" 2>&1) && signed=true ||
    signed=false
  check "$binary: every page of every arm64 slice matches its code signature" \
    "$(grep -v '^PASS' <<<"$report" | xargs)" "$signed"
done
[ "$failed" -eq 0 ]
