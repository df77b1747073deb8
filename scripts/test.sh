#!/usr/bin/env bash
# Builds the project and runs every test. Installs what is missing on a Debian machine first.
# JOBS (default: the number of processors) is how many compilers and tests run at once.
set -euo pipefail
cd "$(dirname "$0")/.."

# With the macOS cross toolchain: the tests labelled macos cross-build the Mac's binaries.
scripts/install-dependencies.sh --mac-cross

source scripts/lib/jobs.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSF_WERROR=ON
cmake --build build -j "$jobs"
ctest --test-dir build -j "$jobs" --output-on-failure --timeout 120

# The README's Install, as written, with g++ and warnings as errors, into a temporary prefix.
scripts/check-install.sh

# Both release archives, as a maintainer makes them, each checked unpacked.
scripts/release.sh

# The same tests again under ASan/UBSan (build-asan/) and TSan (build-tsan/), then each fuzz
# target for 20 s (build-fuzz/).
scripts/sanitize.sh
scripts/fuzz.sh
