# Sourced by the benchmark scripts: best-of-three timing and instruction
# counts of whole runs, peak memory, ratios against a limit, and the tools
# of the commit before the speed work to compare outputs with.
# Before each run the command in $bench_reset (if any) is evaluated, so a run
# that changes its inputs (a registrar's list) starts from the same state.
bench_reset=""

# bench_bin DIR FILE...: the folder of the built programs (DIR, or the normal
# build's), after checking that each named file is there.
bench_bin() {
  local dir
  dir=$(cd "${1:-$(dirname "${BASH_SOURCE[0]}")/../../build/normal/bin}" && pwd) || return 1
  shift
  for f in "$@"; do
    [ -e "$dir/$f" ] || { echo "no $dir/$f: build it first (or pass the folder of the programs)" >&2; return 1; }
  done
  echo "$dir"
}

# best_time CMD...: the shortest wall time of three runs, in seconds.
best_time() {
  local b="" t s e
  for _ in 1 2 3; do
    eval "$bench_reset"
    s=$(date +%s.%N)
    "$@" >/dev/null 2>&1 || true
    e=$(date +%s.%N)
    t=$(awk -v s="$s" -v e="$e" 'BEGIN { printf "%.3f", e - s }')
    if [ -z "$b" ] || awk -v t="$t" -v b="$b" 'BEGIN { exit !(t < b) }'; then b=$t; fi
  done
  echo "$b"
}

# instructions CMD...: the fewest instructions of three runs, counted by
# perf where the machine has the counter, else by valgrind's callgrind
# (slower, and exact: its three counts differ by a few hundred at most).
instructions() {
  local b="" n
  for _ in 1 2 3; do
    eval "$bench_reset"
    if perf stat -x, -e instructions true 2>&1 | grep -q '^[0-9]'; then
      n=$(perf stat -x, -e instructions "$@" 2>&1 >/dev/null | awk -F, '/instructions/ { print $1 }' | tail -1)
    elif command -v valgrind >/dev/null; then
      n=$(valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 >/dev/null \
            | awk '/Collected :/ { print $NF }')
    else
      echo "neither perf's instruction counter nor valgrind is there" >&2
      return 1
    fi
    if [ -z "$b" ] || [ "$n" -lt "$b" ]; then b=$n; fi
  done
  echo "$b"
}

# peak_kb CMD...: the largest resident set of one run, in KB.
peak_kb() {
  eval "$bench_reset"
  /usr/bin/time -f '%M' -o /tmp/gf_bench_peak.$$ "$@" >/dev/null 2>&1 || true
  tail -1 /tmp/gf_bench_peak.$$
  rm -f /tmp/gf_bench_peak.$$
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

# verdict RATIO LIMIT
verdict() { awk -v r="$1" -v t="$2" 'BEGIN { exit !(r <= t) }' && echo "meets" || echo "MISSES"; }

# same_files LABEL A B: says whether two outputs are byte-identical; a
# difference makes the script's status 1.
bench_status=0
same_files() {
  if cmp -s "$2" "$3"; then
    echo "same bytes as before: $1"
  else
    echo "DIFFERENT from before: $1"
    bench_status=1
  fi
}

# baseline_bin TARGET...: the folder of the named programs built from
# ${GF_BENCH_BASELINE:-b87c30a}, the commit before this speed work.
baseline_bin() {
  bash "$(dirname "${BASH_SOURCE[0]}")/baseline_tools.sh" "${GF_BENCH_BASELINE:-b87c30a}" "$@"
}
