#!/usr/bin/env bash
# stream_memory_bench.sh [BIN_DIR]: the memory a text reader takes follows
# what it reads, not the size of the file. QIMtoQIV compiles a 512 MB
# animation script whose first declaration is wrong at byte 10; the run must
# print "Unknown declaration!" in well under a second with a peak resident
# memory of the whole process under 64 MB. Prints both figures and exits 1
# when a target is missed. Needs /usr/bin/time (Debian package time).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
bin=$(cd "${1:-$root/build/normal/bin}" && pwd)
[ -x "$bin/QIMtoQIV" ] || { echo "no $bin/QIMtoQIV: build the tools first (or pass their folder)"; exit 1; }
[ -x /usr/bin/time ] || { echo "/usr/bin/time is missing (apt-get install time)"; exit 1; }

work=$(mktemp -d /tmp/gf_stream_bench_XXXXXX)
trap 'rm -rf "$work"' EXIT
cd "$work"
# "SHORT" at byte 10 is no declaration; the rest of the 512 MB is never
# needed (a sparse tail keeps the set-up fast).
printf 'ANSVAR {\n SHORT s;\n}\nANSINIT {\n}\nANSCODE {\n}\n' >big.ans
truncate -s 512M big.ans
printf '====\nHeaderBead Vert VERTS Bead TOP Anim big.ans ZZZZ\n====\nVERTS VertexNum 0 Coor 0 0 0 VertexNum 1 Coor 1 0 0 VertexNum 2 Coor 0 1 0 ZZZZ\n====\nTOP Bead TRI Chil 0 ZZZZ\n====\nTRI Name TRI x Poly x 3 0 1 2 Colo 255 0 0 255 ZZZZ\n' >s.QIM
printf '\001\000\000\000\377\000\000\377' >color.lst

/usr/bin/time -v -o time.txt "$bin/QIMtoQIV" s >out.txt
grep -q '^Unknown declaration!$' out.txt || { echo "no \"Unknown declaration!\" in:"; cat out.txt; exit 1; }
rss_kb=$(awk -F': ' '/Maximum resident set size/ { print $2 }' time.txt)
wall=$(awk -F': ' '/Elapsed \(wall clock\)/ { print $2 }' time.txt)
seconds=$(awk -v t="$wall" 'BEGIN { n = split(t, p, ":"); s = 0; for (i = 1; i <= n; i++) s = s * 60 + p[i]; print s }')
printf 'script of 512 MB, error at byte 10: peak RSS %d KB (target < 65536), %.2f s (target < 1)\n' "$rss_kb" "$seconds"
awk -v r="$rss_kb" -v s="$seconds" 'BEGIN { exit !(r < 65536 && s < 1) }' || { echo "target missed"; exit 1; }
