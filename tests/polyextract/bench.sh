#!/usr/bin/env bash
# bench.sh: the polygon extractors with a name list. Makes a model of 20 MB
# (200000 named triangles, by make_poly_model) and a list of 10000 names that
# chooses every polygon, times PolySpot and PolyPoints with the list (-f) and
# without (Release build, best of 3; limit: with the list at most 2 x
# without), and measures the peak memory of PolySpot on the model. Every
# output file, console text and status is compared byte for byte with the
# tools of the baseline commit (BASE, default b87c30a).
source "$(dirname "$0")/../support/bench_common.sh"
source "$root/tests/support/bench_counts.sh"
bench_build PolySpot PolyPoints
build_more make_poly_model

work=$(mktemp -d /tmp/gf_poly_bench_XXXXXX)
trap 'rm -rf "$work"' EXIT
cd "$work"
"$bin/make_poly_model" big.flt names.txt 200000
size=$(stat -c %s big.flt)

# extract TOOLDIR TOOL TAG [-fnames.txt]: one run, its output file and
# console text kept under TAG.
extract() {
  local ext=$([ "$2" = PolySpot ] && echo LOC || echo C)
  run_logged "$3" "$1/$2" big.flt ${4:+"$4"}
  mv "big.$ext" "$3.$ext"
}

echo "model: $size bytes, 200000 polygons; name list: 10000 names choosing every polygon"
for tool in PolySpot PolyPoints; do
  plain=$(best_time extract "$bin" "$tool" "new_$tool")
  named=$(best_time extract "$bin" "$tool" "new_${tool}_named" -fnames.txt)
  succeeded "$tool with the list" "new_${tool}_named.out"
  limit_line "$tool with the list against without" "$named" "$plain" 2
  echo "$BASE, $tool with the list: $(one_time extract "$base_bin" "$tool" "old_${tool}_named" -fnames.txt)s"
  extract "$base_bin" "$tool" "old_$tool"
  for tag in "$tool" "${tool}_named"; do
    for ext in out $([ "$tool" = PolySpot ] && echo LOC || echo C); do
      same_output "$tag.$ext" "new_$tag.$ext" "old_$tag.$ext"
    done
  done
done

peak=$(peak_kb "$bin/PolySpot" big.flt)
echo "PolySpot peak memory on the model: ${peak} KB, $(awk -v p="$peak" -v s="$size" 'BEGIN { printf "%.2f", p * 1024 / s }') x the model's size" \
  "($BASE: $(peak_kb "$base_bin/PolySpot" big.flt) KB; with the list: $(peak_kb "$bin/PolySpot" big.flt -fnames.txt) KB)."
echo "  Kept on purpose: every node record (groups, objects, polygons, their vertex lists) stays in"
echo "  the polygon tree with a node of its own, and every vertex in the vertex table and the offset"
echo "  map, because the output walk runs over the finished tree after the whole file is read."
echo "  Small records cost the most per byte of model: these triangles are 88 bytes each."
