#!/usr/bin/env bash
# bench.sh [BIN_DIR]: the graphics interface library's start-up. Times a
# host program (zel_bench_host) that loads ZELCORE and lists a driver of 256
# devices with 4096 modes each against one with 1024 modes each (at most 6x),
# and a load whose registry file holds 20000 values against 5000 (at most 6x;
# a linear walk of the values is 4x). Best of three whole runs each. The
# listings and the registry files after the runs are compared byte for byte
# with the library of the commit before (built once by
# tests/support/baseline_tools.sh; GF_BENCH_BASELINE names another commit).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
source "$root/tests/support/bench_lib.sh"
bin=$(bench_bin "${1:-}" zel_bench_host bench_driver.zel ../lib/ZELCORE.so)
lib=$bin/../lib/ZELCORE.so
old_lib=$(baseline_bin ZELCORE)/../lib/ZELCORE.so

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
  } >"registry_$1.reg"
}
registry 5000
registry 20000
registry 0

# run LIBRARY DEVICES MODES VALUES: one listing into run.txt.
run() {
  ZEL_REGISTRY_FILE=$work/registry_$4.reg ZEL_BENCH_DEVICES=$2 ZEL_BENCH_MODES=$3 ./zel_bench_host "$1" >run.txt
}
for w in "256 4096 0" "256 1024 0" "1 1 20000" "1 1 5000"; do
  set -- $w
  cp "registry_$3.reg" before.reg
  run "$old_lib" "$@" && mv run.txt old.txt && cp "registry_$3.reg" old.reg && cp before.reg "registry_$3.reg"
  run "$lib" "$@" && mv run.txt new.txt
  same_files "$1 devices x $2 modes, $3 registry values: listing" new.txt old.txt
  same_files "$1 devices x $2 modes, $3 registry values: registry file" "registry_$3.reg" old.reg
done

t_4096=$(best_time run "$lib" 256 4096 0)
t_1024=$(best_time run "$lib" 256 1024 0)
r=$(ratio "$t_4096" "$t_1024")
echo "ZELInitialize, 256 devices: 4096 modes each ${t_4096}s, 1024 modes each ${t_1024}s (best of 3): ratio $r (limit 6): $(verdict "$r" 6)"
t_20000=$(best_time run "$lib" 1 1 20000)
t_5000=$(best_time run "$lib" 1 1 5000)
r=$(ratio "$t_20000" "$t_5000")
echo "registry values: 20000 ${t_20000}s, 5000 ${t_5000}s (best of 3): ratio $r (limit 6): $(verdict "$r" 6)"
exit $bench_status
