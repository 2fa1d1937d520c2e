#!/usr/bin/env bash
# Runs the viewer on the sample database (the main job of `make run`).
#
#   scripts/run-viewer.sh BUILD_DIR [ARGS...]
#
# The viewer starts with the bundled half-life chart, zoomed out to the whole
# chart, its navigation window, and the nuclide selection window open over
# the imported nuclides. Without a display (no DISPLAY or WAYLAND_DISPLAY) it
# makes the same start on a virtual X display for a few seconds and saves
# its screenshot to BUILD_DIR/kestrova-screenshot.png. The last line says
# which data the database holds.
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(cd "${1:?usage: run-viewer.sh BUILD_DIR [ARGS...]}" && pwd)
shift
said=$(mktemp)
trap 'rm -f "$said"' EXIT
home=$(bash scripts/sample-home.sh "$build" 2> "$said") || { cat "$said" >&2; exit 1; }
# Six Zoom Outs (command 5) from the chart's 80-pixel boxes show the whole
# chart in the window; the navigation window and Zoom In go from there.
start=(--command 5 --command 5 --command 5 --command 5 --command 5 --command 5 --command 17
  "$PWD/data/chart/half-life.chr")
set +e
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display: the viewer starts on a virtual X display for a few seconds instead."
  shot="$build/kestrova-screenshot.png"
  KESTROVA_HOME="$home" bash scripts/with-xvfb.sh "$build/apps/kestrova/kestrova" "${start[@]}" \
    --quit-after-ms 4000 --screenshot "$shot" "$@"
else
  KESTROVA_HOME="$home" "$build/apps/kestrova/kestrova" "${start[@]}" "$@"
fi
rc=$?
set -e
grep '^sample database: ' "$said" || cat "$said"
exit "$rc"
