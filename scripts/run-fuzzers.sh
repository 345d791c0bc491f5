#!/usr/bin/env bash
# Runs every fuzz target in <build dir> for <seconds>, each from the seed corpus
# that the target writes itself: run with QDR_FUZZ_WRITE_SEEDS=<dir>, a target fills
# that folder in LLVMFuzzerInitialize and exits.
set -euo pipefail
build="$(cd "$1" && pwd)"
seconds="${2:-60}"
shopt -s nullglob
targets=("$build"/fuzz/fuzz_*)
[ ${#targets[@]} -eq 0 ] && { echo "no fuzz targets"; exit 0; }
for t in "${targets[@]}"; do
  [ -x "$t" ] || continue
  name="$(basename "$t")"
  work="$(mktemp -d)"
  mkdir -p "$work/corpus"
  QDR_FUZZ_WRITE_SEEDS="$work/corpus" "$t" -runs=0 >/dev/null 2>&1 || true
  echo "fuzzing $name for ${seconds}s"
  rc=0
  (cd "$work" && TMPDIR="$work" "$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -print_final_stats=1 "$work/corpus" >"$work/log" 2>&1) || rc=$?
  tail -n 40 "$work/log"
  rm -rf "$work"
  [ "$rc" -eq 0 ] || { echo "fuzz target $name failed"; exit 1; }
done
