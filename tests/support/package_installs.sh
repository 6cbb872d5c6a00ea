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
for file in usr/bin/corvane-sync usr/bin/corvane-sync-cli usr/bin/corvane-tally \
            usr/share/applications/corvane-sync.desktop usr/share/icons/hicolor/scalable/apps/corvane-sync.svg; do
  [ -e "$work/root/$file" ] || { echo "missing from the package: $file" >&2; exit 1; }
done
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$work/root/usr/share/applications/corvane-sync.desktop"
fi

out=$("$work/root/usr/bin/corvane-sync" --version)
[ "$out" = "corvane-sync $version" ] || { echo "corvane-sync --version said: $out" >&2; exit 1; }
"$work/root/usr/bin/corvane-tally" --help | grep -q "corvane-tally --port N" \
  || { echo "corvane-tally --help said something else" >&2; exit 1; }
"$work/root/usr/bin/corvane-sync-cli" --help | grep -q "corvane-sync-cli to-tally" \
  || { echo "corvane-sync-cli --help said something else" >&2; exit 1; }
echo "installed and started"
