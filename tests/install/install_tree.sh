#!/usr/bin/env bash
# cmake --install puts exactly the game's files into a fresh prefix, the program in bin/, and
# they pass the freedesktop.org and AppStream validators and man's checks.
# Usage: install_tree.sh CMAKE BUILD_DIR VERSION
set -euo pipefail
cmake=$1
build=$2
version=$3
source "$(dirname "$0")/tree_checks.sh"
require_tools desktop-file-validate appstreamcli file ldd readelf man lexgrog dpkg-parsechangelog

work=$(mktemp -d)
trap 'restore_install_manifest "$build" "$work"; rm -rf "$work"' EXIT
save_install_manifest "$build" "$work"

"$cmake" --install "$build" --prefix "$work/prefix" >/dev/null
check_tree "$work/prefix" bin "$version"
