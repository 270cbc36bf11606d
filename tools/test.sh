#!/usr/bin/env bash
# Everything CI checks: the test suite in an optimised build, again under
# AddressSanitizer and UndefinedBehaviorSanitizer, the concurrency tests under
# ThreadSanitizer, then the further checks in tools/checks/.
set -euo pipefail
cd "$(dirname "$0")/.."

tools/setup.sh
for preset in default sanitize tsan; do
  echo "== $preset"
  cmake --workflow --preset "$preset"
done
for check in tools/checks/*.sh; do
  [ -e "$check" ] || continue
  echo "== $check"
  bash "$check"
done
