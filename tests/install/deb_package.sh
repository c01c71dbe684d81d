#!/usr/bin/env bash
# cpack builds a .deb that unpacks to the same tree as cmake --install, under usr/ but with the
# program in usr/games, depends on the Qt, SDL2 and SDL2_mixer packages dpkg-shlibdeps finds for
# the binary, and passes lintian without an error or a warning.
# Usage: deb_package.sh CPACK BUILD_DIR VERSION
set -euo pipefail
cpack=$1
build=$2
version=$3
source "$(dirname "$0")/tree_checks.sh"
require_tools dpkg-deb dpkg-shlibdeps desktop-file-validate appstreamcli file ldd readelf man lexgrog \
    dpkg-parsechangelog lintian

work=$(mktemp -d)
trap 'restore_install_manifest "$build" "$work"; rm -rf "$work"' EXIT
save_install_manifest "$build" "$work"

"$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >/dev/null
shopt -s nullglob
debs=("$work"/out/*.deb)
if [ ${#debs[@]} -ne 1 ]; then
    echo "cpack made ${#debs[@]} packages instead of one: ${debs[*]}" >&2
    exit 1
fi
deb=${debs[0]}

dpkg-deb -x "$deb" "$work/root"
ok=0
if [ "$(cd "$work/root" && find . -mindepth 1 -maxdepth 1)" != "./usr" ]; then
    echo "the package installs outside /usr:" >&2
    (cd "$work/root" && find . -mindepth 1 -maxdepth 1) >&2
    ok=1
fi
check_tree "$work/root/usr" games "$version" || ok=1
# Stripped as Debian strips: no symbols, and no compiler notes either.
program="$work/root/usr/games/cyklobuch"
if [ -f "$program" ]; then
    file -b "$program" | grep ', stripped$' >/dev/null || { echo "the packaged program is not stripped" >&2; ok=1; }
    if readelf -SW "$program" | grep -E '\] \.(comment|note) '; then
        echo "the packaged program keeps the sections above" >&2
        ok=1
    fi
fi

[ "$(dpkg-deb -f "$deb" Package)" = cyklobuch ] || { echo "the package is not called cyklobuch" >&2; ok=1; }
[ "$(dpkg-deb -f "$deb" Section)" = games ] || { echo "the package is not in the games section" >&2; ok=1; }
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || { echo "the package's version is not $version" >&2; ok=1; }
[ "$(dpkg-deb -f "$deb" Recommends)" = qt6-wayland ] || { echo "the package does not recommend Qt's Wayland plugin" >&2; ok=1; }

depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
# Package names only: "libqt6core6 (>= 6.4.0), libc6 (>= 2.34) | foo" -> one name a line.
names=$(echo "$depends" | tr ',|' '\n\n' | sed -E 's/\(.*\)//; s/^ +//; s/ +$//')
for needed in libqt6core6 libqt6gui6 libqt6widgets6 libqt6svg6 libsdl2-2.0-0 libsdl2-mixer-2.0-0; do
    if ! grep -qx "$needed" <<<"$names"; then
        echo "Depends lacks $needed" >&2
        ok=1
    fi
done

# Every error and warning fails, and so do the notes on hardening and stripping this package has
# cleared. lintian warns on stderr when run as root, which a CI container often is.
report=$(lintian --pedantic --display-info "$deb" 2>/dev/null) || true
[ -z "$report" ] || echo "$report"
if grep -E '^[EW]: |^I: .*(hardening-|binary-has-unneeded-section)' <<<"$report" >/dev/null; then
    echo "lintian finds fault with the package (above)" >&2
    ok=1
fi
exit $ok
