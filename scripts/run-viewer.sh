#!/usr/bin/env bash
# Runs the viewer on the sample database (the main job of `make run`).
#
#   scripts/run-viewer.sh BUILD_DIR [ARGS...]
#
# The viewer starts with the bundled half-life chart, zoomed out to the whole
# chart, its navigation window, and the nuclide selection window open over
# the imported nuclides. Without a display (no DISPLAY or WAYLAND_DISPLAY) it runs the
# Xvfb smoke run instead and says where its screenshot is.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:?usage: run-viewer.sh BUILD_DIR [ARGS...]}
shift
home=$(bash scripts/sample-home.sh "$build")
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display: running the viewer under Xvfb for a moment instead."
  exec bash scripts/xvfb-smoke.sh "$build" "$build/kestrova-screenshot.png"
fi
# Six Zoom Outs (command 5) from the chart's 80-pixel boxes show the whole
# chart in the window; the navigation window and Zoom In go from there.
KESTROVA_HOME="$home" exec "$build/apps/kestrova/kestrova" --command 5 --command 5 --command 5 --command 5 \
  --command 5 --command 5 --command 17 "$PWD/data/chart/half-life.chr" "$@"
