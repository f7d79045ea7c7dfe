# Sourced after bench_common.sh by the benchmarks that count instructions or
# measure memory:
#
#   fewest_instructions PREPARE CMD...
#                         the fewest instructions of three runs of CMD, each
#                         after PREPARE (a command or function; ":" for none),
#                         counted by perf where the machine has the counter,
#                         else by valgrind's callgrind (exact, and slower)
#   count_limit_line NAME N1 N2 FACTOR
#                         prints N1 / N2 of two instruction counts and
#                         whether N1 <= FACTOR x N2
#   peak_kb CMD...        the largest resident set of one run of CMD, in KB
#   build_more TARGET...  builds further targets of today's tree into $bin
#                         (programs of the benchmark that the baseline lacks)

fewest_instructions() {
  local prepare=$1 b="" n
  shift
  for _ in 1 2 3; do
    "$prepare"
    if perf stat -x, -e instructions true 2>&1 | grep -q '^[0-9]'; then
      n=$(perf stat -x, -e instructions "$@" 2>&1 >/dev/null | awk -F, '/instructions/ { print $1 }' | tail -1)
    elif command -v valgrind >/dev/null; then
      n=$(valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 >/dev/null |
            awk '/Collected :/ { print $NF }')
    else
      echo "neither perf's instruction counter nor valgrind is there (apt-get install valgrind)" >&2
      exit 1
    fi
    if [ -z "$b" ] || [ "$n" -lt "$b" ]; then b=$n; fi
  done
  echo "$b"
}

count_limit_line() {
  local r verdict
  r=$(awk -v a="$2" -v b="$3" 'BEGIN { printf "%.2f", a / b }')
  verdict=$(awk -v a="$2" -v b="$3" -v f="$4" 'BEGIN { exit !(a <= f * b) }' && echo "meets" || echo "MISSES")
  printf '%s: %s against %s instructions, ratio %s (limit %sx): %s\n' "$1" "$2" "$3" "$r" "$4" "$verdict"
}

peak_kb() {
  local out
  out=$(mktemp)
  /usr/bin/time -f '%M' -o "$out" "$@" >/dev/null 2>&1 || true
  tail -n 1 "$out"
  rm -f "$out"
}

build_more() {
  cmake --build "$root/build/bench" -j4 --target "$@" >>"$root/build/bench.log" 2>&1 ||
    { tail -n 40 "$root/build/bench.log"; exit 1; }
}
