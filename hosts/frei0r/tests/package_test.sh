#!/usr/bin/env bash
# The Debian package: made with cpack, installable by apt-get, with Kdenlive's and Shotcut's
# files where they read them, and once unpacked under /usr FFmpeg finds the filter, gegl the GEGL
# operation, and zmosaic its module and its picture library, without any environment variable.
# The package is unpacked in a private mount namespace over /usr, so nothing on this machine
# changes and no real install is needed.
#   package_test.sh BUILD_DIR CPACK
set -euo pipefail
build=$1
cpack=$2
skip() { echo "SKIPPED: $*"; exit 77; }
for tool in ffmpeg gegl oiiotool pkg-config dpkg-deb apt-get unshare; do
  command -v "$tool" >/dev/null || skip "$tool is not installed"
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$cpack" --config "$build/CPackConfig.cmake" -G DEB -B "$work/package" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; exit 1; }
deb=$(echo "$work"/package/zirva-mosaic_*_*.deb)
[ -f "$deb" ] || { echo "cpack made no zirva-mosaic_*.deb"; ls "$work/package"; exit 1; }

# Every dependency the package names is one apt can satisfy.
apt-get install -s "$deb" >"$work/apt.log" 2>&1 || { cat "$work/apt.log"; exit 1; }
grep -q '^Inst zirva-mosaic ' "$work/apt.log" || { cat "$work/apt.log"; exit 1; }

dpkg-deb -x "$deb" "$work/root"
for f in usr/lib/frei0r-1/zirva_mosaic.so usr/lib/zirva-mosaic/ZirvaMosaic.so usr/bin/zmosaic \
  usr/lib/zirva-mosaic/zmosaic_pictures.so usr/share/kdenlive/effects/frei0r_zirva_mosaic.xml \
  usr/share/shotcut/qml/filters/zirva_mosaic/meta.qml usr/share/shotcut/qml/filters/zirva_mosaic/ui.qml \
  "$(pkg-config --variable=pluginsdir gegl-0.4)/zirva-mosaic.so"; do
  [ -e "$work/root/$f" ] || { echo "the package has no /$f"; exit 1; }
done
# The filter carries the effect: the frei0r folder, which every frei0r host scans, holds it alone.
[ "$(ls "$work/root/usr/lib/frei0r-1")" = zirva_mosaic.so ] ||
  { echo "/usr/lib/frei0r-1 holds more than the filter:"; ls "$work/root/usr/lib/frei0r-1"; exit 1; }

ffmpeg -hide_banner -nostdin -loglevel error -f lavfi -i testsrc2=size=96x64 -frames:v 1 -pix_fmt rgba \
  "$work/in.png"
cat >"$work/run.sh" <<SCRIPT
set -e
mount -t overlay overlay -o lowerdir=$work/root/usr:/usr /usr
cd $work
env -i PATH=/usr/bin:/bin ffmpeg -hide_banner -nostdin -loglevel error -i in.png \
  -vf 'frei0r=zirva_mosaic:1|0.25|0.75' -f rawvideo -pix_fmt rgba ffmpeg.rgba
env -i PATH=/usr/bin:/bin zmosaic render in.png zmosaic.png -q --grid-geometry hex --grid-center 24,48
env -i PATH=/usr/bin:/bin HOME=$work gegl in.png -o gegl.png -- zirva:mosaic grid-geometry=hex grid-center-y=0.75 \
  grid-center-x=0.25 2>gegl.log || { cat gegl.log; exit 1; }
SCRIPT
namespace=(unshare -m)
[ "$(id -u)" -eq 0 ] || namespace=(unshare -rm)
"${namespace[@]}" true 2>/dev/null || skip "no private mount namespace here (${namespace[*]})"
"${namespace[@]}" sh "$work/run.sh"
ffmpeg -hide_banner -nostdin -loglevel error -i "$work/zmosaic.png" -f rawvideo -pix_fmt rgba "$work/zmosaic.rgba"
# gegl writes PNG at 16 bits, which OpenImageIO brings back to 8 exactly (ffmpeg rounds some
# values otherwise).
oiiotool -iconfig oiio:UnassociatedAlpha 1 "$work/gegl.png" -d uint8 -o "$work/gegl8.png"
ffmpeg -hide_banner -nostdin -loglevel error -i "$work/gegl8.png" -f rawvideo -pix_fmt rgba "$work/gegl.rgba"
cmp "$work/ffmpeg.rgba" "$work/zmosaic.rgba"
cmp "$work/gegl.rgba" "$work/zmosaic.rgba"
echo "the package installs; ffmpeg and gegl render the effect as zmosaic does"
