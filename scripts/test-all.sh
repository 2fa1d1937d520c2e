#!/usr/bin/env bash
# Builds and runs every test: the unit and data tests, the same tests under
# AddressSanitizer and UndefinedBehaviorSanitizer, and a short fuzzing smoke.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${JOBS:-2}

echo "== fuzz smoke"
bash scripts/fuzz.sh "${FUZZ_SECONDS:-30}"

echo "== sanitizer build"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKESTROVA_SANITIZE=ON -DKESTROVA_BENCH=OFF \
  -DCMAKE_CXX_FLAGS="-O1"
cmake --build build-asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-asan --output-on-failure -j "$jobs"

echo "== release build"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$jobs"
./build/apps/kestrova-cli/kestrova-cli dump data/sample/ensdf.060 > /dev/null
ctest --test-dir build --output-on-failure -j "$jobs"
