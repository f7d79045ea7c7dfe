#!/usr/bin/env bash
# one_line_bench.sh [BIN_DIR]: the section finder on a bead list written on
# one line. Makes a QIM object whose top list of 2500 entries is one line, and
# the same object with one entry a line, and counts the instructions of
# HueLedger (on a new color list) and QIMtoQIV on each (best of three);
# the one-line file may cost at most 2x the other. Then times HueLedger on
# 20000 entries both ways. Every output (lists, QIV files, console text) is
# compared byte for byte with the tools of the commit before (built once by
# tests/support/baseline_tools.sh; GF_BENCH_BASELINE names another commit).
# Needs valgrind (or perf with an instruction counter).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
source "$root/tests/support/bench_lib.sh"
bin=$(bench_bin "${1:-}" HueLedger QIMtoQIV)
old=$(baseline_bin HueLedger QIMtoQIV)

work=$(mktemp -d /tmp/gf_one_line_bench_XXXXXX)
trap 'rm -rf "$work"' EXIT

# make_object N ONE_LINE: a header, three vertices, a top list of N entries
# (on one line, or one a line) and N polygon sections of their own colors.
make_object() {
  awk -v n="$1" -v one="$2" 'BEGIN {
    print "===="; print "HeaderBead"; print "Vert VERTS"; print "Bead TOP"; print "ZZZZ"
    print "===="; print "VERTS"
    for (i = 0; i < 3; i++) printf "VertexNum %d Coor %d %d 0\n", i, i % 2, int(i / 2)
    print "ZZZZ"
    print "===="; print "TOP"
    for (i = 0; i < n; i++) printf "Bead P%d Chil 0%s", i, (one ? " " : "\n")
    print "ZZZZ"
    for (i = 0; i < n; i++) {
      print "===="; printf "P%d\n", i
      printf "Name p%d x Poly x 3 0 1 2 Colo %d %d %d 255 ZZZZ\n", i, i % 256, int(i / 256) % 256, 7
    }
  }'
}

# run_tools TOOLS_DIR DIR: HueLedger then QIMtoQIV in DIR, console text kept.
run_tools() {
  (cd "$2" && rm -f color.lst obj.QIV &&
   "$1/HueLedger" color.lst obj.qim >hue.txt 2>&1 &&
   "$1/QIMtoQIV" obj >qiv.txt 2>&1)
}

for layout in lines one; do
  for side in new old; do
    d=$work/$layout-$side
    mkdir -p "$d"
    make_object 2500 "$([ $layout = one ] && echo 1 || echo 0)" >"$d/obj.qim"
  done
  run_tools "$bin" "$work/$layout-new"
  run_tools "$old" "$work/$layout-old"
  for f in color.lst obj.QIV hue.txt qiv.txt; do
    same_files "2500 entries, $layout, $f" "$work/$layout-new/$f" "$work/$layout-old/$f"
  done
done

# count TOOL_RUN...: instructions of a run in each layout's folder; the
# color registrar starts from no list each time, the converter reads the
# list the registrar left.
count() {
  cd "$work/lines-new" && "$@" >"$work/lines.count"
  cd "$work/one-new" && "$@" >"$work/one.count"
}
bench_reset="rm -f color.lst"
count instructions "$bin/HueLedger" color.lst obj.qim
hue_lines=$(cat "$work/lines.count") hue_one=$(cat "$work/one.count")
bench_reset=""
count instructions "$bin/QIMtoQIV" obj
qiv_lines=$(cat "$work/lines.count") qiv_one=$(cat "$work/one.count")
hue_r=$(ratio "$hue_one" "$hue_lines")
qiv_r=$(ratio "$qiv_one" "$qiv_lines")
echo "HueLedger, 2500 entries: one a line $hue_lines instructions, on one line $hue_one: ratio $hue_r (limit 2): $(verdict "$hue_r" 2)"
echo "QIMtoQIV,  2500 entries: one a line $qiv_lines instructions, on one line $qiv_one: ratio $qiv_r (limit 2): $(verdict "$qiv_r" 2)"

# 20000 entries: more polygons than the converter's table holds, so only the
# color registrar; wall time, and the outputs against the tools before.
for layout in lines one; do
  for side in new old; do
    d=$work/big-$layout-$side
    mkdir -p "$d"
    make_object 20000 "$([ $layout = one ] && echo 1 || echo 0)" >"$d/obj.qim"
    tools=$([ $side = new ] && echo "$bin" || echo "$old")
    (cd "$d" && "$tools/HueLedger" color.lst obj.qim >hue.txt 2>&1)
  done
  for f in color.lst hue.txt; do
    same_files "20000 entries, $layout, $f" "$work/big-$layout-new/$f" "$work/big-$layout-old/$f"
  done
done
bench_reset="rm -f color.lst"
cd "$work/big-lines-new"
t_lines=$(best_time "$bin/HueLedger" color.lst obj.qim)
cd "$work/big-one-new"
t_one=$(best_time "$bin/HueLedger" color.lst obj.qim)
echo "HueLedger, 20000 entries: one a line ${t_lines}s, on one line ${t_one}s (best of 3): ratio $(ratio "$t_one" "$t_lines")"
exit $bench_status
