#!/usr/bin/env bash
# Unpacking benchmark: our unpacker (archive in memory) against bsdtar -xf and unzip -q of the
# same ~200 MB, 2,000-file archive, each into a fresh folder on the same disk, median of several
# runs; and our peak memory against the archive's size. Builds in Release in build-bench/install.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
source "$root/bench/common/lib.sh"
build="$root/build-bench/install"
log="$build.log"
runs=${BENCH_RUNS:-5}
mkdir -p "$build"
if ! { cmake -S "$root/bench/install" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release &&
       ninja -C "$build" unpack_bench; } >"$log" 2>&1; then
  cat "$log"
  exit 1
fi

archive="$build/bench.zip"
if [ ! -f "$archive" ]; then
  python3 "$root/bench/install/make_archive.py" "$archive.part" && mv "$archive.part" "$archive"
fi
archive_bytes=$(stat -c %s "$archive")
out="$build/out"

now() { date +%s.%N; }
elapsed() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", b - a }'; }

ours=() bsdtar_times=() unzip_times=() rss=()
for _ in $(seq "$runs"); do
  # Interleaved, so that a change in the machine's load hits all three alike.
  rm -rf "$out" && mkdir -p "$out" && sync
  read -r seconds peak_kib < <("$build/unpack_bench" "$archive" "$out")
  ours+=("$seconds") rss+=("$peak_kib")

  rm -rf "$out" && mkdir -p "$out" && sync
  start=$(now); bsdtar -xf "$archive" -C "$out"; end=$(now)
  bsdtar_times+=("$(elapsed "$start" "$end")")

  rm -rf "$out" && mkdir -p "$out" && sync
  start=$(now); unzip -q "$archive" -d "$out"; end=$(now)
  unzip_times+=("$(elapsed "$start" "$end")")
done
rm -rf "$out"

files=$(python3 -c "import zipfile,sys; print(len(zipfile.ZipFile(sys.argv[1]).namelist()))" "$archive")
ours_median=$(bench_median "${ours[@]}")
bsdtar_median=$(bench_median "${bsdtar_times[@]}")
unzip_median=$(bench_median "${unzip_times[@]}")
rss_max=$(printf '%s\n' "${rss[@]}" | sort -g | tail -n 1)

echo "archive: $((archive_bytes / 1048576)) MiB, $files entries; $runs runs each, $(bench_load)"
# Median, minimum and maximum in milliseconds.
spread_ms() {
  printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 * 1000 } END {
    m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
    printf "%.0f ms (min %.0f, max %.0f, %d runs)\n", m, v[1], v[NR], NR }'
}
echo "unpack, ours (from memory): $(spread_ms "${ours[@]}")"
echo "unpack, bsdtar -xf:         $(spread_ms "${bsdtar_times[@]}")"
echo "unpack, unzip -q:           $(spread_ms "${unzip_times[@]}")"
awk -v o="$ours_median" -v b="$bsdtar_median" -v u="$unzip_median" 'BEGIN {
  printf "speed vs bsdtar: %.2fx (goal >= 1.00x)\n", b / o
  printf "speed vs unzip:  %.2fx\n", u / o
}'
awk -v r="$rss_max" -v a="$archive_bytes" 'BEGIN {
  extra = r / 1024 - a / 1048576
  printf "peak RSS: %.1f MiB = archive %.1f MiB + %.1f MiB (goal <= archive + 32 MiB)\n",
         r / 1024, a / 1048576, extra
}'
