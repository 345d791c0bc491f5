#!/usr/bin/env bash
# Installs what is missing, checks the source format, then builds and runs every
# test: the release build, the same tests under AddressSanitizer and
# UndefinedBehaviorSanitizer, and each fuzz target for a short run.
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
jobs="$(nproc)"
fuzz_seconds="${QDR_FUZZ_SECONDS:-60}"
"$top/scripts/install-deps.sh"
"$top/scripts/check-format.sh"

"$top/scripts/build.sh" release
ctest --test-dir "$top/build/release" --output-on-failure -j "$jobs"

"$top/scripts/build.sh" sanitize
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir "$top/build/sanitize" --output-on-failure -j "$jobs"

"$top/scripts/build.sh" fuzz
"$top/scripts/run-fuzzers.sh" "$top/build/fuzz" "$fuzz_seconds"
echo "All tests passed."
