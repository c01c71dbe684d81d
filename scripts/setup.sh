# Shared by scripts/run and scripts/test: installs the Debian packages the game
# needs, then configures and builds into build/. Source it; don't run it.

# To build and run the game.
BUILD_PACKAGES=(
    cmake ninja-build g++ pkgconf
    qt6-base-dev qt6-svg-dev
    libsdl2-dev libsdl2-mixer-dev libasound2-dev
    libxcb1-dev libxcb-shm0-dev libxcb-xkb-dev
    libwayland-dev libwayland-bin qt6-base-private-dev
    fonts-liberation2
)
# To run every test tier: unit tests, benchmarks, the game in a private X server, and the
# checks of the installed tree and the Debian package, which the install tier builds with
# dpkg-buildpackage (debian/control's Build-Depends are these and the ones above).
TEST_PACKAGES=(
    libgtest-dev libgmock-dev libbenchmark-dev
    xvfb openbox xdotool x11-utils weston qt6-wayland
    libx11-dev libxtst-dev libxdamage-dev libxfixes-dev libxrandr-dev libxi-dev libxcomposite-dev
    desktop-file-utils appstream dpkg-dev debhelper file man-db lintian git
    dbus-daemon at-spi2-core python3-pyatspi python3-gi
    orca speech-dispatcher speech-dispatcher-espeak-ng espeak-ng locales
    kwin-x11 kwin-style-breeze mutter sway wtype grim xfwm4
)
# To cross-build the game for Windows, package it and test it under Wine; dpkg-dev unpacks
# the Debian source packages the libraries are built from.
WINDOWS_PACKAGES=(
    g++-mingw-w64-x86-64-posix mingw-w64-tools binutils-mingw-w64-x86-64
    qt6-base-dev-tools qt6-base-private-dev dpkg-dev xz-utils
    wine64 nsis zip
)

ensure_packages() {
    local missing=()
    local package
    for package in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q '^install ok installed$'; then
            missing+=("$package")
        fi
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing missing Debian packages: ${missing[*]}"
    local sudo=()
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    "${sudo[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# configure_and_build <build dir> [extra cmake arguments...]
configure_and_build() {
    local dir=$1
    shift
    cmake -S . -B "$dir" -G Ninja "$@"
    cmake --build "$dir" --parallel "$(nproc)"
}
