# Sourced by the tool benchmarks that compare two workloads of one tool and
# check that the tool's results did not change: builds the tools in Release
# (build/bench) and, for the byte comparison, the same tools from the commit
# before the indexes came (BASE, default b87c30a, whose registrars walk their
# lists) in a folder of their own under /tmp, kept for later runs.
#
#   bench_build TOOL...   sets $bin (Release tools) and $base_bin (baseline)
#   best_time FUNC ARG... the shortest wall time of three runs, in seconds
#   one_time FUNC ARG...  the wall time of one run (for the baseline's)
#   limit_line NAME T1 T2 FACTOR [EXTRA]
#                         prints T1 / T2 and whether T1 <= FACTOR x T2 + EXTRA
#   same_output LABEL A B fails unless files A and B are byte-identical
#   run_logged TAG CMD... runs CMD with its console text in TAG.out and its
#                         status appended there as the line "status N"
#   succeeded LABEL OUT   fails unless the run whose console text is OUT
#                         (its last line "status N") ended with status 0
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
BASE=${BASE:-b87c30a}

bench_build() {
  local build=$root/build/bench
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$build" -j4 --target "$@" >"$build.log" 2>&1 || { tail -n 40 "$build.log"; exit 1; }
  bin=$build/bin

  local commit
  commit=$(git -C "$root" rev-parse --short "$BASE")
  local base=/tmp/gf_bench_base_$commit
  if [ ! -d "$base/src" ]; then
    mkdir -p "$base/src.part"
    git -C "$root" archive "$commit" | tar -x -C "$base/src.part"
    mv "$base/src.part" "$base/src"
  fi
  cmake -S "$base/src" -B "$base/build" -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$base/build" -j4 --target "$@" >"$base/build.log" 2>&1 || { tail -n 40 "$base/build.log"; exit 1; }
  base_bin=$base/build/bin
}

now() { date +%s.%N; }

one_time() {
  local s e
  s=$(now)
  "$@"
  e=$(now)
  awk -v s="$s" -v e="$e" 'BEGIN { printf "%.3f", e - s }'
}

best_time() {
  local b="" t
  for _ in 1 2 3; do
    t=$(one_time "$@")
    if [ -z "$b" ] || awk -v t="$t" -v b="$b" 'BEGIN { exit !(t < b) }'; then b=$t; fi
  done
  printf '%.3f' "$b"
}

limit_line() {
  local name=$1 t1=$2 t2=$3 factor=$4 extra=${5:-0}
  local r verdict
  r=$(awk -v a="$t1" -v b="$t2" 'BEGIN { printf "%.2f", a / b }')
  verdict=$(awk -v a="$t1" -v b="$t2" -v f="$factor" -v x="$extra" 'BEGIN { exit !(a <= f * b + x) }' && echo "meets" || echo "MISSES")
  local target="${factor}x"
  [ "$extra" = 0 ] || target="${factor}x + ${extra}s"
  printf '%s: %ss against %ss, ratio %s (limit %s): %s\n' "$name" "$t1" "$t2" "$r" "$target" "$verdict"
}

same_output() {
  if cmp -s "$2" "$3"; then
    echo "same bytes as $BASE: $1"
  else
    echo "DIFFERS from $BASE: $1 ($2 against $3)"
    exit 1
  fi
}

run_logged() {
  local tag=$1 status=0
  shift
  "$@" >"$tag.out" || status=$?
  echo "status $status" >>"$tag.out"
}

succeeded() {
  [ "$(tail -n 1 "$2")" = "status 0" ] || { echo "FAILED: $1"; tail -n 5 "$2"; exit 1; }
}
