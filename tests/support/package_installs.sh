#!/usr/bin/env bash
# Builds the Debian package from the build tree, installs it into a scratch root and starts its programs.
# Usage: package_installs.sh BUILD_DIR VERSION
set -euo pipefail
build=$1
version=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# (gzip: the test build's programs are large, and xz would spend a minute on them)
if ! cpack --config "$build/CPackConfig.cmake" -B "$work/out" -D CPACK_DEBIAN_COMPRESSION_TYPE=gzip >"$work/cpack.log" 2>&1; then
  cat "$work/cpack.log" >&2
  exit 1
fi
deb=$(ls "$work"/out/*.deb)
echo "package: $(basename "$deb")"
depends=$(dpkg-deb -f "$deb" Depends)
for needed in libqt6core6 libqt6quick6 qml6-module-qtquick-controls; do
  grep -q "$needed" <<<"$depends" || { echo "Depends lacks $needed: $depends" >&2; exit 1; }
done

dpkg-deb -x "$deb" "$work/root"
recommends=$(dpkg-deb -f "$deb" Recommends)
grep -q "fonts-noto-core" <<<"$recommends" || { echo "Recommends lacks a Devanagari font: $recommends" >&2; exit 1; }

for file in usr/bin/corvane-sync usr/bin/corvane-sync-cli usr/bin/corvane-tally \
            usr/share/applications/corvane-sync.desktop usr/share/icons/hicolor/scalable/apps/corvane-sync.svg \
            usr/share/metainfo/com.corvane.sync.metainfo.xml \
            usr/share/man/man1/corvane-sync.1 usr/share/man/man1/corvane-sync-cli.1 usr/share/man/man1/corvane-tally.1; do
  [ -e "$work/root/$file" ] || { echo "missing from the package: $file" >&2; exit 1; }
done
desktop-file-validate "$work/root/usr/share/applications/corvane-sync.desktop"
appstreamcli validate --no-net --strict "$work/root/usr/share/metainfo/com.corvane.sync.metainfo.xml"
# The description names the desktop entry that is installed, and the release the programs say they are.
grep -q "<launchable type=\"desktop-id\">corvane-sync.desktop</launchable>" \
  "$work/root/usr/share/metainfo/com.corvane.sync.metainfo.xml"
grep -q "<release version=\"$version\"" "$work/root/usr/share/metainfo/com.corvane.sync.metainfo.xml" \
  || { echo "the metainfo lacks release $version" >&2; exit 1; }

# Each manual page formats without a warning and describes its program's options.
for program in corvane-sync corvane-sync-cli corvane-tally; do
  page="$work/root/usr/share/man/man1/$program.1"
  warnings=$(groff -man -ww -z "$page" 2>&1)
  [ -z "$warnings" ] || { echo "$program.1: $warnings" >&2; exit 1; }
  text=$(MANWIDTH=100 man -l "$page" 2>/dev/null)
  for option in --help --version; do
    grep -q -- "$option" <<<"$text" || { echo "$program.1 does not describe $option" >&2; exit 1; }
  done
  grep -q "Corvane Sync $version" "$page" || { echo "$program.1 is not of version $version" >&2; exit 1; }
done

out=$("$work/root/usr/bin/corvane-sync" --version)
[ "$out" = "corvane-sync $version" ] || { echo "corvane-sync --version said: $out" >&2; exit 1; }
"$work/root/usr/bin/corvane-tally" --help | grep -q "corvane-tally --port N" \
  || { echo "corvane-tally --help said something else" >&2; exit 1; }
"$work/root/usr/bin/corvane-sync-cli" --help | grep -q "corvane-sync-cli to-tally" \
  || { echo "corvane-sync-cli --help said something else" >&2; exit 1; }
echo "installed and started"
