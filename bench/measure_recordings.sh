#!/usr/bin/env bash
# Samples per second of `twostar measure` on a recording pair of 1 GiB (two
# cf32_le files of 512 MiB, 2^26 complex samples each, both carriers in one
# pair), from the files on disk to the scenario written. Not run in CI: it
# writes 1 GiB and takes minutes.
#
# Usage: bench/measure_recordings.sh [BUILD_DIR] [WORK_DIR]
#   (defaults: build/default and a temporary folder, removed afterwards)
# SAMPLES=... changes the length of each recording; DATATYPE=ci16_le measures
# the path that converts; COLD=1 starts from an empty page cache.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build/default}
tool="$build/tools/twostar/twostar"
samples=${SAMPLES:-67108864}
datatype=${DATATYPE:-cf32_le}
work=${2:-$(mktemp -d)}
[ -n "${2:-}" ] || trap 'rm -rf "$work"' EXIT
mkdir -p "$work"
scenario=examples/scenarios/europe-geometry.json

if [ ! -e "$work/pair-2.sigmf-data" ]; then
  echo "writing two recordings of $samples $datatype samples in $work"
  "$tool" simulate "$scenario" --iq "$work/pair" --samples "$samples" --sample-rate 1000000 \
    --datatype "$datatype" --cn0 50 --reference-cn0 50
fi
bytes=$(( $(stat -c %s "$work/pair-1.sigmf-data") + $(stat -c %s "$work/pair-2.sigmf-data") ))

# COLD=1 drops the page cache first (root only; it slows every process on the machine for a while).
sync
cache="as it was"
if [ "${COLD:-0}" = 1 ]; then echo 3 > /proc/sys/vm/drop_caches; cache=cold; fi

start=$(date +%s.%N)
/usr/bin/time -f "%M" -o "$work/peak-kib" "$tool" measure "$scenario" "$work/pair-1" "$work/pair-2" \
  -o "$work/measured.json" > "$work/report.txt"
end=$(date +%s.%N)
seconds=$(echo "$end - $start" | bc -l)
cat "$work/report.txt"
printf 'pair           %d bytes (%s), page cache %s\n' "$bytes" "$datatype" "$cache"
printf 'time           %.2f s for both carriers\n' "$seconds"
printf 'samples/s      %.3g complex samples of the pair per second (%.3g per recording)\n' \
  "$(echo "2 * $samples / $seconds" | bc -l)" "$(echo "$samples / $seconds" | bc -l)"
printf 'peak memory    %d MiB resident\n' $(( $(cat "$work/peak-kib") / 1024 ))
