#!/usr/bin/env bash
# Runs the Wayland session test on a headless weston of its own.
#   wayland_session.sh TEST_PROGRAM [SCREENSHOT.png]
# Exits 77 (skipped) when weston or Qt's Wayland platform plugin is missing.
set -euo pipefail
program="$1"
shot="${2:-}"
if ! command -v weston >/dev/null; then
  echo "weston is not installed (scripts/install-deps installs it): skipped"
  exit 77
fi
if ! compgen -G "/usr/lib/*/qt6/plugins/platforms/libqwayland-*.so" >/dev/null; then
  echo "Qt's Wayland platform plugin (qt6-wayland) is not installed: skipped"
  exit 77
fi

runtime="$(mktemp -d)"
chmod 700 "$runtime"
weston_pid=""
cleanup() {
  if [ -n "$weston_pid" ]; then kill "$weston_pid" 2>/dev/null || true; wait "$weston_pid" 2>/dev/null || true; fi
  rm -rf "$runtime"
}
trap cleanup EXIT

export XDG_RUNTIME_DIR="$runtime"
socket=calyx-test
# No fading of windows that open or close: the picture shows what is there.
cat >"$runtime/weston.ini" <<'INI'
[shell]
animation=none
close-animation=none
startup-animation=none
focus-animation=none
INI
# --debug lets weston-screenshooter take the picture.
weston --config="$runtime/weston.ini" --backend=headless-backend.so --socket="$socket" --width=1024 \
  --height=768 --use-pixman --idle-time=0 --debug --log="$runtime/weston.log" &
weston_pid=$!
# Waits (up to 60 s, for busy machines) until the compositor listens.
for _ in $(seq 600); do
  [ -S "$runtime/$socket" ] && break
  kill -0 "$weston_pid" 2>/dev/null || break
  sleep 0.1
done
if [ ! -S "$runtime/$socket" ]; then
  echo "weston did not start:" >&2
  cat "$runtime/weston.log" >&2 || true
  exit 1
fi

unset DISPLAY
# An absolute socket path: the tests give XDG_RUNTIME_DIR a folder of their own.
export WAYLAND_DISPLAY="$runtime/$socket" QT_QPA_PLATFORM=wayland QT_QPA_PLATFORMTHEME= LANG=C.UTF-8
# The headless backend has no seat (no keyboard or pointer), and Qt 6.4's
# Wayland input method support crashes on a popup without one; a desktop
# session always has a seat. No input method module here.
export QT_IM_MODULE=none
export CALYX_WAYLAND_SCREENSHOT="$shot"
status=0
# CALYX_TEST_WRAPPER runs the program under a debugger, e.g. "gdb -batch -ex run -ex bt --args".
${CALYX_TEST_WRAPPER:-} "$program" || status=$?
if [ "$status" -ne 0 ]; then
  echo "--- weston log" >&2
  cat "$runtime/weston.log" >&2 || true
fi
[ -z "$shot" ] || [ "$status" -ne 0 ] || echo "Screenshot: $shot"
exit "$status"
