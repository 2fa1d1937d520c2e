#!/usr/bin/env bash
# Times `kestrova-cli import` of the whole shared ENSDF distribution into a
# store in a temporary directory (a first import, a replacing second one, and
# a replacing one with --sync), then runs the store benchmarks on that store
# (open and index every .enx file; open every catalogued nuclide through the
# store; build the yrast-slope chart over it against parsing every data set).
# The temporary store is removed at the end.
#   scripts/bench_store.sh [BUILD_DIR]      (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
src=../shared/data/ensdf/nndc-2023-11
cli=$build/apps/kestrova-cli/kestrova-cli
bench=$build/bench/kestrova_bench
if [ ! -d "$src" ]; then
  echo "bench_store: $src not found; nothing to measure" >&2
  exit 0
fi
tmp=$(mktemp -d "${TMPDIR:-/tmp}/kestrova-store.XXXXXX")
trap 'rm -rf "$tmp"' EXIT

for run in first replacing "replacing --sync"; do
  flags=""
  [ "$run" = "replacing --sync" ] && flags="--sync"
  start=$(date +%s.%N)
  "$cli" import "$src" --to "$tmp/root" $flags 2> "$tmp/import.log"
  end=$(date +%s.%N)
  tail -n 1 "$tmp/import.log"
  printf 'import (%s): %.2f s wall\n' "$run" "$(echo "$end - $start" | bc)"
done
printf 'tree: %s .enx files, %s\n' "$(find "$tmp/root/ensdf2/" -name '*.enx' | wc -l)" \
  "$(du -sh "$tmp/root/ensdf2/" | cut -f1)"

# Cold-ish and warm timing of reading the whole tree with the store code.
KESTROVA_STORE_ROOT="$tmp/root" "$bench" --benchmark_filter='^(Store|ChartBuild)'
