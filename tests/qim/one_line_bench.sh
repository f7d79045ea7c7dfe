#!/usr/bin/env bash
# one_line_bench.sh: the section finder on a bead list written on one line.
# Makes a QIM object whose top list of 2500 entries is one line, and the same
# object with one entry a line, and counts the instructions of HueLedger (on
# a new color list) and QIMtoQIV on each (Release build, best of 3); limit:
# the one-line file at most 2 x the other. Then times HueLedger on 20000
# entries both ways. Every output (lists, QIV files, console text and status)
# is compared byte for byte with the tools of the baseline commit (BASE,
# default b87c30a). Needs valgrind (or perf with an instruction counter).
source "$(dirname "$0")/../support/bench_common.sh"
source "$root/tests/support/bench_counts.sh"
bench_build HueLedger QIMtoQIV

work=$(mktemp -d /tmp/gf_one_line_bench_XXXXXX)
trap 'rm -rf "$work"' EXIT
cd "$work"

# make_object N LAYOUT: a header, three vertices, a top list of N entries
# (LAYOUT one: on one line; lines: one a line) and N polygon sections of
# their own colors.
make_object() {
  awk -v n="$1" -v one="$([ "$2" = one ] && echo 1 || echo 0)" 'BEGIN {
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

# convert TOOLDIR DIR: HueLedger on a new list, then QIMtoQIV, in DIR; their
# console texts and statuses kept there.
convert() {
  (cd "$2" && rm -f color.lst obj.QIV &&
   run_logged hue "$1/HueLedger" color.lst obj.qim && run_logged qiv "$1/QIMtoQIV" obj)
}

for layout in lines one; do
  for side in new old; do
    mkdir -p "$layout-$side"
    make_object 2500 "$layout" >"$layout-$side/obj.qim"
  done
  convert "$bin" "$layout-new"
  convert "$base_bin" "$layout-old"
  succeeded "HueLedger, 2500 entries, $layout" "$layout-new/hue.out"
  succeeded "QIMtoQIV, 2500 entries, $layout" "$layout-new/qiv.out"
  for f in color.lst obj.QIV hue.out qiv.out; do
    same_output "2500 entries, $layout: $f" "$layout-new/$f" "$layout-old/$f"
  done
done

new_list() { rm -f color.lst; }
for layout in lines one; do
  cd "$work/$layout-new"
  eval "hue_$layout=\$(fewest_instructions new_list \"\$bin/HueLedger\" color.lst obj.qim)"
  eval "qiv_$layout=\$(fewest_instructions : \"\$bin/QIMtoQIV\" obj)"
done
cd "$work"
count_limit_line "HueLedger, 2500 entries, on one line against one a line" "$hue_one" "$hue_lines" 2
count_limit_line "QIMtoQIV, 2500 entries, on one line against one a line" "$qiv_one" "$qiv_lines" 2

# 20000 entries: more polygons than the converter's table holds, so only the
# color registrar; wall time, and the outputs against the baseline's.
register() { (cd "$2" && rm -f color.lst && run_logged hue "$1/HueLedger" color.lst obj.qim); }
for layout in lines one; do
  for side in new old; do
    mkdir -p "big-$layout-$side"
    make_object 20000 "$layout" >"big-$layout-$side/obj.qim"
  done
  t=$(best_time register "$bin" "big-$layout-new")
  eval "t_$layout=$t"
  echo "$BASE, HueLedger, 20000 entries, $layout: $(one_time register "$base_bin" "big-$layout-old")s"
  for f in color.lst hue.out; do
    same_output "20000 entries, $layout: $f" "big-$layout-new/$f" "big-$layout-old/$f"
  done
done
limit_line "HueLedger, 20000 entries, on one line against one a line" "$t_one" "$t_lines" 2
