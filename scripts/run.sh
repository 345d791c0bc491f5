#!/usr/bin/env bash
# Installs what is missing, builds the program and runs it.
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$top/scripts/install-deps.sh"
"$top/scripts/build.sh" release
exe="$top/build/release/quorvel-dotx-repair"
if [ ! -x "$exe" ]; then
  echo "Built; there is nothing to run yet (the wizard is not built)."
  exit 0
fi
exec "$exe" "$@"
