#!/usr/bin/env bash
# Builds and runs every test: a normal build, a build with AddressSanitizer
# and UndefinedBehaviorSanitizer (leaks checked), and the fuzz targets over
# their seed corpora. With CI=true each fuzz target also fuzzes for a while.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh"
out=${GF_BUILD_ROOT:-$root/build}
mkdir -p "$out"
jobs=$(nproc)
status=0

run_ctest() {
  local dir=$1 label=$2
  echo "== $label"
  if ! ctest --test-dir "$dir" -j"$jobs" --output-on-failure --timeout 300 >"$dir.ctest.log" 2>&1; then
    status=1
    grep -v -E '^\s*[0-9]+/[0-9]+ Test +#[0-9]+: .* Passed' "$dir.ctest.log" | tail -n 200
  else
    grep -E 'tests passed|tests failed|Total Test time' "$dir.ctest.log"
  fi
}

bash "$root/scripts/build.sh" "$out/normal" -DCMAKE_BUILD_TYPE=RelWithDebInfo
run_ctest "$out/normal" "normal build"

bash "$root/scripts/build.sh" "$out/sanitize" -DCMAKE_BUILD_TYPE=Debug -DGF_SANITIZE=ON
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
run_ctest "$out/sanitize" "AddressSanitizer + UndefinedBehaviorSanitizer build"

CC=clang CXX=clang++ bash "$root/scripts/build.sh" "$out/fuzz" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGF_FUZZ=ON
run_ctest "$out/fuzz" "fuzz targets over their seed corpora"

if [ "${CI:-}" = "true" ] && [ $status -eq 0 ]; then
  echo "== fuzzing each target for ${GF_FUZZ_SECONDS:-30} seconds"
  bash "$root/scripts/fuzz.sh" timed "$out/fuzz/fuzzers.txt" || status=1
fi

if [ $status -eq 0 ]; then echo "All test builds passed."; else echo "Some tests FAILED."; fi
exit $status
