#!/usr/bin/env bash
# Builds the Debian packages from a built tree and checks them:
#   test_packages.sh BUILD_DIR
# both packages build; their contents, dependencies and maintainer files are
# in place; lintian finds no error; the desk unpacked into a scratch root
# answers --help without a display, starts offscreen and stops on SIGTERM.
# Exits 77 (skipped) where cpack or dpkg is missing.
set -euo pipefail

build="$(cd "$1" && pwd)"
for tool in cpack dpkg-deb dpkg-shlibdeps; do
  if ! command -v "$tool" >/dev/null; then
    echo "packaging: SKIPPED, $tool is missing (Debian packages dpkg-dev and cmake)"
    exit 77
  fi
done

work="$(mktemp -d "${TMPDIR:-/tmp}/orvane-packaging.XXXXXX")"
desk_pid=
cleanup() {
  if [ -n "$desk_pid" ] && kill -0 "$desk_pid" 2>/dev/null; then kill -KILL "$desk_pid"; fi
  rm -rf "$work"
}
trap cleanup EXIT

failures=0
fail() {
  echo "packaging: FAILED: $*"
  failures=$((failures + 1))
}

echo "packaging: building the packages"
if ! cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/out" >"$work/cpack.log" 2>&1; then
  cat "$work/cpack.log"
  echo "packaging: FAILED: cpack"
  exit 1
fi
desk_deb=$(find "$work/out" -maxdepth 1 -name 'orvane-desk_*.deb')
planner_deb=$(find "$work/out" -maxdepth 1 -name 'orvane-planner_*.deb')
if [ -z "$desk_deb" ] || [ -z "$planner_deb" ]; then
  ls -l "$work/out"
  echo "packaging: FAILED: cpack did not make both packages"
  exit 1
fi

# Each path must be in the package, as a file (f) or a directory (d).
expect_files() {
  local deb=$1
  shift
  dpkg-deb -c "$deb" >"$work/contents"
  for entry in "$@"; do
    local kind=${entry%%:*} path=${entry#*:}
    local mode="-"
    [ "$kind" = d ] && mode="d"
    if ! grep -Eq "^${mode}[^ ]* root/root .* \\.${path}/?\$" "$work/contents"; then
      fail "$(basename "$deb") lacks $path"
    fi
  done
}
icons=()
for size in 16 22 24 32 48 64 128 256; do
  icons+=("f:/usr/share/icons/hicolor/${size}x${size}/apps/orvane-desk.png")
done
expect_files "$desk_deb" \
  f:/usr/bin/orvane-desk \
  f:/usr/share/orvane-desk/RZSYS.DAT \
  f:/usr/share/applications/orvane-desk.desktop \
  f:/usr/share/icons/hicolor/scalable/apps/orvane-desk.svg \
  "${icons[@]}" \
  f:/usr/share/man/man1/orvane-desk.1.gz \
  f:/usr/share/doc/orvane-desk/copyright \
  f:/usr/share/doc/orvane-desk/changelog.gz
expect_files "$planner_deb" \
  f:/usr/bin/orvane-planner \
  f:/lib/systemd/system/orvane-planner.service \
  f:/etc/default/orvane-planner \
  f:/usr/share/man/man1/orvane-planner.1.gz \
  f:/usr/share/doc/orvane-planner/copyright \
  f:/usr/share/doc/orvane-planner/changelog.gz
# Nothing else of the build tree (tests, tools, libraries) comes along.
for deb in "$desk_deb" "$planner_deb"; do
  if dpkg-deb -c "$deb" | grep -Eq '/(test_|bench_|rzsys|lib[^/]*\.a$)'; then
    fail "$(basename "$deb") carries files of the build tree"
  fi
done

# dpkg-shlibdeps found the Qt libraries; the plugins and the scripts' tools
# are named by hand.
depends_has() {
  local deb=$1 package=$2
  dpkg-deb -f "$deb" Depends | tr ',' '\n' | grep -Eq "^ *${package}( |$)" ||
    fail "$(basename "$deb") does not depend on $package: $(dpkg-deb -f "$deb" Depends)"
}
for p in libqt6widgets6 libqt6svg6 libqt6sql6 libqt6sql6-sqlite libc6; do depends_has "$desk_deb" "$p"; done
for p in libqt6network6 libqt6sql6 libqt6sql6-sqlite adduser; do depends_has "$planner_deb" "$p"; done
if dpkg-deb -f "$planner_deb" Depends | grep -q libqt6widgets6; then
  fail "orvane-planner depends on the Qt widgets"
fi
version=$(dpkg-deb -f "$desk_deb" Version)
[ "$version" = "$(dpkg-deb -f "$planner_deb" Version)" ] || fail "the packages' versions differ"

dpkg-deb -e "$planner_deb" "$work/control"
for script in postinst prerm postrm; do
  [ -x "$work/control/$script" ] || fail "orvane-planner has no $script"
done
grep -qx /etc/default/orvane-planner "$work/control/conffiles" ||
  fail "/etc/default/orvane-planner is not a conffile"

# Stripped: no debugging sections left in the programs.
mkdir -p "$work/root"
dpkg-deb -x "$desk_deb" "$work/root"
dpkg-deb -x "$planner_deb" "$work/root"
for program in orvane-desk orvane-planner; do
  if readelf -S "$work/root/usr/bin/$program" | grep -q '\.debug_info'; then
    fail "$program is not stripped"
  fi
done

if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$work/root/usr/share/applications/orvane-desk.desktop" ||
    fail "desktop-file-validate"
fi

if command -v lintian >/dev/null; then
  for deb in "$desk_deb" "$planner_deb"; do
    echo "packaging: lintian $(basename "$deb")"
    # Errors fail the test; warnings are shown.
    if ! lintian --fail-on error --tag-display-limit 0 "$deb"; then
      fail "lintian reports errors for $(basename "$deb")"
    fi
  done
else
  echo "packaging: lintian is missing (Debian package lintian); its check is skipped"
fi

# The unit as systemd reads it; the program it names is only in the scratch
# root, which is the one thing it may say.
if command -v systemd-analyze >/dev/null; then
  systemd-analyze verify --man=no "$work/root/lib/systemd/system/orvane-planner.service" \
    >"$work/verify" 2>&1 || true
  if grep -v 'Command /usr/bin/orvane-planner is not executable' "$work/verify" | grep -q .; then
    cat "$work/verify"
    fail "systemd-analyze verify orvane-planner.service"
  fi
else
  echo "packaging: systemd-analyze is missing (Debian package systemd); the unit is not verified"
fi

# The installed desk, run from the scratch root: --help needs no display.
desk="$work/root/usr/bin/orvane-desk"
if ! env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$desk" --help >"$work/help" 2>&1 ||
  ! grep -q -- '--server-port' "$work/help"; then
  cat "$work/help"
  fail "orvane-desk --help"
fi

# It starts offscreen, writes its start line, and ends on SIGTERM with its
# stop line. Its flag archive is in the share folder beside its bin folder.
[ -f "$work/root/usr/bin/../share/orvane-desk/RZSYS.DAT" ] || fail "RZSYS.DAT is not where the desk looks"
home="$work/home"
mkdir -p "$home"
HOME="$home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" XDG_RUNTIME_DIR="$home" \
  QT_QPA_PLATFORM=offscreen "$desk" --push-port 0 --server-port 1 >"$work/desk.out" 2>&1 &
desk_pid=$!
log=
for _ in $(seq 1 100); do
  log=$(find "$home/data" -name '*.log' -path '*/Log/*' 2>/dev/null | head -n 1 || true)
  if [ -n "$log" ] && grep -q 'Orvane Network Started' "$log"; then break; fi
  if ! kill -0 "$desk_pid" 2>/dev/null; then break; fi
  sleep 0.1
done
if [ -z "$log" ] || ! grep -q 'Orvane Network Started' "$log"; then
  cat "$work/desk.out"
  fail "the installed desk did not start"
fi
kill -TERM "$desk_pid" 2>/dev/null || true
for _ in $(seq 1 100); do
  kill -0 "$desk_pid" 2>/dev/null || break
  sleep 0.1
done
if kill -0 "$desk_pid" 2>/dev/null; then
  fail "the installed desk did not stop on SIGTERM"
elif ! wait "$desk_pid"; then
  fail "the installed desk ended with an error"
elif ! grep -q 'Orvane Network Stopped' "$log"; then
  fail "the installed desk did not log its stop"
fi
desk_pid=

if [ "$failures" -gt 0 ]; then
  echo "packaging: $failures check(s) failed"
  exit 1
fi
echo "packaging: orvane-desk and orvane-planner $version built and checked"
