#!/usr/bin/env bash
# Measures the viewer's start-up to a shown main window.
#
#   scripts/startup-time.sh BUILD_DIR [RUNS]
#
# Each run starts the viewer on the sample database with a nuclide file on
# its command line, and the viewer prints the time from its start to the
# first show of the main window; the wall time of the whole run (until it
# has closed again) is printed beside it. Runs offscreen unless DISPLAY is set.
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(cd "${1:?usage: startup-time.sh BUILD_DIR [RUNS]}" && pwd)
runs=${2:-5}
home=$(bash scripts/sample-home.sh "$build")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home" "$work/xdg"
chmod 700 "$work/xdg"
cp "$home/kestrova.ini" "$work/home/"
# sed reads to the end: head would leave sort to die of SIGPIPE on a whole distribution.
enx=$(find "$build/sample-db/ensdf2/" -name '*.enx' | sort | sed -n 1p)
platform=${QT_QPA_PLATFORM:-}
[ -n "${DISPLAY:-}" ] || platform=offscreen

times=()
for i in $(seq 1 "$runs"); do
  start=$(date +%s%N)
  out=$(QT_QPA_PLATFORM="$platform" XDG_RUNTIME_DIR="$work/xdg" KESTROVA_HOME="$work/home" \
        "$build/apps/kestrova/kestrova" --report-startup --quit-after-ms 0 "$enx" 2>/dev/null)
  end=$(date +%s%N)
  ms=$(echo "$out" | awk '/^startup-ms/ {print $2}')
  printf 'run %d: shown after %s ms (whole run %d ms)\n' "$i" "$ms" $(( (end - start) / 1000000 ))
  times+=("$ms")
done
printf '%s\n' "${times[@]}" | sort -n | awk '{a[NR]=$1} END {printf "median: %s ms over %d runs\n", a[int((NR+1)/2)], NR}'
