#!/usr/bin/env bash
# Starts the viewer on the sample database on a virtual X display, lets it
# open a nuclide file and the nuclide selection window, takes a screenshot,
# and checks that it closes cleanly. Takes a few seconds.
#
#   scripts/xvfb-smoke.sh BUILD_DIR [SCREENSHOT.png]
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(cd "${1:?usage: xvfb-smoke.sh BUILD_DIR [SCREENSHOT.png]}" && pwd)
shot=${2:-}
viewer="$build/apps/kestrova/kestrova"

work=$(mktemp -d)
xvfb_pid=""
cleanup() {
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

# A private copy of the sample application directory: this run's settings stay here.
sample_home=$(bash scripts/sample-home.sh "$build")
mkdir -p "$work/home" "$work/xdg"
chmod 700 "$work/xdg"
cp "$sample_home/kestrova.ini" "$work/home/"
[ -n "$shot" ] || shot="$work/screenshot.png"

display=""
for n in $(seq 99 130); do
  if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then display=":$n"; break; fi
done
[ -n "$display" ] || { echo "xvfb-smoke: no free display number" >&2; exit 1; }
Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp > "$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 1 100); do
  [ -e "/tmp/.X11-unix/X${display#:}" ] && break
  kill -0 "$xvfb_pid" 2>/dev/null || { cat "$work/xvfb.log" >&2; exit 1; }
  sleep 0.05
done

# sed reads to the end: head would leave sort to die of SIGPIPE on a whole distribution.
enx=$(find "$build/sample-db/ensdf2/" -name '*.enx' | sort | sed -n 1p)
set +e
env -u QT_QPA_PLATFORM DISPLAY="$display" XDG_RUNTIME_DIR="$work/xdg" KESTROVA_HOME="$work/home" \
  timeout 60 "$viewer" --report-startup --command 17 --quit-after-ms 1500 --screenshot "$shot" "$enx" \
  > "$work/out.txt" 2> "$work/err.txt"
rc=$?
set -e
cat "$work/out.txt"
if [ "$rc" -ne 0 ]; then
  echo "xvfb-smoke: the viewer ended with $rc" >&2
  cat "$work/err.txt" >&2
  exit 1
fi
grep -q '^startup-ms ' "$work/out.txt" || { echo "xvfb-smoke: the main window never showed" >&2; exit 1; }
[ -s "$shot" ] || { echo "xvfb-smoke: no screenshot" >&2; exit 1; }
grep -q "^File1=$enx\$" "$work/home/kestrova.ini" || { echo "xvfb-smoke: $enx is not in the recent files" >&2; exit 1; }
echo "xvfb-smoke: ok"
