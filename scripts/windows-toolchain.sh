# Builds the libraries the Windows game links against, for x86_64-w64-mingw32, from Debian's own
# source packages: Qt (qtbase, qtsvg), SDL2, SDL2_mixer and GoogleTest. They go into a cache
# folder outside the work tree, named after what went into them, so that every clone on the
# machine shares one build and a new one is made only when a version or this file changes.
# Source it; don't run it. scripts/build-windows is the command.

# The cross-built Qt must be the host's Qt to the patch level: its moc, rcc and uic do the work.
WINDOWS_SOURCE_PACKAGES=(qt6-base:qt6-base-dev libsdl2:libsdl2-dev libsdl2-mixer:libsdl2-mixer-dev)
# Qt SVG 6.4.2 from Qt's own repository, for archives that serve no qt6-svg source.
QTSVG_TARBALL_SHA256=20c6b6276a51b538efec9604090b2cdbc11aa06c9882e5767a3ac62b8bd4f642

# installed_source_version <binary package>: the Debian version of the source it was built from.
installed_source_version() {
    dpkg-query -W -f='${source:Version}' "$1"
}

# windows_cache_key: a short hash of every input of the cache.
windows_cache_key() {
    local entry
    {
        for entry in "${WINDOWS_SOURCE_PACKAGES[@]}" qt6-svg:qt6-svg-dev; do
            echo "${entry%%:*} $(installed_source_version "${entry#*:}")"
        done
        echo "googletest $(installed_source_version libgtest-dev)"
        echo "mingw $(dpkg-query -W -f='${Version}' g++-mingw-w64-x86-64-posix)"
        cat scripts/windows-toolchain.sh cmake/MinGW64.cmake
    } | sha256sum | cut -c1-16
}

windows_cache_dir() {
    echo "${CYKLOBUCH_WINDOWS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/cyklobuch/windows-toolchain}/$(windows_cache_key)"
}

# fetch_debian_source <source package> <version> <into>: apt-get source, with a private list of
# source archives, so that the machine's own apt configuration is left as it is.
fetch_debian_source() {
    local package=$1 version=$2 into=$3
    local apt_dir=$into/.apt
    if [ ! -d "$apt_dir/lists" ]; then
        mkdir -p "$apt_dir/parts" "$apt_dir/lists/partial" "$apt_dir/cache"
        # The machine's own archives, as source archives.
        local list
        for list in /etc/apt/sources.list.d/*.sources; do
            [ -f "$list" ] && sed 's/^Types:.*/Types: deb-src/' "$list" > "$apt_dir/parts/$(basename "$list")"
        done
        if [ -f /etc/apt/sources.list ]; then
            sed -n 's/^deb /deb-src /p' /etc/apt/sources.list > "$apt_dir/parts/sources.list"
        fi
    fi
    local apt_options=(-o Dir::Etc::SourceList=/dev/null -o "Dir::Etc::SourceParts=$apt_dir/parts"
                       -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache"
                       -o APT::Sandbox::User=root)
    [ -e "$apt_dir/lists/.updated" ] || { apt-get -qq "${apt_options[@]}" update && touch "$apt_dir/lists/.updated"; }
    (cd "$into" && apt-get -qq "${apt_options[@]}" source "$package=$version")
}

# unpack_qtsvg <into>: Debian's qt6-svg source where the archive serves it, or else the tarball
# named by CYKLOBUCH_QTSVG_TARBALL, checked against the one this build knows. Prints the folder.
unpack_qtsvg() {
    local into=$1 version
    version=$(installed_source_version qt6-svg-dev)
    if fetch_debian_source qt6-svg "$version" "$into" >&2 2>"$into/qt6-svg-fetch.log"; then
        echo "Qt SVG: Debian's source package qt6-svg $version" >&2
        echo "$into/qt6-svg-${version%%-*}"
        return 0
    fi
    local tarball=${CYKLOBUCH_QTSVG_TARBALL:-}
    if [ -z "$tarball" ] || [ ! -f "$tarball" ]; then
        echo "The archive serves no qt6-svg source ($(tail -n 1 "$into/qt6-svg-fetch.log"))." >&2
        echo "Name Qt SVG's source tarball: CYKLOBUCH_QTSVG_TARBALL=/path/to/qtsvg-everywhere-src-6.4.2.tar.xz" >&2
        return 1
    fi
    if [ "$(sha256sum < "$tarball" | cut -d' ' -f1)" != "$QTSVG_TARBALL_SHA256" ]; then
        echo "$tarball is not Qt SVG 6.4.2's source (its SHA-256 differs)." >&2
        return 1
    fi
    echo "Qt SVG: the archive serves no qt6-svg source, so $tarball (SHA-256 checked)" >&2
    tar -xJf "$tarball" -C "$into"
    echo "$into/$(tar -tJf "$tarball" | head -n 1 | cut -d/ -f1)"
}

# cross_cmake <name> <source> <build> <prefix> [options...]: configure, build and install one
# library, its output kept in <build>.log and shown only if it fails.
cross_cmake() {
    local name=$1 source=$2 build=$3 prefix=$4
    shift 4
    echo "  $name"
    if ! { cmake -G Ninja -S "$source" -B "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" "$@" &&
           cmake --build "$build" --parallel "$(nproc)" && cmake --install "$build"; } > "$build.log" 2>&1; then
        tail -n 40 "$build.log"
        echo "Building $name for Windows failed; its whole log is $build.log"
        return 1
    fi
}

# build_windows_toolchain <cache dir>: every library, timed; the folder counts only once complete.
build_windows_toolchain() {
    local cache=$1
    local work=$cache.work
    rm -rf "$work" "$cache"
    mkdir -p "$work/src" "$cache"
    # Qt's own toolchain file names this one, so it lives in the cache, whichever clone built it.
    local mingw=$cache/MinGW64.cmake
    cp cmake/MinGW64.cmake "$mingw"
    local started=$SECONDS step_started times=()
    step_started=$SECONDS

    local entry package
    for entry in "${WINDOWS_SOURCE_PACKAGES[@]}"; do
        package=${entry%%:*}
        fetch_debian_source "$package" "$(installed_source_version "${entry#*:}")" "$work/src"
    done
    local qtsvg_source
    qtsvg_source=$(unpack_qtsvg "$work/src")
    times+=("sources $((SECONDS - step_started)) s")

    # Shared Qt, so that a player may replace its DLLs, with only the modules and features the
    # game and its tests use: the rest would only lengthen the build. Desktop OpenGL would need
    # dynamicgl off as well, and Debian's tarball has no wintab for tablets.
    step_started=$SECONDS
    cross_cmake qtbase "$work/src"/qt6-base-* "$work/qtbase" "$cache/qt" \
        -DCMAKE_TOOLCHAIN_FILE="$mingw" \
        -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
        -DBUILD_SHARED_LIBS=ON -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF \
        -DFEATURE_opengl=OFF -DFEATURE_dynamicgl=OFF -DFEATURE_vulkan=OFF -DFEATURE_tabletevent=OFF \
        -DFEATURE_sql=OFF -DFEATURE_network=OFF -DFEATURE_dbus=OFF -DFEATURE_printsupport=OFF \
        -DFEATURE_concurrent=OFF -DFEATURE_xml=OFF -DFEATURE_zstd=OFF -DFEATURE_pkg_config=OFF \
        -DFEATURE_system_zlib=OFF -DFEATURE_system_pcre2=OFF -DFEATURE_system_png=OFF \
        -DFEATURE_system_jpeg=OFF -DFEATURE_system_freetype=OFF -DFEATURE_system_harfbuzz=OFF \
        -DFEATURE_jpeg=OFF -DFEATURE_gif=OFF -DFEATURE_ico=OFF -DFEATURE_pdf=OFF -DFEATURE_movie=OFF \
        -DFEATURE_textmarkdownreader=OFF -DFEATURE_textmarkdownwriter=OFF -DFEATURE_textodfwriter=OFF \
        -DFEATURE_graphicsview=OFF -DFEATURE_mdiarea=OFF -DFEATURE_calendarwidget=OFF \
        -DFEATURE_datetimeedit=OFF -DFEATURE_colordialog=OFF -DFEATURE_filedialog=OFF \
        -DFEATURE_fontdialog=OFF -DFEATURE_fontcombobox=OFF -DFEATURE_errormessage=OFF \
        -DFEATURE_wizard=OFF -DFEATURE_undoview=OFF -DFEATURE_columnview=OFF \
        -DFEATURE_datawidgetmapper=OFF -DFEATURE_lcdnumber=OFF -DFEATURE_dial=OFF \
        -DFEATURE_keysequenceedit=OFF -DFEATURE_splashscreen=OFF -DFEATURE_toolbox=OFF \
        -DFEATURE_commandlinkbutton=OFF -DFEATURE_syntaxhighlighter=OFF -DFEATURE_tablewidget=OFF \
        -DFEATURE_treewidget=OFF -DFEATURE_mimetype=OFF -DFEATURE_sharedmemory=OFF \
        -DFEATURE_systemsemaphore=OFF -DFEATURE_jalalicalendar=OFF -DFEATURE_hijricalendar=OFF \
        -DFEATURE_islamiccivilcalendar=OFF -DFEATURE_timezone=OFF \
        -DFEATURE_direct2d=OFF -DFEATURE_directwrite=OFF -DFEATURE_directwrite3=OFF \
        -DFEATURE_harfbuzz=OFF -DFEATURE_style_stylesheet=OFF -DFEATURE_itemmodeltester=OFF
    times+=("qtbase $((SECONDS - step_started)) s")

    step_started=$SECONDS
    cross_cmake qtsvg "$qtsvg_source" "$work/qtsvg" "$cache/qt" \
        -DCMAKE_TOOLCHAIN_FILE="$cache/qt/lib/cmake/Qt6/qt.toolchain.cmake" \
        -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF
    times+=("qtsvg $((SECONDS - step_started)) s")

    # SDL_mixer plays the game's two WAV recordings: every other codec stays out.
    step_started=$SECONDS
    cross_cmake SDL2 "$work/src"/libsdl2-2* "$work/sdl2" "$cache/sdl" -DCMAKE_TOOLCHAIN_FILE="$mingw" \
        -DSDL_SHARED=ON -DSDL_STATIC=OFF -DSDL_TEST=OFF -DSDL_TESTS=OFF
    cross_cmake SDL2_mixer "$work/src"/libsdl2-mixer-* "$work/sdl2-mixer" "$cache/sdl" -DCMAKE_TOOLCHAIN_FILE="$mingw" \
        -DCROSS_PREFIXES="$cache/sdl" -DBUILD_SHARED_LIBS=ON -DSDL2MIXER_SAMPLES=OFF \
        -DSDL2MIXER_VENDORED=OFF -DSDL2MIXER_CMD=OFF -DSDL2MIXER_FLAC=OFF -DSDL2MIXER_MOD=OFF \
        -DSDL2MIXER_MP3=OFF -DSDL2MIXER_MIDI=OFF -DSDL2MIXER_OPUS=OFF -DSDL2MIXER_VORBIS= -DSDL2MIXER_WAVE=ON
    times+=("SDL2 and SDL2_mixer $((SECONDS - step_started)) s")

    step_started=$SECONDS
    cross_cmake GoogleTest /usr/src/googletest "$work/googletest" "$cache/googletest" -DCMAKE_TOOLCHAIN_FILE="$mingw" \
        -DBUILD_SHARED_LIBS=OFF -DBUILD_GMOCK=ON
    times+=("GoogleTest $((SECONDS - step_started)) s")

    # The licences the shipped folder carries, from the sources they came with: Qt's, with the
    # notices of the libraries it carries inside its DLLs, SDL's and SDL_mixer's.
    mkdir -p "$cache/licenses/Qt/3rdparty"
    cp "$work/src"/qt6-base-*/LICENSES/* "$cache/licenses/Qt/"
    (cd "$work/src"/qt6-base-*/src/3rdparty &&
        find . -maxdepth 2 \( -iname '*licen[cs]e*' -o -iname 'copying*' -o -name qt_attribution.json \) -print0 |
        xargs -0 cp --parents -t "$cache/licenses/Qt/3rdparty")
    cp "$work/src"/libsdl2-2*/LICENSE.txt "$cache/licenses/SDL2.txt"
    cp "$work/src"/libsdl2-mixer-*/LICENSE.txt "$cache/licenses/SDL2_mixer.txt"

    rm -rf "$work"
    echo "Windows toolchain built in $((SECONDS - started)) s on $(nproc) cores: ${times[*]}" | tee "$cache/build-times.txt"
}
