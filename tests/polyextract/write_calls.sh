#!/usr/bin/env bash
# write_calls.sh [BIN_DIR [OLD_BIN_DIR]]: counts the write() calls of
# PolyPoints and PolySpot on a model of about 20 MB (the shared tank model,
# else the sample model, repeated record by record) and checks the target: at
# most one write per 4 KB of output, plus a few (the console lines). With
# OLD_BIN_DIR (the tools of an earlier build), also the earlier count and
# whether both give the same output bytes. Needs strace (Debian package
# strace).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
bin=$(cd "${1:-$root/build/normal/bin}" && pwd)
old=""
[ $# -ge 2 ] && old=$(cd "$2" && pwd)
for t in PolyPoints PolySpot; do
  [ -x "$bin/$t" ] || { echo "no $bin/$t: build the tools first (or pass their folder)"; exit 1; }
done
command -v strace >/dev/null || { echo "strace is missing (apt-get install strace)"; exit 1; }

work=$(mktemp -d /tmp/gf_write_calls_XXXXXX)
trap 'rm -rf "$work"' EXIT
source "$root/tests/support/big_model.sh"
big_model "$work/big.FLT" 20
cd "$work"
echo "model: $(stat -c %s big.FLT) bytes from $(basename "$source_model")"

status=0
for t in PolyPoints PolySpot; do
  strace -f -c -e trace=write -o calls.txt "$bin/$t" big >/dev/null
  calls=$(awk '$NF == "write" { print $(NF - 1) }' calls.txt)
  out=big.C
  [ "$t" = PolySpot ] && out=big.LOC
  bytes=$(stat -c %s "$out")
  limit=$((bytes / 4096 + 16))
  if [ "$calls" -le "$limit" ]; then verdict=meets; else verdict=MISSES; status=1; fi
  echo "$t: $calls write calls for $bytes bytes of output (target at most $limit): $verdict"
  if [ -n "$old" ]; then
    mv "$out" new.out
    strace -f -c -e trace=write -o calls.txt "$old/$t" big >/dev/null
    old_calls=$(awk '$NF == "write" { print $(NF - 1) }' calls.txt)
    if cmp -s new.out "$out"; then same="the same bytes"; else same="DIFFERENT bytes"; status=1; fi
    echo "$t of $old: $old_calls write calls; $same"
  fi
done
exit $status
