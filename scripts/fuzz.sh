#!/usr/bin/env bash
# fuzz.sh seeds FUZZER CORPUS_DIR   runs the target once over each seed file
# fuzz.sh timed LIST                fuzzes every target of LIST (lines of
#                                   name|binary|corpus) in parallel for
#                                   GF_FUZZ_SECONDS seconds each
set -uo pipefail
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
case "$1" in
seeds)
  bin=$2 corpus=$3
  [ -d "$corpus" ] || { echo "no seed corpus at $corpus"; exit 1; }
  mapfile -t files < <(find "$corpus" -type f | sort)
  [ ${#files[@]} -gt 0 ] || { echo "empty seed corpus $corpus"; exit 1; }
  exec "$bin" -timeout=10 -rss_limit_mb=2048 "${files[@]}"
  ;;
timed)
  list=$2 secs=${GF_FUZZ_SECONDS:-30}
  fail=0
  pids=()
  names=()
  while IFS='|' read -r name bin corpus; do
    [ -n "$name" ] || continue
    work=$(mktemp -d)
    ( "$bin" -max_total_time="$secs" -timeout=10 -rss_limit_mb=2048 -print_final_stats=0 \
        -artifact_prefix="$work/" "$work" "$corpus" >"$work.log" 2>&1
      rc=$?
      if [ $rc -ne 0 ]; then echo "FUZZ FAILURE in $name:"; tail -n 40 "$work.log"; fi
      rm -rf "$work" "$work.log"
      exit $rc ) &
    pids+=($!)
    names+=("$name")
  done <"$list"
  for i in "${!pids[@]}"; do
    if wait "${pids[$i]}"; then echo "fuzzed ${names[$i]}: no failure"; else fail=1; fi
  done
  exit $fail
  ;;
esac
