#!/usr/bin/env bash
# bench.sh [BIN_DIR]: the polygon extractors with a name list. Makes a model
# of 20 MB (200000 named triangles, by make_poly_model) and a list of 10000
# names that chooses every polygon, times PolySpot and PolyPoints with the
# list (-f) and without (best of three; with the list at most 2x without),
# and measures the peak memory of PolySpot on the model. Every output file
# and console text is compared byte for byte with the tools of the commit
# before (built once by tests/support/baseline_tools.sh; GF_BENCH_BASELINE
# names another commit).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
source "$root/tests/support/bench_lib.sh"
bin=$(bench_bin "${1:-}" PolySpot PolyPoints make_poly_model)
old=$(baseline_bin PolySpot PolyPoints)

work=$(mktemp -d /tmp/gf_poly_bench_XXXXXX)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/new" "$work/old"
"$bin/make_poly_model" "$work/new/big.flt" "$work/new/names.txt" 200000
cp "$work/new/big.flt" "$work/new/names.txt" "$work/old/"
size=$(stat -c %s "$work/new/big.flt")

# The outputs of both tools with and without the list, before and after.
for side in new old; do
  tools=$([ $side = new ] && echo "$bin" || echo "$old")
  cd "$work/$side"
  "$tools/PolySpot" big.flt >spot_all.txt && mv big.LOC all.LOC
  "$tools/PolySpot" big.flt -fnames.txt >spot_named.txt && mv big.LOC named.LOC
  "$tools/PolyPoints" big.flt >points_all.txt && mv big.C all.C
  "$tools/PolyPoints" big.flt -fnames.txt >points_named.txt && mv big.C named.C
done
for f in all.LOC named.LOC all.C named.C spot_all.txt spot_named.txt points_all.txt points_named.txt; do
  same_files "$f" "$work/new/$f" "$work/old/$f"
done

cd "$work/new"
echo "model: $size bytes, 200000 polygons; name list: 10000 names choosing every polygon"
for tool in PolySpot PolyPoints; do
  plain=$(best_time "$bin/$tool" big.flt)
  named=$(best_time "$bin/$tool" big.flt -fnames.txt)
  r=$(ratio "$named" "$plain")
  printf '%-10s no list %ss, with the list %ss (best of 3): ratio %s (limit 2): %s\n' \
    "$tool" "$plain" "$named" "$r" "$(verdict "$r" 2)"
done

peak=$(peak_kb "$bin/PolySpot" big.flt)
echo "PolySpot peak memory on the model: ${peak} KB, $(ratio "$((peak * 1024))" "$size") x the model's size."
echo "  Kept on purpose: every node record (groups, objects, polygons, their vertex lists) stays in"
echo "  the polygon tree with a node of its own, and every vertex in the vertex table and the offset"
echo "  map, because the output walk runs over the finished tree after the whole file is read."
echo "  Small records cost the most per byte of model: these triangles are 88 bytes each."
exit $bench_status
