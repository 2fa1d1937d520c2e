#!/usr/bin/env bash
# Prepares the sample database and an application directory that uses it.
#
#   scripts/sample-home.sh BUILD_DIR
#
# Imports the whole ENSDF distribution ../shared/data/ensdf/nndc-2023-11 when
# it is beside the checkout (KESTROVA_ENSDF=DIR names another folder of ENSDF
# files; KESTROVA_ENSDF=sample forces the bundled sample), else the bundled
# sample data/sample/ensdf.* (whole mass-chain files of the same
# distribution), with kestrova-cli into BUILD_DIR/sample-db
# (replacing what an earlier run put there) and writes BUILD_DIR/sample-home/kestrova.ini choosing that database as the
# local source ("ENSDF DATABASE": CatalogDir, UseInternetDB=no), with the
# reference files built from the files it imported (replacing an earlier
# index) in BUILD_DIR/sample-nsr as the
# local references ("NSR DATABASE": NSRDir, UseInternetNSR=no), and chart
# windows maximized ("Chart": Maximized=yes) so the whole chart shows. A settings
# file that already names this database is left as it is. Prints the
# application directory.
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(cd "${1:?usage: sample-home.sh BUILD_DIR}" && pwd)
cli="$build/apps/kestrova-cli/kestrova-cli"
db="$build/sample-db"
home="$build/sample-home"

distribution=${KESTROVA_ENSDF:-../shared/data/ensdf/nndc-2023-11}
if [ "$distribution" != sample ] && [ -d "$distribution" ]; then
  sources=("$distribution")
  what="the whole distribution $distribution"
else
  sources=(data/sample/ensdf.*)
  what="the bundled sample data/sample (ENSDF 2023-11, A=60 111 137 152 156 237 241)"
fi
if ! log=$("$cli" import "${sources[@]}" --to "$db" --replace 2>&1); then
  echo "$log" >&2
  exit 1
fi
# Which data the viewer shows, on stderr so that stdout stays the directory.
echo "sample database: $what: ${log##*$'\n'}" >&2
# The references of what was imported, in a fresh folder: year files of an
# earlier, smaller import must not linger.
nsr="$build/sample-nsr"
rm -rf "$nsr"
if ! log=$("$cli" nsr-index --out "$nsr" --ensdf "${sources[@]}" 2>&1); then
  echo "$log" >&2
  exit 1
fi
mkdir -p "$home"
ini="$home/kestrova.ini"
if ! grep -qxF "CatalogDir=$db" "$ini" 2>/dev/null; then
  cat > "$ini" <<INI
[ENSDF DATABASE]
CatalogDir=$db
UseInternetDB=no
[NSR DATABASE]
NSRDir=$nsr
UseInternetNSR=no
[Chart]
Maximized=yes
INI
fi
echo "$home"
