#!/usr/bin/env bash
# The main job: builds the tools and runs the tool chain on the sample data
# in samples/, writing everything into out/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh"
build=${GF_BUILD_ROOT:-$root/build}/normal
mkdir -p "$(dirname "$build")"
bash "$root/scripts/build.sh" "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
out=$root/out
rm -rf "$out"
mkdir -p "$out"
bin=$build/bin
ran=0

# Each step runs one tool from out/ on copies of the sample files.
step() { echo; echo "\$ $*"; "$@"; ran=$((ran + 1)); }

cd "$out"
# Each tool adds its steps as samples/steps/NN-name.sh, run in name order.
for f in "$root"/samples/steps/*.sh; do
  [ -e "$f" ] || continue
  # shellcheck source=/dev/null
  source "$f"
done

if [ $ran -eq 0 ]; then
  echo "Built everything; no tool exists yet to run on the samples."
else
  echo; echo "Ran $ran steps; results are in $out"
fi
