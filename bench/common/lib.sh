# Helpers shared by the benchmark scripts (sourced, not run).

# Median, minimum and maximum of the numbers given as arguments: "median (min-max)".
bench_spread() {
  printf '%s\n' "$@" | sort -g | awk '
    { v[NR] = $1 }
    END {
      if (NR == 0) { print "n/a"; exit }
      m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
      printf "%.1f (min %.1f, max %.1f, %d runs)\n", m, v[1], v[NR], NR
    }'
}

# Median of the numbers given as arguments.
bench_median() {
  printf '%s\n' "$@" | sort -g | awk '
    { v[NR] = $1 }
    END { if (NR == 0) exit 1; print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

bench_load() {
  printf 'load average %s, %s cores' "$(cut -d' ' -f1-3 /proc/loadavg)" "$(nproc)"
}

# The process and all its descendants, one pid a line.
bench_process_tree() {
  local pid=$1 child
  echo "$pid"
  for child in $(ps -o pid= --ppid "$pid" 2>/dev/null); do
    bench_process_tree "$child"
  done
}

# Proportional set size of a process tree, in KiB (shared pages split among their users).
bench_tree_pss_kib() {
  local total=0 pid pss
  for pid in $(bench_process_tree "$1"); do
    pss=$(awk '/^Pss:/ { print $2; exit }' "/proc/$pid/smaps_rollup" 2>/dev/null || true)
    total=$((total + ${pss:-0}))
  done
  echo "$total"
}
