#!/usr/bin/env bash
# Builds the Debian package of a release build directory and checks it with
# the platform's own tools: its name, control fields and contents; the
# desktop entry, the AppStream metainfo and the file types; then it unpacks
# the package into a temporary root and runs the installed programs from
# there with a clean HOME: both programs' --version, kestrova-cli check over
# the installed sample, and the viewer offscreen, once on its start page and
# once opening the sample database, with a screenshot of each.
#
#   scripts/package-test.sh BUILD_DIR
#
# Exits 77 (skipped) when dpkg-deb is missing. The screenshots are kept as
# BUILD_DIR/package-start-page.png and BUILD_DIR/package-sample.png.
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(cd "${1:?usage: package-test.sh BUILD_DIR}" && pwd)

for tool in dpkg-deb dpkg-shlibdeps cpack; do
  if ! command -v "$tool" > /dev/null; then
    echo "package-test: skipped: $tool is not installed (scripts/install-deps.sh installs it)"
    exit 77
  fi
done
for tool in desktop-file-validate appstreamcli xmllint update-mime-database help2man rsvg-convert; do
  command -v "$tool" > /dev/null || { echo "package-test: $tool is missing: run scripts/install-deps.sh" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "package-test: $*" >&2; exit 1; }

version=$(sed -n 's/.*kVersionText = "\([0-9.]*\)".*/\1/p' src/common/version.hpp)
arch=$(dpkg --print-architecture)
[ -n "$version" ] || fail "no version in src/common/version.hpp"

# The package, as `make package` makes it (the build directory is built already).
cpack -G DEB -B "$work/out" --config "$build/CPackConfig.cmake" > "$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log" >&2; fail "cpack failed"; }
deb="$work/out/kestrova_${version}_${arch}.deb"
[ -f "$deb" ] || { ls "$work/out" >&2; fail "no kestrova_${version}_${arch}.deb"; }
echo "package: $(basename "$deb"), $(stat -c %s "$deb") bytes"

# Control fields: the version set in one place, dependencies from dpkg-shlibdeps.
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = kestrova ] || fail "Package is $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version is $(field Version), not $version"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture is $(field Architecture)"
depends=$(field Depends)
for lib in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6 libqt6svg6 qt6-qpa-plugins; do
  sed 's/ ([^)]*)//g; s/ *[|,] */\n/g' <<< "$depends" | grep -qxF "$lib" || fail "Depends lacks $lib: $depends"
done
echo "Depends: $depends"

# Contents.
dpkg-deb -c "$deb" | awk '{print $6}' | sed 's#^\./#/#' > "$work/contents"
expected=(
  /usr/bin/kestrova /usr/bin/kestrova-cli
  /usr/share/kestrova/chart/half-life.chr /usr/share/kestrova/chart/nerith.dat /usr/share/kestrova/chart/nerith.dcy
  /usr/share/kestrova/sample/PROVENANCE.md
  /usr/share/applications/kestrova.desktop
  /usr/share/metainfo/org.kestrova.Kestrova.metainfo.xml
  /usr/share/mime/packages/kestrova.xml
  /usr/share/man/man1/kestrova.1.gz /usr/share/man/man1/kestrova-cli.1.gz
  /usr/share/bash-completion/completions/kestrova-cli
  /usr/share/icons/hicolor/scalable/apps/kestrova.svg
)
for f in data/sample/ensdf.*; do expected+=("/usr/share/kestrova/sample/${f##*/}"); done
for icon in apps/kestrova mimetypes/application-x-ensdf mimetypes/application-x-kestrova-chart \
  mimetypes/application-x-kestrova-bandplot; do
  expected+=("/usr/share/icons/hicolor/scalable/$icon.svg")
  for size in 16 32 48 64 128 256; do expected+=("/usr/share/icons/hicolor/${size}x${size}/$icon.png"); done
done
for f in "${expected[@]}"; do grep -qxF "$f" "$work/contents" || fail "the package lacks $f"; done
if grep -Ev '^/usr/(bin|share)/' "$work/contents" | grep -v '/$' | grep -q .; then
  fail "files outside /usr/bin and /usr/share: $(grep -Ev '^/usr/(bin|share)/' "$work/contents" | grep -v '/$')"
fi
echo "contents: $(grep -vc '/$' "$work/contents") files"

root="$work/root"
dpkg -x "$deb" "$root"
share="$root/usr/share"
# The sample is the checkout's, byte for byte.
for f in data/sample/*; do cmp -s "$f" "$share/kestrova/sample/${f##*/}" || fail "installed ${f##*/} differs"; done

# The platform's validators.
# Hints pass (the entry names two main categories, Science and Education, on purpose).
said=$(desktop-file-validate "$share/applications/kestrova.desktop") || { echo "$said" >&2; fail "desktop-file-validate"; }
if grep -v ': hint: ' <<< "$said" | grep -q .; then echo "$said" >&2; fail "desktop-file-validate complains"; fi
appstreamcli validate --no-net "$share/metainfo/org.kestrova.Kestrova.metainfo.xml" ||
  fail "appstreamcli validate"
xmllint --noout "$share/mime/packages/kestrova.xml" || fail "xmllint"
mkdir -p "$work/mime/packages"
cp "$share/mime/packages/kestrova.xml" "$work/mime/packages/"
XDG_DATA_HOME="$work" update-mime-database "$work/mime" 2> "$work/mime.log" || { cat "$work/mime.log" >&2; fail "update-mime-database"; }
[ ! -s "$work/mime.log" ] || { cat "$work/mime.log" >&2; fail "update-mime-database complains"; }
for type in x-ensdf x-kestrova-chart x-kestrova-bandplot; do
  [ -f "$work/mime/application/$type.xml" ] || fail "update-mime-database made no application/$type"
done
grep -q 'application/x-ensdf' "$work/mime/magic" || fail "no content rule for ENSDF files"
for page in kestrova kestrova-cli; do
  zcat "$share/man/man1/$page.1.gz" | grep -q '^\.TH' || fail "$page.1 is no manual page"
  zcat "$share/man/man1/$page.1.gz" | grep -q "$version" || fail "$page.1 does not give the version"
done
zcat "$share/man/man1/kestrova-cli.1.gz" | grep -q 'import' || fail "kestrova-cli.1 lacks the subcommands"
bash -n "$share/bash-completion/completions/kestrova-cli" || fail "the completion script does not parse"

# The installed programs, with a clean HOME, run from an empty directory:
# nothing may be written there, nor into the installed tree.
home="$work/home"
mkdir -p "$home" "$work/cwd" "$work/xdg"
chmod 700 "$work/xdg"
(cd "$root" && find . -printf '%p %s %T@\n' | sort) > "$work/tree-before"
run() {
  (cd "$work/cwd" && env -i HOME="$home" PATH="$root/usr/bin:/usr/bin:/bin" XDG_RUNTIME_DIR="$work/xdg" \
    LANG=C.UTF-8 QT_QPA_PLATFORM=offscreen "$@")
}
[ "$(run kestrova-cli --version)" = "kestrova-cli $version" ] || fail "kestrova-cli --version: $(run kestrova-cli --version)"
[ "$(run kestrova --version)" = "kestrova $version" ] || fail "kestrova --version: $(run kestrova --version)"
run kestrova-cli check "$share/kestrova/sample" > "$work/check.txt" 2>&1 || { cat "$work/check.txt" >&2; fail "kestrova-cli check"; }
echo "check: $(tail -1 "$work/check.txt")"

# The completion offers the subcommands and a subcommand's options.
words=$(run bash -c "source '$share/bash-completion/completions/kestrova-cli' 2> /dev/null; \
  _kestrova_cli_help_words Subcommands kestrova-cli; _kestrova_cli_help_words Options kestrova-cli import")
for w in check import chart --to --replace; do grep -qxF -- "$w" <<< "$words" || fail "completion lacks $w"; done

# First start: the start page.
shot="$build/package-start-page.png"
rm -f "$shot"
run timeout 60 kestrova --report-startup --quit-after-ms 1500 --screenshot "$shot" > "$work/viewer.txt" 2>&1 ||
  { cat "$work/viewer.txt" >&2; fail "the installed viewer ended with an error"; }
[ -s "$shot" ] || fail "no screenshot of the start page"
[ -d "$home/.config/kestrova" ] || fail "no settings folder \$HOME/.config/kestrova"
echo "start page: $shot"

# Open the sample database: imported into the user's data folder.
shot="$build/package-sample.png"
rm -f "$shot"
run timeout 120 kestrova --command 412 --quit-after-ms 3000 --screenshot "$shot" > "$work/viewer.txt" 2>&1 ||
  { cat "$work/viewer.txt" >&2; fail "the installed viewer ended with an error opening the sample"; }
[ -s "$home/.local/share/kestrova/sample-db/catalog.log" ] || fail "the sample was not imported into \$HOME/.local/share/kestrova"
grep -q "^CatalogDir=$home/.local/share/kestrova/sample-db\$" "$home/.config/kestrova/kestrova.ini" ||
  fail "the sample database is not the chosen local database"
echo "sample: $(find "$home/.local/share/kestrova/sample-db" -name '*.enx' | wc -l) nuclide files, $shot"

[ -z "$(ls -A "$work/cwd")" ] || fail "files written in the current directory: $(ls -A "$work/cwd")"
(cd "$root" && find . -printf '%p %s %T@\n' | sort) > "$work/tree-after"
cmp -s "$work/tree-before" "$work/tree-after" || fail "the installed tree changed: $(diff "$work/tree-before" "$work/tree-after" | head)"
echo "package-test: ok"
