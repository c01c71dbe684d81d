#!/usr/bin/env bash
# dpkg-buildpackage builds the source and binary packages from a copy of the repository; lintian
# finds no error and no warning in them; the .deb holds the same tree as cmake --install, under
# usr/ but with the program in usr/games, stripped, and depends on the Qt, SDL2 and SDL2_mixer
# packages dpkg-shlibdeps finds; dpkg would install it here; and the program it installs starts
# (check_tree).
# Usage: debian_package.sh SOURCE_DIR VERSION
set -euo pipefail
source_dir=$1
version=$2
source "$(dirname "$0")/tree_checks.sh"
require_tools git dpkg-buildpackage dpkg-architecture dh dpkg-deb dpkg-parsechangelog lintian \
    desktop-file-validate appstreamcli file ldd readelf man lexgrog

if ! git -C "$source_dir" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    echo "$source_dir is not a git checkout, so there is no list of the repository's files to copy"
    exit 77
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The working tree as git sees it: committed files, changes not yet committed, and new files
# not ignored, so that a run by hand checks the work in hand; in CI's fresh clone that is the
# commit itself. Build folders (ignored) and .git stay behind, and a file deleted but not yet
# committed is left out. dpkg-buildpackage writes into the folder above the tree, so the tree
# gets a folder of its own.
tree="$work/cyklobuch-$version"
mkdir "$tree"
git -C "$source_dir" ls-files -z --cached --others --exclude-standard |
    (cd "$source_dir" && while IFS= read -r -d '' file; do
        [ ! -e "$file" ] || printf '%s\0' "$file"
    done) |
    tar -C "$source_dir" -c --null -T - | tar -C "$tree" -x

# The package build runs the unit and widget tiers (debian/rules); scripts/test has run them
# twice already by the time this tier runs, in the shipped and the sanitized build, so this
# build skips them to keep CI within its time.
if ! (cd "$tree" && DEB_BUILD_OPTIONS="nocheck parallel=$(nproc)" dpkg-buildpackage -us -uc) >"$work/build.log" 2>&1; then
    tail -n 100 "$work/build.log" >&2
    echo "dpkg-buildpackage failed (the last 100 lines of its output are above)" >&2
    exit 1
fi
arch=$(dpkg-architecture -qDEB_HOST_ARCH)
changes="$work/cyklobuch_${version}_${arch}.changes"
deb="$work/cyklobuch_${version}_${arch}.deb"
for made in "$changes" "$deb" "$work/cyklobuch_$version.dsc"; do
    [ -f "$made" ] || { echo "dpkg-buildpackage made no $(basename "$made"):" >&2; ls "$work" >&2; exit 1; }
done

ok=0
# Every error and warning fails, and so do the notes on hardening and stripping this package has
# cleared. The .changes takes in the source package, the .deb and its debug symbols. lintian warns
# on stderr when run as root, which a CI container often is.
report=$(lintian --pedantic --display-info "$changes" 2>/dev/null) || true
[ -z "$report" ] || echo "$report"
if grep -E '^[EW]: |^I: .*(hardening-|binary-has-unneeded-section)' <<<"$report" >/dev/null; then
    echo "lintian finds fault with the packages (above)" >&2
    ok=1
fi

dpkg-deb -x "$deb" "$work/root"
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

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = cyklobuch ] || { echo "the package is not called cyklobuch" >&2; ok=1; }
[ "$(field Section)" = games ] || { echo "the package is not in the games section" >&2; ok=1; }
# The version debhelper reads from debian/changelog's latest entry is the project's.
[ "$(field Version)" = "$version" ] || { echo "the package's version is not $version" >&2; ok=1; }
[ "$(field Recommends)" = qt6-wayland ] || { echo "the package does not recommend Qt's Wayland plugin" >&2; ok=1; }
grep -q '^fonts-liberation2 (= ' <<<"$(field Built-Using)" ||
    { echo "the package does not name the font package it carries a copy of in Built-Using" >&2; ok=1; }

depends=$(field Depends)
echo "Depends: $depends"
# Package names only: "libqt6core6 (>= 6.4.0), libc6 (>= 2.34) | foo" -> one name a line.
names=$(echo "$depends" | tr ',|' '\n\n' | sed -E 's/\(.*\)//; s/^ +//; s/ +$//')
for needed in libqt6core6 libqt6gui6 libqt6widgets6 libqt6svg6 libsdl2-2.0-0 libsdl2-mixer-2.0-0; do
    if ! grep -qx "$needed" <<<"$names"; then
        echo "Depends lacks $needed" >&2
        ok=1
    fi
done

# dpkg's own verdict on installing it here: its dependencies are met and nothing conflicts. The
# dry run reads dpkg's database without locking or changing it.
dpkg --dry-run -i "$deb" >"$work/dry-run.log" 2>&1 ||
    { cat "$work/dry-run.log" >&2; echo "dpkg would not install the package" >&2; ok=1; }

exit $ok
