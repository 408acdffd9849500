#!/usr/bin/env bash
# Builds the Debian package from a finished build, unpacks it into a
# temporary root and checks its files, its control data, the desktop entry,
# the documents (copyright, changelog, manual pages, AppStream metadata,
# bash completion), that the installed calyx-cli runs, and that lintian
# finds nothing but the overridden tags.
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
recommends="$(dpkg-deb -f "$deb" Recommends)"
[[ "$recommends" == *qt6-wayland* ]] || fail "the Wayland platform plugin is not recommended: $recommends"
[[ "$recommends" == *qt6-translations-l10n* ]] || fail "Qt's translations not recommended: $recommends"

for f in usr/bin/calyx-cli usr/bin/calyx-sim \
         usr/share/calyx/example/types/kite3g/assembly.xml \
         usr/share/calyx/example/types/kite3g/kite3g.xml \
         usr/share/calyx/example/types/kite3g/cncapp-1.1.bin \
         usr/share/calyx/example/types/moth2/assembly.xml \
         usr/share/calyx/example/types/kite3d/assembly.xml; do
  [ -e "$root/$f" ] || fail "missing $f"
done
[ -x "$root/usr/bin/calyx-cli" ] || fail "calyx-cli not executable"

# The udev rule file the doctor points to: comments and a template line
# only, until the modules' USB IDs are fixed.
rules="$root/usr/lib/udev/rules.d/60-calyx.rules"
[ -f "$rules" ] || fail "no udev rule file"
if grep -Eq '^([^#[:space:]]|[[:space:]]+[^[:space:]])' "$rules"; then
  fail "the udev rule file holds an active rule"
fi
grep -q 'ID_MM_DEVICE_IGNORE' "$rules" || fail "the udev rule file does not name ID_MM_DEVICE_IGNORE"
grep -q 'calyx-cli doctor --udev-rule' "$rules" || fail "the udev rule file does not say how to make the rule"

# Nothing of the build or the tests goes into the package.
if dpkg-deb -c "$deb" | grep -E '_test|/tests/|gtest|\.a$|calyx_demo_firmware'; then
  fail "build or test files in the package"
fi

# The GUI, its menu entry and icons come with the GUI build.
if [ -e "$root/usr/bin/calyx" ]; then
  desktop="$root/usr/share/applications/local.orvex.calyx.desktop"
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

# Licence and changelog.
copyright="$root/usr/share/doc/calyx/copyright"
[ -f "$copyright" ] || fail "no copyright file"
head_line="$(sed -n 1p "$copyright")"
[ "$head_line" = "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" ] || fail "copyright is not machine-readable: $head_line"
grep -q '^License: Apache-2.0$' "$copyright" || fail "copyright does not name Apache-2.0"
changelog="$root/usr/share/doc/calyx/changelog.gz"
[ -f "$changelog" ] || fail "no changelog.gz"
gzip -dc "$changelog" > "$work/changelog" || fail "changelog.gz is not gzip"
changelog_version="$(dpkg-parsechangelog -l "$work/changelog" -S Version)" || fail "changelog does not parse"
package_version="$(dpkg-deb -f "$deb" Version)"
[ "$changelog_version" = "$package_version" ] || fail "changelog version $changelog_version, package $package_version"

# Manual pages: one per program, compressed, rendering without warnings.
page_text() {
  local page="$root/usr/share/man/man1/$1.1.gz" text warnings
  [ -f "$page" ] || fail "no manual page for $1"
  text="$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2> "$work/man-warnings")" || fail "man $1 fails"
  warnings="$(cat "$work/man-warnings")"
  [ -z "$warnings" ] || fail "man $1 warns: $warnings"
  printf '%s\n' "$text"
}
for program in "$root"/usr/bin/*; do
  name="$(basename "$program")"
  text="$(page_text "$name")"
  [[ "$text" == *NAME*"$name - "* ]] || fail "manual page of $name has no NAME line"
done

# Every option of a tool's --help is in its manual page.
options_covered() {
  local name="$1" help="$2" text option
  text="$(page_text "$name")"
  for option in $(grep -oE -- '--[a-z][a-z-]*' <<< "$help" | sort -u); do
    grep -qE -- "(^|[^a-z-])$option([^a-z-]|\$)" <<< "$text" || fail "manual page of $name lacks $option"
  done
}
options_covered calyx-cli "$help"
sim_help="$("$root/usr/bin/calyx-sim" --help)" || fail "calyx-sim --help exits with an error"
options_covered calyx-sim "$sim_help"

# calyx-cli's page: every command of --help with an example, the exit codes
# and the port pattern variable.
cli_page="$(page_text calyx-cli)"
commands="$(sed -n '/^Commands:/,/^$/p' <<< "$help" | grep -oE '^  [a-z]+' | tr -d ' ')"
[ -n "$commands" ] || fail "no commands in calyx-cli --help"
section() { sed -n "/^$1\$/,/^[A-Z][A-Z ]*\$/p" <<< "$cli_page"; }
command_section="$(section COMMANDS)"
for command in $commands; do
  grep -qE "^       $command( |\$)" <<< "$command_section" || fail "calyx-cli page does not describe $command"
  grep -qE "^ +calyx-cli( .*)? $command( |\$)" <<< "$command_section" || fail "calyx-cli page has no example of $command"
done
exit_section="$(section 'EXIT STATUS')"
for code in 0 1 2; do
  grep -qE "^       $code\$" <<< "$exit_section" || fail "calyx-cli page does not explain exit code $code"
done
environment_section="$(section ENVIRONMENT)"
[[ "$environment_section" == *CALYX_PORT_PATTERN* ]] || fail "calyx-cli page does not explain CALYX_PORT_PATTERN"

# AppStream metadata of the GUI, tied to its desktop entry.
if [ -e "$root/usr/bin/calyx" ]; then
  metainfo="$root/usr/share/metainfo/local.orvex.calyx.metainfo.xml"
  [ -f "$metainfo" ] || fail "no AppStream metadata"
  appstreamcli validate --no-net "$metainfo" > "$work/appstream.log" 2>&1 || { cat "$work/appstream.log" >&2; fail "AppStream metadata does not validate"; }
  # The tree as a software centre reads it: the metadata with its desktop entry.
  appstreamcli validate-tree --no-net "$root" > "$work/appstream-tree.log" 2>&1 || { cat "$work/appstream-tree.log" >&2; fail "AppStream metadata and desktop entry do not agree"; }
  grep -q '<launchable type="desktop-id">local.orvex.calyx.desktop</launchable>' "$metainfo" || fail "AppStream metadata does not launch the desktop entry"
fi

# bash completion, as bash-completion loads it.
completion="$root/usr/share/bash-completion/completions/calyx-cli"
[ -f "$completion" ] || fail "no bash completion for calyx-cli"
complete_words() {
  # shellcheck disable=SC1090,SC1091
  bash -c 'source /usr/share/bash-completion/bash_completion && source "$1" && shift &&
           COMP_WORDS=("$@") && COMP_CWORD=$(($# - 1)) && COMP_LINE="$*" && COMP_POINT=${#COMP_LINE} &&
           _calyx_cli calyx-cli "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}";
           printf "%s\n" "${COMPREPLY[@]}"' complete "$completion" "$@"
}
[ -f /usr/share/bash-completion/bash_completion ] || fail "bash-completion is not installed (scripts/install-deps)"
completion_case() {
  local expected="$1" got; shift
  got="$(complete_words "$@" | sort | tr '\n' ' ')"
  [ "$got" = "$expected " ] || fail "completing '$*': '$got', expected '$expected '"
}
completion_case "doctor" calyx-cli do
completion_case "get" calyx-cli --port 3 --json g
completion_case "manufacturing" calyx-cli --mode m
completion_case "3" calyx-cli --port 3
completion_case "--force" calyx-cli --port 3 update --f
completion_case "--serial --serial-number" calyx-cli identity --seri
completion_case "regs report revert" calyx-cli --base /tmp re
completion_case "--base --help --json --mode --port --ports --record --serial" calyx-cli --port 3 info --
completion_case "--dir" calyx-cli report --d
completion_case "fleet" calyx-cli fl
completion_case "apply check enforce list revert update" calyx-cli --port 3 fleet ""
completion_case "--skip-live" calyx-cli fleet enforce rack.ini --sk
completion_case "--defaults" calyx-cli --port 3 diff --def
completion_case "diff doctor" calyx-cli d
completion_case "--force" calyx-cli fleet update --f

# lintian: nothing but tags the package overrides, each with its reason.
command -v lintian > /dev/null || fail "lintian is not installed (scripts/install-deps)"
overrides="$root/usr/share/lintian/overrides/calyx"
if [ -e "$overrides" ]; then
  previous=""
  while IFS= read -r line; do
    if [ -n "$line" ] && [[ "$line" != \#* ]] && [[ "$previous" != \#* ]]; then
      fail "lintian override without a reason above it: $line"
    fi
    previous="$line"
  done < "$overrides"
fi
lintian_status=0
lintian_output="$(lintian --fail-on error,warning --tag-display-limit 0 "$deb" 2> "$work/lintian.err")" || lintian_status=$?
printf 'lintian: %s\n' "${lintian_output:-(nothing)}"
[ "$lintian_status" -eq 0 ] || { cat "$work/lintian.err" >&2; fail "lintian reports errors or warnings"; }
tags="$(grep -E '^[EW]: ' <<< "$lintian_output" || true)"
[ -z "$tags" ] || fail "lintian reports: $tags"

echo "package ok: $(basename "$deb")"
