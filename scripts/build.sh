#!/usr/bin/env bash
# Configures and builds one flavour of the project into build/<flavour>.
#   release   gcc, warnings as errors (default)
#   sanitize  gcc with AddressSanitizer and UndefinedBehaviorSanitizer
#   fuzz      clang with libFuzzer and AddressSanitizer, fuzz targets only
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
flavour="${1:-release}"
jobs="$(nproc)"
case "$flavour" in
  release)  args=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DQDR_WERROR=ON) ;;
  sanitize) args=(-DCMAKE_BUILD_TYPE=Debug -DQDR_WERROR=ON -DQDR_SANITIZE=ON -DQDR_BUILD_BENCH=OFF) ;;
  fuzz)     args=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DQDR_SANITIZE=ON -DQDR_BUILD_FUZZ=ON -DQDR_BUILD_GUI=OFF
                  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++) ;;
  *) echo "unknown flavour: $flavour" >&2; exit 2 ;;
esac
cmake -S "$top" -B "$top/build/$flavour" "${args[@]}" >/dev/null
cmake --build "$top/build/$flavour" -j "$jobs"
