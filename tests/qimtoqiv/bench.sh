#!/usr/bin/env bash
# bench.sh [BUILD_DIR]: times QIMtoQIV on the largest object it takes (5000
# vertices with the DOF copies, 5000 polygons each in a bead section of its
# own, a DOF, a script of 1800 statements) and on the same object at half
# its size, and reading the full object's tokens once with StreamFile::Scan.
# Targets: full over half at most 2.5 (the time grows at most linearly), and
# the full conversion at most 4 times the token read. Installs
# libbenchmark-dev when it is missing.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build/qimtoqiv-bench}

if ! dpkg-query -W -f='${Status}' libbenchmark-dev 2>/dev/null | grep -q "install ok installed"; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  echo "Installing: libbenchmark-dev"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq libbenchmark-dev >/dev/null
fi

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DGF_BENCH=ON >/dev/null
cmake --build "$build" -j"$(nproc)" --target QIMtoQIV qimtoqiv_bench >"$build.log" 2>&1 || { tail -n 40 "$build.log"; exit 1; }

csv=$(mktemp /tmp/gf_qimtoqiv_bench_XXXXXX.csv)
trap 'rm -f "$csv"' EXIT
"$build/bin/qimtoqiv_bench" --benchmark_format=csv --benchmark_repetitions=5 \
  --benchmark_report_aggregates_only=true 2>/dev/null >"$csv"
grep -q '"QIMtoQIV' "$csv" && { grep '"QIMtoQIV' "$csv"; exit 1; }

# The median of the repetitions, in milliseconds.
median() { awk -F, -v n="\"$1/real_time_median\"" '$1 == n { print $3 }' "$csv"; }
full=$(median BM_ConvertFull)
half=$(median BM_ConvertHalf)
scan=$(median BM_ScanTokensFull)
[ -n "$full" ] && [ -n "$half" ] && [ -n "$scan" ] || { cat "$csv"; exit 1; }

check() { awk -v r="$1" -v t="$2" 'BEGIN { if (r <= t) print "meets"; else print "MISSES" }'; }
growth=$(awk -v a="$full" -v b="$half" 'BEGIN { printf "%.2f", a / b }')
overScan=$(awk -v a="$full" -v b="$scan" 'BEGIN { printf "%.2f", a / b }')
printf 'QIMtoQIV full %.2f ms, half %.2f ms; token read of the full object %.2f ms\n' "$full" "$half" "$scan"
printf 'full / half   %s (target 2.5: %s)\n' "$growth" "$(check "$growth" 2.5)"
printf 'full / tokens %s (target 4: %s)\n' "$overScan" "$(check "$overScan" 4)"
