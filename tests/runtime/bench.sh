#!/usr/bin/env bash
# bench.sh: the graphics interface library's start-up. Times a host program
# (zel_bench_host) that loads ZELCORE and lists a driver of 256 devices with
# 4096 modes each, against one with 1024 modes each (limit 6x), the same two
# drivers with the host asking for every mode by its number (limit 6x), and a load
# whose registry file holds 20000 values against 5000 (limit 6x; a linear
# walk of the values is 4x). Release build, best of 3 whole runs each. The
# listings and the registry files after the runs are compared byte for byte
# with the library of the baseline commit (BASE, default b87c30a).
source "$(dirname "$0")/../support/bench_common.sh"
source "$root/tests/support/bench_counts.sh"
bench_build ZELCORE
build_more zel_bench_host
lib=$bin/../lib/ZELCORE.so
base_lib=$base_bin/../lib/ZELCORE.so

work=$(mktemp -d /tmp/gf_zel_bench_XXXXXX)
trap 'rm -rf "$work"' EXIT
# The driver is found as the generic driver beside the host.
cp "$bin/zel_bench_host" "$work/"
cp "$bin/bench_driver.zel" "$work/gen.zel"
cd "$work"

# registry N: a settings key of N values of its own, then the two the library
# would otherwise add (so that it writes nothing).
registry() {
  {
    printf 'REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Veltrane\\Glimmerfall\\ZEL]\n'
    awk -v n="$1" 'BEGIN { for (i = 0; i < n; i++) printf "\"Value%05d\"=dword:%08x\n", i, i }'
    printf '"ZELGlideDll"="glide2x.dll"\n"ZELAllD3DDevices"="FALSE"\n'
  } >"registry_$1.txt"
}

# start LIBRARY TAG DEVICES MODES VALUES [every]: one listing under TAG, on a
# fresh copy of the registry file of VALUES values, which is kept as TAG.reg.
start() {
  cp "registry_$5.txt" "$2.reg"
  ZEL_REGISTRY_FILE=$work/$2.reg ZEL_BENCH_DEVICES=$3 ZEL_BENCH_MODES=$4 run_logged "$2" ./zel_bench_host "$1" ${6:-}
}

for values in 0 5000 20000; do registry "$values"; done
for w in "modes_4096 256 4096 0" "modes_1024 256 1024 0" "every_4096 256 4096 0 every" \
  "every_1024 256 1024 0 every" "values_20000 1 1 20000" "values_5000 1 1 5000"; do
  set -- $w
  tag=$1
  shift
  eval "t_$tag=\$(best_time start \"\$lib\" \"new_\$tag\" \"\$@\")"
  succeeded "$tag" "new_$tag.out"
  echo "$BASE, $tag: $(one_time start "$base_lib" "old_$tag" "$@")s"
  same_output "$tag listing" "new_$tag.out" "old_$tag.out"
  same_output "$tag registry file" "new_$tag.reg" "old_$tag.reg"
done
limit_line "ZELInitialize, 256 devices, 4096 against 1024 modes each" "$t_modes_4096" "$t_modes_1024" 6
limit_line "every mode asked by number, 256 devices, 4096 against 1024 modes each" "$t_every_4096" "$t_every_1024" 6
limit_line "registry file, 20000 against 5000 values" "$t_values_20000" "$t_values_5000" 6
