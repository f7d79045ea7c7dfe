#!/usr/bin/env bash
# bench.sh [MODELS] [OBJECTS]: the object list's two workloads, timed as
# whole runs of the Release build (best of 3):
#  - ModelLedger on a model list of MODELS entries (20000) in random ID
#    order, against one of MODELS / 4; limit 6x (linear is 4x). Every entry
#    registers the sample lamp post (converted here) under its own ID.
#  - LedgerShow on an object list of OBJECTS records (20000; about one in a
#    hundred IDs twice) stored out of ID order, against the same list sorted
#    (equal IDs in the same order); limit 3x. Both print the same text.
# Every workload's console text, status and written list are compared with
# those of the tools of the baseline commit (BASE, default b87c30a). Needs
# perl.
source "$(dirname "$0")/../support/bench_common.sh"
models=${1:-20000}
objects=${2:-20000}
bench_build ModelLedger LedgerShow HueLedger QIMtoQIV make_lod_model

work=$(mktemp -d /tmp/gf_objectlist_bench_XXXXXX)
trap 'rm -rf "$work"' EXIT
cp "$root"/samples/qim/* "$root"/samples/objectlist/* "$work/"
cd "$work"
{ "$bin/HueLedger" color.lst lamppost.qim && "$bin/QIMtoQIV" lamppost && "$bin/make_lod_model" lamppost.flt; } >/dev/null

# model_list N: N entries under distinct IDs in random order.
model_list() {
  perl -e '
    my $n = shift;
    srand(5);
    my @id = map { $_ * 7 + 1 } 0 .. $n - 1;
    for (my $i = $#id; $i > 0; $i--) { my $j = int(rand($i + 1)); @id[$i, $j] = @id[$j, $i]; }
    print "$_ lamppost Lamp post $_\n" for @id;
  ' "$1" >"models$1.txt"
}
small=$((models / 4))
model_list "$models"
model_list "$small"

# object_list N ORDER: N records, some with slots and two levels, stored
# shuffled or sorted by ID (a stable sort of the shuffled order).
object_list() {
  perl -e '
    use sort "stable";
    my ($n, $order) = @ARGV;
    my @r;
    for my $i (0 .. $n - 1) {
      my $id = int($i * 0.99) * 3 + 1;
      my $slots = $i % 3;
      my $rec = pack("l< Z64 f< l<5", $id, "object $i", $i / 8, $i % 5, $i % 2, $slots, $i % 7, $i % 4);
      $rec .= pack("f<3", $_, $i, -$_) for 1 .. $slots;
      my $lods = 1 + $i % 2;
      $rec .= pack("l<", $lods);
      $rec .= pack("l< l< Z32", 100 * $_, $_ - 1, "level${_}_$i.QIV") for 1 .. $lods;
      push @r, [$id, $rec];
    }
    srand(9);
    for (my $i = $#r; $i > 0; $i--) { my $j = int(rand($i + 1)); @r[$i, $j] = @r[$j, $i]; }
    @r = sort { $a->[0] <=> $b->[0] } @r if $order eq "sorted";
    print pack("l<", int(($n - 1) * 0.99) * 3 + 2), map({ $_->[1] } @r), pack("l<", -1);
  ' "$1" "$2" >"objects_$2.lst"
}
object_list "$objects" shuffled
object_list "$objects" sorted

# ledger TOOLDIR N TAG: registers the model list of N entries into a new
# list; keeps the list, the console text and the status under TAG.
ledger() {
  rm -f objects.lst
  run_logged "$3" "$1/ModelLedger" "models$2.txt" -oobjects.lst
  mv objects.lst "$3.lst"
}

# show TOOLDIR ORDER TAG: prints the object list stored in ORDER.
show() {
  run_logged "$3" "$1/LedgerShow" "objects_$2.lst"
}

t_big=$(best_time ledger "$bin" "$models" new_big)
t_small=$(best_time ledger "$bin" "$small" new_small)
succeeded "ModelLedger on $models models" new_big.out
echo "ModelLedger, model lists in random ID order"
limit_line "$models against $small models" "$t_big" "$t_small" 6
t_shuf=$(best_time show "$bin" shuffled new_shuffled)
t_sort=$(best_time show "$bin" sorted new_sorted)
succeeded "LedgerShow on the shuffled list" new_shuffled.out
echo "LedgerShow, an object list of $objects records"
limit_line "stored out of ID order against sorted" "$t_shuf" "$t_sort" 3
same_output "LedgerShow, the same text for either order" new_shuffled.out new_sorted.out

echo "$BASE, one run of $models models: $(one_time ledger "$base_bin" "$models" old_big)s"
ledger "$base_bin" "$small" old_small
for size in big small; do
  same_output "ModelLedger, $size model list: the object list" "new_$size.lst" "old_$size.lst"
  same_output "ModelLedger, $size model list: console text and status" "new_$size.out" "old_$size.out"
done
echo "$BASE, one run of LedgerShow out of ID order: $(one_time show "$base_bin" shuffled old_shuffled)s"
show "$base_bin" sorted old_sorted
for order in shuffled sorted; do
  same_output "LedgerShow, $order list: console text and status" "new_$order.out" "old_$order.out"
done
