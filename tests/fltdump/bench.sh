#!/usr/bin/env bash
# bench.sh [BIN_DIR]: times RecordHex against xxd and HueClear against cp on
# a large OpenFlight model made here by repeating real records (the shared
# tank model when it is there, else the sample model). Prints the best of
# five runs of each and the ratios against the targets (RecordHex at most 2x
# xxd, HueClear at most 5x cp). Needs xxd (Debian package xxd).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
bin=$(cd "${1:-$root/build/normal/bin}" && pwd)
for t in RecordHex HueClear; do
  [ -x "$bin/$t" ] || { echo "no $bin/$t: build the tools first (or pass their folder)"; exit 1; }
done
command -v xxd >/dev/null || { echo "xxd is missing (apt-get install xxd)"; exit 1; }

work=$(mktemp -d /tmp/gf_flt_bench_XXXXXX)
trap 'rm -rf "$work"' EXIT
source "$root/tests/support/big_model.sh"
big_model "$work/big.FLT" 50
size=$(stat -c %s "$work/big.FLT")
cat "$work/big.FLT" >/dev/null
cd "$work"

# best CMD...: the shortest wall time of five runs, in seconds.
best() {
  local b="" t
  for _ in 1 2 3 4 5; do
    local s=$(date +%s.%N)
    "$@" >/dev/null || { echo "failed: $*" >&2; return 1; }
    local e=$(date +%s.%N)
    t=$(awk -v s="$s" -v e="$e" 'BEGIN { print e - s }')
    if [ -z "$b" ] || awk -v t="$t" -v b="$b" 'BEGIN { exit !(t < b) }'; then b=$t; fi
  done
  printf '%.3f' "$b"
}

xxd_t=$(best xxd big.FLT)
hex_t=$(best "$bin/RecordHex" big.FLT)
cp_t=$(best cp big.FLT copy.FLT)
clear_t=$(best "$bin/HueClear" big out)

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
verdict() { awk -v r="$1" -v t="$2" 'BEGIN { exit !(r <= t) }' && echo "meets" || echo "MISSES"; }
hex_r=$(ratio "$hex_t" "$xxd_t")
clear_r=$(ratio "$clear_t" "$cp_t")
echo "model: $size bytes from $(basename "$source_model")"
echo "xxd       ${xxd_t}s   RecordHex ${hex_t}s   ratio ${hex_r} (target 2): $(verdict "$hex_r" 2)"
echo "cp        ${cp_t}s   HueClear  ${clear_t}s   ratio ${clear_r} (target 5): $(verdict "$clear_r" 5)"
