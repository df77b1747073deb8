#!/usr/bin/env bash
# Checks that sources built on Apple platforms use nothing of Linux's own: every system header
# they include is a C++ standard header, a POSIX header or an Apple framework's, and no name
# they use is one that glibc declares only beyond POSIX with XSI (pipe2, accept4, O_PATH ...).
# Those names are read from this machine's glibc itself: the functions and macros its POSIX
# headers declare with _GNU_SOURCE but not with _POSIX_C_SOURCE=200809L and _XOPEN_SOURCE=700.
# (A compile with _POSIX_C_SOURCE alone cannot do this: the C++ library's headers need glibc's
# extensions themselves.) Quoted includes are followed, so headers are checked too.
#
# Usage: check_portable.sh <clang> <project root> <source>...
set -euo pipefail

clang=$1
root=$2
shift 2

# The headers of POSIX.1-2008 (IEEE Std 1003.1-2008, its chapter "Headers").
posix_headers=" aio.h arpa/inet.h assert.h complex.h cpio.h ctype.h dirent.h dlfcn.h errno.h
  fcntl.h fenv.h float.h fmtmsg.h fnmatch.h ftw.h glob.h grp.h iconv.h inttypes.h iso646.h
  langinfo.h libgen.h limits.h locale.h math.h monetary.h mqueue.h ndbm.h net/if.h netdb.h
  netinet/in.h netinet/tcp.h nl_types.h poll.h pthread.h pwd.h regex.h sched.h search.h
  semaphore.h setjmp.h signal.h spawn.h stdarg.h stdbool.h stddef.h stdint.h stdio.h stdlib.h
  string.h strings.h stropts.h sys/ipc.h sys/mman.h sys/msg.h sys/resource.h sys/select.h
  sys/sem.h sys/shm.h sys/socket.h sys/stat.h sys/statvfs.h sys/time.h sys/times.h sys/types.h
  sys/uio.h sys/un.h sys/utsname.h sys/wait.h syslog.h tar.h termios.h tgmath.h time.h trace.h
  ulimit.h unistd.h utime.h utmpx.h wchar.h wctype.h wordexp.h "
posix_headers=" $(xargs <<<"$posix_headers") "  # one space between, and around
# Other system headers that are fine on Apple platforms: the frameworks and GoogleTest.
other_headers='^(AppKit|CoreFoundation|CoreGraphics|Foundation|dispatch|gtest|gmock)/'
# Beyond POSIX with XSI, but in macOS's C library as well (BSD): allowed.
beyond_posix_allowed=" wait4 environ "

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Every POSIX header glibc has, in one translation unit.
for header in $posix_headers; do
  printf '#if __has_include(<%s>)\n#include <%s>\n#endif\n' "$header" "$header"
done >"$work/posix.c"

# What that translation unit declares in one mode: its top-level functions, or its macros;
# the implementation's own names (leading underscore) left out.
declared_functions() {
  "$clang" -x c -fsyntax-only -Xclang -ast-dump "$@" "$work/posix.c" |
    sed -nE "s/^[|\`]-FunctionDecl .* ([A-Za-z_][A-Za-z0-9_]*) '.*/\1/p" | grep -v '^_' | sort -u
}
declared_macros() {
  "$clang" -x c -E -dM "$@" "$work/posix.c" |
    sed -nE 's/^#define ([A-Za-z_][A-Za-z0-9_]*).*/\1/p' | grep -v '^_' | sort -u
}
# The names glibc has with _GNU_SOURCE but not with POSIX and XSI alone, less the allowed.
linux_only() {
  comm -23 <("$1" -D_GNU_SOURCE) <("$1" -D_POSIX_C_SOURCE=200809L -D_XOPEN_SOURCE=700) |
    grep -vxF -f <(xargs -n 1 <<<"$beyond_posix_allowed")
}
linux_only declared_functions >"$work/functions"
linux_only declared_macros >"$work/macros"
if [ ! -s "$work/functions" ] || [ ! -s "$work/macros" ]; then
  echo "found no name beyond POSIX in glibc's headers: the check would pass anything" >&2
  exit 1
fi

# Written by check_file, which runs in a subshell.
: >"$work/problems"
report() {
  echo "$1: $2" >>"$work/problems"
}

# The file a quoted include names: beside the including file, under the root or under tests/.
resolve() {
  local from=$1 name=$2 candidate
  for candidate in "$(dirname "$from")/$name" "$root/$name" "$root/tests/$name"; do
    if [ -f "$candidate" ]; then
      realpath "$candidate"
      return
    fi
  done
}

# Checks one file as an Apple build preprocesses it, comments removed, includes kept as
# lines of their own; prints the files it includes with quotes.
check_file() {
  local file=$1 header
  sed -E 's/^[[:space:]]*#[[:space:]]*(include|import)[[:space:]]*/sf_include_line /' "$file" |
    "$clang" -x c++ -E -P -Wno-pragma-once-outside-header -U__linux__ -U__linux -Ulinux \
      -U__gnu_linux__ -D__APPLE__ -D__MACH__ - >"$work/text"
  while read -r header; do
    if [[ $header != *.* && $header != */* ]] || [[ $posix_headers == *" $header "* ]] ||
      [[ $header =~ $other_headers ]]; then
      continue
    fi
    report "$file" "includes <$header>, which is neither POSIX, C++ nor Apple's"
  done < <(sed -nE 's/^sf_include_line <([^>]+)>.*/\1/p' "$work/text")
  # Functions count where they are called, not as members (.name(, ->name() nor in a
  # namespace (std::isnan( is C++'s own); ::name( is the C library's.
  while read -r name; do
    report "$file" "calls $name, which is Linux's own"
  done < <(grep -oE '(\.|->|[A-Za-z0-9_]::)?[A-Za-z_][A-Za-z0-9_]*[[:space:]]*\(' "$work/text" |
    grep -vE '^(\.|->|[A-Za-z0-9_]::)' | tr -d '( \t' | sort -u | comm -12 - "$work/functions")
  while read -r name; do
    report "$file" "uses $name, which is Linux's own"
  done < <(grep -oE '[A-Za-z_][A-Za-z0-9_]*' "$work/text" | sort -u | comm -12 - "$work/macros")
  sed -nE 's/^sf_include_line "([^"]+)".*/\1/p' "$work/text"
}

# Each file once, following quoted includes.
queue=()
for source in "$@"; do
  queue+=("$(realpath "$source")")
done
seen=" "
while [ ${#queue[@]} -gt 0 ]; do
  file=${queue[0]}
  queue=("${queue[@]:1}")
  [[ $seen == *" $file "* ]] && continue
  seen+="$file "
  while read -r included; do
    found=$(resolve "$file" "$included")
    [ -n "$found" ] && queue+=("$found")
  done < <(check_file "$file")
done

checked=$(wc -w <<<"$seen")
if [ -s "$work/problems" ]; then
  cat "$work/problems"
  echo "$(wc -l <"$work/problems") use(s) of Linux's own in the $checked files built on Apple platforms"
  exit 1
fi
echo "$checked files built on Apple platforms use only POSIX, C++ and Apple's interfaces"
