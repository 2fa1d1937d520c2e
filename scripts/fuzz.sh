#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each over its kept corpus
# for the given number of seconds (default 30).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-30}
CXX=clang++ CC=clang cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKESTROVA_FUZZ=ON -DKESTROVA_TESTS=OFF -DKESTROVA_BENCH=OFF > /dev/null
cmake --build build-fuzz -j "${JOBS:-2}" --target fuzz_ensdf fuzz_text fuzz_nsr fuzz_chart fuzz_chart_view fuzz_remote
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# New inputs go to a scratch folder; the kept corpus is only read.
for target in ensdf text nsr chart chart_view remote; do
  mkdir -p "$work/$target"
  echo "fuzz_$target:"
  ./build-fuzz/fuzz/fuzz_$target -max_total_time="$seconds" -max_len=4096 -timeout=10 \
    -artifact_prefix="$work/$target/" "$work/$target" fuzz/corpus/$target 2>&1 | tail -n 1
done
