#!/usr/bin/env bash
# baseline_tools.sh COMMIT TARGET...: builds the named targets of an earlier
# commit (Release with debug info, as the benchmarks build today's tree) in a
# detached worktree under ${GF_BASELINE_DIR:-/tmp/gf_baseline_COMMIT}, once,
# and prints the folder of its programs (bin/; the 32-bit library is in lib/
# beside it). The benchmark scripts run the same workloads through both and
# compare the outputs byte for byte.
set -euo pipefail
commit=$1
shift
root=$(cd "$(dirname "$0")/../.." && pwd)
dir=${GF_BASELINE_DIR:-/tmp/gf_baseline_$commit}
if [ ! -d "$dir/src" ]; then
  mkdir -p "$dir"
  # Forced: a worktree of an earlier run whose folder was removed is still
  # listed under that path.
  git -C "$root" worktree add -f --detach "$dir/src" "$commit" >/dev/null
fi
if [ ! -f "$dir/build/CMakeCache.txt" ]; then
  cmake -S "$dir/src" -B "$dir/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
if ! cmake --build "$dir/build" -j4 --target "$@" >"$dir/build.log" 2>&1; then
  tail -n 40 "$dir/build.log" >&2
  exit 1
fi
echo "$dir/build/bin"
