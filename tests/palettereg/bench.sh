#!/usr/bin/env bash
# bench.sh [TEXTURES]: SwatchLedger on a texture list of TEXTURES 8-bit BMP
# images (3000) whose 256-entry palettes differ only in their last entry,
# against as many images sharing one palette. Times whole runs of the
# Release build from no palette list (best of 3); limit: differing at most
# 3 x shared. Also checks that both runs print and write the same bytes and
# status as the tool of the baseline commit (BASE, default b87c30a), and a
# second run over the list the first wrote (every palette then found among
# the old ones). Needs perl.
source "$(dirname "$0")/../support/bench_common.sh"
count=${1:-3000}
bench_build SwatchLedger

work=$(mktemp -d /tmp/gf_swatch_bench_XXXXXX)
trap 'rm -rf "$work"' EXIT
cd "$work"

# textures KIND: KIND/ holds the images (1 x 1 pixel) and texture.lst.
textures() {
  mkdir -p "$1"
  perl -e '
    my ($n, $kind) = @ARGV;
    my @base = map { pack("C4", ($_ * 31) % 256, 255 - $_, $_, 0) } 0 .. 254;    # blue, green, red, 0
    my $list = pack("l<", $n);
    for my $i (0 .. $n - 1) {
      my $last = $kind eq "differ" ? pack("C4", 77, ($i >> 8) % 256, $i % 256, 0) : pack("C4", 77, 0, 0, 0);
      my $name = sprintf("t%05d.bmp", $i);
      my $info = pack("l< l< l< s< s< l< l< l< l< l< l<", 40, 1, 1, 1, 8, 0, 4, 2835, 2835, 256, 0);
      my $offset = 14 + 40 + 1024;
      open(my $f, ">", "$kind/$name") or die;
      binmode $f;
      print $f "BM", pack("l< l< l<", $offset + 4, 0, $offset), $info, @base, $last, pack("C4", $i % 256, 0, 0, 0);
      close $f;
      $list .= pack("l< Z32", $i, $name);
    }
    print $list, pack("l<", -1);
  ' "$count" "$1" >"$1/texture.lst"
}
textures differ
textures shared

# swatch TOOLDIR KIND TAG [again]: numbers the palettes of KIND's textures
# into a new palette list (or, with "again", into the one TAG's run wrote);
# keeps the list, the console text and the status under TAG.
swatch() {
  if [ "${4:-}" = again ]; then cp "$3.lst" pal.lst; else rm -f pal.lst; fi
  run_logged "$3" "$1/SwatchLedger" "$2/texture.lst" "-d$2/" -opal.lst
  mv pal.lst "$3.lst"
}

t_differ=$(best_time swatch "$bin" differ new_differ)
t_shared=$(best_time swatch "$bin" shared new_shared)
succeeded "SwatchLedger on differing palettes" new_differ.out
echo "SwatchLedger, $count textures"
limit_line "palettes differing in their last entry against one shared" "$t_differ" "$t_shared" 3
for kind in differ shared; do
  echo "$BASE, one run on the $kind palettes: $(one_time swatch "$base_bin" "$kind" "old_$kind")s"
  same_output "$kind palettes: the palette list" "new_$kind.lst" "old_$kind.lst"
  same_output "$kind palettes: console text and status" "new_$kind.out" "old_$kind.out"
  swatch "$bin" "$kind" "new_$kind" again
  swatch "$base_bin" "$kind" "old_$kind" again
  same_output "$kind palettes over the list written before: the palette list" "new_$kind.lst" "old_$kind.lst"
  same_output "$kind palettes over the list written before: console text and status" "new_$kind.out" "old_$kind.out"
done
