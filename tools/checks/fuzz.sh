#!/usr/bin/env bash
# A bounded fuzz run: every target for FUZZ_SECONDS (default 60) seconds, all
# at once, on a copy of its seed corpus. A crash, a timeout, a leak or running
# out of memory fails the check and prints the input that did it.
set -euo pipefail
cd "$(dirname "$0")/../.."

seconds=${FUZZ_SECONDS:-60}
targets=(line fix quality multi check tle oem calibration)

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j 4

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for target in "${targets[@]}"; do
  mkdir -p "$work/$target/corpus" "$work/$target/found"
  cp fuzz/corpus/"$target"/* "$work/$target/corpus/"
  build/fuzz/fuzz/twostar_fuzz_"$target" "$work/$target/corpus" \
    -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$work/$target/found/" >"$work/$target/log" 2>&1 &
  echo $! >"$work/$target/pid"
done

failed=0
for target in "${targets[@]}"; do
  if wait "$(cat "$work/$target/pid")"; then
    echo "fuzz $target: $(grep -h 'stat::number_of_executed_units' "$work/$target/log")"
    continue
  fi
  failed=1
  echo "fuzz $target FAILED"
  tail -n 60 "$work/$target/log"
  for input in "$work/$target/found"/*; do
    [ -e "$input" ] || continue
    echo "reproducer $(basename "$input") (replay: build/fuzz/fuzz/twostar_fuzz_$target <file>):"
    od -An -tx1 -v "$input"
    echo "base64:"
    base64 "$input"
  done
done
exit $failed
