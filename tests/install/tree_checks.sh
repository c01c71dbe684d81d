# Checks shared by the install and package tests. Source it; the functions print what is
# wrong and return non-zero.

readonly APP_ID=cz.cyklobuch.Cyklobuch
readonly ICON_SIZES=(16 32 48 64 128 256)

require_tools() {
    local tool
    for tool in "$@"; do
        if ! command -v "$tool" >/dev/null; then
            echo "missing tool: $tool (scripts/setup.sh installs it)" >&2
            return 1
        fi
    done
}

# cmake --install and cpack both rewrite the build's install_manifest.txt, which an uninstall
# reads; these keep the one from the player's own install.
save_install_manifest() {
    local build=$1 keep=$2
    [ ! -f "$build/install_manifest.txt" ] || cp -p "$build/install_manifest.txt" "$keep/install_manifest.txt"
}

restore_install_manifest() {
    local build=$1 keep=$2
    if [ -f "$keep/install_manifest.txt" ]; then
        cp -p "$keep/install_manifest.txt" "$build/install_manifest.txt"
    else
        rm -f "$build/install_manifest.txt"
    fi
}

expected_files() {
    local size
    {
        echo bin/cyklobuch
        echo "share/applications/$APP_ID.desktop"
        echo share/doc/cyklobuch/copyright
        echo "share/metainfo/$APP_ID.metainfo.xml"
        echo "share/icons/hicolor/scalable/apps/$APP_ID.svg"
        for size in "${ICON_SIZES[@]}"; do
            echo "share/icons/hicolor/${size}x${size}/apps/$APP_ID.png"
        done
    } | LC_ALL=C sort
}

# check_tree ROOT: ROOT is an installation prefix holding the game and nothing else.
check_tree() {
    local root=$1
    local ok=0

    local actual
    actual=$(cd "$root" && find . ! -type d | sed 's|^\./||' | LC_ALL=C sort)
    if [ "$actual" != "$(expected_files)" ]; then
        echo "the tree under $root differs from what should be installed (< expected, > found):" >&2
        diff <(expected_files) <(echo "$actual") >&2 || true
        ok=1
    fi

    if [ ! -x "$root/bin/cyklobuch" ] || ! file -b "$root/bin/cyklobuch" | grep -q '^ELF .* executable'; then
        echo "$root/bin/cyklobuch is not an executable program" >&2
        ok=1
    elif ldd "$root/bin/cyklobuch" | grep 'not found' >&2; then
        echo "$root/bin/cyklobuch needs libraries this system does not have" >&2
        ok=1
    fi

    local size png
    for size in "${ICON_SIZES[@]}"; do
        png="$root/share/icons/hicolor/${size}x${size}/apps/$APP_ID.png"
        if [ -f "$png" ] && ! file -b "$png" | grep -q "^PNG image data, $size x $size, 8-bit/color RGBA"; then
            echo "$png is not a $size x $size PNG with transparency: $(file -b "$png")" >&2
            ok=1
        fi
    done

    local desktop="$root/share/applications/$APP_ID.desktop"
    local metainfo="$root/share/metainfo/$APP_ID.metainfo.xml"
    if [ -f "$desktop" ]; then
        desktop-file-validate "$desktop" >&2 || ok=1
        # The menu finds the program and its icon by these names, so they must match the files.
        grep -qx 'Exec=cyklobuch' "$desktop" || { echo "$desktop does not start bin/cyklobuch" >&2; ok=1; }
        grep -qx "Icon=$APP_ID" "$desktop" || { echo "$desktop does not name the icon $APP_ID" >&2; ok=1; }
    fi
    if [ -f "$metainfo" ]; then
        appstreamcli validate --no-net "$metainfo" >&2 || ok=1
        # Software centres link the metainfo to the desktop entry through the tree as installed.
        appstreamcli validate-tree --no-net "$root" >&2 || ok=1
    fi
    return $ok
}
