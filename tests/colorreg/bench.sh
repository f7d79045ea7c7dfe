#!/usr/bin/env bash
# bench.sh [COUNT]: HueLedger on an old color list of COUNT colors (20000)
# in ascending order plus one small QIM file, against the same colors
# shuffled. Ascending colors are the order that makes a plain search tree one
# chain. Times whole runs of the Release build (best of 3); limit: ascending
# at most 3 x shuffled + 50 ms. Also checks that both runs print and write
# the same bytes and status as the tool of the baseline commit (BASE,
# default b87c30a). Needs perl.
source "$(dirname "$0")/../support/bench_common.sh"
count=${1:-20000}
bench_build HueLedger

work=$(mktemp -d /tmp/gf_hue_bench_XXXXXX)
trap 'rm -rf "$work"' EXIT
cp "$root/samples/colorreg/lamp.qim" "$work/"
cd "$work"
# old_list ORDER: the same colors either way, spread over the whole unsigned
# range.
old_list() {
  perl -e '
    my ($n, $order) = @ARGV;
    my @c = sort { $a <=> $b } map { ($_ * 214013 + 17) % 4294967296 } 0 .. $n - 1;
    if ($order eq "shuffled") {
      srand(21);
      for (my $i = $#c; $i > 0; $i--) { my $j = int(rand($i + 1)); @c[$i, $j] = @c[$j, $i]; }
    }
    print pack("l<", $n), pack("L<*", @c);
  ' "$count" "$1" >"$1.lst"
}
old_list ascending
old_list shuffled

# register TOOLDIR ORDER TAG: one run on a fresh copy of the old list; keeps
# the list, the console text and the status under TAG.
register() {
  cp "$2.lst" color.lst
  run_logged "$3" "$1/HueLedger" color.lst lamp.qim
  mv color.lst "$3.lst"
}

t_asc=$(best_time register "$bin" ascending new_ascending)
t_shuf=$(best_time register "$bin" shuffled new_shuffled)
succeeded "HueLedger on the ascending list" new_ascending.out
echo "HueLedger, an old list of $count colors + lamp.qim"
limit_line "ascending against shuffled" "$t_asc" "$t_shuf" 3 0.05
for order in ascending shuffled; do
  echo "$BASE, one run on the $order list: $(one_time register "$base_bin" "$order" "old_$order")s"
  same_output "$order list" "new_$order.lst" "old_$order.lst"
  same_output "$order console text and status" "new_$order.out" "old_$order.out"
done
