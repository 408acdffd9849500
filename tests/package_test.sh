#!/usr/bin/env bash
# Builds the Debian package from a finished build, unpacks it into a
# temporary root and checks its files, its control data, the desktop entry
# and that the installed calyx-cli runs.
set -euo pipefail
build="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cpack --config "$build/CPackConfig.cmake" -B "$work/out" > "$work/cpack.log" 2>&1 || { cat "$work/cpack.log" >&2; fail "cpack"; }
deb="$(ls "$work"/out/*.deb)"
root="$work/root"
dpkg-deb -x "$deb" "$root"

[ "$(dpkg-deb -f "$deb" Package)" = calyx ] || fail "package name"
# Fields are read into variables first: a reader that stops at its first
# match would cut the writer short, and pipefail would count that as a failure.
description="$(dpkg-deb -f "$deb" Description)"
[[ "$description" == *"video converter"* ]] || fail "description: $description"
depends="$(dpkg-deb -f "$deb" Depends)"
echo "Depends: $depends"
[[ "$depends" == *libqt6core6* ]] || fail "no Qt dependency from shlibdeps: $depends"

for f in usr/bin/calyx-cli usr/bin/calyx-sim \
         usr/share/calyx/example/types/kite3g/assembly.xml \
         usr/share/calyx/example/types/kite3g/kite3g.xml \
         usr/share/calyx/example/types/kite3g/cncapp-1.1.bin \
         usr/share/calyx/example/types/moth2/assembly.xml \
         usr/share/calyx/example/types/kite3d/assembly.xml; do
  [ -e "$root/$f" ] || fail "missing $f"
done
[ -x "$root/usr/bin/calyx-cli" ] || fail "calyx-cli not executable"

# Nothing of the build or the tests goes into the package.
if dpkg-deb -c "$deb" | grep -E '_test|/tests/|gtest|\.a$|calyx_demo_firmware'; then
  fail "build or test files in the package"
fi

# The GUI, its menu entry and icons come with the GUI build.
if [ -e "$root/usr/bin/calyx" ]; then
  desktop="$root/usr/share/applications/calyx.desktop"
  [ -e "$desktop" ] || fail "no desktop entry"
  if command -v desktop-file-validate > /dev/null; then
    desktop-file-validate "$desktop" || fail "desktop entry does not validate"
  fi
  grep -q '^Exec=calyx$' "$desktop" || fail "desktop entry does not start calyx"
  grep -q '^Path=/usr/share/calyx/example$' "$desktop" || fail "desktop entry does not start in the example folder"
  for size in 16 32 48 64 128 256; do
    [ -s "$root/usr/share/icons/hicolor/${size}x${size}/apps/calyx.png" ] || fail "no ${size}x${size} icon"
  done
else
  echo "note: the GUI is not part of this build; no desktop entry to check"
fi

# The installed tool runs, and finds the example folder's module types.
help="$("$root/usr/bin/calyx-cli" --help)" || fail "calyx-cli --help exits with an error"
[[ "$help" == *doctor* ]] || fail "calyx-cli --help does not list doctor"
(cd "$root/usr/share/calyx/example" && CALYX_PORT_PATTERN="$work/none/ttyACM%1" "$root/usr/bin/calyx-cli" --json doctor > "$work/doctor.json") || true
grep -q '"typeName": "KITE-3G"' "$work/doctor.json" || fail "calyx-cli doctor in the example folder: $(cat "$work/doctor.json")"
echo "package ok: $(basename "$deb")"
