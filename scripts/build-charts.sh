#!/usr/bin/env bash
# Builds the CHART sections of the bundled charts (data/chart/*.chr): the
# charts over the chart database alone, and the recipes over the whole shared
# ENSDF distribution, imported into a temporary store. Each chart keeps its
# own title, INIT and BUILD text; only its CHART section is replaced.
# tests/chart/chart_build_real_data_test.cpp checks that they are what the
# build gives.
#   scripts/build-charts.sh [BUILD_DIR]      (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
src=../shared/data/ensdf/nndc-2023-11
cli=$build/apps/kestrova-cli/kestrova-cli
if [ ! -d "$src" ]; then
  echo "build-charts: $src not found" >&2
  exit 1
fi
tmp=$(mktemp -d "${TMPDIR:-/tmp}/kestrova-charts.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
"$cli" import "$src" --to "$tmp/db" 2> "$tmp/import.log" || { cat "$tmp/import.log" >&2; exit 1; }
for chart in data/chart/*.chr; do
  name=$(basename "$chart")
  # The recipe as written, without its CHART section: the nuclides come from
  # the chart database as it is now.
  sed '/^CHART:$/,$d' "$chart" > "$tmp/recipe-$name"
  "$cli" chart "$tmp/recipe-$name" --db-dir data/chart --build --db "$tmp/db" --save "$tmp/$name"
  # The recipe as written, then the built CHART section.
  cp "$tmp/recipe-$name" "$tmp/$name.new"
  sed -n '/^CHART:$/,$p' "$tmp/$name" >> "$tmp/$name.new"
  mv "$tmp/$name.new" "$chart"
  printf '%s: %s bytes\n' "$chart" "$(wc -c < "$chart")"
done
