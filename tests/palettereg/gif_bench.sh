#!/usr/bin/env bash
# gif_bench.sh [BUILD_DIR]: times DecodeGif against giflib on two large GIFs
# (4096 x 4096) made here with netpbm: a quantized camouflage pattern (long
# LZW strings) and noise (short ones, the table refilled again and again).
# Installs netpbm, giflib-tools and libgif-dev when they are missing. Target:
# DecodeGif at most 1.5 times giflib's time.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build/palettereg-bench}

missing=()
for p in netpbm giflib-tools libgif-dev libbenchmark-dev; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  echo "Installing: ${missing[*]}"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}" >/dev/null
fi

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DGF_BENCH=ON >/dev/null
cmake --build "$build" -j"$(nproc)" --target palettereg_gif_bench >"$build.log" 2>&1 || { tail -n 40 "$build.log"; exit 1; }

work=$(mktemp -d /tmp/gf_gif_bench_XXXXXX)
trap 'rm -rf "$work"' EXIT
ppmpat -camo -randomseed=1 4096 4096 2>/dev/null | pnmquant 256 2>/dev/null | pamtogif >"$work/camo.gif" 2>/dev/null
pgmnoise -randomseed=2 4096 4096 2>/dev/null | pamtogif >"$work/noise.gif" 2>/dev/null

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
for name in camo noise; do
  gif=$work/$name.gif
  echo "== $name: $(giftext "$gif" 2>/dev/null | grep -m1 -o 'Width = [0-9]*, Height = [0-9]*'), $(stat -c %s "$gif") bytes"
  GF_BENCH_GIF=$gif "$build/bin/palettereg_gif_bench" --benchmark_format=csv 2>/dev/null >"$work/$name.csv"
  grep -q 'BM_SamePixels.*disagree' "$work/$name.csv" && { echo "DecodeGif and giflib disagree on $name.gif"; exit 1; }
  ours=$(awk -F, '$1 ~ /BM_DecodeGif/ { print $3 }' "$work/$name.csv")
  theirs=$(awk -F, '$1 ~ /BM_GiflibDecode/ { print $3 }' "$work/$name.csv")
  r=$(ratio "$ours" "$theirs")
  verdict=$(awk -v r="$r" 'BEGIN { exit !(r <= 1.5) }' && echo "meets" || echo "MISSES")
  printf 'DecodeGif %.1f ms, giflib %.1f ms: %sx giflib (target 1.5x: %s)\n' "$ours" "$theirs" "$r" "$verdict"
done
