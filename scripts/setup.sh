# Shared by the scripts in this folder: source it, do not run it.

# What every build needs besides Qt, then the lists with Qt 6 and with Qt 5.15.
# A minimal Debian has none of them; CPack's Debian packages need file, and
# the package test reads the kiosk unit with systemd's own tools. Qt's
# SQLite driver is a plug-in of its own package, which the kept schedule and
# its tests load at run time. Sharing reads and writes iCalendar through
# libical; the CalDAV client's test runs Debian's radicale over TLS with a
# certificate that openssl makes.
TOOL_PACKAGES=(cmake make g++ dpkg-dev file desktop-file-utils libgl-dev fonts-dejavu-core systemd pkg-config libical-dev radicale openssl)
BUILD_PACKAGES=("${TOOL_PACKAGES[@]}" qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite)
QT5_BUILD_PACKAGES=("${TOOL_PACKAGES[@]}" qtbase5-dev qtbase5-dev-tools libqt5sql5-sqlite)

# Runs a command as root, through sudo when not root already.
as_root() {
    if [ "$(id -u)" -eq 0 ]; then
        "$@"
    else
        sudo "$@"
    fi
}

# Installs the Debian packages of the list that are missing; a name may carry
# an architecture, as in qt6-base-dev:arm64.
install_packages() {
    local missing=()
    local package
    for package in "$@"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' \
            || missing+=("$package")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing ${missing[*]}"
    as_root env DEBIAN_FRONTEND=noninteractive apt-get update -q
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
}

# What cross-building for an ARM Debian target needs, with any further
# packages: the target's compilers, and Qt's packages of that architecture
# beside the machine's own Qt tools. The tests run the target's programs
# under emulation, which load the target's SQLite driver. Of libical the
# target's library alone: libical-dev of another architecture would take the
# machine's own away (the libdb5.3-dev it needs has one architecture at a
# time), and its headers, the same in every architecture, serve the target.
install_cross_packages() {
    local architecture=$1
    shift
    dpkg --print-foreign-architectures | grep -qx "$architecture" || as_root dpkg --add-architecture "$architecture"
    install_packages "${BUILD_PACKAGES[@]}" "crossbuild-essential-$architecture" \
        "qt6-base-dev:$architecture" "libqt6sql6-sqlite:$architecture" "libgl-dev:$architecture" \
        "libical3:$architecture" "$@"
}

# Configures and builds with the CMake preset given (CMakePresets.json), into
# its folder, build-PRESET.
build_preset() {
    cmake --preset "$1" >/dev/null
    cmake --build --preset "$1" -j"$(nproc)"
}

# Runs the tests of the CMake test preset given (CMakePresets.json), which
# holds their environment, headless.
run_tests() {
    ctest --preset "$1" -j"$(nproc)"
}
