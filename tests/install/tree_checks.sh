# Checks shared by the install and package tests. Source it; the functions print what is
# wrong and return non-zero.

readonly APP_ID=cz.cyklobuch.cyklobuch
readonly ICON_SIZES=(16 32 48 64 128 256)
# The menus with their shortcuts, as the game shows them; the manual pages list every one.
readonly MENU_ENTRIES=(Soubor "Nová hra (Ctrl+N)" "Pozastavit (Enter)" "Konec (Ctrl+Q)"
                       Nastavení "Zvuky (Ctrl+Z)" Nápověda "O programu" "Popis (F1)")
# The English page, and the Czech one.
readonly MAN_PAGES=(share/man/man6/cyklobuch.6.gz share/man/cs/man6/cyklobuch.6.gz)

require_tools() {
    local tool
    for tool in "$@"; do
        if ! command -v "$tool" >/dev/null; then
            echo "missing tool: $tool (scripts/setup.sh installs it)" >&2
            return 1
        fi
    done
}

# cmake --install rewrites the build's install_manifest.txt, which an uninstall reads; these keep
# the one from the player's own install.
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

# expected_files PROGRAM_DIR
expected_files() {
    local program_dir=$1 size
    {
        echo "$program_dir/cyklobuch"
        echo "share/applications/$APP_ID.desktop"
        echo share/doc/cyklobuch/changelog.gz
        echo share/doc/cyklobuch/copyright
        printf '%s\n' "${MAN_PAGES[@]}"
        echo "share/metainfo/$APP_ID.metainfo.xml"
        echo "share/icons/hicolor/scalable/apps/$APP_ID.svg"
        for size in "${ICON_SIZES[@]}"; do
            echo "share/icons/hicolor/${size}x${size}/apps/$APP_ID.png"
        done
    } | LC_ALL=C sort
}

# check_program PROGRAM: an executable whose libraries are all here, built hardened: position
# independent, relocations read-only and bound at start-up, the stack guarded.
check_program() {
    local program=$1
    if [ ! -x "$program" ] || ! file -b "$program" | grep -q '^ELF .* executable'; then
        echo "$program is not an executable program" >&2
        return 1
    fi
    local ok=0
    if ldd "$program" | grep 'not found' >&2; then
        echo "$program needs libraries this system does not have" >&2
        ok=1
    fi
    # grep reads all of readelf's output (no -q), so that readelf never dies of a closed pipe.
    readelf -hW "$program" | grep 'Type: *DYN' >/dev/null || { echo "$program is not position independent" >&2; ok=1; }
    readelf -lW "$program" | grep GNU_RELRO >/dev/null || { echo "$program has no read-only relocations" >&2; ok=1; }
    readelf -dW "$program" | grep -E 'BIND_NOW|FLAGS_1.* NOW' >/dev/null || { echo "$program binds symbols lazily" >&2; ok=1; }
    readelf --dyn-syms -W "$program" | grep __stack_chk_fail >/dev/null || { echo "$program has no stack protector" >&2; ok=1; }
    return $ok
}

# check_starts PROGRAM: the program starts, offscreen and silent, with a runtime folder and home
# of its own. It has started once Qt's platform is loaded and its main thread, back in the event
# loop, keeps waking for frames; it is then ended by its process id. The bound only ends a hang.
check_starts() {
    local program=$1 scratch game loaded= now started=no status=0
    scratch=$(mktemp -d)
    mkdir -m 700 "$scratch/runtime" "$scratch/home"
    HOME="$scratch/home" XDG_RUNTIME_DIR="$scratch/runtime" QT_QPA_PLATFORM=offscreen SDL_AUDIODRIVER=dummy \
        "$program" >"$scratch/log" 2>&1 &
    game=$!
    for _ in $(seq 600); do
        kill -0 "$game" 2>/dev/null || break
        now=$(sed -n 's/^voluntary_ctxt_switches:\s*//p' "/proc/$game/task/$game/status" 2>/dev/null) || true
        if [ -z "$loaded" ]; then
            ! grep -q libqoffscreen "/proc/$game/maps" 2>/dev/null || loaded=$now
        elif [ -n "$now" ] && [ "$now" -ge $((loaded + 30)) ]; then
            started=yes
            break
        fi
        sleep 0.1
    done
    if [ $started = yes ]; then
        kill -TERM "$game"
        wait "$game" || status=$?
        # 128 + SIGTERM, or 0 should it ever handle the signal: it ran until told to stop, and stopped.
        if [ $status -ne 143 ] && [ $status -ne 0 ]; then
            echo "$program ended with status $status when told to stop" >&2
            started=no
        fi
    elif kill -0 "$game" 2>/dev/null; then
        kill -KILL "$game"
        wait "$game" || true
        echo "$program never reached its event loop" >&2
    else
        wait "$game" || status=$?
        echo "$program ended by itself, with status $status, before it had started" >&2
    fi
    [ $started = yes ] || cat "$scratch/log" >&2
    rm -rf "$scratch"
    [ $started = yes ]
}

# check_compressed FILE: compressed as Debian keeps documentation, gzip at its best.
check_compressed() {
    local file=$1
    file -b "$file" | grep -q '^gzip compressed data, max compression' && return 0
    echo "$file is not compressed with gzip -9: $(file -b "$file")" >&2
    return 1
}

# check_man_page PAGE: renders without a warning from man or groff, has a NAME line that whatis
# and apropos can show, and lists every menu entry.
check_man_page() {
    local page=$1 ok=0 warnings text entry
    check_compressed "$page" || ok=1
    # How lintian runs it.
    warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null)
    if [ -n "$warnings" ]; then
        echo "$page renders with warnings:" >&2
        echo "$warnings" >&2
        ok=1
    fi
    LC_ALL=C.UTF-8 lexgrog "$page" >/dev/null || { echo "$page has no NAME line that whatis can read" >&2; ok=1; }
    text=$(LC_ALL=C.UTF-8 MANWIDTH=200 man -E UTF-8 -l "$page" 2>/dev/null)
    for entry in "${MENU_ENTRIES[@]}"; do
        grep -qF -- "$entry" <<<"$text" || { echo "$page does not list the menu entry \"$entry\"" >&2; ok=1; }
    done
    return $ok
}

# check_tree ROOT PROGRAM_DIR VERSION: ROOT is an installation prefix holding the game of VERSION
# and nothing else, with the program in ROOT/PROGRAM_DIR.
check_tree() {
    local root=$1 program_dir=$2 version=$3
    local ok=0

    local actual
    actual=$(cd "$root" && find . ! -type d | sed 's|^\./||' | LC_ALL=C sort)
    if [ "$actual" != "$(expected_files "$program_dir")" ]; then
        echo "the tree under $root differs from what should be installed (< expected, > found):" >&2
        diff <(expected_files "$program_dir") <(echo "$actual") >&2 || true
        ok=1
    fi

    local program="$root/$program_dir/cyklobuch"
    if check_program "$program"; then
        check_starts "$program" || ok=1
    else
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
        # It reports warnings and hints but fails only on errors; any of them fails here.
        local report
        report=$(desktop-file-validate "$desktop" 2>&1) || true
        [ -z "$report" ] || { echo "$report" >&2; echo "desktop-file-validate finds fault with $desktop" >&2; ok=1; }
        # The menu finds the program on the PATH and its icon by these names, so they must match
        # the files.
        grep -qx 'Exec=cyklobuch' "$desktop" || { echo "$desktop does not start cyklobuch" >&2; ok=1; }
        grep -qx "Icon=$APP_ID" "$desktop" || { echo "$desktop does not name the icon $APP_ID" >&2; ok=1; }
    fi
    # Every text a menu or a software centre shows has its Czech translation beside the English.
    local key tag
    if [ -f "$desktop" ]; then
        for key in $(sed -n 's/^\(Name\|GenericName\|Comment\|Keywords\)=.*/\1/p' "$desktop"); do
            grep -q "^$key\[cs\]=" "$desktop" || { echo "$desktop has no Czech $key" >&2; ok=1; }
        done
    fi
    if [ -f "$metainfo" ]; then
        for tag in name summary developer_name p caption keyword; do
            if [ "$(grep -o "<$tag>" "$metainfo" | wc -l)" -ne "$(grep -o "<$tag xml:lang=\"cs\">" "$metainfo" | wc -l)" ]; then
                echo "$metainfo lacks the Czech of some <$tag>, or has it for a text that is not there" >&2
                ok=1
            fi
        done
    fi
    # The project has no public address, so nothing it ships may point at a made-up one.
    local file
    for file in "$desktop" "$metainfo"; do
        if [ -f "$file" ] && grep -En '(://|@)[^/ <>"]*\.(invalid|example|test|localhost)\b' "$file" >&2; then
            echo "$file gives the reserved address above" >&2
            ok=1
        fi
    done
    if [ -f "$metainfo" ]; then
        # --strict fails on warnings and hints as well as errors. The pedantic notes are shown: one is
        # left, on the capital letter in the ID, which app/Application.cpp gives Qt as the desktop
        # entry's name and every installed file carries.
        appstreamcli validate --no-net --strict --pedantic "$metainfo" >&2 || ok=1
        # Software centres link the metainfo to the desktop entry through the tree as installed.
        appstreamcli validate-tree --no-net --strict "$root" >&2 || ok=1
    fi

    local page
    for page in "${MAN_PAGES[@]}"; do
        [ ! -f "$root/$page" ] || check_man_page "$root/$page" || ok=1
    done

    # Debian's machine-readable form, naming the licence of the code and of the embedded typeface.
    local copyright="$root/share/doc/cyklobuch/copyright" licence
    if [ -f "$copyright" ]; then
        head -n 1 "$copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
            { echo "$copyright is not in Debian's machine-readable format" >&2; ok=1; }
        for licence in Expat OFL-1.1; do
            grep -qx "License: $licence" "$copyright" || { echo "$copyright does not give the $licence licence" >&2; ok=1; }
        done
    fi

    local changelog="$root/share/doc/cyklobuch/changelog.gz" latest
    if [ -f "$changelog" ]; then
        check_compressed "$changelog" || ok=1
        if ! latest=$(zcat "$changelog" | dpkg-parsechangelog -l - -S Version); then
            echo "$changelog is not a changelog in Debian's format" >&2
            ok=1
        elif [ "$latest" != "$version" ]; then
            echo "the latest entry of $changelog is for version $latest, not $version" >&2
            ok=1
        fi
    fi
    return $ok
}
