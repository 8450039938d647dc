#!/usr/bin/env bash
# lintian on the Debian package cpack makes reports no error and no warning at its default
# level; its notes (information, pedantic) are shown but do not fail.
#   lintian_test.sh BUILD_DIR CPACK
set -euo pipefail
build=$1
cpack=$2
command -v lintian >/dev/null || { echo "SKIPPED: lintian is not installed"; exit 77; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$cpack" --config "$build/CPackConfig.cmake" -G DEB -B "$work" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; exit 1; }
deb=$(echo "$work"/zirva-mosaic_*_*.deb)
[ -f "$deb" ] || { echo "cpack made no zirva-mosaic_*.deb"; ls "$work"; exit 1; }

# lintian refuses to run as root unless told that it may.
lintian --allow-root --tag-display-limit 0 "$deb" >"$work/lintian.log" 2>&1 || true
cat "$work/lintian.log"
if grep -E '^[EW]: ' "$work/lintian.log" >/dev/null; then
  echo "lintian reports errors or warnings on $(basename "$deb")"
  exit 1
fi
echo "lintian reports no error and no warning on $(basename "$deb")"
