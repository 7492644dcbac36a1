#!/usr/bin/env bash
# Runs every benchmark and prints its ratios, each measured against its peer in the same run:
#   bench/net      download vs curl, catalogue read vs a plain JSON parse
#   bench/install  unpacking vs bsdtar and unzip
#   bench/shell    start-up vs a bare WebKitGTK window
#   bench/common   memory of the running application (whole process tree)
# The machine is shared: every part prints its spread over several runs, and the load average is
# printed before and after.
set -uo pipefail
cd "$(dirname "$0")/.."
source bench/common/lib.sh

echo "== Corvane Plugins benchmarks, $(date -u '+%Y-%m-%d %H:%M UTC') =="
echo "Before: $(bench_load)"

failed=()
for part in net install shell; do
  echo
  echo "== bench/$part =="
  if [ ! -f "bench/$part/run.sh" ]; then
    echo "(skipped: bench/$part/run.sh is not there yet)"
    continue
  fi
  if ! bash "bench/$part/run.sh"; then
    echo "(bench/$part/run.sh failed)"
    failed+=("$part")
  fi
done

echo
echo "== memory =="
if ! bench/common/memory.sh; then
  echo "(the memory measurement failed)"
  failed+=(memory)
fi

echo
echo "After: $(bench_load)"
if [ ${#failed[@]} -gt 0 ]; then
  echo "Failed: ${failed[*]}"
  exit 1
fi
